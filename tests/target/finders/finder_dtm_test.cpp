/*
 * Checks the DTM finder against a brute-force search and against results worked out by hand for
 * limits, boxes and rotation. Reference tries each origin pixel by pixel, and the noise tests
 * compare its list with the one from Find, order included. Reference expects the first point to be
 * at (0, 0) already, whereas the finder normalises the DTM it is given, so the tests normalise a
 * copy for Reference.
 */
#include "target/finders/finder_dtm.h"

#include <gtest/gtest.h>

#include <cmath>

#include "finder_fixture.h"

namespace {

// Every origin tested without a cache.
TPointArray Reference(const TTavikImage& image, const TDTM& dtm) {
  // Starting from 0 keeps the first point inside the extent: points at x = 0, 2 and -3 give x1 =
  // -3 and x2 = 2, so origins start at x = 3.
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  for (const TDTMPoint& p : dtm.Points) {
    x1 = std::min(x1, p.X), y1 = std::min(y1, p.Y), x2 = std::max(x2, p.X), y2 = std::max(y2, p.Y);
  }
  TPointArray found;
  // An extent that leaves a single candidate column or row counts as no room, although the loops
  // below include their upper bound.
  if (-x1 >= image.Width() - x2 || -y1 >= image.Height() - y2) return found;
  // The last origin may put a point one pixel past the edge; it can still match if its area
  // reaches back into the image.
  for (int32_t y = -y1; y <= image.Height() - y2; ++y)
    for (int32_t x = -x1; x <= image.Width() - x2; ++x) {
      bool all = true;
      for (const TDTMPoint& p : dtm.Points) {
        bool any = false;
        for (int32_t yy = y + p.Y - p.AreaSize; yy <= y + p.Y + p.AreaSize && !any; ++yy)
          for (int32_t xx = x + p.X - p.AreaSize; xx <= x + p.X + p.AreaSize && !any; ++xx)
            if (image.InImage(xx, yy)) {
              const TColor c = image.GetPixel(xx, yy);
              const int dr = ColorR(c) - ColorR(p.Color), dg = ColorG(c) - ColorG(p.Color),
                        db = ColorB(c) - ColorB(p.Color);
              any = std::sqrt(float(dr * dr + dg * dg + db * db)) <= p.Tolerance;
            }
        if (!(all = any)) break;
      }
      if (all) found.push_back({x, y});
    }
  return found;
}

// Taking the DTM by value keeps the finder's normalisation away from the caller, so const shapes
// can be reused; the all -1 box searches the whole target.
TPointArray Find(TImageTarget& t, TDTM dtm, int32_t maxToFind = -1, TBox box = {-1, -1, -1, -1}) {
  return FindDTMOnTarget(t.Target, dtm, box, maxToFind);
}

// The distinct angles of a rotated search, in the order they were searched.
TDoubleArray Angles(TImageTarget& t, const TDTM& dtm, double start, double end, double step) {
  TDTM copy = dtm;
  TDoubleArray degrees, order;
  FindDTMRotatedOnTarget(t.Target, copy, {-1, -1, -1, -1}, start, end, step, -1, degrees);
  for (double d : degrees)
    if (order.empty() || order.back() != d) order.push_back(d);
  return order;
}

}  // namespace

TEST(FinderDTM, AgreesWithAnUncachedSearch) {
  TImageTarget t(30, 20);
  FillNoise(*t.Image, 9, 2);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) t.Image->SetPixel(x, y, t.Image->GetPixel(x, y) & 0xC0C0C0);
  auto colour = [&](int32_t x, int32_t y) { return t.Image->GetPixel(x, y); };
  // The exact distance of point 1's colour to the pixel it finds at origin
  // (10, 10): the tolerance boundary of that point.
  const TColor c1 = colour(12, 9);
  const float exact = 64;  // blue differs by 64 at (12, 9)
  // 64 just admits point 1 at origin (10, 10), and the next float below just refuses it when its
  // area is 0.
  for (float tolerance : {exact, std::nextafter(exact, 0.0f), 0.0f, 120.0f})
    for (int32_t area : {0, 1, 2}) {
      const TDTM dtm{{{10, 10, colour(10, 10), 0, 0},
                      {12, 9, c1 ^ 0x400000, tolerance, area},
                      {7, 13, colour(7, 13), 100, area},
                      {10, 12, colour(10, 12), tolerance, 1}}};
      TDTM normal = dtm;
      normal.Normalize();
      EXPECT_EQ(Find(t, dtm), Reference(*t.Image, normal)) << tolerance << " " << area;
    }
  // Enough points with areas that the cache needs 16-, 32- and 64-bit words.
  for (int32_t count : {12, 30, 50}) {
    TDTM dtm{{{10, 10, colour(10, 10), 0, 0}}};
    for (int32_t i = 1; i < count; ++i) {
      // Offsets stay within 4 columns and 3 rows of (10, 10). Flipping 0x40 in each channel gives
      // a distance of sqrt(3 * 64 * 64), about 110.9, under the tolerance of 120, so origin (10,
      // 10) must match.
      const int32_t x = 10 + (i * 7) % 9 - 4, y = 10 + (i * 5) % 7 - 3;
      dtm.AddPoint({x, y, colour(x, y) ^ 0x404040, 120, 1 + i % 2});
    }
    TDTM normal = dtm;
    normal.Normalize();
    const TPointArray expected = Reference(*t.Image, normal);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Find(t, dtm), expected) << count;
  }
}

TEST(FinderDTM, ValidityBoundsAreasAndLimits) {
  TImageTarget t(10, 6, 0x000000);
  t.Image->SetPixel(4, 2, 0x0000FF);
  const TDTM single{{{0, 0, 0x0000FF, 0, 0}}};
  // One point is not enough for a search: nothing is found although the red pixel is there.
  EXPECT_TRUE(Find(t, single).empty());
  const TDTM wide{{{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}}};  // spans the box width: no candidate column
  EXPECT_TRUE(Find(t, wide).empty());
  const TDTM exact{{{0, 0, 0x0000FF, 0, 0}, {1, 1, 0, 0, 0}}};
  EXPECT_EQ(Find(t, exact), (TPointArray{{4, 2}}));
  const TDTM near{{{0, 0, 0, 0, 0}, {1, 0, 0x0000FF, 0, 1}}};  // any pixel of the 3 x 3 square
  // Black origins whose right neighbour's square holds the red pixel.
  EXPECT_EQ(Find(t, near), (TPointArray{{2, 1}, {3, 1}, {4, 1}, {2, 2}, {3, 2}, {2, 3}, {3, 3}, {4, 3}}));
  EXPECT_EQ(Find(t, near, 2), (TPointArray{{2, 1}, {3, 1}}));
  // Zero means no limit here, just as -1 does.
  EXPECT_EQ(Find(t, near, 0).size(), 8u);
  EXPECT_EQ(Find(t, near, -1, {3, 0, 9, 5}), (TPointArray{{3, 1}, {4, 1}, {3, 2}, {3, 3}, {4, 3}}));
  EXPECT_TRUE(Find(t, near, -1, {20, 20, 30, 30}).empty());
  // The caller sees the normalisation.
  TDTM moved{{{5, 5, 0, 0, 0}, {7, 9, 0, 0, 0}}};
  FindDTMOnTarget(t.Target, moved, {-1, -1, -1, -1}, -1);
  EXPECT_EQ(moved.Points[1].X, 2);
  EXPECT_EQ(moved.Points[1].Y, 4);
}

TEST(FinderDTM, PointsPastTheSixtyFourthDoNotShareCacheBits) {
  TImageTarget t(4, 4, 0x00AA00);
  // Areas of 1: the squares go through the cache.
  TDTM dtm{{{0, 0, 0x00AA00, 0, 1}}};
  // No two RGB colours are further apart than about 441.7, so a tolerance of 500 matches any pixel
  // and these points merely fill indices 1 to 63.
  for (int32_t i = 1; i < 64; ++i) dtm.AddPoint({0, 1, 0, 500, 1});
  dtm.AddPoint({0, 0, 0x0000BB, 0, 1});  // point 64: the square point 0 already matched in
  EXPECT_TRUE(Find(t, dtm).empty());
  dtm.Points[64].Color = 0x00AA00;
  EXPECT_EQ(Find(t, dtm).size(), 20u);  // origins 0..4 by 0..3, each with a square inside
}

TEST(FinderDTM, RotatedAnglesRunFromTheMiddleOutwards) {
  TImageTarget t(6, 6, 0x112233);
  const TDTM flat{{{0, 0, 0x112233, 0, 0}, {1, 0, 0x112233, 0, 0}}};
  const struct {
    double Start, End, Step;
    // The range -10..10 is reported as 350..370, and in the last case 45 + 20 and 45 - 20 both
    // fall outside 40..50, which leaves the middle alone.
    TDoubleArray Angles;
  } cases[] = {
      {0, 20, 5, {10, 15, 5, 20, 0}},
      {-10, 10, 5, {360, 365, 355, 370, 350}},
      {0, 360, 90, {180, 270, 90, 360, 0}},
      {30, 30, 1, {30}},
      {400, 50, 20, {45}},  // 400 is 40: 40..50
  };
  for (const auto& c : cases) EXPECT_EQ(Angles(t, flat, c.Start, c.End, c.Step), c.Angles) << c.Start << ".." << c.End;

  TDTM dtm = flat;
  // Stale entries show that the output array is replaced, not appended to; the limit of 2 is used
  // up at the middle angle, 10.
  TDoubleArray degrees{1, 2, 3};
  const TPointArray two = FindDTMRotatedOnTarget(t.Target, dtm, {-1, -1, -1, -1}, 0, 20, 5, 2, degrees);
  EXPECT_EQ(two, (TPointArray{{0, 0}, {1, 0}}));
  EXPECT_EQ(degrees, (TDoubleArray{10, 10}));
  const struct {
    double Step;
    const char* Message;
  } steps[] = {{0, "FindDTMRotated: Step must be greater than 0, it is 0.00"},
               {-1.5, "FindDTMRotated: Step must be greater than 0, it is -1.50"}};
  for (const auto& s : steps)
    EXPECT_EQ(RaisedBy([&] {
                FindDTMRotatedOnTarget(t.Target, dtm, {-1, -1, -1, -1}, 0, 20, s.Step, -1, degrees);
              }),
              s.Message);
  // NaN compares false with 0 whichever way it is ordered, so a plain Step <= 0 would let it
  // through.
  EXPECT_NE(RaisedBy([&] {
              FindDTMRotatedOnTarget(t.Target, dtm, {-1, -1, -1, -1}, 0, 20, std::nan(""), -1, degrees);
            }),
            "");

  // A shape turned by 90 degrees is found only at that angle.
  TImageTarget shape(9, 9, 0);
  shape.Image->SetPixel(4, 4, 0xFFFFFF);
  shape.Image->SetPixel(4, 7, 0x00FF00);  // three below: (3, 0) turned clockwise by 90
  TDTM arm{{{0, 0, 0xFFFFFF, 0, 0}, {3, 0, 0x00FF00, 0, 0}}};
  EXPECT_EQ(FindDTMRotatedOnTarget(shape.Target, arm, {-1, -1, -1, -1}, 0, 180, 45, -1, degrees),
            (TPointArray{{4, 4}}));
  EXPECT_EQ(degrees, (TDoubleArray{90}));
}
