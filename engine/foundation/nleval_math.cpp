// Minimum and maximum, absolute value and sign, powers and roots, the
// trigonometric and hyperbolic functions, rounding, integer division and
// the random generator. Float work is done in extended precision where the
// result depends on it, and stored back as Double.
#include <cmath>
#include <ctime>
#include <mutex>
#include <numbers>
#include <random>

#include "engine/foundation/nleval_library.h"
#include "engine/foundation/nlmessages.h"

using namespace nolt_library;
using ld = long double;

// Holds the seed a script can assign. NoltRandom32 compares it with the generator's SeedInUse at
// each draw, so assigning it has no effect on the engine until the next draw.
uint32_t NoltRandSeed = 0;

namespace {

// ---- Random generator

struct TGenerator {
  // Held over the seed comparison, the reseeding and the draw, so two threads can't advance the
  // engine at once.
  std::mutex Lock;
  std::mt19937 Engine;
  // The value NoltRandSeed was left with after the last seeding, which is the complement of the
  // seed handed to the engine, not that seed itself.
  uint32_t SeedInUse = 0;
  // Forces a seeding at the first draw, when NoltRandSeed and SeedInUse may both still be 0 and
  // would look unchanged.
  bool Seeded = false;
};
TGenerator& Generator() {
  // Built at the first call, so a draw made during static initialisation elsewhere still finds a
  // constructed generator.
  static TGenerator generator;
  return generator;
}

}  // namespace

uint32_t NoltRandom32() {
  TGenerator& g = Generator();
  std::lock_guard<std::mutex> hold(g.Lock);
  // A script that assigned RandSeed restarts a reproducible sequence.
  if (!g.Seeded || NoltRandSeed != g.SeedInUse) {
    g.Engine.seed(NoltRandSeed);
    // Leaves the complement in the variable so that assigning the same seed again is noticed. With
    // seed 5 the engine is seeded with 5 and the variable becomes 4294967290; a second assignment
    // of 5 differs from SeedInUse and restarts the sequence. Without the inversion it would
    // compare equal and the sequence would run on.
    NoltRandSeed = ~NoltRandSeed;
    g.SeedInUse = NoltRandSeed;
    g.Seeded = true;
  }
  return static_cast<uint32_t>(g.Engine());
}

// Only sets the variable; the reseeding happens in the next NoltRandom32. The clock counts whole
// seconds, so calls within one second set the same seed.
void NoltRandomize() { NoltRandSeed = static_cast<uint32_t>(std::time(nullptr)); }

namespace {

// Divides one 32-bit draw by 2 to the 32nd, so the result can be 0 but stays below 1; both the
// draw and the quotient are exact in a Double.
double RandomFraction() { return NoltRandom32() / 4294967296.0; }

// Two draws, low half first, top bit cleared; modulo l with the number's
// sign, so the result lies in 0 .. |l| - 1.
int64_t RandomBelow(int64_t l) {
  // The two draws are separate statements because the order of calls inside one expression is not
  // fixed, and a given seed must give the same number everywhere.
  const uint64_t low = NoltRandom32();
  const uint64_t high = NoltRandom32();
  const int64_t number = static_cast<int64_t>(((high << 32) | low) & 0x7FFFFFFFFFFFFFFFull);
  // Tested after the draws, so a limit of 0 advances the sequence by two like any other limit. The
  // test also keeps the modulo below from dividing by zero.
  if (l == 0) return 0;
  if (l == INT64_MIN) return number;
  return number % l;
}

void RandomIntRange(void** p, void* r) {
  // The bounds are read as unsigned so that the width and the final sum wrap instead of
  // overflowing a signed type. For 3 and 5 the width is 5 - 3 + 1 = 3, RandomBelow gives 0 to 2,
  // and adding 3 gives 3 to 5, both bounds included.
  const uint64_t lo = Arg<uint64_t>(p, 0), hi = Arg<uint64_t>(p, 1);
  Result<int64_t>(r, static_cast<int64_t>(static_cast<uint64_t>(RandomBelow(static_cast<int64_t>(hi - lo + 1))) + lo));
}
void RandomFloatRange(void** p, void* r) {
  const double lo = Arg<double>(p, 0), hi = Arg<double>(p, 1);
  // Scales one draw to the range: bounds 2 and 6 with a fraction of 0.25 give 0.25 * 4 + 2 = 3.
  Result<double>(r, RandomFraction() * (hi - lo) + lo);
}
void RandomInt(void** p, void* r) { Result<int64_t>(r, RandomBelow(Arg<int64_t>(p, 0))); }
void RandomFloat(void**, void* r) { Result<double>(r, RandomFraction()); }
void Randomize(void**) { NoltRandomize(); }

// ---- Rounding

// Out of range and NaN give the processor's integer-indefinite value.
int64_t TruncToInt64(ld x) {
  // Written as a negated range test because each comparison with NaN is false, which sends NaN to
  // the same return. The cast below is undefined for values that don't fit, so it must stay behind
  // this test.
  if (!(x > -TwoPow63 - 1 && x < TwoPow63)) return INT64_MIN;
  return static_cast<int64_t>(x);
}
int64_t RoundToInt64(ld x) { return TruncToInt64(std::nearbyint(x)); }

int64_t Round(double x) { return RoundToInt64(x); }
int64_t Trunc(double x) { return TruncToInt64(x); }
// Truncates toward zero, then adds 1 if a positive fraction was dropped: 2.1 gives 2 + 1 = 3,
// while -2.7 gives -2. Infinity and NaN make the fraction NaN, the comparison fails, and the value
// from TruncToInt64 passes through unchanged.
int64_t Ceil(double x) { return TruncToInt64(x) + (x - std::trunc(x) > 0 ? 1 : 0); }
int64_t Floor(double x) { return TruncToInt64(x) - (x - std::trunc(x) < 0 ? 1 : 0); }
// The fraction keeps the sign of x: -2.75 gives -0.75.
double Frac(double x) { return x - std::trunc(x); }
double Int(double x) { return std::trunc(x); }

// 10 ** -precision, the negation done in 8 bits (-128 stays -128).
ld Unit(int8_t precision) { return ExtendedIntPower(10.0L, static_cast<int8_t>(-precision)); }

void RoundAt(void** p, void* r) {
  const double x = Arg<double>(p, 0);
  // The unit is cut to Double before the division, unlike in CeilAt, which keeps it extended. For
  // 1234.5678 at precision 2 the unit is 0.01, the quotient 123456.78 rounds to 123457, and the
  // result is 1234.57. A negative precision rounds left of the point: -2 gives a unit of 100.
  const double u = static_cast<double>(Unit(Arg<int8_t>(p, 1)));
  const double q = x / u;
  Result<double>(r, static_cast<double>(RoundToInt64(q)) * u);
}

// Through Single, then up by half a unit and rounded: a value on a multiple
// of the unit may come out one unit higher.
void CeilAt(void** p, void* r) {
  const float x = static_cast<float>(Arg<double>(p, 0));
  const int8_t precision = Arg<int8_t>(p, 1);
  // Precision 0 takes the plain Ceil of the Single value and skips the half-unit shift, so whole
  // numbers stay as they are here.
  if (precision == 0) return Result<double>(r, static_cast<double>(Ceil(x)));
  const ld u = Unit(precision);
  // At precision 1 a value of 1.21 becomes 1.26, which is 12.6 units; that rounds to 13 and gives
  // 1.3.
  const ld v = x + u / 2;
  Result<double>(r, static_cast<double>(u * static_cast<ld>(RoundToInt64(v / u))));
}

// ---- Powers, roots and angles

double Power(double base, double exponent) { return static_cast<double>(ExtendedPower(base, exponent)); }
double Sqr(double x) { return x * x; }
// Multiplies as unsigned because signed overflow is undefined; a product that doesn't fit keeps
// its low 64 bits.
int64_t SqrInt(int64_t x) { return static_cast<int64_t>(static_cast<uint64_t>(x) * static_cast<uint64_t>(x)); }
double Sqrt(double x) { return std::sqrt(x); }
double ArcTan(double x) { return static_cast<double>(std::atan(static_cast<ld>(x))); }
double Ln(double x) { return static_cast<double>(std::log(static_cast<ld>(x))); }
double Sin(double x) { return static_cast<double>(std::sin(static_cast<ld>(x))); }
double Cos(double x) { return static_cast<double>(std::cos(static_cast<ld>(x))); }
double Exp(double x) { return std::exp(x); }
double Tan(double x) { return static_cast<double>(std::tan(static_cast<ld>(x))); }
double Cotan(double x) { return static_cast<double>(1 / std::tan(static_cast<ld>(x))); }
double Secant(double x) { return static_cast<double>(1 / std::cos(static_cast<ld>(x))); }
double Cosecant(double x) { return static_cast<double>(1 / std::sin(static_cast<ld>(x))); }

double Hypot(double x, double y) {
  // Divides the smaller magnitude by the larger, so the squared ratio never exceeds 1 and no large
  // square is formed. For 3 and 4 this is 4 * sqrt(1 + 0.75 * 0.75) = 4 * 1.25 = 5. When x is 0
  // the result is |y|, which also avoids 0 / 0 when both are zero.
  const ld a = std::fabs(static_cast<ld>(x)), b = std::fabs(static_cast<ld>(y));
  if (a > b) return static_cast<double>(a * std::sqrt(1 + (b / a) * (b / a)));
  if (a > 0) return static_cast<double>(b * std::sqrt(1 + (a / b) * (a / b)));
  return static_cast<double>(b);
}
// The ordinate first: ArcTan2(1, 0) is pi / 2.
double ArcTan2(double y, double x) { return static_cast<double>(std::atan2(static_cast<ld>(y), static_cast<ld>(x))); }
double ArcSin(double x) {
  const ld v = x;
  // The product (1 - v) * (1 + v) stands for 1 - v * v and loses fewer digits when v is near 1 or
  // -1. Outside -1 to 1 it is negative, the root is NaN, and so is the result.
  return static_cast<double>(std::atan2(v, std::sqrt((1 - v) * (1 + v))));
}
double ArcCos(double x) {
  const ld v = x;
  // The two ends return their exact angles without going through the root; arguments outside -1 to
  // 1 still come out as NaN below.
  if (x == 1) return 0;
  if (x == -1) return std::numbers::pi;
  return static_cast<double>(std::atan2(std::sqrt((1 - v) * (1 + v)), v));
}

double CosH(double x) {
  // One exponential serves both terms, since 1 / e is the exponential of -x.
  const ld e = std::exp(static_cast<ld>(x));
  return static_cast<double>((e + 1 / e) / 2);
}
double SinH(double x) {
  // Works on |x| and puts the sign back at the end, so SinH(-x) is exactly -SinH(x) and a negative
  // zero stays negative.
  const ld e = std::exp(std::fabs(static_cast<ld>(x)));
  return static_cast<double>(std::copysign((e - 1 / e) / 2, static_cast<ld>(x)));
}
double TanH(double x) {
  constexpr double limit = 5678.22249441322;
  if (x > limit) return 1;
  // For a far negative x the exponential below would become infinite and the quotient NaN;
  // returning -1 first avoids that. NaN fails both limit tests and comes out as NaN.
  if (x < -limit) return -1;
  const ld e = std::exp(-2 * static_cast<ld>(x));
  return static_cast<double>((1 - e) / (1 + e));
}
double ArcCosH(double x) {
  const ld v = x;
  // An argument of 1 gives 0; anything below 1 leads to the root or logarithm of a negative number
  // and gives NaN.
  return static_cast<double>(std::log(v + std::sqrt((v - 1) * (v + 1))));
}
double ArcSinH(double x) {
  const ld a = std::fabs(static_cast<ld>(x));
  // Uses |x| because for a large negative x the sum x + sqrt(x * x + 1) would cancel almost
  // completely; copysign restores the sign.
  return static_cast<double>(std::copysign(std::log(a + std::sqrt(a * a + 1)), static_cast<ld>(x)));
}
double ArcTanH(double x) {
  const ld v = x;
  // The ends 1 and -1 give plus and minus infinity through the logarithm of zero; beyond them a
  // logarithm of a negative number gives NaN.
  return static_cast<double>((std::log(1 + v) - std::log(1 - v)) / 2);
}

// ---- Comparisons and ranges

template <class T> T Min(T x, T y) { return y > x ? x : y; }
// Returns y unless x is strictly greater, so with a NaN on either side the second argument comes
// back. Min behaves the same way.
template <class T> T Max(T x, T y) { return y < x ? x : y; }
double Abs(double x) { return std::fabs(x); }
// Negates as unsigned because the lowest Int64 has no positive counterpart; it comes back
// unchanged.
int64_t AbsInt(int64_t x) { return x < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(x)) : x; }
// NaN fails both comparisons and gives 0, as zero does.
template <class T> int8_t Sign(T x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }
// Raised to Min first, then lowered to Max: with Min > Max the result is Max.
template <class T> T EnsureRange(T value, T lo, T hi) {
  if (value < lo) value = lo;
  if (value > hi) value = hi;
  return value;
}
// Both bounds belong to the range. Bounds in the wrong order or a NaN anywhere give false.
template <class T> bool InRange(T value, T lo, T hi) { return lo <= value && value <= hi; }

void SinCos(void** p) {
  // Theta is copied before the first Out, so the cosine doesn't depend on what storing the sine
  // wrote.
  const ld theta = Arg<double>(p, 0);
  Out<double>(p, 1, static_cast<double>(std::sin(theta)));
  Out<double>(p, 2, static_cast<double>(std::cos(theta)));
}

void DivMod(void** p) {
  const uint32_t dividend = Arg<uint32_t>(p, 0);
  const uint16_t divisor = Arg<uint16_t>(p, 1);
  // Must come before the two divisions, since an integer division by zero is undefined.
  if (divisor == 0) NoltException("Division by zero");
  // Both results are stored as 16-bit values: 70000 by 9 gives 7777 and remainder 7.
  Out<uint16_t>(p, 2, static_cast<uint16_t>(dividend / divisor));
  Out<uint16_t>(p, 3, static_cast<uint16_t>(dividend % divisor));
}

// ---- Natives of one, two or three arguments of one type

template <class T, class R> void Store(void* r, R v) {
  // Sends Boolean results through ResultBool and other types through Result. T can't be deduced
  // from the arguments, so callers name it.
  if constexpr (std::is_same_v<R, bool>) ResultBool(r, v);
  else Result<R>(r, v);
}
// Wraps a plain C++ function in the argument-array form that RoundAt and CeilAt have by hand. F is
// a template argument, so each wrapped function gets its own instantiation; its parameter count
// picks among the three overloads.
template <class T, class R, R (*F)(T)> void Native(void** p, void* r) { Store<T, R>(r, F(Arg<T>(p, 0))); }
template <class T, class R, R (*F)(T, T)> void Native(void** p, void* r) {
  Store<T, R>(r, F(Arg<T>(p, 0), Arg<T>(p, 1)));
}
template <class T, class R, R (*F)(T, T, T)> void Native(void** p, void* r) {
  Store<T, R>(r, F(Arg<T>(p, 0), Arg<T>(p, 1), Arg<T>(p, 2)));
}

using I = int64_t;
using D = double;

}  // namespace

const TNoltRoutineTable& NoltMathRoutines() {
  // Each row ties a routine to a declaration held as text, which the C++ compiler can't check: the
  // argument and result types given to Native must agree with the declared ones, such as int8_t
  // for the Int8 of Sign.
  static const TNoltRuntimeRoutine Routines[] = {
    Func<Native<I, I, Min<I>>>("function Min(x,y: Int64): Int64; overload;"),
    Func<Native<D, D, Min<D>>>("function Min(x,y: Double): Double; overload;"),
    Func<Native<I, I, Max<I>>>("function Max(x,y: Int64): Int64; overload;"),
    Func<Native<D, D, Max<D>>>("function Max(x,y: Double): Double; overload;"),
    Func<Native<I, I, EnsureRange<I>>>("function EnsureRange(Value, Min, Max: Int64): Int64; overload;"),
    Func<Native<D, D, EnsureRange<D>>>("function EnsureRange(Value, Min, Max: Double): Double; overload;"),
    Func<Native<I, bool, InRange<I>>>("function InRange(Value, Min, Max: Int64): Boolean; overload;"),
    Func<Native<D, bool, InRange<D>>>("function InRange(Value, Min, Max: Double): Boolean; overload;"),
    Func<Native<D, D, Abs>>("function Abs(x: Double): Double; overload;"),
    Func<Native<I, I, AbsInt>>("function Abs(x: Int64): Int64; overload;"),
    Func<Native<I, int8_t, Sign<I>>>("function Sign(AValue: Int64): Int8; overload;"),
    Func<Native<D, int8_t, Sign<D>>>("function Sign(AValue: Double): Int8; overload;"),
    Func<Native<D, D, Power>>("function Power(Base, Exponent: Double): Double;"),
    Func<Native<D, D, Sqr>>("function Sqr(x: Double): Double; overload;"),
    Func<Native<I, I, SqrInt>>("function Sqr(x: Int64): Int64; overload;"),
    Func<Native<D, D, Sqrt>>("function Sqrt(x: Double): Double;"),
    Func<Native<D, D, ArcTan>>("function ArcTan(x: Double): Double;"),
    Func<Native<D, D, Ln>>("function Ln(x: Double): Double;"),
    Func<Native<D, D, Sin>>("function Sin(x: Double): Double;"),
    Func<Native<D, D, Cos>>("function Cos(x: Double): Double;"),
    Func<Native<D, D, Exp>>("function Exp(x: Double): Double;"),
    Func<Native<D, D, Hypot>>("function Hypot(x,y: Double): Double"),
    Func<Native<D, D, ArcTan2>>("function ArcTan2(x,y: Double): Double"),
    Func<Native<D, D, Tan>>("function Tan(x: Double): Double"),
    Func<Native<D, D, ArcSin>>("function ArcSin(x: Double): Double"),
    Func<Native<D, D, ArcCos>>("function ArcCos(x: Double): Double"),
    Func<Native<D, D, Cotan>>("function Cotan(x: Double): Double"),
    Func<Native<D, D, Secant>>("function Secant(x: Double): Double"),
    Func<Native<D, D, Cosecant>>("function Cosecant(x: Double): Double"),
    Func<Native<D, I, Round>>("function Round(x: Double): Int64; overload;"),
    Func<RoundAt>("function Round(x: Double; Precision: Int8): Double; overload;"),
    Func<Native<D, D, Frac>>("function Frac(x: Double): Double;"),
    Func<Native<D, D, Int>>("function Int(x: Double): Double;"),
    Func<Native<D, I, Trunc>>("function Trunc(x: Double): Int64;"),
    Func<Native<D, I, Ceil>>("function Ceil(x: Double): Int64; overload;"),
    Func<CeilAt>("function Ceil(x: Double; Precision: Int8): Double; overload;"),
    Func<Native<D, I, Floor>>("function Floor(x: Double): Int64;"),
    Func<Native<D, D, CosH>>("function CosH(x: Double): Double;"),
    Func<Native<D, D, SinH>>("function SinH(x: Double): Double;"),
    Func<Native<D, D, TanH>>("function TanH(x: Double): Double;"),
    Func<Native<D, D, ArcCosH>>("function ArcCosH(x: Double): Double;"),
    Func<Native<D, D, ArcSinH>>("function ArcSinH(x: Double): Double;"),
    Func<Native<D, D, ArcTanH>>("function ArcTanH(x: Double): Double;"),
    Proc<SinCos>("procedure SinCos(theta: Double; out sinus, cosinus: Double);"),
    Proc<DivMod>("procedure DivMod(Dividend: UInt32; Divisor: UInt16; var Result, Remainder: UInt16);"),
    Func<RandomIntRange>("function Random(min, max: Int64): Int64; overload;"),
    Func<RandomFloatRange>("function Random(min, max: Double): Double; overload;"),
    Func<RandomInt>("function Random(l: Int64): Int64; overload;"),
    Func<RandomFloat>("function Random: Double; overload;"),
    Proc<Randomize>("procedure Randomize;"),
  };
  // Both the rows and the table are static because callers get a reference that must stay valid
  // after the return. The count follows the rows by itself.
  static const TNoltRoutineTable Table{Routines, static_cast<int>(std::size(Routines))};
  return Table;
}
