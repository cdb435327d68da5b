// Polygons as triangles for drawing, picking, rendering and reading meshes: one split that stays inside the polygon.
#pragma once
#include <array>
#include <vector>

#include "api_baseobject.h"

namespace host
{
namespace nodes
{
// The corners (0 .. count - 1) of count - 2 triangles covering the polygon whose corners lie at corners[0 ..
// count - 1] in order, each wound as the polygon. A quadrangle is split as PolygonTriangles splits it. A larger
// polygon is seen along its mean (Newell) normal. A convex one (repeats of a corner passed over, no spike) gives
// the fan from its first corner (0 1 2, 0 2 3, ...), as does a polygon without area. Any other simple polygon is
// split by clipping ears off it, so every triangle lies inside it: corners repeated, on a straight side or at the
// tip of a spike first get triangles without area. Where no ear is left (sides that cross), the corner reached is
// cut off anyway, so the count stays count - 2. O(n^2) at worst; a stop request ends a split early with the
// corners left cut as a fan (the caller answers the stop). Fewer than three corners give no triangle.
std::vector<std::array<LONG, 3>> TriangulatePolygon(const std::vector<Vector>& corners);

// A polygon record's triangles as its corners (0 .. 3 for a .. d): a triangle as itself, a quadrangle as a b c and
// a c d unless those face opposite ways and b c d and b d a do not, which in a flat quadrangle is when a c runs
// outside it (a concave quadrangle whose reflex corner is b or d). Returns the count (1 or 2); 0 when a corner
// index lies outside 0 .. pointCount - 1.
int PolygonTriangles(const Vector* points, LONG pointCount, const CPolygon& polygon, int corners[2][3]);
// The point index of a polygon's corner (0 .. 3 for a .. d).
inline LONG CornerPoint(const CPolygon& polygon, int corner)
{
  const LONG points[4] = {polygon.a, polygon.b, polygon.c, polygon.d};
  return points[corner];
}

// Whether the triangles b c d and b d a face opposite ways (normals more than 90 degrees apart).
bool QuadFoldsAlongBd(const Vector& a, const Vector& b, const Vector& c, const Vector& d);

// Whether the quadrangle a b c d splits along a c (PolygonTriangles' rule): a b c and a c d face the same way (normals
// at most 90 degrees apart), or b c d and b d a do not either. Inline, and the rare second look out of line, so that
// the picker's loop over every polygon takes in the first.
inline bool QuadSplitsAlongAc(const Vector& a, const Vector& b, const Vector& c, const Vector& d)
{
  const Vector ac = c - a;
  return ((b - a) % ac) * (ac % (d - a)) >= 0.0 || QuadFoldsAlongBd(a, b, c, d);
}

// The quadrangle with its corners turned so that its two triangles are a b c and a c d (PolygonTriangles' split);
// triangles and polygons with a corner out of range as they are.
inline CPolygon InsideSplitOrder(const Vector* points, LONG pointCount, const CPolygon& polygon)
{
  const CPolygon& p = polygon;
  if (p.c == p.d || p.a < 0 || p.b < 0 || p.c < 0 || p.d < 0 || p.a >= pointCount || p.b >= pointCount ||
      p.c >= pointCount || p.d >= pointCount || QuadSplitsAlongAc(points[p.a], points[p.b], points[p.c], points[p.d]))
    return p;
  return CPolygon(p.b, p.c, p.d, p.a);
}
} // namespace nodes
} // namespace host
