// The shapes a shape box edits over its image: points, boxes, closed
// polygons and open paths. The box reaches them only through these
// operations: creation clicks and keys, hit tests, cursors, drags, paint
// and their value texts.
#pragma once

#include <Qt>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/box.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "image/image_textdrawer.h"

class TTavikShapeBox;
class TTavikImageBoxCanvas;

// Paint state bits.
inline constexpr int ShapeStateCreating = 1;
// The states are separate bits, so they can be combined: a shape that is both being created and
// selected has state 1 | 2 = 3. Test with & rather than ==.
inline constexpr int ShapeStateSelected = 2;

// Abstract base of the kinds. The two const members rule out assigning one shape to another; Clone
// is the way to copy a shape through a base pointer.
class TTavikShapeBoxShape {
public:
  // TypeName is the kind ("Point", "Box", "Poly", "Path"); Name starts as it.
  TTavikShapeBoxShape(TTavikShapeBox* ShapeBox, const char* TypeName);
  // Virtual because Clone and CreateKind hand shapes out as pointers to this base; deleting
  // through them must reach the destructors of the derived vectors and polygons.
  virtual ~TTavikShapeBoxShape() = default;

  virtual void CreationMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, TPoint P) = 0;
  // Key is passed by reference so that a shape can change it for the caller. Point and Box take no
  // keys and leave it untouched.
  virtual void CreationKeyDown(int& Key, Qt::KeyboardModifiers Shift, TPoint P) = 0;
  virtual void Offset(int32_t X, int32_t Y) = 0;
  virtual TPoint Center() const = 0;
  virtual int32_t DistanceTo(TPoint P) const = 0;
  virtual bool Contains(TPoint P, int32_t Tolerance) = 0;
  virtual void Paint(TTavikImageBoxCanvas& Canvas, int State, TPoint Mouse) = 0;
  virtual bool BeginDrag(TPoint P) = 0;
  virtual bool GetCursor(TPoint P, Qt::CursorShape& Cursor) = 0;
  virtual void DragMove(TPoint P) = 0;
  virtual bool IsVisibleIn(const TRect& R) const = 0;
  virtual std::string ToString() const = 0;
  virtual void FromString(const std::string& Text) = 0;
  // Same kind, box, name and geometry; not the user data (the box copies it).
  virtual std::unique_ptr<TTavikShapeBoxShape> Clone() const = 0;

  // A shape of the kind named exactly so; nullptr for any other name.
  static std::unique_ptr<TTavikShapeBoxShape> CreateKind(TTavikShapeBox* ShapeBox, const std::string& TypeName);

  // Set once at construction and not owned: destroying the shape leaves the box alone, so the box
  // must outlive any use of this pointer.
  TTavikShapeBox* const ShapeBox;
  const std::string TypeName;
  std::string Name;
  std::vector<uint8_t> UserData;  // the box's UserDataSize bytes, zero-filled
  TPoint DragStart;

protected:
  void PaintHandles(TTavikImageBoxCanvas& Canvas, const TPointArray& Handles, int State) const;
  // Ends an interactive creation.
  void Finish();
};

class TTavikShapeBoxShape_Point final : public TTavikShapeBoxShape {
public:
  explicit TTavikShapeBoxShape_Point(TTavikShapeBox* ShapeBox) : TTavikShapeBoxShape(ShapeBox, "Point") {}
  void CreationMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, TPoint P) override;
  void CreationKeyDown(int&, Qt::KeyboardModifiers, TPoint) override {}
  void Offset(int32_t X, int32_t Y) override;
  TPoint Center() const override { return Point; }
  int32_t DistanceTo(TPoint P) const override;
  // A point ignores the tolerance and uses a fixed reach: a distance of 4 is a hit, 5 is not.
  bool Contains(TPoint P, int32_t) override { return DistanceTo(P) < 5; }
  void Paint(TTavikImageBoxCanvas& Canvas, int State, TPoint Mouse) override;
  // The same test as Contains, so a point can be dragged from exactly the places where it reports
  // a hit.
  bool BeginDrag(TPoint P) override { return DistanceTo(P) < 5; }
  bool GetCursor(TPoint P, Qt::CursorShape& Cursor) override;
  // The point jumps to the pointer instead of keeping the grab distance: gripped 3 pixels off
  // centre, it sits right under the pointer after the first move.
  void DragMove(TPoint P) override { Point = P; }
  bool IsVisibleIn(const TRect& R) const override;
  std::string ToString() const override;
  void FromString(const std::string& Text) override;
  std::unique_ptr<TTavikShapeBoxShape> Clone() const override;

  // Starts one pixel outside the top left of the image, until a click, a drag or a text sets a
  // real place.
  TPoint Point{-1, -1};
};

class TTavikShapeBoxShape_Box final : public TTavikShapeBoxShape {
public:
  explicit TTavikShapeBoxShape_Box(TTavikShapeBox* ShapeBox) : TTavikShapeBoxShape(ShapeBox, "Box") {}
  void CreationMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, TPoint P) override;
  void CreationKeyDown(int&, Qt::KeyboardModifiers, TPoint) override {}
  void Offset(int32_t X, int32_t Y) override;
  TPoint Center() const override;
  int32_t DistanceTo(TPoint P) const override;
  bool Contains(TPoint P, int32_t Tolerance) override;
  void Paint(TTavikImageBoxCanvas& Canvas, int State, TPoint Mouse) override;
  bool BeginDrag(TPoint P) override;
  bool GetCursor(TPoint P, Qt::CursorShape& Cursor) override;
  void DragMove(TPoint P) override;
  bool IsVisibleIn(const TRect& R) const override;
  std::string ToString() const override;
  void FromString(const std::string& Text) override;
  std::unique_ptr<TTavikShapeBoxShape> Clone() const override;
  // 1..4 the corners (X1,Y1), (X2,Y1), (X1,Y2), (X2,Y2); 5 inside; 0 none.
  int HandleAt(TPoint P) const;

  // Starts at 0, which is HandleAt's answer for no handle.
  int DragHandle = 0;
  TBox Box{-1, -1, 0, 0};
};

// Not final, since the open path builds on the same list of vertices and inherits most of its
// behaviour.
class TTavikShapeBoxShape_Poly : public TTavikShapeBoxShape {
public:
  // TypeName is a parameter so that a derived kind can pass its own name. CreateKind goes by that
  // name, so a path labelled "Poly" would be recreated as a closed polygon.
  explicit TTavikShapeBoxShape_Poly(TTavikShapeBox* ShapeBox, const char* TypeName = "Poly")
      : TTavikShapeBoxShape(ShapeBox, TypeName) {}
  void CreationMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, TPoint P) override;
  void CreationKeyDown(int& Key, Qt::KeyboardModifiers, TPoint P) override;
  void Offset(int32_t X, int32_t Y) override;
  TPoint Center() const override;
  int32_t DistanceTo(TPoint P) const override;
  bool Contains(TPoint P, int32_t Tolerance) override;
  void Paint(TTavikImageBoxCanvas& Canvas, int State, TPoint Mouse) override;
  bool BeginDrag(TPoint P) override;
  bool GetCursor(TPoint P, Qt::CursorShape& Cursor) override;
  void DragMove(TPoint P) override;
  bool IsVisibleIn(const TRect& R) const override;
  std::string ToString() const override;
  void FromString(const std::string& Text) override;
  std::unique_ptr<TTavikShapeBoxShape> Clone() const override;
  // The first vertex within 4 pixels; INT32_MAX for the whole shape; -1.
  int32_t IndexAt(TPoint P);

  TPointArray Points;
  // Held beside Points as a second form of the outline, for hit tests; RebuildHitPolygon renews
  // it.
  TPolygon HitPolygon;
  TPointArray SavedPoints;
  // Takes the values IndexAt describes, so -1 and INT32_MAX have to be ruled out before it is used
  // as an index into Points.
  int32_t DragIndex = -1;

protected:
  void RebuildHitPolygon();
};

// Clicks, keys, moves, drags, cursors and the value text come unchanged from the polygon. What
// differs is measuring distance, hit testing, painting and cloning.
class TTavikShapeBoxShape_Path final : public TTavikShapeBoxShape_Poly {
public:
  explicit TTavikShapeBoxShape_Path(TTavikShapeBox* ShapeBox) : TTavikShapeBoxShape_Poly(ShapeBox, "Path") {}
  int32_t DistanceTo(TPoint P) const override;
  // An open path has no inside to hit, so nearness to the path decides, with the same limit as for
  // a point and the tolerance ignored.
  bool Contains(TPoint P, int32_t) override { return DistanceTo(P) < 5; }
  void Paint(TTavikImageBoxCanvas& Canvas, int State, TPoint Mouse) override;
  // Overridden again because the inherited version is the polygon's, while a copy of a path has to
  // be a path.
  std::unique_ptr<TTavikShapeBoxShape> Clone() const override;
};
