// The target's finding methods: each takes the image lock and hands the
// target and the area to its finder, also while the finder spreads the rows
// over the finder pool.
#include "image/image.h"
#include "target/finders/finder_dtm.h"
#include "target/finders/finder_image.h"
#include "target/target.h"

namespace {

// Public searches on a target run through here in two layers. The shorter overloads only fill in a
// colour space, multipliers or a limit of one and call a fuller overload; that one takes ImageLock
// and passes the target itself to a finder function, which reads the pixels. The lock lasts until
// the finder has returned, so a search and a FindTemplate or GetImage call on the same target from
// another thread take turns. Searches for a single point take the head of a list.
constexpr TPoint NotFound{-1, -1};

// Turns an empty result into (-1, -1), so callers must test for that point before using it as a
// position.
TPoint FirstOrNone(const TPointArray& points) { return points.empty() ? NotFound : points[0]; }

}  // namespace

TPointArray TTavikTarget::FindColor(TColor Color, float Tolerance, TBox Bounds) {
  // No lock here: the overload called takes it. ColorTolerance bundles the colour and tolerance
  // with the colour space and multipliers that the finder needs.
  return FindColor(ColorTolerance(Color, Tolerance), Bounds);
}

TPointArray TTavikTarget::FindColor(const TColorTolerance& Color, TBox Bounds) {
  TTargetLock lock(ImageLock);
  // Bounds is this method's own copy, so whatever the finder does to it, the caller's box stays as
  // it was.
  return FindColorsOnTarget(*this, Bounds, Color.ColorSpace, Color.Color, Color.Tolerance, Color.Multipliers);
}

int32_t TTavikTarget::CountColor(TColor Color, float Tolerance, TBox Bounds) {
  return CountColor(ColorTolerance(Color, Tolerance), Bounds);
}

int32_t TTavikTarget::CountColor(const TColorTolerance& Color, TBox Bounds) {
  TTargetLock lock(ImageLock);
  // The limit of -1 asks for a full count, where HasColor passes its MinCount. The multipliers
  // come before the tolerance here, the reverse of FindColorsOnTarget.
  return CountColorsOnTarget(*this, Bounds, Color.ColorSpace, Color.Color, Color.Multipliers, Color.Tolerance, -1);
}

bool TTavikTarget::HasColor(TColor Color, float Tolerance, int32_t MinCount, TBox Bounds) {
  return HasColor(ColorTolerance(Color, Tolerance), MinCount, Bounds);
}

bool TTavikTarget::HasColor(const TColorTolerance& Color, int32_t MinCount, TBox Bounds) {
  TTargetLock lock(ImageLock);
  // MinCount is both the finder's limit and the threshold, so a count that ends at the limit still
  // passes: with MinCount 3, stopping at 3 gives 3 >= 3. With MinCount 0, a count of 0 is enough
  // for True.
  return CountColorsOnTarget(*this, Bounds, Color.ColorSpace, Color.Color, Color.Multipliers, Color.Tolerance,
                             MinCount) >= MinCount;
}

TSingleMatrix TTavikTarget::MatchColor(TColor Color, EColorSpace ColorSpace, const TChannelMultipliers& Multipliers,
                                       TBox Bounds) {
  TTargetLock lock(ImageLock);
  return MatchColorsOnTarget(*this, Bounds, ColorSpace, Color, Multipliers);
}

TColor TTavikTarget::GetColor(TPoint P) {
  TTargetLock lock(ImageLock);
  return GetColorOnTarget(*this, P);
}

TColorArray TTavikTarget::GetColors(const TPointArray& Points) {
  TTargetLock lock(ImageLock);
  return GetColorsOnTarget(*this, Points);
}

TIntegerMatrix TTavikTarget::GetColorsMatrix(TBox Bounds) {
  TTargetLock lock(ImageLock);
  return GetColorsMatrixOnTarget(*this, Bounds);
}

TPointArray TTavikTarget::FindEdges(float MinDiff, EColorSpace ColorSpace, const TChannelMultipliers& Multipliers,
                                    TBox Bounds) {
  TTargetLock lock(ImageLock);
  return FindEdgesOnTarget(*this, Bounds, ColorSpace, Multipliers, MinDiff);
}

TPointArray TTavikTarget::FindEdges(float MinDiff, TBox Bounds) {
  return FindEdges(MinDiff, EColorSpace::RGB, DefaultMultipliers, Bounds);
}

int32_t TTavikTarget::GetBrightness(ETavikTargetBrightnessAlgo Algo, TBox Bounds) {
  TTargetLock lock(ImageLock);
  return GetBrightnessOnTarget(*this, Algo, Bounds);
}

TPointArray TTavikTarget::FindImageEx(const TTavikImage& Image, float Tolerance, int32_t MaxToFind, TBox Bounds) {
  return FindImageEx(Image, Tolerance, EColorSpace::RGB, DefaultMultipliers, MaxToFind, Bounds);
}

TPointArray TTavikTarget::FindImageEx(const TTavikImage& Image, float Tolerance, EColorSpace ColorSpace,
                                      const TChannelMultipliers& Multipliers, int32_t MaxToFind, TBox Bounds) {
  TTargetLock lock(ImageLock);
  return FindImageOnTarget(*this, Image, Bounds, ColorSpace, Tolerance, Multipliers, MaxToFind);
}

TPoint TTavikTarget::FindImage(const TTavikImage& Image, float Tolerance, TBox Bounds) {
  // The 1 is MaxToFind: an int cannot convert to EColorSpace, so this picks the overload with
  // default colour settings.
  return FirstOrNone(FindImageEx(Image, Tolerance, 1, Bounds));
}

TPoint TTavikTarget::FindImage(const TTavikImage& Image, float Tolerance, EColorSpace ColorSpace,
                               const TChannelMultipliers& Multipliers, TBox Bounds) {
  return FirstOrNone(FindImageEx(Image, Tolerance, ColorSpace, Multipliers, 1, Bounds));
}

TPointArray TTavikTarget::FindDTMEx(TDTM& DTM, int32_t MaxToFind, TBox Bounds) {
  TTargetLock lock(ImageLock);
  return FindDTMOnTarget(*this, DTM, Bounds, MaxToFind);
}

TPoint TTavikTarget::FindDTM(TDTM& DTM, TBox Bounds) { return FirstOrNone(FindDTMEx(DTM, 1, Bounds)); }

TPointArray TTavikTarget::FindDTMRotatedEx(TDTM& DTM, double StartDegrees, double EndDegrees, double Step,
                                           TDoubleArray& FoundDegrees, int32_t MaxToFind, TBox Bounds) {
  // Emptied before the search, so angles from an earlier call cannot be taken for results of this
  // one, even if the search raises.
  FoundDegrees.clear();
  TTargetLock lock(ImageLock);
  return FindDTMRotatedOnTarget(*this, DTM, Bounds, StartDegrees, EndDegrees, Step, MaxToFind, FoundDegrees);
}

TPoint TTavikTarget::FindDTMRotated(TDTM& DTM, double StartDegrees, double EndDegrees, double Step,
                                    TDoubleArray& FoundDegrees, TBox Bounds) {
  // FoundDegrees is filled by the same limited search, so its angles belong to the returned
  // point's search; on (-1, -1) the caller should not read an angle from it.
  return FirstOrNone(FindDTMRotatedEx(DTM, StartDegrees, EndDegrees, Step, FoundDegrees, 1, Bounds));
}
