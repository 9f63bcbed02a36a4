#include "geometry/circle.h"

#include <cmath>
#include <numbers>

#include "geometry/random.h"

double TCircle::Circumference() const { return Radius * 2 * std::numbers::pi; }

double TCircle::Area() const {
  return static_cast<int32_t>(static_cast<uint32_t>(Radius) * static_cast<uint32_t>(Radius)) * std::numbers::pi;
}

bool TCircle::Contains(TPoint P) const {
  const double dx = double(P.X) - X, dy = double(P.Y) - Y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy)) <= Radius;
}

TPoint TCircle::PointAtDegrees(double Degrees) const {
  const long double theta = Degrees * std::numbers::pi_v<long double> / 180 - std::numbers::pi_v<long double> / 2;
  return {static_cast<int32_t>(X + Round(static_cast<double>(std::cos(theta) * Radius))),
          static_cast<int32_t>(Y + Round(static_cast<double>(std::sin(theta) * Radius)))};
}

namespace {

TPoint PointOnDisc(const TCircle& c, double r) {
  const double theta = ::Random() * 2 * std::numbers::pi;
  return {static_cast<int32_t>(c.X + Round(r * std::cos(theta))), static_cast<int32_t>(c.Y + Round(r * std::sin(theta)))};
}

}  // namespace

TPoint TCircle::RandomPoint() const {
  const double r = std::floor(std::sqrt(::Random()) * Radius);
  return PointOnDisc(*this, r);
}

TPoint TCircle::RandomPointCenter() const {
  const double r = std::floor(std::sqrt(RandomLeft(0.0, 1.0)) * Radius);
  return PointOnDisc(*this, r);
}
