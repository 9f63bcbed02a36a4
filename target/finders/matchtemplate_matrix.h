// The matrices template matching is written in: a colour matrix split into
// three Single channels with element-wise arithmetic, integral sums for window
// statistics, FFT sizes, and cross-correlation through the 2-D FFT, also
// against an image spectrum computed once and kept. Nothing here keeps state
// or writes an operand, so the finder pool's threads call it side by side.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "geometry/matrix.h"
#include "target/finders/fft.h"

// R, G, B channels held by shared reference, as script arrays are: a mask
// holds one matrix in all three, so writing its R changes G and B. Every
// operation below allocates its result and leaves its operands alone, so
// sharing is only ever visible through a deliberate write.
struct TRGBMatrix {
  std::shared_ptr<TSingleMatrix> R, G, B;

  int32_t Width() const { return R ? ::Width(*R) : 0; }
  int32_t Height() const { return R ? ::Height(*R) : 0; }
  // Three new zero channels.
  void SetSize(int32_t AWidth, int32_t AHeight);
  // R = value and $FF, G = (value shr 8) and $FF, B = (value shr 16) and $FF.
  static TRGBMatrix FromMatrix(const TIntegerMatrix& M);
  // Rows Y1 .. Y2 - 1 of every channel.
  TRGBMatrix Copy(int32_t Y1, int32_t Y2) const;
  // R + G + B, and its square root, cell by cell in Single.
  TSingleMatrix Merge() const;
  TSingleMatrix SqrtMerge() const;
  // The three channel sums, each accumulated in double.
  TDoubleArray ChannelSums() const;
  // Sum of R^2 + G^2 + B^2 over the cells, in double; Norm is its root.
  double SumOfSquares() const;
  double Norm() const { return std::sqrt(SumOfSquares()); }
};

// Channel by channel, cell by cell; the result has the first operand's size
// and the second must be at least as large. Operands whose channels are one
// matrix give a result whose channels are one matrix.
TRGBMatrix operator*(const TRGBMatrix& A, const TRGBMatrix& B);
TRGBMatrix operator+(const TRGBMatrix& A, const TRGBMatrix& B);
TRGBMatrix operator-(const TRGBMatrix& A, const TRGBMatrix& B);
TRGBMatrix operator*(const TRGBMatrix& A, float S);
// Channel c minus element c.
TRGBMatrix operator-(const TRGBMatrix& A, const TDoubleArray& Values);

// 1.0 where the low byte (red) of T[y][x] is non-zero, 0.0 elsewhere; G and
// B are the very matrix R is.
TRGBMatrix MaskFromTemplate(const TIntegerMatrix& T);

// M[y][x] = Op(M[y][x], x, y) for every cell.
template <class F>
void ForEachCell(TSingleMatrix& M, F&& Op) {
  for (int32_t Y = 0; Y < Height(M); ++Y)
    for (int32_t X = 0; X < Width(M); ++X) M[Y][X] = Op(M[Y][X], X, Y);
}

// The sum of every cell, accumulated in Single.
float Total(const TSingleMatrix& M);

// (H + 1) x (W + 1) sums with row 0 and column 0 zero: S[y + 1][x + 1] is the
// sum of M over rows <= y and columns <= x, S2 the same of the squares.
void IntegralSums(const TSingleMatrix& M, TDoubleMatrix& S, TDoubleMatrix& S2);
// The same of M alone, and of the three channels' squares added (every sum
// is of integers then, so exact, and equal to adding the channels' own).
TDoubleMatrix IntegralSum(const TSingleMatrix& M);
TDoubleMatrix IntegralSumOfSquares(const TRGBMatrix& M);

// The smallest 2^a * 3^b * 5^c >= N for N >= 7; N itself up to 6 and for
// powers of two.
int32_t OptimalDFTSize(int32_t N);

// The spectra of three channels, padded, with the size before padding.
struct TRGBComplexMatrix {
  int32_t Width = 0;
  int32_t Height = 0;
  TComplexMatrix R, G, B;
};

// M in the top-left corner of zeros of OptimalDFTSize(PadWidth) x
// OptimalDFTSize(PadHeight), transformed forward.
TComplexMatrix PaddedSpectrum(const TSingleMatrix& M, int32_t PadWidth, int32_t PadHeight);
// The inverse transform (it consumes Spectrum), top-left real parts.
TSingleMatrix InverseRealPart(TComplexMatrix&& Spectrum, int32_t Width, int32_t Height);
// A[y][x] * conj(B[y][x]).
TComplexMatrix MulConj(const TComplexMatrix& A, const TComplexMatrix& B);
TRGBComplexMatrix RGBSpectrum(const TRGBMatrix& M);

// Result[y][x] = sum over v < h, u < w of Image[y + v][x + u] * Template[v][u]
// for every placement inside the image: (W - w + 1) x (H - h + 1).
TSingleMatrix CrossCorr(const TSingleMatrix& Image, const TSingleMatrix& Template);
TRGBMatrix CrossCorrRGB(const TRGBMatrix& Image, const TRGBMatrix& Template);
// CrossCorrRGB(Image, Template).Merge() up to rounding, from four forward
// transforms (R and G of each side share one) and one inverse, not nine.
TSingleMatrix CrossCorrMerged(const TRGBMatrix& Image, const TRGBMatrix& Template);
// As CrossCorr, with the image's padded spectrum and size given.
TSingleMatrix CrossCorrSpectrum(const TComplexMatrix& Spectrum, int32_t Width, int32_t Height,
                                const TSingleMatrix& Template);
TRGBMatrix CrossCorrRGBSpectrum(const TRGBComplexMatrix& Spectra, const TRGBMatrix& Template);
// CrossCorrRGBSpectrum(Spectra, Template).Merge() up to rounding, with the
// channels' products summed before one inverse transform.
TSingleMatrix CrossCorrRGBSpectrumMerged(const TRGBComplexMatrix& Spectra, const TRGBMatrix& Template);
