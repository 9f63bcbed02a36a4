/*
 * Cuts a template from a noise image and expects FindTemplate to return its position with a score
 * of 1, or (-1, -1) and 0 when the bounds miss the target.
 */
#include <gtest/gtest.h>

#include <random>

#include "image/image.h"
#include "target/target.h"

namespace {

TEST(FindTemplate, ReturnsTargetCoordinatesAndTheScore) {
  auto* Image = new TTavikImage(80, 50);
  std::mt19937 Rng(5);
  for (int32_t Y = 0; Y < 50; ++Y)
    for (int32_t X = 0; X < 80; ++X) Image->SetPixel(X, Y, int32_t(Rng() & 0xFFFFFF));
  const auto Templ = Image->Copy({13, 7, 22, 14});
  TTavikTarget Target;
  Target.SetImage(Image);

  const struct {
    TBox Bounds;
    TPoint Expected;
    bool Found;
  } Cases[] = {
      {{-1, -1, -1, -1}, {13, 7}, true},
      {{5, 3, 60, 40}, {13, 7}, true},
      {{200, 200, 300, 300}, {-1, -1}, false},  // nothing to capture
  };
  for (const auto& C : Cases) {
    // Starts at a value neither outcome allows, so a score left unwritten fails.
    float Match = -5;
    EXPECT_EQ(Target.FindTemplate(*Templ, Match, C.Bounds), C.Expected);
    if (C.Found) EXPECT_NEAR(Match, 1, 1e-5);
    else EXPECT_EQ(Match, 0);
  }
}

}  // namespace
