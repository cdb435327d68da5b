// The geometry of each primitive: its half size and its mesh or outline, both from the clamped size parameters.
#pragma once
#include <vector>
#include "api_baseobject.h"

namespace host
{
namespace primitives
{
// Points, polygons with their texture coordinates and the edges that break the shading while a shape is being made.
struct Mesh
{
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;
  std::vector<UVWStruct> uvw;    // one per polygon
  std::vector<LONG> phongBreaks; // edges 4 x polygon + side

  LONG AddPoint(const Vector& p)
  {
    points.push_back(p);
    return (LONG)points.size() - 1;
  }
  LONG AddPolygon(const CPolygon& p, const UVWStruct& corners)
  {
    polygons.push_back(p);
    uvw.push_back(corners);
    return (LONG)polygons.size() - 1;
  }
  // Every side of a polygon breaks the shading: a faceted polygon.
  void BreakAllSides(LONG polygon)
  {
    const bool triangle = polygons[(size_t)polygon].c == polygons[(size_t)polygon].d;
    for (LONG side = 0; side < 4; ++side)
      if (!(triangle && side == 2))
        phongBreaks.push_back(4 * polygon + side);
  }
};

struct Shape
{
  // Half size about the origin; every primitive is centred on its origin.
  Vector (*halfSize)(const BaseContainer& bc);
  void (*build)(const BaseContainer& bc, Mesh& mesh);
};

// The control points of a spline primitive, in its xy plane; the spline they make is closed.
struct Outline
{
  LONG splineType = SPLINETYPE_LINEAR;
  std::vector<Vector> points;
  std::vector<Tangent> tangents; // one per point for a Bezier outline, else none
};

struct SplineShape
{
  Vector (*halfSize)(const BaseContainer& bc);
  void (*outline)(const BaseContainer& bc, Outline& outline);
};

// The shape of type in a table of {type, shape} entries, or null.
template <class Entry, size_t N>
const decltype(Entry::shape)* FindShape(const Entry (&table)[N], LONG type)
{
  for (const Entry& e : table)
    if (e.type == type)
      return &e.shape;
  return nullptr;
}

// The shape of a polygon primitive type, or null.
const Shape* ShapeOf(LONG type);
// The shape of a spline primitive type, or null.
const SplineShape* SplineShapeOf(LONG type);
// A size entry as the shape reads it: below 0 and NaN read as 0.
Real SizeOf(const BaseContainer& bc, LONG id);
Vector SizeVectorOf(const BaseContainer& bc, LONG id);
} // namespace primitives
} // namespace host
