// The process-wide uniform generator (MT19937 seeded from RandSeed) and the
// skewed distributions that human-like input and the shape types draw from.
#pragma once

#include <cstdint>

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
