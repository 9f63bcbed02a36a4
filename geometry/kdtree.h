// The n-dimensional kd-tree: labelled Single vectors of one fixed dimension in
// a balanced tree, with nearest-neighbour, box and ellipsoid queries,
// classification, clustering and a binary file form.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/base.h"

struct TKDItem {
  int32_t Ref = 0;
  TSingleArray Vector;

  bool operator==(const TKDItem&) const = default;
};
using TKDItems = std::vector<TKDItem>;
using T2DKDItems = std::vector<TKDItems>;

struct TKDNode {
  TKDItem Split;
  int32_t L = -1;
  int32_t R = -1;
  bool Hidden = false;

  bool operator==(const TKDNode&) const = default;
};

enum class ETreeSetting : uint8_t { NotEqual, HideResult, RefSensitive, IgnoreHidden };

// The script set of ETreeSetting: bit n stands for the setting of ordinal n,
// the layout a small script set has.
struct TTreeSettings {
  uint32_t Bits = 0;

  constexpr TTreeSettings() = default;
  constexpr TTreeSettings(std::initializer_list<ETreeSetting> settings) {
    for (ETreeSetting s : settings) Bits |= 1u << static_cast<uint32_t>(s);
  }
  constexpr bool Has(ETreeSetting s) const { return (Bits >> static_cast<uint32_t>(s)) & 1u; }
};

struct TKDTree {
  int32_t Dimensions = 0;
  std::vector<TKDNode> Data;
  int32_t Size = 0;

  // Builds a balanced tree over the items; every vector must have the length
  // of the first one.
  static TKDTree Create(const TKDItems& AData);
  // Reads a tree written by SaveToFile; a missing or malformed file raises.
  static TKDTree Create(const std::string& FileName);
  // Writes the tree's file in one piece; False when the write failed.
  bool SaveToFile(const std::string& FileName) const;

  TKDTree Copy() const;
  int32_t IndexOf(const TSingleArray& Value) const;

  // Query vectors must have Dimensions components; other lengths raise
  // "TKDTree.<method>: Input dimensions does not match the tree".
  // A tree without nodes answers every query with an empty result or -1.
  TIntegerArray KNearestIndex(const TSingleArray& Vector, int32_t K, TTreeSettings Setting = {},
                              int32_t WorkingRef = -1);
  TKDItems KNearest(const TSingleArray& Vector, int32_t K, TTreeSettings Setting = {},
                    int32_t WorkingRef = -1);
  TKDItems RangeQuery(const TSingleArray& Low, const TSingleArray& High, TTreeSettings Setting = {},
                      int32_t WorkingRef = -1);
  TKDItems RangeQueryEx(const TSingleArray& Center, const TSingleArray& Radii,
                        TTreeSettings Setting = {}, int32_t WorkingRef = -1);
  int32_t KNearestClassify(const TSingleArray& Vector, int32_t K);
  int32_t WeightedKNearestClassify(const TSingleArray& Vector, int32_t K);
  T2DKDItems Clusters(const TSingleArray& Radii);

  bool operator==(const TKDTree&) const = default;
};
