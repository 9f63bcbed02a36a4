// Caches for repeated masked template matches against one image: the image's
// channels, squares and whole-image normalisation are computed once at
// creation, and each band's image spectrum the first time a match cuts the
// rows that way, so a later match only transforms the template. One class
// per formula family; a cache serves the raw and the normalised form.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/baseclass.h"
#include "geometry/matrix.h"
#include "target/finders/matchtemplate.h"
#include "target/finders/matchtemplate_matrix.h"

class TTavikImage;

class TMatchTemplateCacheBase : public TTavikBaseClass {
public:
  // The cache of the formula's family, after MatchTemplateCheck of the sizes.
  static std::unique_ptr<TMatchTemplateCacheBase> Create(const TIntegerMatrix& Image, const TIntegerMatrix& Template,
                                                         ETMFormula Formula);
  static std::unique_ptr<TMatchTemplateCacheBase> Create(const TTavikImage& Image, const TTavikImage& Template,
                                                         ETMFormula Formula);

  // The cached image's size, and the template's it was made for.
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t TemplateWidth = 0;
  int32_t TemplateHeight = 0;

protected:
  TMatchTemplateCacheBase(const TIntegerMatrix& Image, const TIntegerMatrix& Template);
};

// The per-band part, built on demand under the cache's lock and kept for the
// cache's life; a match whose bands fall the same way finds them ready.
template <class TSlice>
class TMatchTemplateSlicedCache : public TMatchTemplateCacheBase {
public:
  // The slice of image rows Y1 .. Y2 - 1, shared with the cache.
  std::shared_ptr<const TSlice> GetSliceCache(int32_t Y1, int32_t Y2);
  size_t SliceCount();

protected:
  using TMatchTemplateCacheBase::TMatchTemplateCacheBase;
  virtual TSlice BuildSlice(int32_t Y1, int32_t Y2) const = 0;

private:
  std::mutex FLock;
  std::vector<std::shared_ptr<const TSlice>> FSlices;
};

struct TSquaresSliceCache {
  int32_t Y1 = 0, Y2 = 0;
  TSingleMatrix NormRows;  // NormCorr's rows of the band's results
  TRGBComplexMatrix Spectrum;
};

struct TCCOEFFSliceCache {
  int32_t Y1 = 0, Y2 = 0;
  TSingleMatrix ImgMerge;  // R + G + B of the band
  TRGBComplexMatrix Spectrum;
  TSingleMatrix NormRows;  // NormImgx's rows of the band's results
};

// The cross-correlation and squared-difference caches hold the same data;
// Family only makes them distinct classes.
template <int Family>
class TMatchTemplateSquaresCache final : public TMatchTemplateSlicedCache<TSquaresSliceCache> {
public:
  TMatchTemplateSquaresCache(const TIntegerMatrix& Image, const TIntegerMatrix& Template);

  TRGBMatrix Img;
  TRGBMatrix Mask;
  TRGBMatrix MaskSquared;
  // Masked window sums of the squared image at every placement.
  TSingleMatrix NormCorr;

protected:
  TSquaresSliceCache BuildSlice(int32_t Y1, int32_t Y2) const override;
};
using TMatchTemplateCache_CCORR = TMatchTemplateSquaresCache<0>;
using TMatchTemplateCache_SQDIFF = TMatchTemplateSquaresCache<2>;

class TMatchTemplateCache_CCOEFF final : public TMatchTemplateSlicedCache<TCCOEFFSliceCache> {
public:
  TMatchTemplateCache_CCOEFF(const TIntegerMatrix& Image, const TIntegerMatrix& Template);

  TRGBMatrix Img;
  // The masked norm of the mean-removed image window at every placement.
  TSingleMatrix NormImgx;
  TRGBMatrix Mask;
  float MaskSum = 0;
  float Mask2Sum = 0;

protected:
  TCCOEFFSliceCache BuildSlice(int32_t Y1, int32_t Y2) const override;
};

// MatchTemplateCheck with the cache's image size, then the family's cached
// match. A nil cache, or one of another family, raises the family's
// "[MatchTemplateMask_..._Cache]" error; a template of another size than the
// cache's raises "MatchTemplateMask: Template must be WxH like the cache's,
// it is WxH". All as std::runtime_error.
TSingleMatrix MatchTemplateMask(TMatchTemplateCacheBase* Cache, const TIntegerMatrix& Template, ETMFormula Formula);
TSingleMatrix MatchTemplateMask(TMatchTemplateCacheBase* Cache, const TTavikImage& Template, ETMFormula Formula);

TSingleMatrix MatchTemplateMask_CCORR_Cache(TMatchTemplateCacheBase* Cache, const TIntegerMatrix& Template,
                                            bool Normed);
TSingleMatrix MatchTemplateMask_CCOEFF_Cache(TMatchTemplateCacheBase* Cache, const TIntegerMatrix& Template,
                                             bool Normed);
TSingleMatrix MatchTemplateMask_SQDIFF_Cache(TMatchTemplateCacheBase* Cache, const TIntegerMatrix& Template,
                                             bool Normed);
