#include "target/finders/finder_dtm.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "geometry/rounding.h"
#include "target/finders/rgbkernel.h"
#include "target/finders/targetpixels.h"

namespace {

// Point i of the first 64 owns bit i of both words: Checked, the pixel was
// compared with the point's colour; Matched, it was within the tolerance.
struct TCacheCell {
  uint64_t Checked, Matched;
};
constexpr size_t CachedPoints = 64;

struct TSearchPoint {
  int32_t AreaSize;
  TColorRGB Color;
  // The largest squared RGB distance with sqrt(d²) <= Tolerance in single
  // precision (-1: none), so a test is integer work with the same answer.
  int32_t Threshold;
};

struct TMatch {
  int32_t X, Y;
  double Degrees;
};

class TDTMSearch {
public:
  TDTMSearch(const TDTM& dtm, const TColorBGRA* buffer, int32_t bufferWidth, int32_t width, int32_t height)
      : FBuffer(buffer), FBufferWidth(bufferWidth), FWidth(width), FHeight(height),
        // calloc: the zero pages come from the system as needed instead of
        // being written up front (16 bytes a pixel).
        FCache(static_cast<TCacheCell*>(std::calloc(static_cast<size_t>(width) * height, sizeof(TCacheCell))), &std::free) {
    if (!FCache) throw std::bad_alloc();
    for (const TDTMPoint& p : dtm.Points) {
      const float tolerance = p.Tolerance;
      FPoints.push_back({p.AreaSize, ColorToRGB(p.Color), LargestAccepted([&](int32_t d2) {
                           return std::sqrt(static_cast<float>(d2)) <= tolerance;
                         })});
    }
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
    for (int64_t y = yLo; y <= yHi; ++y) {
      for (int64_t x = xLo; x <= xHi; ++x) {
        size_t i = 0;
        while (i < FPoints.size() && PointMatches(i, x + offsets[i].X, y + offsets[i].Y)) ++i;
        if (i == FPoints.size()) {
          found(static_cast<int32_t>(x), static_cast<int32_t>(y));
          counter.Increment();
        }
      }
      if (counter.Limit >= 1 && counter.Count.load(std::memory_order_relaxed) >= counter.Limit) return;
    }
  }

private:
  bool PointMatches(size_t i, int64_t cx, int64_t cy) {
    const TSearchPoint& p = FPoints[i];
    const int64_t xFrom = std::max<int64_t>(cx - p.AreaSize, 0), xTo = std::min<int64_t>(cx + p.AreaSize, FWidth - 1);
    const int64_t yFrom = std::max<int64_t>(cy - p.AreaSize, 0), yTo = std::min<int64_t>(cy + p.AreaSize, FHeight - 1);
    // Points past the 64th have no bit of their own: sharing one would take
    // another point's answer for theirs, so they are tested directly. So are
    // points of area 0: reading the pixel costs less than reading its cell.
    const bool cached = i < CachedPoints && p.AreaSize > 0;
    const uint64_t bit = cached ? uint64_t(1) << i : 0;
    for (int64_t yy = yFrom; yy <= yTo; ++yy) {
      const TColorBGRA* row = FBuffer + yy * FBufferWidth;
      TCacheCell* cells = FCache.get() + yy * FWidth;
      for (int64_t xx = xFrom; xx <= xTo; ++xx) {
        if (!cached) {
          if (SquaredDistance(row[xx], p.Color) <= p.Threshold) return true;
          continue;
        }
        TCacheCell& cell = cells[xx];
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
  std::unique_ptr<TCacheCell[], decltype(&std::free)> FCache;
  std::vector<TSearchPoint> FPoints;
};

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
  const double r = static_cast<double>(static_cast<long double>(degrees) * 3.14159265358979323846264338327950288L / 180);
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
  TDTMSearch search(DTM, Buffer, BufferWidth, SearchWidth, SearchHeight);
  search.Search(Offsets(DTM), Counter, [&](int32_t x, int32_t y) { points.push_back({x + OffsetX, y + OffsetY}); });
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
  TDTMSearch search(DTM, Buffer, BufferWidth, SearchWidth, SearchHeight);
  const TPointArray offsets = Offsets(DTM);

  const double start = NormalizeDegrees(StartDegrees);
  double end = EndDegrees == 360 ? 360 : NormalizeDegrees(EndDegrees);
  if (end < start) end += 360;
  const double middle = (start + end) / 2;

  std::vector<TMatch> matches;
  auto searchAngle = [&](double degrees) {
    // Written as "not inside" so that a NaN angle ends the search as well.
    if (!(degrees <= end && degrees >= start)) return false;
    search.Search(Rotated(offsets, degrees), Counter,
                  [&](int32_t x, int32_t y) { matches.push_back({x + OffsetX, y + OffsetY, degrees}); });
    return true;
  };
  if (searchAngle(middle))
    for (int64_t j = 1; searchAngle(middle + j * Step) && searchAngle(middle - j * Step); ++j) {
    }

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

TPointArray FindDTMRotatedOnTarget(TTavikTarget& Target, TDTM& DTM, TBox Bounds, double StartDegrees,
                                   double EndDegrees, double Step, int32_t MaxToFind, TDoubleArray& FoundDegrees) {
  CheckStep(Step);
  FoundDegrees.clear();
  TLimitCounter counter(MaxToFind);
  TTargetPixels pixels(Target, Bounds);
  if (!pixels.Ok) return {};
  TPointArray points = FindDTMRotatedOnBuffer(counter, pixels.Data, pixels.DataWidth, pixels.Width(), pixels.Height(),
                                              StartDegrees, EndDegrees, Step, DTM, FoundDegrees, pixels.Box.X1,
                                              pixels.Box.Y1);
  if (MaxToFind > 0 && static_cast<int32_t>(points.size()) > MaxToFind) {
    points.resize(MaxToFind);
    FoundDegrees.resize(MaxToFind);
  }
  return points;
}
