// What the views show of an object: its displayed mesh (the deform cache when the view shows deformed
// objects and the counts match) and its triangles projected into a view.
#pragma once
#include <cmath>
#include <vector>

#include "api_basedraw.h"
#include "api_baseobject.h"

namespace host
{
namespace services
{
// The mesh whose points a view shows for op: its deform cache when editState has DISPLAYEDITSTATE_DEFORM and the
// cache has the same point (and polygon) counts, else op itself.
const PointObject* DisplayedMesh(const PointObject* op, LONG editState);

// A projection through a view with the camera read once: screen x, y in pixels and the depth.
class Projector
{
public:
  explicit Projector(const BaseDraw& bd);
  Vector Project(const Vector& world) const
  {
    Vector c = toCamera_ * world;
    Real scale = zoom_;
    if (!parallel_)
      scale = zoom_ / (std::fabs(c.z) >= 1e-9 ? c.z : (c.z < 0.0 ? -1e-9 : 1e-9));
    return Vector(width_ * 0.5 + c.x * scale, height_ * 0.5 - c.y * scale, c.z);
  }
  // Whether a camera-space depth can be projected (in front of a perspective camera).
  bool InFront(Real depth) const { return parallel_ || depth > kNear; }
  bool Parallel() const { return parallel_; }
  LONG Width() const { return width_; }
  LONG Height() const { return height_; }

  static constexpr Real kNear = 1e-3;

private:
  Matrix toCamera_;
  Real zoom_;
  bool parallel_;
  LONG width_, height_;
};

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
