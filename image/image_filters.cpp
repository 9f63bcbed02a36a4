// Point filters, edge and blur filters, global and local thresholds and colour
// replacement. Every filter except the replacements returns a new image of the
// source's size (opaque black where nothing is written) and leaves the source
// unchanged; the replacements change the image in place.
#include <algorithm>
#include <cmath>

#include "core/base.h"
#include "geometry/rounding.h"
#include "image/colormath_distance.h"
#include "image/image.h"
#include "image/image_filters.h"
#include "image/image_utils.h"

namespace {

constexpr TColorBGRA WHITE_PIXEL{255, 255, 255, 255};
constexpr TColorBGRA BLACK_PIXEL{0, 0, 0, 255};

std::unique_ptr<TTavikImage> SameSize(const TTavikImage& src) { return std::make_unique<TTavikImage>(src.Width(), src.Height()); }

int64_t PixelCount(const TTavikImage& img) { return img.Data() ? int64_t(img.Width()) * img.Height() : 0; }

// Applies F to each pixel of src, writing the result into a new image.
template <class F>
std::unique_ptr<TTavikImage> MapPixels(const TTavikImage& src, F&& f) {
  auto res = SameSize(src);
  const int64_t n = PixelCount(src);
  const TColorBGRA* s = src.Data();
  TColorBGRA* d = res->Data();
  for (int64_t i = 0; i < n; ++i) d[i] = f(s[i]);
  return res;
}

uint8_t GreyOf(TColorBGRA p) { return uint8_t(std::nearbyint(p.R * 0.299L + p.G * 0.587L + p.B * 0.114L)); }

void CheckOddRadius(const char* what, int32_t radius) {
  if (radius < 1 || radius % 2 == 0) RaiseTavikException(what, radius);
}

// The clipped window of the box blur and the adaptive thresholds.
struct TWindow {
  int32_t X1, Y1, X2, Y2;
  int64_t Count() const { return int64_t(X2 - X1 + 1) * (Y2 - Y1 + 1); }
};
TWindow WindowAt(int32_t x, int32_t y, int32_t half, int32_t w, int32_t h) {
  return {std::max(x - half, 0), std::max(y - half, 0), std::min(x + half, w - 1), std::min(y + half, h - 1)};
}

// One pass of the Gaussian approximation, from A into B with radius r, as
// running sums along rows and then columns. Steps whose index would leave the
// channel array are skipped whole.
void BoxPass(std::vector<uint8_t>& a, std::vector<uint8_t>& b, int32_t w, int32_t h, int32_t r) {
  b = a;
  const double iarr = 1.0 / (r + r + 1);
  const int64_t size = int64_t(b.size());
  auto valid = [size](int64_t i) { return i >= 0 && i < size; };
  auto store = [](double v) { return uint8_t(std::clamp<int64_t>(Round(v), 0, 255)); };
  // One running sum along a line of n values from `in` to `out`, starting at
  // index start with the given stride between neighbours.
  auto run = [&](const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int64_t start, int64_t stride, int32_t n) {
    int64_t ti = start, li = start, ri = start + int64_t(r) * stride;
    const double fv = in[start], lv = in[start + int64_t(n - 1) * stride];
    double val = (r + 1) * fv;
    for (int32_t j = 0; j < r; ++j)
      if (valid(start + int64_t(j) * stride)) val += in[start + int64_t(j) * stride];
    for (int32_t j = 0; j <= r; ++j) {
      if (!valid(ri) || !valid(ti)) continue;
      val += in[ri] - fv;
      out[ti] = store(val * iarr);
      ri += stride;
      ti += stride;
    }
    for (int32_t j = 0; j < n - 2 * r - 1; ++j) {
      if (!valid(ri) || !valid(li) || !valid(ti)) continue;
      val += in[ri] - double(in[li]);
      out[ti] = store(val * iarr);
      ri += stride;
      li += stride;
      ti += stride;
    }
    for (int32_t j = 0; j < r; ++j) {
      if (!valid(li) || !valid(ti)) continue;
      val += lv - in[li];
      out[ti] = store(val * iarr);
      li += stride;
      ti += stride;
    }
  };
  for (int32_t y = 0; y < h; ++y) run(b, a, int64_t(y) * w, 1, w);
  if (h < 2 * r + 1) {
    for (int32_t x = 0; x < w; ++x) run(a, b, x, w, h);
    return;
  }
  // Every index of a column is then valid: the same sums, row by row over all
  // columns at once, which reads memory in order instead of by stride.
  std::vector<double> val(size_t(w), 0);
  const uint8_t* first = a.data();
  const uint8_t* last = a.data() + int64_t(h - 1) * w;
  for (int32_t x = 0; x < w; ++x) val[x] = (r + 1) * double(first[x]);
  for (int32_t j = 0; j < r; ++j)
    for (int32_t x = 0; x < w; ++x) val[x] += a[int64_t(j) * w + x];
  for (int32_t t = 0; t < h; ++t) {
    const uint8_t* add = t < h - r ? a.data() + int64_t(t + r) * w : last;
    const uint8_t* sub = t <= r ? first : a.data() + int64_t(t - r - 1) * w;
    uint8_t* out = b.data() + int64_t(t) * w;
    for (int32_t x = 0; x < w; ++x) {
      val[x] += add[x] - double(sub[x]);
      out[x] = store(val[x] * iarr);
    }
  }
}

std::unique_ptr<TTavikImage> BoxBlur(const TTavikImage& src, int32_t radius) {
  CheckOddRadius("Blur: Radius(%d) must be odd (1,3,5 etc).", radius);
  auto res = SameSize(src);
  const int32_t w = src.Width(), h = src.Height(), half = radius / 2;
  if (PixelCount(src) == 0) return res;
  if (radius >= 9) {
    const TTavikIntegralImageRGB ii = TTavikIntegralImageRGB::Create(src);
    for (int32_t y = 0; y < h; ++y) {
      TColorBGRA* d = res->Row(y);
      for (int32_t x = 0; x < w; ++x) {
        const TWindow win = WindowAt(x, y, half, w, h);
        int64_t r, g, b;
        ii.Query(win.X1, win.Y1, win.X2, win.Y2, r, g, b);
        const int64_t n = win.Count();
        d[x] = {uint8_t(b / n), uint8_t(g / n), uint8_t(r / n), 255};
      }
    }
    return res;
  }
  for (int32_t y = 0; y < h; ++y) {
    TColorBGRA* d = res->Row(y);
    for (int32_t x = 0; x < w; ++x) {
      const TWindow win = WindowAt(x, y, half, w, h);
      int64_t r = 0, g = 0, b = 0;
      for (int32_t yy = win.Y1; yy <= win.Y2; ++yy) {
        const TColorBGRA* s = src.Row(yy);
        for (int32_t xx = win.X1; xx <= win.X2; ++xx) {
          r += s[xx].R;
          g += s[xx].G;
          b += s[xx].B;
        }
      }
      const int64_t n = win.Count();
      d[x] = {uint8_t(b / n), uint8_t(g / n), uint8_t(r / n), 255};
    }
  }
  return res;
}

std::unique_ptr<TTavikImage> GaussBlur(const TTavikImage& src, int32_t sigma) {
  TByteArray ch[3];
  src.SplitChannels(ch[0], ch[1], ch[2]);
  const int32_t w = src.Width(), h = src.Height();
  auto res = std::make_unique<TTavikImage>();
  if (PixelCount(src) == 0) {
    res->SetSize(w, h);
    return res;
  }
  const double s2 = double(sigma) * sigma;
  const double ideal = std::sqrt(12 * s2 / 3 + 1);
  int64_t wl = Floor(ideal);
  if (wl % 2 == 0) --wl;
  const int64_t wu = wl + 2;
  const int64_t m = Round((12 * s2 - 3.0 * wl * wl - 12.0 * wl - 9) / (-4.0 * wl - 4));
  for (TByteArray& s : ch) {
    TByteArray t(s.size());
    for (int pass = 0; pass < 3; ++pass) {
      // A box wider than the image averages it whole, as the widest box that
      // fits does: the radius is bounded by the image, not by the sigma.
      const int32_t r = int32_t(std::min<int64_t>(((pass < m ? wl : wu) - 1) / 2, std::max(w, h)));
      // Passes alternate S -> T, T -> S, S -> T.
      if (pass == 1) BoxPass(t, s, w, h, r);
      else BoxPass(s, t, w, h, r);
    }
    s = std::move(t);
  }
  res->FromChannels(ch[0], ch[1], ch[2], w, h);
  return res;
}

enum class EAdaptive { MEAN, SAUVOLA };

std::unique_ptr<TTavikImage> AdaptiveThreshold(const TTavikImage& src, bool invert, int32_t radius, double c,
                                               EAdaptive kind) {
  CheckOddRadius("ThresholdAdaptive: Radius(%d) must be odd and not negative (1,3,5 etc).", radius);
  auto res = SameSize(src);
  if (PixelCount(src) == 0) return res;
  const int32_t w = src.Width(), h = src.Height(), half = radius / 2;
  const TByteMatrix grey = src.ToGreyMatrix();
  const TTavikIntegralImageF ii = TTavikIntegralImageF::Create(grey);
  for (int32_t y = 0; y < h; ++y) {
    TColorBGRA* d = res->Row(y);
    for (int32_t x = 0; x < w; ++x) {
      const TWindow win = WindowAt(x, y, half, w, h);
      double sum, sqr;
      ii.Query(win.X1, win.Y1, win.X2, win.Y2, sum, sqr);
      const double n = double(win.Count()), mean = sum / n;
      double t;
      if (kind == EAdaptive::MEAN) {
        t = mean - c;
      } else {
        const double sd = std::sqrt(std::max(0.0, sqr / n - mean * mean));
        t = ((sd * 0.0078125 - 1) * c + 1) * mean;
      }
      const double v = grey[y][x];
      if (invert ? t >= v : t <= v) d[x] = WHITE_PIXEL;
    }
  }
  return res;
}

}  // namespace

TTavikIntegralImageRGB TTavikIntegralImageRGB::Create(const TTavikImage& Image) {
  TTavikIntegralImageRGB res;
  const int32_t w = Image.Width(), h = Image.Height();
  if (PixelCount(Image) == 0) return res;
  res.Data.assign(h, std::vector<TData>(w));
  for (int32_t y = 0; y < h; ++y) {
    const TColorBGRA* s = Image.Row(y);
    int64_t r = 0, g = 0, b = 0;
    for (int32_t x = 0; x < w; ++x) {
      r += s[x].R;
      g += s[x].G;
      b += s[x].B;
      const TData above = y ? res.Data[y - 1][x] : TData{};
      res.Data[y][x] = {r + above.R, g + above.G, b + above.B};
    }
  }
  return res;
}

void TTavikIntegralImageRGB::Query(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int64_t& R, int64_t& G,
                                   int64_t& B) const {
  TData s = Data[Y2][X2];
  auto sub = [&](const TData& d) { s = {s.R - d.R, s.G - d.G, s.B - d.B}; };
  if (Y1 > 0) sub(Data[Y1 - 1][X2]);
  if (X1 > 0) sub(Data[Y2][X1 - 1]);
  if (X1 > 0 && Y1 > 0) s = {s.R + Data[Y1 - 1][X1 - 1].R, s.G + Data[Y1 - 1][X1 - 1].G, s.B + Data[Y1 - 1][X1 - 1].B};
  R = s.R;
  G = s.G;
  B = s.B;
}

std::unique_ptr<TTavikImage> TTavikImage::GreyScale() const {
  return MapPixels(*this, [](TColorBGRA p) {
    const uint8_t g = GreyOf(p);
    return TColorBGRA{g, g, g, 255};
  });
}

std::unique_ptr<TTavikImage> TTavikImage::Brightness(int32_t Value) const {
  auto adj = [Value](uint8_t c) { return uint8_t(std::clamp<int64_t>(int64_t(c) + Value, 0, 255)); };
  return MapPixels(*this, [&](TColorBGRA p) { return TColorBGRA{adj(p.B), adj(p.G), adj(p.R), 255}; });
}

std::unique_ptr<TTavikImage> TTavikImage::Invert() const {
  return MapPixels(*this, [](TColorBGRA p) {
    return TColorBGRA{uint8_t(255 - p.B), uint8_t(255 - p.G), uint8_t(255 - p.R), 255};
  });
}

std::unique_ptr<TTavikImage> TTavikImage::Posterize(int32_t Value) const {
  if (Value < 1 || Value > 255) RaiseTavikException("TTavikImage.Posterize: Value(%d) out of range[1..255]", Value);
  auto post = [Value](uint8_t c) { return uint8_t(std::min<int64_t>(Round(double(c) / Value) * Value, 255)); };
  return MapPixels(*this, [&](TColorBGRA p) { return TColorBGRA{post(p.B), post(p.G), post(p.R), 255}; });
}

std::unique_ptr<TTavikImage> TTavikImage::Enhance(uint8_t Enchantment, float C) const {
  const float limit = 127 * C;
  auto enh = [&](uint8_t c) {
    return c > limit ? uint8_t(std::min(c + Enchantment, 255)) : uint8_t(std::max(c - Enchantment, 0));
  };
  return MapPixels(*this, [&](TColorBGRA p) { return TColorBGRA{enh(p.B), enh(p.G), enh(p.R), 255}; });
}

std::unique_ptr<TTavikImage> TTavikImage::Sobel() const {
  auto res = SameSize(*this);
  if (FWidth < 3 || FHeight < 3) return res;
  const TByteMatrix g = ToGreyMatrix();
  for (int32_t y = 1; y < FHeight - 1; ++y)
    for (int32_t x = 1; x < FWidth - 1; ++x) {
      const int gx = -g[y - 1][x - 1] + g[y - 1][x + 1] - 2 * g[y][x - 1] + 2 * g[y][x + 1] - g[y + 1][x - 1] + g[y + 1][x + 1];
      const int gy = -g[y - 1][x - 1] - 2 * g[y - 1][x] - g[y - 1][x + 1] + g[y + 1][x - 1] + 2 * g[y + 1][x] + g[y + 1][x + 1];
      const uint8_t m = uint8_t(std::min<int64_t>(int64_t(std::sqrt((long double)(gx * gx + gy * gy))), 255));
      res->Row(y)[x] = {m, m, m, 255};
    }
  return res;
}

std::unique_ptr<TTavikImage> TTavikImage::Blur(EImageBlurAlgo Algo, int32_t Radius) const {
  switch (Algo) {
    case EImageBlurAlgo::BOX: return BoxBlur(*this, Radius);
    case EImageBlurAlgo::GAUSS: return GaussBlur(*this, Radius);
  }
  return nullptr;
}

std::unique_ptr<TTavikImage> TTavikImage::Convolute(const TDoubleMatrix& Matrix) const {
  auto res = SameSize(*this);
  if (Matrix.empty() || Matrix[0].empty() || PixelCount(*this) == 0) return res;
  const int32_t mh = int32_t(Matrix.size()), mw = int32_t(Matrix[0].size());
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) {
      double r = 0, g = 0, b = 0;
      for (int32_t k = 0; k < mh; ++k) {
        const TColorBGRA* row = FRowTable[std::clamp(y + k - mh / 2, 0, FHeight - 1)];
        for (int32_t l = 0; l < mw && l < int32_t(Matrix[k].size()); ++l) {
          const TColorBGRA p = row[std::clamp(x + l - mw / 2, 0, FWidth - 1)];
          const double m = Matrix[k][l];
          r += p.R * m;
          g += p.G * m;
          b += p.B * m;
        }
      }
      // The low 8 bits of the rounded sum: no clamping.
      res->Row(y)[x] = {uint8_t(Round(b)), uint8_t(Round(g)), uint8_t(Round(r)), 255};
    }
  return res;
}

std::unique_ptr<TTavikImage> TTavikImage::Threshold(bool Invert, int32_t C) const {
  auto res = GreyScale();
  const int64_t n = PixelCount(*res);
  if (n == 0) return res;
  TColorBGRA* d = res->Data();
  int64_t hist[256] = {};
  for (int64_t i = 0; i < n; ++i) ++hist[d[i].R];
  float p[256];
  float muT = 0;
  for (int i = 0; i < 256; ++i) {
    p[i] = float(hist[i]) / float(n);
    muT += float(i + 1) * p[i];
  }
  int best = 0;
  float bestS = 0, omega = 0, mu = 0;
  for (int k = 0; k < 256; ++k) {
    if (k > 0) {
      omega += p[k - 1];
      mu += float(k) * p[k - 1];
    }
    const float q = omega * (1 - omega);
    const float s = q > 0 ? (muT * omega - mu) * (muT * omega - mu) / q : 0;
    if (s > bestS) {
      bestS = s;
      best = k;
    }
  }
  const int t = best - C;
  for (int64_t i = 0; i < n; ++i) {
    const int v = d[i].R;
    d[i] = (Invert ? v <= t : v >= t) ? WHITE_PIXEL : BLACK_PIXEL;
  }
  return res;
}

std::unique_ptr<TTavikImage> TTavikImage::ThresholdAdaptive(bool Invert, int32_t Radius, int32_t C) const {
  return AdaptiveThreshold(*this, Invert, Radius, C, EAdaptive::MEAN);
}

std::unique_ptr<TTavikImage> TTavikImage::ThresholdAdaptiveSauvola(bool Invert, int32_t Radius, float C) const {
  return AdaptiveThreshold(*this, Invert, Radius, C, EAdaptive::SAUVOLA);
}

void TTavikImage::ReplaceColor(TColor OldColor, TColor NewColor, float Tolerance) {
  const TColorBGRA from = ColorToBGRA(OldColor);
  TColorBGRA to = ColorToBGRA(NewColor);
  to.A = 255;
  const int64_t n = PixelCount(*this);
  for (int64_t i = 0; i < n; ++i)
    if (SimilarRGB(from, FData[i], Tolerance)) FData[i] = to;
}

void TTavikImage::ReplaceColorBinary(bool Invert, TColor Color, float Tolerance) {
  ReplaceColorBinary(Invert, TColorArray{Color}, Tolerance);
}

void TTavikImage::ReplaceColorBinary(bool Invert, const TColorArray& Colors, float Tolerance) {
  std::vector<TColorBGRA> targets;
  for (TColor c : Colors) targets.push_back(ColorToBGRA(c));
  const TColorBGRA hit = Invert ? BLACK_PIXEL : WHITE_PIXEL, miss = Invert ? WHITE_PIXEL : BLACK_PIXEL;
  const int64_t n = PixelCount(*this);
  for (int64_t i = 0; i < n; ++i) {
    const bool match = std::any_of(targets.begin(), targets.end(),
                                   [&](const TColorBGRA& t) { return SimilarRGB(t, FData[i], Tolerance); });
    FData[i] = match ? hit : miss;
  }
}
