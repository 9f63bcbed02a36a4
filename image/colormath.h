// The colour model: the colour word, the pixel record and the colour records
// of every space the finders compare in, with the conversions between them.
// Every conversion is a pure function of its arguments; the arithmetic is
// single precision where the records are, so that finders which reproduce a
// distance per pixel get bit-identical channel values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// $00BBGGRR: red in the low byte. Conversions read only the low 24 bits; -1
// stands elsewhere for "no colour" or "choose one automatically".
using TColor = int32_t;
using TColorArray = std::vector<TColor>;

struct TColorXYZ;
struct TColorLAB;
struct TColorLCH;
struct TColorHSV;
struct TColorHSL;
struct TColorRGB;

// One image pixel in memory order. As a little-endian word B is the low byte,
// so red and blue sit swapped against a TColor.
struct TColorBGRA {
  uint8_t B = 0, G = 0, R = 0, A = 0;

  TColor ToColor() const { return R | (G << 8) | (B << 16); }
  TColorXYZ ToXYZ() const;
  TColorLAB ToLAB() const;
  TColorLCH ToLCH() const;
  TColorHSV ToHSV() const;
  TColorHSL ToHSL() const;

  bool operator==(const TColorBGRA&) const = default;
};
static_assert(sizeof(TColorBGRA) == 4);
using PColorBGRA = TColorBGRA*;

struct TColorRGB {
  uint8_t R = 0, G = 0, B = 0;

  TColor ToColor() const { return R | (G << 8) | (B << 16); }
  TColorXYZ ToXYZ() const;
  TColorLAB ToLAB() const;
  TColorLCH ToLCH() const;
  TColorHSV ToHSV() const;
  TColorHSL ToHSL() const;

  bool operator==(const TColorRGB&) const = default;
};

// White-relative: sRGB white is (100, 100, 100) up to rounding.
struct TColorXYZ {
  float X = 0, Y = 0, Z = 0;
  TColorRGB ToRGB() const;
  TColor ToColor() const;
};

struct TColorLAB {
  float L = 0, A = 0, B = 0;
  TColorRGB ToRGB() const;
  TColor ToColor() const;
};

// Hue in (0, 360]: a hue of exactly 0 is stored as 360.
struct TColorLCH {
  float L = 0, C = 0, H = 0;
  TColorRGB ToRGB() const;
  TColor ToColor() const;
};

struct TColorHSV {
  float H = 0, S = 0, V = 0;
  TColorRGB ToRGB() const;
  TColor ToColor() const;
};

struct TColorHSL {
  float H = 0, S = 0, L = 0;
  TColorRGB ToRGB() const;
  TColor ToColor() const;
};

// The inverse sRGB transfer function per byte value, rounded to six decimals.
// The conversions to XYZ and LAB read it instead of evaluating a power.
extern const float SRGBToLinear[256];

// D65 on the 0..100 scale.
inline constexpr TColorXYZ ReferenceWhite{95.047f, 100.0f, 108.883f};

inline uint8_t ColorR(TColor c) { return c & 0xFF; }
inline uint8_t ColorG(TColor c) { return (c >> 8) & 0xFF; }
inline uint8_t ColorB(TColor c) { return (c >> 16) & 0xFF; }

inline TColorRGB ColorToRGB(TColor c) { return {ColorR(c), ColorG(c), ColorB(c)}; }
// Alpha stays 0, not 255: callers that want an opaque pixel set it.
inline TColorBGRA ColorToBGRA(TColor c) { return {ColorB(c), ColorG(c), ColorR(c), 0}; }
inline uint8_t ColorIntensity(TColor c) { return (ColorR(c) + ColorG(c) + ColorB(c)) / 3; }
inline uint8_t ColorToGray(TColor c) {
  return static_cast<uint8_t>((int64_t(ColorR(c)) * 76 + int64_t(ColorG(c)) * 150 + int64_t(ColorB(c)) * 29 + 255) >> 8);
}

TColorXYZ RGBToXYZ(TColor c);
TColorLAB RGBToLAB(TColor c);
TColorLCH RGBToLCH(TColor c);
TColorHSV RGBToHSV(TColor c);
TColorHSL RGBToHSL(TColor c);

TColor HSVToRGB(const TColorHSV& hsv);
TColor HSLToRGB(const TColorHSL& hsl);
// Reads absolute XYZ on the 0..100 scale (white = ReferenceWhite).
TColor XYZToRGB(const TColorXYZ& xyz);
// Gives absolute XYZ.
TColorXYZ LABToXYZ(const TColorLAB& lab);
TColor LABToRGB(const TColorLAB& lab);
TColorLAB LCHToLAB(const TColorLCH& lch);
TColor LCHToRGB(const TColorLCH& lch);

inline TColorXYZ ColorToXYZ(TColor c) { return RGBToXYZ(c); }
inline TColorLAB ColorToLAB(TColor c) { return RGBToLAB(c); }
inline TColorLCH ColorToLCH(TColor c) { return RGBToLCH(c); }
inline TColorHSV ColorToHSV(TColor c) { return RGBToHSV(c); }
inline TColorHSL ColorToHSL(TColor c) { return RGBToHSL(c); }

// "$" and the upper-case hex of the 32-bit value, at least six digits.
std::string ColorToStr(TColor c);
// Decimal or "$" hexadecimal (also "0x"), optional sign and surrounding blanks;
// 0 for anything else. Never raises.
TColor StrToColor(const std::string& s);

inline TColorXYZ TColorBGRA::ToXYZ() const { return RGBToXYZ(ToColor()); }
inline TColorLAB TColorBGRA::ToLAB() const { return RGBToLAB(ToColor()); }
inline TColorLCH TColorBGRA::ToLCH() const { return RGBToLCH(ToColor()); }
inline TColorHSV TColorBGRA::ToHSV() const { return RGBToHSV(ToColor()); }
inline TColorHSL TColorBGRA::ToHSL() const { return RGBToHSL(ToColor()); }

inline TColorXYZ TColorRGB::ToXYZ() const { return RGBToXYZ(ToColor()); }
inline TColorLAB TColorRGB::ToLAB() const { return RGBToLAB(ToColor()); }
inline TColorLCH TColorRGB::ToLCH() const { return RGBToLCH(ToColor()); }
inline TColorHSV TColorRGB::ToHSV() const { return RGBToHSV(ToColor()); }
inline TColorHSL TColorRGB::ToHSL() const { return RGBToHSL(ToColor()); }

inline TColorRGB TColorLAB::ToRGB() const { return ColorToRGB(LABToRGB(*this)); }
inline TColor TColorLAB::ToColor() const { return LABToRGB(*this); }
inline TColorRGB TColorLCH::ToRGB() const { return ColorToRGB(LCHToRGB(*this)); }
inline TColor TColorLCH::ToColor() const { return LCHToRGB(*this); }
inline TColorRGB TColorHSV::ToRGB() const { return ColorToRGB(HSVToRGB(*this)); }
inline TColor TColorHSV::ToColor() const { return HSVToRGB(*this); }
inline TColorRGB TColorHSL::ToRGB() const { return ColorToRGB(HSLToRGB(*this)); }
inline TColor TColorHSL::ToColor() const { return HSLToRGB(*this); }
inline TColorRGB TColorXYZ::ToRGB() const { return ColorToRGB(ToColor()); }
