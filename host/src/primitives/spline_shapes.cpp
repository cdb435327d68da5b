// The outlines of the spline primitives: a rectangle as a closed linear spline through its corners, a circle as a
// closed Bezier spline of four quarter arcs.
#include <cmath>

#include "api_primitives.h"
#include "primitives/primitive_shapes.h"

namespace host
{
namespace primitives
{
namespace
{
// Tangent length of a quarter arc of radius 1 as a cubic Bezier: the curve meets the circle at the ends and the
// middle of each arc and lies at most 0.03% of the radius outside it in between.
const Real kQuarterArcTangent = 4.0 * (std::sqrt(2.0) - 1.0) / 3.0;

Vector RectangleHalf(const BaseContainer& bc)
{
  return Vector(0.5 * SizeOf(bc, PRIMITIVE_RECTANGLE_WIDTH), 0.5 * SizeOf(bc, PRIMITIVE_RECTANGLE_HEIGHT), 0.0);
}

// Corners from the top left rightwards: the order in which a UV square laid in the rectangle runs (u along x,
// v downwards).
void RectangleOutline(const BaseContainer& bc, Outline& outline)
{
  Vector h = RectangleHalf(bc);
  outline.splineType = SPLINETYPE_LINEAR;
  outline.points = {Vector(-h.x, h.y, 0.0), Vector(h.x, h.y, 0.0), Vector(h.x, -h.y, 0.0), Vector(-h.x, -h.y, 0.0)};
}

Vector CircleHalf(const BaseContainer& bc)
{
  Real r = SizeOf(bc, PRIMITIVE_CIRCLE_RADIUS);
  return Vector(r, r, 0.0);
}

// Points on +x, +y, -x, -y (counter-clockwise seen from +z), written exactly rather than through sines.
void CircleOutline(const BaseContainer& bc, Outline& outline)
{
  static const Vector kDirections[] = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, -1, 0)};
  Real r = SizeOf(bc, PRIMITIVE_CIRCLE_RADIUS);
  outline.splineType = SPLINETYPE_BEZIER;
  for (const Vector& radial : kDirections)
  {
    Vector along(-radial.y, radial.x, 0.0);
    Tangent t;
    t.vl = -kQuarterArcTangent * r * along;
    t.vr = kQuarterArcTangent * r * along;
    outline.points.push_back(r * radial);
    outline.tangents.push_back(t);
  }
}

struct TypedSplineShape
{
  LONG type;
  SplineShape shape;
};

const TypedSplineShape kSplineShapes[] = {
  {Ocirclespline, {CircleHalf, CircleOutline}},
  {Orectanglespline, {RectangleHalf, RectangleOutline}},
};
} // namespace

const SplineShape* SplineShapeOf(LONG type)
{
  return FindShape(kSplineShapes, type);
}
} // namespace primitives
} // namespace host
