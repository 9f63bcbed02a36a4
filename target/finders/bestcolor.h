// Best colour: from sample colours, one colour, one weight per channel and
// one tolerance for a colour space such that a colour search with them
// accepts every sample. The colour is the centre of the samples' range per
// channel (on the circle for hues), the weights favour the channels in which
// the samples agree, and the tolerance is the largest percentage distance
// from the colour to a sample.
#pragma once

#include <array>
#include <vector>

#include "image/colormath.h"
#include "image/colormath_distance.h"

struct TBestColor {
  TColor Color = 0;
  TChannelMultipliers Mods{0, 0, 0};
  float Tolerance = 0;
};

// Raises for a Formula outside the seven colour spaces.
TBestColor GetBestColor(EColorSpace Formula, const TColorArray& Colors);

// A - B folded into -180..180.
double AngleDiff(double A, double B);
// The circular mean in degrees, in [0, 360).
double MeanAngle(const std::vector<double>& Angles);

struct TChannelRanges {
  std::array<double, 3> Min, Max;
};
// Per channel of the space (RGB bytes; H, S, V; H, S, L; X, Y, Z; L, A, B;
// L, C, H for LCH and DELTAE); without samples the minima stay 10000 and the
// maxima -10000.
TChannelRanges ChannelRanges(EColorSpace Formula, const TColorArray& Colors);
// The first pair of sample hues farthest apart on the circle; (0, 0) for the
// spaces without a hue.
std::array<double, 2> FarthestHues(EColorSpace Formula, const TColorArray& Colors);
// The mean of the two hues; samples outside the span around it widen the
// pair, but the mean stays that of the first pair.
double CircularCentre(EColorSpace Formula, const TColorArray& Colors, double& HueA, double& HueB);
// Weights divided by their mean, so that they average 1.
void NormalizeMods(TChannelMultipliers& Mods);
// The largest distance in percent from Color to a sample, rounded up to
// the next thousandth; 0 when the weights leave nothing to measure.
float BestColorTolerance(EColorSpace Formula, TColor Color, const TChannelMultipliers& Mods, const TColorArray& Colors);
