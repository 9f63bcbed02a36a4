#include "target/finders/finder_image.h"

#include <type_traits>
#include <vector>

#include "geometry/pointarray.h"
#include "image/image.h"
#include "target/finders/multiprocessing.h"
#include "target/finders/pixeldistance.h"
#include "target/finders/rgbkernel.h"
#include "target/finders/targetpixels.h"

namespace {

// The template's opaque (alpha > 0) pixels in row order, each with its
// position and its colour in the search space; transparent pixels cost
// nothing.
template <class Space>
struct TPreparedTemplate {
  struct TEntry {
    int32_t X, Y;
    typename Space::TPrepared Color;
  };
  std::vector<TEntry> Entries;

  explicit TPreparedTemplate(const TTavikImage& image) {
    for (int32_t y = 0; y < image.Height(); ++y)
      for (int32_t x = 0; x < image.Width(); ++x) {
        const TColorBGRA& p = image.Row(y)[x];
        if (p.A != 0) Entries.push_back({x, y, Space::Prepare(p.ToColor())});
      }
  }
};

// Calls Fits(x, y) for the candidates of each row (after RowStart(y)) and
// stops after a row once the counter's limit is reached.
template <class Fits, class RowStart>
void ScanCandidates(TLimitCounter& counter, TPointArray& points, int32_t columns, int32_t rows, Fits&& fits,
                    RowStart&& rowStart) {
  for (int32_t y = 0; y < rows; ++y) {
    rowStart(y);
    for (int32_t x = 0; x < columns; ++x)
      if (fits(x, y)) {
        points.push_back({x, y});
        counter.Increment();
      }
    if (counter.Limit >= 1 && counter.Count.load(std::memory_order_relaxed) >= counter.Limit) return;
  }
}

// Any space: each pixel of the area is converted once, so a comparison is
// only the distance of two converted colours (the same values a per-test
// conversion would give). Rows are converted as the candidate rows reach
// them, so a search that stops early converts little more than it read.
template <class Space>
void FindGeneric(TLimitCounter& counter, TPointArray& points, const TTavikImage& image, const TChannelMultipliers& m,
                 float max, const TColorBGRA* buffer, float tolerance, int32_t bufferWidth, int32_t width,
                 int32_t height) {
  const TPreparedTemplate<Space> templ(image);
  std::vector<typename Space::TPrepared> area(static_cast<size_t>(width) * height);
  int32_t converted = 0;
  ScanCandidates(
      counter, points, width - image.Width() + 1, height - image.Height() + 1,
      [&](int32_t x, int32_t y) {
        const auto* origin = area.data() + static_cast<size_t>(y) * width + x;
        for (const auto& e : templ.Entries)
          if (!(tolerance >= Space::Between(e.Color, origin[static_cast<size_t>(e.Y) * width + e.X], m) / max * 100))
            return false;
        return true;
      },
      [&](int32_t y) {
        for (; converted < y + image.Height(); ++converted)
          for (int32_t x = 0; x < width; ++x)
            area[static_cast<size_t>(converted) * width + x] =
                Space::Convert(PixelWord(buffer + static_cast<ptrdiff_t>(converted) * bufferWidth + x));
      });
}

// RGB under unit weights: four template pixels at a time against the four
// pixels under them, by the squared-distance threshold.
void FindRGBUnit(TLimitCounter& counter, TPointArray& points, const TTavikImage& image, int32_t threshold,
                 const TColorBGRA* buffer, int32_t bufferWidth, int32_t width, int32_t height) {
  const int32_t tw = image.Width(), th = image.Height(), quads = tw / 4;
  // Per row: the template's quads as 16-bit channels with a mask of the
  // opaque lanes, then the opaque pixels of the tail.
  struct TQuad {
    TPixels16 Colors;
    int32_t Opaque;
  };
  std::vector<TQuad> rowQuads;
  std::vector<std::vector<std::pair<int32_t, TColorRGB>>> tails(th);
  for (int32_t y = 0; y < th; ++y) {
    const TColorBGRA* row = image.Row(y);
    for (int32_t q = 0; q < quads; ++q) {
      int32_t opaque = 0;
      for (int32_t i = 0; i < 4; ++i) opaque |= (row[q * 4 + i].A != 0) << i;
      rowQuads.push_back({TPixels16::Load(row + q * 4), opaque});
    }
    for (int32_t x = quads * 4; x < tw; ++x)
      if (row[x].A != 0) tails[y].push_back({x, TColorRGB{row[x].R, row[x].G, row[x].B}});
  }
  const __m128i limit = _mm_set1_epi32(threshold);
  ScanCandidates(
      counter, points, width - tw + 1, height - th + 1,
      [&](int32_t x, int32_t y) {
        const TQuad* quad = rowQuads.data();
        for (int32_t ty = 0; ty < th; ++ty) {
          const TColorBGRA* row = buffer + static_cast<ptrdiff_t>(y + ty) * bufferWidth + x;
          for (int32_t q = 0; q < quads; ++q, ++quad) {
            const __m128i far = _mm_cmpgt_epi32(SquaredDistances4(TPixels16::Load(row + q * 4), quad->Colors), limit);
            if (_mm_movemask_ps(_mm_castsi128_ps(far)) & quad->Opaque) return false;
          }
          for (const auto& [tx, color] : tails[ty])
            if (SquaredDistance(row[tx], color) > threshold) return false;
        }
        return true;
      },
      [](int32_t) {});
}

}  // namespace

TPointArray FindImageOnBuffer(TLimitCounter& Counter, const TTavikImage& Image, EColorSpace ColorSpace,
                              const TChannelMultipliers& Multipliers, const TColorBGRA* Buffer, float Tolerance,
                              int32_t BufferWidth, int32_t SearchWidth, int32_t SearchHeight) {
  TPointArray points;
  CheckColorSpace(ColorSpace);
  const float max = ColorDistanceMax(ColorSpace, Multipliers);
  if (std::fabs(max) < 1e-4f || !Buffer || BufferWidth < 1 || Image.Width() < 1 || Image.Height() < 1 ||
      SearchWidth < Image.Width() || SearchHeight < Image.Height())
    return points;
  WithColorSpace(ColorSpace, [&](auto space) {
    using Space = decltype(space);
    if constexpr (std::is_same_v<Space, TPixelSpace<EColorSpace::RGB>>) {
      if (Multipliers == DefaultMultipliers) {
        FindRGBUnit(Counter, points, Image, SquaredThreshold(Tolerance, max), Buffer, BufferWidth, SearchWidth,
                    SearchHeight);
        return;
      }
    }
    FindGeneric<Space>(Counter, points, Image, Multipliers, max, Buffer, Tolerance, BufferWidth, SearchWidth,
                       SearchHeight);
  });
  return points;
}

TPointArray FindImageOnTarget(TTavikTarget& Target, const TTavikImage& Image, TBox Bounds, EColorSpace ColorSpace,
                              float Tolerance, const TChannelMultipliers& Multipliers, int32_t MaxToFind) {
  CheckColorSpace(ColorSpace);
  TLimitCounter counter(MaxToFind);
  TTargetPixels pixels(Target, Bounds);
  if (!pixels.Ok) return {};
  const int32_t width = pixels.Width(), height = pixels.Height();
  TPointArray result = TavikMultiprocessing().RunJoined<TPointArray>(
      CalcImageFinderThreadCount(width, height), 0, height - Image.Height(), [&](int32_t lo, int32_t hi) {
        return Offset(FindImageOnBuffer(counter, Image, ColorSpace, Multipliers, pixels.Row(lo), Tolerance,
                                        pixels.DataWidth, width, hi + Image.Height() - lo),
                      pixels.Box.X1, pixels.Box.Y1 + lo);
      });
  if (MaxToFind >= 0 && static_cast<int32_t>(result.size()) > MaxToFind) result.resize(MaxToFind);
  return result;
}
