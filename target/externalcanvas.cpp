/*
 * Forwards drawing calls to an inner image and, in double-buffered mode, records which area each
 * one may have touched. The helpers at the top turn call arguments into a TRegion; Drawing or
 * DrawingText passes it to Mark, which grows FDirtyBox, and Flush later copies that box row by row
 * into FData. Apart from text, the drawing methods are generated from the macro list in the
 * header. FLock guards the buffer pointer, the size, the update count and the dirty area, while
 * the destroy hook has its own mutex. In double-buffered mode, marked drawing must stand between
 * BeginUpdate and EndUpdate.
 */
#include "target/externalcanvas.h"

#include <cmath>
#include <cstring>

#include "core/base.h"
#include "geometry/boxarray.h"
#include "geometry/pointarray.h"
#include "geometry/rounding.h"
#include "image/image_textdrawer.h"

namespace {

using TRegion = TTavikExternalCanvas::TRegion;

// The box that stands for "everything": far beyond any canvas, and still
// safe to grow by one pixel.
constexpr int32_t EVERYWHERE = 16777215;

TRegion Unmarked() { return {TRegion::EKind::UNMARKED, {}}; }
TRegion Everything() { return {TRegion::EKind::EVERYTHING, {}}; }
TRegion Region(const TBox& B) { return TRegion{}.Add(B); }
TRegion Region(TPoint Start, TPoint Stop) { return Region(TBox{Start.X, Start.Y, Stop.X, Stop.Y}); }
TRegion Region(TPoint Center, int32_t Radius) { return Region(TBox::Create(Center, Radius, Radius)); }
TRegion Region(const TCircle& C) { return Region(TPoint{C.X, C.Y}, C.Radius); }
TRegion Region(const TQuad& Q) { return Region(Q.Bounds()); }

TRegion Region(const TPointArray& Points) {
  // An empty list gives an EMPTY region, so Bounds is never asked for the box of no points.
  return Points.empty() ? TRegion{} : Region(Bounds(Points));
}

TRegion Region(const TPointArray& Centers, int32_t Radius) {
  TRegion r;
  for (TPoint c : Centers) r.Add(TBox::Create(c, Radius, Radius));
  return r;
}

TRegion Region(const TQuadArray& Quads) {
  TRegion r;
  for (const TQuad& q : Quads) r.Add(q.Bounds());
  return r;
}

TRegion Region(const TBoxArray& Boxes) { return Boxes.empty() ? TRegion{} : Region(Merge(Boxes)); }

template <class Groups>
TRegion GroupsRegion(const Groups& All) {
  // Groups without points are skipped; if no group has any, the region stays EMPTY.
  TRegion r;
  for (const auto& points : All)
    if (!points.empty()) r.Add(Bounds(points));
  return r;
}
TRegion Region(const T2DPointArray& Groups) { return GroupsRegion(Groups); }
TRegion Region(const TPolygonArray& Polygons) { return GroupsRegion(Polygons); }

int32_t CeilInt(double V) { return static_cast<int32_t>(Ceil(V)); }

// The line's box is shifted by T towards the top left and again towards the bottom right, and the
// two are united. From (10,10) to (20,10) with T = 2 this gives X 8 to 22 and Y 8 to 12.
TRegion LineAARegion(TPoint Start, TPoint Stop, float T) {
  TRegion r;
  r.Add({CeilInt(Start.X - T), CeilInt(Start.Y - T), CeilInt(Stop.X - T), CeilInt(Stop.Y - T)});
  r.Add({CeilInt(Start.X + T), CeilInt(Start.Y + T), CeilInt(Stop.X + T), CeilInt(Stop.Y + T)});
  return r;
}

TRegion EllipseAARegion(TPoint Center, int32_t XRadius, int32_t YRadius, float T) {
  return Region(TBox::Create(Center, CeilInt(XRadius + T), CeilInt(YRadius + T)));
}

}  // namespace

// Box counts only when Kind is BOX. Any other kind is replaced by the new box, so the zeros of a
// fresh region never stretch the area to the origin. Normalizing first lets callers pass corners
// in any order, as a line drawn from right to left does.
TRegion& TRegion::Add(const TBox& B) {
  const TBox n = B.Normalize();
  Box = Kind == EKind::BOX ? Box.Combine(n) : n;
  Kind = EKind::BOX;
  return *this;
}

TTavikExternalCanvas::TTavikExternalCanvas() : FImage(std::make_unique<TTavikImage>()) {
  FImage->DefaultPixel = TColorBGRA{0, 0, 0, 0};
}

TTavikExternalCanvas::~TTavikExternalCanvas() {
  std::function<void()> hook;
  {
    // The hook is moved out under the mutex but called after its release, so it may call
    // SetDestroyHook itself without deadlock. The members are still alive while it runs.
    std::lock_guard<std::mutex> guard(FHookLock);
    hook = std::move(FDestroyHook);
  }
  if (hook) hook();
}

void TTavikExternalCanvas::SetDestroyHook(std::function<void()> Hook) {
  std::lock_guard<std::mutex> guard(FHookLock);
  FDestroyHook = std::move(Hook);
}

void TTavikExternalCanvas::SetMemory(TColorBGRA* AData, int32_t AWidth, int32_t AHeight) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FData = AData;
  FWidth = AWidth;
  FHeight = AHeight;
  // In direct mode the image is laid over the new buffer. In double-buffered mode it only takes
  // the new size and AData goes no further than FData, which Flush and ResizeLocked write to.
  if (!FDoubleBuffered)
    FImage->SetExternalData(AData, AWidth, AHeight);
  else if (FImage->DataOwner())
    FImage->SetSize(AWidth, AHeight);
  else
    FImage->ResetExternalData(AWidth, AHeight);
}

void TTavikExternalCanvas::SetDoubleBuffered(bool Value) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (Value == FDoubleBuffered) return;
  FDoubleBuffered = Value;
  if (Value)
    FImage->ResetExternalData(FWidth, FHeight);
  else
    FImage->SetExternalData(FData, FWidth, FHeight);
}

void TTavikExternalCanvas::Resize(int32_t NewWidth, int32_t NewHeight) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  ResizeLocked(NewWidth, NewHeight);
}

bool TTavikExternalCanvas::TryResize(int32_t NewWidth, int32_t NewHeight) {
  // The mutex is recursive, so a thread that already holds the canvas, for instance inside its own
  // update, gets through here; only another thread's hold makes this fail.
  std::unique_lock<std::recursive_mutex> lock(FLock, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  ResizeLocked(NewWidth, NewHeight);
  return true;
}

void TTavikExternalCanvas::ResizeLocked(int32_t NewWidth, int32_t NewHeight) {
  if (NewWidth == FWidth && NewHeight == FHeight) return;
  // The image first: in direct mode it refuses, and the canvas keeps the
  // size of the buffer it lies over.
  FImage->SetSize(NewWidth, NewHeight);
  FWidth = NewWidth;
  FHeight = NewHeight;
  // This copies at once, even inside an update, without waiting for EndUpdate. One memcpy is
  // enough because both sides have a stride of NewWidth. An area already marked stays marked and
  // is clipped to the new size in Flush.
  if (FData && FImage->Data())
    std::memcpy(FData, FImage->Data(), sizeof(TColorBGRA) * static_cast<size_t>(NewWidth) * NewHeight);
}

void TTavikExternalCanvas::BeginUpdate() {
  if (!FDoubleBuffered) return;
  FLock.lock();
  // The lock is held once for the whole span, however deep it nests.
  if (++FUpdateCount == 1)
    FDirty = false;
  else
    FLock.unlock();
}

void TTavikExternalCanvas::EndUpdate() {
  // Taken before counting: a thread that does not hold the update waits for
  // it to end and then finds nothing to end, instead of releasing a lock it
  // does not own.
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // A canvas switched to direct mode inside an update still ends it.
  if (!FDoubleBuffered && FUpdateCount == 0) return;
  // Direct mode with no open update has already returned, so an unmatched EndUpdate raises only in
  // double-buffered mode.
  if (FUpdateCount <= 0) RaiseTavikException("Not in BeginUpdate");
  if (--FUpdateCount > 0) return;
  // After a switch to direct mode the image lies over the owner's buffer, so there is nothing to
  // copy.
  if (FDoubleBuffered) Flush();
  FLock.unlock();  // the hold of the outermost BeginUpdate
}

void TTavikExternalCanvas::Mark(const TRegion& Region) {
  // This stands before the update check, so an UNMARKED operation is allowed outside an update. An
  // EMPTY region still needs one, although it adds no area.
  if (Region.Kind == TRegion::EKind::UNMARKED) return;
  if (FUpdateCount <= 0) RaiseTavikException("Not in BeginUpdate/EndUpdate");
  switch (Region.Kind) {
    case TRegion::EKind::EVERYTHING:
      FDirty = true;
      // Stored as an ordinary oversized box, so later marks combine with it without a special
      // case; Flush cuts it down to the canvas.
      FDirtyBox = {-EVERYWHERE, -EVERYWHERE, EVERYWHERE, EVERYWHERE};
      break;
    case TRegion::EKind::BOX:
      FDirtyBox = FDirty ? FDirtyBox.Combine(Region.Box) : Region.Box;
      FDirty = true;
      break;
    default:
      break;
  }
}

void TTavikExternalCanvas::Flush() {
  if (!FDirty) return;
  FDirty = false;
  // Box corners are inclusive, hence the - 1 here and the + 1 in the byte count. A marked X range
  // of 10 to 12 grows to 9 to 13, five pixels a row; at the canvas edge the clip takes the extra
  // pixel away again.
  const TBox b = FDirtyBox.Expand(1).Clip({0, 0, FWidth - 1, FHeight - 1});
  if (!FData || b.X2 < b.X1 || b.Y2 < b.Y1 || b.X1 < 0 || b.Y1 < 0) return;
  // Both pointers step by their own row width, so nothing is copied unless image and canvas agree
  // in size.
  if (FImage->Width() != FWidth || FImage->Height() != FHeight) return;
  const size_t bytes = sizeof(TColorBGRA) * static_cast<size_t>(b.X2 - b.X1 + 1);
  for (int32_t y = b.Y1; y <= b.Y2; ++y)
    std::memcpy(FData + static_cast<size_t>(y) * FWidth + b.X1, FImage->Row(y) + b.X1, bytes);
}

template <class Body>
void TTavikExternalCanvas::Drawing(const TRegion& Region, Body&& Draw) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Marking comes before drawing, so a call outside an update raises before it has changed a
  // pixel.
  if (FDoubleBuffered) Mark(Region);
  Draw(*FImage);
}

template <class Body>
void TTavikExternalCanvas::DrawingText(Body&& Draw) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Starts EMPTY and is filled by the body, because the extent of text is known only once it is
  // drawn.
  TRegion drawn;
  Draw(*FImage, drawn);
  if (FDoubleBuffered) Mark(drawn);
}

// Each list entry becomes one method: DrawBox(B) runs Drawing(Region(B), ...), whose body calls
// I.DrawBox(B). An operation added to the list therefore needs a region that covers all it can
// change, or the rest will not reach the owner's buffer.
#define TAVIK_CANVAS_DEFINE(name, params, args, region) \
  void TTavikExternalCanvas::name params {              \
    Drawing(region, [&](TTavikImage& I) { I.name args; }); \
  }
TAVIK_CANVAS_DRAWING(TAVIK_CANVAS_DEFINE)
#undef TAVIK_CANVAS_DEFINE

namespace {

void AddDrawnText(const TTavikImage& Image, TRegion& Drawn) {
  const TTavikTextDrawer& drawer = Image.TextDrawer();
  if (drawer.DrawnAny) Drawn.Add(drawer.DrawnBounds);
}

}  // namespace

void TTavikExternalCanvas::DrawText(const std::string& Text, TPoint Position) {
  DrawingText([&](TTavikImage& I, TRegion& drawn) {
    I.DrawText(Text, Position);
    AddDrawnText(I, drawn);
  });
}

void TTavikExternalCanvas::DrawText(const std::string& Text, const TBox& Box, EImageTextAlignSet Alignments) {
  DrawingText([&](TTavikImage& I, TRegion& drawn) {
    I.DrawText(Text, Box, Alignments);
    AddDrawnText(I, drawn);
  });
}

// Line by line, as the image draws them, because the text drawer reports
// only the box of its last call and every line must reach the buffer.
void TTavikExternalCanvas::DrawTextLines(const TStringArray& Text, TPoint Position) {
  DrawingText([&](TTavikImage& I, TRegion& drawn) {
    // Measured once from a fixed word, so the line pitch does not depend on the letters of each
    // line. A height of 12 gives a step of 13.
    const int32_t step = I.TextHeight("Tavik") + 1;
    for (const std::string& line : Text) {
      if (Position.Y >= I.Height()) break;
      I.DrawText(line, Position);
      AddDrawnText(I, drawn);
      Position.Y += step;
    }
  });
}
