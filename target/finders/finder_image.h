// Image finding: every position of a box where a template image fits, each
// template pixel that is not fully transparent within a colour tolerance
// (percent, in a colour space with channel weights) of the pixel under it.
// A space outside the seven raises "MACRO_FINDCOLORS: Formula invalid!";
// all weights zero, an empty template or one larger than the area find
// nothing.
#pragma once

#include <cstdint>

#include "core/threading.h"
#include "geometry/box.h"
#include "geometry/point.h"
#include "image/colormath_distance.h"

class TTavikImage;
class TTavikTarget;

// Top-left corners in buffer coordinates, row by row; each fit counts on
// Counter, and the scan stops after a candidate row once a limit
// (Limit >= 1) is reached.
TPointArray FindImageOnBuffer(TLimitCounter& Counter, const TTavikImage& Image, EColorSpace ColorSpace,
                              const TChannelMultipliers& Multipliers, const TColorBGRA* Buffer, float Tolerance,
                              int32_t BufferWidth, int32_t SearchWidth, int32_t SearchHeight);

// Target coordinates. MaxToFind >= 0 cuts the result to that many positions
// (0: none), -1 keeps all; bands stop at a row end once the limit is reached.
TPointArray FindImageOnTarget(TTavikTarget& Target, const TTavikImage& Image, TBox Bounds, EColorSpace ColorSpace,
                              float Tolerance, const TChannelMultipliers& Multipliers, int32_t MaxToFind);
