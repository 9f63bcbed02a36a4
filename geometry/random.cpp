#include "geometry/random.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <random>

#include "core/base.h"
#include "geometry/rounding.h"

double RandCutoff = 5.0;

namespace {

struct TRandomState {
  uint32_t Seed = 0;
  std::mt19937 Engine{0};
};

TRandomState& State() {
  static TRandomState state;
  return state;
}

uint32_t OwnNext32() { return static_cast<uint32_t>(State().Engine()); }
uint32_t OwnSeed() { return State().Seed; }
void OwnSetSeed(uint32_t Seed) {
  State().Seed = Seed;
  State().Engine.seed(Seed);
}

TRandomSource& Source() {
  static TRandomSource source{&OwnNext32, &OwnSeed, &OwnSetSeed};
  return source;
}

uint32_t Next32() { return Source().Next32(); }

// U1 for the logarithm of the Box-Muller step: never 0, so ln stays finite.
long double FlooredFirstDraw() {
  const long double u = Random();
  return u > 1e-320L ? u : 1e-320L;
}

long double BoxMullerRadius(long double u1) {
  return std::sqrt(-2.0L * (std::log2(u1) * std::numbers::ln2_v<long double>));
}

// |N(0,1)| below RandCutoff, scaled to [0, 1).
long double HalfNormal() {
  // A cut-off of 0 or below can never be undercut: the loop would never end.
  if (!(RandCutoff > 0)) RaiseTavikException("RandCutoff must be greater than 0, but is %f", RandCutoff);
  long double c = static_cast<long double>(RandCutoff) + 1;
  while (c >= RandCutoff) {
    const long double u1 = FlooredFirstDraw();
    const long double u2 = Random();
    c = std::fabs(BoxMullerRadius(u1) * std::cos(2.0L * std::numbers::pi_v<long double> * u2));
  }
  return c / RandCutoff;
}

// The Int64 forms pass their arguments through single precision.
double ViaSingle(int64_t v) { return static_cast<float>(v); }

struct TRandomizeAtStartup {
  TRandomizeAtStartup() { Randomize(); }
} randomizeAtStartup;

}  // namespace

void InstallRandomSource(const TRandomSource& installed) { Source() = installed; }

uint32_t GetRandSeed() { return Source().GetSeed(); }

void SetRandSeed(uint32_t Seed) { Source().SetSeed(Seed); }

double Random() { return Next32() * (1.0 / 4294967296.0); }

int32_t Random(int32_t N) { return static_cast<int32_t>((int64_t{Next32()} * N) >> 32); }

int64_t Random(int64_t N) {
  if (N == 0) return 0;
  const uint64_t bits = (uint64_t{Next32()} << 32) | Next32();
  const bool negative = N < 0;
  const uint64_t range = negative ? 0 - static_cast<uint64_t>(N) : static_cast<uint64_t>(N);
  const uint64_t r = static_cast<uint64_t>((static_cast<unsigned __int128>(bits) * range) >> 64);
  return negative ? -static_cast<int64_t>(r) : static_cast<int64_t>(r);
}

int32_t RandomRange(int32_t A, int32_t B) {
  const int64_t span = std::llabs(int64_t{B} - A);
  return static_cast<int32_t>(std::min(A, B) + Random(static_cast<int32_t>(span)));
}

double RandomLeft(double Lo, double Hi) { return static_cast<double>(Lo + (Hi - Lo) * HalfNormal()); }
int64_t RandomLeft(int64_t Lo, int64_t Hi) { return Trunc(RandomLeft(ViaSingle(Lo), ViaSingle(Hi))); }

double RandomRight(double Lo, double Hi) { return RandomLeft(Hi, Lo); }
int64_t RandomRight(int64_t Lo, int64_t Hi) { return Trunc(RandomRight(ViaSingle(Lo), ViaSingle(Hi))); }

double RandomMean(double Lo, double Hi) { return RandomMode(Lo + (Hi - Lo) * 0.5, Lo, Hi); }
int64_t RandomMean(int64_t Lo, int64_t Hi) { return Trunc(RandomMean(ViaSingle(Lo), ViaSingle(Hi))); }

double RandomMode(double Mode, double Lo, double Hi) {
  const double r = Random();
  const double end = (Mode - Lo) < r * (Hi - Lo) ? Hi : Lo;
  return static_cast<double>(Mode + (end - Mode) * HalfNormal());
}
int64_t RandomMode(int64_t Mode, int64_t Lo, int64_t Hi) {
  return Trunc(RandomMode(ViaSingle(Mode), ViaSingle(Lo), ViaSingle(Hi)));
}

double GaussRand(double Mean, double Dev) {
  const long double u1 = FlooredFirstDraw();
  const long double u2 = Random();
  return static_cast<double>(Mean + std::cos(2.0L * std::numbers::pi_v<long double> * u2) * (BoxMullerRadius(u1) * Dev));
}

void Randomize() {
  const auto rotl = [](uint32_t x, int k) { return (x << k) | (x >> (32 - k)); };
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  const auto secs = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch());
  uint32_t a = static_cast<uint32_t>(ms.count());
  uint32_t b = static_cast<uint32_t>(Round(secs.count()));
  uint32_t c = static_cast<uint32_t>(getpid());
  a -= c; a ^= rotl(c, 4); c += b;
  b -= a; b ^= rotl(a, 6); a += c;
  c -= b; c ^= rotl(b, 8); b += a;
  a -= c; a ^= rotl(c, 16); c += b;
  b -= a; b ^= rotl(a, 19); a += c;
  c -= b; c ^= rotl(b, 4); b += a;
  SetRandSeed(c);
}
