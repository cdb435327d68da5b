// Displayed meshes and their projection into a view: shared by picking and snapping.
#include "picking/displayed_mesh.h"

#include <cmath>

#include "host_polygons.h"

namespace host
{
namespace services
{
const PointObject* DisplayedMesh(const PointObject* op, LONG editState)
{
  // When the deform cache is a point object, only its point count is checked; its polygon count is
  // also compared when op is a polygon object.
  if (!(editState & DISPLAYEDITSTATE_DEFORM))
    return op;
  const BaseObject* cache = op->GetDeformCache();
  if (!cache || !cache->IsInstanceOf(Opoint))
    return op;
  const PointObject* deformed = static_cast<const PointObject*>(cache);
  if (deformed->GetPointCount() != op->GetPointCount())
    return op;
  if (op->IsInstanceOf(Opolygon))
  {
    if (!deformed->IsInstanceOf(Opolygon) || static_cast<const PolygonObject*>(deformed)->GetPolygonCount() !=
                                               static_cast<const PolygonObject*>(op)->GetPolygonCount())
      return op;
  }
  return deformed;
}

namespace
{
Real Edge(const Vector& a, const Vector& b, Real x, Real y)
{
  return CoverTest::Edge(a, b, x, y);
}
} // namespace

bool Covers(const ScreenTriangle& t, Real x, Real y)
{
  return CoverTest(t).Covers(x, y);
}

Real DepthAt(const ScreenTriangle& t, Real x, Real y, bool perspective)
{
  // The area is twice the signed area. A zero value means a degenerate triangle, whose nearest
  // corner depth is returned.
  Real area = Edge(t.s[0], t.s[1], t.s[2].x, t.s[2].y);
  if (area == 0.0)
    return std::fmin(t.s[0].z, std::fmin(t.s[1].z, t.s[2].z));
  // Barycentric weights: at corner s[0], the first weight is 1 and the others are 0.
  Real w[3] = {Edge(t.s[1], t.s[2], x, y) / area, Edge(t.s[2], t.s[0], x, y) / area, Edge(t.s[0], t.s[1], x, y) / area};
  if (!perspective)
    return w[0] * t.s[0].z + w[1] * t.s[1].z + w[2] * t.s[2].z;
  // Depth is not linear on screen in perspective, its reciprocal is.
  Real inverse = w[0] / t.s[0].z + w[1] / t.s[1].z + w[2] / t.s[2].z;
  // A non-positive sum gives the 1e300 depth, which loses every comparison.
  return inverse > 0.0 ? 1.0 / inverse : 1e300;
}

void ProjectTriangles(const PolygonObject* mesh, const Matrix& mg, const Projector& view, LONG object,
                      std::vector<ScreenTriangle>& out)
{
  const Vector* p = mesh->GetPointR();
  const CPolygon* polys = mesh->GetPolygonR();
  LONG pcnt = mesh->GetPointCount();
  for (LONG i = 0; i < mesh->GetPolygonCount(); ++i)
  {
    // The corners are reordered so that the a-c diagonal runs inside the quad. Both halves share a
    // and c.
    const CPolygon c = host::nodes::InsideSplitOrder(p, pcnt, polys[i]);
    LONG corners[2][3] = {{c.a, c.b, c.c}, {c.a, c.c, c.d}};
    // A triangle stored with c equal to d has only its first half.
    for (int half = 0; half < (c.c == c.d ? 1 : 2); ++half)
    {
      ScreenTriangle t;
      t.object = object;
      bool usable = true;
      for (int k = 0; k < 3; ++k)
      {
        LONG index = corners[half][k];
        if (index < 0 || index >= pcnt)
        {
          usable = false;
          break;
        }
        t.corner[k] = index;
        t.s[k] = view.Project(mg * p[index]);
        // One corner behind the camera drops the whole half. Triangles are appended, and out is
        // not cleared.
        usable = usable && view.InFront(t.s[k].z);
      }
      if (usable)
        out.push_back(t);
    }
  }
}
} // namespace services
} // namespace host
