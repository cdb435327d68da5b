// Area, shape quality and determinant inlines shared by the plug-ins; all arithmetic in 64-bit floats.
// The selection range iterator belongs to the same set of inlines.
#pragma once
#include <cmath>
#include "ge_math.h"
#include "ge_types.h"
#include "selectionrangeiterator.h"

inline Real TriangleArea(const Vector& a, const Vector& b, const Vector& c)
{
  return Len((b - a) % (c - a)) * 0.5;
}

// Sum of the triangles a b c and a c d.
inline Real QuadArea(const Vector& a, const Vector& b, const Vector& c, const Vector& d)
{
  return (Len((b - a) % (c - a)) + Len((c - a) % (d - a))) * 0.5;
}

// A polygon record with corners a, b, c, d; a triangle has c equal to d.
template <class Polygon>
inline Real PolygonArea(const Polygon& polygon, const Vector* points)
{
  if (polygon.c == polygon.d)
    return TriangleArea(points[polygon.a], points[polygon.b], points[polygon.c]);
  return QuadArea(points[polygon.a], points[polygon.b], points[polygon.c], points[polygon.d]);
}

// 4 sqrt(3) area / sum of squared edge lengths: 1 for an equilateral triangle, towards 0 for slivers,
// and 0 when all three corners coincide.
inline Real TriangleQuality(const Vector* points, LONG a, LONG b, LONG c)
{
  const Vector& pa = points[a];
  const Vector& pb = points[b];
  const Vector& pc = points[c];
  Real area = 0.5 * Len((pb - pa) % (pc - pa));
  Real edgeSquares = LenSquare(pc - pa) + LenSquare(pb - pa) + LenSquare(pb - pc);
  if (!(edgeSquares > 0.0))
    return 0.0;
  return area * (std::sqrt(3.0) * 4.0) / edgeSquares;
}

// v1 . (v2 x v3); the offset does not count.
inline Real Determinant3x3(const Matrix& m)
{
  return m.v1 * (m.v2 % m.v3);
}
