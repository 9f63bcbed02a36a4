// Single-precision 2-D and 3-D vectors and 4x4 transform matrices. Points are
// row vectors multiplied on the left (v' = v * M), so translation sits in the
// fourth row and products compose left to right.
#pragma once

#include <vector>

#include "geometry/point.h"

struct TMatrix4;
struct TVector3;

struct TVector2 {
  float X = 0, Y = 0;

  TPoint ToPoint() const;
  TVector3 ToVec3(float Z) const;
  float Magnitude() const;
  float Distance(TVector2 Other) const;
  float SqDistance(TVector2 Other) const;
  float Cross(TVector2 Other) const { return X * Other.Y - Y * Other.X; }
  float Dot(TVector2 Other) const { return X * Other.X + Y * Other.Y; }
  // Unit length; a zero vector stays as it is.
  TVector2 Normalize() const;
  // Turned by Angle radians about (Mx, My), clockwise on screen, unrounded.
  TVector2 Rotate(float Angle, float Mx, float My) const;

  friend bool operator==(TVector2, TVector2) = default;
};

struct TVector3 {
  float X = 0, Y = 0, Z = 0;

  TVector2 ToVec2() const { return {X, Y}; }
  TPoint ToPoint() const;
  float Magnitude() const;
  float Distance(TVector3 Other) const;
  float SqDistance(TVector3 Other) const;
  TVector3 Cross(TVector3 Other) const {
    return {Y * Other.Z - Z * Other.Y, Z * Other.X - X * Other.Z, X * Other.Y - Y * Other.X};
  }
  float Dot(TVector3 Other) const { return X * Other.X + Y * Other.Y + Z * Other.Z; }
  TVector3 Normalize() const;
  // X and Y turned as for TVector2; Z unchanged.
  TVector3 Rotate(float Angle, float Mx, float My) const;
  // Transformed by the matrix with the projective divide.
  TVector3 Transform(const TMatrix4& M) const;

  friend bool operator==(TVector3, TVector3) = default;
};

using TVector2Array = std::vector<TVector2>;
using TVector3Array = std::vector<TVector3>;

// Component-wise operators; a Single on the right applies to each component.
#define TAVIK_VECTOR_OPERATORS(V)                                                  \
  V operator+(V l, V r);                                                           \
  V operator-(V l, V r);                                                           \
  V operator*(V l, V r);                                                           \
  V operator+(V l, float r);                                                       \
  V operator-(V l, float r);                                                       \
  V operator*(V l, float r);                                                       \
  V operator/(V l, float r);                                                       \
  V operator-(float l, V r);                                                       \
  V operator/(float l, V r);
TAVIK_VECTOR_OPERATORS(TVector2)
TAVIK_VECTOR_OPERATORS(TVector3)
#undef TAVIK_VECTOR_OPERATORS

TPointArray ToPoints(const TVector2Array& Vectors);
TPointArray ToPoints(const TVector3Array& Vectors);
TVector3Array CreateVector3Array(const TPointArray& Points, float Z = 0);
TVector2Array Offset(const TVector2Array& Vectors, TVector2 Vec);
TVector3Array Offset(const TVector3Array& Vectors, TVector3 Vec);
// Component sums divided by the count; (0, 0) for an empty array rather than
// the NaN of dividing zero by zero.
TVector2 Mean(const TVector2Array& Vectors);
TVector3 Mean(const TVector3Array& Vectors);
TVector2Array Rotate(const TVector2Array& Vectors, float Angle, float X, float Y);
TVector3Array Rotate(const TVector3Array& Vectors, float Angle, float X, float Y);

struct TMatrix4 {
  float M11 = 1, M12 = 0, M13 = 0, M14 = 0;
  float M21 = 0, M22 = 1, M23 = 0, M24 = 0;
  float M31 = 0, M32 = 0, M33 = 1, M34 = 0;
  float M41 = 0, M42 = 0, M43 = 0, M44 = 1;

  static TMatrix4 RotationX(float Angle);
  static TMatrix4 RotationY(float Angle);
  static TMatrix4 RotationZ(float Angle);
  static TMatrix4 Translation(TVector3 Value);
  static TMatrix4 LookAtLH(TVector3 Eye, TVector3 Target, TVector3 Up);
  static TMatrix4 LookAtRH(TVector3 Eye, TVector3 Target, TVector3 Up);
  static TMatrix4 PerspectiveFovLH(float Fov, float Aspect, float ZNear, float ZFar);
  static TMatrix4 PerspectiveFovRH(float Fov, float Aspect, float ZNear, float ZFar);
  // The quaternion is not normalised first.
  static TMatrix4 RotationQuaternion(float X, float Y, float Z, float W);
  static TMatrix4 RotationYawPitchRoll(float Yaw, float Pitch, float Roll);

  friend bool operator==(const TMatrix4&, const TMatrix4&) = default;
};

TMatrix4 operator*(const TMatrix4& Left, const TMatrix4& Right);
TMatrix4 operator*(const TMatrix4& Left, float Right);

inline constexpr TMatrix4 IDENTITY{};
inline constexpr TVector3 UNIT_X{1, 0, 0};
inline constexpr TVector3 UNIT_Y{0, 1, 0};
inline constexpr TVector3 UNIT_Z{0, 0, 1};
