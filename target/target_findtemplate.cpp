// The target's template search: the area captured, then matched.
#include "image/image.h"
#include "target/finders/matchtemplate.h"
#include "target/target.h"

// Captures the area, scores Templ across it and returns the best placement; this function takes no
// lock itself, so the method below wraps it in ImageLock.
TPoint FindTemplateOnTarget(TTavikTarget& Target, const TTavikImage& Templ, float& Match, TBox Bounds) {
  Match = 0;
  std::unique_ptr<TTavikImage> Image;
  if (!Target.CaptureImage(Bounds, Image)) return {-1, -1};
  const TSingleMatrix Scores = MatchTemplate(*Image, Templ, ETMFormula::TM_CCOEFF_NORMED);
  const TPoint P = ArgMax(Scores);
  Match = Scores[P.Y][P.X];
  // Capturing resolved Bounds in place: a best score at (5, 2) in an area starting at (100, 50)
  // becomes (105, 52).
  return {P.X + Bounds.X1, P.Y + Bounds.Y1};
}

TPoint TTavikTarget::FindTemplate(const TTavikImage& Templ, float& Match, TBox Bounds) {
  TTargetLock Lock(ImageLock);
  return FindTemplateOnTarget(*this, Templ, Match, Bounds);
}
