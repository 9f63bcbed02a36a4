/*
 * Gives scripts template matching on integer matrices and on images, either directly or through a
 * cache object that is created once and then passed to several MatchTemplateMask calls. The image
 * overloads dereference their argument wrappers and call C++ functions of the same names as the
 * matrix overloads. Only the masked search has a form that takes a cache.
 */
#include "bindings/binding.h"
#include "bindings/imports.h"
#include "image/image.h"
#include "target/finders/matchtemplate.h"
#include "target/finders/matchtemplate_cache.h"

// The cache is a plain handle the script frees; the matrices are new arrays.
void ImportMatchTemplate(TTavikScript& script) {
  using TImageArg = TObjectArg<TTavikImage>;
  using TCache = TMatchTemplateCacheBase;
  // The formula reaches the C++ functions as an ETMFormula with no translation, so the names in
  // the script enum must keep the order of the C++ one.
  static constexpr TDeclaration table[] = {
      Type("TMatchTemplateCache", "type TBaseClass"),
      Type("ETMFormula", "(TM_CCORR, TM_CCORR_NORMED, TM_CCOEFF, TM_CCOEFF_NORMED, TM_SQDIFF, TM_SQDIFF_NORMED)"),

      Func<"function TMatchTemplateCache.Create(Image, Template: TIntegerMatrix; Formula: ETMFormula): "
           "TMatchTemplateCache; static; overload",
           [](const TIntegerMatrix& i, const TIntegerMatrix& t, ETMFormula f) {
             // Ownership passes to the script here. Without release, the smart pointer would
             // destroy the cache as the lambda returns and leave the script with a dead handle.
             // The Free row deletes it later, and delete on nil does nothing.
             return TCache::Create(i, t, f).release();
           }>(),
      Func<"function TMatchTemplateCache.Create(Image, Template: TImage; Formula: ETMFormula): TMatchTemplateCache; "
           "static; overload",
           [](TImageArg i, TImageArg t, ETMFormula f) { return TCache::Create(*i, *t, f).release(); }>(),
      Func<"procedure TMatchTemplateCache.Free;", [](TCache* c) { delete c; }>(),
      Func<"function MatchTemplateMask(Cache: TMatchTemplateCache; Template: TIntegerMatrix; Formula: ETMFormula): "
           "TSingleMatrix; overload",
           [](TCache* c, const TIntegerMatrix& t, ETMFormula f) { return MatchTemplateMask(c, t, f); }>(),
      Func<"function MatchTemplateMask(Image, Template: TIntegerMatrix; Formula: ETMFormula): TSingleMatrix; overload",
           [](const TIntegerMatrix& i, const TIntegerMatrix& t, ETMFormula f) { return MatchTemplateMask(i, t, f); }>(),
      Func<"function MatchTemplate(Image, Template: TIntegerMatrix; Formula: ETMFormula): TSingleMatrix; overload",
           [](const TIntegerMatrix& i, const TIntegerMatrix& t, ETMFormula f) { return MatchTemplate(i, t, f); }>(),
      Func<"function MatchTemplateMask(Cache: TMatchTemplateCache; Template: TImage; Formula: ETMFormula): "
           "TSingleMatrix; overload",
           [](TCache* c, TImageArg t, ETMFormula f) { return MatchTemplateMask(c, *t, f); }>(),
      Func<"function MatchTemplateMask(Image, Template: TImage; Formula: ETMFormula): TSingleMatrix; overload",
           [](TImageArg i, TImageArg t, ETMFormula f) { return MatchTemplateMask(*i, *t, f); }>(),
      Func<"function MatchTemplate(Image, Template: TImage; Formula: ETMFormula): TSingleMatrix; overload",
           [](TImageArg i, TImageArg t, ETMFormula f) { return MatchTemplate(*i, *t, f); }>(),
  };
  Declare(script, table);
}
