/*
 * Gives scripts a search tree over vectors of Singles, in which each item carries an integer Ref
 * beside its vector. A tree is built from an array of items or read from a file, and the other
 * rows query, copy, classify, cluster or save it. Saving, copying and IndexOf read the caller's
 * tree through a const reference, the two classifiers work on a copy of their own, and the
 * nearest, range and cluster rows take a plain reference to it.
 */
#include "bindings/imports.h"
#include "bindings/kdtree_values.h"

void ImportKDTree(TTavikScript& script) {
  using TTree = const TKDTree&;
  using TVec = const TSingleArray&;
  // The types stand in order of use: TKDItem is named by TKDNode, that by TKDTree, and TKDItems by
  // T2DKDItems. The defaults exist only in the header texts, so the script call KNearest(V, 3)
  // reaches its lambda with k = 3, an empty set and ref = -1. The two Create rows share one name
  // and are told apart by their argument, an array or a file name, which is why both are marked
  // overload.
  static constexpr TDeclaration table[] = {
      Type("ETreeSetting", "(NotEqual, HideResult, RefSensitive, IgnoreHidden);"),
      Type<TTreeSettings>("TTreeSettings", "set of ETreeSetting;"),
      Type<TKDItem>("TKDItem", "record Ref: Integer; Vector: TSingleArray; end;"),
      Type<TKDNode>("TKDNode", "record Split: TKDItem; L, R: Integer; Hidden: Boolean; end;"),
      Type<TKDTree>("TKDTree", "record Dimensions: Integer; Data: array of TKDNode; Size: Integer; end;"),
      Type("TKDItems", "array of TKDItem;"),
      Type("T2DKDItems", "array of TKDItems;"),
      Func<"function TKDTree.Create(const AData: TKDItems): TKDTree; static; overload;",
           [](const TKDItems& items) { return TKDTree::Create(items); }>(),
      Func<"function TKDTree.Create(const FileName: string): TKDTree; static; overload;",
           [](const std::string& file) { return TKDTree::Create(file); }>(),
      Func<"function TKDTree.SaveToFile(const FileName: string): Boolean;",
           [](TTree t, const std::string& file) { return t.SaveToFile(file); }>(),
      Func<"function TKDTree.Copy(): TKDTree;", [](TTree t) { return t.Copy(); }>(),
      Func<"function TKDTree.IndexOf(const Value: TSingleArray): Integer;", [](TTree t, TVec v) { return t.IndexOf(v); }>(),
      Func<"function TKDTree.KNearest(Vector: TSingleArray; K: Integer; Setting: TTreeSettings = []; WorkingRef: Integer = -1): TKDItems;",
           [](TKDTree& t, TVec v, int32_t k, TTreeSettings s, int32_t ref) { return t.KNearest(v, k, s, ref); }>(),
      Func<"function TKDTree.KNearestIndex(Vector: TSingleArray; K: Integer; Setting: TTreeSettings = []; WorkingRef: Integer = -1): TIntegerArray;",
           [](TKDTree& t, TVec v, int32_t k, TTreeSettings s, int32_t ref) { return t.KNearestIndex(v, k, s, ref); }>(),
      Func<"function TKDTree.RangeQuery(Low, High: TSingleArray; Setting: TTreeSettings = []; WorkingRef: Integer = -1): TKDItems;",
           [](TKDTree& t, TVec lo, TVec hi, TTreeSettings s, int32_t ref) { return t.RangeQuery(lo, hi, s, ref); }>(),
      Func<"function TKDTree.RangeQueryEx(Center: TSingleArray; Radii: TSingleArray; Setting: TTreeSettings = []; WorkingRef: Integer = -1): TKDItems;",
           [](TKDTree& t, TVec c, TVec r, TTreeSettings s, int32_t ref) { return t.RangeQueryEx(c, r, s, ref); }>(),
      // Both classifiers leave the tree as it was.
      Func<"function TKDTree.KNearestClassify(Vector: TSingleArray; K: Integer): Integer;",
           [](TKDTree t, TVec v, int32_t k) { return t.KNearestClassify(v, k); }>(),
      Func<"function TKDTree.WeightedKNearestClassify(Vector: TSingleArray; K: Integer): Integer;",
           [](TKDTree t, TVec v, int32_t k) { return t.WeightedKNearestClassify(v, k); }>(),
      Func<"function TKDTree.Clusters(Radii: TSingleArray): T2DKDItems;", [](TKDTree& t, TVec r) { return t.Clusters(r); }>(),
  };
  Declare(script, table);
}
