// Small shared pieces of the image code: the fast 32-bit fill behind every
// fill and clear, the integral image behind the adaptive thresholds, the one
// alpha-blend rule, the automatic drawing colours and the rotated size.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/box.h"
#include "image/colormath.h"
#include "geometry/matrix.h"

// Writes Value into Count consecutive 32-bit cells; nothing for Count <= 0.
void FillDWord(void* Dest, int64_t Count, uint32_t Value);

inline uint32_t PixelWord(TColorBGRA p) {
  return uint32_t(p.B) | uint32_t(p.G) << 8 | uint32_t(p.R) << 16 | uint32_t(p.A) << 24;
}

// Blends Color onto Pixel with Color.A as the blend alpha. A transparent
// pixel takes the colour as it is; otherwise the channels mix and the alpha
// never falls below the old one.
inline void BlendPixel(TColorBGRA& Pixel, TColorBGRA Color) {
  if (Pixel.A == 0) {
    Pixel = Color;
    return;
  }
  const uint32_t a = Color.A, na = 255 - a;
  Pixel.A = uint8_t(255 - (na * (255u - Pixel.A)) / 255);
  Pixel.R = uint8_t((Pixel.R * na + Color.R * a) / 255);
  Pixel.G = uint8_t((Pixel.G * na + Color.G * a) / 255);
  Pixel.B = uint8_t((Pixel.B * na + Color.B * a) / 255);
}

inline constexpr TColor DistinctColors[20] = {
    0x0000FF, 0x4BB43C, 0x19E1FF, 0xD86343, 0x3182F5, 0xB41E91, 0xF4D442, 0xE632F0, 0x45EFBF, 0xD4BEFA,
    0x909946, 0xFFBEDC, 0x24639A, 0xC8FAFF, 0x000080, 0xC3FFAA, 0x008080, 0xB1D8FF, 0x750000, 0xA9A9A9};

inline TColor GetDistinctColor(int32_t Index) { return DistinctColors[Index % 20]; }

// Sums of the values and of their squares over the rectangle (0,0)..(x,y).
struct TTavikIntegralImageF {
  struct TData {
    double Value = 0;
    double ValueSqr = 0;
  };
  std::vector<std::vector<TData>> Data;

  static TTavikIntegralImageF Create(const TByteMatrix& Matrix);
  // The rectangle must lie inside the grid with X1 <= X2 and Y1 <= Y2.
  void Query(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, double& Sum, double& SumSqr) const;
  double Query(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) const;
};

// Bounding box of the Width x Height rectangle turned by Angle about its
// centre (Width div 2, Height div 2), corners rounded.
TBox GetRotatedSize(int32_t Width, int32_t Height, float Angle);
