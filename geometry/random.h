// The skewed distributions that human-like input and the shape types draw
// from, over one uniform 32-bit source: the program installs the script run
// time's generator, so that one seed drives everything; without one (unit
// tests) a generator of this unit's own serves.
#pragma once

#include <cstdint>

struct TRandomSource {
  uint32_t (*Next32)();
  uint32_t (*GetSeed)();
  void (*SetSeed)(uint32_t Seed);
};
void InstallRandomSource(const TRandomSource& Source);

// Reseeds the generator when assigned through SetRandSeed.
uint32_t GetRandSeed();
void SetRandSeed(uint32_t Seed);

// Uniform Double in [0, 1): the next 32-bit output times 2^-32.
double Random();
// Uniform integer in 0..N-1; 0 when N is 0; for a negative N a value in N+1..0.
int32_t Random(int32_t N);
int64_t Random(int64_t N);
// Min(A, B) + Random(|B - A|): the upper bound is never drawn unless A = B.
int32_t RandomRange(int32_t A, int32_t B);

// Bounds the half-normal draw; must be greater than 0 (5.0 at start-up).
extern double RandCutoff;

// In [Lo, Hi), crowded toward Lo.
double RandomLeft(double Lo, double Hi);
int64_t RandomLeft(int64_t Lo, int64_t Hi);
// Crowded toward Hi.
double RandomRight(double Lo, double Hi);
int64_t RandomRight(int64_t Lo, int64_t Hi);
// Crowded toward the middle.
double RandomMean(double Lo, double Hi);
int64_t RandomMean(int64_t Lo, int64_t Hi);
// Between Lo and Hi, crowded toward Mode.
double RandomMode(double Mode, double Lo, double Hi);
int64_t RandomMode(int64_t Mode, int64_t Lo, int64_t Hi);
// A normal deviate (Box-Muller).
double GaussRand(double Mean, double Dev);

// Reseeds from the monotonic clock, the wall clock and the process id; runs
// once at start-up.
void Randomize();
