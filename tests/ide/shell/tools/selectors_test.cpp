#include <gtest/gtest.h>

#include "ide/shell/tools/areaselector.h"
#include "ide/shell/tools/windowselector.h"

namespace {

TEST(WindowSelector, BarsFrameTheWindowFromOutside) {
  // A 640 x 480 window at (100, 50).
  const auto bars = HighlightBarBounds(TBox{100, 50, 740, 530});
  EXPECT_EQ(bars[0], QRect(97, 47, 3, 486));
  EXPECT_EQ(bars[1], QRect(740, 47, 3, 486));
  EXPECT_EQ(bars[2], QRect(100, 47, 640, 3));
  EXPECT_EQ(bars[3], QRect(100, 530, 640, 3));
}

TEST(AreaSelector, HitZonesInTheirOrder) {
  const QRect client(0, 0, 400, 300);
  const struct {
    int X, Y, Zone;
  } cases[] = {
      {200, 150, 0},  // inside
      {0, 0, 5},     {6, 6, 5},     {399, 0, 6},  {0, 299, 7},   {399, 299, 8},  // corners
      {7, 7, 1},     // distance 9.9 rounds to 10: not a corner, the left edge wins over the top one
      {0, 10, 1},    {5, 150, 1},   {395, 150, 2}, {200, 5, 3},  {200, 295, 4},
      {10, 200, 0},  {390, 200, 0}, {200, 290, 0},  // 10 from an edge is inside
      {391, 150, 2}, {200, 291, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(AreaHitZone(c.X, c.Y, client), c.Zone) << c.X << ", " << c.Y;
}

TEST(AreaSelector, DragsMoveOrResizeByZone) {
  const QRect start(100, 100, 200, 100);  // right edge 300, bottom 200
  EXPECT_EQ(AreaDragBounds(0, start, 150, 130, 20, 10), QRect(130, 120, 200, 100));
  EXPECT_EQ(AreaDragBounds(1, start, 90, 0, 0, 0), QRect(90, 100, 210, 100));
  EXPECT_EQ(AreaDragBounds(2, start, 320, 0, 0, 0), QRect(100, 100, 220, 100));
  EXPECT_EQ(AreaDragBounds(4, start, 0, 250, 0, 0), QRect(100, 100, 200, 150));
  EXPECT_EQ(AreaDragBounds(5, start, 80, 90, 0, 0), QRect(80, 90, 220, 110));
  EXPECT_EQ(AreaDragBounds(8, start, 310, 220, 0, 0), QRect(100, 100, 210, 120));
}

TEST(AreaSelector, PrintsTheBoxRelativeToTheTarget) {
  // A target at (50, 60); the rectangle at window-relative (10, 20), 100 x 50.
  EXPECT_EQ(AreaPickedText(QRect(60, 80, 100, 50), TBox{50, 60, 690, 540}), "Area picked: [10, 20, 110, 70]");
  // No clamping: outside the target gives negative numbers.
  EXPECT_EQ(AreaPickedText(QRect(0, 0, 10, 10), TBox{50, 60, 690, 540}), "Area picked: [-50, -60, -40, -50]");
}

}  // namespace
