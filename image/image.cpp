/*
 * Holds an image's pixel buffer and the operations that resize, read, write, copy, compare and
 * search it. SetSize allocates the owned buffers and refuses to run while the pixels belong to a
 * caller. Whatever changes the buffer or its sides ends in UpdateGeometry, which rebuilds the row
 * pointers that the other methods index. Pad and Offset detach the old buffer with TakeData, let
 * SetSize make a fresh one, and draw the old picture back with PlaceTaken. Methods that take
 * coordinates from the caller either check them and raise, or clip them to the image.
 */
#include "image/image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/base.h"
#include "geometry/rounding.h"
#include "image/colormath_distance.h"
#include "image/image_textdrawer.h"
#include "image/image_utils.h"

// Both functions start out empty, so they are tested before each call; until they are installed,
// CreateFromWindow gives an empty image.
TImageWindowCapture ImageWindowCapture;

namespace {

// Memory comes from malloc because the destructor, SetSize and PlaceTaken release it with
// std::free; new[] here would not match. SetSize calls it only for a count above zero, so a null
// result does mean a failed allocation.
PColorBGRA AllocatePixels(int64_t count) {
  auto* p = static_cast<PColorBGRA>(std::malloc(size_t(count) * sizeof(TColorBGRA)));
  if (!p) RaiseTavikException("Out of memory: cannot allocate an image of %d pixels", count);
  return p;
}

// The braces follow the pixel's memory order, blue first and alpha last, not the red-green-blue
// order of speech.
TColorBGRA OpaquePixel(TColor c) { return {ColorB(c), ColorG(c), ColorR(c), 255}; }

}  // namespace

// The text drawer keeps company with this one image through the pointer it is given here; the
// sized constructor delegates to this one, so it has a drawer too.
TTavikImage::TTavikImage() : FTextDrawer(std::make_unique<TTavikTextDrawer>(this)) {}

TTavikImage::TTavikImage(int32_t AWidth, int32_t AHeight) : TTavikImage() { SetSize(AWidth, AHeight); }

// A caller's buffer stays the caller's to release, and it must outlive the image's use of it.
TTavikImage::~TTavikImage() {
  if (FDataOwner) std::free(FData);
}

std::unique_ptr<TTavikImage> TTavikImage::CreateFromFile(const std::string& FileName) {
  auto img = std::make_unique<TTavikImage>();
  img->FromFile(FileName);
  return img;
}

std::unique_ptr<TTavikImage> TTavikImage::CreateFromString(const std::string& Str) {
  auto img = std::make_unique<TTavikImage>();
  img->FromString(Str);
  return img;
}

std::unique_ptr<TTavikImage> TTavikImage::CreateFromData(int32_t AWidth, int32_t AHeight, const TColorBGRA* AData,
                                                         int32_t DataWidth) {
  auto img = std::make_unique<TTavikImage>();
  img->FromData(AWidth, AHeight, AData, DataWidth);
  return img;
}

// Never returns null: when the bounds or the pixels cannot be read, the result is a 0x0 image.
std::unique_ptr<TTavikImage> TTavikImage::CreateFromWindow(uint64_t Window) {
  auto img = std::make_unique<TTavikImage>();
  TBox bounds;
  if (!ImageWindowCapture.GetWindowBounds || !ImageWindowCapture.GetWindowBounds(Window, bounds)) return img;
  // Width() counts both end columns, while the bounds end at X + width. A window 800 wide at X =
  // 10 has X2 = 810 and Width() = 801, so one is taken off.
  const int32_t w = bounds.Width() - 1, h = bounds.Height() - 1;
  std::vector<TColorBGRA> pixels;
  // The pixel count is checked before FromData, which would otherwise read w * h pixels past the
  // end of a short capture.
  if (ImageWindowCapture.GetWindowImage && ImageWindowCapture.GetWindowImage(Window, 0, 0, w, h, pixels) &&
      int64_t(pixels.size()) >= int64_t(w) * h)
    img->FromData(w, h, pixels.data(), w);
  return img;
}

void TTavikImage::RaiseOutside(int32_t X, int32_t Y) const {
  RaiseTavikException("%d,%d is outside the image bounds (0,0,%d,%d)", X, Y, FWidth - 1, FHeight - 1);
}

void TTavikImage::CheckExternal() const {
  if (!FDataOwner) RaiseTavikException("Cannot resize image with external data.");
}

// Must run after each change of FData, FWidth or FHeight, or the row table points into the old
// buffer. Without a buffer the table is empty even if one side is not zero, so loops bounded by
// its size visit no rows.
void TTavikImage::UpdateGeometry() {
  FCenter = {FWidth / 2, FHeight / 2};
  FRowTable.resize(FData ? FHeight : 0);
  for (int32_t y = 0; y < int32_t(FRowTable.size()); ++y) FRowTable[y] = FData + int64_t(y) * FWidth;
}

// Keeps the top left part that old and new sizes share and fills the rest with DefaultPixel. An
// unchanged size returns early with the pixels untouched, so this does not clear an image.
void TTavikImage::SetSize(int32_t NewWidth, int32_t NewHeight) {
  CheckExternal();
  if (NewWidth == FWidth && NewHeight == FHeight) return;
  // Negative sides would make the pixel count meaningless.
  if (NewWidth < 0 || NewHeight < 0) RaiseTavikException("TTavikImage.SetSize: Invalid size (%d, %d)", NewWidth, NewHeight);
  // Widened before multiplying: 50000 x 50000 is 2.5 billion pixels, more than an int32_t holds.
  const int64_t count = int64_t(NewWidth) * NewHeight;
  PColorBGRA fresh = nullptr;
  if (count != 0) {
    // The new buffer is made while the old one is still in place, so a failed allocation raises
    // and leaves the image as it was.
    fresh = AllocatePixels(count);
    FillDWord(fresh, count, PixelWord(DefaultPixel));
  }
  if (fresh && FData && int64_t(FWidth) * FHeight != 0) {
    const int32_t rows = std::min(NewHeight, FHeight), cols = std::min(NewWidth, FWidth);
    // Copied row by row because the stride is the width: going from 4 to 6 columns, row 1 moves
    // from pixel 4 to pixel 6.
    for (int32_t y = 0; y < rows; ++y)
      std::memcpy(fresh + int64_t(y) * NewWidth, FData + int64_t(y) * FWidth, size_t(cols) * sizeof(TColorBGRA));
  }
  std::free(FData);
  FData = fresh;
  FWidth = NewWidth;
  FHeight = NewHeight;
  UpdateGeometry();
}

void TTavikImage::SetExternalData(PColorBGRA AData, int32_t DataWidth, int32_t DataHeight) {
  if (DataWidth < 0 || DataHeight < 0)
    RaiseTavikException("TTavikImage.SetExternalData: Invalid size (%d, %d)", DataWidth, DataHeight);
  // Frees the image's own pixels first. This has to come before FDataOwner is cleared, since
  // SetSize raises on external data. A caller's earlier buffer is just replaced, not freed.
  if (FDataOwner) SetSize(0, 0);
  FDataOwner = false;
  FData = AData;
  // No buffer has no pixels, whatever size came with it: the sides must not
  // promise rows that are not there.
  FWidth = AData ? DataWidth : 0;
  FHeight = AData ? DataHeight : 0;
  UpdateGeometry();
}

// Does nothing, not even a resize, when the image already owns its pixels.
void TTavikImage::ResetExternalData(int32_t NewWidth, int32_t NewHeight) {
  if (FDataOwner) return;
  FDataOwner = true;
  // Dropped without a free, as the buffer is the caller's. The pointer must be null before
  // SetSize, which copies from FData and then frees it.
  FData = nullptr;
  FWidth = FHeight = 0;
  UpdateGeometry();
  SetSize(NewWidth, NewHeight);
}

// DataWidth is the source stride in pixels and may exceed AWidth: with stride 10 and width 8, row
// 2 starts at AData + 20 and two pixels per row are skipped. A null AData only sets the size.
void TTavikImage::FromData(int32_t AWidth, int32_t AHeight, const TColorBGRA* AData, int32_t DataWidth) {
  SetSize(AWidth, AHeight);
  if (!AData || !FData) return;
  if (DataWidth == FWidth) {
    std::memcpy(FData, AData, size_t(FWidth) * FHeight * sizeof(TColorBGRA));
    return;
  }
  for (int32_t y = 0; y < FHeight; ++y)
    std::memcpy(FRowTable[y], AData + int64_t(y) * DataWidth, size_t(FWidth) * sizeof(TColorBGRA));
}

TColor TTavikImage::GetPixel(int32_t X, int32_t Y) const {
  CheckInImage(X, Y);
  return FRowTable[Y][X].ToColor();
}

void TTavikImage::SetPixel(int32_t X, int32_t Y, TColor Color) {
  CheckInImage(X, Y);
  FRowTable[Y][X] = OpaquePixel(Color);
}

uint8_t TTavikImage::GetAlpha(int32_t X, int32_t Y) const {
  CheckInImage(X, Y);
  return FRowTable[Y][X].A;
}

void TTavikImage::SetAlpha(int32_t X, int32_t Y, uint8_t Value) {
  CheckInImage(X, Y);
  FRowTable[Y][X].A = Value;
}

TColorArray TTavikImage::GetPixels(const TPointArray& Points) const {
  TColorArray res(Points.size());
  for (size_t i = 0; i < Points.size(); ++i) res[i] = GetPixel(Points[i].X, Points[i].Y);
  return res;
}

// Points are checked as they are written, so a point outside raises with the earlier ones already
// changed. The other list setters behave the same way.
void TTavikImage::SetPixels(const TPointArray& Points, TColor Color) {
  const TColorBGRA p = OpaquePixel(Color);
  for (const TPoint& pt : Points) {
    CheckInImage(pt.X, pt.Y);
    FRowTable[pt.Y][pt.X] = p;
  }
}

void TTavikImage::SetPixels(const TPointArray& Points, const TColorArray& Colors) {
  if (Points.size() != Colors.size())
    RaiseTavikException("TTavikImage.SetPixels: Pixel & Color arrays must be same lengths (%d, %d)", Points.size(),
                        Colors.size());
  for (size_t i = 0; i < Points.size(); ++i) {
    CheckInImage(Points[i].X, Points[i].Y);
    TColorBGRA p = ColorToBGRA(Colors[i]);
    // Unlike the single-colour form, which stores alpha 255, this one stores DrawAlpha in each
    // pixel.
    p.A = DrawAlpha;
    FRowTable[Points[i].Y][Points[i].X] = p;
  }
}

void TTavikImage::SetAlphas(const TPointArray& Points, uint8_t Value) {
  for (const TPoint& pt : Points) {
    CheckInImage(pt.X, pt.Y);
    FRowTable[pt.Y][pt.X].A = Value;
  }
}

TColorArray TTavikImage::GetColors() const {
  const int64_t n = int64_t(FWidth) * FHeight;
  TColorArray res(FData ? n : 0);
  for (int64_t i = 0; i < int64_t(res.size()); ++i) res[i] = FData[i].ToColor();
  return res;
}

TColorArray TTavikImage::GetColors(const TBox& Box) const {
  CheckInImage(Box.X1, Box.Y1);
  CheckInImage(Box.X2, Box.Y2);
  TColorArray res;
  // Both corners can be inside and still be swapped; that gives an empty list here, while Copy and
  // Crop raise.
  if (Box.X2 < Box.X1 || Box.Y2 < Box.Y1) return res;
  res.reserve(size_t(Box.Area()));
  for (int32_t y = Box.Y1; y <= Box.Y2; ++y)
    for (int32_t x = Box.X1; x <= Box.X2; ++x) res.push_back(FRowTable[y][x].ToColor());
  return res;
}

TPointArray TTavikImage::FindAlpha(uint8_t Value) const {
  TPointArray res;
  for (int32_t y = 0; y < int32_t(FRowTable.size()); ++y)
    for (int32_t x = 0; x < FWidth; ++x)
      if (FRowTable[y][x].A == Value) res.push_back({x, y});
  return res;
}

void TTavikImage::Fill(TColor Color) {
  if (FData) FillDWord(FData, int64_t(FWidth) * FHeight, PixelWord(OpaquePixel(Color)));
}

void TTavikImage::FillWithAlpha(uint8_t Value) {
  const int64_t n = FData ? int64_t(FWidth) * FHeight : 0;
  for (int64_t i = 0; i < n; ++i) FData[i].A = Value;
}

void TTavikImage::Clear() {
  if (FData) FillDWord(FData, int64_t(FWidth) * FHeight, PixelWord(DefaultPixel));
}

// Clears the part of Area that lies in the image. An inverted box or one fully outside is ignored,
// and ClearInverted relies on that.
void TTavikImage::Clear(const TBox& Area) {
  if (Area.X1 > Area.X2 || Area.Y1 > Area.Y2 || Area.X2 < 0 || Area.Y2 < 0 || Area.X1 > FWidth - 1 ||
      Area.Y1 > FHeight - 1)
    return;
  const TBox b = Area.Clip(Bounds());
  const uint32_t word = PixelWord(DefaultPixel);
  for (int32_t y = b.Y1; y <= b.Y2; ++y) FillDWord(FRowTable[y] + b.X1, b.X2 - b.X1 + 1, word);
}

void TTavikImage::ClearInverted(const TBox& Area) {
  const int32_t W = FWidth, H = FHeight;
  // A 3x3 grid around Area without its middle cell. For Area (3,3,6,6) in a 10x10 image the first
  // box is (0,0,2,2) and the last (7,7,9,9). If Area touches the left edge, the left boxes end at
  // X = -1 and Clear skips them.
  const TBox around[8] = {
      {0, 0, Area.X1 - 1, Area.Y1 - 1},          {0, Area.Y1, Area.X1 - 1, Area.Y2},
      {0, Area.Y2 + 1, Area.X1 - 1, H - 1},      {Area.X1, 0, Area.X2, Area.Y1 - 1},
      {Area.X1, Area.Y2 + 1, Area.X2, H - 1},    {Area.X2 + 1, 0, W - 1, Area.Y1 - 1},
      {Area.X2 + 1, Area.Y1, W - 1, Area.Y2},    {Area.X2 + 1, Area.Y2 + 1, W - 1, H - 1}};
  for (const TBox& b : around) Clear(b);
}

// Carries over the pixels and DefaultPixel; drawing colour, alpha and font settings start at their
// defaults.
std::unique_ptr<TTavikImage> TTavikImage::Copy() const {
  auto res = std::make_unique<TTavikImage>();
  res->DefaultPixel = DefaultPixel;
  res->SetSize(FWidth, FHeight);
  if (FData && res->FData) std::memcpy(res->FData, FData, size_t(FWidth) * FHeight * sizeof(TColorBGRA));
  return res;
}

namespace {
// Copy and Crop of an inverted box whose corners both lie inside would make
// a negative size.
void CheckNotInverted(const char* op, const TBox& b) {
  if (b.X2 < b.X1 || b.Y2 < b.Y1)
    RaiseTavikException("TTavikImage.%s: Invalid box (%d,%d,%d,%d)", op, b.X1, b.Y1, b.X2, b.Y2);
}
}  // namespace

std::unique_ptr<TTavikImage> TTavikImage::Copy(const TBox& Box) const {
  CheckInImage(Box.X1, Box.Y1);
  CheckInImage(Box.X2, Box.Y2);
  CheckNotInverted("Copy", Box);
  auto res = std::make_unique<TTavikImage>();
  res->DefaultPixel = DefaultPixel;
  res->SetSize(Box.Width(), Box.Height());
  for (int32_t y = Box.Y1; y <= Box.Y2; ++y)
    std::memcpy(res->FRowTable[y - Box.Y1], FRowTable[y] + Box.X1, size_t(Box.Width()) * sizeof(TColorBGRA));
  return res;
}

void TTavikImage::Crop(const TBox& Box) {
  // Checked before any pixel moves; SetSize would also raise on external data, but only after the
  // rows had been shifted.
  CheckExternal();
  CheckInImage(Box.X1, Box.Y1);
  CheckInImage(Box.X2, Box.Y2);
  CheckNotInverted("Crop", Box);
  const int32_t w = Box.Width();
  // Packs the box into the top left corner of the same buffer, so that SetSize keeps just that
  // part. Rows go from top to bottom, as each target row is at or above its source and no unread
  // row is overwritten. With Box.Y1 = 0 source and target share a row and may overlap, hence
  // memmove.
  for (int32_t y = Box.Y1; y <= Box.Y2; ++y)
    std::memmove(FRowTable[y - Box.Y1], FRowTable[y] + Box.X1, size_t(w) * sizeof(TColorBGRA));
  SetSize(w, Box.Height());
}

// The caller becomes the owner of the returned buffer. FDataOwner is left alone, so callers rule
// out external data first.
PColorBGRA TTavikImage::TakeData(int32_t& W, int32_t& H) {
  PColorBGRA old = FData;
  W = FWidth;
  H = FHeight;
  FData = nullptr;
  FWidth = FHeight = 0;
  UpdateGeometry();
  return old;
}

void TTavikImage::PlaceTaken(PColorBGRA Old, int32_t OldW, int32_t OldH, TPoint At) {
  DrawImageRule(Old, OldW, OldH, At, true);
  std::free(Old);
}

// A negative Amount trims each side. A 10x10 image with Amount 2 becomes 14x14 with the old
// picture at (2,2); Amount -5 is the lowest allowed and leaves 0x0.
void TTavikImage::Pad(int32_t Amount) {
  CheckExternal();
  // Summed in 64 bits, since doubling a large Amount would overflow int32_t before the checks
  // could see it.
  if (int64_t(FWidth) + 2 * int64_t(Amount) < 0 || int64_t(FHeight) + 2 * int64_t(Amount) < 0)
    RaiseTavikException("TTavikImage.Pad: Amount(%d) too small for a %dx%d image", Amount, FWidth, FHeight);
  const int64_t newWidth = int64_t(FWidth) + 2 * int64_t(Amount), newHeight = int64_t(FHeight) + 2 * int64_t(Amount);
  if (newWidth > INT32_MAX || newHeight > INT32_MAX)
    RaiseTavikException("TTavikImage.Pad: Invalid size (%d, %d)", newWidth, newHeight);
  int32_t w, h;
  PColorBGRA old = TakeData(w, h);
  try {
    SetSize(w + 2 * Amount, h + 2 * Amount);
  } catch (...) {
    // After TakeData only this local pointer holds the pixels, so they would leak here. The image
    // itself stays empty after such a failure.
    std::free(old);
    throw;
  }
  PlaceTaken(old, w, h, {Amount, Amount});
}

// Shifts the picture inside an unchanged size; uncovered pixels get DefaultPixel.
void TTavikImage::Offset(int32_t X, int32_t Y) {
  CheckExternal();
  int32_t w, h;
  PColorBGRA old = TakeData(w, h);
  try {
    // Allocates afresh although the size is the same, because TakeData has set the sides to zero
    // and the early return of SetSize does not apply.
    SetSize(w, h);
  } catch (...) {
    std::free(old);
    throw;
  }
  PlaceTaken(old, w, h, {X, Y});
}

// True when each pixel is pure black or pure white; alpha is not looked at, and an image without
// pixels gives False.
bool TTavikImage::isBinary() const {
  if (!FData) return false;
  const int64_t n = int64_t(FWidth) * FHeight;
  for (int64_t i = 0; i < n; ++i) {
    const TColorBGRA p = FData[i];
    const bool black = p.R == 0 && p.G == 0 && p.B == 0, white = p.R == 255 && p.G == 255 && p.B == 255;
    if (!black && !white) return false;
  }
  return true;
}

void TTavikImage::SplitChannels(TByteArray& B, TByteArray& G, TByteArray& R) const {
  if (!FData) return;
  const int64_t n = int64_t(FWidth) * FHeight;
  B.resize(n);
  G.resize(n);
  R.resize(n);
  for (int64_t i = 0; i < n; ++i) {
    B[i] = FData[i].B;
    G[i] = FData[i].G;
    R[i] = FData[i].R;
  }
}

void TTavikImage::FromChannels(const TByteArray& B, const TByteArray& G, const TByteArray& R, int32_t W, int32_t H) {
  // Runs before the length check, so it rejects negative sides before they reach n, and a channel
  // mismatch raises with the image already resized.
  SetSize(W, H);
  const size_t n = size_t(int64_t(W) * H);
  if (B.size() != n || G.size() != n || R.size() != n) RaiseTavikException("Channel size does not match image size");
  for (size_t i = 0; i < n; ++i) FData[i] = {B[i], G[i], R[i], 255};
}

TIntegerMatrix TTavikImage::ToMatrix() const {
  TIntegerMatrix m(FRowTable.size(), std::vector<int32_t>(FWidth));
  for (int32_t y = 0; y < int32_t(FRowTable.size()); ++y)
    for (int32_t x = 0; x < FWidth; ++x) m[y][x] = FRowTable[y][x].ToColor();
  return m;
}

TIntegerMatrix TTavikImage::ToMatrix(const TBox& Box) const {
  CheckInImage(Box.X1, Box.Y1);
  CheckInImage(Box.X2, Box.Y2);
  if (Box.X2 < Box.X1 || Box.Y2 < Box.Y1) return {};
  TIntegerMatrix m(Box.Height(), std::vector<int32_t>(Box.Width()));
  for (int32_t y = Box.Y1; y <= Box.Y2; ++y)
    for (int32_t x = Box.X1; x <= Box.X2; ++x) m[y - Box.Y1][x - Box.X1] = FRowTable[y][x].ToColor();
  return m;
}

TByteMatrix TTavikImage::ToGreyMatrix() const {
  TByteMatrix m(FRowTable.size(), std::vector<uint8_t>(FWidth));
  for (int32_t y = 0; y < int32_t(FRowTable.size()); ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      const TColorBGRA p = FRowTable[y][x];
      // The weights add up to 1, so the result stays within 0..255. Pure red gives 255 * 0.299 =
      // 76.245, stored as 76.
      m[y][x] = uint8_t(std::nearbyint(p.R * 0.299L + p.G * 0.587L + p.B * 0.114L));
    }
  return m;
}

std::unique_ptr<TTavikImage> TTavikImage::Blend(const TPointArray& Points, int32_t Radius) const {
  return Blend(Points, Radius, {});
}

// Replaces each point by the mean colour of the square around it, leaving out Points and
// IgnorePoints. Means are read from this image and written to the copy, so the order of the points
// does not matter. With Radius 1, a lone inner point gets the mean of its 8 neighbours.
std::unique_ptr<TTavikImage> TTavikImage::Blend(const TPointArray& Points, int32_t Radius,
                                                const TPointArray& IgnorePoints) const {
  auto res = Copy();
  std::vector<uint8_t> marked(size_t(int64_t(FWidth) * FHeight), 0);
  for (const TPointArray* set : {&IgnorePoints, &Points})
    for (const TPoint& p : *set)
      if (InImage(p.X, p.Y)) marked[size_t(int64_t(p.Y) * FWidth + p.X)] = 1;
  for (const TPoint& p : Points) {
    if (!InImage(p.X, p.Y)) continue;
    const int32_t x1 = std::max(p.X - Radius, 0), y1 = std::max(p.Y - Radius, 0);
    const int32_t x2 = std::min(p.X + Radius, FWidth - 1), y2 = std::min(p.Y + Radius, FHeight - 1);
    int64_t sb = 0, sg = 0, sr = 0, n = 0;
    for (int32_t y = y1; y <= y2; ++y)
      for (int32_t x = x1; x <= x2; ++x) {
        if (marked[size_t(int64_t(y) * FWidth + x)]) continue;
        const TColorBGRA s = FRowTable[y][x];
        sb += s.B;
        sg += s.G;
        sr += s.R;
        ++n;
      }
    // With fewer than two usable neighbours the pixel keeps its old value. The division drops the
    // fraction.
    if (n >= 2) res->FRowTable[p.Y][p.X] = {uint8_t(sb / n), uint8_t(sg / n), uint8_t(sr / n), 255};
  }
  return res;
}

// Compares colour only; images that differ just in alpha are equal.
bool TTavikImage::Equals(const TTavikImage& Other) const {
  if (FWidth != Other.FWidth || FHeight != Other.FHeight) return false;
  const int64_t n = FData && Other.FData ? int64_t(FWidth) * FHeight : 0;
  for (int64_t i = 0; i < n; ++i) {
    const TColorBGRA a = FData[i], b = Other.FData[i];
    if (a.B != b.B || a.G != b.G || a.R != b.R) return false;
  }
  return true;
}

// Correlation of the two images over all three channels, from -1 to 1 apart from rounding. Two
// grey pixels 0, 100 against 100, 0 have means of 50, so num = -15000, q1 = q2 = 15000 and the
// result is -1.
float TTavikImage::Compare(const TTavikImage& Other) const {
  if (FWidth != Other.FWidth || FHeight != Other.FHeight)
    RaiseTavikException("TTavikImage.Compare: Both images must be equal dimensions");
  const int64_t n = FData ? int64_t(FWidth) * FHeight : 0;
  // Nothing to correlate: 0 / 0 is reported as no correlation.
  if (n == 0) return 0;
  const float k = float(1.0 / double(n));
  auto sums = [n](const TColorBGRA* d, float s[3]) {
    s[0] = s[1] = s[2] = 0;
    for (int64_t i = 0; i < n; ++i) {
      s[0] += d[i].R;
      s[1] += d[i].G;
      s[2] += d[i].B;
    }
  };
  float s1[3], s2[3];
  sums(FData, s1);
  sums(Other.FData, s2);
  const float m1[3] = {k * s1[0], k * s1[1], k * s1[2]}, m2[3] = {k * s2[0], k * s2[1], k * s2[2]};
  float num = 0, q1 = 0, q2 = 0;
  for (int64_t i = 0; i < n; ++i) {
    const TColorBGRA a = FData[i], b = Other.FData[i];
    const float ar = a.R - m1[0], ag = a.G - m1[1], ab = a.B - m1[2];
    const float br = b.R - m2[0], bg = b.G - m2[1], bb = b.B - m2[2];
    num += ar * br + ag * bg + ab * bb;
    q1 += ar * ar + ag * ag + ab * ab;
    q2 += br * br + bg * bg + bb * bb;
  }
  const float den = std::sqrt(q1 * q2);
  // An image with no spread around its mean makes den zero, so even two identical flat images can
  // score 0 rather than 1.
  return den == 0 ? 0 : num / den;
}

TPointArray TTavikImage::PixelDifference(const TTavikImage& Other, float Tolerance) const {
  return PixelDifference(Other, {0, 0}, Tolerance);
}

// AOffset is only added to the reported points; it does not shift which pixels are compared.
TPointArray TTavikImage::PixelDifference(const TTavikImage& Other, TPoint AOffset, float Tolerance) const {
  if (FWidth != Other.FWidth || FHeight != Other.FHeight)
    RaiseTavikException("TTavikImage.PixelDifference: Both images must be equal dimensions");
  TPointArray res;
  for (int32_t y = 0; y < int32_t(FRowTable.size()); ++y)
    for (int32_t x = 0; x < FWidth; ++x)
      if (!SimilarRGB(FRowTable[y][x], Other.FRowTable[y][x], Tolerance)) res.push_back({x + AOffset.X, y + AOffset.Y});
  return res;
}

namespace {
// [-1,-1,-1,-1] is the whole image; anything else is clamped to it.
TBox ResolveArea(const TBox& Area, const TBox& Whole) {
  if (Area == TBox{-1, -1, -1, -1}) return Whole;
  return Area.Clip(Whole);
}
}  // namespace

TPointArray TTavikImage::FindColor(TColor Color, float Tolerance, const TBox& Area) const {
  TPointArray res;
  if (!FData) return res;
  const TBox b = ResolveArea(Area, Bounds());
  const TColorBGRA c = ColorToBGRA(Color);
  for (int32_t y = b.Y1; y <= b.Y2; ++y) {
    const TColorBGRA* row = FRowTable[y];
    for (int32_t x = b.X1; x <= b.X2; ++x)
      if (SimilarRGB(c, row[x], Tolerance)) res.push_back({x, y});
  }
  return res;
}

// Scans row by row and returns the first position where each template pixel with alpha above 0 is
// similar; pixels with alpha 0 match anything. Returns (-1,-1) when nothing fits.
TPoint TTavikImage::FindImage(const TTavikImage& Image, float Tolerance, const TBox& Area) const {
  if (!FData) return {-1, -1};
  const TBox b = ResolveArea(Area, Bounds());
  const int32_t tw = Image.FWidth, th = Image.FHeight;
  // Stops where the template still fits whole: in rows 0..9 a template 3 high starts at row 7 at
  // the latest. One larger than the area gives no start at all.
  for (int32_t y = b.Y1; y <= b.Y2 - th + 1; ++y)
    for (int32_t x = b.X1; x <= b.X2 - tw + 1; ++x) {
      bool match = true;
      for (int32_t j = 0; j < th && match; ++j) {
        const TColorBGRA* src = FRowTable[y + j] + x;
        const TColorBGRA* tpl = Image.FRowTable[j];
        for (int32_t i = 0; i < tw; ++i)
          if (tpl[i].A > 0 && !SimilarRGB(src[i], tpl[i], Tolerance)) {
            match = false;
            break;
          }
      }
      if (match) return {x, y};
    }
  return {-1, -1};
}
