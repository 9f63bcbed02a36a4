/*
 * Adds, multiplies, sums and cross-correlates matrices of one or three channels. The colour
 * operators go through PerChannel, which pairs up channels, and CellWise, which pairs up cells;
 * the window sums share Integral. Correlation pads image and template with zeros to one size from
 * OptimalDFTSize, transforms both, multiplies with the template's side conjugated, and lets
 * InverseRealPart cut out the placements that lie inside the image. Channels that are one matrix
 * are recognised by comparing pointers, so a step that loses the sharing makes later steps repeat
 * work.
 */
#include "target/finders/matchtemplate_matrix.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/distance.h"

namespace {

using PSingleMatrix = std::shared_ptr<TSingleMatrix>;

PSingleMatrix NewChannel(TSingleMatrix&& M) { return std::make_shared<TSingleMatrix>(std::move(M)); }

// Op per channel pair; a pair of matrices already seen (a mask's one matrix
// in every channel) reuses the earlier result instead of computing it again.
template <class F>
TRGBMatrix PerChannel(const TRGBMatrix& A, const TRGBMatrix& B, F&& Op) {
  TRGBMatrix Result;
  Result.R = NewChannel(Op(*A.R, *B.R));
  // Both operands must share before a result is reused. A mask times an image has A.G == A.R but
  // B.G != B.R, so three products are computed; a mask times a mask computes one, and the result
  // is again one matrix.
  Result.G = (A.G == A.R && B.G == B.R) ? Result.R : NewChannel(Op(*A.G, *B.G));
  if (A.B == A.R && B.B == B.R) Result.B = Result.R;
  else if (A.B == A.G && B.B == B.G) Result.B = Result.G;
  else Result.B = NewChannel(Op(*A.B, *B.B));
  return Result;
}
template <class F>
TRGBMatrix PerChannel(const TRGBMatrix& A, F&& Op) {
  // A serves as both operands, so the reuse test comes down to A's own sharing.
  return PerChannel(A, A, [&Op](const TSingleMatrix& M, const TSingleMatrix&) { return Op(M); });
}

// Cell by cell over A's size; B must cover it.
template <class F>
TSingleMatrix CellWise(const TSingleMatrix& A, const TSingleMatrix& B, F&& Op) {
  const int32_t W = Width(A), H = Height(A);
  // A larger B is accepted and its surplus ignored; a smaller one would be read past its end
  // through the row pointers below.
  if (Height(B) < H || Width(B) < W) throw std::invalid_argument("Matrix operand is smaller than the first");
  TSingleMatrix Result(static_cast<size_t>(H), TSingleArray(static_cast<size_t>(W)));
  for (int32_t Y = 0; Y < H; ++Y) {
    const float* a = A[Y].data();
    const float* b = B[Y].data();
    float* r = Result[Y].data();
    for (int32_t X = 0; X < W; ++X) r[X] = Op(a[X], b[X]);
  }
  return Result;
}
template <class F>
TSingleMatrix CellWise(const TSingleMatrix& A, F&& Op) {
  return CellWise(A, A, [&Op](float a, float) { return Op(a); });
}

template <class F>
TSingleMatrix Merged(const TRGBMatrix& M, F&& Finish) {
  // R + G is rounded to Single before B is added, and Finish is applied once, to the full sum. G
  // and B must cover R's size.
  TSingleMatrix Result = CellWise(*M.R, *M.G, [](float r, float g) { return r + g; });
  const int32_t W = M.Width(), H = M.Height();
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) Result[Y][X] = Finish(Result[Y][X] + (*M.B)[Y][X]);
  return Result;
}

// Row by row: a running row sum added to the cell above.
template <class F>
TDoubleMatrix Integral(int32_t W, int32_t H, F&& Value) {
  // The extra zero row and column let a window sum be taken without edge cases: for w x h at (x,
  // y) it is S[y+h][x+w] - S[y][x+w] - S[y+h][x] + S[y][x], also at x = 0 or y = 0.
  TDoubleMatrix S(static_cast<size_t>(H) + 1, TDoubleArray(static_cast<size_t>(W) + 1, 0.0));
  for (int32_t Y = 0; Y < H; ++Y) {
    double Sum = 0;
    for (int32_t X = 0; X < W; ++X) {
      Sum += Value(X, Y);
      // For rows {1, 2} and {3, 4}, S[1] becomes {0, 1, 3} and S[2] becomes {0, 3 + 1, 7 + 3} =
      // {0, 4, 10}.
      S[Y + 1][X + 1] = S[Y][X + 1] + Sum;
    }
  }
  return S;
}

// The 169 numbers 8 .. 10000 with no prime factor but 2, 3 and 5.
constexpr int32_t SmoothTableSize = 169;
constexpr std::array<int32_t, SmoothTableSize> SmoothTable = [] {
  std::array<int32_t, SmoothTableSize> Table{};
  size_t Count = 0;
  for (int32_t N = 8; N <= 10000; ++N) {
    // Dividing out 2, 3 and 5 leaves 1 just for the wanted numbers: 45 goes 15, 5, 1 and is kept,
    // 14 stops at 7 and is not. N rises, so the table is sorted, as the binary search in
    // OptimalDFTSize requires.
    int32_t Rest = N;
    for (int32_t P : {2, 3, 5})
      while (Rest % P == 0) Rest /= P;
    if (Rest == 1) Table[Count++] = N;
  }
  return Table;
}();
// Guards SmoothTableSize: too large a size would leave zeros at the end, and too small a one would
// write out of bounds, which does not compile in a constant expression.
static_assert(SmoothTable.back() == 10000);

// Both spectra of one padded size.
TSingleMatrix Correlate(const TComplexMatrix& ImageSpectrum, const TComplexMatrix& TemplateSpectrum, int32_t Width,
                        int32_t Height, const TSingleMatrix& Template) {
  // An image 10 wide and a template 3 wide give 8 placements, x = 0 .. 7. Width and Height are the
  // image's size before padding; the padded size would add placements hanging over its edge.
  return InverseRealPart(MulConj(ImageSpectrum, TemplateSpectrum), Width - ::Width(Template) + 1,
                         Height - ::Height(Template) + 1);
}

// The padded spectrum of A + iB, for two real matrices of one size.
TComplexMatrix PairSpectrum(const TSingleMatrix& A, const TSingleMatrix& B, int32_t PadWidth, int32_t PadHeight) {
  TComplexMatrix Padded(static_cast<size_t>(OptimalDFTSize(PadHeight)),
                        TComplexArray(static_cast<size_t>(OptimalDFTSize(PadWidth))));
  // B is read over A's size, so it must be at least as large.
  for (int32_t Y = 0; Y < Height(A); ++Y)
    for (int32_t X = 0; X < Width(A); ++X) Padded[Y][X] = {A[Y][X], B[Y][X]};
  return FFT2(std::move(Padded));
}

// The spectrum of a real input at -k is the conjugate of that at k, so the
// spectra of A and B come out of Z, that of A + iB, as
//   A(k) = (Z(k) + conj Z(-k)) / 2,  B(k) = (Z(k) - conj Z(-k)) / 2i.
void SplitPair(TComplex Z, TComplex Zm, TComplex& A, TComplex& B) {
  // Zm is Z(-k) as stored, not yet conjugated. For the single cells A = 1 and B = 2, Z and Zm are
  // both 1 + 2i, which gives back A = {1, 0} and B = {2, 0}.
  A = {0.5f * (Z.Re + Zm.Re), 0.5f * (Z.Im - Zm.Im)};
  B = {0.5f * (Z.Im + Zm.Im), 0.5f * (Zm.Re - Z.Re)};
}

// Sum += A * conj(B).
void AddMulConj(TComplex& Sum, TComplex A, TComplex B) {
  Sum.Re += A.Re * B.Re + A.Im * B.Im;
  Sum.Im += A.Im * B.Re - A.Re * B.Im;
}

}  // namespace

void TRGBMatrix::SetSize(int32_t AWidth, int32_t AHeight) {
  // New matrices replace the pointers instead of being resized in place, so another TRGBMatrix
  // that holds the old channels keeps its data, and the three channels here end up separate.
  for (PSingleMatrix* C : {&R, &G, &B}) {
    *C = std::make_shared<TSingleMatrix>();
    ::SetSize(**C, AWidth, AHeight);
  }
}

TRGBMatrix TRGBMatrix::FromMatrix(const TIntegerMatrix& M) {
  TRGBMatrix Result;
  Result.SetSize(::Width(M), ::Height(M));
  for (int32_t Y = 0; Y < Result.Height(); ++Y)
    for (int32_t X = 0; X < Result.Width(); ++X) {
      // Unsigned, so that the shifts bring in no sign bits; the top byte is dropped. $FF8040 gives
      // R = 64, G = 128, B = 255.
      const uint32_t V = static_cast<uint32_t>(M[Y][X]);
      (*Result.R)[Y][X] = static_cast<float>(V & 0xFF);
      (*Result.G)[Y][X] = static_cast<float>((V >> 8) & 0xFF);
      (*Result.B)[Y][X] = static_cast<float>((V >> 16) & 0xFF);
    }
  return Result;
}

TRGBMatrix TRGBMatrix::Copy(int32_t Y1, int32_t Y2) const {
  return PerChannel(*this, [Y1, Y2](const TSingleMatrix& M) { return ::Copy(M, Y1, Y2); });
}

TSingleMatrix TRGBMatrix::Merge() const {
  return Merged(*this, [](float V) { return V; });
}
// The root is of the sum, not a sum of roots: 1, 4 and 4 give 3. A negative sum gives NaN.
TSingleMatrix TRGBMatrix::SqrtMerge() const {
  return Merged(*this, [](float V) { return std::sqrt(V); });
}

TDoubleArray TRGBMatrix::ChannelSums() const {
  TDoubleArray Sums;
  // The order R, G, B matches the indexes that operator- with a TDoubleArray reads. A matrix
  // shared by all channels is summed three times, and each channel must be set.
  for (const PSingleMatrix& C : {R, G, B}) {
    double Sum = 0;
    for (const TSingleArray& Row : *C)
      for (float V : Row) Sum += V;
    Sums.push_back(Sum);
  }
  return Sums;
}

double TRGBMatrix::SumOfSquares() const {
  double Sum = 0;
  for (int32_t Y = 0; Y < Height(); ++Y)
    for (int32_t X = 0; X < Width(); ++X) {
      // Widened before squaring. A white cell adds 3 * 255^2 = 195075, so a Single sum would pass
      // 2^24, where its integers stop being exact, after 86 cells.
      const double r = (*R)[Y][X], g = (*G)[Y][X], b = (*B)[Y][X];
      Sum += r * r + g * g + b * b;
    }
  return Sum;
}

TRGBMatrix operator*(const TRGBMatrix& A, const TRGBMatrix& B) {
  return PerChannel(A, B, [](const TSingleMatrix& a, const TSingleMatrix& b) {
    return CellWise(a, b, [](float x, float y) { return x * y; });
  });
}
TRGBMatrix operator+(const TRGBMatrix& A, const TRGBMatrix& B) {
  return PerChannel(A, B, [](const TSingleMatrix& a, const TSingleMatrix& b) {
    return CellWise(a, b, [](float x, float y) { return x + y; });
  });
}
TRGBMatrix operator-(const TRGBMatrix& A, const TRGBMatrix& B) {
  return PerChannel(A, B, [](const TSingleMatrix& a, const TSingleMatrix& b) {
    return CellWise(a, b, [](float x, float y) { return x - y; });
  });
}
TRGBMatrix operator*(const TRGBMatrix& A, float S) {
  return PerChannel(A, [S](const TSingleMatrix& M) { return CellWise(M, [S](float x) { return x * S; }); });
}
TRGBMatrix operator-(const TRGBMatrix& A, const TDoubleArray& Values) {
  if (Values.size() < 3) throw std::invalid_argument("TRGBMatrix - TDoubleArray needs three values");
  auto Minus = [](const TSingleMatrix& M, double V) {
    // The subtraction is done in double and rounded to Single once, so V keeps its full precision.
    return CellWise(M, [V](float x) { return static_cast<float>(x - V); });
  };
  // Channels differ once different values are taken away.
  return {NewChannel(Minus(*A.R, Values[0])), NewChannel(Minus(*A.G, Values[1])), NewChannel(Minus(*A.B, Values[2]))};
}

TRGBMatrix MaskFromTemplate(const TIntegerMatrix& T) {
  TSingleMatrix Mask;
  SetSize(Mask, Width(T), Height(T));
  // Just the low byte decides: $000001 gives 1.0, while pure green, $00FF00, gives 0.0.
  for (int32_t Y = 0; Y < Height(T); ++Y)
    for (int32_t X = 0; X < Width(T); ++X) Mask[Y][X] = (T[Y][X] & 0xFF) != 0 ? 1.0f : 0.0f;
  // One pointer in all channels is what lets PerChannel and CrossCorrRGBSpectrum do a mask's work
  // once. Three equal copies would give the same numbers at three times the cost.
  PSingleMatrix Shared = NewChannel(std::move(Mask));
  return {Shared, Shared, Shared};
}

float Total(const TSingleMatrix& M) {
  float Sum = 0;
  for (const TSingleArray& Row : M)
    for (float V : Row) Sum += V;
  return Sum;
}

void IntegralSums(const TSingleMatrix& M, TDoubleMatrix& S, TDoubleMatrix& S2) {
  // The cast comes before the arithmetic, so in S2 below the square is also formed in double and
  // not rounded to Single first.
  S = Integral(Width(M), Height(M), [&M](int32_t X, int32_t Y) { return double(M[Y][X]); });
  S2 = Integral(Width(M), Height(M), [&M](int32_t X, int32_t Y) { return double(M[Y][X]) * M[Y][X]; });
}

TDoubleMatrix IntegralSum(const TSingleMatrix& M) {
  return Integral(Width(M), Height(M), [&M](int32_t X, int32_t Y) { return double(M[Y][X]); });
}

TDoubleMatrix IntegralSumOfSquares(const TRGBMatrix& M) {
  const TSingleMatrix &R = *M.R, &G = *M.G, &B = *M.B;
  return Integral(M.Width(), M.Height(), [&](int32_t X, int32_t Y) {
    const double r = R[Y][X], g = G[Y][X], b = B[Y][X];
    return r * r + g * g + b * b;
  });
}

int32_t OptimalDFTSize(int32_t N) {
  // Handles what lies below the table, zero and negative N included. 7 goes on to the table and
  // becomes 8.
  if (N <= 6 || NextPower2(N) == N) return N;
  // The search cannot run off the end, since the last entry is 10000 and N is at most that. 641
  // gives 648 = 8 * 81.
  if (N <= 10000) return *std::lower_bound(SmoothTable.begin(), SmoothTable.end(), N);
  // Every 5^a * 3^b below N, completed by the power of two that reaches N.
  int64_t Best = std::numeric_limits<int64_t>::max();
  // 64-bit, because the powers and candidates can pass the 32-bit range before the loops stop.
  int64_t P5 = 1;
  for (; P5 < N; P5 *= 5) {
    int64_t P35 = P5;
    for (; P35 < N; P35 *= 3) {
      const int64_t Candidate =
          P35 * NextPower2(static_cast<int32_t>(std::ceil(static_cast<double>(N) / static_cast<double>(P35))));
      if (Candidate == N) return N;
      Best = std::min(Best, Candidate);
    }
    if (P35 == N) return N;
    // The inner loop ends on the first 5^a * 3^b that is not below N, a candidate without a factor
    // of two. For N = 10001 this is the winner: 125 * 81 = 10125, ahead of 5 * 2048 = 10240.
    Best = std::min(Best, P35);
  }
  if (P5 == N) return N;
  // P5 is now the first power of five above N, which no pass of the loop has weighed. For N =
  // 15553 it wins with 15625 against 16000.
  return static_cast<int32_t>(std::min(Best, P5));
}

TComplexMatrix PaddedSpectrum(const TSingleMatrix& M, int32_t PadWidth, int32_t PadHeight) {
  const int32_t W = OptimalDFTSize(PadWidth), H = OptimalDFTSize(PadHeight);
  TComplexMatrix Padded(static_cast<size_t>(H), TComplexArray(static_cast<size_t>(W)));
  // A matrix larger than the padded size is cut off rather than written past the end.
  const int32_t CopyW = std::min(Width(M), W), CopyH = std::min(Height(M), H);
  for (int32_t Y = 0; Y < CopyH; ++Y)
    for (int32_t X = 0; X < CopyW; ++X) Padded[Y][X].Re = M[Y][X];
  return FFT2(std::move(Padded));
}

TSingleMatrix InverseRealPart(TComplexMatrix&& Spectrum, int32_t Width, int32_t Height) {
  // Just the first Width columns are read below. The imaginary parts are dropped: for real inputs
  // they hold nothing but rounding error.
  IFFT2Columns(Spectrum, Width);
  TSingleMatrix Result;
  SetSize(Result, Width, Height);
  for (int32_t Y = 0; Y < Height; ++Y)
    for (int32_t X = 0; X < Width; ++X) Result[Y][X] = Spectrum[Y][X].Re;
  return Result;
}

TComplexMatrix MulConj(const TComplexMatrix& A, const TComplexMatrix& B) {
  const int32_t W = Width(A), H = Height(A);
  // The two spectra must come from the same padded size, or equal indexes would mean different
  // frequencies; this check stops a B that is too small to read.
  if (Height(B) < H || Width(B) < W) throw std::invalid_argument("MulConj: spectra of different sizes");
  TComplexMatrix C(static_cast<size_t>(H), TComplexArray(static_cast<size_t>(W)));
  for (int32_t Y = 0; Y < H; ++Y) {
    const TComplex* a = A[Y].data();
    const TComplex* b = B[Y].data();
    TComplex* c = C[Y].data();
    // Conjugating B makes this a correlation; a plain product would be a convolution, which slides
    // the template flipped. Swapping A and B would mirror the shifts.
    for (int32_t X = 0; X < W; ++X)
      c[X] = {a[X].Re * b[X].Re + a[X].Im * b[X].Im, a[X].Im * b[X].Re - a[X].Re * b[X].Im};
  }
  return C;
}

TRGBComplexMatrix RGBSpectrum(const TRGBMatrix& M) {
  const int32_t W = M.Width(), H = M.Height();
  // The unpadded size is kept because the number of placements follows from it, and because
  // templates must later be padded from the same W and H.
  return {W, H, PaddedSpectrum(*M.R, W, H), PaddedSpectrum(*M.G, W, H), PaddedSpectrum(*M.B, W, H)};
}

TSingleMatrix CrossCorr(const TSingleMatrix& Image, const TSingleMatrix& Template) {
  // Padding to the image's size is enough although the FFT correlates circularly: the last
  // placement kept, x = W - w, reads up to column W - 1, so no kept cell wraps round.
  const int32_t W = Width(Image), H = Height(Image);
  return Correlate(PaddedSpectrum(Image, W, H), PaddedSpectrum(Template, W, H), W, H, Template);
}

TSingleMatrix CrossCorrMerged(const TRGBMatrix& Image, const TRGBMatrix& Template) {
  const int32_t W = Image.Width(), H = Image.Height();
  // Image and template are not paired with each other: the template's
  // spectrum would take rounding errors of the image's size.
  TComplexMatrix Images = PairSpectrum(*Image.R, *Image.G, W, H);
  const TComplexMatrix ImageBlue = PaddedSpectrum(*Image.B, W, H);
  const TComplexMatrix Templates = PairSpectrum(*Template.R, *Template.G, W, H);
  const TComplexMatrix TemplateBlue = PaddedSpectrum(*Template.B, W, H);
  // Both sides are real, so the summed product at -k is the conjugate of
  // the one at k: each pair of cells is settled together, in place of the
  // image pair.
  const int32_t PW = Width(Images), PH = Height(Images);
  for (int32_t Y = 0; Y < PH; ++Y) {
    // The row of -k; the remainder sends row 0 to itself. With PH = 8, row 1 pairs with 7, row 4
    // with itself, and row 5 would pair with 3, which is done.
    const int32_t MY = (PH - Y) % PH;
    if (MY < Y) break;  // the rest are mirrors of rows done
    for (int32_t X = 0; X < PW; ++X) {
      const int32_t MX = (PW - X) % PW;
      // In a row that is its own mirror the pairs lie within the row. Going on past the middle
      // would split cells that already hold sums.
      if (MY == Y && MX < X) continue;
      TComplex IR, IG, TR, TG, Sum{0, 0};
      // Both cells of the pair are read here, before the writes below replace them.
      SplitPair(Images[Y][X], Images[MY][MX], IR, IG);
      SplitPair(Templates[Y][X], Templates[MY][MX], TR, TG);
      AddMulConj(Sum, IR, TR);
      AddMulConj(Sum, IG, TG);
      AddMulConj(Sum, ImageBlue[Y][X], TemplateBlue[Y][X]);
      Images[Y][X] = Sum;
      // Where a cell is its own mirror this overwrites the line above; the sum is real there up to
      // rounding, so the changed sign does no harm.
      Images[MY][MX] = {Sum.Re, -Sum.Im};
    }
  }
  return InverseRealPart(std::move(Images), W - Template.Width() + 1, H - Template.Height() + 1);
}

TSingleMatrix CrossCorrRGBSpectrumMerged(const TRGBComplexMatrix& Spectra, const TRGBMatrix& Template) {
  const int32_t W = Spectra.Width, H = Spectra.Height;
  const TComplexMatrix Templates = PairSpectrum(*Template.R, *Template.G, W, H);
  const TComplexMatrix TemplateBlue = PaddedSpectrum(*Template.B, W, H);
  const int32_t PW = Width(Templates), PH = Height(Templates);
  // The products are added onto these zero cells. Spectra stays untouched for further templates,
  // so no result overwrites an input and the cells need no pairing.
  TComplexMatrix Sum(static_cast<size_t>(PH), TComplexArray(static_cast<size_t>(PW)));
  for (int32_t Y = 0; Y < PH; ++Y) {
    const int32_t MY = (PH - Y) % PH;
    for (int32_t X = 0; X < PW; ++X) {
      TComplex TR, TG;
      SplitPair(Templates[Y][X], Templates[MY][(PW - X) % PW], TR, TG);
      AddMulConj(Sum[Y][X], Spectra.R[Y][X], TR);
      AddMulConj(Sum[Y][X], Spectra.G[Y][X], TG);
      AddMulConj(Sum[Y][X], Spectra.B[Y][X], TemplateBlue[Y][X]);
    }
  }
  return InverseRealPart(std::move(Sum), W - Template.Width() + 1, H - Template.Height() + 1);
}

TRGBMatrix CrossCorrRGB(const TRGBMatrix& Image, const TRGBMatrix& Template) {
  return CrossCorrRGBSpectrum(RGBSpectrum(Image), Template);
}

TSingleMatrix CrossCorrSpectrum(const TComplexMatrix& Spectrum, int32_t Width, int32_t Height,
                                const TSingleMatrix& Template) {
  // Width and Height must be the size Spectrum was padded from, so that the template's spectrum
  // matches it cell for cell.
  return Correlate(Spectrum, PaddedSpectrum(Template, Width, Height), Width, Height, Template);
}

TRGBMatrix CrossCorrRGBSpectrum(const TRGBComplexMatrix& Spectra, const TRGBMatrix& Template) {
  const int32_t W = Spectra.Width, H = Spectra.Height;
  // A template held in more than one channel (a mask) is transformed once.
  const TComplexMatrix TR = PaddedSpectrum(*Template.R, W, H);
  // An empty matrix fills the place of a spectrum that is not needed; the references G and B then
  // point at the one already computed, without a copy.
  const TComplexMatrix TG = Template.G == Template.R ? TComplexMatrix() : PaddedSpectrum(*Template.G, W, H);
  const TComplexMatrix& G = Template.G == Template.R ? TR : TG;
  const TComplexMatrix TB = (Template.B == Template.R || Template.B == Template.G)
                                ? TComplexMatrix()
                                : PaddedSpectrum(*Template.B, W, H);
  const TComplexMatrix& B = Template.B == Template.R ? TR : Template.B == Template.G ? G : TB;
  // The image's channels differ even when the template's do not, so three separate results are
  // made for a mask too.
  return {NewChannel(Correlate(Spectra.R, TR, W, H, *Template.R)),
          NewChannel(Correlate(Spectra.G, G, W, H, *Template.G)),
          NewChannel(Correlate(Spectra.B, B, W, H, *Template.B))};
}
