/*
 * Searches rectangles of pixels by colour: it finds, counts and scores matches, reads colours,
 * detects edges and measures brightness. A target form resolves its bounds through TTargetPixels,
 * returns an empty, zero or -1 result if that fails, and otherwise passes the pixels to a buffer
 * form; finding, counting and scoring split the rows into bands for several threads. Finding and
 * counting share one scan that hands bit masks of hits to a sink, while scoring writes a value per
 * pixel. The RGB space with default weights takes a separate path built on squared distances.
 */
#include "target/finders/finder_color.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "geometry/pointarray.h"
#include "target/finders/multiprocessing.h"
#include "target/finders/pixeldistance.h"
#include "target/finders/pixeldistance_sse.h"
#include "target/finders/rgbkernel.h"
#include "target/finders/targetpixels.h"

namespace {

using TRGBSpace = TPixelSpace<EColorSpace::RGB>;

// The shuffle copies lane 3 into every lane because _mm_cvtss_f32 reads the lowest one.
float LastLane(__m128 v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))); }

// Sinks take the matches of a row as bit masks (bit i: pixel x0 + i) and
// decide after each row whether the scan goes on.
struct TFindSink {
  std::vector<TPoint>& Points;
  int32_t OffsetX, OffsetY;

  void Bits(int32_t x0, int32_t y, uint32_t bits) {
    // Takes the lowest set bit first and then clears it, so points come out left to right: bits
    // 0101 at x0 = 8 give x = 8 and x = 10.
    while (bits) {
      Points.push_back({x0 + __builtin_ctz(bits) + OffsetX, y + OffsetY});
      bits &= bits - 1;
    }
  }
  // Finding has no limit, so the scan runs to the last row.
  bool EndRow() { return true; }
};

// Row holds the hits not yet added to the shared counter and Total those of this band alone.
// Several bands share Counter, which is why hits are gathered per row instead of touching the
// atomic for each pixel.
struct TCountSink {
  TLimitCounter& Counter;
  int32_t Row = 0, Total = 0;

  void Bits(int32_t, int32_t, uint32_t bits) { Row += __builtin_popcount(bits); }
  // The shared count grows once per row; a band stops at the end of the row
  // in which the count reached the limit.
  bool EndRow() {
    int32_t count;
    if (Row) {
      // fetch_add returns the value before the addition, so Row is added again to get the count
      // including this row. Relaxed order is enough, as the count guards no other memory.
      count = Counter.Count.fetch_add(Row, std::memory_order_relaxed) + Row;
      Total += Row;
      Row = 0;
    } else {
      // A row without hits still reads the counter, since another band may have reached the limit
      // meanwhile.
      count = Counter.Count.load(std::memory_order_relaxed);
    }
    // A limit below 1 means no limit. Rows are counted whole, so the count can pass the limit:
    // with a limit of 10, a count of 9 and a row of 5 hits, it ends at 14.
    return !(Counter.Limit >= 1 && count >= Counter.Limit);
  }
};

template <class Sink>
void ScanRGBUnit(const TRGBUnitKernel& k, const TColorBGRA* buffer, int32_t bufferWidth, int32_t width, int32_t height,
                 Sink& sink) {
  for (int32_t y = 0; y < height; ++y) {
    // Rows lie bufferWidth pixels apart though only width of them are scanned. The product is
    // formed in ptrdiff_t so that it cannot overflow 32 bits in a large buffer.
    const TColorBGRA* row = buffer + static_cast<ptrdiff_t>(y) * bufferWidth;
    int32_t x = 0;
    // Two masks of four pixels form one of eight, the second moved to bits 4 to 7. With a width of
    // 21, this loop covers x = 0 to 15 and the next one 16 to 20.
    for (; x + 8 <= width; x += 8)
      if (const uint32_t bits = k.Matches4(row + x) | (k.Matches4(row + x + 4) << 4)) sink.Bits(x, y, bits);
    for (; x < width; ++x)
      if (k.SquaredDistance(row[x]) <= k.Threshold) sink.Bits(x, y, 1);
    if (!sink.EndRow()) return;
  }
}

template <class Space, class Sink>
void ScanColor(const TPreparedColor<Space>& color, const TColorBGRA* buffer, int32_t bufferWidth, int32_t width,
               int32_t height, float tolerance, Sink& sink) {
  if constexpr (std::is_same_v<Space, TRGBSpace>) {
    // The weights are known only at run time, so this test sits inside the compile-time one; RGB
    // with other weights goes on to the general scan below.
    if (color.Multipliers == DefaultMultipliers) {
      ScanRGBUnit(TRGBUnitKernel(color.Color, SquaredThreshold(tolerance, color.Max)), buffer, bufferWidth, width,
                  height, sink);
      return;
    }
  }
  // Only "within the tolerance?" matters here, so farther pixels may stop early.
  TPreparedColor<Space> bounded = color;
  bounded.RejectAbove = tolerance;
  TLastPixel<Space> last(bounded, PixelWord(buffer));
  for (int32_t y = 0; y < height; ++y) {
    const TColorBGRA* row = buffer + static_cast<ptrdiff_t>(y) * bufferWidth;
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
      uint32_t bits = 0;
      // One stored percentage decides all four pixels here, so the mask is either full or empty.
      if (last.Repeats4(row + x)) {
        bits = tolerance >= last.P ? 0xF : 0;
      } else if constexpr (TPercent4<Space>::Available) {
        const __m128 p = TPercent4<Space>::Of(color, row + x);
        // Each lane gives one bit, lane i for pixel x + i. The comparison is written as tolerance
        // >= p, as in the scalar branches, so a NaN is no match in either.
        bits = _mm_movemask_ps(_mm_cmpge_ps(_mm_set1_ps(tolerance), p));
        // The fourth pixel is remembered because it is the neighbour of the next group.
        last.Set(PixelWord(row + x + 3), LastLane(p));
      } else {
        for (int32_t i = 0; i < 4; ++i) bits |= uint32_t(tolerance >= last.Percent(PixelWord(row + x + i))) << i;
      }
      if (bits) sink.Bits(x, y, bits);
    }
    for (; x < width; ++x)
      if (tolerance >= last.Percent(PixelWord(row + x))) sink.Bits(x, y, 1);
    if (!sink.EndRow()) return;
  }
}

template <class Space>
void MatchRows(const TPreparedColor<Space>& color, const TColorBGRA* buffer, int32_t bufferWidth, int32_t width,
               TSingleMatrix& matrix) {
  // The matrix sets the number of rows and must arrive with each row at least width long, because
  // the scores are written through raw pointers.
  const int32_t height = static_cast<int32_t>(matrix.size());
  if constexpr (std::is_same_v<Space, TRGBSpace>) {
    if (color.Multipliers == DefaultMultipliers) {
      // 1 - P for four pixels at once with the scalar formula's operations
      // (sqrt, division, product are exactly rounded in both).
      const TRGBUnitKernel k(color.Color, 0);
      const __m128 max = _mm_set1_ps(color.Max), hundred = _mm_set1_ps(100), one = _mm_set1_ps(1);
      for (int32_t y = 0; y < height; ++y) {
        const TColorBGRA* row = buffer + static_cast<ptrdiff_t>(y) * bufferWidth;
        float* out = matrix[y].data();
        int32_t x = 0;
        for (; x + 4 <= width; x += 4) {
          const __m128 raw = _mm_sqrt_ps(_mm_cvtepi32_ps(k.SquaredDistances(row + x)));
          // An exact match scores 1. P is a percentage, so a pixel 3 percent away scores -2, and
          // one at the maximum distance -99.
          _mm_storeu_ps(out + x, _mm_sub_ps(one, _mm_mul_ps(_mm_div_ps(raw, max), hundred)));
        }
        // The scalar formula must give the same results as the vector one, or a pixel's score
        // would depend on its column.
        for (; x < width; ++x) out[x] = 1 - color.Percent(PixelWord(row + x));
      }
      return;
    }
  }
  TLastPixel<Space> last(color, PixelWord(buffer));
  for (int32_t y = 0; y < height; ++y) {
    const TColorBGRA* row = buffer + static_cast<ptrdiff_t>(y) * bufferWidth;
    float* out = matrix[y].data();
    int32_t x = 0;
    for (; x + 4 <= width; x += 4)
      if (last.Repeats4(row + x)) {
        _mm_storeu_ps(out + x, _mm_set1_ps(1 - last.P));
      } else if constexpr (TPercent4<Space>::Available) {
        const __m128 p = TPercent4<Space>::Of(color, row + x);
        _mm_storeu_ps(out + x, _mm_sub_ps(_mm_set1_ps(1), p));
        last.Set(PixelWord(row + x + 3), LastLane(p));
      } else {
        for (int32_t i = 0; i < 4; ++i) out[x + i] = 1 - last.Percent(PixelWord(row + x + i));
      }
    for (; x < width; ++x) out[x] = 1 - last.Percent(PixelWord(row + x));
  }
}

// The scans read the buffer's first pixel before any loop starts, so their callers must pass this
// test first.
bool HasArea(const TColorBGRA* buffer, int32_t bufferWidth, int32_t width, int32_t height) {
  return buffer && bufferWidth >= 1 && width >= 1 && height >= 1;
}

// Runs one search's prepared colour through a scan; nothing runs when the
// weights leave the space nothing to measure.
template <class Work>
void WithPreparedColor(EColorSpace space, TColor color, const TChannelMultipliers& m, Work&& work) {
  // Only the type of s is used: the scan is compiled per space, and the choice of space is made
  // once per search, not per pixel.
  WithColorSpace(space, [&](auto s) {
    const TPreparedColor<decltype(s)> prepared(space, color, m);
    // When work is skipped, the caller's initial result stands: no points, a count of 0 or a
    // matrix of zeros.
    if (prepared.Measurable()) work(prepared);
  });
}

// A long-double product table per channel: the grey level's sum formed
// from them equals the direct products, in the same order.
struct TGreyTables {
  long double R[256], G[256], B[256];
  TGreyTables() {
    for (int v = 0; v < 256; ++v) {
      R[v] = v * 0.299L;
      G[v] = v * 0.587L;
      B[v] = v * 0.114L;
    }
  }
  // The weights add up to 1, so the grey level stays within 0 to 255. R 100, G 50, B 200 give 29.9
  // + 29.35 + 22.8 = 82.05, hence 82.
  int32_t Grey(const TColorBGRA& p) const { return static_cast<int32_t>(std::nearbyintl(R[p.R] + G[p.G] + B[p.B])); }
};

}  // namespace

// ---- Buffer forms ----

TPointArray FindColorsOnBuffer(EColorSpace ColorSpace, TColor Color, const TChannelMultipliers& Multipliers,
                               const TColorBGRA* Buffer, int32_t BufferWidth, float Tolerance, int32_t SearchWidth,
                               int32_t SearchHeight, int32_t OffsetX, int32_t OffsetY) {
  TPointArray points;
  CheckColorSpace(ColorSpace);
  if (!HasArea(Buffer, BufferWidth, SearchWidth, SearchHeight)) return points;
  WithPreparedColor(ColorSpace, Color, Multipliers, [&](const auto& prepared) {
    // Reserved in here so that a search with nothing to measure allocates nothing.
    points.reserve(16384);
    TFindSink sink{points, OffsetX, OffsetY};
    ScanColor(prepared, Buffer, BufferWidth, SearchWidth, SearchHeight, Tolerance, sink);
  });
  return points;
}

int32_t CountColorsOnBuffer(TLimitCounter& Counter, EColorSpace ColorSpace, TColor Color,
                            const TChannelMultipliers& Multipliers, const TColorBGRA* Buffer, int32_t BufferWidth,
                            float Tolerance, int32_t SearchWidth, int32_t SearchHeight) {
  CheckColorSpace(ColorSpace);
  if (!HasArea(Buffer, BufferWidth, SearchWidth, SearchHeight)) return 0;
  TCountSink sink{Counter};
  WithPreparedColor(ColorSpace, Color, Multipliers, [&](const auto& prepared) {
    ScanColor(prepared, Buffer, BufferWidth, SearchWidth, SearchHeight, Tolerance, sink);
  });
  // This call's own hits; the shared counter may also hold those of other bands.
  return sink.Total;
}

TSingleMatrix MatchColorsOnBuffer(EColorSpace ColorSpace, TColor Color, const TChannelMultipliers& Multipliers,
                                  const TColorBGRA* Buffer, int32_t BufferWidth, int32_t SearchWidth,
                                  int32_t SearchHeight) {
  CheckColorSpace(ColorSpace);
  TSingleMatrix matrix;
  if (SearchWidth < 1 || SearchHeight < 1) return matrix;
  // Sized before the buffer is tested, so a null buffer still yields a matrix of the requested
  // size, filled with zeros.
  matrix.assign(SearchHeight, TSingleArray(SearchWidth, 0.0f));
  if (!HasArea(Buffer, BufferWidth, SearchWidth, SearchHeight)) return matrix;
  WithPreparedColor(ColorSpace, Color, Multipliers,
                    [&](const auto& prepared) { MatchRows(prepared, Buffer, BufferWidth, SearchWidth, matrix); });
  return matrix;
}

TColorArray GetColorsOnBuffer(const TPointArray& Points, TPoint Offset, const TColorBGRA* Buffer, int32_t BufferWidth,
                              int32_t Width, int32_t Height) {
  TColorArray colors(Points.size());
  size_t found = 0;
  for (const TPoint& point : Points) {
    // Points outside the area are dropped and the rest keep their order, so after a drop, result i
    // no longer belongs to point i. Repeated points give repeated colours.
    const int32_t x = point.X + Offset.X, y = point.Y + Offset.Y;
    if (x >= 0 && x < Width && y >= 0 && y < Height)
      colors[found++] = Buffer[static_cast<ptrdiff_t>(y) * BufferWidth + x].ToColor();
  }
  colors.resize(found);
  return colors;
}

TIntegerMatrix GetColorsMatrixOnBuffer(const TColorBGRA* Buffer, int32_t BufferWidth, int32_t Width, int32_t Height) {
  // Negative sizes are raised to 0, as they would otherwise turn into huge unsigned lengths.
  TIntegerMatrix matrix(std::max(Height, 0), TIntegerArray(std::max(Width, 0)));
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) matrix[y][x] = Buffer[static_cast<ptrdiff_t>(y) * BufferWidth + x].ToColor();
  return matrix;
}

TPointArray FindEdgesOnBuffer(const TColorBGRA* Buffer, int32_t BufferWidth, int32_t Width, int32_t Height,
                              EColorSpace ColorSpace, float MinDiff, const TChannelMultipliers& Multipliers) {
  TPointArray edges;
  // A pixel is compared with its right and lower neighbours, so the last row and column are never
  // reported and the area must be at least 2 by 2.
  if (Width < 2 || Height < 2) return edges;
  auto scan = [&](auto&& differ) {
    for (int32_t y = 0; y < Height - 1; ++y)
      for (int32_t x = 0; x < Width - 1; ++x)
        if (differ(x, y)) edges.push_back({x, y});
  };
  // The colour distance of every pair, as SimilarColors measures it: 100 for
  // a space outside the seven, 0 when the weights leave nothing to measure.
  const bool known = static_cast<uint32_t>(ColorSpace) <= static_cast<uint32_t>(EColorSpace::DELTAE);
  const float max = ColorDistanceMax(ColorSpace, Multipliers);
  if (!known || max == 0) {
    const float distance = known ? 0 : 100;
    // Every pair has the same distance here, so either all pixels are edges or none: a MinDiff of
    // 0 against distance 0 gives none, 50 against 100 gives all.
    if (!(MinDiff >= distance)) scan([](int32_t, int32_t) { return true; });
    return edges;
  }
  WithColorSpace(ColorSpace, [&](auto space) {
    using Space = decltype(space);
    // Each pixel converted once: two rows at a time.
    std::vector<typename Space::TPrepared> above(Width), below(Width);
    auto convert = [&](int32_t y, std::vector<typename Space::TPrepared>& row) {
      const TColorBGRA* p = Buffer + static_cast<ptrdiff_t>(y) * BufferWidth;
      for (int32_t x = 0; x < Width; ++x) row[x] = Space::Convert(PixelWord(p + x));
    };
    auto differ = [&](const auto& a, const auto& b) {
      // A distance equal to MinDiff is not an edge; it has to be larger.
      return !(MinDiff >= Space::Between(a, b, Multipliers) / max * 100);
    };
    // Row 0 starts in below because the first test, at y = 0, swaps it into above and converts row
    // 1.
    convert(0, below);
    int32_t converted = 0;
    scan([&](int32_t x, int32_t y) {
      // True at the first pixel of each row. This relies on scan visiting the rows in order and
      // skipping none, and y + 1 stays inside the buffer because scan ends one row early.
      if (converted == y) {
        std::swap(above, below);
        convert(y + 1, below);
        ++converted;
      }
      return differ(above[x], above[x + 1]) || differ(above[x], below[x]);
    });
  });
  return edges;
}

int32_t GetBrightnessOnBuffer(ETavikTargetBrightnessAlgo Algo, const TColorBGRA* Buffer, int32_t BufferWidth,
                              int32_t Width, int32_t Height) {
  if (!HasArea(Buffer, BufferWidth, Width, Height)) return 0;
  static const TGreyTables tables;
  // In 32 bits the sum could overflow beyond about 8.4 million white pixels.
  int64_t sum = 0;
  int32_t lowest = 255, highest = 0;
  for (int32_t y = 0; y < Height; ++y) {
    const TColorBGRA* row = Buffer + static_cast<ptrdiff_t>(y) * BufferWidth;
    for (int32_t x = 0; x < Width; ++x) {
      const int32_t grey = tables.Grey(row[x]);
      sum += grey;
      lowest = std::min(lowest, grey);
      highest = std::max(highest, grey);
    }
  }
  switch (Algo) {
    // The division drops the fraction: a sum of 7 over 4 pixels gives 1.
    case ETavikTargetBrightnessAlgo::MEAN: return static_cast<int32_t>(sum / (int64_t(Width) * Height));
    case ETavikTargetBrightnessAlgo::MIN: return lowest;
    case ETavikTargetBrightnessAlgo::MAX: return highest;
  }
  return 0;
}

// ---- Target forms ----

TPointArray FindColorsOnTarget(TTavikTarget& Target, TBox Bounds, EColorSpace ColorSpace, TColor Color, float Tolerance,
                               const TChannelMultipliers& Multipliers) {
  CheckColorSpace(ColorSpace);
  TTargetPixels pixels(Target, Bounds);
  if (!pixels.Ok) return {};
  const int32_t width = pixels.Width(), height = pixels.Height();
  // Bands include both ends, hence height - 1 here and hi - lo + 1 rows per call. The offset
  // brings a band back to target coordinates: with Y1 = 100, the first row of band 50 to 99
  // reports y = 150.
  return TavikMultiprocessing().RunJoined<TPointArray>(
      CalcColorFinderThreadCount(width, height), 0, height - 1, [&](int32_t lo, int32_t hi) {
        return FindColorsOnBuffer(ColorSpace, Color, Multipliers, pixels.Row(lo), pixels.DataWidth, Tolerance, width,
                                  hi - lo + 1, pixels.Box.X1, pixels.Box.Y1 + lo);
      });
}

int32_t CountColorsOnTarget(TTavikTarget& Target, TBox Bounds, EColorSpace ColorSpace, TColor Color,
                            const TChannelMultipliers& Multipliers, float Tolerance, int32_t Limit) {
  CheckColorSpace(ColorSpace);
  TTargetPixels pixels(Target, Bounds);
  if (!pixels.Ok) return 0;
  const int32_t width = pixels.Width(), height = pixels.Height();
  TLimitCounter counter(Limit);
  TavikMultiprocessing().Run(CalcColorFinderThreadCount(width, height), 0, height - 1,
                             [&](int32_t, int32_t lo, int32_t hi) {
                               CountColorsOnBuffer(counter, ColorSpace, Color, Multipliers, pixels.Row(lo),
                                                   pixels.DataWidth, Tolerance, width, hi - lo + 1);
                             });
  // The bands' return values are ignored since the shared counter already holds their sum, which
  // may exceed Limit.
  return counter.Count.load();
}

TSingleMatrix MatchColorsOnTarget(TTavikTarget& Target, TBox Bounds, EColorSpace ColorSpace, TColor Color,
                                  const TChannelMultipliers& Multipliers) {
  CheckColorSpace(ColorSpace);
  TTargetPixels pixels(Target, Bounds);
  if (!pixels.Ok) return {};
  const int32_t width = pixels.Width(), height = pixels.Height();
  // No offset is passed on, as the matrix is indexed from the corner of the box.
  return TavikMultiprocessing().RunJoined<TSingleMatrix>(
      CalcColorFinderThreadCount(width, height), 0, height - 1, [&](int32_t lo, int32_t hi) {
        return MatchColorsOnBuffer(ColorSpace, Color, Multipliers, pixels.Row(lo), pixels.DataWidth, width,
                                   hi - lo + 1);
      });
}

TColor GetColorOnTarget(TTavikTarget& Target, TPoint P) {
  // (-1, -1) lies outside every target; as a box it would mean the whole one.
  if (P.X == -1 && P.Y == -1) return -1;
  TTargetPixels pixels(Target, TBox{P.X, P.Y, P.X, P.Y});
  return pixels.Ok ? pixels.Data->ToColor() : -1;
}

TColorArray GetColorsOnTarget(TTavikTarget& Target, const TPointArray& Points) {
  if (Points.empty()) return {};
  // One box around all the points is fetched, and the negative offset turns target coordinates
  // into buffer ones: with X1 = 100, a point at x = 130 reads column 30.
  TTargetPixels pixels(Target, Bounds(Points));
  if (!pixels.Ok) return {};
  return GetColorsOnBuffer(Points, TPoint{-pixels.Box.X1, -pixels.Box.Y1}, pixels.Data, pixels.DataWidth,
                           pixels.Width(), pixels.Height());
}

TIntegerMatrix GetColorsMatrixOnTarget(TTavikTarget& Target, TBox Bounds) {
  TTargetPixels pixels(Target, Bounds);
  if (!pixels.Ok) return {};
  return GetColorsMatrixOnBuffer(pixels.Data, pixels.DataWidth, pixels.Width(), pixels.Height());
}

TPointArray FindEdgesOnTarget(TTavikTarget& Target, TBox Bounds, EColorSpace ColorSpace,
                              const TChannelMultipliers& Multipliers, float MinDiff) {
  TTargetPixels pixels(Target, Bounds);
  if (!pixels.Ok) return {};
  // Runs as one call over the whole area; a band on its own would leave out its last row, which
  // has no row below it to compare with.
  return FindEdgesOnBuffer(pixels.Data, pixels.DataWidth, pixels.Width(), pixels.Height(), ColorSpace, MinDiff,
                           Multipliers);
}

int32_t GetBrightnessOnTarget(TTavikTarget& Target, ETavikTargetBrightnessAlgo Algo, TBox Bounds) {
  TTargetPixels pixels(Target, Bounds);
  if (!pixels.Ok) return 0;
  // Also unsplit, as MEAN needs the sum and pixel count of the whole area.
  return GetBrightnessOnBuffer(Algo, pixels.Data, pixels.DataWidth, pixels.Width(), pixels.Height());
}
