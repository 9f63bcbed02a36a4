/*
 * Checks TKDTree, whose items pair a float vector with an integer label, against hand-worked
 * trees, brute force over seeded random items and hand-built file bytes. Hidden marks live in the
 * nodes and outlast the call that set them, so the order of queries within a test matters: one
 * with HideResult changes what later ones return, until Clusters clears the marks. The file tests
 * write under a temporary folder and remove what they wrote at their end.
 */
#include "geometry/kdtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/temp_dir.h"

namespace {

// Pairs are written value first, label second, the reverse of TKDItem's own order: {3, 1} here is
// the item {1, {3}}.
TKDItems Items1D(std::initializer_list<std::pair<float, int32_t>> values) {
  TKDItems items;
  for (auto [v, ref] : values) items.push_back({ref, {v}});
  return items;
}

std::vector<float> FirstComponents(const TKDItems& items) {
  std::vector<float> out;
  for (const TKDItem& i : items) out.push_back(i.Vector[0]);
  return out;
}

// Labels cycle through 0, 1 and 2. Coordinates are whole numbers, so squared distances are exact
// in float and can be compared with ==.
TKDItems RandomItems(int count, int dims, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> coord(0, 40);  // small range: many ties
  TKDItems items(count);
  for (int i = 0; i < count; ++i) {
    items[i].Ref = i % 3;
    for (int d = 0; d < dims; ++d) items[i].Vector.push_back(static_cast<float>(coord(gen)));
  }
  return items;
}

// The length of a decides the loop, so b must have at least as many components.
float SquaredDistance(const TSingleArray& a, const TSingleArray& b) {
  float s = 0;
  for (size_t i = 0; i < a.size(); ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return s;
}

std::string TempPath(const char* name) {
  return (ProcessTempFolder() / (std::string("tavik_kdtree_") + name)).string();
}

void WriteBytes(const std::string& path, const TByteArray& bytes) {
  // The stream is a temporary, so it is closed and flushed at the end of the statement, before the
  // file is read back.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(KDTreeTest, BuildNumbersNodesInPreorderAroundMedians) {
  TKDItems items;
  for (int v : {6, 2, 4, 0, 5, 1, 3}) items.push_back({v, {static_cast<float>(v)}});
  TKDTree tree = TKDTree::Create(items);
  ASSERT_EQ(tree.Size, 7);
  ASSERT_EQ(tree.Data.size(), 7u);
  EXPECT_EQ(tree.Dimensions, 1);
  // The median of 0 to 6 is 3. Its left half 0, 1, 2 has median 1 and fills nodes 1 to 3, so the
  // right half starts at node 4 with its median 5.
  const float expected[] = {3, 1, 0, 2, 5};
  for (int n = 0; n < 5; ++n) EXPECT_EQ(tree.Data[n].Split.Vector[0], expected[n]) << "node " << n;
  EXPECT_EQ(tree.Data[0].L, 1);
  EXPECT_EQ(tree.Data[0].R, 4);
  EXPECT_EQ(tree.Data[1].L, 2);
  EXPECT_EQ(tree.Data[1].R, 3);
  // -1 stands for no child.
  EXPECT_EQ(tree.Data[2].L, -1);
  // The caller's items are left as they were.
  EXPECT_EQ(items[0].Vector[0], 6);
}

TEST(KDTreeTest, CreateRejectsItemsOfMixedOrNoDimensions) {
  // All vectors must have the same length, and below, a length of zero is refused even when all
  // items agree on it.
  EXPECT_THROW(TKDTree::Create(TKDItems{{0, {1, 2}}, {0, {1}}}), ETavikException);
  EXPECT_THROW(TKDTree::Create(TKDItems{{0, {}}}), ETavikException);
}

TEST(KDTreeTest, KNearestMatchesBruteForce) {
  for (int dims : {1, 2, 3}) {
    TKDItems items = RandomItems(300, dims, 7 + dims);
    TKDTree tree = TKDTree::Create(items);
    std::mt19937 gen(dims);
    // Reaches five beyond the items' range of 0 to 40 on both sides, so queries also come from
    // outside.
    std::uniform_int_distribution<int> coord(-5, 45);
    for (int q = 0; q < 50; ++q) {
      TSingleArray query;
      for (int d = 0; d < dims; ++d) query.push_back(static_cast<float>(coord(gen)));
      for (int k : {1, 5, 17}) {
        std::vector<float> brute;
        for (const TKDItem& i : items) brute.push_back(SquaredDistance(i.Vector, query));
        std::sort(brute.begin(), brute.end());
        brute.resize(k);
        std::vector<float> got;
        for (const TKDItem& i : tree.KNearest(query, k)) got.push_back(SquaredDistance(i.Vector, query));
        // The order of the found items is not part of this check, and with many ties neither is
        // their identity, only their distances.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, brute) << "dims " << dims << " k " << k;
      }
    }
  }
}

TEST(KDTreeTest, KNearestListsTheFarthestLast) {
  TKDTree tree = TKDTree::Create(Items1D({{0, 0}, {10, 0}, {3, 0}, {7, 0}, {1, 0}}));
  const TKDItems found = tree.KNearest({0}, 3);
  ASSERT_EQ(found.size(), 3u);
  // Of 0, 1 and 3 only the last place is checked; nothing here fixes the order of the nearer ones.
  EXPECT_EQ(found.back().Vector[0], 3);
}

TEST(KDTreeTest, KNearestSettings) {
  TKDTree tree = TKDTree::Create(Items1D({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}));
  EXPECT_EQ(FirstComponents(tree.KNearest({2}, 1)), std::vector<float>{2});
  // NotEqual leaves out the item equal to the query. 1 and 3 are then equally near, so either may
  // come back.
  const TKDItems other = tree.KNearest({2}, 1, {ETreeSetting::NotEqual});
  ASSERT_EQ(other.size(), 1u);
  EXPECT_NE(other[0].Vector[0], 2);

  EXPECT_EQ(FirstComponents(tree.KNearest({2}, 1, {ETreeSetting::RefSensitive}, 1)).size(), 1u);
  EXPECT_EQ(tree.KNearest({2}, 1, {ETreeSetting::RefSensitive}, 1)[0].Ref, 1);
  // No item has label 7, and the answer is empty rather than filled up with other labels.
  EXPECT_TRUE(tree.KNearest({2}, 3, {ETreeSetting::RefSensitive}, 7).empty());

  // HideResult alone: hidden nodes still count for the KNearest family.
  EXPECT_EQ(FirstComponents(tree.KNearest({0}, 1, {ETreeSetting::HideResult})), std::vector<float>{0});
  EXPECT_EQ(FirstComponents(tree.KNearest({0}, 1, {ETreeSetting::HideResult})), std::vector<float>{0});
  // With IgnoreHidden as well, repeated calls walk outwards.
  const TTreeSettings walk{ETreeSetting::HideResult, ETreeSetting::IgnoreHidden};
  // The calls above have already hidden 0, so the walk starts at 1. For KNearest it is
  // IgnoreHidden that makes hidden nodes drop out.
  EXPECT_EQ(FirstComponents(tree.KNearest({0}, 1, walk)), std::vector<float>{1});
  EXPECT_EQ(FirstComponents(tree.KNearest({0}, 1, walk)), std::vector<float>{2});

  EXPECT_TRUE(tree.KNearest({0}, 0).empty());
  EXPECT_TRUE(tree.KNearest({0}, -3).empty());
}

TEST(KDTreeTest, RangeQueriesMatchBruteForceAndHonourHiding) {
  TKDItems items = RandomItems(400, 2, 3);
  TKDTree tree = TKDTree::Create(items);
  const TSingleArray low{10, 5}, high{20, 30};
  size_t inBox = 0, inEllipse = 0;
  const TSingleArray center{20, 20}, radii{8, 4};
  for (const TKDItem& i : items) {
    inBox += low[0] <= i.Vector[0] && i.Vector[0] <= high[0] && low[1] <= i.Vector[1] && i.Vector[1] <= high[1];
    // Dividing by 8 and 4 is exact in binary floating point, so items on the border are not lost
    // to rounding.
    const float dx = (i.Vector[0] - 20) / 8, dy = (i.Vector[1] - 20) / 4;
    inEllipse += dx * dx + dy * dy <= 1;
  }
  EXPECT_EQ(tree.RangeQuery(low, high).size(), inBox);
  EXPECT_EQ(tree.RangeQueryEx(center, radii).size(), inEllipse);

  // The hiding call still returns everything it hides; the marks take effect from the next query
  // on.
  EXPECT_EQ(tree.RangeQuery(low, high, {ETreeSetting::HideResult}).size(), inBox);
  EXPECT_TRUE(tree.RangeQuery(low, high).empty());
  // IgnoreHidden works the other way round than in KNearest: a range query skips hidden nodes by
  // default, and with this setting it disregards the marks and returns them.
  EXPECT_EQ(tree.RangeQuery(low, high, {ETreeSetting::IgnoreHidden}).size(), inBox);
}

TEST(KDTreeTest, RangeQueryExWithAZeroRadiusStaysDefined) {
  // Multiplied out, a zero radius narrows the ellipsoid to its axis line.
  TKDTree tree = TKDTree::Create(TKDItems{{0, {0, 0}}, {0, {0, 2}}, {0, {1, 0}}, {0, {0, -2}}});
  // With radii 0 and 2 the test becomes 4 * dx² + 0 * dy² <= 0, which holds only for dx = 0, so
  // (1,0) drops out. A division would give 0/0 on the axis.
  TKDItems found = tree.RangeQueryEx({0, 0}, {0, 2});
  std::vector<float> ys;
  for (const TKDItem& i : found) {
    EXPECT_EQ(i.Vector[0], 0);
    ys.push_back(i.Vector[1]);
  }
  std::sort(ys.begin(), ys.end());
  EXPECT_EQ(ys, (std::vector<float>{-2, 0, 2}));
}

TEST(KDTreeTest, IndexOfFindsEveryItemAlsoAmongEqualSplits) {
  TKDItems items = RandomItems(200, 2, 11);
  TKDTree tree = TKDTree::Create(items);
  for (const TKDItem& i : items) {
    const int32_t n = tree.IndexOf(i.Vector);
    ASSERT_NE(n, -1);
    EXPECT_EQ(tree.Data[n].Split.Vector, i.Vector);
  }
  EXPECT_EQ(tree.IndexOf({100, 100}), -1);
  // Lookup allows for a tiny difference: an offset of 0.0000005 leads to the same node.
  EXPECT_EQ(tree.IndexOf({items[0].Vector[0] + 0.0000005f, items[0].Vector[1]}), tree.IndexOf(items[0].Vector));
}

TEST(KDTreeTest, Classifiers) {
  TKDTree tree = TKDTree::Create(Items1D({{0, 2}, {1, 1}, {2, 1}}));
  // Label 1 has two votes against one for label 2, although the nearest item has label 2, as k = 1
  // shows below.
  EXPECT_EQ(tree.KNearestClassify({0}, 3), 1);
  EXPECT_EQ(tree.KNearestClassify({0}, 2), 1);  // 2 and 1 tie: the smaller label
  EXPECT_EQ(tree.KNearestClassify({0}, 1), 2);

  // The single close item outweighs two far ones.
  TKDTree weighted = TKDTree::Create(Items1D({{0, 5}, {3, 1}, {3.5f, 1}}));
  EXPECT_EQ(weighted.KNearestClassify({0.5f}, 3), 1);
  // The distances are 0.5, 2.5 and 3. Weighted by 1/distance, for example, label 5 gets 2 and
  // label 1 about 0.73, while the plain vote above goes 2 to 1 for label 1.
  EXPECT_EQ(weighted.WeightedKNearestClassify({0.5f}, 3), 5);
  EXPECT_EQ(weighted.WeightedKNearestClassify({3}, 3), 1);  // distance 0 wins

  TKDTree empty = TKDTree::Create(TKDItems{});
  // -1 means that there was no item to vote.
  EXPECT_EQ(empty.KNearestClassify({0}, 3), -1);
  EXPECT_EQ(empty.WeightedKNearestClassify({0}, 3), -1);
}

TEST(KDTreeTest, ClustersSeedInNodeOrderAndNeverMixLabels) {
  TKDTree tree = TKDTree::Create(Items1D({{0, 0}, {1, 0}, {2, 0}, {5, 0}, {1, 1}}));
  // The cluster order checked below depends on this root: values 0, 1, 1, 2, 5 have median 1, and
  // two items share it. The first cluster grows from node 0, so its list begins with {0, {1}}.
  ASSERT_EQ(tree.Data[0].Split, (TKDItem{0, {1}}));
  const T2DKDItems clusters = tree.Clusters({1});
  ASSERT_EQ(clusters.size(), 3u);
  EXPECT_EQ(clusters[0], (TKDItems{{0, {1}}, {0, {0}}, {0, {2}}}));
  // At distance 0 from an item of the first cluster, yet on its own because its label differs.
  EXPECT_EQ(clusters[1], (TKDItems{{1, {1}}}));
  EXPECT_EQ(clusters[2], (TKDItems{{0, {5}}}));
}

TEST(KDTreeTest, ClustersSkipHiddenNodesThenClearAllMarks) {
  TKDTree tree = TKDTree::Create(Items1D({{0, 0}, {1, 0}, {2, 0}}));
  // A range from 1 to 1 hides just the middle item.
  tree.RangeQuery({1}, {1}, {ETreeSetting::HideResult});
  const T2DKDItems clusters = tree.Clusters({1});
  ASSERT_EQ(clusters.size(), 2u);  // the hidden middle item no longer links 0 and 2
  for (const TKDNode& n : tree.Data) EXPECT_FALSE(n.Hidden);
  // The marks were cleared by the call before, so 1 links 0 and 2 again.
  EXPECT_EQ(tree.Clusters({1}).size(), 1u);
}

TEST(KDTreeTest, ClustersMatchConnectedComponents) {
  TKDItems items = RandomItems(300, 2, 5);
  // Clusters separates labels, but the union-find below looks at distance only, so all items get
  // the same one.
  for (TKDItem& i : items) i.Ref = 0;
  TKDTree tree = TKDTree::Create(items);
  // Equal radii of 2 make the ellipse a circle, which is the squared distance <= 4 used below.
  const T2DKDItems clusters = tree.Clusters({2, 2});
  // Union-find over the same nearness relation.
  std::vector<int> parent(items.size());
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<int>(i);
  auto find = [&](int x) { while (parent[x] != x) x = parent[x] = parent[parent[x]]; return x; };
  for (size_t a = 0; a < items.size(); ++a)
    for (size_t b = a + 1; b < items.size(); ++b)
      if (SquaredDistance(items[a].Vector, items[b].Vector) <= 4) parent[find(a)] = find(b);
  size_t components = 0, total = 0;
  for (size_t i = 0; i < parent.size(); ++i) components += find(i) == static_cast<int>(i);
  for (const TKDItems& c : clusters) total += c.size();
  EXPECT_EQ(clusters.size(), components);
  // Together with the cluster count this shows that no item was left out or listed twice.
  EXPECT_EQ(total, items.size());
}

TEST(KDTreeTest, ClustersRejectRadiiOfTheWrongLength) {
  TKDTree tree = TKDTree::Create(TKDItems{{0, {1, 2, 3}}});
  try {
    tree.Clusters({1, 1});
    FAIL();
  } catch (const ETavikException& e) {
    // The text is compared exactly, so rewording the message breaks this test.
    EXPECT_STREQ(e.what(), "TKDTree.Clusters: Input dimensions does not match the tree");
  }
}

TEST(KDTreeTest, QueriesOfOtherDimensionsRaiseAndEmptyTreesAnswerEmpty) {
  TKDTree tree = TKDTree::Create(TKDItems{{0, {1, 2}}});
  EXPECT_THROW(tree.KNearest({1}, 1), ETavikException);
  // The two bounds are checked separately: low fits the tree here and high does not.
  EXPECT_THROW(tree.RangeQuery({0, 0}, {1}), ETavikException);
  EXPECT_THROW(tree.RangeQueryEx({0, 0, 0}, {1, 1}), ETavikException);
  EXPECT_THROW(tree.IndexOf({1}), ETavikException);

  TKDTree empty = TKDTree::Create(TKDItems{});
  EXPECT_EQ(empty.Dimensions, 0);
  EXPECT_EQ(empty.Size, 0);
  // An empty tree has no dimension to compare with, so vectors of other lengths are answered with
  // nothing instead of raising.
  EXPECT_TRUE(empty.KNearestIndex({1}, 3).empty());
  EXPECT_TRUE(empty.RangeQuery({0}, {1}).empty());
  EXPECT_TRUE(empty.RangeQueryEx({0}, {1}).empty());
  EXPECT_EQ(empty.IndexOf({1}), -1);
  EXPECT_TRUE(empty.Clusters({}).empty());
}

TEST(KDTreeTest, CopyHasItsOwnHiddenMarks) {
  TKDTree tree = TKDTree::Create(Items1D({{0, 0}, {1, 0}}));
  TKDTree copy = tree.Copy();
  copy.RangeQuery({0}, {1}, {ETreeSetting::HideResult});
  // The original still returns both items, so the marks set through the copy did not reach it.
  EXPECT_EQ(tree.RangeQuery({0}, {1}).size(), 2u);
  EXPECT_TRUE(copy.RangeQuery({0}, {1}).empty());
}

TEST(KDTreeTest, FileRoundTripKeepsEveryField) {
  TKDTree tree = TKDTree::Create(RandomItems(37, 3, 1));
  // Hides four nodes first, so that the saved marks are not all the same.
  tree.KNearest({5, 5, 5}, 4, {ETreeSetting::HideResult});
  const std::string path = TempPath("roundtrip.bin");
  ASSERT_TRUE(tree.SaveToFile(path));
  // The header is two 32-bit numbers, 8 bytes. A node takes one byte for the mark, 12 for L, R and
  // Ref, and 4 per component: 8 + 37 * 25 = 933.
  EXPECT_EQ(std::filesystem::file_size(path), 8u + 37u * (13u + 4u * 3u));
  EXPECT_EQ(TKDTree::Create(path), tree);

  TKDTree empty = TKDTree::Create(TKDItems{});
  ASSERT_TRUE(empty.SaveToFile(path));
  EXPECT_EQ(TKDTree::Create(path), empty);
  std::remove(path.c_str());

  // A path that cannot be written gives false, whereas loading a missing file raises.
  EXPECT_FALSE(tree.SaveToFile("/nonexistent-folder/tree.bin"));
}

TEST(KDTreeTest, MalformedFilesRaise) {
  // Builds the header by hand, dimensions first, each number with its lowest byte first; -1
  // becomes four bytes of 0xff.
  auto header = [](int32_t dims, int32_t count) {
    TByteArray b;
    for (int32_t v : {dims, count})
      for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> s));
    return b;
  };
  // Appends one 17-byte node of a one-dimensional tree to its own copy of the bytes, so nested
  // calls read from the inside out: header, node 0, node 1.
  auto node = [](TByteArray b, int32_t l, int32_t r) {
    b.push_back(0);
    for (int32_t v : {l, r, 0, 0})  // L, R, Ref, one Single 0.0
      for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> s));
    return b;
  };
  // Each entry breaks one rule of the format. Child links must be -1 or an index below the count,
  // so 1 fails in a one-node file, and node 1 pointing back to node 0 is refused because walking
  // it would never end.
  const struct {
    const char* name;
    TByteArray bytes;
  } cases[] = {
      {"short header", {1, 0, 0}},
      {"negative count", header(1, -1)},
      {"negative dimension", header(-1, 1)},
      {"no dimensions", header(0, 1)},
      {"count beyond size", node(header(1, 2), -1, -1)},
      {"huge count", header(1, 0x7fffffff)},
      {"huge dimension", node(header(0x7fffffff, 1), -1, -1)},
      {"child out of range", node(header(1, 1), 1, -1)},
      {"child below -1", node(header(1, 1), -1, -2)},
      {"cycle", node(node(header(1, 2), 1, -1), 0, -1)},
  };
  const std::string path = TempPath("bad.bin");
  for (const auto& c : cases) {
    WriteBytes(path, c.bytes);
    EXPECT_THROW(TKDTree::Create(path), ETavikException) << c.name;
  }
  // A valid two-node file, with trailing bytes ignored, still reads.
  TByteArray good = node(node(header(1, 2), 1, -1), -1, -1);
  good.push_back(42);
  WriteBytes(path, good);
  EXPECT_EQ(TKDTree::Create(path).Size, 2);
  std::remove(path.c_str());
  EXPECT_THROW(TKDTree::Create(TempPath("missing.bin")), ETavikException);
}
