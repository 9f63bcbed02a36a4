#include "image/image_heatmap.h"

#include <algorithm>
#include <cmath>

#include "image/image.h"

std::array<THeatColor, 501> HeatColorTable;

namespace {

constexpr float ONE_THIRD = 0.33333334f, TWO_THIRDS = 0.6666667f;

uint8_t RoundByte(long double v) { return uint8_t(std::clamp<long double>(std::nearbyint(v), 0, 255)); }

// The table is filled before main so that viewers can read it at any time.
const bool HeatColorTableReady = (InitHeatColorTable(), true);

}  // namespace

void HSLToRGBBytes(float H, float S, float L, uint8_t& R, uint8_t& G, uint8_t& B) {
  if (S <= 0) {
    R = G = B = RoundByte((long double)L * 2.55);
    return;
  }
  const float l = L / 100, s = S / 100;
  const float t2 = l < 0.5f ? l * (1 + s) : l + s - l * s;
  const float t1 = 2 * l - t2;
  const float h = H / 360, d = t2 - t1;
  auto channel = [&](float t) {
    if (t < 0) t += 1;
    else if (t > 1) t -= 1;
    if (6 * t < 1) return RoundByte((t1 + d * 6 * t) * 255);
    if (2 * t < 1) return RoundByte(t2 * 255);
    if (3 * t < 2) return RoundByte((t1 + d * (TWO_THIRDS - t) * 6) * 255);
    return RoundByte(t1 * 255);
  };
  R = channel(h + ONE_THIRD);
  G = channel(h);
  B = channel(h - ONE_THIRD);
}

void ColorMapToRGB(int32_t Type, float Value, uint8_t& R, uint8_t& G, uint8_t& B) {
  const float v = Value;
  switch (Type) {
    case 0: return HSLToRGBBytes((1 - v) * 240, v * 60 + 40, 50, R, G, B);
    case 1: return HSLToRGBBytes((1 - v) * 240, 100, v * 50, R, G, B);
    case 2: return HSLToRGBBytes((1 - v) * 240, 100, 100 - v * 50, R, G, B);
    case 3: return HSLToRGBBytes(0, 0, (1 - v) * 100, R, G, B);
    case 4: return HSLToRGBBytes(0, 0, v * 100, R, G, B);
    default: return HSLToRGBBytes(float(Type), 100, v * 100, R, G, B);
  }
}

void InitHeatColorTable() {
  float v = 0;
  for (int i = 0; i <= 500 && v <= 1; ++i) {
    THeatColor& c = HeatColorTable[i];
    HSLToRGBBytes((1 - v) * 240, v * 60 + 40, 50, c.R, c.G, c.B);
    v += 0.002f;
  }
}

void TTavikImage::FromMatrix(const TIntegerMatrix& Matrix) {
  const int32_t h = int32_t(Matrix.size()), w = h ? int32_t(Matrix[0].size()) : 0;
  SetSize(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w && x < int32_t(Matrix[y].size()); ++x) {
      const TColor c = Matrix[y][x];
      FRowTable[y][x] = {ColorB(c), ColorG(c), ColorR(c), 255};
    }
}

void TTavikImage::FromMatrix(const TSingleMatrix& Matrix, int32_t ColorMapType) {
  const int32_t h = int32_t(Matrix.size()), w = h ? int32_t(Matrix[0].size()) : 0;
  SetSize(w, h);
  if (!FData) return;
  // Rescaled from its minimum and maximum to 0..1; a flat matrix gives zeros.
  float lo = Matrix[0][0], hi = Matrix[0][0];
  for (const auto& row : Matrix)
    for (float v : row) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  const float range = hi - lo;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w && x < int32_t(Matrix[y].size()); ++x) {
      const float v = range != 0 ? (Matrix[y][x] - lo) / range : 0;
      TColorBGRA& p = FRowTable[y][x];
      ColorMapToRGB(ColorMapType, v, p.R, p.G, p.B);
      p.A = 255;
    }
}
