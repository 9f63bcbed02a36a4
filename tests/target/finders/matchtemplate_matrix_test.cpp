/*
 * Checks the numeric helpers for template matching: DFT sizes, cross-correlation, integral sums
 * and the three-channel matrix type. Results are compared with direct sums over random matrices or
 * with small matrices worked out by hand.
 */
#include "target/finders/matchtemplate_matrix.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TSingleMatrix RandomMatrix(int32_t W, int32_t H, uint32_t Seed) {
  std::mt19937 Rng(Seed);
  // Gives whole values from 0 to 255. The sequence may differ between standard libraries, so the
  // tests compute their expectations from the matrix itself.
  std::uniform_int_distribution<int> D(0, 255);
  TSingleMatrix M;
  SetSize(M, W, H);
  for (auto& Row : M)
    for (float& V : Row) V = float(D(Rng));
  return M;
}

TEST(MatchTemplateMatrix, OptimalDFTSize) {
  // The result is the smallest product of powers of 2, 3 and 5 not below N, such as 10125 = 3^4 *
  // 5^3 for 10001; 0 and -3 come back unchanged.
  const std::pair<int32_t, int32_t> Cases[] = {
      {1, 1},      {6, 6},       {7, 8},       {11, 12}, {13, 15}, {17, 18},       {97, 100},      {1024, 1024},
      {10000, 10000}, {10001, 10125}, {0, 0}, {-3, -3}, {1081, 1125}, {65537, 65610}, {390625, 390625},
  };
  for (auto [N, Size] : Cases) EXPECT_EQ(OptimalDFTSize(N), Size) << "N = " << N;
}

TEST(MatchTemplateMatrix, CrossCorrMatchesTheDirectSum) {
  const TSingleMatrix Image = RandomMatrix(23, 17, 1), Template = RandomMatrix(5, 4, 2);
  const TSingleMatrix C = CrossCorr(Image, Template);
  // Just the full overlaps are kept: 23 - 5 + 1 = 19 columns and 17 - 4 + 1 = 14 rows.
  ASSERT_EQ(Width(C), 19);
  ASSERT_EQ(Height(C), 14);
  for (int Y = 0; Y < 14; ++Y)
    for (int X = 0; X < 19; ++X) {
      double Sum = 0;
      for (int V = 0; V < 4; ++V)
        for (int U = 0; U < 5; ++U) Sum += Image[Y + V][X + U] * Template[V][U];
      // A sum can reach 20 * 255 * 255 = 1300500, so an error of 1 is small for float results.
      EXPECT_NEAR(C[Y][X], Sum, 1.0) << X << "," << Y;
    }
  // The spectrum form agrees with the plain one.
  EXPECT_TRUE(Equals(CrossCorrSpectrum(PaddedSpectrum(Image, 23, 17), 23, 17, Template), C, 1e-3f));
}

TEST(MatchTemplateMatrix, CrossCorrEdgeSizes) {
  const TSingleMatrix Image = RandomMatrix(9, 7, 3);
  EXPECT_TRUE(Equals(CrossCorr(Image, TSingleMatrix{{1.0f}}), Image, 1e-3f));
  double Squares = 0;
  for (auto& Row : Image)
    for (float V : Row) Squares += double(V) * V;
  const TSingleMatrix Self = CrossCorr(Image, Image);
  ASSERT_EQ(Width(Self), 1);
  ASSERT_EQ(Height(Self), 1);
  EXPECT_NEAR(Self[0][0], Squares, Squares * 1e-6);
}

TEST(MatchTemplateMatrix, IntegralSums) {
  TDoubleMatrix S, S2;
  IntegralSums({{3}}, S, S2);
  EXPECT_EQ(S, (TDoubleMatrix{{0, 0}, {0, 3}}));
  EXPECT_EQ(S2, (TDoubleMatrix{{0, 0}, {0, 9}}));
  IntegralSums({{1, 2}, {3, 4}}, S, S2);
  // S[y][x] sums the rows above y and the columns left of x, hence the leading zeros; S[2][1] = 1
  // + 3 = 4.
  EXPECT_EQ(S, (TDoubleMatrix{{0, 0, 0}, {0, 1, 3}, {0, 4, 10}}));
  EXPECT_EQ(S2[2][2], 30);
}

TEST(MatchTemplateMatrix, MaskTestsTheLowByteAndSharesOneMatrix) {
  TRGBMatrix Mask = MaskFromTemplate({{0x00FF00, 0x000001, 0xFF0000, 0x0000FF}});
  EXPECT_EQ(*Mask.R, (TSingleMatrix{{0, 1, 0, 1}}));
  (*Mask.R)[0][0] = 5;
  EXPECT_EQ((*Mask.G)[0][0], 5);
  EXPECT_EQ((*Mask.B)[0][0], 5);
}

TEST(MatchTemplateMatrix, ChannelsArithmeticAndSums) {
  const TRGBMatrix M = TRGBMatrix::FromMatrix({{0x030201, 0x7F0000}});
  EXPECT_EQ(*M.R, (TSingleMatrix{{1, 0}}));
  EXPECT_EQ(*M.G, (TSingleMatrix{{2, 0}}));
  EXPECT_EQ(*M.B, (TSingleMatrix{{3, 127}}));
  EXPECT_EQ(M.Merge(), (TSingleMatrix{{6, 127}}));
  EXPECT_EQ(M.ChannelSums(), (TDoubleArray{1, 2, 130}));
  EXPECT_EQ(M.SumOfSquares(), 1 + 4 + 9 + 127.0 * 127);
  // The array subtracts one number per channel: blue in the first pixel is 3 * 3 + 3 * 2 - 3 = 12.
  const TRGBMatrix P = M * M + M * 2.0f - TDoubleArray{1, 2, 3};
  EXPECT_EQ(*P.B, (TSingleMatrix{{12, 127 * 127 + 254 - 3}}));
  // The operands are untouched and a mask stays one matrix.
  EXPECT_EQ(*M.B, (TSingleMatrix{{3, 127}}));
  const TRGBMatrix Mask = MaskFromTemplate({{1, 0}});
  const TRGBMatrix Squared = Mask * Mask;
  // These compare pointers, not contents: the product is computed into one new matrix that its
  // three channels share, apart from the operand's.
  EXPECT_EQ(Squared.R, Squared.G);
  EXPECT_EQ(Squared.R, Squared.B);
  EXPECT_NE(Squared.R, Mask.R);
}

}  // namespace
