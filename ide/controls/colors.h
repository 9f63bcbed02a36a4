// TColor ($00BBGGRR) on Qt's side, and the half-way blend the bars and
// dividers draw their lines in.
#pragma once

#include <QColor>

#include "image/colormath.h"

inline QColor ToQColor(TColor C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }

// Each of R, G, B = (a + b) div 2.
inline TColor BlendHalf(TColor A, TColor B) {
  auto half = [&](int shift) { return ((((A >> shift) & 0xFF) + ((B >> shift) & 0xFF)) / 2) << shift; };
  return half(0) | half(8) | half(16);
}
