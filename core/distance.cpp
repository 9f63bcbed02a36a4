/*
 * Computes point distances with small metric functions over the coordinate differences, and adds
 * two numeric helpers. The integer and floating overloads meet in one Apply, which narrows the
 * metric's result to float, so Distance returns a double holding no more than float precision.
 */
#include "core/distance.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

using TMetric = double (*)(double dx, double dy);

double EuclideanOf(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }
double EuclideanSqOf(double dx, double dy) { return dx * dx + dy * dy; }
double ManhattanOf(double dx, double dy) { return std::abs(dx) + std::abs(dy); }
double ChebyshevOf(double dx, double dy) { return std::max(std::abs(dx), std::abs(dy)); }

// Indexed by EDistanceAlgo.
constexpr TMetric METRICS[] = {EuclideanOf, EuclideanSqOf, ManhattanOf, ChebyshevOf};

float Apply(TMetric metric, double x1, double y1, double x2, double y2) {
  return static_cast<float>(metric(x2 - x1, y2 - y1));
}

float Apply(TMetric metric, TDistancePoint p1, TDistancePoint p2) {
  return Apply(metric, double(p1.X), double(p1.Y), double(p2.X), double(p2.Y));
}

// A value past the end of the table, such as 4, selects the Euclidean metric instead of reading
// out of bounds.
TMetric MetricOf(EDistanceAlgo algo) {
  const auto i = static_cast<size_t>(algo);
  return i < std::size(METRICS) ? METRICS[i] : EuclideanOf;
}

}  // namespace

float EuclideanDistance(TDistancePoint p1, TDistancePoint p2) { return Apply(EuclideanOf, p1, p2); }
float EuclideanDistanceSq(TDistancePoint p1, TDistancePoint p2) { return Apply(EuclideanSqOf, p1, p2); }
float ManhattanDistance(TDistancePoint p1, TDistancePoint p2) { return Apply(ManhattanOf, p1, p2); }
float ChebyshevDistance(TDistancePoint p1, TDistancePoint p2) { return Apply(ChebyshevOf, p1, p2); }
float EuclideanDistance(double x1, double y1, double x2, double y2) { return Apply(EuclideanOf, x1, y1, x2, y2); }
float EuclideanDistanceSq(double x1, double y1, double x2, double y2) { return Apply(EuclideanSqOf, x1, y1, x2, y2); }
float ManhattanDistance(double x1, double y1, double x2, double y2) { return Apply(ManhattanOf, x1, y1, x2, y2); }
float ChebyshevDistance(double x1, double y1, double x2, double y2) { return Apply(ChebyshevOf, x1, y1, x2, y2); }

double Distance(TDistancePoint p1, TDistancePoint p2, EDistanceAlgo algo) { return Apply(MetricOf(algo), p1, p2); }

double Distance(double x1, double y1, double x2, double y2, EDistanceAlgo algo) {
  return Apply(MetricOf(algo), x1, y1, x2, y2);
}

int32_t NextPower2(int32_t n) {
  // Subtracting one first keeps exact powers: 8 becomes 7 and returns 8, while 9 becomes 8, fills
  // to 15 and returns 16. Being unsigned, 0 wraps to all ones, and adding one gives 0 again.
  uint32_t m = static_cast<uint32_t>(n) - 1;
  // Each shift doubles the run of ones below the highest set bit, so five steps fill 32 bits.
  m |= m >> 1;
  m |= m >> 2;
  m |= m >> 4;
  m |= m >> 8;
  m |= m >> 16;
  return static_cast<int32_t>(m + 1);
}

double RoundToDecimals(int8_t decimals, double x) {
  if (decimals == 0) return static_cast<double>(static_cast<int32_t>(std::ceil(x)));
  // Adding half a unit turns rounding to nearest into rounding up: with two decimals, 1.231
  // becomes 1.236, or 123.6 units, and rounds to 1.24. Negative decimals give larger units, so -1
  // takes 12 to 20.
  const long double unit = std::pow(10.0L, -static_cast<long double>(decimals));
  const long double y = x + unit / 2;
  return static_cast<double>(unit * std::nearbyint(y / unit));
}
