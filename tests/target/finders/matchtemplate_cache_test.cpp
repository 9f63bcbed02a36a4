/*
 * Checks that template matching through a prebuilt cache gives the same scores as matching without
 * one, and that misuse raises the exact message expected. A cache is created from an image, a
 * template and a formula, then passed to MatchTemplateMask in place of the image. The first test
 * does this for six formulas with and without bands; the second gives wrong caches, sizes and
 * shapes to both calls.
 */
#include "target/finders/matchtemplate_cache.h"

#include <gtest/gtest.h>


#include "tests/target/finders/matchtemplate_fixture.h"

namespace {

// A template with a third of its pixels masked out (red 0).
TIntegerMatrix MaskedTemplate(int32_t W, int32_t H) {
  TIntegerMatrix T = Noise(W, H, 99);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      if ((x + y) % 3 == 0) T[y][x] &= 0xFFFF00;
  return T;
}

TEST(MatchTemplateCache, CachedEqualsUncachedAndReusesItsSlices) {
  const TIntegerMatrix Image = Noise(57, 63, 1), Template = MaskedTemplate(8, 6);
  for (const TMultiprocessingFamily& Strategy : {NoBands, SmallBands}) {
    // The strategy must stay in force for the whole body, because the slice count is compared with
    // the thread count computed under it.
    TTemplateStrategyScope Scope(Strategy);
    for (int F = 0; F < 6; ++F) {
      const ETMFormula Formula = ETMFormula(F);
      const auto Cache = TMatchTemplateCacheBase::Create(Image, Template, Formula);
      const TSingleMatrix Uncached = MatchTemplateMask(Image, Template, Formula);
      const TSingleMatrix First = MatchTemplateMask(Cache.get(), Template, Formula);
      // Unnormalised sums are far larger than normalised scores, so the tolerance scales with the
      // largest score but does not drop below 1e-4.
      const float Scale = std::max(1.0f, std::max(std::abs(Max(Uncached)), std::abs(Min(Uncached))));
      EXPECT_TRUE(Equals(First, Uncached, 1e-4f * Scale)) << "formula " << F << ", bands " << Strategy.Enabled;
      auto* Sliced = dynamic_cast<TMatchTemplateSlicedCache<TSquaresSliceCache>*>(Cache.get());
      auto* SlicedCCOEFF = dynamic_cast<TMatchTemplateSlicedCache<TCCOEFFSliceCache>*>(Cache.get());
      // The cache is one of two types; the cast that does not fit gives null, so the count comes
      // from the other.
      const size_t Slices = Sliced ? Sliced->SliceCount() : SlicedCCOEFF->SliceCount();
      EXPECT_EQ(Slices, size_t(CalcTemplateFinderThreadCount(57, 63)));
      // Exact equality, unlike the comparison above, and an unchanged count show that the second
      // match reuses the slices instead of adding more.
      EXPECT_EQ(MatchTemplateMask(Cache.get(), Template, Formula), First);
      EXPECT_EQ(Sliced ? Sliced->SliceCount() : SlicedCCOEFF->SliceCount(), Slices);
    }
  }
}

TEST(MatchTemplateCache, Errors) {
  const TIntegerMatrix Image = Noise(20, 10, 2), Template = MaskedTemplate(4, 3), Empty;
  const auto CCorr = TMatchTemplateCacheBase::Create(Image, Template, ETMFormula::TM_CCORR);
  const auto CCoeff = TMatchTemplateCacheBase::Create(Image, Template, ETMFormula::TM_CCOEFF_NORMED);
  // In the last case the template fits the 20 x 10 image, and the cache made for TM_CCOEFF_NORMED
  // also serves TM_CCOEFF; what is refused is the width of 5 against the cache's 4.
  const struct {
    TMatchTemplateCacheBase* Cache;
    TIntegerMatrix Template;
    ETMFormula Formula;
    const char* Message;
  } Cases[] = {
      {CCorr.get(), Template, ETMFormula::TM_SQDIFF, "[MatchTemplateMask_SQDIFF_Cache]: Invalid cache"},
      {CCoeff.get(), Template, ETMFormula::TM_CCORR_NORMED, "[MatchTemplateMask_CCORR_Cache]: Invalid cache type"},
      {CCorr.get(), Template, ETMFormula::TM_CCOEFF, "[MatchTemplateMask_CCOEFF_Cache]: Invalid cache"},
      {nullptr, Template, ETMFormula::TM_CCORR, "[MatchTemplateMask_CCORR_Cache]: Invalid cache type"},
      {nullptr, Noise(30, 30, 3), ETMFormula::TM_SQDIFF_NORMED, "[MatchTemplateMask_SQDIFF_Cache]: Invalid cache"},
      {CCorr.get(), Noise(21, 3, 3), ETMFormula::TM_CCORR, "MatchTemplate: Template must be smaller than image"},
      {CCorr.get(), Empty, ETMFormula::TM_CCORR, "MatchTemplate: Template is empty"},
      {CCorr.get(), TIntegerMatrix{{1, 2, 3, 4}, {1, 2, 3, 4}, {1}}, ETMFormula::TM_CCORR, "Matrix rows differ in length"},
      {CCoeff.get(), Noise(5, 3, 4), ETMFormula::TM_CCOEFF,
       "MatchTemplateMask: Template must be 4x3 like the cache's, it is 5x3"},
  };
  for (const auto& C : Cases) {
    try {
      MatchTemplateMask(C.Cache, C.Template, C.Formula);
      ADD_FAILURE() << "no error for " << C.Message;
    } catch (const std::runtime_error& E) {
      EXPECT_STREQ(E.what(), C.Message);
    }
  }
  // The tuples must share one type for the list to be deduced. Height is tested here with 11 rows
  // against 10, as width was above with 21 columns against 20.
  for (const auto& [I, T, Message] : {std::tuple{Empty, Template, "MatchTemplate: Image is empty"},
                                      std::tuple{Image, Noise(4, 11, 5), "MatchTemplate: Template must be smaller than image"},
                                      std::tuple{TIntegerMatrix{{1, 2}, {1}}, Template, "Matrix rows differ in length"}}) {
    try {
      TMatchTemplateCacheBase::Create(I, T, ETMFormula::TM_CCOEFF);
      ADD_FAILURE() << "no error for " << Message;
    } catch (const std::runtime_error& E) {
      EXPECT_STREQ(E.what(), Message);
    }
  }
}

}  // namespace
