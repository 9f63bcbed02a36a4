// The two-dimensional kd-tree over points: nearest, k nearest, box and
// ellipse queries and clustering, with nodes that can be hidden so that a
// search skips points already used. Scripts hold it as a plain record.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/box.h"

struct TKDPointNode {
  TPoint Split;
  int32_t L = -1;
  int32_t R = -1;
  // The hidden flag, spelled as scripts see it: 0 visible, 1 hidden, and 2
  // only while Clusters runs (a finished subtree).
  uint8_t idden = 0;
};

struct TKDPointTree {
  // Pre-order: a node, its whole left subtree, then its whole right subtree.
  // The split axis is X at even depth and Y at odd depth.
  std::vector<TKDPointNode> Data;
  int32_t Size = 0;

  // Builds the tree over TPA and leaves TPA reordered; pass a copy to keep an
  // array as it is.
  static TKDPointTree Create(TPointArray& TPA);

  // A node whose Split is P, hidden or not; -1 / nullptr when none.
  int32_t IndexOf(TPoint P) const;
  TKDPointNode* Find(TPoint P);
  // Raises for an index outside the tree.
  void Hide(int32_t idx);
  bool Hide(TPoint P);

  // The nearest visible point; (-1, -1) when none. With NotEqual, points at
  // distance 0 do not count.
  TPoint Nearest(TPoint P, bool NotEqual = false) const;
  // Up to k visible points, nearest first; every node stays as it was.
  TPointArray KNearest(TPoint P, int32_t k, bool NotEqual = false);
  TPointArray RangeQuery(const TBox& B, bool hide = false);
  // Inside or on the ellipse of radii xRad, yRad around query.
  TPointArray RangeQueryEx(TPoint query, double xRad, double yRad, bool hide = false);
  // Inside or on the outer ellipse and not strictly inside the inner one.
  TPointArray RangeQueryEx(TPoint query, double xmin, double ymin, double xmax, double ymax,
                           bool hide = false);
  // Groups of visible points chained by the ellipse test, in the storage
  // order of their first node; afterwards every node is visible.
  T2DPointArray Clusters(float xRad, float yRad);

  // Indexes of the visible nodes inside B, in traversal order.
  std::vector<int32_t> RawRangeQuery(const TBox& B) const;
};
