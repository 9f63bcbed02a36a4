/*
 * Checks the fast Fourier transform of rows and matrices against a slow one written from the
 * definition. FFTWorkBuffer prepares a buffer for one length, which the row transforms of that
 * length then share. Small rows fix the sign and scaling, random rows cover many lengths, and a
 * matrix goes there and back.
 */
#include "target/finders/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

#include "geometry/matrix.h"

namespace {

TComplexArray RandomRow(int32_t N, uint32_t Seed) {
  std::mt19937 Rng(Seed);
  std::uniform_real_distribution<float> D(-100, 100);
  TComplexArray Row(static_cast<size_t>(N));
  for (TComplex& C : Row) C = {D(Rng), D(Rng)};
  return Row;
}

// The transform straight from its definition, in double.
TComplexArray NaiveDFT(const TComplexArray& X, int Sign) {
  const size_t N = X.size();
  TComplexArray Y(N);
  for (size_t K = 0; K < N; ++K) {
    // Summed in double so that the reference's own rounding stays far below the float tolerance it
    // is used to judge.
    std::complex<double> Sum = 0;
    // J * K is reduced modulo N in the angle: whole turns change nothing, and small angles lose
    // less precision.
    for (size_t J = 0; J < N; ++J)
      Sum += std::complex<double>(X[J].Re, X[J].Im) * std::polar(1.0, Sign * 2 * M_PI * double(J * K % N) / double(N));
    Y[K] = {float(Sum.real()), float(Sum.imag())};
  }
  return Y;
}

void ExpectNear(const TComplexArray& A, const TComplexArray& B, float Tolerance) {
  // Ends the helper on unequal sizes, before the loop could index past the end of B.
  ASSERT_EQ(A.size(), B.size());
  for (size_t I = 0; I < A.size(); ++I) {
    EXPECT_NEAR(A[I].Re, B[I].Re, Tolerance) << "element " << I;
    EXPECT_NEAR(A[I].Im, B[I].Im, Tolerance) << "element " << I;
  }
}

TEST(FFT, FactorsReadBackFromTheWorkBuffer) {
  // The order matters as well: 8 gives 2 before 4, not 4 before 2.
  const struct {
    int32_t N;
    std::vector<int32_t> Factors;
  } Cases[] = {
      {12, {3, 4}}, {1000, {2, 4, 5, 5, 5}}, {8, {2, 4}}, {16, {4, 4}}, {30, {2, 3, 5}}, {7, {7}}, {49, {7, 7}},
  };
  for (const auto& C : Cases) {
    TComplexArray Buffer;
    FFTWorkBuffer(Buffer, C.N);
    EXPECT_EQ(Buffer.size(), size_t(2 * C.N + 15));
    EXPECT_EQ(FFTFactors(Buffer), C.Factors) << "N = " << C.N;
  }
}

TEST(FFT, ForwardHasSignMinusOneAndNoScaling) {
  TComplexArray Buffer;
  FFTWorkBuffer(Buffer, 4);
  // A one at index 1 gives exp(-2 pi i K / 4), that is 1, -i, -1, i; the opposite sign would swap
  // the second and last values.
  ExpectNear(FFTRow(TComplexArray{{0, 0}, {1, 0}, {0, 0}, {0, 0}}, Buffer), {{1, 0}, {0, -1}, {-1, 0}, {0, 1}}, 1e-6f);
  ExpectNear(FFTRow(TComplexArray{{1, 0}, {0, 0}, {0, 0}, {0, 0}}, Buffer), {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, 1e-6f);
  // Four twos add up to 8 and not to their mean 2, so the forward transform does not divide by N.
  ExpectNear(FFTRow(TComplexArray(4, {2, 0}), Buffer), {{8, 0}, {0, 0}, {0, 0}, {0, 0}}, 1e-6f);
}

// Every pass kind, twiddled and not: against the definition, and back.
TEST(FFT, MatchesTheDefinitionAndRoundTrips) {
  // 7, 49 and 77 contain the factors 7 and 11, which passes for 2, 3, 4 and 5 alone could not
  // handle.
  for (int32_t N : {1, 2, 3, 4, 5, 7, 8, 12, 30, 49, 60, 77, 324, 1000, 1080, 1920}) {
    TComplexArray Buffer;
    FFTWorkBuffer(Buffer, N);
    const TComplexArray X = RandomRow(N, uint32_t(N));
    const TComplexArray Y = FFTRow(X, Buffer);
    // Output values grow with the square root of N, and the allowed error has to grow with them.
    const float Scale = 100 * std::sqrt(float(N));
    ExpectNear(Y, NaiveDFT(X, -1), Scale * 2e-6f * std::log2(float(N) + 1));
    TComplexArray Back = Y;
    // Works in place and does not scale, hence the copy and the comparison with the bare sum of
    // sign +1. IFFTRow below does scale and returns X itself.
    FFTBackward(N, Back.data(), Buffer);
    ExpectNear(Back, NaiveDFT(Y, 1), Scale * std::sqrt(float(N)) * 2e-6f * std::log2(float(N) + 1));
    ExpectNear(IFFTRow(Y, Buffer), X, 1e-3f);
  }
}

TEST(FFT, TwoDimensionalRoundTrip) {
  TComplexMatrix M(3, TComplexArray(5));
  for (int Y = 0; Y < 3; ++Y)
    for (int X = 0; X < 5; ++X) M[Y][X] = {float(Y * 5 + X), float(X - Y)};
  const TComplexMatrix Original = M;
  const TComplexMatrix Spectrum = FFT2(M);
  EXPECT_EQ(M, Original);  // a copy was transformed
  // The real parts are 0 to 14, which add up to 105.
  EXPECT_NEAR(Spectrum[0][0].Re, 105, 1e-4);  // the sum of all cells
  TComplexMatrix Back = IFFT2(Spectrum);
  ASSERT_EQ(Height(Back), 3);
  ASSERT_EQ(Width(Back), 5);
  for (int Y = 0; Y < 3; ++Y) ExpectNear(Back[Y], Original[Y], 1e-5f);
}

}  // namespace
