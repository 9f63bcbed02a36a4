/*
 * Draws the overlay of an image view straight into the memory of a QImage, taking image
 * coordinates from the caller. BeginUpdate must come before a round of drawing: it grows the
 * bitmap if needed, then stores the visible rectangle, the area size, the offset and the raw pixel
 * pointer the later calls share. The drawing methods shift their input by that offset and pass a
 * generic lambda to WithRaster, which builds the TRaster for the current byte layout and lets it
 * clip and write. Text takes another path: a text drawer reads and blends one pixel at a time
 * through PixelAt and WithRaster.
 */
#include "ide/imageviewer/component_imageboxcanvas.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base.h"
#include "image/image_heatmap.h"

namespace {

// Under the default rounding mode halves go to the even neighbour: 0.5 gives 0, 1.5 and 2.5 both
// give 2. Line, polygon and blend results depend on this, so std::round would move some pixels.
int RoundEven(double V) { return static_cast<int>(std::nearbyint(V)); }
int RoundEven(float V) { return static_cast<int>(std::nearbyintf(V)); }

// A TColor keeps red in its lowest byte, then green, then blue, the reverse of the byte order in a
// BGR bitmap.
uint8_t RedOf(TColor C) { return C & 0xFF; }
uint8_t GreenOf(TColor C) { return (C >> 8) & 0xFF; }
uint8_t BlueOf(TColor C) { return (C >> 16) & 0xFF; }

// One layout's pixel writer over the bitmap memory. Every primitive is
// written once against it; the three layouts differ only in the pixel size
// and where the colour bytes sit.
template <int Layout>
struct TRaster {
  static constexpr int BytesPerPixel = Layout == 1 ? 3 : 4;
  static constexpr int BlueAt = Layout == 5 ? 3 : 0;
  static constexpr int GreenAt = Layout == 5 ? 2 : 1;
  static constexpr int RedAt = Layout == 5 ? 1 : 2;

  // WithRaster fills these members by aggregate initialisation, so their order must stay Data,
  // BytesPerLine, Width, Height, with Pixel last.
  uint8_t* Data;
  int32_t BytesPerLine, Width, Height;
  uint8_t Pixel[4] = {0, 0, 0, 0};  // the fourth byte stays 0 in both 4-byte layouts

  void SetColor(TColor C) {
    Pixel[BlueAt] = BlueOf(C);
    Pixel[GreenAt] = GreenOf(C);
    Pixel[RedAt] = RedOf(C);
  }
  // The unsigned casts turn a negative coordinate into a huge value, so one comparison per axis
  // rejects both ends.
  bool Inside(int32_t X, int32_t Y) const {
    return static_cast<uint32_t>(X) < static_cast<uint32_t>(Width) &&
           static_cast<uint32_t>(Y) < static_cast<uint32_t>(Height);
  }
  // Does no bounds check; callers clip first. Widening to ptrdiff_t before multiplying keeps the
  // offset of a large bitmap from overflowing 32 bits.
  uint8_t* At(int32_t X, int32_t Y) const {
    return Data + static_cast<ptrdiff_t>(Y) * BytesPerLine + static_cast<ptrdiff_t>(X) * BytesPerPixel;
  }
  void Put(int32_t X, int32_t Y) {
    if (Inside(X, Y)) std::memcpy(At(X, Y), Pixel, BytesPerPixel);
  }
  // Writes the three colour bytes only and leaves a fourth byte as it was, whereas Put copies the
  // whole of Pixel and sets that byte to 0.
  void PutColorBytes(uint8_t* P, uint8_t B, uint8_t G, uint8_t R) {
    P[BlueAt] = B;
    P[GreenAt] = G;
    P[RedAt] = R;
  }
  // Fills row Y from X1 to X2, both included, clipped to the area. A reversed pair inside the area
  // draws nothing.
  void Run(int32_t Y, int32_t X1, int32_t X2) {
    if (Y < 0 || Y >= Height) return;
    // Without this test a run wholly outside would be clamped onto the border: with Width 100,
    // 120..150 would become 99..99 and paint a stray pixel.
    if ((X1 < 0 && X2 < 0) || (X1 > Width - 1 && X2 > Width - 1)) return;
    X1 = std::clamp(X1, 0, Width - 1);
    X2 = std::clamp(X2, 0, Width - 1);
    for (uint8_t* p = At(X1, Y); X1 <= X2; ++X1, p += BytesPerPixel) std::memcpy(p, Pixel, BytesPerPixel);
  }

  // Steps from A to B in max(|dx|, |dy|) single-precision steps, calling
  // Visit(x, y, step) at the start (step 0) and after every step.
  template <class F>
  static void Walk(TPoint A, TPoint B, F&& Visit) {
    const int32_t dx = B.X - A.X, dy = B.Y - A.Y;
    // The longer axis moves one pixel per step, so the line has no holes. From (0,0) to (4,2), n
    // is 4 and sy 0.5, which visits (0,0), (1,0), (2,1), (3,2), (4,2).
    const int32_t n = std::max(std::abs(dx), std::abs(dy));
    // Equal end points give n = 0; the branch avoids dividing by it, and only the step 0 visit
    // happens.
    const float sx = n == 0 ? float(dx) : float(double(dx) / n);
    const float sy = n == 0 ? float(dy) : float(double(dy) / n);
    float x = float(A.X), y = float(A.Y);
    Visit(RoundEven(x), RoundEven(y), 0);
    for (int32_t i = 1; i <= n; ++i) {
      x += sx;
      y += sy;
      Visit(RoundEven(x), RoundEven(y), i);
    }
  }

  void Line(TPoint A, TPoint B) {
    Walk(A, B, [this](int32_t x, int32_t y, int32_t) { Put(x, y); });
  }

  // Draws a dashed line by counting steps in c: positive values draw, the rest skip. With GapSize
  // 3, steps 0 to 4 are drawn, 5 to 7 skipped, 8 to 11 drawn, and so on. GapSize 0 gives a solid
  // line.
  void LineGap(TPoint A, TPoint B, int32_t GapSize) {
    int32_t c = 0;
    TPoint last;
    Walk(A, B, [&](int32_t x, int32_t y, int32_t step) {
      last = {x, y};
      if (step == 0) {
        Put(x, y);
      } else if (++c > 0) {
        Put(x, y);
        if (c > GapSize) c = -GapSize;
      }
    });
    Put(last.X, last.Y);  // the end point is always drawn
  }

  // The box clamped into the area; False when one pixel wide or high, or
  // given with its corners reversed.
  bool ClampBox(TBox& B) const {
    // Needs an area of at least one pixel each way, as std::clamp requires its lower bound not to
    // exceed the upper. A box wholly off one side collapses to a single column or row here and is
    // then rejected below.
    B.X1 = std::clamp(B.X1, 0, Width - 1);
    B.Y1 = std::clamp(B.Y1, 0, Height - 1);
    B.X2 = std::clamp(B.X2, 0, Width - 1);
    B.Y2 = std::clamp(B.Y2, 0, Height - 1);
    return B.X2 - B.X1 + 1 > 1 && B.Y2 - B.Y1 + 1 > 1;
  }

  // The outline is that of the clamped box, so a box reaching past the area shows its side along
  // the area's edge: X1 = -20 is drawn at column 0.
  void Box(TBox B) {
    if (!ClampBox(B)) return;
    Run(B.Y1, B.X1, B.X2);
    Run(B.Y2, B.X1, B.X2);
    // The corner rows are already done by the two runs, so the sides cover only the rows between
    // them.
    for (int32_t y = B.Y1 + 1; y < B.Y2; ++y) {
      Put(B.X1, y);
      Put(B.X2, y);
    }
  }

  void BoxFilled(TBox B) {
    if (!ClampBox(B)) return;
    for (int32_t y = B.Y1; y <= B.Y2; ++y) Run(y, B.X1, B.X2);
  }

  // T is the weight of C, expected in 0..1: 0 keeps the old pixel, 1 replaces it. An old byte of
  // 200 blended with 100 at T = 0.25 gives 200 * 0.75 + 25 = 175. The byte casts do not clamp, so
  // a T outside that range can wrap.
  void BoxBlended(TBox B, TColor C, float T) {
    if (!ClampBox(B)) return;
    const float keep = 1 - T;
    const float cb = BlueOf(C) * T, cg = GreenOf(C) * T, cr = RedOf(C) * T;
    for (int32_t y = B.Y1; y <= B.Y2; ++y) {
      uint8_t* p = At(B.X1, y);
      for (int32_t x = B.X1; x <= B.X2; ++x, p += BytesPerPixel)
        PutColorBytes(p, uint8_t(RoundEven(p[BlueAt] * keep + cb)), uint8_t(RoundEven(p[GreenAt] * keep + cg)),
                      uint8_t(RoundEven(p[RedAt] * keep + cr)));
    }
  }

  // Integer error stepping walks one quarter arc, x rising from -r to 0, and mirrors each point
  // into the other three by rotation. The loop tests at its end so that radius 0 still draws the
  // centre pixel.
  void Circle(int32_t cx, int32_t cy, int32_t r) {
    int32_t x = -r, y = 0, err = 2 - 2 * r;
    do {
      Put(cx - x, cy + y);
      Put(cx - y, cy - x);
      Put(cx + x, cy - y);
      Put(cx + y, cy + x);
      // Both decisions start from the error before this step, but the second also looks at err as
      // the y move has just changed it, so the order of these two lines matters.
      const int32_t r0 = err;
      if (r0 <= y) err += 2 * ++y + 1;
      if (r0 > x || err > y) err += 2 * ++x + 1;
    } while (x < 0);
  }

  // Draws the middle row first, then a pair of rows above and below for each new y. Radius 1 fills
  // a 3 by 3 square.
  void CircleFilled(int32_t cx, int32_t cy, int32_t r) {
    int32_t x = -r, err = 2 - 2 * r, y = 1, previous = 0;
    Run(cy, cx - r, cx + r);
    while (x < 0) {
      // y can stay the same while x moves inward. The first run at a given y is the widest, so the
      // later ones are skipped.
      if (y != previous && y > 0) {
        Run(cy + y, cx + x, cx - x);
        Run(cy - y, cx + x, cx - x);
      }
      previous = y;
      const int32_t r0 = err;
      if (y >= r0) err += 2 * ++y + 1;
      if (x < r0 || y < err) err += 2 * ++x + 1;
    }
  }

  // Even-odd scanline fill: for every row of the area it collects where the edges cross, sorts the
  // crossings and fills between pairs. Cost grows with area height times the number of edges,
  // however small the polygon is.
  void PolyFilled(const TPointArray& Poly, TPoint Offset) {
    if (Poly.empty()) return;
    std::vector<std::pair<double, double>> v;
    v.reserve(Poly.size() + 1);
    for (const TPoint& p : Poly) v.emplace_back(double(p.X + Offset.X), double(p.Y + Offset.Y));
    // Closes the outline when the caller has not, so the edge from the last point back to the
    // first is counted too.
    if (v.back() != v.front()) v.push_back(v.front());
    std::vector<double> crossings;
    for (int32_t y = 0; y < Height; ++y) {
      crossings.clear();
      for (size_t j = 0; j + 1 < v.size(); ++j) {
        const auto [xj, yj] = v[j];
        const auto [xk, yk] = v[j + 1];
        // The half-open test counts a vertex shared by two edges passing through a row once, and
        // never divides by zero since horizontal edges fail it. A square from (0,0) to (4,4) fills
        // rows 0 to 3, columns 0 to 4.
        if ((yj <= y && y < yk) || (yk <= y && y < yj)) crossings.push_back((y - yj) * (xk - xj) / (yk - yj) + xj);
      }
      std::sort(crossings.begin(), crossings.end());
      for (size_t k = 0; k + 1 < crossings.size(); k += 2) Run(y, RoundEven(crossings[k]), RoundEven(crossings[k + 1]));
    }
  }

  // Mat[i][j] belongs to image pixel (j, i). R limits the loops in image coordinates to the
  // visible part, with Right and Bottom excluded; Offset is added only when addressing the bitmap.
  void Heatmap(const TSingleMatrix& Mat, const TRect& R, TPoint Offset) {
    if (Mat.empty()) return;
    const int32_t rows = std::min<int32_t>(R.Bottom, int32_t(Mat.size()));
    const int32_t cols = std::min<int32_t>(R.Right, int32_t(Mat[0].size()));
    for (int32_t i = std::max(R.Top, 0); i < rows; ++i) {
      const TSingleArray& row = Mat[i];
      // Rows may be shorter than the first one, so each is limited by its own length.
      const int32_t rowCols = std::min<int32_t>(cols, int32_t(row.size()));
      for (int32_t j = std::max(R.Left, 0); j < rowCols; ++j) {
        const int32_t x = j + Offset.X, y = i + Offset.Y;
        if (!Inside(x, y)) continue;
        const float value = row[j];
        // NaN must be caught by name because both comparisons are false for it. Such values and
        // those outside 0..1 come out white.
        if (std::isnan(value) || value < 0 || value > 1) {
          PutColorBytes(At(x, y), 255, 255, 255);
        } else {
          // Values 0..1 map to indices 0..500, so the table needs 501 entries; 0.5 picks entry
          // 250.
          const THeatColor& c = HeatColorTable[RoundEven(value * 500)];
          PutColorBytes(At(x, y), c.B, c.G, c.R);
        }
      }
    }
  }

  // P is where the image's top left corner goes and may be negative: with P.X = -10 and R.Left =
  // 0, drawing starts at source column 10. Alpha is only a mask: 0 skips the pixel, any other
  // value copies it unblended.
  void Image(const TTavikImage& Img, TPoint P, const TRect& R, TPoint Offset) {
    const int32_t x1 = std::max(P.X, R.Left), x2 = std::min(P.X + Img.Width(), R.Right);
    const int32_t y1 = std::max(P.Y, R.Top), y2 = std::min(P.Y + Img.Height(), R.Bottom);
    for (int32_t y = y1; y < y2; ++y) {
      const TColorBGRA* src = Img.Data() + static_cast<ptrdiff_t>(y - P.Y) * Img.Width();
      for (int32_t x = x1; x < x2; ++x) {
        const TColorBGRA& s = src[x - P.X];
        const int32_t bx = x + Offset.X, by = y + Offset.Y;
        if (s.A != 0 && Inside(bx, by)) PutColorBytes(At(bx, by), s.B, s.G, s.R);
      }
    }
  }

  TColor Read(int32_t X, int32_t Y) const {
    const uint8_t* p = At(X, Y);
    return p[RedAt] | (p[GreenAt] << 8) | (p[BlueAt] << 16);
  }
};

TPoint Moved(TPoint P, TPoint By) { return {P.X + By.X, P.Y + By.Y}; }
TBox Moved(const TBox& B, TPoint By) { return {B.X1 + By.X, B.Y1 + By.Y, B.X2 + By.X, B.Y2 + By.Y}; }

}  // namespace

// Format_RGB32 and Format_ARGB32 are defined as 32-bit words, so their byte order in memory
// follows the machine, while Format_BGR888 is defined by bytes. The result 0 means unsupported.
int CanvasPixelFormatOf(QImage::Format Format) {
  const bool little = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
  switch (Format) {
    case QImage::Format_BGR888:
      return int(ECanvasPixelFormat::BGR);
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
      return int(little ? ECanvasPixelFormat::BGRA : ECanvasPixelFormat::ARGB);
    default:
      return 0;
  }
}

// Text reaches the bitmap through these pixel operations only, so it is
// clipped to the bitmap rather than to the drawing area.
class TTavikImageBoxCanvas::TTextDrawer final : public TTavikTextDrawerBase {
public:
  explicit TTextDrawer(TTavikImageBoxCanvas* Canvas) : FCanvas(Canvas) {}

  void MoveToPixel(int32_t X, int32_t Y) override {
    FX = X;
    FY = Y;
  }
  // Multiplying by 257 spreads a byte over the full 16-bit range, 255 becoming 65535; mix divides
  // by 257 to get back.
  TFPColor GetCurrentColor() override {
    const TColor c = FCanvas->PixelAt(FX, FY);
    return {uint16_t(RedOf(c) * 257), uint16_t(GreenOf(c) * 257), uint16_t(BlueOf(c) * 257), 0xFFFF};
  }
  void SetCurrentColorAndMoveRight(const TFPColor& Color) override {
    const TColor old = FCanvas->PixelAt(FX, FY);
    const double a = Color.Alpha / 65535.0;
    // Blends in 8-bit scale: an old 100 and a new 200 at half alpha give 150.
    auto mix = [a](uint8_t was, uint16_t now) { return uint8_t(std::lround(was * (1 - a) + (now / 257.0) * a)); };
    FCanvas->WithRaster([&](auto& r) {
      if (r.Inside(FX, FY))
        r.PutColorBytes(r.At(FX, FY), mix(BlueOf(old), Color.Blue), mix(GreenOf(old), Color.Green),
                        mix(RedOf(old), Color.Red));
    });
    // The position advances even when the pixel was clipped, so the rest of a glyph row stays in
    // place.
    MoveRight();
  }
  void MoveRight() override { ++FX; }
  TRect GetClipRect() override { return {0, 0, FCanvas->FBitmap.width(), FCanvas->FBitmap.height()}; }

private:
  TTavikImageBoxCanvas* FCanvas;
  int32_t FX = 0, FY = 0;
};

// The bitmap starts at 1 by 1 and BeginUpdate enlarges it. The text drawer holds a plain pointer
// to this canvas, so the canvas must stay at the same address.
TTavikImageBoxCanvas::TTavikImageBoxCanvas(QImage::Format Format)
    : FBitmap(1, 1, Format), FTextDrawer(std::make_unique<TTextDrawer>(this)) {
  FPixelFormat = CanvasPixelFormatOf(FBitmap.format());
  if (FPixelFormat == 0) RaiseTavikException("TavikImageBoxCanvas pixel format not supported");
}

// Takes the byte layout as given, without looking at the machine's byte order. Both 4-byte layouts
// use a Format_RGB32 bitmap, and the rasters write in the order Layout asks for.
TTavikImageBoxCanvas::TTavikImageBoxCanvas(ECanvasPixelFormat Layout)
    : FBitmap(1, 1, Layout == ECanvasPixelFormat::BGR ? QImage::Format_BGR888 : QImage::Format_RGB32),
      FPixelFormat(int(Layout)),
      FTextDrawer(std::make_unique<TTextDrawer>(this)) {}

// Defaulted here, where TTextDrawer is a complete type and can be destroyed.
TTavikImageBoxCanvas::~TTavikImageBoxCanvas() = default;

void TTavikImageBoxCanvas::BeginUpdate(const TRect& R, int32_t W, int32_t H) {
  // The bitmap never shrinks, and the 150 spare pixels spare a reallocation at each small resize:
  // asking for width 500 allocates at least 650, so 600 then fits. Growing discards the old
  // content, and the new pixels are uninitialised.
  if (FBitmap.width() < W || FBitmap.height() < H)
    FBitmap = QImage(std::max(W + 150, FBitmap.width()), std::max(H + 150, FBitmap.height()), FBitmap.format());
  FRect = R;
  FWidth = W;
  FHeight = H;
  // Maps image to bitmap coordinates: with R.Left = 100, image x 130 lands in bitmap column 30.
  FOffset = {-R.Left, -R.Top};
  // Must follow the possible reallocation above, which would leave an older pointer dangling.
  FData = FBitmap.bits();
  FBytesPerLine = int32_t(FBitmap.bytesPerLine());
}

template <class F>
void TTavikImageBoxCanvas::WithRaster(F&& Body) {
  // Choosing the layout once per drawing call keeps that branch out of the pixel loops; Body is
  // compiled for each layout, so it must take its raster as auto&. An unknown format draws
  // nothing.
  switch (FPixelFormat) {
    case 1: {
      TRaster<1> r{FData, FBytesPerLine, FWidth, FHeight};
      Body(r);
      break;
    }
    case 2: {
      TRaster<2> r{FData, FBytesPerLine, FWidth, FHeight};
      Body(r);
      break;
    }
    case 5: {
      TRaster<5> r{FData, FBytesPerLine, FWidth, FHeight};
      Body(r);
      break;
    }
    default:
      break;
  }
}

// Takes bitmap coordinates, without FOffset, and gives 0 outside the bitmap.
TColor TTavikImageBoxCanvas::PixelAt(int32_t X, int32_t Y) const {
  if (X < 0 || Y < 0 || X >= FBitmap.width() || Y >= FBitmap.height()) return 0;
  TColor result = 0;
  // The cast is needed because WithRaster is not const; the lambda only reads pixels. It widens
  // its own copy of the raster to the whole bitmap, leaving the canvas's drawing area unchanged.
  const_cast<TTavikImageBoxCanvas*>(this)->WithRaster([&](auto& r) {
    r.Width = FBitmap.width();
    r.Height = FBitmap.height();
    result = r.Read(X, Y);
  });
  return result;
}

void TTavikImageBoxCanvas::DrawPoints(const TPointArray& TPA, TColor Color) {
  WithRaster([&](auto& r) {
    r.SetColor(Color);
    for (const TPoint& p : TPA) r.Put(p.X + FOffset.X, p.Y + FOffset.Y);
  });
}

void TTavikImageBoxCanvas::DrawLine(TPoint Start, TPoint Stop, TColor Color) {
  WithRaster([&](auto& r) {
    r.SetColor(Color);
    r.Line(Moved(Start, FOffset), Moved(Stop, FOffset));
  });
}

void TTavikImageBoxCanvas::DrawLineGap(TPoint Start, TPoint Stop, int32_t GapSize, TColor Color) {
  WithRaster([&](auto& r) {
    r.SetColor(Color);
    r.LineGap(Moved(Start, FOffset), Moved(Stop, FOffset), GapSize);
  });
}

void TTavikImageBoxCanvas::DrawCross(TPoint Center, int32_t Radius, TColor Color) {
  DrawCrossArray({Center}, Radius, Color);
}

void TTavikImageBoxCanvas::DrawCrossArray(const TPointArray& Centers, int32_t Radius, TColor Color) {
  // Radius is the full span of the diagonal cross, halved with truncation: 4 and 5 both reach 2
  // pixels from the centre, 0 and 1 draw a single pixel.
  const int32_t h = Radius / 2;
  WithRaster([&](auto& r) {
    r.SetColor(Color);
    for (const TPoint& center : Centers) {
      const TPoint c = Moved(center, FOffset);
      r.Line({c.X - h, c.Y - h}, {c.X + h, c.Y + h});
      r.Line({c.X + h, c.Y - h}, {c.X - h, c.Y + h});
    }
  });
}

void TTavikImageBoxCanvas::DrawBox(const TBox& Box, TColor Color) {
  WithRaster([&](auto& r) {
    r.SetColor(Color);
    r.Box(Moved(Box, FOffset));
  });
}

void TTavikImageBoxCanvas::DrawBoxFilled(const TBox& Box, TColor Color) {
  WithRaster([&](auto& r) {
    r.SetColor(Color);
    r.BoxFilled(Moved(Box, FOffset));
  });
}

void TTavikImageBoxCanvas::DrawBoxFilled(const TBox& Box, TColor Color, float Transparency) {
  // No SetColor here, as the blend works out a separate colour for each pixel.
  WithRaster([&](auto& r) { r.BoxBlended(Moved(Box, FOffset), Color, Transparency); });
}

void TTavikImageBoxCanvas::DrawCircle(TPoint Center, int32_t Radius, TColor Color) {
  WithRaster([&](auto& r) {
    r.SetColor(Color);
    r.Circle(Center.X + FOffset.X, Center.Y + FOffset.Y, Radius);
  });
}

void TTavikImageBoxCanvas::DrawCircleFilled(TPoint Center, int32_t Radius, TColor Color) {
  WithRaster([&](auto& r) {
    r.SetColor(Color);
    r.CircleFilled(Center.X + FOffset.X, Center.Y + FOffset.Y, Radius);
  });
}

void TTavikImageBoxCanvas::DrawPoly(const TPointArray& Poly, bool Connect, TColor Color) {
  // A single point draws nothing, and the test also protects back() and front() from an empty
  // array.
  if (Poly.size() <= 1) return;
  WithRaster([&](auto& r) {
    r.SetColor(Color);
    for (size_t i = 0; i + 1 < Poly.size(); ++i) r.Line(Moved(Poly[i], FOffset), Moved(Poly[i + 1], FOffset));
    if (Connect) r.Line(Moved(Poly.back(), FOffset), Moved(Poly.front(), FOffset));
  });
}

void TTavikImageBoxCanvas::DrawPolyFilled(const TPointArray& Poly, TColor Color) {
  WithRaster([&](auto& r) {
    r.SetColor(Color);
    r.PolyFilled(Poly, FOffset);
  });
}

void TTavikImageBoxCanvas::DrawQuad(const TQuad& Quad, TColor Color) {
  // The corners are listed in order around the quad; another order would make the edges cross.
  DrawPoly({Quad.Top, Quad.Right, Quad.Bottom, Quad.Left}, true, Color);
}

void TTavikImageBoxCanvas::DrawQuadFilled(const TQuad& Quad, TColor Color) {
  DrawPolyFilled({Quad.Top, Quad.Right, Quad.Bottom, Quad.Left}, Color);
}

void TTavikImageBoxCanvas::DrawHeatmap(const TSingleMatrix& Mat) {
  // Has to run before the raster looks up HeatColorTable.
  InitHeatColorTable();
  WithRaster([&](auto& r) { r.Heatmap(Mat, FRect, FOffset); });
}

void TTavikImageBoxCanvas::DrawImage(const TTavikImage& Image, TPoint P) {
  WithRaster([&](auto& r) { r.Image(Image, P, FRect, FOffset); });
}

TTavikTextDrawerBase& TTavikImageBoxCanvas::TextDrawer() { return *FTextDrawer; }

void TTavikImageBoxCanvas::DrawText(const std::string& Text, TPoint Position, TColor Color) {
  // The drawer works in bitmap coordinates, so the position is shifted first; the measuring
  // methods below need no shift.
  FTextDrawer->DrawText(Text, Moved(Position, FOffset), Color);
}

void TTavikImageBoxCanvas::DrawText(const std::string& Text, const TBox& Box, EImageTextAlignSet Alignments,
                                    TColor Color) {
  FTextDrawer->DrawText(Text, Moved(Box, FOffset), Alignments, Color);
}

int32_t TTavikImageBoxCanvas::TextWidth(const std::string& Text) { return FTextDrawer->TextWidth(Text); }
int32_t TTavikImageBoxCanvas::TextHeight(const std::string& Text) { return FTextDrawer->TextHeight(Text); }
TPoint TTavikImageBoxCanvas::TextSize(const std::string& Text) { return FTextDrawer->TextSize(Text); }
