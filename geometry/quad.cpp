/*
 * Works with four-cornered shapes whose corners go round in the order Top, Right, Bottom, Left.
 * Side lengths, random points and the orderings by side or area measure two adjacent sides and so
 * treat opposite ones as equal. Random points are drawn in an upright rectangle of the same size
 * round the corner mean and then turned into place. The sorts compute one weight per quad and
 * leave the ordering to WeightedSort.
 */
#include "geometry/quad.h"

#include <algorithm>
#include <cmath>

#include "geometry/planar.h"
#include "geometry/polygon.h"
#include "geometry/random.h"
#include "geometry/weighted_sort.h"

namespace {

double Hypot(TPoint a, TPoint b) {
  const long double dx = static_cast<long double>(a.X) - b.X, dy = static_cast<long double>(a.Y) - b.Y;
  return static_cast<double>(std::sqrt(dx * dx + dy * dy));
}

double SideA(const TQuad& q) { return Hypot(q.Left, q.Bottom); }
double SideB(const TQuad& q) { return Hypot(q.Left, q.Top); }

template <class Weight, class Fn>
TQuadArray SortByKey(const TQuadArray& quads, bool lowToHigh, Fn key) {
  std::vector<Weight> weights(quads.size());
  for (size_t i = 0; i < quads.size(); ++i) weights[i] = key(quads[i]);
  return WeightedSort(quads, std::move(weights), lowToHigh);
}

// A rotated-rectangle frame: angle, extents around the corner mean.
struct TQuadFrame {
  long double Theta;
  // Ax to Bx spans the side Left-Top along X and Ay to By the side Left-Bottom along Y, both
  // before the turn by Theta.
  double Ax, Bx, Ay, By;
};

TQuadFrame Frame(const TQuad& q) {
  // Theta is the direction from Top to Left. Corners (0, 0), (10, 0), (10, 4), (0, 4) give 90
  // degrees, w = 4, h = 10 and mean (5, 2), so the frame covers X 3 to 7 and Y -3 to 7 and turns
  // back onto the quad.
  const long double theta = std::atan2(static_cast<long double>(q.Left.Y) - q.Top.Y, static_cast<long double>(q.Left.X) - q.Top.X);
  const double w = SideB(q), h = SideA(q);
  const double mx = (double(q.Top.X) + q.Right.X + q.Bottom.X + q.Left.X) * 0.25;
  const double my = (double(q.Top.Y) + q.Right.Y + q.Bottom.Y + q.Left.Y) * 0.25;
  return {theta, mx - w * 0.5, mx + w * 0.5, my - h * 0.5, my + h * 0.5};
}

// Turns (X, Y) about the frame's centre, moved by up to a pixel each way by u, v.
TPoint TurnInFrame(const TQuadFrame& f, double u, double v, TPoint p) {
  const TPoint centre{RoundToInt32(u * 2 - 1 + (f.Ax + f.Bx) * 0.5), RoundToInt32(v * 2 - 1 + (f.Ay + f.By) * 0.5)};
  return p.Rotate(static_cast<double>(f.Theta), centre);
}

}  // namespace

bool TQuad::Contains(TPoint P) const {
  // The diagonal Top-Bottom splits the quad into two triangles, and a point in either one counts.
  return PointInTriangle(P, Top, Bottom, Right) || PointInTriangle(P, Top, Left, Bottom);
}

TBox TQuad::Bounds() const {
  return {std::min({Top.X, Right.X, Bottom.X, Left.X}), std::min({Top.Y, Right.Y, Bottom.Y, Left.Y}),
          std::max({Top.X, Right.X, Bottom.X, Left.X}), std::max({Top.Y, Right.Y, Bottom.Y, Left.Y})};
}

int32_t TQuad::ShortSideLen() const { return RoundToInt32(std::min(SideA(*this), SideB(*this))); }
int32_t TQuad::LongSideLen() const { return RoundToInt32(std::max(SideA(*this), SideB(*this))); }

TQuad TQuad::Normalize() const {
  const TPoint c[4] = {Top, Right, Bottom, Left};
  // The corner with the least Y becomes Top, the leftmost one on equal heights; the others follow
  // in their old cyclic order, so the winding stays the same.
  int k = 0;
  for (int i = 1; i < 4; ++i)
    if (c[i].Y < c[k].Y || (c[i].Y == c[k].Y && c[i].X < c[k].X)) k = i;
  return {c[k], c[(k + 1) % 4], c[(k + 2) % 4], c[(k + 3) % 4]};
}

TPoint TQuad::Mean() const {
  return {static_cast<int32_t>((int64_t{Top.X} + Right.X + Bottom.X + Left.X) / 4),
          static_cast<int32_t>((int64_t{Top.Y} + Right.Y + Bottom.Y + Left.Y) / 4)};
}

TQuad TQuad::Rotate(double Angle) const {
  const TPoint m = Mean();
  // Turning can make another corner the topmost, hence the Normalize.
  return TQuad{Top.Rotate(Angle, m), Right.Rotate(Angle, m), Bottom.Rotate(Angle, m), Left.Rotate(Angle, m)}.Normalize();
}

TQuad TQuad::Expand(int32_t Amount) const {
  // A positive Amount moves the sides outwards when the corners run clockwise on screen.
  const TPolygon grown = TPolygon{Top, Right, Bottom, Left}.Expand(Amount);
  return {grown[0], grown[1], grown[2], grown[3]};
}

TPoint TQuad::NearestEdge(TPoint P) const {
  const std::array<TPoint, 2> edges[] = {{Top, Left}, {Left, Bottom}, {Bottom, Right}, {Right, Top}};
  return NearestOnEdges(P, edges);
}

TPoint TQuad::RandomPoint() const {
  const TQuadFrame f = Frame(*this);
  // Both shifts are drawn before the coordinates and in separate statements, which fixes the order
  // of the random draws; as arguments of one call they could be evaluated in either order.
  const double u = ::Random();
  const double v = ::Random();
  // The ranges stop 2 pixels short of each side, which leaves room for rounding and for the
  // centre's shift of up to a pixel.
  const int32_t x = RandomRange(RoundToInt32(f.Ax) + 2, RoundToInt32(f.Bx) - 2);
  const int32_t y = RandomRange(RoundToInt32(f.Ay) + 2, RoundToInt32(f.By) - 2);
  return TurnInFrame(f, u, v, {x, y});
}

TPoint TQuad::RandomPointCenter() const {
  const TQuadFrame f = Frame(*this);
  const double u = ::Random();
  const double v = ::Random();
  const int32_t x = RoundToInt32(RandomMean(f.Ax + 1, f.Bx - 1));
  const int32_t y = RoundToInt32(RandomMean(f.Ay + 1, f.By - 1));
  return TurnInFrame(f, u, v, {x, y});
}

TPointArray Means(const TQuadArray& Quads) {
  TPointArray result(Quads.size());
  for (size_t i = 0; i < Quads.size(); ++i) result[i] = Quads[i].Mean();
  return result;
}

TQuadArray Offset(const TQuadArray& Quads, TPoint P) {
  TQuadArray result(Quads.size());
  for (size_t i = 0; i < Quads.size(); ++i) {
    const TQuad& q = Quads[i];
    result[i] = {q.Top + P, q.Right + P, q.Bottom + P, q.Left + P};
  }
  return result;
}

TQuadArray Expand(const TQuadArray& Quads, int32_t SizeMod) {
  TQuadArray result(Quads.size());
  for (size_t i = 0; i < Quads.size(); ++i) result[i] = Quads[i].Expand(SizeMod);
  return result;
}

int32_t ContainsPoint(const TQuadArray& Quads, TPoint P) {
  // The lowest index wins where quads overlap, and -1 means that none holds P.
  for (size_t i = 0; i < Quads.size(); ++i)
    if (Quads[i].Contains(P)) return static_cast<int32_t>(i);
  return -1;
}

TQuadArray SortFrom(const TQuadArray& Quads, TPoint From) {
  return SortByKey<double>(Quads, true, [From](const TQuad& q) {
    const TPoint m = q.Mean();
    const double dx = double(m.X) - From.X, dy = double(m.Y) - From.Y;
    // Narrowed to float, so distances that differ only beyond float precision weigh the same.
    return static_cast<double>(static_cast<float>(std::sqrt(dx * dx + dy * dy)));
  });
}

TQuadArray SortByShortSide(const TQuadArray& Quads, bool LowToHigh) {
  return SortByKey<int32_t>(Quads, LowToHigh, [](const TQuad& q) { return q.ShortSideLen(); });
}

TQuadArray SortByLongSide(const TQuadArray& Quads, bool LowToHigh) {
  return SortByKey<int32_t>(Quads, LowToHigh, [](const TQuad& q) { return q.LongSideLen(); });
}

TQuadArray SortByArea(const TQuadArray& Quads, bool LowToHigh) {
  return SortByKey<int32_t>(Quads, LowToHigh, [](const TQuad& q) {
    const float d1 = static_cast<float>(Hypot(q.Bottom, q.Right)), d2 = static_cast<float>(Hypot(q.Bottom, q.Left));
    // The sides are rounded before they are multiplied: 10.4 by 4.6 weighs 10 * 5 = 50, not 47.84.
    // The product is unsigned because overflow then wraps instead of being undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(RoundToInt32(d1)) * static_cast<uint32_t>(RoundToInt32(d2)));
  });
}
