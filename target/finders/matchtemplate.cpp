/*
 * Scores every placement of a template in an image by one of three formula families, each in a
 * plain and a masked form and each raw or normalised. The public calls check both matrices, pick
 * the family's function from a table and pass it to the row driver, which splits the result rows
 * into bands and runs the function on each band as if it were a whole image. The functions keep no
 * state between calls and the bands fill separate rows of Result, so they can run side by side.
 * Numerators come from cross-correlation; the plain forms build their denominators from integral
 * sums, the masked ones from further correlations with the mask.
 */
#include "target/finders/matchtemplate.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>

#include "image/image.h"
#include "target/finders/matchtemplate_matrix.h"
#include "target/finders/multiprocessing.h"

namespace {

// num / t inside the denominator, +-1 up to 1.25 times it (rounding at exact
// matches), else 0; NaN fails every comparison and ends as 0.
float NormedScore(double Num, double T) {
  // The strict comparison keeps a zero T away from the division. With T = 100, Num 90 gives 0.9,
  // Num 110 passes only the next test (125 > 110) and gives 1, and Num 130 gives 0.
  if (T > std::abs(Num)) return static_cast<float>(Num / T);
  if (1.25 * T > std::abs(Num)) return Num > 0 ? 1.0f : -1.0f;
  return 0;
}

// Sums of each channel (when asked for) and of all channels' squares over
// the template's window at every placement, from integral sums in double.
class TWindowSums {
public:
  // The three per-channel tables are built only for a caller that will use Sum; without them FS is
  // empty and must not be indexed.
  TWindowSums(const TRGBMatrix& Image, int32_t TemplateWidth, int32_t TemplateHeight, bool ChannelSums)
      : FW(TemplateWidth), FH(TemplateHeight), FS2(IntegralSumOfSquares(Image)) {
    if (ChannelSums) FS = {IntegralSum(*Image.R), IntegralSum(*Image.G), IntegralSum(*Image.B)};
  }
  double Sum(int C, int32_t X, int32_t Y) const { return Window(FS[C], X, Y); }
  double SumOfSquares(int32_t X, int32_t Y) const { return Window(FS2, X, Y); }

private:
  double Window(const TDoubleMatrix& S, int32_t X, int32_t Y) const {
    // The corners above and left are subtracted and their overlap added back. The last placement
    // reads row Y + FH = image height, so the tables hold one row and one column more than the
    // image. On an image of ones, a 2x2 window at (1, 1) gives 1 - 3 - 3 + 9 = 4.
    return S[Y][X] - S[Y][X + FW] - S[Y + FH][X] + S[Y + FH][X + FW];
  }
  int32_t FW, FH;
  TDoubleMatrix FS2;
  std::vector<TDoubleMatrix> FS;
};

// Per-channel mean and population deviation of the template.
struct TTemplateStats {
  explicit TTemplateStats(const TRGBMatrix& T) : N(static_cast<double>(T.Width()) * T.Height()) {
    MeanStdev(*T.R, Mean[0], Stdev[0]);
    MeanStdev(*T.G, Mean[1], Stdev[1]);
    MeanStdev(*T.B, Mean[2], Stdev[2]);
  }
  double Variance() const { return Stdev[0] * Stdev[0] + Stdev[1] * Stdev[1] + Stdev[2] * Stdev[2]; }
  // The sum of the squares of all template values, divided by N.
  double MeanSquare() const {
    // Uses mean of squares = squared mean + variance, per channel: the values 1 and 3 have mean 2
    // and variance 1, and 4 + 1 = 5 = (1 + 9) / 2.
    return Mean[0] * Mean[0] + Mean[1] * Mean[1] + Mean[2] * Mean[2] + Variance();
  }
  // Counts pixels, not channel values; the product is taken in double, so a large template cannot
  // overflow int32_t.
  double N;
  double Mean[3], Stdev[3];
};

// The masked formulas' template side, and the image side they all need.
struct TMaskedInputs {
  TMaskedInputs(const TIntegerMatrix& Image, const TIntegerMatrix& Template)
      : I(TRGBMatrix::FromMatrix(Image)),
        T(TRGBMatrix::FromMatrix(Template)),
        Mask(MaskFromTemplate(Template)),
        MaskSquared(Mask * Mask),
        Spectrum(RGBSpectrum(I)) {}
  // Sum over the channels of the squared image correlated with the squared mask.
  TSingleMatrix SquaredImageNorm() const { return CrossCorrMerged(I * I, MaskSquared); }
  // Members are initialised in this order, whatever the constructor's list says: MaskSquared reads
  // Mask, and Spectrum reads I, so both must stay behind them.
  TRGBMatrix I, T, Mask, MaskSquared;
  TRGBComplexMatrix Spectrum;
};

// Both tables are indexed by FormulaFamily and must keep the enum's order: TM_SQDIFF_NORMED has
// ordinal 5, so 5 / 2 = 2 picks the third entry and the odd ordinal asks for the normalised form.
constexpr TMatchTemplateFormula PlainFormulas[] = {MatchTemplate_CCORR, MatchTemplate_CCOEFF, MatchTemplate_SQDIFF};
constexpr TMatchTemplateFormula MaskFormulas[] = {MatchTemplateMask_CCORR, MatchTemplateMask_CCOEFF,
                                                  MatchTemplateMask_SQDIFF};

TSingleMatrix RunFormula(const TMatchTemplateFormula (&Formulas)[3], const TIntegerMatrix& Image,
                         const TIntegerMatrix& Template, ETMFormula Formula) {
  MatchTemplateCheckRows(Image);
  MatchTemplateCheckRows(Template);
  MatchTemplateCheck(Width(Image), Height(Image), Width(Template), Height(Template));
  // The enum can carry any byte value; ordinal 6 would give family 3 and read past the table.
  if (FormulaFamily(Formula) > 2) throw std::invalid_argument("MatchTemplate: Unknown formula");
  TSingleMatrix Result;
  MatchTemplateRows(Result, Image, Template, Formulas[FormulaFamily(Formula)], FormulaNormed(Formula));
  return Result;
}

}  // namespace

void MatchTemplateCheck(int32_t ImageWidth, int32_t ImageHeight, int32_t TemplateWidth, int32_t TemplateHeight) {
  // Emptiness is tested before the comparison, so that an empty template gets its own message
  // instead of passing as a small one. After these checks the result has at least one row and one
  // column.
  if (ImageWidth == 0 || ImageHeight == 0) throw std::runtime_error("MatchTemplate: Image is empty");
  if (TemplateWidth == 0 || TemplateHeight == 0) throw std::runtime_error("MatchTemplate: Template is empty");
  if (TemplateWidth > ImageWidth || TemplateHeight > ImageHeight)
    throw std::runtime_error("MatchTemplate: Template must be smaller than image");
}

void MatchTemplateCheckRows(const TIntegerMatrix& M) {
  // M[0] is read only inside the loop, so an empty matrix passes here and is left to
  // MatchTemplateCheck.
  for (const TIntegerArray& Row : M)
    if (Row.size() != M[0].size()) throw std::runtime_error("Matrix rows differ in length");
}

TSingleMatrix MatchTemplate(const TIntegerMatrix& Image, const TIntegerMatrix& Template, ETMFormula Formula) {
  return RunFormula(PlainFormulas, Image, Template, Formula);
}
TSingleMatrix MatchTemplate(const TTavikImage& Image, const TTavikImage& Template, ETMFormula Formula) {
  return MatchTemplate(Image.ToMatrix(), Template.ToMatrix(), Formula);
}
TSingleMatrix MatchTemplateMask(const TIntegerMatrix& Image, const TIntegerMatrix& Template, ETMFormula Formula) {
  return RunFormula(MaskFormulas, Image, Template, Formula);
}
TSingleMatrix MatchTemplateMask(const TTavikImage& Image, const TTavikImage& Template, ETMFormula Formula) {
  return MatchTemplateMask(Image.ToMatrix(), Template.ToMatrix(), Formula);
}

TSingleMatrix MatchTemplate_CCORR(const TIntegerMatrix& Image, const TIntegerMatrix& Template, bool Normed) {
  const TRGBMatrix I = TRGBMatrix::FromMatrix(Image), T = TRGBMatrix::FromMatrix(Template);
  TSingleMatrix Result = CrossCorrMerged(I, T);
  if (!Normed) return Result;
  const TTemplateStats Stats(T);
  // Equals the square root of N * MeanSquare, the length of the template taken as one vector: a
  // mean square of 25 over 4 pixels gives 5 / 0.5 = 10. Multiplied by the window's length it
  // bounds the correlation, which is why NormedScore treats a small excess as rounding.
  const double TemplNorm = std::sqrt(Stats.MeanSquare()) / std::sqrt(1 / Stats.N);
  const TWindowSums Sums(I, T.Width(), T.Height(), false);
  ForEachCell(Result, [&](float Num, int32_t X, int32_t Y) {
    return NormedScore(Num, std::sqrt(Sums.SumOfSquares(X, Y)) * TemplNorm);
  });
  return Result;
}

TSingleMatrix MatchTemplate_SQDIFF(const TIntegerMatrix& Image, const TIntegerMatrix& Template, bool Normed) {
  const TRGBMatrix I = TRGBMatrix::FromMatrix(Image), T = TRGBMatrix::FromMatrix(Template);
  TSingleMatrix Result = CrossCorrMerged(I, T);
  const TTemplateStats Stats(T);
  // The squared difference is expanded into window squares - 2 * correlation + template squares,
  // so only the correlation needs the FFT. For a single red value, 3 in the image and 5 in the
  // template give 9 - 30 + 25 = 4.
  const double TemplSum2 = Stats.N * Stats.MeanSquare();
  const double TemplNorm = std::sqrt(Stats.MeanSquare()) / std::sqrt(1 / Stats.N);
  const TWindowSums Sums(I, T.Width(), T.Height(), false);
  ForEachCell(Result, [&](float CCorr, int32_t X, int32_t Y) {
    const double S2 = Sums.SumOfSquares(X, Y);
    float Num = static_cast<float>(S2 - 2.0 * CCorr + TemplSum2);
    if (Num < 0) Num = 0;  // rounding; NaN stays
    if (!Normed) return Num;
    const double T = std::sqrt(S2) * TemplNorm;
    // Here 0 is the best score, so unlike NormedScore anything that does not stay under the
    // denominator, a zero denominator and NaN included, ends as the poor score 1.
    return T > std::abs(Num) ? static_cast<float>(Num / T) : 1.0f;
  });
  return Result;
}

TSingleMatrix MatchTemplate_CCOEFF(const TIntegerMatrix& Image, const TIntegerMatrix& Template, bool Normed) {
  const TRGBMatrix I = TRGBMatrix::FromMatrix(Image), T = TRGBMatrix::FromMatrix(Template);
  const TTemplateStats Stats(T);
  const double Variance = Stats.Variance();
  // Returning early also avoids dividing by a template deviation of about 0. The raw form needs no
  // such case and goes on.
  if (Normed && static_cast<long double>(Variance) < 1e-5L) {
    // A flat template matches every window equally.
    TSingleMatrix Flat;
    SetSize(Flat, I.Width() - T.Width() + 1, I.Height() - T.Height() + 1);
    Fill(Flat, 1.0f);
    return Flat;
  }
  const float Mean[3] = {static_cast<float>(Stats.Mean[0]), static_cast<float>(Stats.Mean[1]),
                         static_cast<float>(Stats.Mean[2])};
  const double TemplNorm = std::sqrt(Variance) / std::sqrt(1 / Stats.N);
  const TWindowSums Sums(I, T.Width(), T.Height(), true);
  TSingleMatrix Result = CrossCorrMerged(I, T);
  ForEachCell(Result, [&](float CCorr, int32_t X, int32_t Y) {
    double S1[3], MeanTerm = 0, S1Squares = 0;
    for (int C = 0; C < 3; ++C) {
      S1[C] = Sums.Sum(C, X, Y);
      MeanTerm += Mean[C] * S1[C];
      S1Squares += S1[C] * S1[C];
    }
    // Removing the template's mean from the correlation is enough: the window's own mean would be
    // multiplied by a mean-free template that sums to 0.
    const double Num = CCorr - MeanTerm;
    if (!Normed) return static_cast<float>(Num);
    // The window's squared deviation summed over its pixels: the values 1 and 3 with N = 2 give 10
    // - 16 / 2 = 2. Rounding can push a flat window below 0, where the root would be NaN; held at
    // 0, it scores 0 in NormedScore.
    float T2 = static_cast<float>(Sums.SumOfSquares(X, Y) - S1Squares / Stats.N);
    if (T2 < 0) T2 = 0;
    return NormedScore(Num, std::sqrt(T2) * TemplNorm);
  });
  return Result;
}

TSingleMatrix MatchTemplateMask_CCORR(const TIntegerMatrix& Image, const TIntegerMatrix& Template, bool Normed) {
  const TMaskedInputs In(Image, Template);
  // The image spectrum is unmasked, so the template carries the mask twice, once for each side of
  // the product.
  TSingleMatrix Result = CrossCorrRGBSpectrumMerged(In.Spectrum, In.T * In.MaskSquared);
  if (Normed) {
    const TSingleMatrix Norm = In.SquaredImageNorm();
    const double TemplSquares = (In.T * In.Mask).SumOfSquares();
    ForEachCell(Result, [&](float V, int32_t X, int32_t Y) {
      return static_cast<float>(V / std::sqrt(Norm[Y][X] * TemplSquares));
    });
  }
  ReplaceNonFinite(Result, 0);
  return Result;
}

TSingleMatrix MatchTemplateMask_SQDIFF(const TIntegerMatrix& Image, const TIntegerMatrix& Template, bool Normed) {
  const TMaskedInputs In(Image, Template);
  TSingleMatrix Result = CrossCorrRGBSpectrumMerged(In.Spectrum, In.T * In.MaskSquared);
  const TSingleMatrix Norm = In.SquaredImageNorm();
  const double TemplSquares = (In.T * In.Mask).SumOfSquares();
  ForEachCell(Result, [&](float CCorr, int32_t X, int32_t Y) {
    // The same expansion as in MatchTemplate_SQDIFF with each square weighted by the squared mask,
    // but without that function's floor at 0.
    const float V = CCorr * -2.0f + Norm[Y][X] + static_cast<float>(TemplSquares);
    return Normed ? static_cast<float>(V / std::sqrt(Norm[Y][X] * TemplSquares)) : V;
  });
  ReplaceNonFinite(Result, 0);
  return Result;
}

TSingleMatrix MatchTemplateMask_CCOEFF(const TIntegerMatrix& Image, const TIntegerMatrix& Template, bool Normed) {
  const TMaskedInputs In(Image, Template);
  // The red plane's total serves as the divisor for all three channels. If the mask leaves out
  // every pixel it is 0, the means become NaN and ReplaceNonFinite turns the whole result into 0.
  const float MaskSum = Total(*In.Mask.R);
  const float Mask2Sum = Total(*In.MaskSquared.R);
  TDoubleArray Means = (In.Mask * In.T).ChannelSums();
  for (double& M : Means) M /= MaskSum;
  // The mean covers masked-in pixels only: 10 and 20 beside a left-out pixel have mean 15 and
  // become -5 and 5, while the left-out one stays 0. The second mask factor stands in for masking
  // the image.
  const TRGBMatrix Tx = In.Mask * (In.Mask * (In.T - Means));
  const TDoubleArray TxSum = Tx.ChannelSums();
  const float KR = static_cast<float>(TxSum[0] / MaskSum), KG = static_cast<float>(TxSum[1] / MaskSum),
              KB = static_cast<float>(TxSum[2] / MaskSum);
  // The mean-removed template sums to about 0, so this term nearly vanishes;
  // it scales the red share by the image's own R + G + B.
  const TSingleMatrix J = In.I.Merge();
  TSingleMatrix Result = CrossCorrRGBSpectrumMerged(In.Spectrum, Tx);
  ForEachCell(Result, [&](float CCorr, int32_t X, int32_t Y) { return CCorr - (J[Y][X] * KR + KG + KB); });
  if (Normed) {
    const TRGBMatrix A = CrossCorrRGBSpectrum(In.Spectrum, In.Mask);
    const TRGBMatrix B = CrossCorrRGB(In.I * In.I, In.MaskSquared);
    // A 0/1 mask is its own square: the same correlation, computed once.
    const TRGBMatrix C =
        *In.MaskSquared.R == *In.Mask.R ? A : CrossCorrRGBSpectrum(In.Spectrum, In.MaskSquared);
    // With m = A / MaskSum as the window's masked mean, this is B - 2 * m * C + m * m * Mask2Sum,
    // the masked squared deviation. Two masked-in values 1 and 3 give A = C = 4, B = 10 and 10 + 2
    // * (4 - 8) = 2.
    const TSingleMatrix NormImgx = (B + (A * (1 / MaskSum)) * (A * (Mask2Sum / MaskSum) - C * 2.0f)).SqrtMerge();
    const double TxNorm = Tx.Norm();
    ForEachCell(Result, [&](float V, int32_t X, int32_t Y) {
      return V / static_cast<float>(NormImgx[Y][X] * TxNorm);
    });
  }
  ReplaceNonFinite(Result, 0);
  return Result;
}

void MatchTemplateBands(TSingleMatrix& Result, int32_t Width, int32_t Height, int32_t TemplateWidth,
                        int32_t TemplateHeight, const TMatchTemplateBand& Band) {
  Result.assign(static_cast<size_t>(Height - TemplateHeight + 1),
                TSingleArray(static_cast<size_t>(Width - TemplateWidth + 1)));
  const int32_t Count = CalcTemplateFinderThreadCount(Width, Height);
  // The range is inclusive at both ends, hence no + 1. Result already has its full size, so no
  // band moves another's rows.
  TavikMultiprocessing().Run(Count, 0, Height - TemplateHeight, [&](int32_t, int32_t Y1, int32_t Y2) {
    // ImageY2 is exclusive. With Height 100 and TemplateHeight 10, result rows 0 .. 45 need image
    // rows 0 .. 54 and rows 46 .. 90 need 46 .. 99; neighbouring bands share 9 image rows but no
    // result row.
    const int32_t ImageY2 = std::min(Y2 + TemplateHeight, Height);
    // The pool never hands out an empty chunk, so a band holds the template.
    assert(ImageY2 - Y1 >= TemplateHeight);
    TSingleMatrix Part = Band(Y1, ImageY2);
    for (int32_t I = 0; I <= Y2 - Y1 && I < ::Height(Part); ++I) Result[Y1 + I] = std::move(Part[I]);
  });
}

void MatchTemplateRows(TSingleMatrix& Result, const TIntegerMatrix& Image, const TIntegerMatrix& Template,
                       TMatchTemplateFormula Formula, bool Normed) {
  const int32_t H = Height(Image);
  MatchTemplateBands(Result, Width(Image), H, Width(Template), Height(Template), [&](int32_t Y1, int32_t Y2) {
    // A single band over the whole image skips the copy. With several bands each one repeats the
    // template's preparation.
    if (Y1 == 0 && Y2 == H) return Formula(Image, Template, Normed);
    return Formula(Copy(Image, Y1, Y2), Template, Normed);
  });
}
