// The colour distance of one pixel to a colour prepared once per search, one
// type per colour space. A search picks its space once (WithColorSpace) and
// then runs a loop instantiated for that space, so no pixel pays for an
// indirect call; each distance is the colour-distance formula itself, so a
// finder's percentage is bit-identical to ColorDistance's.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "core/base.h"
#include "image/colormath.h"
#include "image/colormath_distance.h"

// A pixel as its little-endian 32-bit word: B in the low byte, alpha on top.
inline uint32_t PixelWord(const TColorBGRA* p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
inline TColor PixelWordToColor(uint32_t w) { return ((w >> 16) & 0xFF) | (w & 0xFF00) | ((w & 0xFF) << 16); }
// Only B, G and R take part in a comparison.
inline bool SamePixelColor(uint32_t a, uint32_t b) { return ((a ^ b) & 0x00FFFFFF) == 0; }

// Prepare converts a colour into the space once; Convert does the same for a
// pixel word; Between is the raw distance of two converted colours and
// Distance that of a prepared colour and a pixel.
template <EColorSpace S>
struct TPixelSpace;

template <>
struct TPixelSpace<EColorSpace::RGB> {
  using TPrepared = TColorRGB;
  static TPrepared Prepare(TColor c) { return ColorToRGB(c); }
  static TPrepared Convert(uint32_t w) { return TColorRGB{uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)}; }
  static float Between(const TPrepared& a, const TPrepared& b, const TChannelMultipliers& m) {
    return DistanceRGB(a, b, m);
  }
  static float Distance(const TPrepared& p, uint32_t w, const TChannelMultipliers& m) {
    return Between(p, Convert(w), m);
  }
};

#define TAVIK_PIXEL_SPACE(SPACE, RECORD, CONVERT, DISTANCE)                                      \
  template <>                                                                                    \
  struct TPixelSpace<EColorSpace::SPACE> {                                                       \
    using TPrepared = RECORD;                                                                    \
    static TPrepared Prepare(TColor c) { return CONVERT(c); }                                    \
    static TPrepared Convert(uint32_t w) { return CONVERT(PixelWordToColor(w)); }                \
    static float Between(const TPrepared& a, const TPrepared& b, const TChannelMultipliers& m) { \
      return DISTANCE(a, b, m);                                                                  \
    }                                                                                            \
    static float Distance(const TPrepared& p, uint32_t w, const TChannelMultipliers& m) {        \
      return Between(p, Convert(w), m);                                                          \
    }                                                                                            \
  };
TAVIK_PIXEL_SPACE(HSV, TColorHSV, RGBToHSV, DistanceHSV)
TAVIK_PIXEL_SPACE(HSL, TColorHSL, RGBToHSL, DistanceHSL)
TAVIK_PIXEL_SPACE(XYZ, TColorXYZ, RGBToXYZ, DistanceXYZ)
TAVIK_PIXEL_SPACE(LAB, TColorLAB, RGBToLAB, DistanceLAB)
TAVIK_PIXEL_SPACE(LCH, TColorLCH, RGBToLCH, DistanceLCH)
TAVIK_PIXEL_SPACE(DELTAE, TColorLAB, RGBToLAB, DistanceDeltaE)
#undef TAVIK_PIXEL_SPACE

[[noreturn]] inline void RaiseInvalidColorSpace() { RaiseTavikException("MACRO_FINDCOLORS: Formula invalid!"); }

inline void CheckColorSpace(EColorSpace space) {
  if (static_cast<uint32_t>(space) > static_cast<uint32_t>(EColorSpace::DELTAE)) RaiseInvalidColorSpace();
}

// Calls f with the space's TPixelSpace type as a value; a value outside the
// seven raises "MACRO_FINDCOLORS: Formula invalid!".
template <class F>
decltype(auto) WithColorSpace(EColorSpace space, F&& f) {
  switch (space) {
    case EColorSpace::RGB: return f(TPixelSpace<EColorSpace::RGB>{});
    case EColorSpace::HSV: return f(TPixelSpace<EColorSpace::HSV>{});
    case EColorSpace::HSL: return f(TPixelSpace<EColorSpace::HSL>{});
    case EColorSpace::XYZ: return f(TPixelSpace<EColorSpace::XYZ>{});
    case EColorSpace::LAB: return f(TPixelSpace<EColorSpace::LAB>{});
    case EColorSpace::LCH: return f(TPixelSpace<EColorSpace::LCH>{});
    case EColorSpace::DELTAE: return f(TPixelSpace<EColorSpace::DELTAE>{});
  }
  RaiseInvalidColorSpace();
}

// A search's colour in its space with the space's maximum distance; Percent
// is what a tolerance is compared with.
template <class Space>
struct TPreparedColor {
  typename Space::TPrepared Color;
  TChannelMultipliers Multipliers;
  float Max;

  // A search that only asks "within Tolerance?" may set this to the
  // tolerance: Percent may then answer any value above it for a pixel that
  // is farther, where that saves work.
  float RejectAbove = INFINITY;

  TPreparedColor(EColorSpace space, TColor color, const TChannelMultipliers& m)
      : Color(Space::Prepare(color)), Multipliers(m), Max(ColorDistanceMax(space, m)) {}
  float Percent(uint32_t w) const {
    if constexpr (std::is_same_v<Space, TPixelSpace<EColorSpace::LCH>>) {
      // The hue term needs an arc tangent, but only adds to the distance:
      // when lightness and chroma alone are too far, so is the whole.
      if (RejectAbove < INFINITY) {
        const TColorLAB lab = RGBToLAB(PixelWordToColor(w));
        const float l = (Color.L - lab.L) * Multipliers[0];
        const float c = (Color.C - std::sqrt(lab.A * lab.A + lab.B * lab.B)) * Multipliers[1];
        const float lower = std::sqrt(l * l + c * c) / Max * 100;
        if (lower > RejectAbove) return lower;
      }
    }
    return Space::Distance(Color, w, Multipliers) / Max * 100;
  }
  // All weights zero: nothing can be measured, so nothing is found.
  bool Measurable() const { return !(std::fabs(Max) < 1e-4f); }
};

// The percentage of the last pixel compared, reused while the pixels that
// follow have the same B, G and R: runs of one colour cost one compare each.
// Spaces that convert pixels also remember the percentages of recent colours
// in a small table keyed by colour, since screens repeat a few colours
// everywhere, not only in runs; a conversion costs far more than a look-up.
template <class Space>
struct TLastPixel {
  static constexpr bool Remembers = !std::is_same_v<Space, TPixelSpace<EColorSpace::RGB>>;
  static constexpr int RecentBits = 12;
  struct TRecent {
    uint32_t Color = 0xFFFFFFFF;  // no 24-bit colour
    float P = 0;
  };

  const TPreparedColor<Space>& Prepared;
  uint32_t Last;
  float P;
  std::unique_ptr<TRecent[]> Recent;

  TLastPixel(const TPreparedColor<Space>& prepared, uint32_t first)
      : Prepared(prepared), Last(first), P(prepared.Percent(first)) {
    if constexpr (Remembers) Recent = std::make_unique<TRecent[]>(size_t(1) << RecentBits);
  }
  float Percent(uint32_t w) {
    if (!SamePixelColor(w, Last)) {
      Last = w;
      if constexpr (Remembers) {
        const uint32_t color = w & 0x00FFFFFF;
        TRecent& r = Recent[(color * 2654435761u) >> (32 - RecentBits)];
        if (r.Color != color) r = {color, Prepared.Percent(w)};
        P = r.P;
      } else {
        P = Prepared.Percent(w);
      }
    }
    return P;
  }
  // Takes a percentage computed elsewhere as the last pixel's.
  void Set(uint32_t w, float p) {
    Last = w;
    P = p;
  }
  // True when the four pixels at p all have the last pixel's colour, so P
  // holds for each: flat areas cost one compare per four pixels.
  bool Repeats4(const TColorBGRA* p) const {
    const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
    const __m128i px = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), mask);
    const __m128i last = _mm_set1_epi32(static_cast<int32_t>(Last & 0x00FFFFFF));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(px, last)) == 0xFFFF;
  }
};
