#include "geometry/kdpointtree.h"

#include <algorithm>

#include "geometry/rounding.h"

namespace {

constexpr uint8_t VISIBLE = 0;
constexpr uint8_t HIDDEN = 1;
constexpr uint8_t FINISHED = 2;

inline int32_t AxisOf(TPoint p, int32_t depth) { return (depth & 1) ? p.Y : p.X; }

// Hoare partitioning until position k holds the point that belongs there on
// the axis. Coordinates compare as 32-bit floats; Key is float, or int32_t
// when every coordinate converts to float exactly and the order is the same.
template <int Axis, class Key>
TPoint QuickSelect(TPointArray& a, int32_t k, int32_t lo, int32_t hi) {
  auto coord = [](TPoint p) { return static_cast<Key>(Axis ? p.Y : p.X); };
  while (lo < hi) {
    const Key pivot = coord(a[(lo + hi) >> 1]);
    int32_t i = lo, j = hi;
    while (i <= j) {
      while (pivot > coord(a[i])) ++i;
      while (pivot < coord(a[j])) --j;
      if (i <= j) {
        std::swap(a[i], a[j]);
        ++i;
        --j;
      }
    }
    if (k <= j) hi = j;
    else if (i <= k) lo = i;
    else break;
  }
  return a[k];
}

bool FloatExact(const TPointArray& points) {
  constexpr int32_t LIMIT = 1 << 24;
  return std::all_of(points.begin(), points.end(), [](TPoint p) {
    return -LIMIT <= p.X && p.X <= LIMIT && -LIMIT <= p.Y && p.Y <= LIMIT;
  });
}

class TPointTreeBuilder {
public:
  TPointTreeBuilder(TKDPointTree& tree, TPointArray& points)
      : Tree(tree), Points(points), Exact(FloatExact(points)) {}

  int32_t Allocate() {
    Tree.Data[Tree.Size] = TKDPointNode{};
    return Tree.Size++;
  }

  void Build(int32_t node, int32_t lo, int32_t hi, int32_t depth) {
    if (hi < lo) return;
    const int32_t mid = (lo + hi) >> 1;
    Tree.Data[node].Split = Select(mid, lo, hi, depth & 1);
    if (lo < mid) {
      const int32_t left = Allocate();
      Tree.Data[node].L = left;
      Build(left, lo, mid - 1, depth + 1);
    }
    if (mid < hi) {
      const int32_t right = Allocate();
      Tree.Data[node].R = right;
      Build(right, mid + 1, hi, depth + 1);
    }
  }

private:
  TPoint Select(int32_t k, int32_t lo, int32_t hi, int32_t axis) {
    if (Exact) return axis ? QuickSelect<1, int32_t>(Points, k, lo, hi) : QuickSelect<0, int32_t>(Points, k, lo, hi);
    return axis ? QuickSelect<1, float>(Points, k, lo, hi) : QuickSelect<0, float>(Points, k, lo, hi);
  }

  TKDPointTree& Tree;
  TPointArray& Points;
  bool Exact;
};

class TNearestSearch {
public:
  TNearestSearch(const TKDPointTree& tree, TPoint p, bool notEqual) : Tree(tree), P(p), NotEqual(notEqual) {}

  // The index of the nearest visible node, -1 when there is none.
  int32_t Run() {
    Visit(0, 0);
    return Found;
  }

private:
  void Visit(int32_t index, int32_t depth) {
    for (;;) {
      const TKDPointNode& node = Tree.Data[index];
      if (node.idden == VISIBLE) {
        const int64_t dx = int64_t{node.Split.X} - P.X, dy = int64_t{node.Split.Y} - P.Y;
        const int64_t d2 = dx * dx + dy * dy;
        if (d2 < Best && (d2 != 0 || !NotEqual)) {
          Best = d2;
          Found = index;
        }
        if (Best == 0) return;
      }
      const int64_t a = int64_t{AxisOf(node.Split, depth)} - AxisOf(P, depth);
      const int32_t nearSide = a > 0 ? node.L : node.R;
      const int32_t farSide = a > 0 ? node.R : node.L;
      if (nearSide != -1) Visit(nearSide, depth + 1);
      if (a * a >= Best || farSide == -1) return;
      index = farSide;
      ++depth;
    }
  }

  const TKDPointTree& Tree;
  TPoint P;
  bool NotEqual;
  int64_t Best = 2147483647;
  int32_t Found = -1;
};

int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The candidate box of an ellipse: radii cut down on the low side and rounded
// up on the high side.
TBox EllipseBox(TPoint q, double xRad, double yRad) {
  return {ClampToInt32(q.X - Trunc(xRad)), ClampToInt32(q.Y - Trunc(yRad)),
          ClampToInt32(q.X + Ceil(xRad)), ClampToInt32(q.Y + Ceil(yRad))};
}

inline float SquaredDelta(int32_t a, int32_t b) {
  const int64_t d = int64_t{a} - b;
  return static_cast<float>(d * d);
}

class TClusterSearch {
public:
  TClusterSearch(TKDPointTree& tree, float xRad, float yRad)
      : Tree(tree), XRad(xRad), YRad(yRad), XR2(xRad * xRad), YR2(yRad * yRad), P(XR2 * YR2) {}

  T2DPointArray Run() {
    T2DPointArray result;
    std::vector<int32_t> stack;
    stack.reserve(Tree.Data.size());
    for (int32_t seed = 0; seed < static_cast<int32_t>(Tree.Data.size()); ++seed) {
      if (Tree.Data[seed].idden != VISIBLE) continue;
      TPointArray group;
      group.reserve(8);
      stack.push_back(seed);
      while (!stack.empty()) {
        const TPoint q = Tree.Data[stack.back()].Split;
        stack.pop_back();
        Search(0, 0, q, group, stack);
      }
      group.shrink_to_fit();
      result.push_back(std::move(group));
    }
    for (TKDPointNode& node : Tree.Data) node.idden = VISIBLE;
    return result;
  }

private:
  void Search(int32_t index, int32_t depth, TPoint q, TPointArray& group, std::vector<int32_t>& stack) {
    TKDPointNode& node = Tree.Data[index];
    if (node.idden == FINISHED) return;
    const bool yAxis = depth & 1;
    const float v = static_cast<float>(yAxis ? node.Split.Y : node.Split.X);
    const float qa = static_cast<float>(yAxis ? q.Y : q.X);
    const float rad = yAxis ? YRad : XRad;
    const bool goLeft = v >= qa - rad;
    const bool goRight = v <= qa + rad;
    if (node.idden == VISIBLE && goLeft == goRight &&
        SquaredDelta(q.X, node.Split.X) * YR2 + SquaredDelta(q.Y, node.Split.Y) * XR2 <= P) {
      group.push_back(node.Split);
      node.idden = HIDDEN;
      stack.push_back(index);
    }
    if (goLeft && node.L != -1) Search(node.L, depth + 1, q, group, stack);
    if (goRight && node.R != -1) Search(node.R, depth + 1, q, group, stack);
    if (node.idden != VISIBLE && (node.L == -1 || Tree.Data[node.L].idden == FINISHED) &&
        (node.R == -1 || Tree.Data[node.R].idden == FINISHED))
      node.idden = FINISHED;
  }

  TKDPointTree& Tree;
  float XRad, YRad, XR2, YR2, P;
};

}  // namespace

TKDPointTree TKDPointTree::Create(TPointArray& TPA) {
  TKDPointTree tree;
  if (TPA.empty()) return tree;
  tree.Data.resize(TPA.size());
  TPointTreeBuilder builder(tree, TPA);
  builder.Build(builder.Allocate(), 0, static_cast<int32_t>(TPA.size()) - 1, 0);
  return tree;
}

int32_t TKDPointTree::IndexOf(TPoint P) const {
  if (Data.empty()) return -1;
  // Equal axis values may lie on either side: that case searches right first,
  // then left.
  auto search = [&](auto& self, int32_t index, int32_t depth) -> int32_t {
    while (index != -1) {
      const TKDPointNode& node = Data[index];
      if (node.Split == P) return index;
      const int32_t a = AxisOf(node.Split, depth), b = AxisOf(P, depth);
      if (a < b) {
        index = node.R;
      } else if (a > b) {
        index = node.L;
      } else {
        const int32_t found = node.R == -1 ? -1 : self(self, node.R, depth + 1);
        if (found != -1) return found;
        index = node.L;
      }
      ++depth;
    }
    return -1;
  };
  return search(search, 0, 0);
}

TKDPointNode* TKDPointTree::Find(TPoint P) {
  const int32_t index = IndexOf(P);
  return index < 0 ? nullptr : &Data[index];
}

void TKDPointTree::Hide(int32_t idx) {
  if (idx < 0 || idx >= static_cast<int32_t>(Data.size()))
    RaiseTavikException("TKDPointTree.Hide: Index %d out of bounds", idx);
  Data[idx].idden = HIDDEN;
}

bool TKDPointTree::Hide(TPoint P) {
  const int32_t index = IndexOf(P);
  if (index < 0) return false;
  Data[index].idden = HIDDEN;
  return true;
}

TPoint TKDPointTree::Nearest(TPoint P, bool NotEqual) const {
  const int32_t index = Data.empty() ? -1 : TNearestSearch(*this, P, NotEqual).Run();
  return index < 0 ? TPoint{-1, -1} : Data[index].Split;
}

TPointArray TKDPointTree::KNearest(TPoint P, int32_t k, bool NotEqual) {
  if (k < 0) RaiseTavikException("TKDPointTree.KNearest: Range check error (k = %d)", k);
  TPointArray result;
  if (Data.empty()) return result;
  std::vector<int32_t> taken;
  taken.reserve(std::min<size_t>(k, Data.size()));
  for (int32_t n = 0; n < k; ++n) {
    const int32_t index = TNearestSearch(*this, P, NotEqual).Run();
    if (index < 0) break;
    taken.push_back(index);
    Data[index].idden = HIDDEN;
  }
  result.reserve(taken.size());
  for (int32_t index : taken) {
    result.push_back(Data[index].Split);
    Data[index].idden = VISIBLE;
  }
  return result;
}

std::vector<int32_t> TKDPointTree::RawRangeQuery(const TBox& B) const {
  std::vector<int32_t> result;
  if (Data.empty()) return result;
  result.reserve(1024);
  auto visit = [&](auto& self, int32_t index, int32_t depth) -> void {
    const TKDPointNode& node = Data[index];
    const int32_t v = AxisOf(node.Split, depth);
    const int32_t lo = (depth & 1) ? B.Y1 : B.X1;
    const int32_t hi = (depth & 1) ? B.Y2 : B.X2;
    if (node.idden == VISIBLE && B.Contains(node.Split)) result.push_back(index);
    if (v >= lo && node.L != -1) self(self, node.L, depth + 1);
    if (hi >= v && node.R != -1) self(self, node.R, depth + 1);
  };
  visit(visit, 0, 0);
  result.shrink_to_fit();
  return result;
}

TPointArray TKDPointTree::RangeQuery(const TBox& B, bool hide) {
  const std::vector<int32_t> nodes = RawRangeQuery(B);
  TPointArray result(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    result[i] = Data[nodes[i]].Split;
    if (hide) Data[nodes[i]].idden = HIDDEN;
  }
  return result;
}

TPointArray TKDPointTree::RangeQueryEx(TPoint query, double xRad, double yRad, bool hide) {
  const float xr2 = static_cast<float>(xRad * xRad);
  const float yr2 = static_cast<float>(yRad * yRad);
  const bool circle = xRad == yRad;
  TPointArray result;
  for (int32_t index : RawRangeQuery(EllipseBox(query, xRad, yRad))) {
    TKDPointNode& node = Data[index];
    const float dx2 = SquaredDelta(node.Split.X, query.X), dy2 = SquaredDelta(node.Split.Y, query.Y);
    const bool keep = circle ? xr2 >= dx2 + dy2 : xr2 * yr2 >= dx2 * yr2 + dy2 * xr2;
    if (!keep) continue;
    result.push_back(node.Split);
    if (hide) node.idden = HIDDEN;
  }
  return result;
}

TPointArray TKDPointTree::RangeQueryEx(TPoint query, double xmin, double ymin, double xmax, double ymax,
                                       bool hide) {
  const float xmin2 = static_cast<float>(xmin * xmin), ymin2 = static_cast<float>(ymin * ymin);
  const float xmax2 = static_cast<float>(xmax * xmax), ymax2 = static_cast<float>(ymax * ymax);
  TPointArray result;
  for (int32_t index : RawRangeQuery(EllipseBox(query, xmax, ymax))) {
    TKDPointNode& node = Data[index];
    const float dx2 = SquaredDelta(node.Split.X, query.X), dy2 = SquaredDelta(node.Split.Y, query.Y);
    const bool inOuter = xmax2 * ymax2 >= dy2 * xmax2 + dx2 * ymax2;
    const bool strictlyInInner = xmin2 * ymin2 > dy2 * xmin2 + dx2 * ymin2;
    if (!inOuter || strictlyInInner) continue;
    result.push_back(node.Split);
    if (hide) node.idden = HIDDEN;
  }
  return result;
}

T2DPointArray TKDPointTree::Clusters(float xRad, float yRad) {
  if (Data.empty()) return {};
  return TClusterSearch(*this, xRad, yRad).Run();
}
