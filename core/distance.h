// Point distance metrics, the next power of two and decimal rounding.
#pragma once

#include <cstdint>

// The coordinates of the integer forms; the geometry library's TPoint has the
// same layout and converts to this.
struct TDistancePoint {
  int32_t X, Y;
};

enum class EDistanceAlgo : uint8_t { Euclidean, EuclideanSq, Manhattan, Chebyshev };

// Each metric is computed in double precision and rounded once to single
// precision; the integer forms subtract as doubles so nothing wraps.
float EuclideanDistance(TDistancePoint p1, TDistancePoint p2);
float EuclideanDistanceSq(TDistancePoint p1, TDistancePoint p2);
float ManhattanDistance(TDistancePoint p1, TDistancePoint p2);
float ChebyshevDistance(TDistancePoint p1, TDistancePoint p2);
float EuclideanDistance(double x1, double y1, double x2, double y2);
float EuclideanDistanceSq(double x1, double y1, double x2, double y2);
float ManhattanDistance(double x1, double y1, double x2, double y2);
float ChebyshevDistance(double x1, double y1, double x2, double y2);

// The single-precision metric widened to double.
double Distance(TDistancePoint p1, TDistancePoint p2, EDistanceAlgo algo = EDistanceAlgo::Euclidean);
double Distance(double x1, double y1, double x2, double y2, EDistanceAlgo algo = EDistanceAlgo::Euclidean);

// The smallest power of two not below n for 1 <= n <= 2^30; 0 for n <= 0 and
// the pattern 0x80000000 above 2^30.
int32_t NextPower2(int32_t n);

// Rounds up at the given number of decimals (0 decimals: the ceiling).
double RoundToDecimals(int8_t decimals, double x);
