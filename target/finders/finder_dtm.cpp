#include "target/finders/finder_dtm.h"

#include <cmath>
#include <vector>

#include "geometry/rounding.h"
#include "target/finders/rgbkernel.h"
#include "target/finders/targetpixels.h"

namespace {

// The first 64 points with an area each own a bit of both words of a
// pixel's cell: Checked, the pixel was compared with the point's colour;
// Matched, it was within the tolerance. The words are as narrow as the
// number of such points allows, so the cache (zeroed for every search) is
// 2 bytes a pixel for up to 8 of them and at most 16. Points of area 0 read
// their one pixel directly, which costs less than reading its cell; further
// points with an area go uncached rather than share a bit, which would take
// another point's answer for theirs.
template <class TWord>
struct TCacheCell {
  TWord Checked, Matched;
};
constexpr int32_t CachedPoints = 64;

struct TSearchPoint {
  int32_t AreaSize;
  int32_t CacheBit;  // -1: not cached
  TColorRGB Color;
  // The largest squared RGB distance with sqrt(d²) <= Tolerance in single
  // precision (-1: none), so a test is integer work with the same answer.
  int32_t Threshold;
};

struct TMatch {
  int32_t X, Y;
  double Degrees;
};

std::vector<TSearchPoint> SearchPoints(const TDTM& dtm) {
  std::vector<TSearchPoint> points;
  int32_t bits = 0;
  for (const TDTMPoint& p : dtm.Points) {
    const float tolerance = p.Tolerance;
    const bool cached = p.AreaSize > 0 && bits < CachedPoints;
    points.push_back({p.AreaSize, cached ? bits++ : -1, ColorToRGB(p.Color),
                      LargestAccepted([&](int32_t d2) { return std::sqrt(static_cast<float>(d2)) <= tolerance; })});
  }
  return points;
}

template <class TWord>
class TDTMSearch {
public:
  TDTMSearch(std::vector<TSearchPoint> points, bool anyCached, const TColorBGRA* buffer, int32_t bufferWidth,
             int32_t width, int32_t height)
      : FBuffer(buffer), FBufferWidth(bufferWidth), FWidth(width), FHeight(height), FPoints(std::move(points)) {
    if (anyCached) FCache.resize(static_cast<size_t>(width) * height);
  }

  // Every origin whose points (at Offsets, entry 0 being (0, 0)) all match,
  // row by row; stops after a row once the counter's limit is reached.
  template <class Found>
  void Search(const TPointArray& offsets, TLimitCounter& counter, Found&& found) {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    for (size_t i = 1; i < offsets.size(); ++i) {
      x1 = std::min(x1, offsets[i].X);
      y1 = std::min(y1, offsets[i].Y);
      x2 = std::max(x2, offsets[i].X);
      y2 = std::max(y2, offsets[i].Y);
    }
    const int64_t xLo = -int64_t(x1), xHi = int64_t(FWidth) - x2, yLo = -int64_t(y1), yHi = int64_t(FHeight) - y2;
    if (xLo >= xHi || yLo >= yHi) return;
    // The points from First on, tested in order at one origin.
    auto test = [&](int64_t x, int64_t y, size_t first) {
      size_t i = first;
      while (i < FPoints.size() && PointMatches(i, x + offsets[i].X, y + offsets[i].Y)) ++i;
      if (i == FPoints.size()) {
        found(static_cast<int32_t>(x), static_cast<int32_t>(y));
        counter.Increment();
      }
    };
    const TSearchPoint& origin = FPoints[0];
    const TRGBUnitKernel originKernel(origin.Color, origin.Threshold);
    for (int64_t y = yLo; y <= yHi; ++y) {
      if (origin.AreaSize != 0) {
        for (int64_t x = xLo; x <= xHi; ++x) test(x, y, 0);
      } else if (y < FHeight) {
        // The origin point needs its own pixel: four origins at a time are
        // screened by it, and only those that pass test the other points.
        const TColorBGRA* row = FBuffer + y * FBufferWidth;
        const int64_t to = std::min<int64_t>(xHi, FWidth - 1);
        int64_t x = std::max<int64_t>(xLo, 0);
        for (; x + 3 <= to; x += 4)
          for (uint32_t bits = originKernel.Matches4(row + x); bits; bits &= bits - 1)
            test(x + __builtin_ctz(bits), y, 1);
        for (; x <= to; ++x)
          if (originKernel.SquaredDistance(row[x]) <= origin.Threshold) test(x, y, 1);
      }
      if (counter.Limit >= 1 && counter.Count.load(std::memory_order_relaxed) >= counter.Limit) return;
    }
  }

private:
  bool PointMatches(size_t i, int64_t cx, int64_t cy) {
    const TSearchPoint& p = FPoints[i];
    const int64_t xFrom = std::max<int64_t>(cx - p.AreaSize, 0), xTo = std::min<int64_t>(cx + p.AreaSize, FWidth - 1);
    const int64_t yFrom = std::max<int64_t>(cy - p.AreaSize, 0), yTo = std::min<int64_t>(cy + p.AreaSize, FHeight - 1);
    const bool cached = p.CacheBit >= 0;
    const TWord bit = cached ? TWord(TWord(1) << p.CacheBit) : 0;
    for (int64_t yy = yFrom; yy <= yTo; ++yy) {
      const TColorBGRA* row = FBuffer + yy * FBufferWidth;
      TCacheCell<TWord>* cells = FCache.data() + yy * FWidth;
      for (int64_t xx = xFrom; xx <= xTo; ++xx) {
        if (!cached) {
          if (SquaredDistance(row[xx], p.Color) <= p.Threshold) return true;
          continue;
        }
        TCacheCell<TWord>& cell = cells[xx];
        if (cell.Checked & bit) {
          if (cell.Matched & bit) return true;
          continue;
        }
        cell.Checked |= bit;
        if (SquaredDistance(row[xx], p.Color) <= p.Threshold) {
          cell.Matched |= bit;
          return true;
        }
      }
    }
    return false;
  }

  const TColorBGRA* FBuffer;
  int32_t FBufferWidth, FWidth, FHeight;
  std::vector<TSearchPoint> FPoints;
  std::vector<TCacheCell<TWord>> FCache;
};

// Calls work with a search whose cache words fit the DTM's cached points.
template <class Work>
void WithDTMSearch(const TDTM& dtm, const TColorBGRA* buffer, int32_t bufferWidth, int32_t width, int32_t height,
                   Work&& work) {
  std::vector<TSearchPoint> points = SearchPoints(dtm);
  int32_t cached = 0;
  for (const TSearchPoint& p : points) cached += p.CacheBit >= 0;
  auto run = [&](auto word) {
    TDTMSearch<decltype(word)> search(std::move(points), cached > 0, buffer, bufferWidth, width, height);
    work(search);
  };
  if (cached <= 8)
    run(uint8_t());
  else if (cached <= 16)
    run(uint16_t());
  else if (cached <= 32)
    run(uint32_t());
  else
    run(uint64_t());
}

bool HasArea(const TColorBGRA* buffer, int32_t bufferWidth, int32_t width, int32_t height) {
  return buffer && bufferWidth >= 1 && width >= 1 && height >= 1;
}

TPointArray Offsets(const TDTM& dtm) {
  TPointArray offsets;
  for (const TDTMPoint& p : dtm.Points) offsets.push_back({p.X, p.Y});
  return offsets;
}

// Into [0, 360).
double NormalizeDegrees(double d) {
  d -= std::trunc(d / 360) * 360;
  return d < 0 ? d + 360 : d;
}

// With a step of zero (or NaN) the angles would never leave the range.
void CheckStep(double step) {
  if (!(step > 0)) RaiseTavikException("FindDTMRotated: Step must be greater than 0, it is %.2f", step);
}

TPointArray Rotated(const TPointArray& offsets, double degrees) {
  const double r =
      static_cast<double>(static_cast<long double>(degrees) * 3.14159265358979323846264338327950288L / 180);
  const double c = std::cos(r), s = std::sin(r);
  TPointArray rotated(offsets.size());
  for (size_t i = 1; i < offsets.size(); ++i)
    rotated[i] = {RoundToInt32(c * offsets[i].X - s * offsets[i].Y), RoundToInt32(s * offsets[i].X + c * offsets[i].Y)};
  return rotated;
}

}  // namespace

TPointArray FindDTMOnBuffer(TLimitCounter& Counter, TDTM& DTM, const TColorBGRA* Buffer, int32_t BufferWidth,
                            int32_t SearchWidth, int32_t SearchHeight, int32_t OffsetX, int32_t OffsetY) {
  TPointArray points;
  if (!DTM.Valid() || !HasArea(Buffer, BufferWidth, SearchWidth, SearchHeight)) return points;
  WithDTMSearch(DTM, Buffer, BufferWidth, SearchWidth, SearchHeight, [&](auto& search) {
    search.Search(Offsets(DTM), Counter, [&](int32_t x, int32_t y) { points.push_back({x + OffsetX, y + OffsetY}); });
  });
  return points;
}

TPointArray FindDTMRotatedOnBuffer(TLimitCounter& Counter, const TColorBGRA* Buffer, int32_t BufferWidth,
                                   int32_t SearchWidth, int32_t SearchHeight, double StartDegrees, double EndDegrees,
                                   double Step, TDTM& DTM, TDoubleArray& FoundDegrees, int32_t OffsetX,
                                   int32_t OffsetY) {
  CheckStep(Step);
  FoundDegrees.clear();
  TPointArray points;
  if (!DTM.Valid() || !HasArea(Buffer, BufferWidth, SearchWidth, SearchHeight)) return points;
  const TPointArray offsets = Offsets(DTM);

  const double start = NormalizeDegrees(StartDegrees);
  double end = EndDegrees == 360 ? 360 : NormalizeDegrees(EndDegrees);
  if (end < start) end += 360;
  const double middle = (start + end) / 2;

  // One search, and so one cache, for all angles: whether a pixel matches a
  // point's colour does not depend on the angle.
  std::vector<TMatch> matches;
  WithDTMSearch(DTM, Buffer, BufferWidth, SearchWidth, SearchHeight, [&](auto& search) {
    auto searchAngle = [&](double degrees) {
      // Written as "not inside" so that a NaN angle ends the search as well.
      if (!(degrees <= end && degrees >= start)) return false;
      search.Search(Rotated(offsets, degrees), Counter, [&](int32_t x, int32_t y) {
        matches.push_back({x + OffsetX, y + OffsetY, degrees});
      });
      return true;
    };
    if (searchAngle(middle))
      for (int64_t j = 1; searchAngle(middle + j * Step) && searchAngle(middle - j * Step); ++j) {
      }
  });

  points.reserve(matches.size());
  FoundDegrees.reserve(matches.size());
  for (const TMatch& m : matches) {
    points.push_back({m.X, m.Y});
    FoundDegrees.push_back(m.Degrees);
  }
  return points;
}

TPointArray FindDTMOnTarget(TTavikTarget& Target, TDTM& DTM, TBox Bounds, int32_t MaxToFind) {
  TLimitCounter counter(MaxToFind);
  TTargetPixels pixels(Target, Bounds);
  if (!pixels.Ok) return {};
  TPointArray points = FindDTMOnBuffer(counter, DTM, pixels.Data, pixels.DataWidth, pixels.Width(), pixels.Height(),
                                       pixels.Box.X1, pixels.Box.Y1);
  if (MaxToFind > 0 && static_cast<int32_t>(points.size()) > MaxToFind) points.resize(MaxToFind);
  return points;
}

TPointArray FindDTMRotatedOnTarget(TTavikTarget& Target, TDTM& DTM, TBox Bounds, double StartDegrees, double EndDegrees,
                                   double Step, int32_t MaxToFind, TDoubleArray& FoundDegrees) {
  CheckStep(Step);
  FoundDegrees.clear();
  TLimitCounter counter(MaxToFind);
  TTargetPixels pixels(Target, Bounds);
  if (!pixels.Ok) return {};
  TPointArray points =
      FindDTMRotatedOnBuffer(counter, pixels.Data, pixels.DataWidth, pixels.Width(), pixels.Height(), StartDegrees,
                             EndDegrees, Step, DTM, FoundDegrees, pixels.Box.X1, pixels.Box.Y1);
  if (MaxToFind > 0 && static_cast<int32_t>(points.size()) > MaxToFind) {
    points.resize(MaxToFind);
    FoundDegrees.resize(MaxToFind);
  }
  return points;
}
