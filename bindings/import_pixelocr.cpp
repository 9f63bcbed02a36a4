#include "bindings/binding.h"
#include "bindings/finder_values.h"
#include "bindings/imports.h"
#include "image/image.h"

// The records are declared first and their sizes compared with the native
// ones (the Type rows raise "<T> import is wrong"), so no routine is
// declared over a layout that differs.
void ImportPixelOCR(TTavikScript& script) {
  using TImageArg = TObjectArg<TTavikImage>;
  static constexpr TDeclaration table[] = {
      Type<TPixelFontGlyph>("TPixelFontGlyph",
                            "record\n  Value: Char;\n  Width: Int16;\n  Height: Int16;\n  ForegroundBounds: TBox;\n"
                            "  Points: TPointArray;\n  Shadow: TPointArray;\n  Background: TPointArray;\n"
                            "  BackgroundBounds: TBox;\n  PointsShadowWidth: Int16;\n  BestMatch: Int16;\nend;"),
      Type<TPixelFont>("TPixelFont",
                       "record\n  Glyphs: array of TPixelFontGlyph;\n  SpaceWidth: Integer;\n"
                       "  MaxGlyphHeight: Integer;\n  MaxGlyphWidth: Integer;\nend;"),
      Type<TPixelOCRMatch>("TPixelOCRMatch", "record\n  Text: String;\n  Hits: Integer;\n  Bounds: TBox;\nend;"),
      Type<TPixelOCR>("TPixelOCR",
                      "record\n  Tolerance: Single;\n  ShadowTolerance: Single;\n  Whitelist: set of Char;\n"
                      "  MaxWalk: Integer;\n  MaxLen: Integer;\n  Matches: array of TPixelOCRMatch;\nend"),

      Func<"function TPixelOCR.LoadFont(Path: String; SpaceWidth: Integer): TPixelFont; static;",
           [](const std::string& path, int32_t space) { return TPixelOCR::LoadFont(path, space); }>(),
      Func<"function TPixelOCR.TextToTPA(constref Font: TPixelFont; Text: String): TPointArray; static;",
           [](const TPixelFont& font, const std::string& text) { return TPixelOCR::TextToTPA(font, text); }>(),
      Func<"function TPixelOCR.Locate(Image: TImage; constref Font: TPixelFont; Text: String): Single;",
           [](TPixelOCR& ocr, TImageArg image, const TPixelFont& font, const std::string& text) {
             return ocr.Locate(*image, font, text);
           }>(),
      Func<"function TPixelOCR.Recognize(Image: TImage; constref Font: TPixelFont; P: TPoint): String; overload;",
           [](TPixelOCR& ocr, TImageArg image, const TPixelFont& font, TPoint p) {
             return ocr.Recognize(*image, font, p);
           }>(),
      Func<"function TPixelOCR.Recognize(Image: TImage; constref Font: TPixelFont; Bounds: TBox = [-1,-1,-1,-1]): "
           "String; overload;",
           [](TPixelOCR& ocr, TImageArg image, const TPixelFont& font, TBox b) {
             return ocr.Recognize(*image, font, b);
           }>(),
      Func<"function TPixelOCR.RecognizeLines(Image: TImage; constref Font: TPixelFont; Bounds: TBox= [-1,-1,-1,-1]): "
           "TStringArray;",
           [](TPixelOCR& ocr, TImageArg image, const TPixelFont& font, TBox b) {
             return ocr.RecognizeLines(*image, font, b);
           }>(),
  };
  Declare(script, table);
}
