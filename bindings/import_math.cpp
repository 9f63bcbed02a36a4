// Numeric constants, distances, bit rotation, logarithms, angles, floor
// modulo, cross products and segment tests for scripts, beside the math
// routines the host declares itself.
#include <bit>
#include <cmath>
#include <numbers>

#include "bindings/binding.h"
#include "bindings/imports.h"
#include "core/distance.h"
#include "geometry/planar.h"

namespace {

constexpr long double DegPerRad = 180.0L / std::numbers::pi_v<long double>;
constexpr long double RadPerDeg = std::numbers::pi_v<long double> / 180.0L;

bool IsNumberSingle(float value) {
  return (std::bit_cast<uint32_t>(value) & 0x7FFFFFFFu) < 0x7F800000u;
}

// In [0, 360): the whole turns dropped towards zero, a negative rest turned once.
long double Normalized(long double degrees) {
  long double rest = degrees - std::trunc(degrees / 360) * 360;
  return rest < 0 ? rest + 360 : rest;
}

// The quotient floors, so the result takes the sign of Y; Floor in 64 bits
// keeps large quotients from wrapping.
int32_t ModuloInt(int32_t x, int32_t y) {
  const auto q = static_cast<int64_t>(std::floor(static_cast<double>(x) / y));
  return static_cast<int32_t>(x - y * q);
}
double ModuloFloat(double x, double y) { return x - y * static_cast<double>(static_cast<int64_t>(std::floor(x / y))); }

// Arithmetic: the sign is kept.
int32_t ShiftRight(int32_t x, uint8_t shift) { return x >> (shift & 31); }

// In 64 bits; differences of points far apart wrap as two's complement
// rather than overflow.
int64_t Cross(TPoint r, TPoint p, TPoint q) {
  const auto d = [](int32_t a, int32_t b) { return static_cast<uint64_t>(int64_t{a} - b); };
  return static_cast<int64_t>(d(p.X, r.X) * d(q.Y, r.Y) - d(p.Y, r.Y) * d(q.X, r.X));
}

EDistanceAlgo Algo(int32_t algo) { return static_cast<EDistanceAlgo>(algo); }
TDistancePoint AsDistance(TPoint p) { return {p.X, p.Y}; }

}  // namespace

void ImportMath(TTavikScript& script) {
  static constexpr TDeclaration table[] = {
      // As written, SQRT_2 included (it is not the full-precision root).
      Constant("HALF_PI", "Double", "1.5707963267948966"),
      Constant("SQRT_2", "Double", "1.4142135623731"),
      Constant("SQRT_3", "Double", "1.73205080756888"),
      Constant("SQRT_5", "Double", "2.23606797749979"),
      Type("EDistanceAlgo", "enum(Euclidean, EuclideanSq, Manhattan, Chebyshev)"),
      Func<"function IsNumber(Value: Single): Boolean; overload", [](float v) { return IsNumberSingle(v); }>(),
      Func<"function IsNumber(Value: Double): Boolean; overload", [](double v) { return std::isfinite(v); }>(),
      Func<"function Distance(X1, Y1, X2, Y2: Double; Algo: EDistanceAlgo = EDistanceAlgo.Euclidean): Double; overload",
           [](double x1, double y1, double x2, double y2, int32_t a) { return Distance(x1, y1, x2, y2, Algo(a)); }>(),
      Func<"function Distance(P1, P2: TPoint; Algo: EDistanceAlgo = EDistanceAlgo.Euclidean): Double; overload",
           [](TPoint p1, TPoint p2, int32_t a) { return Distance(AsDistance(p1), AsDistance(p2), Algo(a)); }>(),
      Func<"function Sar(x: Integer; Shift: Byte): Integer", [](int32_t x, uint8_t shift) { return ShiftRight(x, shift); }>(),
      Func<"function Ror(x: UInt32; Shift: Byte): UInt32", [](uint32_t x, uint8_t shift) { return std::rotr(x, shift & 31); }>(),
      Func<"function Rol(x: UInt32; Shift: Byte): UInt32", [](uint32_t x, uint8_t shift) { return std::rotl(x, shift & 31); }>(),
      Func<"function LogN(base, x: Double): Double",
           [](double base, double x) { return static_cast<double>(std::log(static_cast<long double>(x)) / std::log(static_cast<long double>(base))); }>(),
      Func<"function Log2(x: Double): Double", [](double x) { return std::log2(x); }>(),
      Func<"function Log10(x: Double): Double", [](double x) { return std::log10(x); }>(),
      Func<"function DegToRad(Deg: Double): Double", [](double deg) { return static_cast<double>(deg * RadPerDeg); }>(),
      Func<"function RadToDeg(Rad: Double): Double", [](double rad) { return static_cast<double>(rad * DegPerRad); }>(),
      Func<"function RadNormalize(Rad: Double): Double",
           [](double rad) { return static_cast<double>(RadPerDeg * Normalized(rad * DegPerRad)); }>(),
      Func<"function DegNormalize(Deg: Double): Double", [](double deg) { return static_cast<double>(Normalized(deg)); }>(),
      Func<"function NextPower2(const n: Integer): Integer", [](int32_t n) { return NextPower2(n); }>(),
      Func<"function Modulo(const X, Y: Integer): Integer; overload", [](int32_t x, int32_t y) { return ModuloInt(x, y); }>(),
      Func<"function Modulo(const X, Y: Double): Double; overload", [](double x, double y) { return ModuloFloat(x, y); }>(),
      Func<"function DeltaAngle(DegreesA, DegreesB: Double; R: Double = 360): Double",
           [](double a, double b, double r) { return DeltaAngle(a, b, r); }>(),
      Func<"function CrossProduct(r, p, q: TPoint): Int64; overload", [](TPoint r, TPoint p, TPoint q) { return Cross(r, p, q); }>(),
      Func<"function CrossProduct(rx,ry, px,py, qx,qy: Double): Double; overload",
           [](double rx, double ry, double px, double py, double qx, double qy) {
             return (px - rx) * (qy - ry) - (py - ry) * (qx - rx);
           }>(),
      Func<"function LinesIntersect(P1, P2, Q1, Q2: TPoint): Boolean; overload",
           [](TPoint p1, TPoint p2, TPoint q1, TPoint q2) { return LinesIntersect(p1, p2, q1, q2); }>(),
      Func<"function LinesIntersect(P1, P2, Q1, Q2: TPoint; out Where: TPoint): Boolean; overload",
           [](TPoint p1, TPoint p2, TPoint q1, TPoint q2, TOut<TPoint>& where) {
             return LinesIntersect(p1, p2, q1, q2, where.Value);
           }>(),
      Func<"function DistToLine(P, P1, P2: TPoint; out Nearest: TPoint): Double; overload",
           [](TPoint p, TPoint p1, TPoint p2, TOut<TPoint>& nearest) { return DistToLine(p, p1, p2, nearest.Value); }>(),
      Func<"function DistToLine(P, P1, P2: TPoint): Double; overload",
           [](TPoint p, TPoint p1, TPoint p2) { return DistToLine(p, p1, p2); }>(),
  };
  Declare(script, table);
}
