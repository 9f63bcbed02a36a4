// Template matching: the score of every placement of a template inside an
// image by one of six formulas over the red, green and blue channels
// together. Correlation sums come from the FFT, window sums from integral
// sums; the image is cut into bands of rows that the finder pool computes in
// parallel. The masked forms leave template pixels whose red is 0 out.
#pragma once

#include <cstdint>
#include <functional>

#include "geometry/matrix.h"

class TTavikImage;

// Ordinal div 2 is the family, an odd ordinal the normalised form.
enum class ETMFormula : uint8_t { TM_CCORR, TM_CCORR_NORMED, TM_CCOEFF, TM_CCOEFF_NORMED, TM_SQDIFF, TM_SQDIFF_NORMED };

inline int32_t FormulaFamily(ETMFormula Formula) { return static_cast<int32_t>(Formula) / 2; }
inline bool FormulaNormed(ETMFormula Formula) { return (static_cast<int32_t>(Formula) & 1) != 0; }

// Raises std::runtime_error "MatchTemplate: Image is empty", "MatchTemplate:
// Template is empty" or "MatchTemplate: Template must be smaller than image"
// (a template of the image's own size is accepted).
void MatchTemplateCheck(int32_t ImageWidth, int32_t ImageHeight, int32_t TemplateWidth, int32_t TemplateHeight);
// Every row of M as long as the first ("Matrix rows differ in length"): the
// formulas read each row to the first row's width.
void MatchTemplateCheckRows(const TIntegerMatrix& M);

// (W - w + 1) x (H - h + 1) scores; [y][x] places the template's top-left
// pixel on image pixel (x, y). Inputs are $00BBGGRR colours, the high byte
// ignored; the image forms convert both images with ToMatrix first.
TSingleMatrix MatchTemplate(const TIntegerMatrix& Image, const TIntegerMatrix& Template, ETMFormula Formula);
TSingleMatrix MatchTemplate(const TTavikImage& Image, const TTavikImage& Template, ETMFormula Formula);
// Non-finite scores (zero denominators) become 0.
TSingleMatrix MatchTemplateMask(const TIntegerMatrix& Image, const TIntegerMatrix& Template, ETMFormula Formula);
TSingleMatrix MatchTemplateMask(const TTavikImage& Image, const TTavikImage& Template, ETMFormula Formula);

// One formula family over a whole image (the band driver hands it a band).
using TMatchTemplateFormula = TSingleMatrix (*)(const TIntegerMatrix& Image, const TIntegerMatrix& Template,
                                                bool Normed);
TSingleMatrix MatchTemplate_CCORR(const TIntegerMatrix& Image, const TIntegerMatrix& Template, bool Normed);
TSingleMatrix MatchTemplate_CCOEFF(const TIntegerMatrix& Image, const TIntegerMatrix& Template, bool Normed);
TSingleMatrix MatchTemplate_SQDIFF(const TIntegerMatrix& Image, const TIntegerMatrix& Template, bool Normed);
TSingleMatrix MatchTemplateMask_CCORR(const TIntegerMatrix& Image, const TIntegerMatrix& Template, bool Normed);
TSingleMatrix MatchTemplateMask_CCOEFF(const TIntegerMatrix& Image, const TIntegerMatrix& Template, bool Normed);
TSingleMatrix MatchTemplateMask_SQDIFF(const TIntegerMatrix& Image, const TIntegerMatrix& Template, bool Normed);

// Splits the result rows 0 .. H - h over the finder pool (TemplateFinder
// strategy); a band of result rows Y1 .. Y2 computes the formula on image
// rows Y1 .. Y2 + h - 1. A band's exception reaches the caller.
void MatchTemplateRows(TSingleMatrix& Result, const TIntegerMatrix& Image, const TIntegerMatrix& Template,
                       TMatchTemplateFormula Formula, bool Normed);

// The driver under MatchTemplateRows and the cached matches: Band(Y1, Y2)
// scores image rows Y1 .. Y2 - 1 (Y2 - Y1 - h + 1 result rows, never fewer
// image rows than the template's), which land in Result from row Y1 on.
using TMatchTemplateBand = std::function<TSingleMatrix(int32_t Y1, int32_t Y2)>;
void MatchTemplateBands(TSingleMatrix& Result, int32_t Width, int32_t Height, int32_t TemplateWidth,
                        int32_t TemplateHeight, const TMatchTemplateBand& Band);
