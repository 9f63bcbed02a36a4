#include "image/colormath_distance.h"

// sqrt(195075) = 441.6729559 rounds down to a Single just below it, which
// would make a tolerance of 100 reject black against white. The Single above
// it keeps "100 accepts anything" true.
const float MaxRGBDistance = 441.67296f;

float ColorDistanceMax(EColorSpace space, const TChannelMultipliers& m) {
  using colordistance_detail::Weighted;
  switch (space) {
    case EColorSpace::RGB: return Weighted(255, 255, 255, m);
    case EColorSpace::HSV:
    case EColorSpace::HSL: return Weighted(180, 100, 100, m);
    case EColorSpace::XYZ: return Weighted(100, 100, 100, m);
    case EColorSpace::LAB: return Weighted(100, 200, 200, m);
    case EColorSpace::LCH: return Weighted(100, 142, 180, m);
    case EColorSpace::DELTAE: return DistanceDeltaE({0, -92, -113}, {100, 92, 92}, m);
  }
  return 0;
}

namespace {

float RawDistance(TColor c1, TColor c2, EColorSpace space, const TChannelMultipliers& m) {
  switch (space) {
    case EColorSpace::RGB: return DistanceRGB(ColorToRGB(c1), ColorToRGB(c2), m);
    case EColorSpace::HSV: return DistanceHSV(ColorToHSV(c1), ColorToHSV(c2), m);
    case EColorSpace::HSL: return DistanceHSL(ColorToHSL(c1), ColorToHSL(c2), m);
    case EColorSpace::XYZ: return DistanceXYZ(ColorToXYZ(c1), ColorToXYZ(c2), m);
    case EColorSpace::LAB: return DistanceLAB(ColorToLAB(c1), ColorToLAB(c2), m);
    case EColorSpace::LCH: return DistanceLCH(ColorToLCH(c1), ColorToLCH(c2), m);
    case EColorSpace::DELTAE: return DistanceDeltaE(ColorToLAB(c1), ColorToLAB(c2), m);
  }
  return 0;
}

}  // namespace

float ColorDistance(TColor c1, TColor c2, EColorSpace space, const TChannelMultipliers& m) {
  if (static_cast<uint32_t>(space) > static_cast<uint32_t>(EColorSpace::DELTAE)) return 100;
  const float raw = RawDistance(c1, c2, space, m);
  const float max = ColorDistanceMax(space, m);
  if (max == 0) return 0;
  return raw / max * 100;
}
