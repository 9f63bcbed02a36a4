// Four pixels' percentages at once for the spaces whose conversion is plain
// single- and double-precision arithmetic (HSV, HSL, XYZ, LAB). Every step
// is the scalar conversion's and distance's own operation in the same order
// and precision (SSE arithmetic is exactly rounded like the scalar one);
// branches become selections, so each lane gives the scalar result bit for
// bit. LCH (an arc tangent) and DELTAE (extended precision) stay scalar.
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

// sqrt((d0 m0)² + (d1 m1)² + (d2 m2)²) of a prepared record (a0, a1, a2)
// against four converted ones.
inline __m128 Weighted(float a0, float a1, float a2, __m128 B0, __m128 B1, __m128 B2, const TChannelMultipliers& m) {
  const __m128 c0 = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(a0), B0), _mm_set1_ps(m[0]));
  const __m128 c1 = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(a1), B1), _mm_set1_ps(m[1]));
  const __m128 c2 = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(a2), B2), _mm_set1_ps(m[2]));
  return _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, c0), _mm_mul_ps(c1, c1)), _mm_mul_ps(c2, c2)));
}

// Lane-wise double arithmetic on four floats: two halves of two lanes.
template <class F>
inline __m128 InDouble(__m128 a, __m128 b, __m128 c, F&& f) {
  const __m128d lo = f(_mm_cvtps_pd(a), _mm_cvtps_pd(b), _mm_cvtps_pd(c));
  const __m128d hi =
      f(_mm_cvtps_pd(_mm_movehl_ps(a, a)), _mm_cvtps_pd(_mm_movehl_ps(b, b)), _mm_cvtps_pd(_mm_movehl_ps(c, c)));
  return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}
// float(k0 a + k1 b + k2 c), the sum formed in double.
inline __m128 Row(double k0, double k1, double k2, __m128 a, __m128 b, __m128 c) {
  return InDouble(a, b, c, [&](__m128d x, __m128d y, __m128d z) {
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(k0), x), _mm_mul_pd(_mm_set1_pd(k1), y)),
                      _mm_mul_pd(_mm_set1_pd(k2), z));
  });
}
// float(v / d) and float(v * d), formed in double.
inline __m128 DivideInDouble(__m128 v, double d) {
  return InDouble(v, v, v, [&](__m128d x, __m128d, __m128d) { return _mm_div_pd(x, _mm_set1_pd(d)); });
}
inline __m128 MultiplyInDouble(__m128 v, double d) {
  return InDouble(v, v, v, [&](__m128d x, __m128d, __m128d) { return _mm_mul_pd(x, _mm_set1_pd(d)); });
}

// The linear channels of four pixels from the sRGB table, times Scale.
struct TLinear4 {
  __m128 R, G, B;
  TLinear4(const TColorBGRA* p, float scale) {
    float r[4], g[4], b[4];
    for (int i = 0; i < 4; ++i) {
      r[i] = SRGBToLinear[p[i].R] * scale;
      g[i] = SRGBToLinear[p[i].G] * scale;
      b[i] = SRGBToLinear[p[i].B] * scale;
    }
    R = _mm_loadu_ps(r);
    G = _mm_loadu_ps(g);
    B = _mm_loadu_ps(b);
  }
};

// The RGB-to-XYZ matrix applied to linear channels.
struct TXYZ4 {
  __m128 X, Y, Z;
};
inline TXYZ4 MatrixRows(const TLinear4& l) {
  return {Row(0.4124, 0.3576, 0.1805, l.R, l.G, l.B), Row(0.2126, 0.7152, 0.0722, l.R, l.G, l.B),
          Row(0.0193, 0.1192, 0.9505, l.R, l.G, l.B)};
}

// The LAB curve: the cube root by three Newton steps from the square root
// above the threshold, the linear part below.
inline __m128 LabF(__m128 t) {
  __m128 y = _mm_sqrt_ps(t);
  const __m128 two = _mm_set1_ps(2), three = _mm_set1_ps(3);
  for (int i = 0; i < 3; ++i) y = _mm_div_ps(_mm_add_ps(_mm_div_ps(t, _mm_mul_ps(y, y)), _mm_mul_ps(two, y)), three);
  const __m128 linear = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(7.787f), t), _mm_set1_ps(0.137931f));
  return Select(_mm_cmpgt_ps(t, _mm_set1_ps(0.008856f)), y, linear);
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

template <>
struct TPercent4<TPixelSpace<EColorSpace::XYZ>> {
  static constexpr bool Available = true;
  static __m128 Of(const TPreparedColor<TPixelSpace<EColorSpace::XYZ>>& c, const TColorBGRA* p) {
    using namespace pixeldistance_sse;
    const auto [x, y, z] = MatrixRows(TLinear4(p, 100));
    const __m128 X = DivideInDouble(x, 0.95047), Y = DivideInDouble(y, 1.0), Z = DivideInDouble(z, 1.08883);
    return ToPercent(Weighted(c.Color.X, c.Color.Y, c.Color.Z, X, Y, Z, c.Multipliers), c.Max);
  }
};

template <>
struct TPercent4<TPixelSpace<EColorSpace::LAB>> {
  static constexpr bool Available = true;
  static __m128 Of(const TPreparedColor<TPixelSpace<EColorSpace::LAB>>& c, const TColorBGRA* p) {
    using namespace pixeldistance_sse;
    const auto [x, y, z] = MatrixRows(TLinear4(p, 1));
    const __m128 fx = LabF(MultiplyInDouble(x, 1.052111)), fy = LabF(y), fz = LabF(MultiplyInDouble(z, 0.918417));
    const __m128 L = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(116), fy), _mm_set1_ps(16));
    const __m128 A = _mm_mul_ps(_mm_sub_ps(fx, fy), _mm_set1_ps(500));
    const __m128 B = _mm_mul_ps(_mm_sub_ps(fy, fz), _mm_set1_ps(200));
    return ToPercent(Weighted(c.Color.L, c.Color.A, c.Color.B, L, A, B, c.Multipliers), c.Max);
  }
};
