// Colour searches on pixel buffers and on targets: find every pixel within a
// tolerance, count them with an optional early stop, build a match matrix,
// read colours at points or over an area, find colour edges and measure
// brightness.
//
// A buffer form works on Buffer (the area's top-left pixel) with BufferWidth
// pixels per underlying row; pixel (x, y) of the area is
// Buffer[y * BufferWidth + x]. A target form reads a box of the target,
// splits its rows over the finder pool where the search allows it, joins the
// bands in order and returns target coordinates. Tolerances are percentages
// of the colour space's largest distance; a space outside the seven raises
// "MACRO_FINDCOLORS: Formula invalid!", and all weights zero finds nothing.
#pragma once

#include <cstdint>

#include "core/threading.h"
#include "geometry/box.h"
#include "geometry/matrix.h"
#include "geometry/point.h"
#include "image/colormath.h"
#include "image/colormath_distance.h"

class TTavikTarget;

enum class ETavikTargetBrightnessAlgo : int32_t { MEAN, MIN, MAX };

// ---- Buffer forms ----

TPointArray FindColorsOnBuffer(EColorSpace ColorSpace, TColor Color, const TChannelMultipliers& Multipliers,
                               const TColorBGRA* Buffer, int32_t BufferWidth, float Tolerance, int32_t SearchWidth,
                               int32_t SearchHeight, int32_t OffsetX, int32_t OffsetY);
// Adds the matching pixels to Counter.Count; stops after a row once a limit
// (Limit >= 1) is reached, so the count may pass it. Returns the pixels it
// counted itself.
int32_t CountColorsOnBuffer(TLimitCounter& Counter, EColorSpace ColorSpace, TColor Color,
                            const TChannelMultipliers& Multipliers, const TColorBGRA* Buffer, int32_t BufferWidth,
                            float Tolerance, int32_t SearchWidth, int32_t SearchHeight);
// SearchHeight rows of SearchWidth values 1 - P, P the distance in percent:
// 1 for the exact colour, -99 for the farthest.
TSingleMatrix MatchColorsOnBuffer(EColorSpace ColorSpace, TColor Color, const TChannelMultipliers& Multipliers,
                                  const TColorBGRA* Buffer, int32_t BufferWidth, int32_t SearchWidth,
                                  int32_t SearchHeight);
// The colours at Points + Offset; points outside Width x Height are dropped.
TColorArray GetColorsOnBuffer(const TPointArray& Points, TPoint Offset, const TColorBGRA* Buffer, int32_t BufferWidth,
                              int32_t Width, int32_t Height);
TIntegerMatrix GetColorsMatrixOnBuffer(const TColorBGRA* Buffer, int32_t BufferWidth, int32_t Width, int32_t Height);
// Points (area coordinates) whose right or lower neighbour differs by more
// than MinDiff percent; the last row and column are never reported.
TPointArray FindEdgesOnBuffer(const TColorBGRA* Buffer, int32_t BufferWidth, int32_t Width, int32_t Height,
                              EColorSpace ColorSpace, float MinDiff, const TChannelMultipliers& Multipliers);
// Grey level Round(0.299 R + 0.587 G + 0.114 B): the mean (truncated), the
// smallest or the largest; 0 for an empty area or another Algo.
int32_t GetBrightnessOnBuffer(ETavikTargetBrightnessAlgo Algo, const TColorBGRA* Buffer, int32_t BufferWidth,
                              int32_t Width, int32_t Height);

// ---- Target forms ----

TPointArray FindColorsOnTarget(TTavikTarget& Target, TBox Bounds, EColorSpace ColorSpace, TColor Color, float Tolerance,
                               const TChannelMultipliers& Multipliers);
// Limit < 1: no limit.
int32_t CountColorsOnTarget(TTavikTarget& Target, TBox Bounds, EColorSpace ColorSpace, TColor Color,
                            const TChannelMultipliers& Multipliers, float Tolerance, int32_t Limit);
TSingleMatrix MatchColorsOnTarget(TTavikTarget& Target, TBox Bounds, EColorSpace ColorSpace, TColor Color,
                                  const TChannelMultipliers& Multipliers);
// -1 when the point cannot be read.
TColor GetColorOnTarget(TTavikTarget& Target, TPoint P);
TColorArray GetColorsOnTarget(TTavikTarget& Target, const TPointArray& Points);
TIntegerMatrix GetColorsMatrixOnTarget(TTavikTarget& Target, TBox Bounds);
// Points relative to the resolved box's top-left corner.
TPointArray FindEdgesOnTarget(TTavikTarget& Target, TBox Bounds, EColorSpace ColorSpace,
                              const TChannelMultipliers& Multipliers, float MinDiff);
// 0 when the box has no pixels.
int32_t GetBrightnessOnTarget(TTavikTarget& Target, ETavikTargetBrightnessAlgo Algo, TBox Bounds);
