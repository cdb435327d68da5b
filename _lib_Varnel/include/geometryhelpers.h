// GeometryHelpers: 2D and 3D intersection and distance routines. A missing hit is FALSE together with the
// value kNoHit in every parameter output.
#pragma once
#include "ge_math.h"
#include "ge_types.h"

struct Vector2D
{
  Real x = 0.0, y = 0.0;
  Vector2D() = default;
  Vector2D(Real ax, Real ay) : x(ax), y(ay) {}
};

inline Vector2D operator+(const Vector2D& a, const Vector2D& b)
{
  return Vector2D(a.x + b.x, a.y + b.y);
}
inline Vector2D operator-(const Vector2D& a, const Vector2D& b)
{
  return Vector2D(a.x - b.x, a.y - b.y);
}
inline Vector2D operator*(const Vector2D& a, Real s)
{
  return Vector2D(a.x * s, a.y * s);
}
inline Real Dot2D(const Vector2D& a, const Vector2D& b)
{
  return a.x * b.x + a.y * b.y;
}

// 2D affine map: (x, y) -> c1 * x + c2 * y + t.
struct Affine2D
{
  Vector2D c1, c2, t;
  Vector2D Apply(const Vector2D& p) const { return c1 * p.x + c2 * p.y + t; }
};

class GeometryHelpers
{
public:
  static constexpr Real kNoHit = 1e308;

  // The ray o + t d meets the circle in front of o; near and far ray parameters (both far from inside).
  static Bool IntersectRayCircle2D(const Vector2D& o, const Vector2D& d, const Vector2D& c, Real r, Real& nearT,
                                   Real& farT);
  // p + s u = q + t v; FALSE for parallel lines.
  static Bool IntersectLines2D(const Vector2D& p, const Vector2D& u, const Vector2D& q, const Vector2D& v, Real& s,
                               Real& t);
  // Replaces m by its inverse; a determinant of exactly 0 leaves m unchanged.
  static void InvertAffine2D(Affine2D& m, Real det);
  static Real CotangentOfAngle(const Vector& u, const Vector& v);
  static Real CotangentOfAngle2D(const Vector2D& u, const Vector2D& v);
  // triangle: the three corners A, B, C in a row; hit may be null.
  static Bool IntersectRayTriangle(const Vector& o, const Vector& d, const Vector* triangle, Vector* hit,
                                   Bool rejectBehind);
  static Bool IntersectLineTriangle(const Vector& o, const Vector& d, const Vector* triangle, Vector* hit);
  // TRUE when the foot of p lies on the segment; out is the closest point of the segment.
  static Bool ClosestPointOnSegment(const Vector& a, const Vector& b, const Vector& p, Vector& out);
  static Bool ClosestPointOnSegment2D(const Vector2D& a, const Vector2D& b, const Vector2D& p, Vector2D& out);
  // Distance of p from the ray (mode 1), the segment o..o+d (mode 2) or the line (mode 3); 0 otherwise.
  static Real DistancePointLine(const Vector& o, const Vector& d, const Vector& p, LONG mode);
  // Distance between the line p + s d and the segment a b; d is normalised in place.
  static Real DistanceLineSegment(const Vector& p, Vector& d, const Vector& a, const Vector& b, Vector& out);
  // A frame whose third axis is the unit direction.
  static void MatrixFromDirection(Matrix& out, const Vector& direction);
};
