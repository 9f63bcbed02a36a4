// Pixel-font OCR: text drawn in a fixed bitmap font read back from an image.
// A font is a folder of glyph images named by character code, white marking
// the character's pixels and red its drop shadow. Recognition walks a line
// column by column, tries every glyph, keeps the one that explains the most
// pixels (also over a smaller glyph that a neighbouring column offers in its
// place) and inserts spaces at gaps. Colours compare directly in RGB.
//
// The four records are the scripts' own values, field for field (the script
// registration compares their sizes), so arrays and strings are the engine's
// managed references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "geometry/box.h"
#include "geometry/point.h"
#include "target/finders/managedrefs.h"

class TTavikImage;

struct TPixelFontGlyph {
  char Value = 0;  // 32 for the space, which has no points
  int16_t Width = 0;
  int16_t Height = 0;
  // Of the white and red pixels, in the glyph image's own coordinates.
  TBox ForegroundBounds;
  // White pixels in row order, shifted so that the leftmost is in column 0;
  // Points[0] gives the reference colour.
  TNoltArrayRef<TPoint> Points;
  // Red pixels, shifted alike.
  TNoltArrayRef<TPoint> Shadow;
  // The rest of the box around Points and Shadow grown by one pixel.
  TNoltArrayRef<TPoint> Background;
  // The box of the shifted Points and Shadow.
  TBox BackgroundBounds;
  int16_t PointsShadowWidth = 0;
  // The score of a perfect match.
  int16_t BestMatch = 0;
};

struct TPixelFont {
  TNoltArrayRef<TPixelFontGlyph> Glyphs;
  // Glyph-less columns between two characters from which a space is read.
  int32_t SpaceWidth = 0;
  int32_t MaxGlyphHeight = 0;
  int32_t MaxGlyphWidth = 0;
};

struct TPixelOCRMatch {
  TNoltStringRef Text;
  // The summed glyph scores; for Locate the match in percent.
  int32_t Hits = 0;
  TBox Bounds;
};

// A script's set of Char: bit c of byte c div 8.
struct TCharSet {
  uint8_t Bits[32] = {};
  bool Contains(char C) const { return (Bits[uint8_t(C) >> 3] >> (uint8_t(C) & 7)) & 1; }
  void Include(char C) { Bits[uint8_t(C) >> 3] |= uint8_t(1u << (uint8_t(C) & 7)); }
  bool Empty() const;
};

struct TPixelOCR {
  // Percent of the greatest RGB distance.
  float Tolerance = 0;
  // The greatest red and green (blue 5 more) of a shadow pixel.
  float ShadowTolerance = 0;
  // The characters that may be read; empty reads all.
  TCharSet Whitelist;
  // Glyph-less columns after which a line ends; 0 means no limit.
  int32_t MaxWalk = 0;
  // Characters after which a line ends; 0 or less means no limit.
  int32_t MaxLen = 0;
  // Set by every call except LoadFont and TextToTPA.
  TNoltArrayRef<TPixelOCRMatch> Matches;

  // The glyphs of the folder's .bmp and .png files named 32 to 126; other
  // files, and images without a white pixel, are skipped. A folder without
  // glyphs gives an empty font; one that is not there raises "TPixelOCR:
  // Font folder "..." not found".
  static TPixelFont LoadFont(const std::string& Path, int32_t SpaceWidth);
  // The foreground points of Text drawn in Font. Raises "TPixelOCR: Font has
  // no glyph for character ..." for a character the font lacks.
  static TPointArray TextToTPA(const TPixelFont& Font, const std::string& Text);
  // The best match ratio (0 to 1) of Text anywhere in Image.
  float Locate(const TTavikImage& Image, const TPixelFont& Font, const std::string& Text);
  // The line starting at P, and the best line starting at Bounds.X1 within
  // the rows of Bounds ([-1, -1, -1, -1]: the whole image). Both raise "Font
  // is empty" for a font without glyphs.
  std::string Recognize(const TTavikImage& Image, const TPixelFont& Font, TPoint P);
  std::string Recognize(const TTavikImage& Image, const TPixelFont& Font, TBox Bounds = {-1, -1, -1, -1});
  // Every line found from top to bottom.
  TStringArray RecognizeLines(const TTavikImage& Image, const TPixelFont& Font, TBox Bounds = {-1, -1, -1, -1});

  // One line at one row, and the best of RowCount rows.
  TPixelOCRMatch RecognizeLine(const TTavikImage& Image, const TPixelFont& Font, int32_t X, int32_t Y,
                               bool IsBinary) const;
  TPixelOCRMatch BestLine(const TTavikImage& Image, const TPixelFont& Font, int32_t X, int32_t FirstRow,
                          int32_t RowCount, bool IsBinary) const;
  // Text's points and the rest of their box (0, 0, width, height), returned.
  static TBox TextToTPAAndBackground(const TPixelFont& Font, const std::string& Text, TPointArray& Points,
                                     TPointArray& Background);
};

static_assert(sizeof(TPixelFontGlyph) == 72);
static_assert(sizeof(TPixelFont) == 24);
static_assert(sizeof(TPixelOCRMatch) == 32);
static_assert(sizeof(TPixelOCR) == 56);
static_assert(offsetof(TPixelFontGlyph, Points) == 24 && offsetof(TPixelFontGlyph, BestMatch) == 66);
static_assert(offsetof(TPixelOCRMatch, Bounds) == 12 && offsetof(TPixelOCR, Matches) == 48);
