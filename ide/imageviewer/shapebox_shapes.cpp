/*
 * Implements the four kinds of shapes: how each is clicked into being, hit-tested, dragged,
 * painted and turned into text and back. Coordinates are image pixels. Creation clicks feed
 * CreationMouseDown until Finish tells the owning box to end it. In a drag, BeginDrag records what
 * was grabbed and where, and DragMove relies on that record. Poly and Path keep HitPolygon as a
 * cache derived from Points, so code that changes existing points has to clear or rebuild it.
 */
#include "ide/imageviewer/shapebox_shapes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "geometry/planar.h"
#include "geometry/pointarray_hull.h"
#include "ide/imageviewer/component_imageboxcanvas.h"
#include "ide/imageviewer/component_shapebox.h"

namespace {

constexpr TColor ColorActiveOutline = 0x0000FF;  // red
constexpr TColor ColorOutline = 0x800080;        // purple
constexpr TColor ColorActiveHandle = 0x00FFFF;   // yellow
constexpr TColor ColorHandle = 0x00FF00;         // green
constexpr float HandleTransparency = 0.65f;
constexpr int32_t HandleReach = 4;   // a handle or vertex counts within this distance
// Returned when there is nothing to measure. It is below the INT32_MAX that ShapeAt starts from,
// so such a shape can still be picked when no other is nearer.
constexpr int32_t NoDistance = 16777215;

int32_t RoundedDistance(double D) { return int32_t(std::nearbyint(D)); }
int32_t Distance(TPoint A, TPoint B) { return RoundedDistance(std::hypot(double(A.X - B.X), double(A.Y - B.Y))); }
// Compares the unrounded length, unlike Distance: an offset of (3, 3) is 4.24 long, which is not
// Near, yet Distance rounds it to 4.
bool Near(TPoint A, TPoint B) { return std::hypot(double(A.X - B.X), double(A.Y - B.Y)) <= HandleReach; }
// Right and bottom are exclusive, as in the rectangle handed to the paint handler.
bool InRect(TPoint P, const TRect& R) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; }
TColor OutlineColor(int State) { return State != 0 ? ColorActiveOutline : ColorOutline; }
TBox Ordered(const TBox& B) {
  return {std::min(B.X1, B.X2), std::min(B.Y1, B.Y2), std::max(B.X1, B.X2), std::max(B.Y1, B.Y2)};
}

}  // namespace

// The user data is zero-filled and sized here from the box. Without a box it stays empty. The name
// starts out as the kind.
TTavikShapeBoxShape::TTavikShapeBoxShape(TTavikShapeBox* Box, const char* Kind)
    : ShapeBox(Box), TypeName(Kind), Name(Kind), UserData(Box != nullptr ? size_t(Box->UserDataSize()) : 0, 0) {}

// The comparison is case-sensitive, and an unknown kind gives null, which callers must check for.
std::unique_ptr<TTavikShapeBoxShape> TTavikShapeBoxShape::CreateKind(TTavikShapeBox* Box, const std::string& Kind) {
  if (Kind == "Point") return std::make_unique<TTavikShapeBoxShape_Point>(Box);
  if (Kind == "Box") return std::make_unique<TTavikShapeBoxShape_Box>(Box);
  if (Kind == "Poly") return std::make_unique<TTavikShapeBoxShape_Poly>(Box);
  if (Kind == "Path") return std::make_unique<TTavikShapeBoxShape_Path>(Box);
  return nullptr;
}

void TTavikShapeBoxShape::PaintHandles(TTavikImageBoxCanvas& Canvas, const TPointArray& Handles, int State) const {
  const TColor color = State != 0 ? ColorActiveHandle : ColorHandle;
  for (const TPoint& p : Handles) Canvas.DrawBoxFilled({p.X - 2, p.Y - 2, p.X + 2, p.Y + 2}, color, HandleTransparency);
}

void TTavikShapeBoxShape::Finish() {
  // The shape already belongs to the box, so ending the creation takes nothing more. A shape
  // without a box has nobody to tell.
  if (ShapeBox != nullptr) ShapeBox->SetCreating(nullptr);
}

// --- Point ------------------------------------------------------------------

void TTavikShapeBoxShape_Point::CreationMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, TPoint P) {
  Point = P;
  Finish();
}

void TTavikShapeBoxShape_Point::Offset(int32_t X, int32_t Y) { Point = {Point.X + X, Point.Y + Y}; }
int32_t TTavikShapeBoxShape_Point::DistanceTo(TPoint P) const { return Distance(P, Point); }

void TTavikShapeBoxShape_Point::Paint(TTavikImageBoxCanvas& Canvas, int State, TPoint Mouse) {
  // Painting moves the unfinished point along with the mouse; the click then fixes it in
  // CreationMouseDown.
  if (State & ShapeStateCreating) Point = Mouse;
  Canvas.DrawLine({Point.X - 15, Point.Y}, {Point.X + 15, Point.Y}, OutlineColor(State));
  Canvas.DrawLine({Point.X, Point.Y - 15}, {Point.X, Point.Y + 15}, OutlineColor(State));
  PaintHandles(Canvas, {Point}, State);
}

bool TTavikShapeBoxShape_Point::GetCursor(TPoint P, Qt::CursorShape& Cursor) {
  if (DistanceTo(P) > HandleReach) return false;
  Cursor = Qt::PointingHandCursor;
  return true;
}

bool TTavikShapeBoxShape_Point::IsVisibleIn(const TRect& R) const { return InRect(Point, R); }
std::string TTavikShapeBoxShape_Point::ToString() const { return std::to_string(Point.X) + "," + std::to_string(Point.Y); }
// Reads the form ToString writes, such as "12,34". sscanf stops at the first mismatch, and a
// coordinate not reached keeps its value.
void TTavikShapeBoxShape_Point::FromString(const std::string& Text) { std::sscanf(Text.c_str(), "%d,%d", &Point.X, &Point.Y); }

std::unique_ptr<TTavikShapeBoxShape> TTavikShapeBoxShape_Point::Clone() const {
  // The copy gets fresh, zeroed user data from the constructor; the box's Copy transfers the
  // bytes.
  auto copy = std::make_unique<TTavikShapeBoxShape_Point>(ShapeBox);
  copy->Name = Name;
  copy->Point = Point;
  return copy;
}

// --- Box --------------------------------------------------------------------

void TTavikShapeBoxShape_Box::CreationMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, TPoint P) {
  // A first corner of (-1, -1) stands for not placed yet, so the first click sets it and returns,
  // and the next one sets the opposite corner.
  if (Box.X1 == -1 && Box.Y1 == -1) {
    Box.X1 = P.X;
    Box.Y1 = P.Y;
    return;
  }
  Box.X2 = P.X;
  Box.Y2 = P.Y;
  // The two clicks may come in any order: (30, 40) followed by (10, 20) gives {10, 20, 30, 40}.
  Box = Ordered(Box);
  Finish();
}

void TTavikShapeBoxShape_Box::Offset(int32_t X, int32_t Y) { Box = {Box.X1 + X, Box.Y1 + Y, Box.X2 + X, Box.Y2 + Y}; }
// Adding 1 before halving rounds a positive half up: edges at 10 and 13 give 12.
TPoint TTavikShapeBoxShape_Box::Center() const { return {(Box.X1 + Box.X2 + 1) / 2, (Box.Y1 + Box.Y2 + 1) / 2}; }

int32_t TTavikShapeBoxShape_Box::DistanceTo(TPoint P) const {
  // Measures to the four edge lines extended without end, so a far point can score low: for box
  // {10, 10, 50, 50} the point (500, 12) is at distance 2. ShapeAt also asks Contains, which
  // rejects it.
  return std::min({std::abs(P.X - Box.X1), std::abs(P.X - Box.X2), std::abs(P.Y - Box.Y1), std::abs(P.Y - Box.Y2)});
}

bool TTavikShapeBoxShape_Box::Contains(TPoint P, int32_t Tolerance) {
  // Sorts a copy, so the test also holds while a drag has pulled one corner past another.
  const TBox b = Ordered(Box);
  return P.X >= b.X1 - Tolerance && P.X <= b.X2 + Tolerance && P.Y >= b.Y1 - Tolerance && P.Y <= b.Y2 + Tolerance;
}

int TTavikShapeBoxShape_Box::HandleAt(TPoint P) const {
  // The order fixes the handle numbers that GetCursor and DragMove switch on: 1 top left, 2 top
  // right, 3 bottom left, 4 bottom right, then 5 for the inside and 0 for a miss. Corners are
  // tested before the inside, so near a corner the box is resized rather than moved.
  const TPoint corners[] = {{Box.X1, Box.Y1}, {Box.X2, Box.Y1}, {Box.X1, Box.Y2}, {Box.X2, Box.Y2}};
  for (int i = 0; i < 4; ++i)
    if (Near(P, corners[i])) return i + 1;
  return P.X >= Box.X1 && P.X <= Box.X2 && P.Y >= Box.Y1 && P.Y <= Box.Y2 ? 5 : 0;
}

void TTavikShapeBoxShape_Box::Paint(TTavikImageBoxCanvas& Canvas, int State, TPoint Mouse) {
  if (Box.X1 == -1 && Box.Y1 == -1) return;
  // The second corner follows the mouse as a preview until the second click overwrites it.
  if (State & ShapeStateCreating) {
    Box.X2 = Mouse.X;
    Box.Y2 = Mouse.Y;
  }
  Canvas.DrawBox(Box, OutlineColor(State));
  PaintHandles(Canvas, {{Box.X1, Box.Y1}, {Box.X2, Box.Y1}, {Box.X2, Box.Y2}, {Box.X1, Box.Y2}}, State);
}

bool TTavikShapeBoxShape_Box::BeginDrag(TPoint P) {
  DragHandle = HandleAt(P);
  // Holds the offset of the grabbed point from the first corner, not a mouse position.
  if (DragHandle != 0) DragStart = {P.X - Box.X1, P.Y - Box.Y1};
  return DragHandle != 0;
}

bool TTavikShapeBoxShape_Box::GetCursor(TPoint P, Qt::CursorShape& Cursor) {
  switch (HandleAt(P)) {
    // Handles 1 and 4 lie on the diagonal falling to the right, 2 and 3 on the one rising to the
    // right, and the cursors match those directions.
    case 1:
    case 4:
      Cursor = Qt::SizeFDiagCursor;
      return true;
    case 2:
    case 3:
      Cursor = Qt::SizeBDiagCursor;
      return true;
    case 5:
      Cursor = Qt::SizeAllCursor;
      return true;
    default:
      return false;
  }
}

void TTavikShapeBoxShape_Box::DragMove(TPoint P) {
  switch (DragHandle) {
    case 1:
      Box.X1 = P.X, Box.Y1 = P.Y;
      break;
    case 2:
      Box.X2 = P.X, Box.Y1 = P.Y;
      break;
    case 3:
      Box.X1 = P.X, Box.Y2 = P.Y;
      break;
    case 4:
      Box.X2 = P.X, Box.Y2 = P.Y;
      break;
    case 5:
      // Moves by what is still missing to restore the grab offset. With the corner at (10, 20)
      // grabbed at (35, 45), DragStart is (25, 25); a move to (40, 45) shifts by (5, 0), and
      // repeating the same position shifts by nothing.
      Offset(P.X - DragStart.X - Box.X1, P.Y - DragStart.Y - Box.Y1);
      break;
    default:
      break;
  }
}

bool TTavikShapeBoxShape_Box::IsVisibleIn(const TRect& R) const {
  auto within = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
  // One edge coordinate inside its range is enough, so a box beside R may pass and merely be
  // painted in vain. A box that encloses R fails, which is fine because its outline lies outside
  // R.
  return within(Box.Y1, R.Top, R.Bottom) || within(Box.Y2, R.Top, R.Bottom) || within(Box.X1, R.Left, R.Right) ||
         within(Box.X2, R.Left, R.Right);
}

std::string TTavikShapeBoxShape_Box::ToString() const {
  return std::to_string(Box.X1) + "," + std::to_string(Box.Y1) + "," + std::to_string(Box.X2) + "," +
         std::to_string(Box.Y2);
}

void TTavikShapeBoxShape_Box::FromString(const std::string& Text) {
  std::sscanf(Text.c_str(), "%d,%d,%d,%d", &Box.X1, &Box.Y1, &Box.X2, &Box.Y2);
}

std::unique_ptr<TTavikShapeBoxShape> TTavikShapeBoxShape_Box::Clone() const {
  auto copy = std::make_unique<TTavikShapeBoxShape_Box>(ShapeBox);
  copy->Name = Name;
  copy->Box = Box;
  return copy;
}

// --- Poly and Path ----------------------------------------------------------

void TTavikShapeBoxShape_Poly::RebuildHitPolygon() { HitPolygon = ConvexHull(Points).Expand(HandleReach); }

void TTavikShapeBoxShape_Poly::CreationMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, TPoint P) {
  // A click near the first vertex closes the shape and adds no further point.
  if (!Points.empty() && Near(P, Points[0])) {
    Finish();
    return;
  }
  Points.push_back(P);
  RebuildHitPolygon();
}

void TTavikShapeBoxShape_Poly::CreationKeyDown(int& Key, Qt::KeyboardModifiers, TPoint P) {
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    Finish();
    Key = 0;
  } else if (Key == Qt::Key_Delete) {
    const int32_t i = IndexAt(P);
    // IndexAt answers -1 for a miss and INT32_MAX for the inside, and this range check turns both
    // away, so only a vertex under the mouse is deleted.
    if (i >= 0 && i < int32_t(Points.size())) {
      Points.erase(Points.begin() + i);
      HitPolygon.clear();
    }
    Key = 0;
  }
}

void TTavikShapeBoxShape_Poly::Offset(int32_t X, int32_t Y) {
  for (TPoint& p : Points) p = {p.X + X, p.Y + Y};
  // An empty HitPolygon means stale; the next Contains rebuilds it.
  HitPolygon.clear();
}

TPoint TTavikShapeBoxShape_Poly::Center() const {
  if (Points.empty()) return {};
  // The 64-bit sums keep many large coordinates from overflowing. The result is the mean of the
  // vertices, not the centre of the area: (0, 0), (10, 0), (10, 10) gives (6, 3).
  int64_t x = 0, y = 0;
  for (const TPoint& p : Points) x += p.X, y += p.Y;
  return {int32_t(x / int64_t(Points.size())), int32_t(y / int64_t(Points.size()))};
}

int32_t TTavikShapeBoxShape_Poly::DistanceTo(TPoint P) const {
  int32_t best = NoDistance;
  // Measures to the vertices and not to the edges.
  for (const TPoint& p : Points) best = std::min(best, Distance(P, p));
  return best;
}

// The tolerance is ignored because the hull has already been expanded by HandleReach. Being a
// convex hull, it also counts the notches of a concave outline as inside.
bool TTavikShapeBoxShape_Poly::Contains(TPoint P, int32_t) {
  if (HitPolygon.empty()) RebuildHitPolygon();
  return HitPolygon.Contains(P);
}

int32_t TTavikShapeBoxShape_Poly::IndexAt(TPoint P) {
  // Vertices come first, so near one the result is its index and the vertex is dragged. INT32_MAX
  // stands for the inside, which moves the whole shape, and -1 for a miss.
  for (size_t i = 0; i < Points.size(); ++i)
    if (Near(P, Points[i])) return int32_t(i);
  return Contains(P, 0) ? INT32_MAX : -1;
}

void TTavikShapeBoxShape_Poly::Paint(TTavikImageBoxCanvas& Canvas, int State, TPoint Mouse) {
  if (!Points.empty()) {
    TPointArray outline = Points;
    if (State & ShapeStateCreating) {
      // Runs the outline through the mouse and back to the first vertex, showing the shape a click
      // here would give. DrawPoly is told not to connect the ends, so the closing line comes from
      // the appended points.
      outline.push_back(Mouse);
      outline.push_back(Points[0]);
    } else {
      outline.push_back(Points[0]);
      outline.push_back(Points[0]);
    }
    Canvas.DrawPoly(outline, false, OutlineColor(State));
  }
  PaintHandles(Canvas, Points, State);
}

bool TTavikShapeBoxShape_Poly::BeginDrag(TPoint P) {
  DragIndex = IndexAt(P);
  // DragMove works from this snapshot when the whole shape is moved.
  SavedPoints = Points;
  if (DragIndex >= 0) DragStart = P;
  return DragIndex >= 0;
}

bool TTavikShapeBoxShape_Poly::GetCursor(TPoint P, Qt::CursorShape& Cursor) {
  const int32_t i = IndexAt(P);
  if (i < 0) return false;
  Cursor = i == INT32_MAX ? Qt::SizeAllCursor : Qt::PointingHandCursor;
  return true;
}

void TTavikShapeBoxShape_Poly::DragMove(TPoint P) {
  HitPolygon.clear();
  if (DragIndex == INT32_MAX) {
    // Starting from the snapshot each time keeps moves from adding up: grabbed at (10, 10), a
    // vertex at (20, 20) goes to (23, 20) for a mouse at (13, 10), then to (25, 20) for (15, 10).
    Points = SavedPoints;
    for (TPoint& p : Points) p = {p.X + P.X - DragStart.X, p.Y + P.Y - DragStart.Y};
  } else if (DragIndex >= 0 && DragIndex < int32_t(Points.size())) {
    Points[DragIndex] = P;
  }
}

bool TTavikShapeBoxShape_Poly::IsVisibleIn(const TRect& R) const {
  return std::any_of(Points.begin(), Points.end(), [&](TPoint p) { return InRect(p, R); });
}

std::string TTavikShapeBoxShape_Poly::ToString() const {
  std::string text;
  for (const TPoint& p : Points) text += "[" + std::to_string(p.X) + "," + std::to_string(p.Y) + "], ";
  // Trims the separator after the last pair, giving "[1,2], [3,4]". A shape without points yields
  // an empty text.
  const size_t first = text.find_first_not_of(" ,");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" ,") - first + 1);
}

void TTavikShapeBoxShape_Poly::FromString(const std::string& Text) {
  Points.clear();
  // Takes each bracketed pair and skips whatever lies between them. A bracket that is not closed
  // ends the reading, and the points found so far are kept.
  for (size_t open = Text.find('['); open != std::string::npos; open = Text.find('[', open + 1)) {
    const size_t close = Text.find(']', open);
    if (close == std::string::npos) break;
    TPoint p;
    std::sscanf(Text.substr(open + 1, close - open - 1).c_str(), "%d,%d", &p.X, &p.Y);
    Points.push_back(p);
  }
  HitPolygon.clear();
}

std::unique_ptr<TTavikShapeBoxShape> TTavikShapeBoxShape_Poly::Clone() const {
  auto copy = std::make_unique<TTavikShapeBoxShape_Poly>(ShapeBox);
  copy->Name = Name;
  copy->Points = Points;
  return copy;
}

int32_t TTavikShapeBoxShape_Path::DistanceTo(TPoint P) const {
  // At least one pair of points is needed; past this check the loop runs at least once, so the
  // infinity it starts from is replaced before rounding.
  if (Points.size() < 2) return NoDistance;
  double best = INFINITY;
  // Pairs only consecutive vertices, with none from the last back to the first, because a path
  // stays open.
  for (size_t i = 0; i + 1 < Points.size(); ++i) best = std::min(best, DistToLine(P, Points[i], Points[i + 1]));
  return RoundedDistance(best);
}

void TTavikShapeBoxShape_Path::Paint(TTavikImageBoxCanvas& Canvas, int State, TPoint) {
  // A single point draws no line, just its handle. The mouse position is not used, so a path shows
  // no preview of its next segment.
  for (size_t i = 0; i + 1 < Points.size(); ++i) Canvas.DrawLineGap(Points[i], Points[i + 1], 3, OutlineColor(State));
  PaintHandles(Canvas, Points, State);
}

std::unique_ptr<TTavikShapeBoxShape> TTavikShapeBoxShape_Path::Clone() const {
  auto copy = std::make_unique<TTavikShapeBoxShape_Path>(ShapeBox);
  copy->Name = Name;
  copy->Points = Points;
  return copy;
}
