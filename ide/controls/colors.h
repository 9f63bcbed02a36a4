// TColor ($00BBGGRR) on Qt's side, and the half-way blend the bars and
// dividers draw their lines in.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

#include "image/colormath.h"

inline QColor ToQColor(TColor C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); }

// The pixel of a Qt image as a TColor; 0 outside the image.
inline TColor ColorAt(const QImage& Image, int X, int Y) {
  if (!Image.valid(X, Y)) return 0;
  const QRgb p = Image.pixel(X, Y);
  return TColor(qRed(p)) | TColor(qGreen(p)) << 8 | TColor(qBlue(p)) << 16;
}

// Each of R, G, B = (a + b) div 2.
inline TColor BlendHalf(TColor A, TColor B) {
  auto half = [&](int shift) { return ((((A >> shift) & 0xFF) + ((B >> shift) & 0xFF)) / 2) << shift; };
  return half(0) | half(8) | half(16);
}

// Rounds the rectangle's corners: each corner pixel takes the outside
// colour and its two neighbours the half-way blend, which reads as a
// one-pixel radius.
inline void PaintRoundedCorners(QPainter& Painter, const QRect& R, TColor Outside, TColor Inner) {
  const QColor outside = ToQColor(Outside), blend = ToQColor(BlendHalf(Inner, Outside));
  const int l = R.left(), t = R.top(), r = R.right(), b = R.bottom();
  for (const QPoint& corner : {QPoint(l, t), QPoint(r, t), QPoint(l, b), QPoint(r, b)}) {
    Painter.setPen(outside);
    Painter.drawPoint(corner);
    Painter.setPen(blend);
    Painter.drawPoint(corner.x() == l ? l + 1 : r - 1, corner.y());
    Painter.drawPoint(corner.x(), corner.y() == t ? t + 1 : b - 1);
  }
}
