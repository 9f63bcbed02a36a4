// DTM search: every origin in a box where each point of a DTM, shifted by the
// origin, finds its colour within its raw RGB tolerance somewhere in the
// square of its area; also over a range of angles, the point offsets turned
// about the origin. Runs on the calling thread; a per-search cache records
// which pixel was compared with which point and whether it matched, so
// overlapping candidates never test a pixel against a point twice.
#pragma once

#include <cstdint>

#include "core/base.h"
#include "core/threading.h"
#include "geometry/box.h"
#include "geometry/point.h"
#include "image/colormath.h"
#include "target/finders/dtm.h"

class TTavikTarget;

// Points are origins + (OffsetX, OffsetY), row by row. An invalid DTM (fewer
// than two points) or one larger than the area finds nothing; DTM.Valid
// normalises the DTM. The search stops after a row of origins once the
// counter's limit (Limit >= 1) is reached.
TPointArray FindDTMOnBuffer(TLimitCounter& Counter, TDTM& DTM, const TColorBGRA* Buffer, int32_t BufferWidth,
                            int32_t SearchWidth, int32_t SearchHeight, int32_t OffsetX, int32_t OffsetY);

// Angles in degrees are tried from the middle of the (normalised) range
// outwards: Middle, Middle + Step, Middle - Step, Middle + 2 Step, ... until
// one leaves the range. FoundDegrees[i] is the angle of the i-th point.
// Raises "FindDTMRotated: Step must be greater than 0, it is %.2f".
TPointArray FindDTMRotatedOnBuffer(TLimitCounter& Counter, const TColorBGRA* Buffer, int32_t BufferWidth,
                                   int32_t SearchWidth, int32_t SearchHeight, double StartDegrees, double EndDegrees,
                                   double Step, TDTM& DTM, TDoubleArray& FoundDegrees, int32_t OffsetX,
                                   int32_t OffsetY);

// Target coordinates; MaxToFind > 0 cuts the result, 0 and -1 keep all.
TPointArray FindDTMOnTarget(TTavikTarget& Target, TDTM& DTM, TBox Bounds, int32_t MaxToFind);
TPointArray FindDTMRotatedOnTarget(TTavikTarget& Target, TDTM& DTM, TBox Bounds, double StartDegrees, double EndDegrees,
                                   double Step, int32_t MaxToFind, TDoubleArray& FoundDegrees);
