// Geometric transforms: resizing to a size or by a factor, rotation about the
// centre with optional growth of the canvas, block-mean downsampling and
// mirroring. Each returns a new image; pixels no source pixel reaches stay the
// new image's opaque black.
#include <algorithm>
#include <cmath>

#include "core/base.h"
#include "geometry/rounding.h"
#include "image/image.h"
#include "image/image_utils.h"

namespace {

// Negative sizes become 0 here, so the callers can pass computed sizes on unchecked. They test
// Data() before they touch a row.
std::unique_ptr<TTavikImage> NewImage(int32_t w, int32_t h) {
  return std::make_unique<TTavikImage>(std::max(w, 0), std::max(h, 0));
}

// Each result pixel takes the source pixel at x * w / nw and y * h / nh, rounded down, so the
// index stays below w and h. Widening 3 columns to 6 reads columns 0, 0, 1, 1, 2, 2. Whole pixels
// are copied, alpha included.
std::unique_ptr<TTavikImage> ResizeNearest(const TTavikImage& src, int32_t nw, int32_t nh) {
  auto res = NewImage(nw, nh);
  // This return has to come before nw is used: NewImage clamps a negative size for the image only,
  // and nw itself would still size the vector and divide.
  if (!res->Data() || !src.Data()) return res;
  const int32_t w = src.Width(), h = src.Height();
  std::vector<int32_t> xs(nw);
  // The product is taken in 64 bits because x * w can exceed 32 bits on large images. One table
  // serves all the rows.
  for (int32_t x = 0; x < nw; ++x) xs[x] = int32_t(int64_t(x) * w / nw);
  for (int32_t y = 0; y < nh; ++y) {
    const TColorBGRA* s = src.Row(int32_t(int64_t(y) * h / nh));
    TColorBGRA* d = res->Row(y);
    for (int32_t x = 0; x < nw; ++x) d[x] = s[xs[x]];
  }
  return res;
}

// Mixes the four source pixels around each sampling position, weighted by closeness. The source
// alpha is not read: every written pixel gets alpha 255, unlike in ResizeNearest.
std::unique_ptr<TTavikImage> ResizeBilinear(const TTavikImage& src, int32_t nw, int32_t nh) {
  auto res = NewImage(nw, nh);
  if (!res->Data() || !src.Data()) return res;
  const int32_t w = src.Width(), h = src.Height();
  // Dividing by nw rather than nw - 1 makes the positions start at 0 and stop short of the last
  // column. With w = 4 and nw = 6 the step is 0.5 and the positions run from 0 to 2.5.
  const float rx = float(double(w - 1) / nw), ry = float(double(h - 1) / nh);
  // The column weights are the same on every row.
  struct TColumn {
    int32_t X0, X1;
    float Fx;
  };
  std::vector<TColumn> cols(nw);
  for (int32_t x = 0; x < nw; ++x) {
    const float sx = float(x) * rx;
    const int32_t x0 = int32_t(sx);
    // The minimum keeps the right neighbour inside the row. In a source one pixel wide both
    // neighbours are column 0.
    cols[x] = {x0, std::min(x0 + 1, w - 1), sx - float(x0)};
  }
  for (int32_t y = 0; y < nh; ++y) {
    const float sy = float(y) * ry;
    const int32_t y0 = int32_t(sy), y1 = std::min(y0 + 1, h - 1);
    const float fy = sy - float(y0);
    const TColorBGRA *r0 = src.Row(y0), *r1 = src.Row(y1);
    TColorBGRA* d = res->Row(y);
    for (int32_t x = 0; x < nw; ++x) {
      const TColumn& c = cols[x];
      const float w00 = (1 - c.Fx) * (1 - fy), w10 = c.Fx * (1 - fy), w01 = (1 - c.Fx) * fy, w11 = c.Fx * fy;
      const TColorBGRA p00 = r0[c.X0], p10 = r0[c.X1], p01 = r1[c.X0], p11 = r1[c.X1];
      auto mix = [&](uint8_t a, uint8_t b, uint8_t cc, uint8_t dd) {
        // The four weights add up to 1 and the cast drops the fraction: 10 and 13 at equal weight
        // give 11. The clamp absorbs float error at the ends of the range.
        return uint8_t(std::clamp(int32_t(a * w00 + b * w10 + cc * w01 + dd * w11), 0, 255));
      };
      d[x] = {mix(p00.B, p10.B, p01.B, p11.B), mix(p00.G, p10.G, p01.G, p11.G), mix(p00.R, p10.R, p01.R, p11.R), 255};
    }
  }
  return res;
}

struct TRotation {
  int32_t Width, Height;  // of the result
  int32_t OffsetX, OffsetY;  // the result's (0, 0) in rotated coordinates
};

// Without expansion the canvas keeps the source size and the turned corners are cut off. With it,
// a 100 x 40 image at a quarter turn has bounds (30, -30)..(70, 70), which gives a 40 x 100 canvas
// with offset (30, -30).
TRotation RotationFrame(const TTavikImage& src, float radians, bool expand) {
  if (!expand) return {src.Width(), src.Height(), 0, 0};
  const TBox b = GetRotatedSize(src.Width(), src.Height(), radians);
  return {b.X2 - b.X1, b.Y2 - b.Y1, b.X1, b.Y1};
}

// Walks the result and turns each position back into the source, so no holes can appear between
// the written pixels. In a 3 x 3 image at a quarter turn, result (0, 0) has dx = dy = -1 and reads
// source (2, 0).
std::unique_ptr<TTavikImage> RotateNearest(const TTavikImage& src, float radians, bool expand) {
  const TRotation f = RotationFrame(src, radians, expand);
  auto res = NewImage(f.Width, f.Height);
  if (!res->Data() || !src.Data()) return res;
  const float cs = std::cos(radians), sn = std::sin(radians);
  const float cx = float(src.Width() - 1) * 0.5f, cy = float(src.Height() - 1) * 0.5f;
  for (int32_t y = 0; y < f.Height; ++y) {
    TColorBGRA* d = res->Row(y);
    // The offset moves the result row into the source's coordinates before the centre is
    // subtracted, so both frame kinds share one formula.
    const float dy = float(y + f.OffsetY) - cy;
    for (int32_t x = 0; x < f.Width; ++x) {
      const float dx = float(x + f.OffsetX) - cx;
      // The positions are bounded by the frame, so a plain float rounding
      // (ties to even) cannot overflow.
      const long sx = std::lrint(dx * cs - dy * sn + cx), sy = std::lrint(dx * sn + dy * cs + cy);
      if (sx >= 0 && sy >= 0 && sx < src.Width() && sy < src.Height()) d[x] = src.Row(int32_t(sy))[sx];
    }
  }
  return res;
}

// Looks up the source backwards like RotateNearest, but mixes four neighbours and writes alpha
// 255.
std::unique_ptr<TTavikImage> RotateBilinear(const TTavikImage& src, float radians, bool expand) {
  const TRotation f = RotationFrame(src, radians, expand);
  auto res = NewImage(f.Width, f.Height);
  if (!res->Data() || !src.Data()) return res;
  const float cs = std::cos(radians), sn = std::sin(radians);
  // Not expanded: about the source centre. Expanded: about the result's
  // centre, with the neighbours shifted by the frame's offset.
  const float cx = expand ? float(f.Width - 1) * 0.5f : float(src.Width() - 1) * 0.5f;
  const float cy = expand ? float(f.Height - 1) * 0.5f : float(src.Height() - 1) * 0.5f;
  // The offset brings the result's centre onto the source's. For the 100 x 40 quarter turn the
  // result centre is (19.5, 49.5), and adding (30, -30) gives (49.5, 19.5), the source centre.
  const int32_t ox = expand ? f.OffsetX : 0, oy = expand ? f.OffsetY : 0;
  const int32_t w = src.Width(), h = src.Height();
  for (int32_t y = 0; y < f.Height; ++y) {
    TColorBGRA* d = res->Row(y);
    const float dy = float(y) - cy;
    for (int32_t x = 0; x < f.Width; ++x) {
      const float dx = float(x) - cx;
      const float u = dx * cs - dy * sn + cx, v = dx * sn + dy * cs + cy;
      const int64_t tu = Trunc(u), tv = Trunc(v);
      const int64_t x0 = tu + ox, x1 = Ceil(u) + ox, y0 = tv + oy, y1 = Ceil(v) + oy;
      // A pixel is written only if all four neighbours exist, so positions that straddle the
      // source edge stay black instead of being mixed with something outside.
      if (x0 < 0 || x1 < 0 || x0 >= w || x1 >= w || y0 < 0 || y1 < 0 || y0 >= h || y1 >= h) continue;
      // The fractions come from u and v before the offset is added; the offset is whole, so it
      // does not change them.
      const float fx = u - float(tu), fy = v - float(tv);
      const TColorBGRA p00 = src.Row(int32_t(y0))[x0], p10 = src.Row(int32_t(y0))[x1];
      const TColorBGRA p01 = src.Row(int32_t(y1))[x0], p11 = src.Row(int32_t(y1))[x1];
      auto mix = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t e) {
        const float top = a * (1 - fx) + b * fx, bottom = c * (1 - fx) + e * fx;
        return uint8_t(std::clamp<int64_t>(Round(top * (1 - fy) + bottom * fy), 0, 255));
      };
      d[x] = {mix(p00.B, p10.B, p01.B, p11.B), mix(p00.G, p10.G, p01.G, p11.G), mix(p00.R, p10.R, p01.R, p11.R), 255};
    }
  }
  return res;
}

void CheckScale(int32_t scale) {
  // A scale of 0 would divide by zero; a negative one has no blocks.
  if (scale < 1) RaiseTavikException("TTavikImage.Downsample: Scale(%d) must be 1 or more", scale);
}

}  // namespace

// A zero or negative size gives an image with that side 0. Null is returned only for an Algo value
// outside the two cases.
std::unique_ptr<TTavikImage> TTavikImage::Resize(EImageResizeAlgo Algo, int32_t NewWidth, int32_t NewHeight) const {
  switch (Algo) {
    case EImageResizeAlgo::NEAREST_NEIGHBOUR: return ResizeNearest(*this, NewWidth, NewHeight);
    case EImageResizeAlgo::BILINEAR: return ResizeBilinear(*this, NewWidth, NewHeight);
  }
  return nullptr;
}

// Both sides are scaled on their own and cut to whole pixels: 15 columns at 0.5 become 7. The
// float limit rounds up to 2 to the 31st, and the strict comparison keeps each accepted value
// within int32_t.
std::unique_ptr<TTavikImage> TTavikImage::Resize(EImageResizeAlgo Algo, float Scale) const {
  const float w = float(FWidth) * Scale, h = float(FHeight) * Scale;
  // Trunc of a non-finite or out-of-range size gives an empty image.
  auto side = [](float v) { return std::isfinite(v) && v > 0 && v < 2147483647.0f ? int32_t(v) : 0; };
  return Resize(Algo, side(w), side(h));
}

std::unique_ptr<TTavikImage> TTavikImage::Rotate(EImageRotateAlgo Algo, float Radians, bool Expand) const {
  switch (Algo) {
    case EImageRotateAlgo::NEAREST_NEIGHBOUR: return RotateNearest(*this, Radians, Expand);
    case EImageRotateAlgo::BILINEAR: return RotateBilinear(*this, Radians, Expand);
  }
  return nullptr;
}

// Averages whole Scale x Scale blocks. Columns and rows left over at the right and bottom are
// dropped: 10 columns at Scale 3 give 3, and column 9 is not read.
std::unique_ptr<TTavikImage> TTavikImage::Downsample(int32_t Scale) const {
  CheckScale(Scale);
  auto res = NewImage(FWidth / Scale, FHeight / Scale);
  // Scale is widened before squaring, since Scale * Scale could overflow 32 bits.
  const double inv = 1.0 / (double(Scale) * Scale);
  for (int32_t y = 0; y < res->Height(); ++y)
    for (int32_t x = 0; x < res->Width(); ++x) {
      int64_t b = 0, g = 0, r = 0;
      for (int32_t j = 0; j < Scale; ++j) {
        const TColorBGRA* s = FRowTable[y * Scale + j] + int64_t(x) * Scale;
        for (int32_t i = 0; i < Scale; ++i) {
          b += s[i].B;
          g += s[i].G;
          r += s[i].R;
        }
      }
      res->Row(y)[x] = {uint8_t(Round(b * inv)), uint8_t(Round(g * inv)), uint8_t(Round(r * inv)), 255};
    }
  return res;
}

// Works like the other overload, except that listed pixels are kept out of the block means. The
// block's top-left pixel decides the case: if it is marked, it becomes the result as it is.
std::unique_ptr<TTavikImage> TTavikImage::Downsample(int32_t Scale, const TPointArray& IgnorePoints) const {
  CheckScale(Scale);
  auto res = NewImage(FWidth / Scale, FHeight / Scale);
  // One flag per source pixel makes the test in the inner loop a single read. Repeated points set
  // the same flag again, and points outside the image are ignored.
  std::vector<uint8_t> marked(size_t(int64_t(FWidth) * FHeight), 0);
  for (const TPoint& p : IgnorePoints)
    if (InImage(p.X, p.Y)) marked[size_t(int64_t(p.Y) * FWidth + p.X)] = 1;
  const double inv = 1.0 / (double(Scale) * Scale);
  for (int32_t y = 0; y < res->Height(); ++y)
    for (int32_t x = 0; x < res->Width(); ++x) {
      const int32_t sx = x * Scale, sy = y * Scale;
      // This case must be handled first: beyond it the top-left pixel is unmarked, so n is at
      // least 1 and the mean cannot divide by zero.
      if (marked[size_t(int64_t(sy) * FWidth + sx)]) {
        res->Row(y)[x] = FRowTable[sy][sx];
        continue;
      }
      int64_t b = 0, g = 0, r = 0, n = 0, skipped = 0;
      for (int32_t j = 0; j < Scale; ++j)
        for (int32_t i = 0; i < Scale; ++i) {
          if (marked[size_t(int64_t(sy + j) * FWidth + sx + i)]) {
            ++skipped;
            continue;
          }
          const TColorBGRA s = FRowTable[sy + j][sx + i];
          b += s.B;
          g += s.G;
          r += s.R;
          ++n;
        }
      // The marked pixels count as the integer mean of the unmarked ones.
      auto mean = [&](int64_t sum) { return uint8_t(Round(double(sum + sum / n * skipped) * inv)); };
      // With Scale 2, unmarked values 10, 20 and 31 and one marked pixel, the sum is 61 and the
      // integer mean 20, so (61 + 20) * 0.25 = 20.25 is stored as 20.
      res->Row(y)[x] = {mean(b), mean(g), mean(r), 255};
    }
  return res;
}

// Copies whole pixels, alpha included, into a new image. The loops run over the row table, so an
// empty table copies nothing.
std::unique_ptr<TTavikImage> TTavikImage::Mirror(EImageMirrorStyle Style) const {
  switch (Style) {
    case EImageMirrorStyle::WIDTH: {
      auto res = NewImage(FWidth, FHeight);
      for (int32_t y = 0; y < int32_t(FRowTable.size()); ++y)
        std::reverse_copy(FRowTable[y], FRowTable[y] + FWidth, res->Row(y));
      return res;
    }
    case EImageMirrorStyle::HEIGHT: {
      auto res = NewImage(FWidth, FHeight);
      for (int32_t y = 0; y < int32_t(FRowTable.size()); ++y)
        std::copy(FRowTable[y], FRowTable[y] + FWidth, res->Row(FHeight - 1 - y));
      return res;
    }
    // Swaps the axes, so the result is FHeight wide and FWidth high, and pixel (x, y) lands at (y,
    // x).
    case EImageMirrorStyle::LINE: {
      auto res = NewImage(FHeight, FWidth);
      for (int32_t y = 0; y < int32_t(FRowTable.size()); ++y)
        for (int32_t x = 0; x < FWidth; ++x) res->Row(x)[y] = FRowTable[y][x];
      return res;
    }
  }
  return nullptr;
}
