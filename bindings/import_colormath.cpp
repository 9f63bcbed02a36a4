/*
 * Declares the colour types, conversions, comparisons and named colours of scripts. The
 * static_asserts pin the C++ layouts that the record texts in the table must match, since the same
 * bytes are used from both sides. The named colours start as a C++ table, from which constexpr
 * code writes the text of a script record during compilation. ImportColorMath then passes types,
 * routines and that text to Declare in one table. Adding a colour means editing NamedColors and
 * the count asserted below it.
 */
#include <algorithm>
#include <array>
#include <string_view>

#include "bindings/binding.h"
#include "bindings/imports.h"
#include "host/script.h"
#include "host/scriptcompiler.h"
#include "image/colormath.h"
#include "image/colormath_distance.h"
#include "target/finders/bestcolor.h"

namespace {

// The script's record text lists Color, Tolerance, ColorSpace and Multipliers with no offsets, so
// the C++ struct is held to the same places here. The enum has the four bytes from 8 to 11, and
// three Singles from 12 bring the size to 24. Padding or a reordered field stops the build instead
// of giving scripts shifted values.
static_assert(sizeof(TColorTolerance) == 24 && offsetof(TColorTolerance, Tolerance) == 4 &&
              offsetof(TColorTolerance, ColorSpace) == 8 && offsetof(TColorTolerance, Multipliers) == 12);
// Three Singles of four bytes, matching the script's array [0..2] of Single.
static_assert(sizeof(TChannelMultipliers) == 12);
// Color takes 4 bytes and Mods 12, which puts Tolerance at 16 and the end at 20. The script type
// is declared from its text alone, without naming the C++ struct as TColorTolerance does, so keep
// this check and that text in step.
static_assert(sizeof(TBestColor) == 20 && offsetof(TBestColor, Mods) == 4 && offsetof(TBestColor, Tolerance) == 16);
// TColorRGB has to stay at three bytes without padding, and B at offset 2 makes blue its last
// byte.
static_assert(sizeof(TColorBGRA) == 4 && sizeof(TColorRGB) == 3 && offsetof(TColorRGB, B) == 2);
// Only the sizes are checked here, three Singles each. The order of the fields must be kept equal
// to the record texts by hand.
static_assert(sizeof(TColorXYZ) == 12 && sizeof(TColorLAB) == 12 && sizeof(TColorLCH) == 12 &&
              sizeof(TColorHSV) == 12 && sizeof(TColorHSL) == 12);

// The CSS named colours as TColor values ($00BBGGRR).
struct TNamedColor {
  // Becomes the name of a constant in the generated script record, so it must be a valid
  // identifier and appear once. Scripts refer to it, so renaming an entry breaks those that use
  // it.
  const char* Name;
  // Red sits in the lowest byte: CORAL is 0x507FFF, which is red FF, green 7F and blue 50. A value
  // copied from a web page in RRGGBB order has to be turned round first.
  TColor Color;
};
// The order here is the order of the constants in the generated record. Two names may share a
// value, as AQUA and CYAN or GRAY and GREY do.
constexpr TNamedColor NamedColors[] = {
    {"ALICEBLUE", 0xFFF8F0},
    {"ANTIQUEWHITE", 0xD7EBFA},
    {"AQUA", 0xFFFF00},
    {"AQUAMARINE", 0xD4FF7F},
    {"AZURE", 0xFFFFF0},
    {"BEIGE", 0xDCF5F5},
    {"BISQUE", 0xC4E4FF},
    {"BLACK", 0x000000},
    {"BLANCHEDALMOND", 0xCDEBFF},
    {"BLUE", 0xFF0000},
    {"BLUEVIOLET", 0xE22B8A},
    {"BROWN", 0x2A2AA5},
    {"BURLYWOOD", 0x87B8DE},
    {"CADET_BLUE", 0xA09E5F},
    {"CHARTREUSE", 0x00FF7F},
    {"CHOCOLATE", 0x1E69D2},
    {"CORAL", 0x507FFF},
    {"CORNFLOWER_BLUE", 0xED9564},
    {"CORNSILK", 0xDCF8FF},
    {"CRIMSON", 0x3C14DC},
    {"CYAN", 0xFFFF00},
    {"DARK_BLUE", 0x8B0000},
    {"DARK_CYAN", 0x8B8B00},
    {"DARK_GOLDENROD", 0x0B86B8},
    {"DARK_GRAY", 0xA9A9A9},
    {"DARK_GREEN", 0x006400},
    {"DARK_GREY", 0xA9A9A9},
    {"DARK_KHAKI", 0x6BB7BD},
    {"DARK_MAGENTA", 0x8B008B},
    {"DARK_OLIVEGREEN", 0x2F6B55},
    {"DARK_ORANGE", 0x008CFF},
    {"DARK_ORCHID", 0xCC3299},
    {"DARK_RED", 0x00008B},
    {"DARK_SALMON", 0x7A96E9},
    {"DARK_SEAGREEN", 0x8FBC8F},
    {"DARK_SLATEBLUE", 0x8B3D48},
    {"DARK_SLATEGRAY", 0x4F4F2F},
    {"DARK_SLATEGREY", 0x4F4F2F},
    {"DARK_TURQUOISE", 0xD1CE00},
    {"DARK_VIOLET", 0xD30094},
    {"DEEPPINK", 0x9314FF},
    {"DEEPSKYBLUE", 0xFFBF00},
    {"DIMGRAY", 0x696969},
    {"DIMGREY", 0x696969},
    {"DODGERBLUE", 0xFF901E},
    {"FIREBRICK", 0x2222B2},
    {"FLORALWHITE", 0xF0FAFF},
    {"FORESTGREEN", 0x228B22},
    {"FUCHSIA", 0xFF00FF},
    {"GAINSBORO", 0xDCDCDC},
    {"GHOSTWHITE", 0xFFF8F8},
    {"GOLD", 0x00D7FF},
    {"GOLDENROD", 0x20A5DA},
    {"GRAY", 0x808080},
    {"GREEN", 0x008000},
    {"GREENYELLOW", 0x2FFFAD},
    {"GREY", 0x808080},
    {"HONEYDEW", 0xF0FFF0},
    {"HOTPINK", 0xB469FF},
    {"INDIANRED", 0x5C5CCD},
    {"INDIGO", 0x82004B},
    {"IVORY", 0xF0FFFF},
    {"KHAKI", 0x8CE6F0},
    {"LAVENDER", 0xFAE6E6},
    {"LAVENDERBLUSH", 0xF5F0FF},
    {"LAWNGREEN", 0x00FC7C},
    {"LEMONCHIFFON", 0xCDFAFF},
    {"LIGHT_BLUE", 0xE6D8AD},
    {"LIGHT_CORAL", 0x8080F0},
    {"LIGHT_CYAN", 0xFFFFE0},
    {"LIGHT_GOLDENRODYELLOW", 0xD2FAFA},
    {"LIGHT_GRAY", 0xD3D3D3},
    {"LIGHT_GREEN", 0x90EE90},
    {"LIGHT_GREY", 0xD3D3D3},
    {"LIGHT_PINK", 0xC1B6FF},
    {"LIGHT_SALMON", 0x7AA0FF},
    {"LIGHT_SEAGREEN", 0xAAB220},
    {"LIGHT_SKYBLUE", 0xFACE87},
    {"LIGHT_SLATEGRAY", 0x998877},
    {"LIGHT_SLATEGREY", 0x998877},
    {"LIGHT_STEELBLUE", 0xDEC4B0},
    {"LIGHT_YELLOW", 0xE0FFFF},
    {"LIME", 0x00FF00},
    {"LIMEGREEN", 0x32CD32},
    {"LINEN", 0xE6F0FA},
    {"MAGENTA", 0xFF00FF},
    {"MAROON", 0x000080},
    {"MEDIUM_AQUAMARINE", 0xAACD66},
    {"MEDIUM_BLUE", 0xCD0000},
    {"MEDIUM_ORCHID", 0xD355BA},
    {"MEDIUM_PURPLE", 0xDB7093},
    {"MEDIUM_SEAGREEN", 0x71B33C},
    {"MEDIUM_SLATEBLUE", 0xEE687B},
    {"MEDIUM_SPRINGGREEN", 0x9AFA00},
    {"MEDIUM_TURQUOISE", 0xCCD148},
    {"MEDIUM_VIOLETRED", 0x8515C7},
    {"MIDNIGHTBLUE", 0x701919},
    {"MINTCREAM", 0xFAFFF5},
    {"MISTYROSE", 0xE1E4FF},
    {"MOCCASIN", 0xB5E4FF},
    {"NAVAJOWHITE", 0xADDEFF},
    {"NAVY", 0x800000},
    {"OLDLACE", 0xE6F5FD},
    {"OLIVE", 0x008080},
    {"OLIVEDRAB", 0x238E6B},
    {"ORANGE", 0x00A5FF},
    {"ORANGERED", 0x0045FF},
    {"ORCHID", 0xD670DA},
    {"PALE_GOLDENROD", 0xAAE8EE},
    {"PALE_GREEN", 0x98FB98},
    {"PALE_TURQUOISE", 0xEEEEAF},
    {"PALE_VIOLETRED", 0x9370DB},
    {"PAPAYAWHIP", 0xD5EFFF},
    {"PEACHPUFF", 0xB9DAFF},
    {"PERU", 0x3F85CD},
    {"PINK", 0xCBC0FF},
    {"PLUM", 0xDDA0DD},
    {"POWDERBLUE", 0xE6E0B0},
    {"PURPLE", 0x800080},
    {"REBECCAPURPLE", 0x993366},
    {"RED", 0x0000FF},
    {"ROSYBROWN", 0x8F8FBC},
    {"ROYALBLUE", 0xE16941},
    {"SADDLEBROWN", 0x13458B},
    {"SALMON", 0x7280FA},
    {"SANDYBROWN", 0x60A4F4},
    {"SEAGREEN", 0x578B2E},
    {"SEASHELL", 0xEEF5FF},
    {"SIENNA", 0x2D52A0},
    {"SILVER", 0xC0C0C0},
    {"SKYBLUE", 0xEBCE87},
    {"SLATEBLUE", 0xCD5A6A},
    {"SLATEGRAY", 0x908070},
    {"SLATEGREY", 0x908070},
    {"SNOW", 0xFAFAFF},
    {"SPRINGGREEN", 0x7FFF00},
    {"STEELBLUE", 0xB48246},
    {"TAN", 0x8CB4D2},
    {"TEAL", 0x808000},
    {"THISTLE", 0xD8BFD8},
    {"TOMATO", 0x4763FF},
    {"TURQUOISE", 0xD0E040},
    {"VIOLET", 0xEE82EE},
    {"WHEAT", 0xB3DEF5},
    {"WHITE", 0xFFFFFF},
    {"WHITESMOKE", 0xF5F5F5},
    {"YELLOW", 0x00FFFF},
    {"YELLOWGREEN", 0x32CD9A},
};
// An entry lost or added by accident stops the build; a deliberate change has to update this
// number too.
static_assert(std::size(NamedColors) == 148);

// "record", a constant per colour with the names padded to one column
// ("  const ALICEBLUE             = TColor($FFF8F0);"), "end;": written by
// the compiler, so that no compile builds it.
constexpr size_t ColorNameColumn = 22;

// Sends the text to put one character at a time and stores nothing itself. It runs twice, once to
// count and once to fill the array, so both passes must produce the same characters; sharing one
// function ensures that.
template <class Put>
constexpr void WriteColorsRecord(Put&& put) {
  const auto text = [&](std::string_view part) {
    for (char c : part) put(c);
  };
  text("record");
  for (const TNamedColor& c : NamedColors) {
    // The line break comes before each constant and before the closing end, so the text does not
    // finish with one.
    text("\n  const ");
    const std::string_view name = c.Name;
    text(name);
    // ALICEBLUE has 9 letters and gets 13 spaces. A name of 22 letters or more gets none, which is
    // still valid script but breaks the alignment.
    for (size_t n = name.size(); n < ColorNameColumn; ++n) put(' ');
    text("= TColor($");
    // Writes six hex digits from the highest down, keeping leading zeros: MAROON, 0x000080, comes
    // out as 000080. Bits above the lowest 24 would be dropped without notice, which is why the
    // table is checked for them further down.
    for (int shift = 20; shift >= 0; shift -= 4) put("0123456789ABCDEF"[(static_cast<uint32_t>(c.Color) >> shift) & 0xF]);
    text(");");
  }
  text("\nend;");
}

// The counting pass: the sink ignores the character and adds one. Each constant takes 49
// characters (9 before the name, 22 for the padded name, 10 up to the dollar sign, 6 digits and 2
// to close), so 148 of them with the 6 of the opening and the 5 of the ending make 7263. The
// terminating zero is not included.
constexpr size_t ColorsRecordSize() {
  size_t size = 0;
  WriteColorsRecord([&](char) { ++size; });
  return size;
}

// The lambda is called on the spot, and constexpr forces the whole text to be built during
// compilation. The result has static storage, so the declaration table can keep a pointer to it.
constexpr auto ColorsRecord = [] {
  // The braces fill the array with zeros, and the extra element is never written, so it ends the
  // text as a C string. ImportColorMath depends on this when it passes data() without a length.
  std::array<char, ColorsRecordSize() + 1> record{};
  size_t at = 0;
  // If this pass wrote more than was counted, the index would leave the array, and the compiler
  // rejects that in a constant expression.
  WriteColorsRecord([&](char c) { record[at++] = c; });
  return record;
}();
// Six digits hold 24 bits, so a larger value would lose its top byte in the generated text. This
// turns such an entry into a build error.
static_assert(std::all_of(std::begin(NamedColors), std::end(NamedColors),
                          [](const TNamedColor& c) { return static_cast<uint32_t>(c.Color) <= 0xFFFFFF; }));

// A colour read through its four bytes: R is the lowest byte.
constexpr const char* ChannelBody(char field) {
  // The record names its bytes B, G, R, A from the lowest up, while a TColor holds red lowest, so
  // the letters cross over. TColor.R asks for 'B' and TColor.B for 'R'; for RED, 0x0000FF, the
  // byte called B holds FF, which is the red wanted. Changing the calls to matching letters would
  // swap red and blue in scripts. Any letter other than B or G gives the body for R.
  switch (field) {
    case 'B': return "type\n  TRGB = packed record B,G,R,A: Byte; end;\nbegin\n  Result := TRGB(Self).B;\nend;";
    case 'G': return "type\n  TRGB = packed record B,G,R,A: Byte; end;\nbegin\n  Result := TRGB(Self).G;\nend;";
    default: return "type\n  TRGB = packed record B,G,R,A: Byte; end;\nbegin\n  Result := TRGB(Self).R;\nend;";
  }
}

}  // namespace

// TColor and TColorArray are used by the headers but not declared in the table, so the script must
// have them beforehand.
void ImportColorMath(TTavikScript& script) {
  using TM = const TChannelMultipliers&;
  // Each type stands above the entries that name it, with EColorSpace and TChannelMultipliers
  // before TColorTolerance; keep that order when adding one. ColorTolerance and the R, G and B
  // methods are script source, not calls into C++. Routines such as ToRGB and ColorToRGB are two
  // spellings of one C++ function. SimilarColors and ColorDistance each have a short form that
  // leaves colour space and multipliers to the C++ overload it calls.
  static constexpr TDeclaration head[] = {
      Type("EColorSpace", "enum(RGB, HSV, HSL, XYZ, LAB, LCH, DELTAE)"),
      Type<TChannelMultipliers>("TChannelMultipliers", "array [0..2] of Single"),
      Type<TColorTolerance>("TColorTolerance",
                            "record\n  Color: TColor;\n  Tolerance: Single;\n  ColorSpace: EColorSpace;\n  Multipliers: "
                            "TChannelMultipliers;\nend;"),
      Source("function ColorTolerance(Color: TColor; Tolerance: Single; ColorSpace: EColorSpace; Multipliers: "
             "TChannelMultipliers): TColorTolerance;",
             "begin\n  Result.Color := Color;\n  Result.Tolerance := Tolerance;\n  Result.ColorSpace := ColorSpace;\n"
             "  Result.Multipliers := Multipliers;\nend;"),
      Type<TColorBGRA>("TColorBGRA", "record B,G,R,A: Byte; end;"),
      Type<TColorRGB>("TColorRGB", "record R,G,B: Byte;   end;"),
      Type<TColorXYZ>("TColorXYZ", "record X,Y,Z: Single; end;"),
      Type<TColorLAB>("TColorLAB", "record L,A,B: Single; end;"),
      Type<TColorLCH>("TColorLCH", "record L,C,H: Single; end;"),
      Type<TColorHSV>("TColorHSV", "record H,S,V: Single; end;"),
      Type<TColorHSL>("TColorHSL", "record H,S,L: Single; end;"),
      Type("PColorBGRA", "^TColorBGRA"),
      Func<"function TColor.ToBGRA: TColorBGRA", [](TColor c) { return ColorToBGRA(c); }>(),
      Func<"function TColor.ToRGB: TColorRGB", [](TColor c) { return ColorToRGB(c); }>(),
      Func<"function TColor.ToXYZ: TColorXYZ", [](TColor c) { return ColorToXYZ(c); }>(),
      Func<"function TColor.ToLAB: TColorLAB", [](TColor c) { return ColorToLAB(c); }>(),
      Func<"function TColor.ToLCH: TColorLCH", [](TColor c) { return ColorToLCH(c); }>(),
      Func<"function TColor.ToHSV: TColorHSV", [](TColor c) { return ColorToHSV(c); }>(),
      Func<"function TColor.ToHSL: TColorHSL", [](TColor c) { return ColorToHSL(c); }>(),
      Source("function TColor.R: Byte;", ChannelBody('B')),
      Source("function TColor.G: Byte;", ChannelBody('G')),
      Source("function TColor.B: Byte;", ChannelBody('R')),
      Func<"function TColorRGB.ToXYZ: TColorXYZ", [](const TColorRGB& c) { return c.ToXYZ(); }>(),
      Func<"function TColorRGB.ToLAB: TColorLAB", [](const TColorRGB& c) { return c.ToLAB(); }>(),
      Func<"function TColorRGB.ToLCH: TColorLCH", [](const TColorRGB& c) { return c.ToLCH(); }>(),
      Func<"function TColorRGB.ToHSV: TColorHSV", [](const TColorRGB& c) { return c.ToHSV(); }>(),
      Func<"function TColorRGB.ToHSL: TColorHSL", [](const TColorRGB& c) { return c.ToHSL(); }>(),
      Func<"function TColorRGB.ToColor: TColor", [](const TColorRGB& c) { return c.ToColor(); }>(),
      Func<"function TColorHSL.ToRGB: TColorRGB", [](const TColorHSL& c) { return c.ToRGB(); }>(),
      Func<"function TColorHSL.ToColor: TColor", [](const TColorHSL& c) { return c.ToColor(); }>(),
      Func<"function TColorHSV.ToRGB: TColorRGB", [](const TColorHSV& c) { return c.ToRGB(); }>(),
      Func<"function TColorHSV.ToColor: TColor", [](const TColorHSV& c) { return c.ToColor(); }>(),
      Func<"function TColorXYZ.ToRGB: TColorRGB", [](const TColorXYZ& c) { return c.ToRGB(); }>(),
      Func<"function TColorXYZ.ToColor: TColor", [](const TColorXYZ& c) { return c.ToColor(); }>(),
      Func<"function TColorLAB.ToRGB: TColorRGB", [](const TColorLAB& c) { return c.ToRGB(); }>(),
      Func<"function TColorLAB.ToColor: TColor", [](const TColorLAB& c) { return c.ToColor(); }>(),
      Func<"function TColorLCH.ToRGB: TColorRGB", [](const TColorLCH& c) { return c.ToRGB(); }>(),
      Func<"function TColorLCH.ToColor: TColor", [](const TColorLCH& c) { return c.ToColor(); }>(),
      Func<"function ColorIntensity(Color: TColor): Byte", [](TColor c) { return ColorIntensity(c); }>(),
      Func<"function ColorToGray(Color: TColor): Byte", [](TColor c) { return ColorToGray(c); }>(),
      Func<"function ColorToRGB(Color: TColor): TColorRGB", [](TColor c) { return ColorToRGB(c); }>(),
      Func<"function ColorToBGRA(Color: TColor): TColorBGRA", [](TColor c) { return ColorToBGRA(c); }>(),
      Func<"function ColorToHSL(Color: TColor): TColorHSL", [](TColor c) { return ColorToHSL(c); }>(),
      Func<"function ColorToHSV(Color: TColor): TColorHSV", [](TColor c) { return ColorToHSV(c); }>(),
      Func<"function ColorToXYZ(Color: TColor): TColorXYZ", [](TColor c) { return ColorToXYZ(c); }>(),
      Func<"function ColorToLAB(Color: TColor): TColorLAB", [](TColor c) { return ColorToLAB(c); }>(),
      Func<"function ColorToLCH(Color: TColor): TColorLCH", [](TColor c) { return ColorToLCH(c); }>(),
      Func<"function SimilarColors(Color1, Color2: TColor; Tolerance: Single; ColorSpace: EColorSpace; Multipliers: "
           "TChannelMultipliers): Boolean; overload",
           [](TColor a, TColor b, float t, EColorSpace s, TM m) { return SimilarColors(a, b, t, s, m); }>(),
      Func<"function SimilarColors(Color1, Color2: TColor; Tolerance: Single): Boolean; overload",
           [](TColor a, TColor b, float t) { return SimilarColors(a, b, t); }>(),
      Func<"function ColorDistance(Color1, Color2: TColor; const ColorSpace: EColorSpace; const Multipliers: "
           "TChannelMultipliers): Single; overload",
           [](TColor a, TColor b, EColorSpace s, TM m) { return ColorDistance(a, b, s, m); }>(),
      Func<"function ColorDistance(Color1, Color2: TColor): Single; overload",
           [](TColor a, TColor b) { return ColorDistance(a, b); }>(),
      Type("TBestColor", "record\n  Color: TColor;\n  Mods: TChannelMultipliers;\n  Tolerance: Single;\nend;"),
      Func<"function GetBestColor(Formula: EColorSpace; Colors: TColorArray): TBestColor;",
           [](EColorSpace f, const TColorArray& c) { return GetBestColor(f, c); }>(),
      Type("Colors", ColorsRecord.data()),
  };
  Declare(script, head);
}
