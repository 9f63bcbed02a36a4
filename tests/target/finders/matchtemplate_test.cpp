/*
 * Checks template matching against independently obtained results: OpenCV for the plain formulas,
 * a direct sum in double for the masked ones, and known scores for exact copies and blank
 * templates. Result matrices are indexed [y][x] with one cell per placement, so a W x H image and
 * a w x h template give W - w + 1 by H - h + 1 cells. The agreement tests run each formula under
 * both NoBands and SmallBands, since cutting the image into bands must not change the scores.
 * Further tests cover the image overloads, the band splitter by itself and rejected arguments.
 */
#include "target/finders/matchtemplate.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/base.h"
#include "image/image.h"
#include "tests/target/finders/matchtemplate_fixture.h"

namespace {

constexpr ETMFormula AllFormulas[] = {ETMFormula::TM_CCORR,  ETMFormula::TM_CCORR_NORMED,
                                      ETMFormula::TM_CCOEFF, ETMFormula::TM_CCOEFF_NORMED,
                                      ETMFormula::TM_SQDIFF, ETMFormula::TM_SQDIFF_NORMED};

// Nothing is bounds-checked, so the rectangle must lie inside M. Rows come first on access:
// Crop(M, 5, 4, 6, 5) starts at M[4][5].
TIntegerMatrix Crop(const TIntegerMatrix& M, int32_t X, int32_t Y, int32_t W, int32_t H) {
  TIntegerMatrix C;
  SetSize(C, W, H);
  for (int32_t v = 0; v < H; ++v)
    for (int32_t u = 0; u < W; ++u) C[v][u] = M[Y + v][X + u];
  return C;
}

// The family of OpenCV's constants in the same order.
int OpenCVMethod(ETMFormula F) {
  constexpr int Methods[] = {cv::TM_CCORR,  cv::TM_CCORR_NORMED, cv::TM_CCOEFF,
                             cv::TM_CCOEFF_NORMED, cv::TM_SQDIFF, cv::TM_SQDIFF_NORMED};
  // The lookup goes by the enum's numeric value, so reordering ETMFormula would pair formulas with
  // the wrong reference.
  return Methods[int(F)];
}

// Largest difference relative to the reference's largest magnitude (absolute
// for the normalised forms, whose scale is 1).
double Deviation(const TSingleMatrix& A, const cv::Mat& Ref, bool Normed) {
  // A size mismatch is recorded without leaving the function, because the fatal ASSERT forms need
  // a void return type. The comparing loop is therefore bounded by both sizes and stays inside the
  // smaller matrix.
  EXPECT_EQ(Height(A), Ref.rows);
  EXPECT_EQ(Width(A), Ref.cols);
  double Scale = 0, Worst = 0;
  for (int y = 0; y < Ref.rows; ++y)
    for (int x = 0; x < Ref.cols; ++x) Scale = std::max(Scale, double(std::abs(Ref.at<float>(y, x))));
  for (int y = 0; y < Ref.rows && y < Height(A); ++y)
    for (int x = 0; x < Ref.cols && x < Width(A); ++x)
      Worst = std::max(Worst, double(std::abs(A[y][x] - Ref.at<float>(y, x))));
  // Plain sums grow with the template's area, so their error is judged relative to Scale: being
  // off by 10 where the reference peaks at 1,000,000 counts as 1e-5. The reference needs a nonzero
  // cell for this division.
  return Normed ? Worst : Worst / Scale;
}

TEST(MatchTemplate, PlainFormulasAgreeWithOpenCV) {
  // A pool gives at most ThreadCount() - 1 bands, so with two threads the SmallBands runs would
  // only repeat the NoBands ones.
  ASSERT_GE(TavikMultiprocessing().ThreadCount(), 3) << "the band case needs a pool that splits";
  const TIntegerMatrix Image = Noise(97, 71, 7);
  for (auto [W, H] : {std::pair{7, 5}, std::pair{13, 11}, std::pair{30, 3}}) {
    const TIntegerMatrix Template = Noise(W, H, uint32_t(W * H));
    for (ETMFormula F : AllFormulas) {
      cv::Mat Ref;
      cv::matchTemplate(ToMat(Image), ToMat(Template), Ref, OpenCVMethod(F));
      for (const TMultiprocessingFamily& Strategy : {NoBands, SmallBands}) {
        // Has to be a named object: an unnamed temporary would be destroyed at the end of this
        // statement, before the call it is meant for.
        TTemplateStrategyScope Scope(Strategy);
        EXPECT_LT(Deviation(MatchTemplate(Image, Template, F), Ref, FormulaNormed(F)), 2e-5)
            << "formula " << int(F) << ", template " << W << "x" << H << ", bands " << Strategy.Enabled;
      }
    }
  }
}

// The masked formulas from their definitions, in double: black (red 0)
// template pixels are left out.
double DirectMasked(const TIntegerMatrix& I, const TIntegerMatrix& T, ETMFormula F, int32_t X, int32_t Y) {
  auto Ch = [](int32_t V, int C) { return double((uint32_t(V) >> (8 * C)) & 0xFF); };
  const int32_t W = Width(T), H = Height(T);
  // The means need a pass of their own, because the centred sums below use them from the first
  // pixel on. At least one template pixel must have nonzero red, or MaskSum stays 0 and the means
  // are undefined.
  double MaskSum = 0, Mean[3] = {0, 0, 0};
  for (int32_t v = 0; v < H; ++v)
    for (int32_t u = 0; u < W; ++u)
      if (T[v][u] & 0xFF) {
        MaskSum += 1;
        for (int C = 0; C < 3; ++C) Mean[C] += Ch(T[v][u], C);
      }
  for (double& M : Mean) M /= MaskSum;
  double IT = 0, II = 0, TT = 0, ITx = 0, TxTx = 0, ISum[3] = {0, 0, 0}, I2[3] = {0, 0, 0};
  for (int32_t v = 0; v < H; ++v)
    for (int32_t u = 0; u < W; ++u) {
      if (!(T[v][u] & 0xFF)) continue;
      for (int C = 0; C < 3; ++C) {
        const double i = Ch(I[Y + v][X + u], C), t = Ch(T[v][u], C);
        IT += i * t;
        II += i * i;
        TT += t * t;
        // Centring the template alone is enough: its centred values add up to 0, so subtracting
        // the image mean too would leave this sum unchanged.
        ITx += i * (t - Mean[C]);
        TxTx += (t - Mean[C]) * (t - Mean[C]);
        ISum[C] += i;
        I2[C] += i * i;
      }
    }
  // Squared deviations from the mean, obtained without another pass as sum of squares minus
  // squared sum over count. For the values 1 and 3 that is 10 - 16 / 2 = 2, the same as 1 + 1
  // around the mean 2.
  double ImgVar = 0;
  for (int C = 0; C < 3; ++C) ImgVar += I2[C] - ISum[C] * ISum[C] / MaskSum;
  switch (F) {
    case ETMFormula::TM_CCORR: return IT;
    case ETMFormula::TM_CCORR_NORMED: return IT / std::sqrt(II * TT);
    case ETMFormula::TM_CCOEFF: return ITx;
    case ETMFormula::TM_CCOEFF_NORMED: return ITx / std::sqrt(ImgVar * TxTx);
    // The expanded sum of squared differences: i = 5 and t = 3 contribute 25 - 30 + 9 = 4.
    case ETMFormula::TM_SQDIFF: return II - 2 * IT + TT;
    case ETMFormula::TM_SQDIFF_NORMED: return (II - 2 * IT + TT) / std::sqrt(II * TT);
  }
  return 0;
}

TEST(MatchTemplate, MaskedFormulasAgreeWithADirectSum) {
  const TIntegerMatrix Image = Noise(41, 37, 3);
  TIntegerMatrix Template = Noise(9, 7, 4);
  // Drops three of the nine columns in each row, in a shifting pattern: 0, 3, 6 in row 0 and 1, 4,
  // 7 in row 1. Green and blue keep their values, so a mask that looked at the whole pixel instead
  // of red would give other scores.
  for (int32_t v = 0; v < 7; ++v)
    for (int32_t u = 0; u < 9; ++u)
      if ((u + 2 * v) % 3 == 0) Template[v][u] &= 0xFFFF00;  // red 0: left out
  for (ETMFormula F : AllFormulas)
    for (const TMultiprocessingFamily& Strategy : {NoBands, SmallBands}) {
      TTemplateStrategyScope Scope(Strategy);
      const TSingleMatrix R = MatchTemplateMask(Image, Template, F);
      // 41 - 9 + 1 = 33 and 37 - 7 + 1 = 31. These are fatal checks because the loops below index
      // R by the same numbers.
      ASSERT_EQ(Width(R), 33);
      ASSERT_EQ(Height(R), 31);
      double Scale = 0, Worst = 0;
      for (int32_t y = 0; y < 31; ++y)
        for (int32_t x = 0; x < 33; ++x) {
          const double Ref = DirectMasked(Image, Template, F, x, y);
          Scale = std::max(Scale, std::abs(Ref));
          Worst = std::max(Worst, std::abs(R[y][x] - Ref));
        }
      EXPECT_LT(FormulaNormed(F) ? Worst : Worst / Scale, 2e-4) << "formula " << int(F);
    }
}

TEST(MatchTemplate, EdgeCases) {
  const TIntegerMatrix Image = Noise(20, 16, 9);
  const TIntegerMatrix Copy = Crop(Image, 5, 4, 6, 5);
  TIntegerMatrix Black, Flat, GreenOnly;
  // Black is never filled, so its cases rely on SetSize leaving new cells at 0.
  SetSize(Black, 6, 5);
  SetSize(Flat, 6, 5);
  Fill(Flat, 0x204080);
  SetSize(GreenOnly, 6, 5);
  Fill(GreenOnly, 0x00FF00);

  // An exact copy scores 1 (or 0 difference) where it was taken from.
  const TSingleMatrix CCorrNormed = MatchTemplate(Image, Copy, ETMFormula::TM_CCORR_NORMED);
  EXPECT_NEAR(CCorrNormed[4][5], 1, 1e-5);
  EXPECT_EQ(ArgMax(MatchTemplate(Image, Copy, ETMFormula::TM_CCOEFF_NORMED)), (TPoint{5, 4}));
  EXPECT_NEAR(MatchTemplate(Image, Copy, ETMFormula::TM_CCOEFF_NORMED)[4][5], 1, 1e-5);
  const TSingleMatrix SqDiff = MatchTemplate(Image, Copy, ETMFormula::TM_SQDIFF);
  // The bound is relative to the largest difference, which leaves room for rounding at the exact
  // match.
  EXPECT_LT(SqDiff[4][5], 1e-4 * Max(SqDiff));
  EXPECT_GE(Min(SqDiff), 0);

  // Templates without contrast or without a kept pixel, where a normalised formula would divide by
  // zero. Every is the value expected in all cells. GreenOnly has red 0 throughout, so with a mask
  // it must behave like Black.
  const struct {
    TIntegerMatrix Template;
    ETMFormula Formula;
    bool Masked;
    float Every;
  } Cases[] = {
      {Black, ETMFormula::TM_CCORR_NORMED, false, 0},    {Black, ETMFormula::TM_SQDIFF_NORMED, false, 1},
      {Flat, ETMFormula::TM_CCOEFF_NORMED, false, 1},    {Black, ETMFormula::TM_CCORR, true, 0},
      {Black, ETMFormula::TM_CCORR_NORMED, true, 0},     {Black, ETMFormula::TM_CCOEFF, true, 0},
      {Black, ETMFormula::TM_CCOEFF_NORMED, true, 0},    {Black, ETMFormula::TM_SQDIFF_NORMED, true, 0},
      {GreenOnly, ETMFormula::TM_CCORR, true, 0},        {GreenOnly, ETMFormula::TM_CCOEFF_NORMED, true, 0},
  };
  for (const auto& C : Cases) {
    const TSingleMatrix R = C.Masked ? MatchTemplateMask(Image, C.Template, C.Formula)
                                     : MatchTemplate(Image, C.Template, C.Formula);
    ASSERT_EQ(Width(R), 15);
    ASSERT_EQ(Height(R), 12);
    // Minimum and maximum both equal to Every means that each cell holds exactly this value.
    EXPECT_EQ(Min(R), C.Every) << "formula " << int(C.Formula) << " masked " << C.Masked;
    EXPECT_EQ(Max(R), C.Every) << "formula " << int(C.Formula) << " masked " << C.Masked;
  }

  // A template of the image's size has one placement; one row taller gives two.
  EXPECT_EQ(Height(MatchTemplate(Image, Image, ETMFormula::TM_CCORR)), 1);
  EXPECT_EQ(Width(MatchTemplate(Image, Image, ETMFormula::TM_CCORR)), 1);
  // Row is Tall without its first line, so of the 41 - 40 + 1 = 2 placements the second is the
  // exact copy.
  const TIntegerMatrix Tall = Noise(300, 41, 5), Row = Crop(Tall, 0, 1, 300, 40);
  for (const TMultiprocessingFamily& Strategy : {NoBands, SmallBands}) {
    TTemplateStrategyScope Scope(Strategy);
    const TSingleMatrix R = MatchTemplate(Tall, Row, ETMFormula::TM_CCOEFF_NORMED);
    ASSERT_EQ(Height(R), 2);
    EXPECT_NEAR(R[1][0], 1, 1e-5);
  }
}

TEST(MatchTemplate, ImagesMatchLikeTheirMatrices) {
  TTavikImage Image(12, 10), Template(4, 3);
  const TIntegerMatrix M = Noise(12, 10, 11);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 12; ++x) Image.SetPixel(x, y, M[y][x]);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) Template.SetPixel(x, y, M[y + 2][x + 3]);
  EXPECT_EQ(MatchTemplate(Image, Template, ETMFormula::TM_SQDIFF),
            MatchTemplate(M, Crop(M, 3, 2, 4, 3), ETMFormula::TM_SQDIFF));
  EXPECT_EQ(MatchTemplateMask(Image, Template, ETMFormula::TM_CCOEFF_NORMED),
            MatchTemplateMask(M, Crop(M, 3, 2, 4, 3), ETMFormula::TM_CCOEFF_NORMED));
}

TEST(MatchTemplate, BandsCoverEveryRowAndPassTheirErrorsOn) {
  TTemplateStrategyScope Scope(SmallBands);
  std::mutex Lock;
  std::vector<std::pair<int32_t, int32_t>> Bands;
  TSingleMatrix Result;
  // Y2 is exclusive, and a band of n rows yields n - 9 + 1 result rows: rows 0 to 20 would give
  // 12, and the next band would start at row 12. Each band fills its rows with its own Y1, which
  // later shows where a result row came from. The lock is needed because bands may run on several
  // threads at once.
  MatchTemplateBands(Result, 60, 70, 5, 9, [&](int32_t Y1, int32_t Y2) {
    EXPECT_GE(Y2 - Y1, 9);
    std::lock_guard Guard(Lock);
    Bands.push_back({Y1, Y2});
    return TSingleMatrix(size_t(Y2 - Y1 - 9 + 1), TSingleArray(56, float(Y1)));
  });
  // Bands may finish in any order, so they are sorted before neighbours are compared.
  std::sort(Bands.begin(), Bands.end());
  ASSERT_GT(Bands.size(), 1u);
  EXPECT_EQ(Bands.front().first, 0);
  EXPECT_EQ(Bands.back().second, 70);
  for (size_t I = 1; I < Bands.size(); ++I) EXPECT_EQ(Bands[I].first, Bands[I - 1].second - 8);  // h - 1 rows shared
  ASSERT_EQ(Height(Result), 62);
  EXPECT_EQ(Result[61][0], float(Bands.back().first));

  // Only bands after the first throw, so the exception has to come from a band other than the one
  // at row 0.
  EXPECT_THROW(MatchTemplateBands(Result, 60, 70, 5, 9,
                                  [](int32_t Y1, int32_t) -> TSingleMatrix {
                                    if (Y1 > 0) throw std::runtime_error("band failed");
                                    return {};
                                  }),
               std::runtime_error);
}

TEST(MatchTemplate, ArgumentErrors) {
  const TIntegerMatrix Image = Noise(5, 4, 1), Empty, Wide = Noise(6, 2, 2), Tall = Noise(2, 5, 3);
  // Ragged has a short last row, while RaggedTemplate has a first row longer than the second. In
  // both, the first row's width overstates a later row.
  TIntegerMatrix Ragged = Image, RaggedTemplate = Noise(2, 2, 4), Small = Noise(2, 2, 5);
  Ragged[3].resize(1);
  RaggedTemplate[0].resize(3);
  // The cases hold references, so the matrices above must outlive the table.
  const struct {
    const TIntegerMatrix& Image;
    const TIntegerMatrix& Template;
    const char* Message;
  } Cases[] = {
      {Empty, Image, "MatchTemplate: Image is empty"},
      {Image, Empty, "MatchTemplate: Template is empty"},
      {Image, Wide, "MatchTemplate: Template must be smaller than image"},
      {Image, Tall, "MatchTemplate: Template must be smaller than image"},
      // A short row would be read to the first row's width.
      {Ragged, Small, "Matrix rows differ in length"},
      {Image, RaggedTemplate, "Matrix rows differ in length"},
  };
  for (const auto& C : Cases)
    for (bool Masked : {false, true}) {
      // Handlers are tried in order, so the one for ETavikException comes first; behind
      // std::runtime_error it could not be reached if it derived from that class.
      try {
        Masked ? MatchTemplateMask(C.Image, C.Template, ETMFormula::TM_CCORR)
               : MatchTemplate(C.Image, C.Template, ETMFormula::TM_CCORR);
        ADD_FAILURE() << "no error for " << C.Message;
      } catch (const ETavikException&) {
        ADD_FAILURE() << "the program's own exception class for " << C.Message;
      } catch (const std::runtime_error& E) {
        EXPECT_STREQ(E.what(), C.Message);
      }
    }
}

}  // namespace
