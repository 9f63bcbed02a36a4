#include "geometry/vector.h"

#include <array>
#include <bit>
#include <cmath>
#include <functional>

namespace {

TVector2 Zip(TVector2 a, TVector2 b, auto f) { return {f(a.X, b.X), f(a.Y, b.Y)}; }
TVector3 Zip(TVector3 a, TVector3 b, auto f) { return {f(a.X, b.X), f(a.Y, b.Y), f(a.Z, b.Z)}; }

template <class V>
V Splat(float s);
template <>
TVector2 Splat<TVector2>(float s) { return {s, s}; }
template <>
TVector3 Splat<TVector3>(float s) { return {s, s, s}; }

void SinCos(float angle, float& s, float& c) {
  s = std::sin(angle);
  c = std::cos(angle);
}

TMatrix4 ZeroMatrix() {
  TMatrix4 m;
  m.M11 = m.M22 = m.M33 = m.M44 = 0;
  return m;
}

TMatrix4 LookAt(TVector3 zaxis, TVector3 eye, TVector3 up) {
  const TVector3 xaxis = up.Cross(zaxis).Normalize();
  const TVector3 yaxis = zaxis.Cross(xaxis);
  TMatrix4 m;
  m.M11 = xaxis.X, m.M21 = xaxis.Y, m.M31 = xaxis.Z;
  m.M12 = yaxis.X, m.M22 = yaxis.Y, m.M32 = yaxis.Z;
  m.M13 = zaxis.X, m.M23 = zaxis.Y, m.M33 = zaxis.Z;
  m.M41 = -xaxis.Dot(eye), m.M42 = -yaxis.Dot(eye), m.M43 = -zaxis.Dot(eye);
  return m;
}

TMatrix4 Perspective(float fov, float aspect, float q, float m34, float m43) {
  const float yscale = static_cast<float>(1 / std::tan(static_cast<long double>(fov) * 0.5L));
  TMatrix4 m = ZeroMatrix();
  m.M11 = yscale / aspect;
  m.M22 = yscale;
  m.M33 = q;
  m.M34 = m34;
  m.M43 = m43;
  return m;
}

template <class V>
std::vector<V> MapArray(const std::vector<V>& in, auto f) {
  std::vector<V> out(in.size());
  for (size_t i = 0; i < in.size(); ++i) out[i] = f(in[i]);
  return out;
}

template <class V>
V MeanOf(const std::vector<V>& in) {
  if (in.empty()) return {};
  V sum{};
  for (const V& v : in) sum = sum + v;
  return sum / static_cast<float>(in.size());
}

}  // namespace

#define TAVIK_VECTOR_OPERATORS(V)                                                  \
  V operator+(V l, V r) { return Zip(l, r, std::plus<float>()); }                  \
  V operator-(V l, V r) { return Zip(l, r, std::minus<float>()); }                 \
  V operator*(V l, V r) { return Zip(l, r, std::multiplies<float>()); }            \
  V operator+(V l, float r) { return Zip(l, Splat<V>(r), std::plus<float>()); }    \
  V operator-(V l, float r) { return Zip(l, Splat<V>(r), std::minus<float>()); }   \
  V operator*(V l, float r) { return Zip(l, Splat<V>(r), std::multiplies<float>()); } \
  V operator/(V l, float r) { return Zip(l, Splat<V>(r), std::divides<float>()); } \
  V operator-(float l, V r) { return Zip(Splat<V>(l), r, std::minus<float>()); }   \
  V operator/(float l, V r) { return Zip(Splat<V>(l), r, std::divides<float>()); }
TAVIK_VECTOR_OPERATORS(TVector2)
TAVIK_VECTOR_OPERATORS(TVector3)
#undef TAVIK_VECTOR_OPERATORS

TPoint TVector2::ToPoint() const { return {TruncToInt32(X), TruncToInt32(Y)}; }
TVector3 TVector2::ToVec3(float Z) const { return {X, Y, Z}; }
float TVector2::Magnitude() const { return std::sqrt(X * X + Y * Y); }
float TVector2::Distance(TVector2 Other) const { return std::sqrt(SqDistance(Other)); }
float TVector2::SqDistance(TVector2 Other) const {
  const float dx = X - Other.X, dy = Y - Other.Y;
  return dx * dx + dy * dy;
}
TVector2 TVector2::Normalize() const {
  const float m = Magnitude();
  return m != 0 ? *this * (1 / m) : *this;
}
TVector2 TVector2::Rotate(float Angle, float Mx, float My) const {
  float s, c;
  SinCos(Angle, s, c);
  return {(X - Mx) * c + Mx - (Y - My) * s, (Y - My) * c + ((X - Mx) * s + My)};
}

TPoint TVector3::ToPoint() const { return {TruncToInt32(X), TruncToInt32(Y)}; }
float TVector3::Magnitude() const { return std::sqrt(X * X + Y * Y + Z * Z); }
float TVector3::Distance(TVector3 Other) const { return std::sqrt(SqDistance(Other)); }
float TVector3::SqDistance(TVector3 Other) const {
  const float dx = X - Other.X, dy = Y - Other.Y, dz = Z - Other.Z;
  return dx * dx + dy * dy + dz * dz;
}
TVector3 TVector3::Normalize() const {
  const float m = Magnitude();
  return m != 0 ? *this * (1 / m) : *this;
}
TVector3 TVector3::Rotate(float Angle, float Mx, float My) const {
  const TVector2 r = ToVec2().Rotate(Angle, Mx, My);
  return {r.X, r.Y, Z};
}
TVector3 TVector3::Transform(const TMatrix4& M) const {
  const float w = 1 / (X * M.M14 + Y * M.M24 + Z * M.M34 + M.M44);
  return {(X * M.M11 + Y * M.M21 + Z * M.M31 + M.M41) * w, (X * M.M12 + Y * M.M22 + Z * M.M32 + M.M42) * w,
          (X * M.M13 + Y * M.M23 + Z * M.M33 + M.M43) * w};
}

TPointArray ToPoints(const TVector2Array& Vectors) {
  TPointArray out(Vectors.size());
  for (size_t i = 0; i < Vectors.size(); ++i) out[i] = Vectors[i].ToPoint();
  return out;
}
TPointArray ToPoints(const TVector3Array& Vectors) {
  TPointArray out(Vectors.size());
  for (size_t i = 0; i < Vectors.size(); ++i) out[i] = Vectors[i].ToPoint();
  return out;
}
TVector3Array CreateVector3Array(const TPointArray& Points, float Z) {
  TVector3Array out(Points.size());
  for (size_t i = 0; i < Points.size(); ++i) out[i] = {float(Points[i].X), float(Points[i].Y), Z};
  return out;
}
TVector2Array Offset(const TVector2Array& Vectors, TVector2 Vec) {
  return MapArray(Vectors, [Vec](TVector2 v) { return v + Vec; });
}
TVector3Array Offset(const TVector3Array& Vectors, TVector3 Vec) {
  return MapArray(Vectors, [Vec](TVector3 v) { return v + Vec; });
}
TVector2 Mean(const TVector2Array& Vectors) { return MeanOf(Vectors); }
TVector3 Mean(const TVector3Array& Vectors) { return MeanOf(Vectors); }
TVector2Array Rotate(const TVector2Array& Vectors, float Angle, float X, float Y) {
  return MapArray(Vectors, [=](TVector2 v) { return v.Rotate(Angle, X, Y); });
}
TVector3Array Rotate(const TVector3Array& Vectors, float Angle, float X, float Y) {
  return MapArray(Vectors, [=](TVector3 v) { return v.Rotate(Angle, X, Y); });
}

TMatrix4 TMatrix4::RotationX(float Angle) {
  float s, c;
  SinCos(Angle, s, c);
  TMatrix4 m;
  m.M22 = c, m.M23 = s, m.M32 = -s, m.M33 = c;
  return m;
}
TMatrix4 TMatrix4::RotationY(float Angle) {
  float s, c;
  SinCos(Angle, s, c);
  TMatrix4 m;
  m.M11 = c, m.M13 = s, m.M31 = -s, m.M33 = c;
  return m;
}
TMatrix4 TMatrix4::RotationZ(float Angle) {
  float s, c;
  SinCos(Angle, s, c);
  TMatrix4 m;
  m.M11 = c, m.M12 = s, m.M21 = -s, m.M22 = c;
  return m;
}
TMatrix4 TMatrix4::Translation(TVector3 Value) {
  TMatrix4 m;
  m.M41 = Value.X, m.M42 = Value.Y, m.M43 = Value.Z;
  return m;
}
TMatrix4 TMatrix4::LookAtLH(TVector3 Eye, TVector3 Target, TVector3 Up) {
  return LookAt((Target - Eye).Normalize(), Eye, Up);
}
TMatrix4 TMatrix4::LookAtRH(TVector3 Eye, TVector3 Target, TVector3 Up) {
  return LookAt((Eye - Target).Normalize(), Eye, Up);
}
TMatrix4 TMatrix4::PerspectiveFovLH(float Fov, float Aspect, float ZNear, float ZFar) {
  const float q = ZFar / (ZFar - ZNear);
  return Perspective(Fov, Aspect, q, 1, -q * ZNear);
}
TMatrix4 TMatrix4::PerspectiveFovRH(float Fov, float Aspect, float ZNear, float ZFar) {
  const float q = ZFar / (ZNear - ZFar);
  return Perspective(Fov, Aspect, q, -1, q * ZNear);
}
TMatrix4 TMatrix4::RotationQuaternion(float x, float y, float z, float w) {
  TMatrix4 m;
  m.M11 = 1 - 2 * (y * y + z * z), m.M12 = 2 * (x * y + z * w), m.M13 = 2 * (z * x - y * w);
  m.M21 = 2 * (x * y - z * w), m.M22 = 1 - 2 * (z * z + x * x), m.M23 = 2 * (y * z + x * w);
  m.M31 = 2 * (z * x + y * w), m.M32 = 2 * (y * z - x * w), m.M33 = 1 - 2 * (y * y + x * x);
  return m;
}
TMatrix4 TMatrix4::RotationYawPitchRoll(float Yaw, float Pitch, float Roll) {
  float sy, cy, sp, cp, sr, cr;
  SinCos(Yaw * 0.5f, sy, cy);
  SinCos(Pitch * 0.5f, sp, cp);
  SinCos(Roll * 0.5f, sr, cr);
  return RotationQuaternion(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
                            cy * cp * cr + sy * sp * sr);
}

namespace {
// The sixteen entries row by row, as an array (the layout is the same).
using TCells = std::array<float, 16>;
TCells Cells(const TMatrix4& m) { return std::bit_cast<TCells>(m); }
TMatrix4 FromCells(const TCells& c) { return std::bit_cast<TMatrix4>(c); }
}  // namespace

TMatrix4 operator*(const TMatrix4& Left, const TMatrix4& Right) {
  const TCells l = Cells(Left), r = Cells(Right);
  TCells out;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      out[row * 4 + col] = l[row * 4] * r[col] + l[row * 4 + 1] * r[4 + col] + l[row * 4 + 2] * r[8 + col] +
                           l[row * 4 + 3] * r[12 + col];
  return FromCells(out);
}

TMatrix4 operator*(const TMatrix4& Left, float Right) {
  TCells out = Cells(Left);
  for (float& v : out) v *= Right;
  return FromCells(out);
}
