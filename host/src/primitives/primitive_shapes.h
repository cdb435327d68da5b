// The geometry of each primitive: its half size and its mesh, both from the clamped size parameters.
#pragma once
#include <vector>
#include "api_baseobject.h"

namespace host
{
namespace primitives
{
// Points and polygons while a shape is being made.
struct Mesh
{
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;

  LONG AddPoint(const Vector& p)
  {
    points.push_back(p);
    return (LONG)points.size() - 1;
  }
};

struct Shape
{
  // Half size about the origin; every primitive is centred on its origin.
  Vector (*halfSize)(const BaseContainer& bc);
  void (*build)(const BaseContainer& bc, Mesh& mesh);
};

// The shape of a primitive type, or null.
const Shape* ShapeOf(LONG type);
// A size entry as the shape reads it: below 0 and NaN read as 0.
Real SizeOf(const BaseContainer& bc, LONG id);
Vector SizeVectorOf(const BaseContainer& bc, LONG id);
} // namespace primitives
} // namespace host
