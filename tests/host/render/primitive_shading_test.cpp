// The shading normals the renderer gives each primitive's mesh through its Phong tag: round surfaces smooth, the
// faces of boxes and polyhedra flat, the caps of cylinders, cones and tubes broken from their sides at the rims.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "api.h"
#include "host_primitives.h"
#include "render/phong_normals.h"

namespace
{
// The corner normals of a primitive's mesh with its defaults, as its Phong tag asks.
struct Shaded
{
  explicit Shaded(LONG type)
  {
    BaseObject* op = BaseObject::Alloc(type);
    mesh = host::primitives::BuildMesh(type, *op->GetDataInstance());
    BaseObject::Free(op);
    const BaseTag* phong = mesh->GetTag(Tphong);
    EXPECT_NE(phong, nullptr);
    host::render::PhongSettings settings;
    if (phong)
    {
      const BaseContainer* bc = phong->GetDataInstance();
      settings.limitAngle = bc->GetBool(PHONGTAG_PHONG_ANGLELIMIT) != FALSE;
      settings.angle = bc->GetReal(PHONGTAG_PHONG_ANGLE);
      settings.breaks = bc->GetBool(PHONGTAG_PHONG_USEEDGES) ? mesh->GetPhongBreak() : nullptr;
    }
    points.assign(mesh->GetPointR(), mesh->GetPointR() + mesh->GetPointCount());
    polygons.assign(mesh->GetPolygonR(), mesh->GetPolygonR() + mesh->GetPolygonCount());
    normals = host::render::PhongNormals(points, polygons, settings);
  }
  ~Shaded()
  {
    BaseObject* op = mesh;
    BaseObject::Free(op);
  }
  Vector Corner(size_t polygon, int k) const
  {
    const CPolygon& p = polygons[polygon];
    return points[(size_t)(k == 0 ? p.a : k == 1 ? p.b : k == 2 ? p.c : p.d)];
  }
  Vector Face(size_t polygon) const
  {
    const CPolygon& p = polygons[polygon];
    return p.c == p.d ? !((Corner(polygon, 1) - Corner(polygon, 0)) % (Corner(polygon, 2) - Corner(polygon, 0)))
                      : !((Corner(polygon, 2) - Corner(polygon, 0)) % (Corner(polygon, 3) - Corner(polygon, 1)));
  }
  PolygonObject* mesh = nullptr;
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;
  std::vector<Vector> normals;
};

// Smooth shading leans a corner's normal at most a few segments' turn from the surface's own normal; a faceted or
// missing Phong tag leaves it on its polygon's face, up to half a segment (5 degrees) off and much more at poles.
const Real kSmoothCos = std::cos(Rad(2.0));
} // namespace

// Round surfaces: every corner's normal is the surface's normal at that point.
TEST(PrimitiveShading, RoundSurfacesAreSmooth)
{
  const Real ring = 100.0;
  struct RoundCase
  {
    LONG type;
    std::function<Vector(const Vector&)> surfaceNormal;
  };
  const std::vector<RoundCase> cases = {
    {Osphere, [](const Vector& p) { return !p; }},
    {Otorus,
     [&](const Vector& p) {
       const Vector round = !Vector(p.x, 0.0, p.z);
       return !(p - round * ring);
     }},
  };
  for (const RoundCase& c : cases)
  {
    Shaded s(c.type);
    for (size_t i = 0; i < s.polygons.size(); ++i)
      for (int k = 0; k < (s.polygons[i].c == s.polygons[i].d ? 3 : 4); ++k)
        ASSERT_GT(s.normals[4 * i + (size_t)k] * c.surfaceNormal(s.Corner(i, k)), kSmoothCos)
          << host::primitives::NameOf(c.type) << " polygon " << i << " corner " << k;
  }
}

// Boxes and polyhedra: every corner keeps its face's normal.
TEST(PrimitiveShading, BoxesAndPolyhedraAreFaceted)
{
  for (LONG type : {Ocube, Ofigure, Oplatonic, Opyramid})
  {
    Shaded s(type);
    for (size_t i = 0; i < s.polygons.size(); ++i)
      for (int k = 0; k < (s.polygons[i].c == s.polygons[i].d ? 3 : 4); ++k)
        ASSERT_GT(s.normals[4 * i + (size_t)k] * s.Face(i), 1.0 - 1e-12)
          << host::primitives::NameOf(type) << " polygon " << i << " corner " << k;
  }
}

// Cylinders, cones and tubes: the caps are flat and break from the sides at the rims, which are smooth round.
TEST(PrimitiveShading, CapsBreakFromSmoothSidesAtTheRims)
{
  for (LONG type : {Ocylinder, Ocone, Otube})
  {
    Shaded s(type);
    for (size_t i = 0; i < s.polygons.size(); ++i)
    {
      const Vector face = s.Face(i);
      const bool cap = std::fabs(face.y) > 1.0 - 1e-12;
      for (int k = 0; k < (s.polygons[i].c == s.polygons[i].d ? 3 : 4); ++k)
      {
        const Vector n = s.normals[4 * i + (size_t)k], p = s.Corner(i, k);
        if (cap)
          ASSERT_GT(n * face, 1.0 - 1e-12) << host::primitives::NameOf(type) << " cap polygon " << i;
        else if (p.x != 0.0 || p.z != 0.0)
        {
          // On a side the normal is the face's turned round the axis to the corner, as the surface's is.
          const Vector round = !Vector(p.x, 0.0, p.z);
          const Real outwards = Vector(face.x, 0.0, face.z) * round > 0.0 ? 1.0 : -1.0;
          const Vector surface = round * (outwards * std::sqrt(1.0 - face.y * face.y)) + Vector(0.0, face.y, 0.0);
          ASSERT_GT(n * surface, kSmoothCos)
            << host::primitives::NameOf(type) << " side polygon " << i << " corner " << k;
        }
      }
    }
  }
}
