#include <gtest/gtest.h>

#include <bit>
#include <utility>
#include <vector>

#include "target/finders/pixeldistance_sse.h"

namespace {

// The four-pixel percentages against the scalar ones, bit for bit, for the
// colours first, first + step, ... (as pixel words with alpha set).
template <EColorSpace S>
int64_t Mismatches(TColor prepared, const TChannelMultipliers& m, uint32_t step) {
  using Space = TPixelSpace<S>;
  const TPreparedColor<Space> color(S, prepared, m);
  int64_t mismatches = 0;
  std::vector<TColorBGRA> pixels(4);
  for (uint64_t c = 0; c < (1u << 24); c += 4ull * step) {
    for (int i = 0; i < 4; ++i) {
      const uint32_t w = uint32_t(c + uint64_t(i) * step) & 0xFFFFFF;
      pixels[i] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(0xA5)};
    }
    float lanes[4];
    _mm_storeu_ps(lanes, TPercent4<Space>::Of(color, pixels.data()));
    for (int i = 0; i < 4; ++i)
      mismatches += std::bit_cast<uint32_t>(lanes[i]) != std::bit_cast<uint32_t>(color.Percent(PixelWord(&pixels[i])));
  }
  return mismatches;
}

}  // namespace

TEST(PixelDistance, FourPixelPercentagesAreTheScalarOnesForEveryColour) {
  // Every colour against a saturated colour, every seventh against a grey
  // one, unit weights.
  for (const auto& [prepared, step] : {std::pair<TColor, uint32_t>{0x2040E0, 1}, {0x808080, 7}}) {
    EXPECT_EQ(Mismatches<EColorSpace::HSV>(prepared, DefaultMultipliers, step), 0) << prepared;
    EXPECT_EQ(Mismatches<EColorSpace::HSL>(prepared, DefaultMultipliers, step), 0) << prepared;
    EXPECT_EQ(Mismatches<EColorSpace::XYZ>(prepared, DefaultMultipliers, step), 0) << prepared;
    EXPECT_EQ(Mismatches<EColorSpace::LAB>(prepared, DefaultMultipliers, step), 0) << prepared;
  }
  // A sample of the colours under other weights and colours.
  for (TColor prepared : {0x000000, 0xFFFFFF, 0x00FF00, 0x7F8081})
    for (const TChannelMultipliers& m : {DefaultMultipliers, TChannelMultipliers{2, 0.5f, 1}, {0, 3, 0.25f}}) {
      EXPECT_EQ(Mismatches<EColorSpace::HSV>(prepared, m, 97), 0) << prepared;
      EXPECT_EQ(Mismatches<EColorSpace::HSL>(prepared, m, 97), 0) << prepared;
      EXPECT_EQ(Mismatches<EColorSpace::XYZ>(prepared, m, 97), 0) << prepared;
      EXPECT_EQ(Mismatches<EColorSpace::LAB>(prepared, m, 97), 0) << prepared;
    }
}
