/*
 * Keeps the image side of masked matching ready between matches. Create checks the sizes and
 * builds the class of the formula's family, whose constructor runs the whole-image correlations. A
 * match casts the cache back to that class, prepares the template once and starts the band driver;
 * each band fetches its slice through GetSliceCache and correlates the slice's spectrum with the
 * prepared template. The mask is the one taken from the template given at creation, and later
 * templates are scored under it, whatever their own pixels are. During matches only the slice list
 * changes, under its lock.
 */
#include "target/finders/matchtemplate_cache.h"

#include <stdexcept>

#include "core/base.h"
#include "image/image.h"

namespace {

// The cache as the family's class, for a template of the cache's size.
template <class TCache>
TCache& CheckCache(TMatchTemplateCacheBase* Cache, const char* ClassError, const TIntegerMatrix& Template) {
  // A dynamic_cast of a null pointer yields null, so a missing cache and one of another family end
  // in the same error.
  auto* Typed = dynamic_cast<TCache*>(Cache);
  if (!Typed) throw std::runtime_error(ClassError);
  // The cached mask and normalisation rows are of that size; another would
  // read them out of bounds.
  if (::Width(Template) != Typed->TemplateWidth || ::Height(Template) != Typed->TemplateHeight)
    throw std::runtime_error(Format("MatchTemplateMask: Template must be %dx%d like the cache's, it is %dx%d",
                                    Typed->TemplateWidth, Typed->TemplateHeight, ::Width(Template),
                                    ::Height(Template)));
  return *Typed;
}

// Runs Band(slice, Y1, Y2) over the cache's rows as the band driver cuts them.
template <class TCache, class F>
TSingleMatrix CachedBands(TCache& Cache, const TIntegerMatrix& Template, F&& Band) {
  TSingleMatrix Result;
  MatchTemplateBands(Result, Cache.Width, Cache.Height, ::Width(Template), ::Height(Template),
                     [&](int32_t Y1, int32_t Y2) {
                       // The shared pointer returned here lives until the end of the full
                       // expression, so the slice stays valid for the whole Band call.
                       TSingleMatrix Part = Band(*Cache.GetSliceCache(Y1, Y2));
                       // Zero denominators are cleaned up here for all families, so the cell
                       // formulas below may divide without a test.
                       ReplaceNonFinite(Part, 0);
                       return Part;
                     });
  return Result;
}

// The rows of a whole-image matrix that belong to the results of image rows
// Y1 .. Y2 - 1.
TSingleMatrix ResultRows(const TSingleMatrix& M, int32_t Y1, int32_t Y2, int32_t TemplateHeight) {
  // Y2 is exclusive and the last placement starts at Y2 - TemplateHeight. Image rows 46 .. 99 with
  // a template 10 high take result rows 46 .. 90, so the copy ends before 91.
  return Copy(M, Y1, Y2 - TemplateHeight + 1);
}

}  // namespace

TMatchTemplateCacheBase::TMatchTemplateCacheBase(const TIntegerMatrix& Image, const TIntegerMatrix& Template)
    : Width(::Width(Image)),
      Height(::Height(Image)),
      TemplateWidth(::Width(Template)),
      TemplateHeight(::Height(Template)) {}

std::unique_ptr<TMatchTemplateCacheBase> TMatchTemplateCacheBase::Create(const TIntegerMatrix& Image,
                                                                         const TIntegerMatrix& Template,
                                                                         ETMFormula Formula) {
  // The checks come before any construction, because the constructors correlate at once and rely
  // on even rows and a template that fits.
  MatchTemplateCheckRows(Image);
  MatchTemplateCheckRows(Template);
  MatchTemplateCheck(::Width(Image), ::Height(Image), ::Width(Template), ::Height(Template));
  // Only the family counts: TM_CCORR and TM_CCORR_NORMED, ordinals 0 and 1, both give family 0 and
  // the same class.
  switch (FormulaFamily(Formula)) {
    case 0: return std::make_unique<TMatchTemplateCache_CCORR>(Image, Template);
    case 1: return std::make_unique<TMatchTemplateCache_CCOEFF>(Image, Template);
    case 2: return std::make_unique<TMatchTemplateCache_SQDIFF>(Image, Template);
  }
  throw std::invalid_argument("MatchTemplate: Unknown formula");
}

std::unique_ptr<TMatchTemplateCacheBase> TMatchTemplateCacheBase::Create(const TTavikImage& Image,
                                                                         const TTavikImage& Template,
                                                                         ETMFormula Formula) {
  return Create(Image.ToMatrix(), Template.ToMatrix(), Formula);
}

template <class TSlice>
std::shared_ptr<const TSlice> TMatchTemplateSlicedCache<TSlice>::GetSliceCache(int32_t Y1, int32_t Y2) {
  // Held while building too, so that two bands never build or append at once.
  const std::lock_guard Scope(FLock);
  // Both ends must agree. A slice that merely covers the wanted rows is no use, since its spectrum
  // belongs to exactly its own rows.
  for (const auto& Slice : FSlices)
    if (Slice->Y1 == Y1 && Slice->Y2 == Y2) return Slice;
  // If BuildSlice throws, nothing has been appended and the next call tries again. BuildSlice runs
  // under FLock, which is not recursive, so it must not call GetSliceCache or SliceCount. Growing
  // the vector moves only the pointers; slices already handed out stay where they are.
  FSlices.push_back(std::make_shared<const TSlice>(BuildSlice(Y1, Y2)));
  return FSlices.back();
}

template <class TSlice>
size_t TMatchTemplateSlicedCache<TSlice>::SliceCount() {
  const std::lock_guard Scope(FLock);
  return FSlices.size();
}

// The member bodies are in this source file, not in the header, so each slice type needs its
// instantiation here for other sources to link.
template class TMatchTemplateSlicedCache<TSquaresSliceCache>;
template class TMatchTemplateSlicedCache<TCCOEFFSliceCache>;

template <int Family>
TMatchTemplateSquaresCache<Family>::TMatchTemplateSquaresCache(const TIntegerMatrix& Image,
                                                               const TIntegerMatrix& Template)
    : TMatchTemplateSlicedCache<TSquaresSliceCache>(Image, Template),
      Img(TRGBMatrix::FromMatrix(Image)),
      Mask(MaskFromTemplate(Template)),
      MaskSquared(Mask * Mask),
      NormCorr(CrossCorrMerged(Img * Img, MaskSquared)) {}

template <int Family>
TSquaresSliceCache TMatchTemplateSquaresCache<Family>::BuildSlice(int32_t Y1, int32_t Y2) const {
  // A normalisation value depends only on the image rows under its window, so the whole-image rows
  // hold for any band. The spectrum covers the whole band and has to be computed for each cut.
  return {Y1, Y2, ResultRows(NormCorr, Y1, Y2, Mask.Height()), RGBSpectrum(Img.Copy(Y1, Y2))};
}

// Families 0 and 2 only; family 1 has a class of its own with other slice data.
template class TMatchTemplateSquaresCache<0>;
template class TMatchTemplateSquaresCache<2>;

TMatchTemplateCache_CCOEFF::TMatchTemplateCache_CCOEFF(const TIntegerMatrix& Image, const TIntegerMatrix& Template)
    : TMatchTemplateSlicedCache<TCCOEFFSliceCache>(Image, Template),
      Img(TRGBMatrix::FromMatrix(Image)),
      Mask(MaskFromTemplate(Template)) {
  const TRGBMatrix MaskSquared = Mask * Mask;
  // Both sums must be set before the normalisation at the end of the constructor divides by them.
  MaskSum = Total(*Mask.R);
  Mask2Sum = Total(*MaskSquared.R);
  // This whole-image spectrum serves the normalisation only and is dropped afterwards; slices make
  // their own.
  const TRGBComplexMatrix Spectrum = RGBSpectrum(Img);
  const TRGBMatrix A = CrossCorrRGBSpectrum(Spectrum, Mask);
  const TRGBMatrix B = CrossCorrRGB(Img * Img, MaskSquared);
  // A 0/1 mask is its own square: the same correlation, computed once.
  const TRGBMatrix C = *MaskSquared.R == *Mask.R ? A : CrossCorrRGBSpectrum(Spectrum, MaskSquared);
  // Must stay the same formula as in MatchTemplateMask_CCOEFF, or cached and uncached scores drift
  // apart. Masked-in values 2, 4 and 6 give A = C = 12, B = 56 and 56 + 4 * (12 - 24) = 8, which
  // is 4 + 0 + 4 around the mean 4.
  NormImgx = (B + (A * (1 / MaskSum)) * (A * (Mask2Sum / MaskSum) - C * 2.0f)).SqrtMerge();
}

TCCOEFFSliceCache TMatchTemplateCache_CCOEFF::BuildSlice(int32_t Y1, int32_t Y2) const {
  const TRGBMatrix Band = Img.Copy(Y1, Y2);
  // The values fill the struct by position. ImgMerge and NormRows have the same type, so swapping
  // them would still compile. ImgMerge keeps all rows of the band, NormRows only those of its
  // results.
  return {Y1, Y2, Band.Merge(), RGBSpectrum(Band), ResultRows(NormImgx, Y1, Y2, Mask.Height())};
}

namespace {

// The squares family's cached match: Cell(correlation, norm row value, sum
// of the masked template's squares) per cell.
template <class TCache, class F>
TSingleMatrix SquaresCachedMatch(TMatchTemplateCacheBase* Cache, const TIntegerMatrix& Template,
                                 const char* ClassError, F&& Cell) {
  auto& C = CheckCache<TCache>(Cache, ClassError, Template);
  const TRGBMatrix T = TRGBMatrix::FromMatrix(Template);
  // The template side is finished before the bands start, and they only read it. It carries the
  // squared mask because the cached spectrum is of the unmasked image.
  const TRGBMatrix TM2 = T * C.MaskSquared;
  const double TemplSquares = (T * C.Mask).SumOfSquares();
  return CachedBands(C, Template, [&](const TSquaresSliceCache& S) {
    TSingleMatrix R = CrossCorrRGBSpectrumMerged(S.Spectrum, TM2);
    // Y counts from the band's first row, which is why the slice holds its own copy of the
    // normalisation rows.
    ForEachCell(R, [&](float V, int32_t X, int32_t Y) { return Cell(V, S.NormRows[Y][X], TemplSquares); });
    return R;
  });
}

}  // namespace

TSingleMatrix MatchTemplateMask_CCORR_Cache(TMatchTemplateCacheBase* Cache, const TIntegerMatrix& Template,
                                            bool Normed) {
  return SquaresCachedMatch<TMatchTemplateCache_CCORR>(
      Cache, Template, "[MatchTemplateMask_CCORR_Cache]: Invalid cache type",
      [Normed](float CCorr, float Norm, double TemplSquares) {
        return Normed ? static_cast<float>(CCorr / std::sqrt(Norm * TemplSquares)) : CCorr;
      });
}

TSingleMatrix MatchTemplateMask_SQDIFF_Cache(TMatchTemplateCacheBase* Cache, const TIntegerMatrix& Template,
                                             bool Normed) {
  return SquaresCachedMatch<TMatchTemplateCache_SQDIFF>(
      Cache, Template, "[MatchTemplateMask_SQDIFF_Cache]: Invalid cache",
      [Normed](float CCorr, float Norm, double TemplSquares) {
        // Squared difference from its three sums: a single masked-in value of 7 in the image and 4
        // in the template gives -56 + 49 + 16 = 9.
        const float V = CCorr * -2.0f + Norm + static_cast<float>(TemplSquares);
        return Normed ? static_cast<float>(V / std::sqrt(Norm * TemplSquares)) : V;
      });
}

TSingleMatrix MatchTemplateMask_CCOEFF_Cache(TMatchTemplateCacheBase* Cache, const TIntegerMatrix& Template,
                                             bool Normed) {
  auto& C = CheckCache<TMatchTemplateCache_CCOEFF>(Cache, "[MatchTemplateMask_CCOEFF_Cache]: Invalid cache", Template);
  const TRGBMatrix T = TRGBMatrix::FromMatrix(Template);
  // Averages the new template over the pixels that the cache's mask keeps, so the divisor is the
  // cached MaskSum and not a count from this template.
  TDoubleArray Means = (C.Mask * T).ChannelSums();
  for (double& M : Means) M /= C.MaskSum;
  const TRGBMatrix Tx = C.Mask * (C.Mask * (T - Means));
  const TDoubleArray TxSum = Tx.ChannelSums();
  const float KR = static_cast<float>(TxSum[0] / C.MaskSum), KG = static_cast<float>(TxSum[1] / C.MaskSum),
              KB = static_cast<float>(TxSum[2] / C.MaskSum);
  const double TxNorm = Tx.Norm();
  return CachedBands(C, Template, [&](const TCCOEFFSliceCache& S) {
    TSingleMatrix R = CrossCorrRGBSpectrumMerged(S.Spectrum, Tx);
    ForEachCell(R, [&](float CCorr, int32_t X, int32_t Y) {
      // The same correction term as in the uncached formula, with the band's ImgMerge in the place
      // of J; both are indexed by the placement's top-left pixel.
      const float V = CCorr - (S.ImgMerge[Y][X] * KR + KG + KB);
      return Normed ? V / static_cast<float>(S.NormRows[Y][X] * TxNorm) : V;
    });
    return R;
  });
}

TSingleMatrix MatchTemplateMask(TMatchTemplateCacheBase* Cache, const TIntegerMatrix& Template, ETMFormula Formula) {
  using TCachedMatch = TSingleMatrix (*)(TMatchTemplateCacheBase*, const TIntegerMatrix&, bool);
  // Indexed by FormulaFamily, so the order has to follow the enum like the formula tables of the
  // uncached match.
  constexpr TCachedMatch Matches[] = {MatchTemplateMask_CCORR_Cache, MatchTemplateMask_CCOEFF_Cache,
                                      MatchTemplateMask_SQDIFF_Cache};
  if (FormulaFamily(Formula) > 2) throw std::invalid_argument("MatchTemplate: Unknown formula");
  // Without a cache there is no size to check: the family's class check
  // reports the missing cache.
  MatchTemplateCheckRows(Template);
  // An empty or oversized template is reported here, before CheckCache would call it a size
  // mismatch.
  if (Cache) MatchTemplateCheck(Cache->Width, Cache->Height, ::Width(Template), ::Height(Template));
  return Matches[FormulaFamily(Formula)](Cache, Template, FormulaNormed(Formula));
}

TSingleMatrix MatchTemplateMask(TMatchTemplateCacheBase* Cache, const TTavikImage& Template, ETMFormula Formula) {
  return MatchTemplateMask(Cache, Template.ToMatrix(), Formula);
}
