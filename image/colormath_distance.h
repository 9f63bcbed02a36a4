// Colour distance: how far two colours are apart in one of seven colour
// spaces under per-channel weights, as a percentage of the largest distance
// the space allows under the same weights. The raw distances are inline so
// that the finders, which convert their colour once and compare every pixel,
// reproduce them exactly.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "image/colormath.h"

enum class EColorSpace : int32_t { RGB, HSV, HSL, XYZ, LAB, LCH, DELTAE };

using TChannelMultipliers = std::array<float, 3>;
inline constexpr TChannelMultipliers DefaultMultipliers{1, 1, 1};

struct TColorTolerance {
  TColor Color = 0;
  float Tolerance = 0;
  EColorSpace ColorSpace = EColorSpace::RGB;
  TChannelMultipliers Multipliers = DefaultMultipliers;
};

inline TColorTolerance ColorTolerance(TColor color, float tolerance, EColorSpace space = EColorSpace::RGB,
                                      TChannelMultipliers multipliers = DefaultMultipliers) {
  return {color, tolerance, space, multipliers};
}

// sqrt(3 * 255^2): the RGB maximum under unit weights.
extern const float MaxRGBDistance;

namespace colordistance_detail {
inline float Weighted(float d0, float d1, float d2, const TChannelMultipliers& m) {
  const float a = d0 * m[0], b = d1 * m[1], c = d2 * m[2];
  return std::sqrt(a * a + b * b + c * c);
}
// Hue difference folded at 180 degrees.
inline float HueDelta(float h1, float h2) {
  float d = std::fabs(h1 - h2);
  if (d >= 180) d = 360 - d;
  return d;
}
}  // namespace colordistance_detail

inline float DistanceRGB(const TColorRGB& a, const TColorRGB& b, const TChannelMultipliers& m) {
  return colordistance_detail::Weighted(float(a.R - b.R), float(a.G - b.G), float(a.B - b.B), m);
}

// The hue weighs by the larger saturation and vanishes when either colour is
// (numerically) grey, since a grey's hue carries no meaning.
inline float DistanceHSV(const TColorHSV& a, const TColorHSV& b, const TChannelMultipliers& m) {
  float dh = 0;
  if (!(double(a.S) < 1e-10 || double(b.S) < 1e-10))
    dh = colordistance_detail::HueDelta(a.H, b.H) * std::max(a.S, b.S) / 100;
  return colordistance_detail::Weighted(dh, a.S - b.S, a.V - b.V, m);
}

inline float DistanceHSL(const TColorHSL& a, const TColorHSL& b, const TChannelMultipliers& m) {
  float dh = 0;
  if (!(double(a.S) < 1e-10 || double(b.S) < 1e-10))
    dh = colordistance_detail::HueDelta(a.H, b.H) * std::max(a.S, b.S) / 100;
  return colordistance_detail::Weighted(dh, a.S - b.S, a.L - b.L, m);
}

inline float DistanceXYZ(const TColorXYZ& a, const TColorXYZ& b, const TChannelMultipliers& m) {
  return colordistance_detail::Weighted(a.X - b.X, a.Y - b.Y, a.Z - b.Z, m);
}

inline float DistanceLAB(const TColorLAB& a, const TColorLAB& b, const TChannelMultipliers& m) {
  return colordistance_detail::Weighted(a.L - b.L, a.A - b.A, a.B - b.B, m);
}

inline float DistanceLCH(const TColorLCH& a, const TColorLCH& b, const TChannelMultipliers& m) {
  float dh = 0;
  if (!(a.C < 0.4f || b.C < 0.4f)) dh = colordistance_detail::HueDelta(a.H, b.H) * std::max(a.C, b.C) / 142;
  return colordistance_detail::Weighted(a.L - b.L, a.C - b.C, dh, m);
}

// CIE94 from LAB. The hue test compares square roots of the terms, not the
// terms themselves; that is the long-standing behaviour finders rely on.
inline float DistanceDeltaE(const TColorLAB& a, const TColorLAB& b, const TChannelMultipliers& m) {
  const float c1 = std::sqrt(a.A * a.A + a.B * a.B);
  const float c2 = std::sqrt(b.A * b.A + b.B * b.B);
  const float dl = b.L - a.L, dc = c2 - c1;
  const float de = std::sqrt((a.L - b.L) * (a.L - b.L) + (a.A - b.A) * (a.A - b.A) + (a.B - b.B) * (a.B - b.B));
  float dh = 0;
  if (std::sqrt(de) > std::sqrt(std::fabs(dl)) + std::sqrt(std::fabs(dc))) dh = std::sqrt(de * de - dl * dl - dc * dc);
  const long double cm = ((long double)c1 + c2) / 2;
  const float sc = float(1 + 0.045L * cm), sh = float(1 + 0.015L * cm);
  return colordistance_detail::Weighted(dl, dc / sc, dh / sh, m);
}

// The largest raw distance of the space under the weights; for DELTAE the
// distance of the reference pair LAB (0, -92, -113) and (100, 92, 92).
float ColorDistanceMax(EColorSpace space, const TChannelMultipliers& m);

// Percent of the space's maximum. An EColorSpace value outside the seven gives
// 100. With all weights 0 nothing is measured: the maximum is 0 and the
// result is 0, so every pair is similar (instead of 0 / 0).
float ColorDistance(TColor c1, TColor c2, EColorSpace space, const TChannelMultipliers& m);
inline float ColorDistance(TColor c1, TColor c2) { return ColorDistance(c1, c2, EColorSpace::RGB, DefaultMultipliers); }

inline bool SimilarColors(TColor c1, TColor c2, float tolerance, EColorSpace space, const TChannelMultipliers& m) {
  return tolerance >= ColorDistance(c1, c2, space, m);
}
inline bool SimilarColors(TColor c1, TColor c2, float tolerance) {
  return SimilarColors(c1, c2, tolerance, EColorSpace::RGB, DefaultMultipliers);
}

// The image class's fast test on raw pixels; alpha is never compared. A
// tolerance of 0 or below (or NaN) asks for equal R, G and B.
inline bool SimilarRGB(const TColorBGRA& p1, const TColorBGRA& p2, float tolerance) {
  if (!(tolerance > 0)) return p1.B == p2.B && p1.G == p2.G && p1.R == p2.R;
  const int db = p1.B - p2.B, dg = p1.G - p2.G, dr = p1.R - p2.R;
  return (long double)tolerance >= std::sqrt((long double)(db * db + dg * dg + dr * dr)) / MaxRGBDistance * 100;
}
