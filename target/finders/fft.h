// Mixed-radix complex FFT in single precision. Lengths factor into 4, 2, 3, 5
// and odd radices above; each factor is one self-sorting pass between the
// data and the scratch half of a work buffer, so no bit reversal is needed.
//
// The work buffer of a length n holds 2n + 15 complex elements, read as
// 4n + 30 Singles: Singles 0 .. 2n - 1 are the passes' scratch space,
// 2n .. 4n - 1 the twiddle factors, and from 4n on, as 32-bit integers, n,
// the factor count and the factors in the order the passes apply them.
#pragma once

#include <cstdint>
#include <vector>

struct TComplex {
  float Re = 0;
  float Im = 0;
  bool operator==(const TComplex&) const = default;
};
static_assert(sizeof(TComplex) == 8);

using TComplexArray = std::vector<TComplex>;
// Indexed [y][x]; Width and Height come from geometry/matrix.h's templates.
using TComplexMatrix = std::vector<TComplexArray>;

// Sizes Buffer to 2N + 15 elements and runs FFTInit on it.
void FFTWorkBuffer(TComplexArray& Buffer, int32_t N);
// Factors N and fills the twiddle factors; nothing for N = 1.
void FFTInit(int32_t N, TComplexArray& Buffer);
// The factor list FFTInit stored, in pass order.
std::vector<int32_t> FFTFactors(const TComplexArray& Buffer);

// In place on the first N elements of Data, unscaled: the forward transform
// has the sign -1 in its exponent, the backward one +1. Nothing for N = 1.
void FFTForward(int32_t N, TComplex* Data, TComplexArray& Buffer);
void FFTBackward(int32_t N, TComplex* Data, TComplexArray& Buffer);

// The forward transform of a whole row, in place or into a copy. IFFTRow
// runs the backward transform and scales by 1 / length.
void FFTRow(TComplexArray& Row, TComplexArray& Buffer);
TComplexArray FFTRow(const TComplexArray& Input, TComplexArray& Buffer);
void IFFTRow(TComplexArray& Row, TComplexArray& Buffer);
TComplexArray IFFTRow(const TComplexArray& Input, TComplexArray& Buffer);

// Two-dimensional transforms by rows, then by columns, of the matrix given
// (hand over temporaries with std::move to transform without a copy). IFFT2
// scales by 1 / (rows * columns) overall.
TComplexMatrix FFT2(TComplexMatrix Input);
TComplexMatrix IFFT2(TComplexMatrix Input);
// IFFT2 in place for the first Columns columns only: the others keep their
// row transforms. For callers that read only the left part of the result.
void IFFT2Columns(TComplexMatrix& M, int32_t Columns);
