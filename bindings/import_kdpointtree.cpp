/*
 * Gives scripts a search tree over 2D points: two record types for the native node and tree, and
 * rows that forward to the native methods. How a lambda takes the tree decides what becomes of the
 * caller's variable. IndexOf and Nearest read it through a const reference, KNearest works on its
 * own copy, and Hide, the range queries and Clusters take a plain reference because they may
 * change the nodes.
 */
#include "bindings/geometry_values.h"
#include "bindings/imports.h"
#include "bindings/kdtree_values.h"

void ImportKDPointTree(TTavikScript& script) {
  using TTree = const TKDPointTree&;
  static constexpr TDeclaration table[] = {
      Type<TKDPointNode>("TKDPointNode", "record Split: TPoint; L, R: Integer; idden: Boolean; end;"),
      Type<TKDPointTree>("TKDPointTree", "record Data: array of TKDPointNode; Size: Integer; end;"),
      Func<"function TKDPointTree.Create(TPA: TPointArray): TKDPointTree; static;",
           [](TPointArray points) { return TKDPointTree::Create(points); }>(),
      Func<"function TKDPointTree.IndexOf(P: TPoint): Integer;", [](TTree t, TPoint p) { return t.IndexOf(p); }>(),
      // The node inside the caller's own Data: valid until the tree changes
      // (a Hide or an assignment gives the tree new nodes).
      Func<"function TKDPointTree.Find(P: TPoint): ^TKDPointNode;", [](TSlot self, TPoint p) -> void* {
        const int32_t index = TScriptValue<TKDPointTree>::Read(self.Address).IndexOf(p);
        if (index < 0) return nullptr;
        // Data is the first field of the record, so the slot itself holds the address of node 0.
        // Index 3 gives the address 3 * sizeof(TKDPointNode) bytes further on. A point that is not
        // in the tree has already returned nil.
        return static_cast<uint8_t*>(LoadManaged(self.Address)) + index * sizeof(TKDPointNode);
      }>(),
      Func<"procedure TKDPointTree.Hide(idx:Integer); overload;", [](TKDPointTree& t, int32_t index) {
        // With Size 5 the indexes 0 to 4 pass. The overload that takes a point needs no such check
        // and answers with a Boolean instead.
        if (index < 0 || index >= t.Size) RaiseTavikException("TKDPointTree.Hide: Index %d out of range", index);
        t.Hide(index);
      }>(),
      Func<"function TKDPointTree.Hide(P: TPoint): Boolean; overload;", [](TKDPointTree& t, TPoint p) { return t.Hide(p); }>(),
      Func<"function TKDPointTree.Nearest(P: TPoint; NotEqual:Boolean = False): TPoint;",
           [](TTree t, TPoint p, bool notEqual) { return t.Nearest(p, notEqual); }>(),
      // Leaves every node as it was, so the caller's tree is not written back.
      Func<"function TKDPointTree.KNearest(P: TPoint; k:Integer; NotEqual: Boolean = False): TPointArray;",
           [](TKDPointTree t, TPoint p, int32_t k, bool notEqual) { return t.KNearest(p, k, notEqual); }>(),
      Func<"function TKDPointTree.RangeQuery(B:TBox; hide:Boolean = False): TPointArray;",
           [](TKDPointTree& t, const TBox& b, bool hide) { return t.RangeQuery(b, hide); }>(),
      Func<"function TKDPointTree.RangeQueryEx(query:TPoint; xRad,yRad:Double; hide: Boolean = False): TPointArray; overload;",
           [](TKDPointTree& t, TPoint q, double xRad, double yRad, bool hide) { return t.RangeQueryEx(q, xRad, yRad, hide); }>(),
      Func<"function TKDPointTree.RangeQueryEx(query:TPoint; xmin,ymin,xmax,ymax: Double; hide: Boolean = False): TPointArray; overload;",
           [](TKDPointTree& t, TPoint q, double x1, double y1, double x2, double y2, bool hide) {
             // The bounds go on in the header's order, xmin, ymin, xmax, ymax. All four are
             // doubles, so a swapped pair would still compile.
             return t.RangeQueryEx(q, x1, y1, x2, y2, hide);
           }>(),
      Func<"function TKDPointTree.Clusters(xRad,yRad: Single): T2DPointArray;",
           [](TKDPointTree& t, float xRad, float yRad) { return t.Clusters(xRad, yRad); }>(),
  };
  Declare(script, table);
}
