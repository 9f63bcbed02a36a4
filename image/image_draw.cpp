// The drawing primitives of TTavikImage. Every primitive clips to the image:
// nothing is written outside it and no coordinate raises. DrawAlpha 255 picks
// the opaque store, anything lower the blended store; both draw the same
// pixels. Rows are written with FillDWord on the opaque path.
#include <algorithm>
#include <cmath>

#include "geometry/pointarray.h"
#include "geometry/rounding.h"
#include "image/image.h"
#include "image/image_utils.h"

namespace {

// One pixel store, chosen once per primitive.
struct TPixelWriter {
  TTavikImage& Img;
  TColorBGRA Color;
  bool Opaque;

  TPixelWriter(TTavikImage& img) : Img(img), Color(img.GetDrawColorBGRA()), Opaque(img.DrawAlpha == 255) {}

  // 64-bit coordinates: a shape's points may lie past the 32-bit plane.
  void Put(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= Img.Width() || y >= Img.Height()) return;
    TColorBGRA& p = Img.Row(int32_t(y))[x];
    if (Opaque) p = Color;
    else BlendPixel(p, Color);
  }
  // Caller guarantees 0 <= y < Height and 0 <= x1 <= x2 < Width.
  void Row(int32_t y, int32_t x1, int32_t x2) const {
    TColorBGRA* row = Img.Row(y);
    if (Opaque) {
      FillDWord(row + x1, int64_t(x2) - x1 + 1, PixelWord(Color));
      return;
    }
    for (int32_t x = x1; x <= x2; ++x) BlendPixel(row[x], Color);
  }
  // The span rule: a run on a row inside the image, drawn where it overlaps.
  void Span(int32_t y, int32_t x1, int32_t x2) const {
    if (y < 0 || y >= Img.Height() || x2 < 0 || x1 > Img.Width() - 1 || x1 > x2) return;
    Row(y, std::max(x1, 0), std::min(x2, Img.Width() - 1));
  }
};

// The box rule: drawn when it overlaps the image, then clamped to it.
bool ClampBox(const TTavikImage& img, TBox& b) {
  if (b.X1 > b.X2 || b.Y1 > b.Y2 || b.X2 < 0 || b.Y2 < 0 || b.X1 > img.Width() - 1 || b.Y1 > img.Height() - 1)
    return false;
  b = b.Clip(img.Bounds());
  return true;
}

void FilledBox(const TPixelWriter& w, TBox b) {
  if (!ClampBox(w.Img, b)) return;
  for (int32_t y = b.Y1; y <= b.Y2; ++y) w.Row(y, b.X1, b.X2);
}

// The eight boxes around B, in the order the inverted shapes draw them.
void InvertedBox(const TPixelWriter& w, const TBox& B) {
  const int32_t W = w.Img.Width(), H = w.Img.Height();
  const TBox around[8] = {{0, 0, B.X1 - 1, B.Y1 - 1},       {0, B.Y1, B.X1 - 1, B.Y2},
                          {0, B.Y2 + 1, B.X1 - 1, H - 1},   {B.X1, 0, B.X2, B.Y1 - 1},
                          {B.X1, B.Y2 + 1, B.X2, H - 1},    {B.X2 + 1, 0, W - 1, B.Y1 - 1},
                          {B.X2 + 1, B.Y1, W - 1, B.Y2},    {B.X2 + 1, B.Y2 + 1, W - 1, H - 1}};
  for (const TBox& b : around) FilledBox(w, b);
}

// Far beyond what the image can show: a line with more steps than this is
// walked only where it can touch the image (a line from a billion pixels
// away would otherwise take seconds to step through nothing), and a circle
// of a larger radius is drawn over the image's rows and columns instead of
// being stepped around.
int64_t FarBeyond(const TTavikImage& img) { return 4 * (int64_t(img.Width()) + img.Height()) + 64; }

// The steps i of 0..n at which the line a + i * d / n lies within one pixel
// of [0, size - 1] along one axis; false when none does.
bool StepsInside(int64_t a, int64_t d, int64_t n, int64_t size, int64_t& lo, int64_t& hi) {
  const double from = -1.0 - double(a), to = double(size) - double(a);
  if (d == 0) return from <= 0 && 0 <= to;
  double t1 = from * double(n) / double(d), t2 = to * double(n) / double(d);
  if (t1 > t2) std::swap(t1, t2);
  lo = std::max(lo, Floor(t1) - 1);
  hi = std::min(hi, Ceil(t2) + 1);
  return lo <= hi;
}

// The line's digital differential analyser in single precision; Visit gets
// every stepped point, the start included, with its step and the count of
// steps. A line much longer than the image is stepped in double precision
// over the part near the image only; the steps outside it are not visited.
template <class F>
void StepLine(const TTavikImage& img, TPoint a, TPoint b, F&& Visit) {
  // 64-bit differences: the ends may lie anywhere in the 32-bit plane.
  const int64_t dx = int64_t(b.X) - a.X, dy = int64_t(b.Y) - a.Y;
  const int64_t n = std::max(std::abs(dx), std::abs(dy));
  if (n > FarBeyond(img)) {
    int64_t lo = 0, hi = n;
    if (!StepsInside(a.X, dx, n, img.Width(), lo, hi) || !StepsInside(a.Y, dy, n, img.Height(), lo, hi)) return;
    for (int64_t i = lo; i <= hi; ++i)
      Visit(RoundToInt32(double(a.X) + double(dx) * double(i) / double(n)),
            RoundToInt32(double(a.Y) + double(dy) * double(i) / double(n)), i, n);
    return;
  }
  const float sx = n ? float(double(dx) / double(n)) : 0, sy = n ? float(double(dy) / double(n)) : 0;
  float x = float(a.X), y = float(a.Y);
  Visit(RoundToInt32(x), RoundToInt32(y), 0, n);
  for (int64_t i = 1; i <= n; ++i) {
    x += sx;
    y += sy;
    Visit(RoundToInt32(x), RoundToInt32(y), i, n);
  }
}

// How many unit steps of a run from c, at most d, can still meet [0, size):
// toward the far side, and toward 0. Steps beyond those draw nothing.
int64_t StepsAhead(int64_t c, int64_t d, int32_t size) { return std::clamp<int64_t>(size - c, 0, d); }
int64_t StepsBack(int64_t c, int64_t d) { return std::clamp<int64_t>(c + 1, 0, d); }

// Remembers DrawColor and gives element i its automatic colour when it is -1.
template <class F>
void WithAutoColors(TTavikImage& img, size_t count, F&& DrawOne) {
  const TColor saved = img.DrawColor;
  for (size_t i = 0; i < count; ++i) {
    if (saved == -1) img.DrawColor = GetDistinctColor(int32_t(i));
    DrawOne(i);
  }
  img.DrawColor = saved;
}

// The coverage store of the anti-aliased primitives.
void PutCoverage(TTavikImage& img, TColorBGRA color, int32_t x, int32_t y, uint8_t coverage) {
  if (!img.InImage(x, y)) return;
  color.A = coverage;
  BlendPixel(img.Row(y)[x], color);
}

// 255 - Round(v), kept to its low 8 bits; thin lines can overflow the range
// and are clamped to full coverage instead of wrapping.
uint8_t LineCoverage(float v) {
  const int64_t c = 255 - Round(v);
  return uint8_t(std::clamp<int64_t>(c, 0, 255));
}

}  // namespace

TColorBGRA TTavikImage::GetDrawColorBGRA() const {
  const TColor c = DrawColor == -1 ? DistinctColors[0] : DrawColor;
  TColorBGRA p = ColorToBGRA(c);
  p.A = DrawAlpha;
  return p;
}

void TTavikImage::DrawTPA(const TPointArray& TPA) {
  const TPixelWriter w(*this);
  for (const TPoint& p : TPA) w.Put(p.X, p.Y);
}

void TTavikImage::DrawATPA(const T2DPointArray& ATPA) {
  WithAutoColors(*this, ATPA.size(), [&](size_t i) { DrawTPA(ATPA[i]); });
}

void TTavikImage::DrawLine(TPoint Start, TPoint Stop) {
  const TPixelWriter w(*this);
  StepLine(*this, Start, Stop, [&](int32_t x, int32_t y, int64_t, int64_t) { w.Put(x, y); });
}

void TTavikImage::DrawLineGap(TPoint Start, TPoint Stop, int32_t GapSize) {
  const TPixelWriter w(*this);
  // After the start, GapSize + 1 points are drawn and GapSize passed over,
  // over and over; the phase follows from the step, so a clipped walk that
  // begins late keeps the pattern. The end is drawn once more at the end.
  const int64_t period = GapSize > 0 ? 2 * int64_t(GapSize) + 1 : 1;
  StepLine(*this, Start, Stop, [&](int32_t x, int32_t y, int64_t step, int64_t n) {
    if (step == 0 || GapSize <= 0 || (step - 1) % period <= GapSize) w.Put(x, y);
    if (step == n) w.Put(x, y);
  });
}

void TTavikImage::DrawCrosshairs(TPoint ACenter, int32_t Size) {
  const int64_t s = Size <= 0 ? 1 : Size, x = ACenter.X, y = ACenter.Y;
  DrawLine({int32_t(x - StepsBack(x, s)), ACenter.Y}, {int32_t(x + StepsAhead(x, s, FWidth)), ACenter.Y});
  DrawLine({ACenter.X, int32_t(y - StepsBack(y, s))}, {ACenter.X, int32_t(y + StepsAhead(y, s, FHeight))});
}

void TTavikImage::DrawCross(TPoint ACenter, int32_t Radius) {
  const int64_t d = std::max<int64_t>(1, int64_t(std::nearbyint(Radius * 0.5L * std::sqrt(2.0L))));
  const int64_t x = ACenter.X, y = ACenter.Y;
  // Each half of a diagonal steps one pixel on both axes: it is cut where it
  // has left the image on either of them, which keeps its pixels.
  const int64_t xAhead = StepsAhead(x, d, FWidth), xBack = StepsBack(x, d);
  const int64_t yAhead = StepsAhead(y, d, FHeight), yBack = StepsBack(y, d);
  auto at = [&](int64_t kx, int64_t ky) { return TPoint{int32_t(x + kx), int32_t(y + ky)}; };
  const int64_t upLeft = std::min(xBack, yBack), downRight = std::min(xAhead, yAhead);
  const int64_t upRight = std::min(xAhead, yBack), downLeft = std::min(xBack, yAhead);
  DrawLine(at(-upLeft, -upLeft), at(downRight, downRight));
  DrawLine(at(upRight, -upRight), at(-downLeft, downLeft));
}

void TTavikImage::DrawBox(const TBox& B) {
  TBox b = B;
  if (!ClampBox(*this, b)) return;
  const TPixelWriter w(*this);
  w.Row(b.Y1, b.X1, b.X2);
  if (b.Y2 != b.Y1) w.Row(b.Y2, b.X1, b.X2);
  for (int32_t y = b.Y1 + 1; y < b.Y2; ++y) {
    w.Put(b.X1, y);
    if (b.X2 != b.X1) w.Put(b.X2, y);
  }
}

void TTavikImage::DrawBoxFilled(const TBox& B) { FilledBox(TPixelWriter(*this), B); }

void TTavikImage::DrawBoxInverted(const TBox& B) { InvertedBox(TPixelWriter(*this), B); }

template <class F>
void TTavikImage::DrawInvertedShape(TBox B, F&& Inside) {
  B = B.Clip(Bounds());
  const TPixelWriter w(*this);
  InvertedBox(w, B);
  for (int32_t y = B.Y1; y <= B.Y2; ++y)
    for (int32_t x = B.X1; x <= B.X2; ++x)
      if (!Inside(TPoint{x, y})) w.Put(x, y);
}

void TTavikImage::DrawPolygon(const TPolygon& Points) {
  if (Points.size() < 3) return;
  // Each edge without its last point, which the next edge starts with: the
  // points of Connect, drawn as they are stepped instead of collected.
  const TPixelWriter w(*this);
  for (size_t i = 0; i < Points.size(); ++i)
    StepLine(*this, Points[i], Points[(i + 1) % Points.size()], [&](int32_t x, int32_t y, int64_t step, int64_t n) {
      if (step < n) w.Put(x, y);
    });
}

void TTavikImage::DrawPolygonFilled(const TPolygon& Points) {
  if (Points.size() < 3) return;
  TPointArray p = Points;
  if (!(p.back() == p.front())) p.push_back(p.front());
  const TPixelWriter w(*this);
  std::vector<double> xs;
  // Crossings beyond the image are drawn from its edge; kept there, they
  // also stay inside the 32-bit range.
  auto clamped = [this](double x) { return RoundToInt32(std::clamp<double>(x, -1, FWidth)); };
  for (int32_t y = 0; y < FHeight; ++y) {
    xs.clear();
    for (size_t j = 0; j + 1 < p.size(); ++j) {
      const TPoint a = p[j], b = p[j + 1];
      if ((a.Y <= y && y < b.Y) || (b.Y <= y && y < a.Y))
        xs.push_back(double(int64_t(y) - a.Y) * (double(b.X) - a.X) / (double(b.Y) - a.Y) + a.X);
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) w.Span(y, clamped(xs[k]), clamped(xs[k + 1]));
  }
}

void TTavikImage::DrawPolygonInverted(const TPolygon& Points) {
  if (Points.size() < 3) return;
  DrawInvertedShape(Points.Bounds(), [&](TPoint p) { return Points.Contains(p); });
}

void TTavikImage::DrawQuad(const TQuad& Quad) { DrawPolygon(TPolygon{Quad.Top, Quad.Right, Quad.Bottom, Quad.Left}); }

void TTavikImage::DrawQuadFilled(const TQuad& Quad) {
  DrawPolygonFilled(TPolygon{Quad.Top, Quad.Right, Quad.Bottom, Quad.Left});
}

void TTavikImage::DrawQuadInverted(const TQuad& Quad) {
  DrawInvertedShape(Quad.Bounds(), [&](TPoint p) { return Quad.Contains(p); });
}

void TTavikImage::DrawCircle(TPoint ACenter, int32_t Radius) {
  if (Radius <= 0) return;
  const TPixelWriter w(*this);
  const int64_t X = ACenter.X, Y = ACenter.Y;
  auto put = [&w](int64_t x, int64_t y) { w.Put(x, y); };
  if (Radius > FarBeyond(*this)) {
    // Only where the ring crosses the image: once per row and once per
    // column, which leaves no gap on a ring this much larger than the image.
    const int64_t r2 = int64_t(Radius) * Radius;
    auto reach = [r2](int64_t d) { return int64_t(std::nearbyint(std::sqrt(static_cast<long double>(r2 - d * d)))); };
    for (int32_t y = 0; y < FHeight; ++y)
      if (const int64_t d = y - Y; std::abs(d) <= Radius) {
        put(X - reach(d), y);
        put(X + reach(d), y);
      }
    for (int32_t x = 0; x < FWidth; ++x)
      if (const int64_t d = x - X; std::abs(d) <= Radius) {
        put(x, Y - reach(d));
        put(x, Y + reach(d));
      }
    return;
  }
  int64_t x = -Radius, y = 0, err = 2 - 2 * int64_t(Radius);
  while (x < 0) {
    put(X - x, Y + y);
    put(X - y, Y - x);
    put(X + x, Y - y);
    put(X + y, Y + x);
    const int64_t r = err;
    if (r <= y) err += ++y * 2 + 1;
    if (r > x || err > y) err += ++x * 2 + 1;
  }
}

void TTavikImage::DrawCircleFilled(TPoint ACenter, int32_t Radius) {
  if (Radius <= 0) return;
  const TPixelWriter w(*this);
  const int64_t X = ACenter.X, Y = ACenter.Y;
  auto span = [&](int64_t y, int64_t x1, int64_t x2) {
    if (y < 0 || y >= FHeight) return;
    w.Span(int32_t(y), int32_t(std::max<int64_t>(x1, -1)), int32_t(std::min<int64_t>(x2, FWidth)));
  };
  if (Radius > FarBeyond(*this)) {
    // Row by row over the image only.
    const int64_t r2 = int64_t(Radius) * Radius;
    for (int32_t y = 0; y < FHeight; ++y)
      if (const int64_t d = y - Y; std::abs(d) <= Radius) {
        const int64_t half = int64_t(std::sqrt(static_cast<long double>(r2 - d * d)));
        span(y, X - half, X + half);
      }
    return;
  }
  span(Y, X - Radius, X + Radius);
  // Row Y is drawn; the rows above and below start one row away.
  int64_t x = -Radius, y = 1, prevY = 0, err = 2 - 2 * int64_t(Radius);
  while (x < 0) {
    if (y != prevY && y > 0) {
      span(Y + y, X + x, X - x);
      span(Y - y, X + x, X - x);
    }
    prevY = y;
    const int64_t r = err;
    if (r <= y) err += ++y * 2 + 1;
    if (r > x || err > y) err += ++x * 2 + 1;
  }
}

void TTavikImage::DrawCircleInverted(TPoint ACenter, int32_t Radius) {
  if (Radius <= 0) return;
  const int64_t X = ACenter.X, Y = ACenter.Y;
  const int64_t r2 = int64_t(Radius) * Radius;
  auto side = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  DrawInvertedShape({side(X - Radius), side(Y - Radius), side(X + Radius), side(Y + Radius)}, [&](TPoint p) {
    return (p.X - X) * (p.X - X) + (p.Y - Y) * (p.Y - Y) <= r2;
  });
}

void TTavikImage::DrawBoxArray(const TBoxArray& Boxes, bool Filled) {
  WithAutoColors(*this, Boxes.size(), [&](size_t i) { Filled ? DrawBoxFilled(Boxes[i]) : DrawBox(Boxes[i]); });
}

void TTavikImage::DrawQuadArray(const TQuadArray& Quads, bool Filled) {
  WithAutoColors(*this, Quads.size(), [&](size_t i) { Filled ? DrawQuadFilled(Quads[i]) : DrawQuad(Quads[i]); });
}

void TTavikImage::DrawPolygonArray(const TPolygonArray& Polygons, bool Filled) {
  WithAutoColors(*this, Polygons.size(),
                 [&](size_t i) { Filled ? DrawPolygonFilled(Polygons[i]) : DrawPolygon(Polygons[i]); });
}

void TTavikImage::DrawCircleArray(const TPointArray& Centers, int32_t Radius, bool Filled) {
  WithAutoColors(*this, Centers.size(),
                 [&](size_t i) { Filled ? DrawCircleFilled(Centers[i], Radius) : DrawCircle(Centers[i], Radius); });
}

void TTavikImage::DrawCrossArray(const TPointArray& Points, int32_t Radius) {
  WithAutoColors(*this, Points.size(), [&](size_t i) { DrawCross(Points[i], Radius); });
}

void TTavikImage::DrawImageRule(const TColorBGRA* Src, int32_t SrcW, int32_t SrcH, TPoint Position, bool Opaque) {
  const int32_t x1 = int32_t(std::clamp<int64_t>(-int64_t(Position.X), 0, SrcW));
  const int32_t y1 = int32_t(std::clamp<int64_t>(-int64_t(Position.Y), 0, SrcH));
  const int32_t x2 = int32_t(std::clamp<int64_t>(int64_t(FWidth) - Position.X, 0, SrcW));
  const int32_t y2 = int32_t(std::clamp<int64_t>(int64_t(FHeight) - Position.Y, 0, SrcH));
  for (int32_t j = y1; j < y2; ++j) {
    const TColorBGRA* s = Src + int64_t(j) * SrcW;
    TColorBGRA* d = FRowTable[Position.Y + j] + Position.X;
    for (int32_t i = x1; i < x2; ++i) {
      if (s[i].A == 0) continue;
      TColorBGRA c = s[i];
      if (Opaque) {
        c.A = 255;
        d[i] = c;
      } else {
        c.A = DrawAlpha;
        BlendPixel(d[i], c);
      }
    }
  }
}

void TTavikImage::DrawImage(const TTavikImage& Image, TPoint Position) {
  if (!Image.FData || !FData) return;
  DrawImageRule(Image.FData, Image.FWidth, Image.FHeight, Position, DrawAlpha == 255);
}

void TTavikImage::DrawHSLCircle(TPoint ACenter, int32_t Radius) {
  // A wheel without a radius has no pixel whose saturation is defined.
  if (Radius <= 0) return;
  const int64_t X = ACenter.X, Y = ACenter.Y;
  const int32_t x1 = int32_t(std::max<int64_t>(X - Radius, 0)), y1 = int32_t(std::max<int64_t>(Y - Radius, 0));
  const int32_t x2 = int32_t(std::min<int64_t>(X + Radius, FWidth - 1));
  const int32_t y2 = int32_t(std::min<int64_t>(Y + Radius, FHeight - 1));
  for (int32_t y = y1; y <= y2; ++y)
    for (int32_t x = x1; x <= x2; ++x) {
      const long double dx = x - X, dy = y - Y;
      const TColorHSL hsl{float(std::atan2(dy, dx) * 180 / M_PIl), float(std::hypot(dx, dy) / Radius * 100), 50};
      if (hsl.S < 100) SetPixel(x, y, hsl.ToColor());
    }
}

void TTavikImage::DrawLineAA(TPoint Start, TPoint Stop, float Thickness) {
  const TColorBGRA color = GetDrawColorBGRA();
  // A line far longer than the image is cut to the part near it (its
  // thickness beyond), so that the walk and its differences stay small.
  {
    const int64_t dx = int64_t(Stop.X) - Start.X, dy = int64_t(Stop.Y) - Start.Y;
    const int64_t n = std::max(std::abs(dx), std::abs(dy));
    if (n > FarBeyond(*this)) {
      const int64_t margin = int64_t(std::min<float>(std::fabs(Thickness), float(FWidth + FHeight))) + 2;
      int64_t lo = 0, hi = n;
      if (!StepsInside(Start.X + margin, dx, n, FWidth + 2 * margin, lo, hi) ||
          !StepsInside(Start.Y + margin, dy, n, FHeight + 2 * margin, lo, hi))
        return;
      auto at = [&](int64_t i) {
        return TPoint{RoundToInt32(double(Start.X) + double(dx) * double(i) / double(n)),
                      RoundToInt32(double(Start.Y) + double(dy) * double(i) / double(n))};
      };
      const TPoint a = at(lo), b = at(hi);
      Start = a;
      Stop = b;
    }
  }
  int32_t x0 = Start.X, y0 = Start.Y;
  const int32_t x1 = Stop.X, y1 = Stop.Y;
  const int32_t dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int32_t dy = std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  float err = float(dx - dy);
  const float ed = dx + dy == 0 ? 1 : float(std::sqrt(double(dx) * dx + double(dy) * dy));
  const float w = (Thickness + 1) / 2;
  auto plot = [&](int32_t x, int32_t y, float v) { PutCoverage(*this, color, x, y, LineCoverage(v)); };
  for (;;) {
    plot(x0, y0, std::max(0.0f, 255 * (std::fabs(err - dx + dy) / ed - w + 1)));
    float e2 = err;
    int32_t x2 = x0;
    if (2 * e2 >= -dx) {
      float e = e2 + dy;
      int32_t y2 = y0;
      while (e < ed * w && (y1 != y2 || dx > dy)) {
        y2 += sy;
        plot(x0, y2, std::max(0.0f, 255 * (std::fabs(e) / ed - w + 1)));
        e += dx;
      }
      if (x0 == x1) break;
      e2 = err;
      err -= dy;
      x0 += sx;
    }
    if (2 * e2 <= dy) {
      float e = dx - e2;
      while (e < ed * w && (x1 != x2 || dx < dy)) {
        x2 += sx;
        plot(x2, y0, std::max(0.0f, 255 * (std::fabs(e) / ed - w + 1)));
        e += dy;
      }
      if (y0 == y1) break;
      err += dx;
      y0 += sy;
    }
  }
}

void TTavikImage::DrawEllipseAA(TPoint ACenter, int32_t XRadius, int32_t YRadius, float Thickness) {
  // The walk steps a pixel at a time in single precision: past 2^24 a step
  // no longer changes a coordinate, and the walk would never end.
  constexpr int64_t MaxRadius = int64_t(1) << 24;
  if (std::abs(int64_t(XRadius)) > MaxRadius || std::abs(int64_t(YRadius)) > MaxRadius)
    RaiseTavikException("DrawEllipseAA: Invalid size (radii %d, %d; at most %d)", XRadius, YRadius, MaxRadius);
  const TColorBGRA color = GetDrawColorBGRA();
  auto plot = [&](float x, float y, float v) {
    PutCoverage(*this, color, int32_t(Round(x)), int32_t(Round(y)), uint8_t(255 - (Round(v) & 255)));
  };
  auto fill = [&](float x, float y) { PutCoverage(*this, color, int32_t(Round(x)), int32_t(Round(y)), 255); };

  float x0 = float(int64_t(ACenter.X) - XRadius), y0 = float(int64_t(ACenter.Y) - YRadius);
  float x1 = float(int64_t(ACenter.X) + XRadius), y1 = float(int64_t(ACenter.Y) + YRadius);
  float th = Thickness;
  const float a = std::fabs(x1 - x0), b = std::fabs(y1 - y0);
  if (a == 0 || b == 0) return;
  const float b1 = float(int64_t(b) & 1);
  float a2 = a - 2 * th, b2 = b - 2 * th;
  float dx = 4 * (a - 1) * b * b, dy = 4 * (b1 - 1) * a * a;
  float i = a + b2, err = b1 * a * a;
  if ((th - 1) * (2 * b - th) > a * a) b2 = std::sqrt(a * (b - a) * i * a2) / (a - th);
  if ((th - 1) * (2 * a - th) > b * b) {
    a2 = std::sqrt(b * (a - b) * i * b2) / (b - th);
    th = (a - a2) / 2;
  }
  if (x0 > x1) {
    x0 = x1;
    x1 += a;
  }
  y0 = std::min(y0, y1);
  if (b2 <= 0) th = a;
  float e2 = th - std::floor(th);
  th = x0 + th - e2;
  float dx2 = 4 * (a2 + 2 * e2 - 1) * b2 * b2, dy2 = 4 * (b1 - 1) * a2 * a2;
  e2 = dx2 * e2;
  y0 += float((int64_t(b) + 1) / 2);
  y1 = y0 - b1;
  const float A = 8 * a * a, B1 = 8 * b * b, A2 = 8 * a2 * a2, B2 = 8 * b2 * b2;
  do {
    // Outer edge.
    for (;;) {
      if (!(err >= 0 && x0 <= x1)) {
        i = x0;
        break;
      }
      i = std::min(dx, dy);
      float ed = std::max(dx, dy);
      if (y0 == y1 + 1 && 2 * err > dx && A > B1) ed = A / 4;
      else ed += 2 * ed * i * i / (i * i + 4 * ed * ed + 1) + 1;
      const float v = 255 * err / ed;
      plot(x0, y0, v);
      plot(x0, y1, v);
      plot(x1, y0, v);
      plot(x1, y1, v);
      if (err + dy + A < dx) {
        i = x0 + 1;
        break;
      }
      x0 += 1;
      x1 -= 1;
      err -= dx;
      dx -= B1;
    }
    // Fill between the edges.
    for (; i < th && 2 * i <= x0 + x1; i += 1) {
      fill(i, y0);
      fill(x0 + x1 - i, y0);
      fill(i, y1);
      fill(x0 + x1 - i, y1);
    }
    // Inner edge.
    while (e2 > 0 && x0 + x1 >= 2 * th) {
      i = std::min(dx2, dy2);
      float ed = std::max(dx2, dy2);
      if (y0 == y1 + 1 && 2 * e2 > dx2 && A2 > B2) ed = A2 / 4;
      else ed += 2 * ed * i * i / (i * i + 4 * ed * ed);
      const float v = 255 - 255 * e2 / ed;
      plot(th, y0, v);
      plot(x0 + x1 - th, y0, v);
      plot(th, y1, v);
      plot(x0 + x1 - th, y1, v);
      if (e2 + dy2 + A2 < dx2) break;
      th += 1;
      e2 -= dx2;
      dx2 -= B2;
    }
    y0 += 1;
    y1 -= 1;
    dy += A;
    err += dy;
    dy2 += A2;
    e2 += dy2;
  } while (x0 < x1);
  while (y0 - y1 <= b) {
    const float v = 255 * 4 * err / B1;
    plot(x0, y0, v);
    plot(x1, y0, v);
    plot(x0, y1, v);
    plot(x1, y1, v);
    y0 += 1;
    y1 -= 1;
    dy += A;
    err += dy;
  }
}

void TTavikImage::DrawCircleAA(TPoint ACenter, int32_t Radius, float Thickness) {
  DrawEllipseAA(ACenter, Radius, Radius, Thickness);
}
