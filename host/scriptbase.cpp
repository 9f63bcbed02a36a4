#include "host/scriptbase.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "host/scriptcompiler.h"

uint32_t ScriptRandSeed = 0;

namespace {

// Argument and result slots need not be aligned for their type.
template <class T> T Arg(void** params, int i) {
  T value;
  std::memcpy(&value, params[i], sizeof value);
  return value;
}
template <class T> void Result(void* result, T value) { std::memcpy(result, &value, sizeof value); }
template <class T> void Out(void** params, int i, T value) { Result<T>(params[i], value); }

// One routine per arity over one parameter type.
template <class T, class R, R (*F)(T)> void Native1(void** p, void* r) { Result<R>(r, F(Arg<T>(p, 0))); }
template <class T, class R, R (*F)(T, T)> void Native2(void** p, void* r) { Result<R>(r, F(Arg<T>(p, 0), Arg<T>(p, 1))); }
template <class T, class R, R (*F)(T, T, T)> void Native3(void** p, void* r) {
  Result<R>(r, F(Arg<T>(p, 0), Arg<T>(p, 1), Arg<T>(p, 2)));
}

template <class T> T Min(T x, T y) { return y < x ? y : x; }
template <class T> T Max(T x, T y) { return x < y ? y : x; }
template <class T> T EnsureRange(T value, T lo, T hi) { return value < lo ? lo : (hi < value ? hi : value); }
template <class T> T Abs(T x) { return x < 0 ? -x : x; }
template <class T> T Sqr(T x) { return x * x; }
template <class T> bool InRange(T value, T lo, T hi) { return lo <= value && value <= hi; }
template <class T> int8_t Sign(T x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

double Power(double base, double exponent) { return std::pow(base, exponent); }
double Sqrt(double x) { return std::sqrt(x); }
double ArcTan(double x) { return std::atan(x); }
double Ln(double x) { return std::log(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Exp(double x) { return std::exp(x); }
double Hypot(double x, double y) { return std::hypot(x, y); }
double ArcTan2(double y, double x) { return std::atan2(y, x); }
double Tan(double x) { return std::tan(x); }
double ArcSin(double x) { return std::asin(x); }
double ArcCos(double x) { return std::acos(x); }
double Cotan(double x) { return 1 / std::tan(x); }
double Secant(double x) { return 1 / std::cos(x); }
double Cosecant(double x) { return 1 / std::sin(x); }
double Frac(double x) { return x - std::trunc(x); }
double Int(double x) { return std::trunc(x); }
double CosH(double x) { return std::cosh(x); }
double SinH(double x) { return std::sinh(x); }
double TanH(double x) { return std::tanh(x); }
double ArcCosH(double x) { return std::acosh(x); }
double ArcSinH(double x) { return std::asinh(x); }
double ArcTanH(double x) { return std::atanh(x); }

// Halves round to even, as the language's Round always has.
int64_t Round(double x) { return static_cast<int64_t>(std::nearbyint(x)); }
int64_t Ceil(double x) { return static_cast<int64_t>(std::ceil(x)); }
int64_t Trunc(double x) { return static_cast<int64_t>(std::trunc(x)); }
int64_t Floor(double x) { return static_cast<int64_t>(std::floor(x)); }
// To Precision decimal places.
template <double (*F)(double)> void AtPrecision(void** p, void* r) {
  const double scale = std::pow(10.0, Arg<int8_t>(p, 1));
  Result<double>(r, F(Arg<double>(p, 0) * scale) / scale);
}
double RoundHalfEven(double x) { return std::nearbyint(x); }
double CeilDouble(double x) { return std::ceil(x); }

void SinCos(void** p, void*) {
  const double theta = Arg<double>(p, 0);
  Out<double>(p, 1, std::sin(theta));
  Out<double>(p, 2, std::cos(theta));
}

void DivMod(void** p, void*) {
  const uint32_t dividend = Arg<uint32_t>(p, 0);
  const uint16_t divisor = Arg<uint16_t>(p, 1);
  if (divisor == 0) RaiseTavikException("Division by zero");
  Out<uint16_t>(p, 2, static_cast<uint16_t>(dividend / divisor));
  Out<uint16_t>(p, 3, static_cast<uint16_t>(dividend % divisor));
}

// A linear congruential generator over RandSeed: a script that sets the
// seed gets the same numbers again.
uint32_t NextRandom() { return ScriptRandSeed = ScriptRandSeed * 134775813u + 1u; }
// 0 <= result < range; 0 for an empty range.
int64_t RandomBelow(int64_t range) {
  if (range <= 0) return 0;
  const uint64_t bits = (uint64_t(NextRandom()) << 32) | NextRandom();
  return static_cast<int64_t>(bits % uint64_t(range));
}
double RandomFraction() { return NextRandom() / 4294967296.0; }

// Both bounds included.
void RandomIntRange(void** p, void* r) {
  const int64_t lo = Min(Arg<int64_t>(p, 0), Arg<int64_t>(p, 1));
  const int64_t hi = Max(Arg<int64_t>(p, 0), Arg<int64_t>(p, 1));
  Result<int64_t>(r, lo + RandomBelow(hi - lo + 1));
}
void RandomDoubleRange(void** p, void* r) {
  const double lo = Arg<double>(p, 0);
  Result<double>(r, lo + RandomFraction() * (Arg<double>(p, 1) - lo));
}
void RandomInt(void** p, void* r) { Result<int64_t>(r, RandomBelow(Arg<int64_t>(p, 0))); }
void RandomDouble(void**, void* r) { Result<double>(r, RandomFraction()); }
void Randomize(void**, void*) {
  ScriptRandSeed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

template <class F> void* Native(F f) { return reinterpret_cast<void*>(f); }

struct TDeclaration {
  const char* Header;
  void* Native;
};

}  // namespace

void DeclareMathBase(TScriptCompiler& c) {
  // The engine's own base library may have declared it already.
  if (c.GlobalDeclarations->Get("Pi", cpNone) == nullptr)
    c.addGlobalValue<double>(ntDouble, 3.141592653589793, "Pi")->setConstant(true);
  const TDeclaration both[] = {
      {"function Min(x, y: Int64): Int64; overload;", Native(&Native2<int64_t, int64_t, Min<int64_t>>)},
      {"function Min(x, y: Double): Double; overload;", Native(&Native2<double, double, Min<double>>)},
      {"function Max(x, y: Int64): Int64; overload;", Native(&Native2<int64_t, int64_t, Max<int64_t>>)},
      {"function Max(x, y: Double): Double; overload;", Native(&Native2<double, double, Max<double>>)},
      {"function EnsureRange(Value, Min, Max: Int64): Int64; overload;",
       Native(&Native3<int64_t, int64_t, EnsureRange<int64_t>>)},
      {"function EnsureRange(Value, Min, Max: Double): Double; overload;",
       Native(&Native3<double, double, EnsureRange<double>>)},
      {"function Abs(x: Int64): Int64; overload;", Native(&Native1<int64_t, int64_t, Abs<int64_t>>)},
      {"function Abs(x: Double): Double; overload;", Native(&Native1<double, double, Abs<double>>)},
      {"function Sqr(x: Int64): Int64; overload;", Native(&Native1<int64_t, int64_t, Sqr<int64_t>>)},
      {"function Sqr(x: Double): Double; overload;", Native(&Native1<double, double, Sqr<double>>)},
      {"function InRange(Value, Min, Max: Int64): Boolean; overload;", Native(&Native3<int64_t, bool, InRange<int64_t>>)},
      {"function InRange(Value, Min, Max: Double): Boolean; overload;", Native(&Native3<double, bool, InRange<double>>)},
      {"function Sign(AValue: Int64): Int8; overload;", Native(&Native1<int64_t, int8_t, Sign<int64_t>>)},
      {"function Sign(AValue: Double): Int8; overload;", Native(&Native1<double, int8_t, Sign<double>>)},
  };
  const TDeclaration onDouble[] = {
      {"function Power(Base, Exponent: Double): Double;", Native(&Native2<double, double, Power>)},
      {"function Sqrt(x: Double): Double;", Native(&Native1<double, double, Sqrt>)},
      {"function ArcTan(x: Double): Double;", Native(&Native1<double, double, ArcTan>)},
      {"function Ln(x: Double): Double;", Native(&Native1<double, double, Ln>)},
      {"function Sin(x: Double): Double;", Native(&Native1<double, double, Sin>)},
      {"function Cos(x: Double): Double;", Native(&Native1<double, double, Cos>)},
      {"function Exp(x: Double): Double;", Native(&Native1<double, double, Exp>)},
      {"function Hypot(x, y: Double): Double;", Native(&Native2<double, double, Hypot>)},
      {"function ArcTan2(x, y: Double): Double;", Native(&Native2<double, double, ArcTan2>)},
      {"function Tan(x: Double): Double;", Native(&Native1<double, double, Tan>)},
      {"function ArcSin(x: Double): Double;", Native(&Native1<double, double, ArcSin>)},
      {"function ArcCos(x: Double): Double;", Native(&Native1<double, double, ArcCos>)},
      {"function Cotan(x: Double): Double;", Native(&Native1<double, double, Cotan>)},
      {"function Secant(x: Double): Double;", Native(&Native1<double, double, Secant>)},
      {"function Cosecant(x: Double): Double;", Native(&Native1<double, double, Cosecant>)},
      {"function Frac(x: Double): Double;", Native(&Native1<double, double, Frac>)},
      {"function Int(x: Double): Double;", Native(&Native1<double, double, Int>)},
      {"function CosH(x: Double): Double;", Native(&Native1<double, double, CosH>)},
      {"function SinH(x: Double): Double;", Native(&Native1<double, double, SinH>)},
      {"function TanH(x: Double): Double;", Native(&Native1<double, double, TanH>)},
      {"function ArcCosH(x: Double): Double;", Native(&Native1<double, double, ArcCosH>)},
      {"function ArcSinH(x: Double): Double;", Native(&Native1<double, double, ArcSinH>)},
      {"function ArcTanH(x: Double): Double;", Native(&Native1<double, double, ArcTanH>)},
      {"function Round(x: Double): Int64; overload;", Native(&Native1<double, int64_t, Round>)},
      {"function Round(x: Double; Precision: Int8): Double; overload;", Native(&AtPrecision<RoundHalfEven>)},
      {"function Ceil(x: Double): Int64; overload;", Native(&Native1<double, int64_t, Ceil>)},
      {"function Ceil(x: Double; Precision: Int8): Double; overload;", Native(&AtPrecision<CeilDouble>)},
      {"function Trunc(x: Double): Int64;", Native(&Native1<double, int64_t, Trunc>)},
      {"function Floor(x: Double): Int64;", Native(&Native1<double, int64_t, Floor>)},
      {"procedure SinCos(theta: Double; out sinus, cosinus: Double);", Native(&SinCos)},
      {"procedure DivMod(Dividend: UInt32; Divisor: UInt16; var Result, Remainder: UInt16);", Native(&DivMod)},
  };
  for (const TDeclaration& d : both) c.addGlobalFunc(d.Header, d.Native);
  for (const TDeclaration& d : onDouble) c.addGlobalFunc(d.Header, d.Native);
}

void DeclareRandomBase(TScriptCompiler& c) {
  c.addGlobalVar(ntUInt32, &ScriptRandSeed, "RandSeed");
  const TDeclaration routines[] = {
      {"function Random(min, max: Int64): Int64; overload;", Native(&RandomIntRange)},
      {"function Random(min, max: Double): Double; overload;", Native(&RandomDoubleRange)},
      {"function Random(l: Int64): Int64; overload;", Native(&RandomInt)},
      {"function Random: Double; overload;", Native(&RandomDouble)},
      {"procedure Randomize;", Native(&Randomize)},
  };
  for (const TDeclaration& d : routines) c.addGlobalFunc(d.Header, d.Native);
}
