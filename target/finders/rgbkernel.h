// RGB under unit weights with integers: the squared distance
// dr² + dg² + db² decides a tolerance exactly, four pixels at a time.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "image/colormath.h"

// The largest squared distance d² of 0..195075 that Accepts(d²) holds for,
// -1 for none; Accepts must be monotone (true up to some d², false above).
template <class Accepts>
int32_t LargestAccepted(Accepts&& accepts) {
  constexpr int32_t Largest = 3 * 255 * 255;
  if (!accepts(0)) return -1;
  if (accepts(Largest)) return Largest;
  int32_t lo = 0, hi = Largest;  // accepts(lo), !accepts(hi)
  while (hi - lo > 1) {
    const int32_t mid = lo + (hi - lo) / 2;
    (accepts(mid) ? lo : hi) = mid;
  }
  return lo;
}

// The squared distances a tolerance in percent accepts under unit weights.
// The percentage sqrt(d²) / Max * 100 is monotone in d² (sqrt, division by a
// positive maximum and scaling all keep order), so "Tolerance >= P" is
// "d² <= threshold" for every pixel, P computed exactly as the colour
// distance computes it.
inline int32_t SquaredThreshold(float Tolerance, float Max) {
  return LargestAccepted([&](int32_t d2) { return Tolerance >= std::sqrt(static_cast<float>(d2)) / Max * 100; });
}

// Four pixel words, alpha cleared, as two registers of 16-bit channels
// (B, G, R, 0 per pixel): pixels 0-1 and 2-3.
struct TPixels16 {
  __m128i Lo, Hi;
  static TPixels16 Load(const void* p) {
    const __m128i px = _mm_and_si128(_mm_loadu_si128(static_cast<const __m128i*>(p)), _mm_set1_epi32(0x00FFFFFF));
    return {_mm_unpacklo_epi8(px, _mm_setzero_si128()), _mm_unpackhi_epi8(px, _mm_setzero_si128())};
  }
  static TPixels16 Repeat(TColorRGB c) {
    const __m128i v = _mm_setr_epi16(c.B, c.G, c.R, 0, c.B, c.G, c.R, 0);
    return {v, v};
  }
};

// The four squared distances as 32-bit lanes.
inline __m128i SquaredDistances4(const TPixels16& a, const TPixels16& b) {
  const __m128i lo = _mm_sub_epi16(a.Lo, b.Lo), hi = _mm_sub_epi16(a.Hi, b.Hi);
  const __m128 l = _mm_castsi128_ps(_mm_madd_epi16(lo, lo));  // per pixel: B² + G², R² + 0
  const __m128 h = _mm_castsi128_ps(_mm_madd_epi16(hi, hi));
  return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(3, 1, 3, 1))));
}

inline int32_t SquaredDistance(const TColorBGRA& p, const TColorRGB& c) {
  const int32_t db = p.B - c.B, dg = p.G - c.G, dr = p.R - c.R;
  return db * db + dg * dg + dr * dr;
}

// One colour against runs of pixels.
struct TRGBUnitKernel {
  TColorRGB Color;
  int32_t Threshold;
  TPixels16 Color16;
  __m128i Threshold32;

  TRGBUnitKernel(TColorRGB color, int32_t threshold)
      : Color(color), Threshold(threshold), Color16(TPixels16::Repeat(color)), Threshold32(_mm_set1_epi32(threshold)) {}

  __m128i SquaredDistances(const TColorBGRA* p) const { return SquaredDistances4(TPixels16::Load(p), Color16); }
  // Bit i set when pixel i of the four matches.
  uint32_t Matches4(const TColorBGRA* p) const {
    return ~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(SquaredDistances(p), Threshold32))) & 0xF;
  }
  int32_t SquaredDistance(const TColorBGRA& p) const { return ::SquaredDistance(p, Color); }
};
