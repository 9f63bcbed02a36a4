// The skewed random distributions, random point sets, pictures of random
// shapes and the reseeding Randomize for scripts. RandCutoff is the native
// cut-off itself, shared by every script thread.
#include "bindings/binding.h"
#include "bindings/imports.h"
#include "geometry/random.h"
#include "image/random_shapes.h"

void ImportRandom(TTavikScript& script) {
  static constexpr TDeclaration table[] = {
      Variable("RandCutoff", "Double", &RandCutoff),
      Func<"procedure Randomize; override;", [] { Randomize(); }>(),
      Func<"function RandomCenterTPA(Amount: Integer; Box: TBox): TPointArray",
           [](int32_t amount, TBox box) { return RandomCenterTPA(amount, box); }>(),
      Func<"function RandomTPA(Amount: Integer; Box: TBox): TPointArray",
           [](int32_t amount, TBox box) { return RandomTPA(amount, box); }>(),
      Func<"function RandomShapes(Amount: Integer; ShapesPerRow: Integer = 5; RandScale: Single = 0.5; RandRotate: "
           "Single = 0.05): TImage;",
           [](int32_t amount, int32_t perRow, float scale, float rotate) {
             return RandomShapes(amount, perRow, scale, rotate);
           }>(),
      Func<"function RandomLeft(Lo, Hi: Double): Double; overload", [](double lo, double hi) { return RandomLeft(lo, hi); }>(),
      Func<"function RandomLeft(Lo, Hi: Int64): Int64; overload", [](int64_t lo, int64_t hi) { return RandomLeft(lo, hi); }>(),
      Func<"function RandomRight(Lo, Hi: Double): Double; overload",
           [](double lo, double hi) { return RandomRight(lo, hi); }>(),
      Func<"function RandomRight(Lo, Hi: Int64): Int64; overload",
           [](int64_t lo, int64_t hi) { return RandomRight(lo, hi); }>(),
      Func<"function RandomMean(Lo, Hi: Double): Double; overload", [](double lo, double hi) { return RandomMean(lo, hi); }>(),
      Func<"function RandomMean(Lo, Hi: Int64): Int64; overload", [](int64_t lo, int64_t hi) { return RandomMean(lo, hi); }>(),
      Func<"function RandomMode(Mode, Lo, Hi: Double): Double; overload",
           [](double mode, double lo, double hi) { return RandomMode(mode, lo, hi); }>(),
      Func<"function RandomMode(Mode, Lo, Hi: Int64): Int64; overload",
           [](int64_t mode, int64_t lo, int64_t hi) { return RandomMode(mode, lo, hi); }>(),
      Func<"function GaussRand(Mean, Dev: Double): Double;", [](double mean, double dev) { return GaussRand(mean, dev); }>(),
  };
  Declare(script, table);
}
