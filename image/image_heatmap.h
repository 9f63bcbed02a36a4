// False-colour pictures of numeric matrices: five HSL colour maps (and a
// single-hue ramp for any other map number) and the 501-entry table of map 0
// that the image viewer colours float matrices with.
#pragma once

#include <array>
#include <cstdint>

struct THeatColor {
  uint8_t B, G, R;
};

// Entry i holds colour map 0 at the value i * 0.002; readers look up
// Round(v * 500) for v in 0..1.
extern std::array<THeatColor, 501> HeatColorTable;

// H in degrees, S and L in percent.
void HSLToRGBBytes(float H, float S, float L, uint8_t& R, uint8_t& G, uint8_t& B);
void ColorMapToRGB(int32_t Type, float Value, uint8_t& R, uint8_t& G, uint8_t& B);
void InitHeatColorTable();
