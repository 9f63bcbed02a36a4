// Four pixels' percentages at once for the spaces whose conversion is plain
// single-precision arithmetic (HSV, HSL). Every step is the scalar
// conversion's and distance's own operation in the same order (SSE
// arithmetic is exactly rounded like the scalar one); branches become
// selections, so each lane gives the scalar result bit for bit.
#pragma once

#include <emmintrin.h>

#include <cmath>

#include "target/finders/pixeldistance.h"

template <class Space>
struct TPercent4 {
  static constexpr bool Available = false;
};

namespace pixeldistance_sse {

inline __m128 Select(__m128 mask, __m128 yes, __m128 no) {
  return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}
inline __m128 Abs(__m128 v) { return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }

// The smallest float not below d: for a float x, x < d (compared in double)
// exactly when x < CeilToFloat(d).
inline float CeilToFloat(double d) {
  float f = static_cast<float>(d);
  if (static_cast<double>(f) < d) f = std::nextafter(f, INFINITY);
  return f;
}

// R, G, B of four pixels divided by 255 in single precision.
struct TChannels4 {
  __m128 R, G, B;
  explicit TChannels4(const TColorBGRA* p) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128 scale = _mm_set1_ps(255.0f);
    B = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(px, byte)), scale);
    G = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(px, 8), byte)), scale);
    R = _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(px, 16), byte)), scale);
  }
};

// The HSV and HSL distance: the hue (channel 0) weighs by the larger
// saturation and vanishes when either is below 1e-10.
inline __m128 HueSaturationDistance(float h, float s, float third, __m128 H, __m128 S, __m128 Third,
                                    const TChannelMultipliers& m) {
  const __m128 tiny = _mm_set1_ps(CeilToFloat(1e-10));
  const __m128 grey = _mm_or_ps(_mm_cmplt_ps(_mm_set1_ps(s), tiny), _mm_cmplt_ps(S, tiny));
  __m128 d = Abs(_mm_sub_ps(_mm_set1_ps(h), H));
  d = Select(_mm_cmpge_ps(d, _mm_set1_ps(180)), _mm_sub_ps(_mm_set1_ps(360), d), d);
  // std::max(a, b) is b when a < b.
  const __m128 a = _mm_set1_ps(s);
  const __m128 larger = Select(_mm_cmplt_ps(a, S), S, a);
  const __m128 dh = _mm_andnot_ps(grey, _mm_div_ps(_mm_mul_ps(d, larger), _mm_set1_ps(100)));
  const __m128 c0 = _mm_mul_ps(dh, _mm_set1_ps(m[0]));
  const __m128 c1 = _mm_mul_ps(_mm_sub_ps(a, S), _mm_set1_ps(m[1]));
  const __m128 c2 = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(third), Third), _mm_set1_ps(m[2]));
  return _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, c0), _mm_mul_ps(c1, c1)), _mm_mul_ps(c2, c2)));
}

inline __m128 ToPercent(__m128 raw, float max) {
  return _mm_mul_ps(_mm_div_ps(raw, _mm_set1_ps(max)), _mm_set1_ps(100));
}

}  // namespace pixeldistance_sse

template <>
struct TPercent4<TPixelSpace<EColorSpace::HSV>> {
  static constexpr bool Available = true;
  static __m128 Of(const TPreparedColor<TPixelSpace<EColorSpace::HSV>>& c, const TColorBGRA* p) {
    using namespace pixeldistance_sse;
    const TChannels4 ch(p);
    __m128 r = ch.R, g = ch.G, b = ch.B;
    const __m128 swapGB = _mm_cmplt_ps(g, b);
    const __m128 g1 = Select(swapGB, b, g), b1 = Select(swapGB, g, b);
    __m128 k = _mm_and_ps(swapGB, _mm_set1_ps(-1));
    const __m128 swapRG = _mm_cmplt_ps(r, g1);
    const __m128 r2 = Select(swapRG, g1, r), g2 = Select(swapRG, r, g1);
    k = Select(swapRG, _mm_sub_ps(_mm_set1_ps(-0.33333334f), k), k);
    // std::min(g, b) is b when b < g.
    const __m128 chroma = _mm_sub_ps(r2, Select(_mm_cmplt_ps(b1, g2), b1, g2));
    const __m128 S = _mm_mul_ps(_mm_div_ps(chroma, _mm_add_ps(r2, _mm_set1_ps(1e-10f))), _mm_set1_ps(100));
    const __m128 hue = _mm_mul_ps(
        Abs(_mm_add_ps(
            k, _mm_div_ps(_mm_sub_ps(g2, b1), _mm_add_ps(_mm_mul_ps(_mm_set1_ps(6), chroma), _mm_set1_ps(1e-20f))))),
        _mm_set1_ps(360));
    const __m128 H = _mm_andnot_ps(_mm_cmplt_ps(S, _mm_set1_ps(CeilToFloat(1e-10))), hue);
    const __m128 V = _mm_mul_ps(r2, _mm_set1_ps(100));
    return ToPercent(HueSaturationDistance(c.Color.H, c.Color.S, c.Color.V, H, S, V, c.Multipliers), c.Max);
  }
};

template <>
struct TPercent4<TPixelSpace<EColorSpace::HSL>> {
  static constexpr bool Available = true;
  static __m128 Of(const TPreparedColor<TPixelSpace<EColorSpace::HSL>>& c, const TColorBGRA* p) {
    using namespace pixeldistance_sse;
    const TChannels4 ch(p);
    const __m128 r = ch.R, g = ch.G, b = ch.B;
    // std::max({r, g, b}) and std::min({r, g, b}): the first largest or smallest.
    __m128 mx = r, mn = r;
    mx = Select(_mm_cmplt_ps(mx, g), g, mx);
    mx = Select(_mm_cmplt_ps(mx, b), b, mx);
    mn = Select(_mm_cmplt_ps(g, mn), g, mn);
    mn = Select(_mm_cmplt_ps(b, mn), b, mn);
    const __m128 d = _mm_sub_ps(mx, mn);
    const __m128 l = _mm_div_ps(_mm_add_ps(mx, mn), _mm_set1_ps(2));
    const __m128 two = _mm_set1_ps(2), sixty = _mm_set1_ps(60);
    const __m128 s = Select(_mm_cmplt_ps(l, _mm_set1_ps(0.5f)), _mm_div_ps(d, _mm_add_ps(mx, mn)),
                            _mm_div_ps(d, _mm_sub_ps(_mm_sub_ps(two, mx), mn)));
    const __m128 hr = _mm_mul_ps(_mm_div_ps(_mm_sub_ps(g, b), d), sixty);
    const __m128 hg = _mm_mul_ps(_mm_add_ps(_mm_div_ps(_mm_sub_ps(b, r), d), two), sixty);
    const __m128 hb = _mm_mul_ps(_mm_add_ps(_mm_div_ps(_mm_sub_ps(r, g), d), _mm_set1_ps(4)), sixty);
    __m128 h = Select(_mm_cmpeq_ps(r, mx), hr, Select(_mm_cmpeq_ps(g, mx), hg, hb));
    h = Select(_mm_cmplt_ps(h, _mm_setzero_ps()), _mm_add_ps(h, _mm_set1_ps(360)), h);
    const __m128 coloured = _mm_cmpneq_ps(d, _mm_setzero_ps());
    const __m128 H = _mm_and_ps(coloured, h);
    const __m128 S = _mm_mul_ps(_mm_and_ps(coloured, s), _mm_set1_ps(100));
    const __m128 L = _mm_mul_ps(l, _mm_set1_ps(100));
    return ToPercent(HueSaturationDistance(c.Color.H, c.Color.S, c.Color.L, H, S, L, c.Multipliers), c.Max);
  }
};
