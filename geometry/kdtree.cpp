#include "geometry/kdtree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "core/fs.h"

namespace {

// Squared distances stop growing past this bound while a k-nearest heap still
// has room: farther sums are never needed exactly.
constexpr float DISTANCE_CAP = 4294967296.0f;
constexpr float SAME_VALUE_EPSILON = 0.000001f;

void CheckDimensions(const TKDTree& tree, const TSingleArray& v, const char* method) {
  if (static_cast<int64_t>(v.size()) != tree.Dimensions)
    RaiseTavikException("TKDTree.%s: Input dimensions does not match the tree", method);
}

// Hoare's selection: moves the item that belongs at position k of lo..hi,
// ordered on `axis`, to position k. Items equal to the pivot may end on either
// side, so equal coordinates can lie in both subtrees.
void SelectOnAxis(TKDItems& items, int32_t k, int32_t lo, int32_t hi, int32_t axis) {
  while (lo < hi) {
    const float pivot = items[(lo + hi) / 2].Vector[axis];
    int32_t i = lo, j = hi;
    while (i <= j) {
      while (pivot > items[i].Vector[axis]) ++i;
      while (pivot < items[j].Vector[axis]) --j;
      if (i <= j) {
        std::swap(items[i], items[j]);
        ++i;
        --j;
      }
    }
    if (j < k) {
      if (k < i) return;
      lo = i;
    } else {
      hi = j;
    }
  }
}

class TTreeBuilder {
public:
  TTreeBuilder(TKDTree& tree, TKDItems& items) : Tree(tree), Items(items) {}

  void Build(int32_t node, int32_t lo, int32_t hi, int32_t depth) {
    if (hi < lo) return;
    const int32_t mid = (lo + hi) / 2;
    SelectOnAxis(Items, mid, lo, hi, depth % Tree.Dimensions);
    Tree.Data[node].Split = Items[mid];
    if (mid > lo) {
      const int32_t left = Allocate();
      Tree.Data[node].L = left;
      Build(left, lo, mid - 1, depth + 1);
    }
    if (hi > mid) {
      const int32_t right = Allocate();
      Tree.Data[node].R = right;
      Build(right, mid + 1, hi, depth + 1);
    }
  }

  int32_t Allocate() {
    Tree.Data[Tree.Size] = TKDNode{};
    return Tree.Size++;
  }

private:
  TKDTree& Tree;
  TKDItems& Items;
};

// The axis-aligned ellipsoid test, multiplied out so that a zero radius keeps
// it defined: sum_i d_i^2 * prod_{j!=i} r_j^2 <= prod_j r_j^2.
class TEllipsoid {
public:
  explicit TEllipsoid(const TSingleArray& radii) : Weights(radii.size(), 1.0f) {
    for (size_t i = 0; i < radii.size(); ++i) {
      const float r2 = radii[i] * radii[i];
      Bound *= r2;
      for (size_t j = 0; j < radii.size(); ++j)
        if (j != i) Weights[j] *= r2;
    }
  }

  bool Contains(const float* center, const float* v) const {
    float sum = 0;
    for (size_t i = 0; i < Weights.size(); ++i) {
      const float d = v[i] - center[i];
      sum += d * d * Weights[i];
      if (sum > Bound) return false;
    }
    return true;
  }

private:
  TSingleArray Weights;
  float Bound = 1.0f;
};

class TKNearestSearch {
public:
  TKNearestSearch(const TKDTree& tree, const TSingleArray& query, int32_t k, TTreeSettings setting,
                  int32_t workingRef)
      : Tree(tree), Query(query.data()), K(k), WorkingRef(workingRef),
        NotEqual(setting.Has(ETreeSetting::NotEqual)),
        RefSensitive(setting.Has(ETreeSetting::RefSensitive)),
        IgnoreHidden(setting.Has(ETreeSetting::IgnoreHidden)) {
    Heap.reserve(std::min<int64_t>(k, tree.Data.size()));
  }

  TIntegerArray Run() {
    Search(0, 0);
    TIntegerArray result(Heap.size());
    for (size_t i = 0; i < Heap.size(); ++i) result[i] = Heap[Heap.size() - 1 - i].Index;
    return result;
  }

private:
  struct TCandidate {
    int32_t Index;
    float Dist;
  };

  bool Full() const { return static_cast<int64_t>(Heap.size()) >= K; }

  void Search(int32_t n, int32_t depth) {
    const int32_t dims = Tree.Dimensions;
    while (n != -1) {
      const TKDNode& node = Tree.Data[n];
      const float* v = node.Split.Vector.data();
      const int32_t axis = depth % dims;
      const float diff = v[axis] - Query[axis];

      const float bound = Full() ? Heap[0].Dist : DISTANCE_CAP;
      float d = 0;
      for (int32_t i = 0; i < dims; ++i) {
        const float t = v[i] - Query[i];
        d += t * t;
        if (d > bound) break;
      }
      if (IsCandidate(node, d)) Offer(n, d);

      const int32_t nearSide = diff > 0 ? node.L : node.R;
      const int32_t farSide = diff > 0 ? node.R : node.L;
      if (nearSide != -1) Search(nearSide, depth + 1);
      if (Full() && Heap[0].Dist <= diff * diff) return;
      n = farSide;
      ++depth;
    }
  }

  bool IsCandidate(const TKDNode& node, float d) const {
    return (!RefSensitive || node.Split.Ref == WorkingRef) && (!IgnoreHidden || !node.Hidden) &&
           (d != 0 || !NotEqual);
  }

  void Offer(int32_t index, float d) {
    if (!Full()) {
      Heap.push_back({index, d});
      size_t i = Heap.size() - 1;
      while (i > 0) {
        const size_t parent = (i - 1) / 2;
        if (Heap[parent].Dist >= Heap[i].Dist) break;
        std::swap(Heap[parent], Heap[i]);
        i = parent;
      }
    } else if (d < Heap[0].Dist) {
      Heap[0] = {index, d};
      size_t i = 0;
      for (;;) {
        const size_t l = 2 * i + 1, r = l + 1;
        if (l >= Heap.size()) break;
        size_t c = l;
        if (r < Heap.size() && Heap[r].Dist > Heap[l].Dist) c = r;
        if (Heap[c].Dist <= Heap[i].Dist) break;
        std::swap(Heap[c], Heap[i]);
        i = c;
      }
    }
  }

  const TKDTree& Tree;
  const float* Query;
  int64_t K;
  int32_t WorkingRef;
  bool NotEqual, RefSensitive, IgnoreHidden;
  std::vector<TCandidate> Heap;
};

// The walk shared by RangeQuery and RangeQueryEx: `inside` decides membership
// of a node, [Low, High] per axis bounds the subtrees worth visiting.
template <class InsideFn>
class TRangeSearch {
public:
  TRangeSearch(TKDTree& tree, const float* low, const float* high, InsideFn inside,
               TTreeSettings setting, int32_t workingRef)
      : Tree(tree), Low(low), High(high), Inside(inside), WorkingRef(workingRef),
        HideResult(setting.Has(ETreeSetting::HideResult)),
        RefSensitive(setting.Has(ETreeSetting::RefSensitive)),
        IgnoreHidden(setting.Has(ETreeSetting::IgnoreHidden)) {
    Result.reserve(1024);
  }

  TKDItems Run() {
    Search(0, 0);
    Result.shrink_to_fit();
    return std::move(Result);
  }

private:
  void Search(int32_t n, int32_t depth) {
    while (n != -1) {
      TKDNode& node = Tree.Data[n];
      const float* v = node.Split.Vector.data();
      if (Inside(v) && !(!IgnoreHidden && node.Hidden) &&
          !(RefSensitive && node.Split.Ref != WorkingRef)) {
        Result.push_back(node.Split);
        if (HideResult) node.Hidden = true;
      }
      const int32_t axis = depth % Tree.Dimensions;
      const float s = v[axis];
      if (Low[axis] <= s && node.L != -1) Search(node.L, depth + 1);
      if (!(s <= High[axis])) return;
      n = node.R;
      ++depth;
    }
  }

  TKDTree& Tree;
  const float* Low;
  const float* High;
  InsideFn Inside;
  int32_t WorkingRef;
  bool HideResult, RefSensitive, IgnoreHidden;
  TKDItems Result;
};

template <class InsideFn>
TKDItems RunRangeSearch(TKDTree& tree, const float* low, const float* high, InsideFn inside,
                        TTreeSettings setting, int32_t workingRef) {
  return TRangeSearch<InsideFn>(tree, low, high, inside, setting, workingRef).Run();
}

// Node states while clustering: free, taken, and done (the whole subtree is
// taken, so searches skip it).
enum : uint8_t { CLUSTER_FREE = 0, CLUSTER_TAKEN = 1, CLUSTER_DONE = 2 };

class TClusterSearch {
public:
  TClusterSearch(const TKDTree& tree, const TSingleArray& radii)
      : Tree(tree), Radii(radii), Ellipsoid(radii), State(tree.Data.size()) {
    for (size_t i = 0; i < tree.Data.size(); ++i)
      State[i] = tree.Data[i].Hidden ? CLUSTER_TAKEN : CLUSTER_FREE;
  }

  T2DKDItems Run() {
    T2DKDItems clusters;
    std::vector<int32_t> stack;
    stack.reserve(Tree.Data.size());
    for (int32_t seed = 0; seed < static_cast<int32_t>(Tree.Data.size()); ++seed) {
      if (State[seed] != CLUSTER_FREE) continue;
      TKDItems cluster;
      cluster.reserve(8);
      stack.push_back(seed);
      while (!stack.empty()) {
        const TKDItem& q = Tree.Data[stack.back()].Split;
        stack.pop_back();
        Collect(0, 0, q, cluster, stack);
      }
      cluster.shrink_to_fit();
      clusters.push_back(std::move(cluster));
    }
    return clusters;
  }

private:
  void Collect(int32_t n, int32_t depth, const TKDItem& q, TKDItems& cluster,
               std::vector<int32_t>& stack) {
    if (State[n] == CLUSTER_DONE) return;
    const TKDNode& node = Tree.Data[n];
    const int32_t axis = depth % Tree.Dimensions;
    const float s = node.Split.Vector[axis];
    const float lo = q.Vector[axis] - Radii[axis];
    const float hi = q.Vector[axis] + Radii[axis];
    if (State[n] == CLUSTER_FREE && lo <= s && s <= hi && node.Split.Ref == q.Ref &&
        Ellipsoid.Contains(q.Vector.data(), node.Split.Vector.data())) {
      cluster.push_back(node.Split);
      State[n] = CLUSTER_TAKEN;
      stack.push_back(n);
    }
    if (s >= lo && node.L != -1) Collect(node.L, depth + 1, q, cluster, stack);
    if (s <= hi && node.R != -1) Collect(node.R, depth + 1, q, cluster, stack);
    if (State[n] == CLUSTER_TAKEN && (node.L == -1 || State[node.L] == CLUSTER_DONE) &&
        (node.R == -1 || State[node.R] == CLUSTER_DONE))
      State[n] = CLUSTER_DONE;
  }

  const TKDTree& Tree;
  const TSingleArray& Radii;
  TEllipsoid Ellipsoid;
  std::vector<uint8_t> State;
};

// --- The file: little-endian, a header of Dimensions and node count, then
// one record per node: Hidden byte, L, R, Ref, and the vector.

constexpr int64_t HEADER_SIZE = 8;
constexpr int64_t NODE_FIXED_SIZE = 13;

void PutInt32(TByteArray& out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(u >> shift));
}

void PutSingle(TByteArray& out, float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  PutInt32(out, static_cast<int32_t>(u));
}

uint32_t GetUInt32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int32_t GetInt32(const uint8_t* p) { return static_cast<int32_t>(GetUInt32(p)); }

float GetSingle(const uint8_t* p) {
  const uint32_t u = GetUInt32(p);
  float v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

[[noreturn]] void RaiseBadFile(const std::string& fileName, const char* reason) {
  RaiseTavikException("TKDTree.Create: \"%s\" is not a valid kd-tree file: %s", fileName, reason);
}

// A file is outside input: its children must stay inside the node array and
// form a tree from node 0, so that no query reads a missing node or loops.
void CheckTreeShape(const TKDTree& tree, const std::string& fileName) {
  const int32_t n = tree.Size;
  for (const TKDNode& node : tree.Data)
    if (node.L < -1 || node.L >= n || node.R < -1 || node.R >= n)
      RaiseBadFile(fileName, "a child index is out of range");
  if (n == 0) return;
  std::vector<bool> reached(n, false);
  std::vector<int32_t> pending{0};
  reached[0] = true;
  while (!pending.empty()) {
    const TKDNode& node = tree.Data[pending.back()];
    pending.pop_back();
    for (int32_t child : {node.L, node.R}) {
      if (child == -1) continue;
      if (reached[child]) RaiseBadFile(fileName, "a node is reached twice");
      reached[child] = true;
      pending.push_back(child);
    }
  }
}

}  // namespace

TKDTree TKDTree::Create(const TKDItems& AData) {
  TKDTree tree;
  if (AData.empty()) return tree;
  const size_t dims = AData[0].Vector.size();
  if (dims == 0) RaiseTavikException("TKDTree.Create: Items must have at least one dimension");
  for (const TKDItem& item : AData)
    if (item.Vector.size() != dims)
      RaiseTavikException("TKDTree.Create: Input dimensions does not match the tree");

  tree.Dimensions = static_cast<int32_t>(dims);
  TKDItems items = AData;
  tree.Data.resize(items.size());
  TTreeBuilder builder(tree, items);
  builder.Build(builder.Allocate(), 0, static_cast<int32_t>(items.size()) - 1, 0);
  return tree;
}

TKDTree TKDTree::Create(const std::string& FileName) {
  const TByteArray bytes = TTavikFile::FileReadBytes(FileName);
  if (bytes.empty()) RaiseBadFile(FileName, "it is missing, unreadable or empty");
  if (static_cast<int64_t>(bytes.size()) < HEADER_SIZE) RaiseBadFile(FileName, "it is shorter than its header");

  TKDTree tree;
  const int32_t dims = GetInt32(bytes.data());
  const int32_t count = GetInt32(bytes.data() + 4);
  if (dims < 0 || count < 0) RaiseBadFile(FileName, "a negative dimension or node count");
  // An empty tree is saved with 0 dimensions; any node needs at least one.
  if (count == 0) {
    tree.Dimensions = dims;
    return tree;
  }
  if (dims < 1) RaiseBadFile(FileName, "nodes without dimensions");
  const int64_t recordSize = NODE_FIXED_SIZE + 4 * static_cast<int64_t>(dims);
  if ((static_cast<int64_t>(bytes.size()) - HEADER_SIZE) / recordSize < count)
    RaiseBadFile(FileName, "it is shorter than its node count announces");

  tree.Dimensions = dims;
  tree.Size = count;
  tree.Data.resize(count);
  const uint8_t* p = bytes.data() + HEADER_SIZE;
  for (TKDNode& node : tree.Data) {
    node.Hidden = p[0] != 0;
    node.L = GetInt32(p + 1);
    node.R = GetInt32(p + 5);
    node.Split.Ref = GetInt32(p + 9);
    node.Split.Vector.resize(dims);
    for (int32_t i = 0; i < dims; ++i) node.Split.Vector[i] = GetSingle(p + NODE_FIXED_SIZE + 4 * i);
    p += recordSize;
  }
  CheckTreeShape(tree, FileName);
  return tree;
}

bool TKDTree::SaveToFile(const std::string& FileName) const {
  TByteArray out;
  out.reserve(HEADER_SIZE + Data.size() * (NODE_FIXED_SIZE + 4 * static_cast<size_t>(Dimensions)));
  PutInt32(out, Dimensions);
  PutInt32(out, static_cast<int32_t>(Data.size()));
  for (const TKDNode& node : Data) {
    out.push_back(node.Hidden ? 1 : 0);
    PutInt32(out, node.L);
    PutInt32(out, node.R);
    PutInt32(out, node.Split.Ref);
    // The record has room for exactly Dimensions values.
    for (int32_t i = 0; i < Dimensions; ++i)
      PutSingle(out, i < static_cast<int32_t>(node.Split.Vector.size()) ? node.Split.Vector[i] : 0.0f);
  }
  return TTavikFile::FileWriteBytes(FileName, out);
}

TKDTree TKDTree::Copy() const { return *this; }

int32_t TKDTree::IndexOf(const TSingleArray& Value) const {
  if (Data.empty()) return -1;
  CheckDimensions(*this, Value, "IndexOf");
  auto same = [](float a, float b) { return std::fabs(a - b) <= SAME_VALUE_EPSILON; };
  // Equal split values may lie on either side, so that case searches left
  // first and then goes on to the right.
  auto search = [&](auto& self, int32_t n, int32_t depth) -> int32_t {
    while (n != -1) {
      const TSingleArray& v = Data[n].Split.Vector;
      bool all = true;
      for (int32_t i = 0; i < Dimensions && all; ++i) all = same(v[i], Value[i]);
      if (all) return n;
      const int32_t axis = depth % Dimensions;
      if (same(Value[axis], v[axis])) {
        const int32_t found = Data[n].L == -1 ? -1 : self(self, Data[n].L, depth + 1);
        if (found != -1) return found;
        n = Data[n].R;
      } else {
        n = Value[axis] < v[axis] ? Data[n].L : Data[n].R;
      }
      ++depth;
    }
    return -1;
  };
  return search(search, 0, 0);
}

TIntegerArray TKDTree::KNearestIndex(const TSingleArray& Vector, int32_t K, TTreeSettings Setting,
                                     int32_t WorkingRef) {
  if (K < 1 || Data.empty()) return {};
  CheckDimensions(*this, Vector, "KNearestIndex");
  TIntegerArray result = TKNearestSearch(*this, Vector, K, Setting, WorkingRef).Run();
  if (Setting.Has(ETreeSetting::HideResult))
    for (int32_t n : result) Data[n].Hidden = true;
  return result;
}

TKDItems TKDTree::KNearest(const TSingleArray& Vector, int32_t K, TTreeSettings Setting,
                           int32_t WorkingRef) {
  if (K < 1 || Data.empty()) return {};
  CheckDimensions(*this, Vector, "KNearest");
  const TIntegerArray nodes = KNearestIndex(Vector, K, Setting, WorkingRef);
  TKDItems result;
  result.reserve(nodes.size());
  for (int32_t n : nodes) result.push_back(Data[n].Split);
  return result;
}

TKDItems TKDTree::RangeQuery(const TSingleArray& Low, const TSingleArray& High, TTreeSettings Setting,
                             int32_t WorkingRef) {
  if (Data.empty()) return {};
  CheckDimensions(*this, Low, "RangeQuery");
  CheckDimensions(*this, High, "RangeQuery");
  const int32_t dims = Dimensions;
  auto inside = [&](const float* v) {
    for (int32_t i = 0; i < dims; ++i)
      if (!(Low[i] <= v[i] && v[i] <= High[i])) return false;
    return true;
  };
  return RunRangeSearch(*this, Low.data(), High.data(), inside, Setting, WorkingRef);
}

TKDItems TKDTree::RangeQueryEx(const TSingleArray& Center, const TSingleArray& Radii,
                               TTreeSettings Setting, int32_t WorkingRef) {
  if (Data.empty()) return {};
  CheckDimensions(*this, Center, "RangeQueryEx");
  CheckDimensions(*this, Radii, "RangeQueryEx");
  TSingleArray low(Dimensions), high(Dimensions);
  for (int32_t i = 0; i < Dimensions; ++i) {
    low[i] = Center[i] - Radii[i];
    high[i] = Center[i] + Radii[i];
  }
  const TEllipsoid ellipsoid(Radii);
  auto inside = [&](const float* v) { return ellipsoid.Contains(Center.data(), v); };
  return RunRangeSearch(*this, low.data(), high.data(), inside, Setting, WorkingRef);
}

int32_t TKDTree::KNearestClassify(const TSingleArray& Vector, int32_t K) {
  // Ordered by label, so the first strictly highest count is the smallest
  // label of a tie.
  std::map<int32_t, int32_t> votes;
  for (const TKDItem& item : KNearest(Vector, K)) ++votes[item.Ref];
  int32_t best = -1, bestCount = 0;
  for (const auto& [label, count] : votes)
    if (count > bestCount) {
      best = label;
      bestCount = count;
    }
  return best;
}

int32_t TKDTree::WeightedKNearestClassify(const TSingleArray& Vector, int32_t K) {
  std::map<int32_t, float> weights;
  for (const TKDItem& item : KNearest(Vector, K)) {
    float sum = 0;
    for (int32_t i = 0; i < Dimensions; ++i) {
      const float d = Vector[i] - item.Vector[i];
      sum += d * d;
      if (sum > DISTANCE_CAP) break;
    }
    // An item at distance 0 weighs infinitely: its label wins.
    weights[item.Ref] += 1.0f / std::sqrt(sum);
  }
  int32_t best = -1;
  bool any = false;
  float bestWeight = 0;
  for (const auto& [label, weight] : weights)
    if (!any || weight > bestWeight) {
      best = label;
      bestWeight = weight;
      any = true;
    }
  return best;
}

T2DKDItems TKDTree::Clusters(const TSingleArray& Radii) {
  if (static_cast<int64_t>(Radii.size()) != Dimensions)
    RaiseTavikException("TKDTree.Clusters: Input dimensions does not match the tree");
  if (Data.empty()) return {};
  T2DKDItems result = TClusterSearch(*this, Radii).Run();
  for (TKDNode& node : Data) node.Hidden = false;
  return result;
}
