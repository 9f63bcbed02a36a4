/*
 * Checks vector and matrix arithmetic on inputs whose results can be worked out by hand. Points
 * act as row vectors, so a matrix product applies its left factor first and keeps its translation
 * in the fourth row. Exact comparison serves results free of rounding, while quarter turns and
 * projections go through a tolerance.
 */
#include "geometry/vector.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {
constexpr float HALF_PI = std::numbers::pi_v<float> / 2;

void ExpectNear(TVector3 got, TVector3 want) {
  // HALF_PI is a rounded float whose cosine is about -4e-8, not 0, so exact equality could fail
  // after a quarter turn.
  EXPECT_NEAR(got.X, want.X, 1e-5);
  EXPECT_NEAR(got.Y, want.Y, 1e-5);
  EXPECT_NEAR(got.Z, want.Z, 1e-5);
}
// The projection checks need Transform to divide by w: with near 1 and far 100, z = 100 gives
// 10000/99 - 100/99 = 100, and 100 / w = 1.
float Depth(float z, const TMatrix4& m) { return TVector3{0, 0, z}.Transform(m).Z; }
}  // namespace

TEST(Vector, Basics) {
  EXPECT_EQ(TVector2{}.Normalize(), TVector2{});
  const TVector2 n = TVector2{3, 4}.Normalize();
  EXPECT_FLOAT_EQ(n.X, 0.6f);
  EXPECT_FLOAT_EQ(n.Y, 0.8f);
  // Truncation is toward zero: -1.7 gives -1, where rounding or flooring would give -2.
  EXPECT_EQ((TVector2{-1.7f, 2.9f}.ToPoint()), Point(-1, 2));
  const TVector2 r = TVector2{1, 0}.Rotate(HALF_PI, 0, 0);
  EXPECT_NEAR(r.X, 0, 1e-6);
  EXPECT_NEAR(r.Y, 1, 1e-6);
  EXPECT_EQ(UNIT_X.Cross(UNIT_Y), UNIT_Z);
  EXPECT_EQ((10 - TVector2{1, 2}), (TVector2{9, 8}));
  EXPECT_EQ((1 / TVector2{2, 4}), (TVector2{0.5f, 0.25f}));
  EXPECT_EQ(Mean(TVector2Array{{0, 0}, {2, 4}}), (TVector2{1, 2}));
  EXPECT_EQ(Mean(TVector3Array{}), TVector3{});
}

TEST(Matrix4, Transforms) {
  const TVector3 v{1, 2, 3};
  EXPECT_EQ(v.Transform(TMatrix4::Translation({10, 20, 30})), (TVector3{11, 22, 33}));
  EXPECT_EQ(v.Transform(IDENTITY), v);
  ExpectNear(UNIT_X.Transform(TMatrix4::RotationZ(HALF_PI)), UNIT_Y);
  ExpectNear(UNIT_X.Transform(TMatrix4::RotationY(HALF_PI)), UNIT_Z);
  ExpectNear(UNIT_Y.Transform(TMatrix4::RotationX(HALF_PI)), UNIT_Z);
  EXPECT_EQ(TMatrix4::RotationQuaternion(0, 0, 0, 1), IDENTITY);
  EXPECT_EQ(TMatrix4::RotationYawPitchRoll(0, 0, 0), IDENTITY);
}

TEST(Matrix4, Products) {
  const TMatrix4 m = TMatrix4::RotationZ(0.3f) * TMatrix4::Translation({1, 2, 3});
  EXPECT_EQ(IDENTITY * m, m);
  const TMatrix4 d = m * 2;
  // The scalar multiplies the homogeneous 1 in M44 as well as the translation's 1 in M41.
  EXPECT_FLOAT_EQ(d.M44, 2);
  EXPECT_FLOAT_EQ(d.M41, 2);
  // Products compose left to right: rotate first, then translate.
  ExpectNear(UNIT_X.Transform(TMatrix4::RotationZ(HALF_PI) * TMatrix4::Translation({5, 0, 0})), TVector3{5, 1, 0});
}

TEST(Matrix4, ViewAndProjection) {
  // Looking down +Z from the origin leaves points where they are.
  const TMatrix4 view = TMatrix4::LookAtLH({0, 0, 0}, {0, 0, 1}, UNIT_Y);
  ExpectNear(TVector3{1, 2, 3}.Transform(view), TVector3{1, 2, 3});
  const TMatrix4 rh = TMatrix4::LookAtRH({0, 0, 5}, {0, 0, 0}, UNIT_Y);
  // A right-handed view looks down -Z: what lies ahead has a negative depth.
  ExpectNear(TVector3{0, 0, 0}.Transform(rh), TVector3{0, 0, -5});
  // The near plane maps to depth 0 and the far plane to depth 1.
  const TMatrix4 p = TMatrix4::PerspectiveFovLH(HALF_PI, 1, 1, 100);
  EXPECT_NEAR(Depth(1, p), 0, 1e-5);
  EXPECT_NEAR(Depth(100, p), 1, 1e-5);
  const TMatrix4 prh = TMatrix4::PerspectiveFovRH(HALF_PI, 1, 1, 100);
  EXPECT_NEAR(Depth(-1, prh), 0, 1e-5);
  EXPECT_NEAR(Depth(-100, prh), 1, 1e-5);
}
