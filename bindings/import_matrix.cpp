#include "bindings/geometry_values.h"
#include "bindings/imports.h"
#include "geometry/matrix.h"

// The read-only shape properties and the size routines every matrix type
// has, with the type's name in each header.
#define TAVIK_MATRIX_PROPERTIES(M)                                                  \
  Func<"property " #M ".Width: Integer;", [](const M& m) { return Width(m); }>(),   \
      Func<"property " #M ".Height: Integer;", [](const M& m) { return Height(m); }>(), \
      Func<"property " #M ".Area: Integer;", [](const M& m) { return Area(m); }>()
#define TAVIK_MATRIX_SIZE(M)                                                                                  \
  Func<"procedure " #M ".SetSize(NewWidth, NewHeight: Integer);", [](M& m, int32_t w, int32_t h) { SetSize(m, w, h); }>(), \
      Func<"function " #M ".GetSize(out Width, Height: Integer): Boolean;",                                   \
           [](const M& m, int32_t& w, int32_t& h) { return GetSize(m, w, h); }>()

void ImportMatrix(TTavikScript& script) {
  using TSM = const TSingleMatrix&;
  using TIM = const TIntegerMatrix&;
  static constexpr TDeclaration table[] = {
      TAVIK_MATRIX_PROPERTIES(TSingleMatrix),
      Func<"function TSingleMatrix.Min: Single;", [](TSM m) { return Min(m); }>(),
      Func<"function TSingleMatrix.Max: Single;", [](TSM m) { return Max(m); }>(),
      Func<"function TSingleMatrix.Mean: Single;", [](TSM m) { return Mean(m); }>(),
      Func<"function TSingleMatrix.ArgMax: TPoint;", [](TSM m) { return ArgMax(m); }>(),
      Func<"function TSingleMatrix.ArgMin: TPoint;", [](TSM m) { return ArgMin(m); }>(),
      TAVIK_MATRIX_SIZE(TSingleMatrix),
      Func<"function TSingleMatrix.GetValues(Indices: TPointArray): TSingleArray;",
           [](TSM m, const TPointArray& i) { return GetValues(m, i); }>(),
      Func<"procedure TSingleMatrix.SetValues(Indices: TPointArray; Values: TSingleArray)",
           [](TSingleMatrix& m, const TPointArray& i, const TSingleArray& v) { SetValues(m, i, v); }>(),
      Func<"procedure TSingleMatrix.SetValue(Indices: TPointArray; Value: Single)",
           [](TSingleMatrix& m, const TPointArray& i, float v) { SetValue(m, i, v); }>(),
      Func<"procedure TSingleMatrix.Fill(Area: TBox; Value: Single); overload",
           [](TSingleMatrix& m, const TBox& b, float v) { Fill(m, b, v); }>(),
      Func<"procedure TSingleMatrix.Fill(Value: Single); overload", [](TSingleMatrix& m, float v) { Fill(m, v); }>(),
      Func<"function TSingleMatrix.Flatten: TSingleArray", [](TSM m) { return Flatten(m); }>(),
      Func<"function TSingleMatrix.ToIntegerMatrix: TIntegerMatrix;", [](TSM m) { return ToIntegerMatrix(m); }>(),
      Func<"procedure TSingleMatrix.MeanStdev(out Mean, Stdev: Double);",
           [](TSM m, double& mean, double& stdev) { MeanStdev(m, mean, stdev); }>(),
      Func<"procedure TSingleMatrix.MinMax(out MinValue, MaxValue: Single);",
           [](TSM m, float& lo, float& hi) { MinMax(m, lo, hi); }>(),
      Func<"function TSingleMatrix.NormMinMax(Alpha, Beta: Single): TSingleMatrix;",
           [](TSM m, float a, float b) { return NormMinMax(m, a, b); }>(),
      Func<"function TSingleMatrix.Indices(Value: Single; Comparator: EComparator): TPointArray;",
           [](TSM m, float v, EComparator c) { return Indices(m, v, c); }>(),
      Func<"function TSingleMatrix.ArgMulti(Count: Integer; HiLo: Boolean): TPointArray;",
           [](TSM m, int32_t n, bool hiLo) { return ArgMulti(m, n, hiLo); }>(),
      Func<"procedure TSingleMatrix.Smoothen(Block: Integer);", [](TSingleMatrix& m, int32_t b) { Smoothen(m, b); }>(),
      Func<"function TSingleMatrix.Equals(Other: TSingleMatrix; Epsilon: Single = 0): Boolean; overload;",
           [](TSM m, TSM o, float e) { return Equals(m, o, e); }>(),
      Func<"function TSingleMatrix.Copy: TSingleMatrix; overload", [](TSM m) { return Copy(m); }>(),
      Func<"function TSingleMatrix.Copy(Y1, Y2: Integer): TSingleMatrix; overload",
           [](TSM m, int32_t y1, int32_t y2) { return Copy(m, y1, y2); }>(),
      Func<"function TSingleMatrix.Rot90: TSingleMatrix;", [](TSM m) { return Rot90(m); }>(),
      Func<"function TSingleMatrix.ArgExtrema(Count: Int32; HiLo: Boolean = True; XYIntersection: Boolean = True): TPointArray;",
           [](TSM m, int32_t n, bool hiLo, bool xy) { return ArgExtrema(m, n, hiLo, xy); }>(),
      TAVIK_MATRIX_PROPERTIES(TDoubleMatrix),
      TAVIK_MATRIX_SIZE(TDoubleMatrix),
      TAVIK_MATRIX_PROPERTIES(TIntegerMatrix),
      TAVIK_MATRIX_SIZE(TIntegerMatrix),
      Func<"function TIntegerMatrix.GetValues(Indices: TPointArray): TIntegerArray;",
           [](TIM m, const TPointArray& i) { return GetValues(m, i); }>(),
      Func<"procedure TIntegerMatrix.SetValues(Indices: TPointArray; Values: TIntegerArray);",
           [](TIntegerMatrix& m, const TPointArray& i, const TIntegerArray& v) { SetValues(m, i, v); }>(),
      Func<"procedure TIntegerMatrix.SetValue(Indices: TPointArray; Value: Integer);",
           [](TIntegerMatrix& m, const TPointArray& i, int32_t v) { SetValue(m, i, v); }>(),
      Func<"procedure TIntegerMatrix.Fill(Area: TBox; Value: Integer); overload",
           [](TIntegerMatrix& m, const TBox& b, int32_t v) { Fill(m, b, v); }>(),
      Func<"procedure TIntegerMatrix.Fill(Value: Integer); overload", [](TIntegerMatrix& m, int32_t v) { Fill(m, v); }>(),
      Func<"function TIntegerMatrix.Flatten: TIntegerArray", [](TIM m) { return Flatten(m); }>(),
      Func<"function TIntegerMatrix.Indices(Value: Integer; Comparator: EComparator): TPointArray;",
           [](TIM m, int32_t v, EComparator c) { return Indices(m, v, c); }>(),
      Func<"function TIntegerMatrix.Copy: TIntegerMatrix; overload", [](TIM m) { return Copy(m); }>(),
      Func<"function TIntegerMatrix.Copy(Y1, Y2: Integer): TIntegerMatrix; overload",
           [](TIM m, int32_t y1, int32_t y2) { return Copy(m, y1, y2); }>(),
      TAVIK_MATRIX_PROPERTIES(TBooleanMatrix),
      TAVIK_MATRIX_SIZE(TBooleanMatrix),
  };
  Declare(script, table);
}
