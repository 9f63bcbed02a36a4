/*
 * Finds one colour, three channel multipliers and a tolerance that together describe a set of
 * sample colours in a given colour space. GetBestColor takes the middle and half width of each
 * channel, weights narrow channels more than wide ones, and then measures the farthest sample with
 * ColorDistance. Hue is an angle, so it bypasses the plain minimum and maximum: FarthestHues picks
 * a starting pair and CircularCentre finds the middle and widens the pair. The functions share no
 * state and pass everything through arguments and results.
 */
#include "target/finders/bestcolor.h"

#include <cmath>

#include "core/base.h"
#include "core/distance.h"

namespace {

constexpr long double Pi = 3.14159265358979323846264338327950288L;

// DELTAE works on the LCH channels, where hue is channel 2; in HSV and HSL it is channel 0.
bool IsLCHLike(EColorSpace f) { return f == EColorSpace::LCH || f == EColorSpace::DELTAE; }
bool HasHue(EColorSpace f) { return f == EColorSpace::HSV || f == EColorSpace::HSL || IsLCHLike(f); }

// The channel order must match ColorFromCentres, which turns the same three positions back into a
// colour.
std::array<double, 3> Channels(EColorSpace formula, TColor c) {
  switch (formula) {
    case EColorSpace::RGB: return {double(ColorR(c)), double(ColorG(c)), double(ColorB(c))};
    case EColorSpace::HSV: {
      const TColorHSV v = ColorToHSV(c);
      return {v.H, v.S, v.V};
    }
    case EColorSpace::HSL: {
      const TColorHSL v = ColorToHSL(c);
      return {v.H, v.S, v.L};
    }
    case EColorSpace::XYZ: {
      const TColorXYZ v = ColorToXYZ(c);
      return {v.X, v.Y, v.Z};
    }
    case EColorSpace::LAB: {
      const TColorLAB v = ColorToLAB(c);
      return {v.L, v.A, v.B};
    }
    case EColorSpace::LCH:
    case EColorSpace::DELTAE: {
      const TColorLCH v = ColorToLCH(c);
      return {v.L, v.C, v.H};
    }
  }
  return {0, 0, 0};
}

double Hue(EColorSpace formula, TColor c) { return Channels(formula, c)[IsLCHLike(formula) ? 2 : 0]; }

// The half span of a circular channel around its centre.
double HalfSpan(double centre, double hueA, double hueB) {
  // The larger side counts, so the span reaches both hues even off centre: centre 0 with hues 350
  // and 20 gives 20.
  return std::max(std::fabs(AngleDiff(centre, hueB)), std::fabs(AngleDiff(centre, hueA)));
}

TColor ColorFromCentres(EColorSpace formula, const std::array<float, 3>& c) {
  switch (formula) {
    case EColorSpace::RGB:
      // Fractions are cut off, not rounded: a centre of 127.5 becomes 127.
      return TColorRGB{uint8_t(std::trunc(c[0])), uint8_t(std::trunc(c[1])), uint8_t(std::trunc(c[2]))}.ToColor();
    case EColorSpace::HSV: return TColorHSV{c[0], c[1], c[2]}.ToColor();
    case EColorSpace::HSL: return TColorHSL{c[0], c[1], c[2]}.ToColor();
    case EColorSpace::XYZ: return TColorXYZ{c[0], c[1], c[2]}.ToColor();
    case EColorSpace::LAB: return TColorLAB{c[0], c[1], c[2]}.ToColor();
    case EColorSpace::LCH:
    case EColorSpace::DELTAE: return TColorLCH{c[0], c[1], c[2]}.ToColor();
  }
  return 0;
}

}  // namespace

// The signed shortest way from B to A, within -180 to 180 for finite input: 350 and 10 give 340,
// which wraps to -20.
double AngleDiff(double A, double B) {
  double d = A - B;
  // An infinite difference would never leave the loops below, since adding or subtracting 360 does
  // not change it.
  if (!std::isfinite(d)) return d;
  while (d < -180) d += 360;
  while (d > 180) d -= 360;
  return d;
}

// Adds the angles as unit vectors, so 350 and 30 average to 10 and not to 190. Needs at least one
// angle, because the sums are divided by the count.
double MeanAngle(const std::vector<double>& Angles) {
  long double x = 0, y = 0;
  for (double a : Angles) {
    const long double r = a * Pi / 180;
    x += std::cos(r);
    y += std::sin(r);
  }
  x /= Angles.size();
  y /= Angles.size();
  double mean = static_cast<double>(std::atan2(y, x) * 180 / Pi);
  mean -= std::trunc(mean / 360) * 360;
  // atan2 gives negative angles for the lower half circle; -10 becomes 350.
  return mean < 0 ? mean + 360 : mean;
}

TChannelRanges ChannelRanges(EColorSpace Formula, const TColorArray& Colors) {
  // The start values are inverted so that the first colour replaces them. Without colours they
  // remain, and GetBestColor gets a centre of 0 and a half width of 10000 from them.
  TChannelRanges r{{10000, 10000, 10000}, {-10000, -10000, -10000}};
  for (TColor c : Colors) {
    const std::array<double, 3> v = Channels(Formula, c);
    for (int k = 0; k < 3; ++k) {
      r.Min[k] = std::min(r.Min[k], v[k]);
      r.Max[k] = std::max(r.Max[k], v[k]);
    }
  }
  return r;
}

std::array<double, 2> FarthestHues(EColorSpace Formula, const TColorArray& Colors) {
  if (!HasHue(Formula) || Colors.empty()) return {0, 0};
  if (Colors.size() == 1) return {Hue(Formula, Colors[0]), Hue(Formula, Colors[0])};
  std::vector<double> hues;
  for (TColor c : Colors) hues.push_back(Hue(Formula, c));
  std::array<double, 2> pair{0, 0};
  // Below any real distance, so a pair is chosen even when all hues are equal. On a tie the first
  // pair found stays. The work grows with the square of the number of colours.
  double best = -1;
  for (size_t i = 0; i < hues.size(); ++i)
    for (size_t j = i + 1; j < hues.size(); ++j) {
      const double d = std::fabs(AngleDiff(hues[i], hues[j]));
      if (d > best) {
        pair = {hues[i], hues[j]};
        best = d;
      }
    }
  return pair;
}

// HueA and HueB are also results. The mean stays fixed while a hue outside the current span
// replaces one end, so the span only grows. For hues 0, 100 and 230 the pair is 0 and 230 with
// mean 295 and half span 65; hue 100 lies 165 away, so it becomes HueB.
double CircularCentre(EColorSpace Formula, const TColorArray& Colors, double& HueA, double& HueB) {
  const double mean = MeanAngle({HueA, HueB});
  for (TColor c : Colors) {
    const double half = HalfSpan(mean, HueA, HueB);
    const double hue = Hue(Formula, c);
    const double d = AngleDiff(hue, mean);
    if (d < -half) HueA = hue;
    if (d > half) HueB = hue;
  }
  return mean;
}

void NormalizeMods(TChannelMultipliers& Mods) {
  const double mean = (double(Mods[0]) + Mods[1] + Mods[2]) / 3;
  // Avoids dividing by a mean of practically zero; the multipliers then stay as they are.
  if (std::fabs(mean) < 1e-12) return;
  for (float& m : Mods) m = static_cast<float>(m / mean);
}

float BestColorTolerance(EColorSpace Formula, TColor Color, const TChannelMultipliers& Mods,
                         const TColorArray& Colors) {
  // Written as a negation so that NaN also returns 0.
  if (!(ColorDistanceMax(Formula, Mods) > 0)) return 0;
  double worst = 0;
  for (TColor c : Colors) worst = std::max(worst, double(ColorDistance(Color, c, Formula, Mods)));
  return static_cast<float>(RoundToDecimals(3, worst));
}

TBestColor GetBestColor(EColorSpace Formula, const TColorArray& Colors) {
  // The unsigned cast turns negative values into huge ones, so a single comparison rejects both
  // ends.
  if (static_cast<uint32_t>(Formula) > static_cast<uint32_t>(EColorSpace::DELTAE))
    RaiseTavikException("GetBestColor: Invalid color space %d", static_cast<int32_t>(Formula));
  const TChannelRanges ranges = ChannelRanges(Formula, Colors);
  std::array<double, 2> hues = FarthestHues(Formula, Colors);
  std::array<float, 3> centre;
  std::array<double, 3> half;
  for (int k = 0; k < 3; ++k) {
    const bool circular =
        (k == 0 && (Formula == EColorSpace::HSV || Formula == EColorSpace::HSL)) || (k == 2 && IsLCHLike(Formula));
    if (circular) {
      centre[k] = static_cast<float>(CircularCentre(Formula, Colors, hues[0], hues[1]));
      // Must follow CircularCentre, which may have widened the pair in hues.
      half[k] = HalfSpan(centre[k], hues[0], hues[1]);
    } else {
      centre[k] = static_cast<float>((ranges.Min[k] + ranges.Max[k]) / 2);
      half[k] = std::fabs(ranges.Min[k] - ranges.Max[k]) / 2;
    }
  }
  TBestColor best;
  // The floor of 1 prevents division by zero when a channel does not vary. Half widths 10, 10 and
  // 0.2 give 0.1, 0.1 and 1, which NormalizeMods scales to a mean of 1: 0.25, 0.25 and 2.5.
  for (int k = 0; k < 3; ++k) best.Mods[k] = static_cast<float>(1 / std::max(half[k], 1.0));
  NormalizeMods(best.Mods);
  for (float& m : best.Mods) m = static_cast<float>(RoundToDecimals(3, m));
  best.Color = ColorFromCentres(Formula, centre);
  // Comes last, since the tolerance has to be measured with the rounded multipliers and the
  // converted colour that the caller receives.
  best.Tolerance = BestColorTolerance(Formula, best.Color, best.Mods, Colors);
  return best;
}
