/*
 * Checks TKDPointTree against small hand-worked trees and against brute force over seeded random
 * points. Create reorders the array it is given, so tests that need the original points as a
 * reference build the tree from a copy. Hidden flags live in the nodes and outlast the call that
 * set them: a hiding query changes the answers of later ones, until Clusters clears the flags.
 */
#include "geometry/kdpointtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Both ends of the range can occur. A small range forces repeats: range 6 has 13 * 13 = 169
// positions, so 500 points must share some.
TPointArray RandomPoints(int count, int range, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> coord(-range, range);
  TPointArray points(count);
  for (TPoint& p : points) p = {coord(gen), coord(gen)};
  return points;
}

int64_t D2(TPoint a, TPoint b) {
  const int64_t dx = a.X - b.X, dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}

// Range queries answer in tree order and the brute-force loops in input order, so both sides are
// sorted before comparing. Repeated points still count.
TPointArray Sorted(TPointArray a) {
  std::sort(a.begin(), a.end());
  return a;
}

bool AllVisible(const TKDPointTree& tree) {
  return std::all_of(tree.Data.begin(), tree.Data.end(), [](const TKDPointNode& n) { return n.idden == 0; });
}

}  // namespace

TEST(KDPointTreeTest, CreateBuildsPreorderAndReordersItsArgument) {
  TPointArray points{{5, 5}, {1, 1}, {3, 3}};
  TKDPointTree tree = TKDPointTree::Create(points);
  ASSERT_EQ(tree.Size, 3);
  // The root is the median by x. Its left subtree follows directly at index 1 and the right one
  // after it, at 2.
  EXPECT_EQ(tree.Data[0].Split, Point(3, 3));
  EXPECT_EQ(tree.Data[0].L, 1);
  EXPECT_EQ(tree.Data[0].R, 2);
  EXPECT_EQ(tree.Data[1].Split, Point(1, 1));
  EXPECT_EQ(tree.Data[2].Split, Point(5, 5));
  EXPECT_EQ(points, (TPointArray{{1, 1}, {3, 3}, {5, 5}}));

  EXPECT_EQ(tree.Nearest({3, 3}, true), Point(5, 5));  // the equally near (1,1) comes later
  EXPECT_EQ(tree.Nearest({3, 3}), Point(3, 3));
  // Asking for more points than the tree has gives them all, without padding.
  EXPECT_EQ(tree.KNearest({0, 0}, 5), (TPointArray{{1, 1}, {3, 3}, {5, 5}}));
  EXPECT_TRUE(AllVisible(tree));
  EXPECT_TRUE(tree.KNearest({0, 0}, 0).empty());
  EXPECT_THROW(tree.KNearest({0, 0}, -1), ETavikException);
}

TEST(KDPointTreeTest, IndexOfHideAndHidingQueries) {
  TPointArray points{{5, 5}, {1, 1}, {3, 3}};
  TKDPointTree tree = TKDPointTree::Create(points);
  EXPECT_EQ(tree.IndexOf({4, 4}), -1);
  EXPECT_EQ(tree.Find({4, 4}), nullptr);
  EXPECT_TRUE(tree.Hide(Point(5, 5)));
  EXPECT_FALSE(tree.Hide(Point(4, 4)));
  // Hiding does not affect lookup: IndexOf and Find still reach the node, while Nearest below
  // passes over it.
  EXPECT_EQ(tree.IndexOf({5, 5}), 2);
  EXPECT_EQ(tree.Find({5, 5}), &tree.Data[2]);
  EXPECT_EQ(tree.Nearest({9, 9}), Point(3, 3));

  // The second argument hides what the query returns, so the same query then finds nothing. With
  // (5,5) hidden earlier, no node is left visible and Nearest answers (-1,-1), its value for no
  // result.
  EXPECT_EQ(tree.RangeQuery(Box(0, 0, 3, 3), true), (TPointArray{{3, 3}, {1, 1}}));
  EXPECT_TRUE(tree.RangeQuery(Box(0, 0, 3, 3), true).empty());
  EXPECT_EQ(tree.Nearest({0, 0}), Point(-1, -1));
  // An index outside 0 to 2 raises, whereas hiding an absent point only returns false.
  EXPECT_THROW(tree.Hide(3), ETavikException);
  EXPECT_THROW(tree.Hide(-1), ETavikException);
}

TEST(KDPointTreeTest, IndexOfFindsEveryPointAmongRepeats) {
  TPointArray points = RandomPoints(500, 6, 2);
  TPointArray copy = points;
  TKDPointTree tree = TKDPointTree::Create(copy);
  for (TPoint p : points) {
    const int32_t index = tree.IndexOf(p);
    ASSERT_NE(index, -1);
    // With repeats any copy's index will do, so the point at the index is compared, not the index.
    EXPECT_EQ(tree.Data[index].Split, p);
  }
}

TEST(KDPointTreeTest, QueriesMatchBruteForce) {
  TPointArray points = RandomPoints(800, 50, 1);
  TPointArray copy = points;
  TKDPointTree tree = TKDPointTree::Create(copy);
  std::mt19937 gen(9);
  // Wider than the points' own range of 50, so some queries start outside the cloud.
  std::uniform_int_distribution<int> coord(-60, 60);
  for (int q = 0; q < 100; ++q) {
    const TPoint p{coord(gen), coord(gen)};
    int64_t best = INT64_MAX;
    for (TPoint s : points) best = std::min(best, D2(s, p));
    // Distances are compared rather than points, since several points may be equally near.
    EXPECT_EQ(D2(tree.Nearest(p), p), best);

    const TPointArray k = tree.KNearest(p, 7);
    std::vector<int64_t> got, want;
    for (TPoint s : k) got.push_back(D2(s, p));
    for (TPoint s : points) want.push_back(D2(s, p));
    std::sort(want.begin(), want.end());
    want.resize(7);
    EXPECT_EQ(got, want);  // nearest first

    const TBox box = Box(p.X - 9, p.Y - 4, p.X + 3, p.Y + 12);
    TPointArray inBox, inRing, inEllipse;
    for (TPoint s : points) {
      if (box.Contains(s)) inBox.push_back(s);
      const double dx = s.X - p.X, dy = s.Y - p.Y;
      // dx²/100 + dy²/36 <= 1 multiplied by 3600, which keeps the values whole and the border
      // exact: dx = 10, dy = 0 gives 3600 and is inside.
      if (36 * dx * dx + 100 * dy * dy <= 3600) inEllipse.push_back(s);
      // Both borders of the ring belong to it: an offset of (3,4) gives 25 and counts.
      if (dx * dx + dy * dy <= 144 && dx * dx + dy * dy >= 25) inRing.push_back(s);
    }
    EXPECT_EQ(Sorted(tree.RangeQuery(box)), Sorted(inBox));
    EXPECT_EQ(Sorted(tree.RangeQueryEx(p, 10.0, 6.0)), Sorted(inEllipse));
    EXPECT_EQ(Sorted(tree.RangeQueryEx(p, 5.0, 5.0, 12.0, 12.0)), Sorted(inRing));
  }
  EXPECT_TRUE(AllVisible(tree));
}

TEST(KDPointTreeTest, ClustersChainPointsAndClearFlags) {
  TPointArray points{{0, 0}, {1, 1}, {10, 10}};
  TKDPointTree tree = TKDPointTree::Create(points);
  // Groups start in node order, and the root is the median (1,1), so it precedes (0,0). The two
  // join because 1/4 + 1/4 is at most 1.
  EXPECT_EQ(tree.Clusters(2, 2), (T2DPointArray{{{1, 1}, {0, 0}}, {{10, 10}}}));
  EXPECT_TRUE(AllVisible(tree));

  // A hidden node starts no group and joins none, and is visible afterwards.
  TPointArray chain{{0, 0}, {2, 0}, {4, 0}};
  TKDPointTree line = TKDPointTree::Create(chain);
  line.Hide(Point(2, 0));
  // Without the middle point the ends are 4 apart, beyond the radius of 2. This call also clears
  // the flag, so the next one links all three, a distance of exactly 2 being near enough.
  EXPECT_EQ(line.Clusters(2, 2).size(), 2u);
  EXPECT_TRUE(AllVisible(line));
  EXPECT_EQ(line.Clusters(2, 2).size(), 1u);
}

TEST(KDPointTreeTest, ClustersMatchConnectedComponents) {
  TPointArray points = RandomPoints(600, 40, 4);
  TPointArray copy = points;
  TKDPointTree tree = TKDPointTree::Create(copy);
  const T2DPointArray groups = tree.Clusters(3, 2);
  std::vector<int> parent(points.size());
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<int>(i);
  // Follows parents to the root, pointing each visited node at its grandparent to shorten later
  // walks.
  auto find = [&](int x) { while (parent[x] != x) x = parent[x] = parent[parent[x]]; return x; };
  for (size_t a = 0; a < points.size(); ++a)
    for (size_t b = a + 1; b < points.size(); ++b) {
      const double dx = points[a].X - points[b].X, dy = points[a].Y - points[b].Y;
      // Radii 3 and 2: dx²/9 + dy²/4 <= 1 multiplied by 36. Roots are joined, not the points
      // themselves, or earlier unions would be lost.
      if (dx * dx * 4 + dy * dy * 9 <= 36) parent[find(a)] = find(b);
    }
  size_t components = 0;
  // Each component has exactly one element that is its own parent.
  for (size_t i = 0; i < parent.size(); ++i) components += find(i) == static_cast<int>(i);
  TPointArray all;
  for (const TPointArray& g : groups) all.insert(all.end(), g.begin(), g.end());
  EXPECT_EQ(groups.size(), components);
  // Equal sorted lists mean that no point was dropped or put in two groups.
  EXPECT_EQ(Sorted(all), Sorted(points));
}

TEST(KDPointTreeTest, EmptyTreeAnswersEverythingEmpty) {
  TPointArray none;
  TKDPointTree tree = TKDPointTree::Create(none);
  EXPECT_EQ(tree.Size, 0);
  EXPECT_EQ(tree.IndexOf({0, 0}), -1);
  EXPECT_EQ(tree.Find({0, 0}), nullptr);
  EXPECT_FALSE(tree.Hide(Point(0, 0)));
  EXPECT_EQ(tree.Nearest({0, 0}), Point(-1, -1));
  EXPECT_TRUE(tree.KNearest({0, 0}, 3).empty());
  EXPECT_TRUE(tree.RangeQuery(Box(-9, -9, 9, 9)).empty());
  EXPECT_TRUE(tree.RangeQueryEx({0, 0}, 5.0, 5.0).empty());
  EXPECT_TRUE(tree.RangeQueryEx({0, 0}, 1.0, 1.0, 5.0, 5.0).empty());
  EXPECT_TRUE(tree.Clusters(5, 5).empty());
}
