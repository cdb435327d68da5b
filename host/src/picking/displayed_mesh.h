// What the views show of an object: its displayed mesh (the deform cache when the view shows deformed
// objects and the counts match) and its triangles projected into a view.
#pragma once
#include <cmath>
#include <vector>

#include "api_basedraw.h"
#include "api_baseobject.h"
#include "host_draw.h"

namespace host
{
namespace services
{
// The mesh whose points a view shows for op: its deform cache when editState has DISPLAYEDITSTATE_DEFORM and the
// cache has the same point (and polygon) counts, else op itself.
const PointObject* DisplayedMesh(const PointObject* op, LONG editState);

// The view's projection, read once: the views' own (BaseDraw::WS).
using Projector = host::draw::Projector;

// A triangle on screen: the three corners (x, y in pixels, z depth).
struct ScreenTriangle
{
  Vector s[3];
  LONG object;
  LONG corner[3]; // point indices
};

// The depth of the triangle's plane under the screen position (x, y); perspective-correct when asked.
Real DepthAt(const ScreenTriangle& t, Real x, Real y, bool perspective);
// Whether (x, y) lies inside the triangle (edges included), with its barycentric weights.
bool Covers(const ScreenTriangle& t, Real x, Real y);

// Covers for many positions of one triangle, its area computed once: the same answers.
class CoverTest
{
public:
  explicit CoverTest(const ScreenTriangle& t) : t_(t), area_(Edge(t.s[0], t.s[1], t.s[2].x, t.s[2].y)) {}
  // A triangle of no area covers nothing.
  bool Empty() const { return area_ == 0.0; }
  bool Covers(Real x, Real y) const
  {
    if (area_ == 0.0)
      return false;
    return Edge(t_.s[1], t_.s[2], x, y) / area_ >= 0.0 && Edge(t_.s[2], t_.s[0], x, y) / area_ >= 0.0 &&
           Edge(t_.s[0], t_.s[1], x, y) / area_ >= 0.0;
  }
  // Twice the signed area of the triangle (a, b, (x, y)).
  static Real Edge(const Vector& a, const Vector& b, Real x, Real y)
  {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
  }

private:
  const ScreenTriangle& t_;
  Real area_;
};
// The triangles of a polygon object's polygons (quads split along the diagonal inside them,
// host::nodes::InsideSplitOrder), projected; those with a corner out of range or behind a perspective camera are
// left out.
void ProjectTriangles(const PolygonObject* mesh, const Matrix& mg, const Projector& view, LONG object,
                      std::vector<ScreenTriangle>& out);
} // namespace services
} // namespace host
