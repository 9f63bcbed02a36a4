#include "bindings/geometry_values.h"
#include "bindings/imports.h"
#include "geometry/vector.h"

namespace {

static_assert(sizeof(TVector2) == 8 && sizeof(TVector3) == 12 && offsetof(TVector3, Z) == 8);
static_assert(sizeof(TMatrix4) == 64 && offsetof(TMatrix4, M12) == 4 && offsetof(TMatrix4, M21) == 16 &&
              offsetof(TMatrix4, M44) == 60);

// The predefined values scripts see, in storage of this unit: scripts may
// assign to them, so they cannot be the geometry's constants themselves.
TMatrix4 Identity = IDENTITY;
TVector3 UnitX = UNIT_X, UnitY = UNIT_Y, UnitZ = UNIT_Z;

// Component-wise quotients, which the vector types do not define.
TVector2 Quotient(TVector2 l, TVector2 r) { return {l.X / r.X, l.Y / r.Y}; }
TVector3 Quotient(TVector3 l, TVector3 r) { return {l.X / r.X, l.Y / r.Y, l.Z / r.Z}; }

// Operators of a vector type V with another V and with a Single on either
// side, each bound to a wrapper of its own.
#define TAVIK_VECTOR_OPERATORS(V)                                                                                  \
  Func<"operator * (Left, Right: " #V "): " #V ";", [](V l, V r) { return l * r; }>(),                            \
      Func<"operator * (Left: " #V "; Right: Single): " #V ";", [](V l, float r) { return l * r; }>(),             \
      Func<"operator + (Left, Right: " #V "): " #V ";", [](V l, V r) { return l + r; }>(),                         \
      Func<"operator + (Left: " #V "; Right: Single): " #V ";", [](V l, float r) { return l + r; }>(),             \
      Func<"operator - (Left, Right: " #V "): " #V ";", [](V l, V r) { return l - r; }>(),                         \
      Func<"operator - (Left: " #V "; Right: Single): " #V ";", [](V l, float r) { return l - r; }>(),             \
      Func<"operator - (Left: Single; Right: " #V "): " #V ";", [](float l, V r) { return l - r; }>(),             \
      Func<"operator / (Left, Right: " #V "): " #V ";", [](V l, V r) { return Quotient(l, r); }>(),                         \
      Func<"operator / (Left: " #V "; Right: Single): " #V ";", [](V l, float r) { return l / r; }>(),             \
      Func<"operator / (Left: Single; Right: " #V "): " #V ";", [](float l, V r) { return l / r; }>()

}  // namespace

void ImportVector(TTavikScript& script) {
  using TV2A = const TVector2Array&;
  using TV3A = const TVector3Array&;
  static constexpr TDeclaration table[] = {
      Type<TMatrix4>("TMatrix4",
                     "record M11, M12, M13, M14, M21, M22, M23, M24, M31, M32, M33, M34, M41, M42, M43, M44: Single; end;"),
      Variable("IDENTITY", "TMatrix4", &Identity),
      Type<TVector2>("TVector2", "record X,Y: Single; end;"),
      Type<TVector3>("TVector3", "record X,Y,Z: Single; end;"),
      Variable("UNIT_X", "TVector3", &UnitX),
      Variable("UNIT_Y", "TVector3", &UnitY),
      Variable("UNIT_Z", "TVector3", &UnitZ),
      Type("TVector2Array", "array of TVector2;"),
      Type("TVector3Array", "array of TVector3;"),

      Func<"function TVector2.ToPoint: TPoint;", [](TVector2 v) { return v.ToPoint(); }>(),
      Func<"function TVector2.ToVec3(Z: Single): TVector3;", [](TVector2 v, float z) { return v.ToVec3(z); }>(),
      Func<"function TVector2.Magnitude(): Single;", [](TVector2 v) { return v.Magnitude(); }>(),
      Func<"function TVector2.Distance(Other: TVector2): Single;", [](TVector2 v, TVector2 o) { return v.Distance(o); }>(),
      Func<"function TVector2.SqDistance(Other: TVector2): Single;", [](TVector2 v, TVector2 o) { return v.SqDistance(o); }>(),
      Func<"function TVector2.Cross(Other: TVector2): Single;", [](TVector2 v, TVector2 o) { return v.Cross(o); }>(),
      Func<"function TVector2.Dot(Other: TVector2): Single;", [](TVector2 v, TVector2 o) { return v.Dot(o); }>(),
      Func<"function TVector2.Normalize: TVector2;", [](TVector2 v) { return v.Normalize(); }>(),
      Func<"function TVector2.Rotate(Angle:Single; Mx,My:Single): TVector2;",
           [](TVector2 v, float a, float mx, float my) { return v.Rotate(a, mx, my); }>(),
      TAVIK_VECTOR_OPERATORS(TVector2),

      Func<"function TVector3.ToPoint: TPoint;", [](TVector3 v) { return v.ToPoint(); }>(),
      Func<"function TVector3.ToVec2: TVector2;", [](TVector3 v) { return TVector2{v.X, v.Y}; }>(),
      Func<"function TVector3.Magnitude(): Single;", [](TVector3 v) { return v.Magnitude(); }>(),
      Func<"function TVector3.Distance(Other: TVector3): Single;", [](TVector3 v, TVector3 o) { return v.Distance(o); }>(),
      Func<"function TVector3.SqDistance(Other: TVector3): Single;", [](TVector3 v, TVector3 o) { return v.SqDistance(o); }>(),
      Func<"function TVector3.Cross(Other: TVector3): TVector3;", [](TVector3 v, TVector3 o) { return v.Cross(o); }>(),
      Func<"function TVector3.Dot(Other: TVector3): Single;", [](TVector3 v, TVector3 o) { return v.Dot(o); }>(),
      Func<"function TVector3.Normalize: TVector3;", [](TVector3 v) { return v.Normalize(); }>(),
      Func<"function TVector3.Rotate(Angle:Single; Mx,My:Single): TVector3;",
           [](TVector3 v, float a, float mx, float my) { return v.Rotate(a, mx, my); }>(),
      Func<"function TVector3.Transform(Matrix: TMatrix4): TVector3;",
           [](TVector3 v, const TMatrix4& m) { return v.Transform(m); }>(),
      TAVIK_VECTOR_OPERATORS(TVector3),

      Func<"function TVector2Array.Create(Points: TPointArray): TVector2Array; static;", [](const TPointArray& points) {
        TVector2Array vectors;
        vectors.reserve(points.size());
        for (TPoint p : points) vectors.push_back({float(p.X), float(p.Y)});
        return vectors;
      }>(),
      Func<"function TVector2Array.ToPoints: TPointArray;", [](TV2A a) { return ToPoints(a); }>(),
      Func<"function TVector2Array.Offset(Vec: TVector2): TVector2Array;", [](TV2A a, TVector2 v) { return Offset(a, v); }>(),
      Func<"function TVector2Array.Mean: TVector2;", [](TV2A a) { return Mean(a); }>(),
      Func<"function TVector2Array.Rotate(Angle: Single; X,Y: Single): TVector2Array;",
           [](TV2A a, float angle, float x, float y) { return Rotate(a, angle, x, y); }>(),
      Func<"function TVector3Array.Create(Points: TPointArray; Z: Single = 0): TVector3Array; static;",
           [](const TPointArray& points, float z) { return CreateVector3Array(points, z); }>(),
      Func<"function TVector3Array.ToPoints: TPointArray;", [](TV3A a) { return ToPoints(a); }>(),
      Func<"function TVector3Array.Offset(Vec: TVector3): TVector3Array;", [](TV3A a, TVector3 v) { return Offset(a, v); }>(),
      Func<"function TVector3Array.Mean: TVector3;", [](TV3A a) { return Mean(a); }>(),
      Func<"function TVector3Array.Rotate(Angle: Single; X,Y: Single): TVector3Array;",
           [](TV3A a, float angle, float x, float y) { return Rotate(a, angle, x, y); }>(),

      Func<"function TMatrix4.RotationX(Angle: Single): TMatrix4; static;", [](float a) { return TMatrix4::RotationX(a); }>(),
      Func<"function TMatrix4.RotationY(Angle: Single): TMatrix4; static;", [](float a) { return TMatrix4::RotationY(a); }>(),
      Func<"function TMatrix4.RotationZ(Angle: Single): TMatrix4; static;", [](float a) { return TMatrix4::RotationZ(a); }>(),
      Func<"function TMatrix4.Translation(value: TVector3): TMatrix4; static;",
           [](TVector3 v) { return TMatrix4::Translation(v); }>(),
      Func<"function TMatrix4.LookAtLH(eye, target, up: TVector3): TMatrix4; static;",
           [](TVector3 e, TVector3 t, TVector3 u) { return TMatrix4::LookAtLH(e, t, u); }>(),
      Func<"function TMatrix4.LookAtRH(eye, target, up: TVector3): TMatrix4; static;",
           [](TVector3 e, TVector3 t, TVector3 u) { return TMatrix4::LookAtRH(e, t, u); }>(),
      Func<"function TMatrix4.PerspectiveFovLH(fov, aspect, znear, zfar: Single): TMatrix4; static;",
           [](float f, float a, float n, float z) { return TMatrix4::PerspectiveFovLH(f, a, n, z); }>(),
      Func<"function TMatrix4.PerspectiveFovRH(fov, aspect, znear, zfar: Single): TMatrix4; static;",
           [](float f, float a, float n, float z) { return TMatrix4::PerspectiveFovRH(f, a, n, z); }>(),
      Func<"function TMatrix4.RotationQuaternion(x,y,z,w: Single): TMatrix4; static;",
           [](float x, float y, float z, float w) { return TMatrix4::RotationQuaternion(x, y, z, w); }>(),
      Func<"function TMatrix4.RotationYawPitchRoll(yaw, pitch, roll: Single): TMatrix4; static;",
           [](float y, float p, float r) { return TMatrix4::RotationYawPitchRoll(y, p, r); }>(),
      Func<"operator * (Left, Right: TMatrix4): TMatrix4;", [](const TMatrix4& l, const TMatrix4& r) { return l * r; }>(),
      Func<"operator * (Left: TMatrix4; Right: Single): TMatrix4;", [](const TMatrix4& l, float r) { return l * r; }>(),
  };
  Declare(script, table);
}
