/*
 * Tests the glyph-based text reader by painting text from known glyph images and reading it back.
 * Glyphs are saved as PNG files named by decimal character code, LoadFont turns the folder into a
 * TPixelFont, and a TPixelOCR then reads or locates text in images painted from the same glyphs.
 * Three fonts are used: a tiny one whose scores can be counted by hand, a 5x7 one with small marks
 * that compete with letters, and DejaVu Sans Mono rendered at run time. Settings are fields of the
 * TPixelOCR object, and its Matches field holds the details of the latest call, so it is checked
 * before the next one.
 */
#include "target/finders/pixelocr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "image/image.h"
#include "tests/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Adds a shortcut from a bare file name to a full path string, the form the image Save calls take.
struct TempDir : TTempDir {
  using TTempDir::TTempDir;
  std::string File(const std::string& Name) const { return (Path / Name).string(); }
};

// Red sits in the lowest byte of a TColor, so 0x0000FF is pure red and not blue.
constexpr TColor White = 0xFFFFFF, Red = 0x0000FF;

// A tiny font from pixel rows: W white, R red (shadow), . black.
using TRows = std::vector<std::string>;
// All rows of a glyph must have equal length, since FromRows and PaintLine take the width from the
// first one. The letters and the full stop end in a blank column, so glyphs painted side by side
// do not touch.
const std::map<char, TRows> TinyGlyphs = {
    {'l', {"W.", "W.", "W.", "W.", "W."}},
    {'o', {"....", "WWW.", "W.W.", "WWW.", "...."}},
    {'x', {"....", "W.W.", ".W..", "W.W.", "...."}},
    {'.', {"..", "..", "..", "..", "W."}},
    {' ', {"...", "...", "...", "...", "..."}},
};

// Rows must not be empty. Any character other than W and the full stop becomes red.
std::unique_ptr<TTavikImage> FromRows(const TRows& Rows) {
  auto Image = std::make_unique<TTavikImage>(int32_t(Rows[0].size()), int32_t(Rows.size()));
  Image->Fill(0);
  for (int32_t Y = 0; Y < Image->Height(); ++Y)
    for (int32_t X = 0; X < Image->Width(); ++X)
      if (Rows[Y][X] != '.') Image->SetPixel(X, Y, Rows[Y][X] == 'W' ? White : Red);
  return Image;
}

// A failed ASSERT here leaves only this helper, and the calling test goes on with an incomplete
// font.
void WriteTinyFont(const TempDir& Dir) {
  for (const auto& [C, Rows] : TinyGlyphs) ASSERT_TRUE(FromRows(Rows)->Save(Dir.File(std::to_string(int(C)) + ".png")));
  // Skipped: no white pixel, codes outside 32 .. 126, other extensions and names.
  ASSERT_TRUE(FromRows({"..", ".."})->Save(Dir.File("65.png")));
  // 31 and 127 lie just outside the accepted range, and 4x is not a number. All three hold a white
  // pixel, so only the name can rule them out.
  for (const char* Name : {"031.png", "127.png", "4x.png"}) ASSERT_TRUE(FromRows({"W"})->Save(Dir.File(Name)));
  std::ofstream(Dir.File("66.jpg")) << "not an image";
  std::ofstream(Dir.File("notes.txt")) << "not a glyph";
}

// Paints a layout from row Y: each glyph at the pen, which then moves by the
// glyph's width; '_' is one blank column.
void PaintLine(TTavikImage& Image, const std::string& Layout, TColor Fg, int32_t Y) {
  // Text starts at column 2, which the expected bounds in the tests build on. Only W pixels are
  // painted, so the ground stays as the caller filled it.
  int32_t Pen = 2;
  for (char C : Layout) {
    if (C == '_') {
      ++Pen;
      continue;
    }
    const TRows& Rows = TinyGlyphs.at(C);
    for (int32_t V = 0; V < int32_t(Rows.size()); ++V)
      for (int32_t U = 0; U < int32_t(Rows[V].size()); ++U)
        if (Rows[V][U] == 'W') Image.SetPixel(Pen + U, Y + V, Fg);
    Pen += int32_t(Rows[0].size());
  }
}

// The glyphs are 5 rows high, so Y + 8 rows leave 3 blank ones below the text. The 40 columns are
// fixed, and a layout has to fit into them.
std::unique_ptr<TTavikImage> TinyLine(const std::string& Layout, TColor Fg = White, TColor Bg = 0, int32_t Y = 2) {
  auto Image = std::make_unique<TTavikImage>(40, Y + 8);
  Image->Fill(Bg);
  PaintLine(*Image, Layout, Fg, Y);
  return Image;
}

TEST(PixelOCR, LoadFontKeepsGlyphFilesOnly) {
  TempDir Dir("tavik_ocr_tiny");
  WriteTinyFont(Dir);
  const TPixelFont Font = TPixelOCR::LoadFont(Dir.Path.string(), 3);
  std::string Values;
  // Sorted afterwards, so the test does not depend on the order in which the files are loaded.
  for (const TPixelFontGlyph& G : Font.Glyphs) Values += G.Value;
  std::sort(Values.begin(), Values.end());
  EXPECT_EQ(Values, " .lox");
  EXPECT_EQ(Font.SpaceWidth, 3);
  EXPECT_EQ(Font.MaxGlyphHeight, 6);  // l: 5 rows grown by one each side, minus one
  // Set by o and x: 3 columns of ink grown by one on each side, minus one.
  EXPECT_EQ(Font.MaxGlyphWidth, 4);
  for (const TPixelFontGlyph& G : Font.Glyphs) {
    if (G.Value == ' ') {
      // The space is kept although it has no white pixel, unlike 65.png. It carries a size but no
      // points to compare.
      EXPECT_EQ(G.Width, 3);
      EXPECT_EQ(G.Height, 5);
      EXPECT_TRUE(G.Points.empty() && G.Background.empty());
    }
    if (G.Value == 'o') {
      // The ink of o is a 3 x 3 ring of 8 pixels. Grown by one on each side its box has 5 x 5 = 25
      // cells, which leaves 17 for the ground, and a perfect match scores all 25.
      EXPECT_EQ(G.Points.size(), 8u);
      EXPECT_EQ(G.Background.size(), 17u);
      EXPECT_EQ(G.BestMatch, 25);
      EXPECT_EQ(G.PointsShadowWidth, 3);
      EXPECT_EQ(G.ForegroundBounds, (TBox{0, 1, 2, 3}));
      EXPECT_EQ(G.Points[0], (TPoint{0, 1}));
    }
  }
}

TEST(PixelOCR, RecordsShareTheirArraysAsScriptValuesDo) {
  TPixelOCRMatch Match;
  Match.Text = TNoltStringRef("abc");
  TPixelFont Font;
  Font.Glyphs = std::vector<TPixelFontGlyph>(2);
  {
    // Copying a record must raise the reference count and not duplicate the data. The inner block
    // ends the copies' lives, after which the count of the glyph array has to be back at 1.
    const TPixelFont Copy = Font;
    const TPixelOCRMatch MatchCopy = Match;
    EXPECT_EQ(NoltRefCount(&Copy.Glyphs[0]), 2);
    EXPECT_EQ(NoltRefCount(MatchCopy.Text.View().data()), 2);
  }
  EXPECT_EQ(NoltRefCount(&Font.Glyphs[0]), 1);
  // Both lengths are read through nothing but a pointer to the first element.
  EXPECT_EQ(NoltArrayLength(&Font.Glyphs[0]), 2);
  EXPECT_EQ(NoltStringLength(Match.Text.View().data()), 3);
}

TEST(PixelOCR, ShadowGlyphsAreShiftedAndScoredByTheirPixels) {
  TempDir Dir("tavik_ocr_shadow");
  ASSERT_TRUE(FromRows({"...", ".W.", ".WR", "..R"})->Save(Dir.File("105.png")));
  const TPixelFont Font = TPixelOCR::LoadFont(Dir.Path.string(), 1);
  ASSERT_EQ(Font.Glyphs.size(), 1u);
  const TPixelFontGlyph& G = Font.Glyphs[0];
  // The bounds enclose white and red pixels together: columns 1 to 2, rows 1 to 3. Points and
  // Shadow are then shifted left by X1 = 1 while their rows stay, so the white pixel at (1, 1)
  // becomes (0, 1).
  EXPECT_EQ(G.ForegroundBounds, (TBox{1, 1, 2, 3}));
  EXPECT_EQ(G.Points.ToVector(), (TPointArray{{0, 1}, {0, 2}}));
  EXPECT_EQ(G.Shadow.ToVector(), (TPointArray{{1, 2}, {1, 3}}));
  // Two white and two shadow pixels. The ground adds nothing here, unlike for the shadowless o
  // above.
  EXPECT_EQ(G.BestMatch, 4);
  EXPECT_EQ(G.BackgroundBounds, (TBox{0, 1, 1, 3}));
}

TEST(PixelOCR, RecognizeReadsLinesByTheRules) {
  TempDir Dir("tavik_ocr_rules");
  WriteTinyFont(Dir);
  // Not const, because each case sets its own SpaceWidth on the loaded font.
  TPixelFont Font = TPixelOCR::LoadFont(Dir.Path.string(), 3);
  TCharSet NoL;
  NoL.Include('o');
  NoL.Include('x');
  // A limit of 0 means no limit, and an empty Whitelist admits all characters. Three blank columns
  // make a space at SpaceWidth 3 but not at 4. The six blank columns exceed a MaxWalk of 5, which
  // ends the reading, or prevents it at the start of a line; 7 is enough to cross them.
  const struct {
    std::string Layout;
    int32_t SpaceWidth, MaxLen, MaxWalk;
    TCharSet Whitelist;
    std::string Expected;
  } Cases[] = {
      {"lox", 3, 0, 0, {}, "lox"},
      {"l___o", 3, 0, 0, {}, "l o"},
      {"l___o", 4, 0, 0, {}, "lo"},
      {"o_l_o", 2, 0, 0, {}, "olo"},
      {"o_l_o", 2, 0, 0, NoL, "oo"},  // l's columns are jumped, and give no space
      {"lolox", 3, 3, 0, {}, "lol"},
      {"lo______x", 3, 0, 5, {}, "lo"},
      {"lo______x", 3, 0, 7, {}, "lo x"},
      {"______lo", 3, 0, 5, {}, ""},
      {"______lo", 3, 0, 0, {}, "lo"},
  };
  // On a binary image, and in colours with a tolerance.
  for (auto [Fg, Bg, Tolerance] : {std::tuple{White, TColor(0), 0.0f}, std::tuple{0x28B4C8, 0x5A3C1E, 5.0f}})
    for (const auto& C : Cases) {
      // A new object per case, so no setting or match carries over.
      TPixelOCR OCR;
      OCR.Tolerance = Tolerance;
      OCR.MaxLen = C.MaxLen;
      OCR.MaxWalk = C.MaxWalk;
      OCR.Whitelist = C.Whitelist;
      Font.SpaceWidth = C.SpaceWidth;
      // Row 2 is where TinyLine puts the top of the glyphs by default.
      EXPECT_EQ(OCR.Recognize(*TinyLine(C.Layout, Fg, Bg), Font, TPoint{0, 2}), C.Expected)
          << C.Layout << " with space width " << C.SpaceWidth << ", colour " << Fg;
    }

  // Scores and bounds: perfect glyphs score their BestMatch (l 21, o 25).
  Font.SpaceWidth = 3;
  TPixelOCR OCR;
  const auto Line = TinyLine("lo");
  // The box of -1 values stands for the whole image.
  EXPECT_EQ(OCR.Recognize(*Line, Font, TBox{-1, -1, -1, -1}), "lo");
  ASSERT_EQ(OCR.Matches.size(), 1u);
  // 21 for l plus 25 for o. l starts at column 2 and covers rows 2 to 6, and the four columns of o
  // are 4 to 7, which gives the box below.
  EXPECT_EQ(OCR.Matches[0].Hits, 46);
  EXPECT_EQ(OCR.Matches[0].Bounds, (TBox{2, 2, 7, 6}));

  // Nothing to read.
  const auto Blank = TinyLine("");
  EXPECT_EQ(OCR.Recognize(*Blank, Font, TPoint{0, 2}), "");
  // Even an empty reading leaves one entry in Matches.
  EXPECT_EQ(OCR.Matches[0].Hits, 0);
  // With no glyph found the box stays inverted, left and top huge and right and bottom 0. The call
  // without a point reports a zero box instead, so callers can't test for just one of the two.
  EXPECT_EQ(OCR.Matches[0].Bounds, (TBox{0xFFFFFF, 0xFFFFFF, 0, 0}));
  EXPECT_EQ(OCR.Recognize(*Blank, Font), "");
  EXPECT_EQ(OCR.Matches[0].Bounds, (TBox{0, 0, 0, 0}));
}

TEST(PixelOCR, RecognizeLinesSkipsShortAndInsignificantLines) {
  TempDir Dir("tavik_ocr_lines");
  WriteTinyFont(Dir);
  const TPixelFont Font = TPixelOCR::LoadFont(Dir.Path.string(), 3);
  TTavikImage Image(40, 40);
  Image.Fill(0);
  int32_t Y = 1;
  // The lines start 9 rows apart, at 1, 10, 19 and 28, so 4 blank rows separate the 5-row glyphs.
  // The single l and the row of full stops must be dropped. The single blank columns in the last
  // layout are narrower than SpaceWidth 3 and give no space.
  for (const char* Layout : {"lox", "l", "....", "x_o_l"}) {
    PaintLine(Image, Layout, White, Y);
    Y += 9;
  }
  TPixelOCR OCR;
  OCR.MaxLen = 1;  // ignored here
  EXPECT_EQ(OCR.RecognizeLines(Image, Font), (TStringArray{"lox", "xol"}));
  // Dropped lines leave no entry, so Matches runs parallel to the returned strings.
  ASSERT_EQ(OCR.Matches.size(), 2u);
  EXPECT_EQ(OCR.Matches[1].Text.Str(), "xol");
}

TEST(PixelOCR, TextToTPAAndLocate) {
  TempDir Dir("tavik_ocr_locate");
  WriteTinyFont(Dir);
  const TPixelFont Font = TPixelOCR::LoadFont(Dir.Path.string(), 3);
  EXPECT_TRUE(TPixelOCR::TextToTPA(Font, "").empty());
  const TPointArray Points = TPixelOCR::TextToTPA(Font, "lo");
  // 5 points of l and 8 of o. The pen moves by the width 2 of l, which takes the last point of o
  // from (2, 3) to (4, 3).
  EXPECT_EQ(Points.size(), 13u);
  EXPECT_EQ(Points.back(), (TPoint{4, 3}));
  for (auto [Text, Missing] : {std::pair{"lq", "q"}, std::pair{"zl", "z"}}) {
    try {
      // The unknown character must be reported whether it comes last or first in the text.
      TPixelOCR::TextToTPA(Font, Text);
      ADD_FAILURE() << "no error for " << Text;
    } catch (const ETavikException& E) {
      EXPECT_EQ(E.Message, std::string("TPixelOCR: Font has no glyph for character \"") + Missing + "\"");
    }
  }

  TPixelOCR OCR;
  OCR.Tolerance = 5;
  const auto Line = TinyLine("__lox", 0x28B4C8, 0x5A3C1E, 3);
  EXPECT_EQ(OCR.Locate(*Line, Font, "ox"), 1.0f);
  ASSERT_EQ(OCR.Matches.size(), 1u);
  // Hits is 100 for a full match of 1.0, a different scale from the summed glyph scores of
  // Recognize.
  EXPECT_EQ(OCR.Matches[0].Hits, 100);
  EXPECT_EQ(OCR.Matches[0].Text.Str(), "ox");
  // Two blank columns and the width of l put o at 2 + 2 + 2 = 6 and x at 10, so its four columns
  // end at 13. The ink starts in glyph row 1, hence the top at 3 + 1 = 4.
  EXPECT_EQ(OCR.Matches[0].Bounds, (TBox{6, 4, 13, 7}));
  EXPECT_LT(OCR.Locate(*Line, Font, "xo"), 1.0f);
}

TEST(PixelOCR, EmptyFontRaises) {
  TempDir Dir("tavik_ocr_empty");
  // Loading an empty folder succeeds; the error is raised only when the font is used.
  const TPixelFont Font = TPixelOCR::LoadFont(Dir.Path.string(), 3);
  EXPECT_TRUE(Font.Glyphs.empty());
  TPixelOCR OCR;
  TTavikImage Image(5, 5);
  for (int Form = 0; Form < 3; ++Form) {
    try {
      if (Form == 0) OCR.Recognize(Image, Font, TPoint{0, 0});
      if (Form == 1) OCR.Recognize(Image, Font);
      if (Form == 2) OCR.RecognizeLines(Image, Font);
      ADD_FAILURE() << "no error from form " << Form;
    } catch (const ETavikException& E) {
      EXPECT_EQ(E.Message, "Font is empty");
    }
  }
}

// A 5x7 font whose glyph images are cropped to their columns, with a colon
// and a full stop that fit on the ground between letters and on shadows.
const std::map<char, TRows> Font5x7 = {
    {'T', {"WWWWW", "..W..", "..W..", "..W..", "..W..", "..W..", "..W.."}},
    {'A', {".WWW.", "W...W", "W...W", "WWWWW", "W...W", "W...W", "W...W"}},
    {'V', {"W...W", "W...W", "W...W", "W...W", "W...W", ".W.W.", "..W.."}},
    {'I', {"WWW", ".W.", ".W.", ".W.", ".W.", ".W.", "WWW"}},
    {'K', {"W...W", "W..W.", "W.W..", "WW...", "W.W..", "W..W.", "W...W"}},
    {':', {"..", "WW", "WW", "..", "WW", "WW", ".."}},
    {'.', {".", ".", ".", ".", ".", "W", "W"}},
};

// Text with Gap blank columns between the glyphs, optionally with a black
// shadow one pixel down and right that takes a column of its own.
std::unique_ptr<TTavikImage> Line5x7(const std::string& Text, int32_t Gap, bool Shadow, TColor Fg, TColor Bg) {
  auto Image = std::make_unique<TTavikImage>(60, 13);
  Image->Fill(Bg);
  int32_t Pen = 2;
  for (char C : Text) {
    const TRows& Rows = Font5x7.at(C);
    // Pass 0 paints the shadow one pixel down and right, pass 1 the letter over it. In the
    // opposite order the shadow would cover parts of the letter. Without a shadow the loop starts
    // at 1. On a black ground the shadow is there but can't be told from the ground.
    for (int32_t Pass = Shadow ? 0 : 1; Pass < 2; ++Pass)
      for (int32_t V = 0; V < int32_t(Rows.size()); ++V)
        for (int32_t U = 0; U < int32_t(Rows[V].size()); ++U)
          if (Rows[V][U] == 'W') Image->SetPixel(Pen + U + 1 - Pass, 3 + V + 1 - Pass, Pass ? Fg : 0);
    Pen += int32_t(Rows[0].size()) + Gap + (Shadow ? 1 : 0);
  }
  return Image;
}

// A small glyph that fits on the ground beside a letter, or on its shadow,
// with the letter's pixels for its surroundings, loses to the letter.
TEST(PixelOCR, TheGlyphThatExplainsMostPixelsWinsItsPlace) {
  TempDir Dir("tavik_ocr_5x7");
  for (const auto& [C, Rows] : Font5x7) ASSERT_TRUE(FromRows(Rows)->Save(Dir.File(std::to_string(int(C)) + ".png")));
  // The gaps between glyph images are at most 2 columns, counting the one a shadow takes, so they
  // stay below this space width and no spaces are expected in the results.
  const TPixelFont Font = TPixelOCR::LoadFont(Dir.Path.string(), 3);
  const struct {
    std::string Text;
    int32_t Gap;
    bool Shadow;
  } Cases[] = {
      {"TAVIK", 0, false}, {"TAVIK", 1, false}, {"TAVIK", 2, false}, {"I:", 1, false},
      {"TA.VI:K", 1, false}, {"TAVIK", 0, true}, {"TAVIK", 1, true}, {"I:", 0, true},
  };
  TPixelOCR OCR;
  OCR.Tolerance = 10;
  OCR.ShadowTolerance = 10;
  for (auto [Fg, Bg] : {std::pair{White, TColor(0)}, std::pair{TColor(0x28B4C8), TColor(0x5A3C1E)}})
    for (const auto& C : Cases)
      EXPECT_EQ(OCR.Recognize(*Line5x7(C.Text, C.Gap, C.Shadow, Fg, Bg), Font), C.Text)
          << C.Text << " with " << C.Gap << " blank columns, shadow " << C.Shadow << ", colour " << Fg;
}

// DejaVu Sans Mono without anti-aliasing, one tight glyph image per
// character (one blank column after the ink), optionally with a red shadow
// one pixel down and right.
std::map<char, std::unique_ptr<TTavikImage>> RenderDejaVu(const TempDir& Dir, bool Shadow) {
  std::map<char, std::unique_ptr<TTavikImage>> Glyphs;
  TTavikImage Space(5, 30);
  Space.Fill(0);
  EXPECT_TRUE(Space.Save(Dir.File("32.png")));
  for (int Code = 33; Code <= 126; ++Code) {
    TTavikImage Canvas(40, 30);
    Canvas.Fill(0);
    Canvas.SetFontName("DejaVu Sans Mono");
    Canvas.SetFontSize(16);
    Canvas.SetFontAntialiasing(false);
    Canvas.DrawColor = White;
    Canvas.DrawText(std::string(1, char(Code)), {5, 4});
    // Tolerance 0 finds all the ink because, with anti-aliasing off, the text is drawn in pure
    // white only.
    const TPointArray Ink = Canvas.FindColor(White, 0);
    if (Ink.empty()) continue;
    int32_t X1 = 40, X2 = 0;
    for (const TPoint& P : Ink) X1 = std::min(X1, P.X), X2 = std::max(X2, P.X);
    // Columns are cropped to the ink, but all 30 rows are kept, so the glyphs share a baseline
    // when set side by side. A shadow needs one column more than the blank one.
    auto Glyph = Canvas.Copy({X1, 0, X2 + (Shadow ? 2 : 1), 29});
    if (Shadow)
      for (const TPoint& P : Ink)
        if (Canvas.GetPixel(P.X + 1, P.Y + 1) != White) Glyph->SetPixel(P.X + 1 - X1, P.Y + 1, Red);
    EXPECT_TRUE(Glyph->Save(Dir.File(std::to_string(Code) + ".png")));
    Glyphs[char(Code)] = std::move(Glyph);
  }
  return Glyphs;
}

// Lines built from the glyph images, five blank columns for a space; the
// shadow drawn black.
std::unique_ptr<TTavikImage> BuildLines(const std::map<char, std::unique_ptr<TTavikImage>>& Glyphs,
                                        const TStringArray& Lines, TColor Fg, TColor Bg) {
  // Measures first, as the image can't grow later. Starting at 6 reserves 3 columns on the left,
  // where painting begins, and 3 on the right.
  int32_t Width = 0;
  for (const std::string& Line : Lines) {
    int32_t Pen = 6;
    for (char C : Line) Pen += C == ' ' ? 5 : Glyphs.at(C)->Width();
    Width = std::max(Width, Pen);
  }
  auto Image = std::make_unique<TTavikImage>(Width, 32 * int32_t(Lines.size()) + 8);
  Image->Fill(Bg);
  for (size_t L = 0; L < Lines.size(); ++L) {
    int32_t Pen = 3;
    for (char C : Lines[L]) {
      // Must come before the lookup: RenderDejaVu saves the space as a file but puts no entry in
      // the map, and at() would throw.
      if (C == ' ') {
        Pen += 5;
        continue;
      }
      const TTavikImage& G = *Glyphs.at(C);
      for (int32_t Y = 0; Y < G.Height(); ++Y)
        for (int32_t X = 0; X < G.Width(); ++X) {
          const TColor P = G.GetPixel(X, Y);
          // Black glyph pixels are not copied, so Bg shows through around the letters.
          if (P == White) Image->SetPixel(Pen + X, 5 + 32 * int32_t(L) + Y, Fg);
          if (P == Red) Image->SetPixel(Pen + X, 5 + 32 * int32_t(L) + Y, 0);
        }
      Pen += G.Width();
    }
  }
  return Image;
}

TEST(PixelOCR, DejaVuLinesComeBackExactly) {
  const TStringArray Names = TTavikImage::Fonts();
  if (std::find(Names.begin(), Names.end(), "DejaVu Sans Mono") == Names.end())
    GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const TStringArray Lines = {"Hello, World! 42", "The quick brown fox", "jumps over {lazy} dogs?", "#0x1F & $99 @ 7%"};
  for (bool Shadow : {false, true}) {
    TempDir Dir(Shadow ? "tavik_ocr_dejavu_shadow" : "tavik_ocr_dejavu");
    const auto Glyphs = RenderDejaVu(Dir, Shadow);
    const TPixelFont Font = TPixelOCR::LoadFont(Dir.Path.string(), 3);
    // The codes 33 to 126 give 94 glyphs, and the space makes 95. A character that left no ink
    // would be missing here.
    ASSERT_EQ(Font.Glyphs.size(), 95u);
    TPixelOCR OCR;
    OCR.Tolerance = 1;
    OCR.ShadowTolerance = 10;
    // Binary white on black, and yellow on a grey-blue ground.
    for (auto [Fg, Bg] : {std::pair{White, TColor(0)}, std::pair{TColor(0x00FFFF), TColor(0x96785A)}}) {
      const auto Image = BuildLines(Glyphs, Lines, Fg, Bg);
      EXPECT_EQ(OCR.RecognizeLines(*Image, Font), Lines) << "shadow " << Shadow << ", colour " << Fg;
      // The first exact placement ends the search: the top line is quick.
      EXPECT_EQ(OCR.Locate(*Image, Font, Lines[0]), 1.0f);
      // BuildLines paints from column 3, and the glyph images are cropped to their first ink
      // column.
      EXPECT_EQ(OCR.Matches[0].Bounds.X1, 3);
    }
  }
}

}  // namespace
