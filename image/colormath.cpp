#include "image/colormath.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/base.h"

const float SRGBToLinear[256] = {
  0.000000f, 0.000304f, 0.000607f, 0.000911f, 0.001214f, 0.001518f, 0.001821f, 0.002125f,
  0.002428f, 0.002732f, 0.003035f, 0.003347f, 0.003677f, 0.004025f, 0.004391f, 0.004777f,
  0.005182f, 0.005605f, 0.006049f, 0.006512f, 0.006995f, 0.007499f, 0.008023f, 0.008568f,
  0.009134f, 0.009721f, 0.010330f, 0.010960f, 0.011612f, 0.012286f, 0.012983f, 0.013702f,
  0.014444f, 0.015209f, 0.015996f, 0.016807f, 0.017642f, 0.018500f, 0.019382f, 0.020289f,
  0.021219f, 0.022174f, 0.023153f, 0.024158f, 0.025187f, 0.026241f, 0.027321f, 0.028426f,
  0.029557f, 0.030713f, 0.031896f, 0.033105f, 0.034340f, 0.035601f, 0.036889f, 0.038204f,
  0.039546f, 0.040915f, 0.042311f, 0.043735f, 0.045186f, 0.046665f, 0.048172f, 0.049707f,
  0.051269f, 0.052861f, 0.054480f, 0.056128f, 0.057805f, 0.059511f, 0.061246f, 0.063010f,
  0.064803f, 0.066626f, 0.068478f, 0.070360f, 0.072272f, 0.074214f, 0.076185f, 0.078187f,
  0.080220f, 0.082283f, 0.084376f, 0.086500f, 0.088656f, 0.090842f, 0.093059f, 0.095307f,
  0.097587f, 0.099899f, 0.102242f, 0.104616f, 0.107023f, 0.109462f, 0.111932f, 0.114435f,
  0.116971f, 0.119538f, 0.122139f, 0.124772f, 0.127438f, 0.130136f, 0.132868f, 0.135633f,
  0.138432f, 0.141263f, 0.144128f, 0.147027f, 0.149960f, 0.152926f, 0.155926f, 0.158961f,
  0.162029f, 0.165132f, 0.168269f, 0.171441f, 0.174647f, 0.177888f, 0.181164f, 0.184475f,
  0.187821f, 0.191202f, 0.194618f, 0.198069f, 0.201556f, 0.205079f, 0.208637f, 0.212231f,
  0.215861f, 0.219526f, 0.223228f, 0.226966f, 0.230740f, 0.234551f, 0.238398f, 0.242281f,
  0.246201f, 0.250158f, 0.254152f, 0.258183f, 0.262251f, 0.266356f, 0.270498f, 0.274677f,
  0.278894f, 0.283149f, 0.287441f, 0.291771f, 0.296138f, 0.300544f, 0.304987f, 0.309469f,
  0.313989f, 0.318547f, 0.323143f, 0.327778f, 0.332452f, 0.337164f, 0.341914f, 0.346704f,
  0.351533f, 0.356400f, 0.361307f, 0.366253f, 0.371238f, 0.376262f, 0.381326f, 0.386429f,
  0.391572f, 0.396755f, 0.401978f, 0.407240f, 0.412543f, 0.417885f, 0.423268f, 0.428690f,
  0.434154f, 0.439657f, 0.445201f, 0.450786f, 0.456411f, 0.462077f, 0.467784f, 0.473531f,
  0.479320f, 0.485150f, 0.491021f, 0.496933f, 0.502886f, 0.508881f, 0.514918f, 0.520996f,
  0.527115f, 0.533276f, 0.539479f, 0.545724f, 0.552011f, 0.558340f, 0.564712f, 0.571125f,
  0.577580f, 0.584078f, 0.590619f, 0.597202f, 0.603827f, 0.610496f, 0.617207f, 0.623960f,
  0.630757f, 0.637597f, 0.644480f, 0.651406f, 0.658375f, 0.665387f, 0.672443f, 0.679542f,
  0.686685f, 0.693872f, 0.701102f, 0.708376f, 0.715694f, 0.723055f, 0.730461f, 0.737910f,
  0.745404f, 0.752942f, 0.760525f, 0.768151f, 0.775822f, 0.783538f, 0.791298f, 0.799103f,
  0.806952f, 0.814847f, 0.822786f, 0.830770f, 0.838799f, 0.846873f, 0.854993f, 0.863157f,
  0.871367f, 0.879622f, 0.887923f, 0.896269f, 0.904661f, 0.913099f, 0.921582f, 0.930111f,
  0.938686f, 0.947307f, 0.955973f, 0.964686f, 0.973445f, 0.982251f, 0.991102f, 1.000000f,
};

namespace {

constexpr float ONE_THIRD = 0.33333334f;
constexpr float TWO_THIRDS = 0.6666667f;

// Byte stores of the HSV path truncate; out-of-range inputs wrap like a
// plain byte store instead of being undefined.
uint8_t TruncToByte(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<uint8_t>(static_cast<int64_t>(v));
}

// Rounds to nearest with ties to even (the process keeps the default mode).
uint8_t RoundToByte(long double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<uint8_t>(static_cast<int64_t>(std::nearbyint(v)));
}

TColor PackRGB(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (b << 16); }

// The cube root of LAB: three Newton steps from the square root, in single
// precision. The exact sequence matters: finders compare against values made
// this way.
float LabCubeRoot(float t) {
  float y = std::sqrt(t);
  for (int i = 0; i < 3; ++i) y = (t / (y * y) + 2 * y) / 3;
  return y;
}

float LabF(float t) { return t > 0.008856f ? LabCubeRoot(t) : 7.787f * t + 0.137931f; }

double InverseCompand(double v) {
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 0.41666666666666667) - 0.055;
}

uint8_t LinearToByte(double v) { return RoundToByte(std::clamp(InverseCompand(v) * 255, 0.0, 255.0)); }

float LabInverse(float f) {
  const float f3 = f * f * f;
  return f3 > 0.008856f ? f3 : float((f - 0.13793103448275862) / 7.787);
}

}  // namespace

TColorXYZ RGBToXYZ(TColor c) {
  const float r = SRGBToLinear[ColorR(c)] * 100;
  const float g = SRGBToLinear[ColorG(c)] * 100;
  const float b = SRGBToLinear[ColorB(c)] * 100;
  const float x = float(0.4124 * r + 0.3576 * g + 0.1805 * b);
  const float y = float(0.2126 * r + 0.7152 * g + 0.0722 * b);
  const float z = float(0.0193 * r + 0.1192 * g + 0.9505 * b);
  return {float(x / 0.95047), float(y / 1.0), float(z / 1.08883)};
}

TColorLAB RGBToLAB(TColor c) {
  const float r = SRGBToLinear[ColorR(c)];
  const float g = SRGBToLinear[ColorG(c)];
  const float b = SRGBToLinear[ColorB(c)];
  const float x = float(0.4124 * r + 0.3576 * g + 0.1805 * b);
  const float y = float(0.2126 * r + 0.7152 * g + 0.0722 * b);
  const float z = float(0.0193 * r + 0.1192 * g + 0.9505 * b);
  const float fx = LabF(float(x * 1.052111));
  const float fy = LabF(y);
  const float fz = LabF(float(z * 0.918417));
  return {116 * fy - 16, (fx - fy) * 500, (fy - fz) * 200};
}

TColorLCH RGBToLCH(TColor c) {
  const TColorLAB lab = RGBToLAB(c);
  const float h = float(std::atan2(double(lab.B), double(lab.A)));
  const float hue = h > 0 ? float(h / M_PI * 180) : float(360 - std::fabs(h) / M_PI * 180);
  return {lab.L, std::sqrt(lab.A * lab.A + lab.B * lab.B), hue};
}

TColorHSV RGBToHSV(TColor c) {
  float r = ColorR(c) / 255.0f, g = ColorG(c) / 255.0f, b = ColorB(c) / 255.0f;
  float k = 0;
  if (g < b) {
    std::swap(g, b);
    k = -1;
  }
  if (r < g) {
    std::swap(r, g);
    k = -ONE_THIRD - k;
  }
  const float chroma = r - std::min(g, b);
  TColorHSV res;
  res.S = chroma / (r + 1e-10f) * 100;
  res.H = res.S < 1e-10 ? 0 : std::fabs(k + (g - b) / (6 * chroma + 1e-20f)) * 360;
  res.V = r * 100;
  return res;
}

TColorHSL RGBToHSL(TColor c) {
  const float r = ColorR(c) / 255.0f, g = ColorG(c) / 255.0f, b = ColorB(c) / 255.0f;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const float d = mx - mn;
  const float l = (mx + mn) / 2;
  float h = 0, s = 0;
  if (d != 0) {
    s = l < 0.5f ? d / (mx + mn) : d / (2 - mx - mn);
    if (r == mx) h = (g - b) / d * 60;
    else if (g == mx) h = ((b - r) / d + 2) * 60;
    else h = ((r - g) / d + 4) * 60;
    if (h < 0) h += 360;
  }
  return {h, s * 100, l * 100};
}

TColor HSVToRGB(const TColorHSV& hsv) {
  const float h = hsv.H / 360, s = hsv.S / 100, v = hsv.V / 100;
  if (s == 0) {
    const uint8_t grey = TruncToByte(v * 255);
    return PackRGB(grey, grey, grey);
  }
  const float h6 = h * 6;
  float i = std::trunc(h6);
  const float f = h6 - i;
  i = i - std::floor(i / 6) * 6;
  const float p = (1 - s) * v, q = (1 - s * f) * v, t = (1 - (1 - f) * s) * v;
  float r = 0, g = 0, b = 0;
  switch (static_cast<int>(i)) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    default: break;
  }
  return PackRGB(TruncToByte(r * 255), TruncToByte(g * 255), TruncToByte(b * 255));
}

TColor HSLToRGB(const TColorHSL& hsl) {
  if (hsl.S == 0) {
    const uint8_t grey = RoundToByte((long double)hsl.L * 2.55);
    return PackRGB(grey, grey, grey);
  }
  const float l = hsl.L / 100, s = hsl.S / 100;
  const float q = l < 0.5f ? (1 + s) * l : l + s - s * l;
  const float p = 2 * l - q;
  const float h = hsl.H / 360;
  auto channel = [&](float t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    float v;
    if (6 * t < 1) v = p + (q - p) * 6 * t;
    else if (2 * t < 1) v = q;
    else if (3 * t < 2) v = p + (q - p) * (TWO_THIRDS - t) * 6;
    else v = p;
    return RoundToByte(v * 255);
  };
  return PackRGB(channel(h + ONE_THIRD), channel(h), channel(h - ONE_THIRD));
}

TColor XYZToRGB(const TColorXYZ& xyz) {
  const float x = xyz.X / 100, y = xyz.Y / 100, z = xyz.Z / 100;
  const double r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
  const double g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
  const double b = 0.0557 * x - 0.2040 * y + 1.0570 * z;
  return PackRGB(LinearToByte(r), LinearToByte(g), LinearToByte(b));
}

TColorXYZ LABToXYZ(const TColorLAB& lab) {
  const float fy = (lab.L + 16) / 116;
  const float fx = lab.A / 500 + fy;
  const float fz = fy - lab.B / 200;
  return {LabInverse(fx) * 95.047f, LabInverse(fy) * 100, LabInverse(fz) * 108.883f};
}

TColor LABToRGB(const TColorLAB& lab) { return XYZToRGB(LABToXYZ(lab)); }

TColorLAB LCHToLAB(const TColorLCH& lch) {
  const long double rad = lch.H * (M_PIl / 180);
  return {lch.L, float(lch.C * std::cos(rad)), float(lch.C * std::sin(rad))};
}

TColor LCHToRGB(const TColorLCH& lch) { return LABToRGB(LCHToLAB(lch)); }

// A record made by ColorToXYZ is white-relative; scale it back to absolute
// XYZ so that the colour round-trips.
TColor TColorXYZ::ToColor() const {
  return XYZToRGB({float(X * 0.95047), Y, float(Z * 1.08883)});
}

std::string ColorToStr(TColor c) { return Format("$%.6X", static_cast<uint32_t>(c)); }

TColor StrToColor(const std::string& s) {
  size_t i = 0, end = s.size();
  while (i < end && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  while (end > i && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
  bool negative = false;
  if (i < end && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  if (i < end && s[i] == '$') {
    base = 16;
    ++i;
  } else if (end - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == end) return 0;
  uint64_t value = 0;
  for (; i < end; ++i) {
    const char ch = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    int digit;
    if (ch >= '0' && ch <= '9') digit = ch - '0';
    else if (base == 16 && ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
    else return 0;
    value = value * base + digit;
    // Hexadecimal spans the unsigned 32-bit range ("$FFFFFFFF" is -1), decimal
    // the signed one.
    if (value > (base == 16 ? 0xFFFFFFFFull : 0x80000000ull)) return 0;
  }
  if (base == 10 && !negative && value > 0x7FFFFFFF) return 0;
  const uint32_t bits = static_cast<uint32_t>(value);
  return static_cast<TColor>(negative ? 0u - bits : bits);
}
