/*
 * Tests the low-level helpers: blending one pixel, filling 32-bit words, integral images, the
 * distinct colour list and rotated bounds. The fill tests surround the target with known values so
 * that a write outside the range is noticed.
 */
#include "image/image_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(ImageUtils, BlendRule) {
  struct Case { TColorBGRA pixel, color, expected; };
  const TColorBGRA red255{0, 0, 255, 255}, red0{0, 0, 255, 0}, red128{0, 0, 255, 128};
  // Alpha 255 replaces the pixel and alpha 0 keeps it, unless the pixel is itself fully
  // transparent. In the last case alpha becomes 128 + 100 * 127 / 255 = 177.8, so 178, while R is
  // still 128 as over an opaque pixel.
  for (const Case& k : {Case{{10, 20, 30, 40}, red255, {0, 0, 255, 255}},
                        Case{{0, 0, 0, 0}, red0, {0, 0, 255, 0}},
                        Case{{0, 0, 0, 255}, red128, {0, 0, 128, 255}},
                        Case{{50, 60, 70, 80}, {1, 2, 3, 0}, {50, 60, 70, 80}},
                        Case{{0, 0, 0, 100}, red128, {0, 0, 128, 178}}}) {
    TColorBGRA p = k.pixel;
    BlendPixel(p, k.color);
    EXPECT_EQ(p, k.expected);
  }
}

TEST(ImageUtils, FillDWordWritesExactlyCount) {
  // Every count around the small-size branches and the vector path, from
  // every start offset, must touch exactly [start, start + count).
  for (int count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 100}) {
    for (int start = 0; start < 4; ++start) {
      // The 16 spare words keep at least 13 sentinels after the filled range, even at start 3.
      std::vector<uint32_t> buf(count + 16, 0xDEADBEEF);
      FillDWord(buf.data() + start, count, 0x01020304);
      for (int i = 0; i < int(buf.size()); ++i)
        ASSERT_EQ(buf[i], (i >= start && i < start + count) ? 0x01020304u : 0xDEADBEEFu) << count << " " << start << " " << i;
    }
  }
  // A byte-misaligned destination keeps the pattern in place.
  std::vector<uint8_t> bytes(4 * 40 + 8, 0);
  // The 160 bytes fill positions 1 to 160, so bytes 0 and 161 must stay 0. The low byte 0xDD comes
  // first in little-endian order.
  FillDWord(bytes.data() + 1, 40, 0xAABBCCDD);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(bytes[1 + 4 * i], 0xDD) << i;
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[161], 0);
}

TEST(ImageUtils, FillDWordLargeUsesStreamingPathCorrectly) {
  std::vector<uint32_t> buf(1300000, 0);
  // Leaves the first and last words out so that they act as guards.
  FillDWord(buf.data() + 1, int64_t(buf.size()) - 2, 7);
  EXPECT_EQ(buf.front(), 0u);
  EXPECT_EQ(buf.back(), 0u);
  for (size_t i = 1; i + 1 < buf.size(); ++i) ASSERT_EQ(buf[i], 7u) << i;
}

TEST(ImageUtils, IntegralImageQueries) {
  const TByteMatrix m = {{1, 2, 3}, {4, 5, 6}};
  const TTavikIntegralImageF ii = TTavikIntegralImageF::Create(m);
  double sum, sqr;
  ii.Query(1, 1, 1, 1, sum, sqr);
  EXPECT_EQ(sum, 5);
  EXPECT_EQ(sqr, 25);
  EXPECT_EQ(ii.Query(0, 0, 2, 1), 21);
  // Corners are x, y pairs and inclusive, so this covers 2, 3, 5 and 6, which sum to 16.
  ii.Query(1, 0, 2, 1, sum, sqr);
  EXPECT_EQ(sum, 16);
  EXPECT_EQ(sqr, 4 + 9 + 25 + 36);
}

TEST(ImageUtils, DistinctColorsAndRotatedSize) {
  // Index 20 wraps round to the first colour, pure red; 19 is still a separate entry.
  EXPECT_EQ(GetDistinctColor(20), 0x0000FF);
  EXPECT_EQ(GetDistinctColor(19), 0xA9A9A9);
  EXPECT_EQ(GetRotatedSize(10, 10, 0), (TBox{0, 0, 10, 10}));
  EXPECT_EQ(GetRotatedSize(10, 10, float(M_PI / 2)), (TBox{0, 0, 10, 10}));
  // A quarter turn swaps the sides, so 20 by 10 becomes 10 by 20, with X2 and Y2 exclusive.
  const TBox b = GetRotatedSize(20, 10, float(M_PI / 2));
  EXPECT_EQ(b.X2 - b.X1, 10);
  EXPECT_EQ(b.Y2 - b.Y1, 20);
}

}  // namespace
