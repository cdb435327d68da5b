// Parametric primitives: defaults, clamping of edits, bounds from the parameters against the meshes' own
// bounds, scene-file names, the failure of a mesh when memory runs out, and the meshes' texture coordinates.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "api.h"
#include "host_builtins.h"
#include "host_primitives.h"
#include "host_memory.h"
#include "host_evaluation.h"
#include "host_nodes.h"

namespace
{
struct Case
{
  LONG type;
  const char* name;
  Vector defaultHalf; // half size of the default shape, worked out by hand
};

const Case kCases[] = {
  {Ocube, "cube", Vector(100, 100, 100)},          {Osphere, "sphere", Vector(100, 100, 100)},
  {Oplatonic, "platonic", Vector(100, 100, 100)},  {Ocone, "cone", Vector(100, 100, 100)},
  {Otorus, "torus", Vector(120, 20, 120)},         {Odisc, "disc", Vector(100, 0, 100)},
  {Otube, "tube", Vector(100, 50, 100)},           {Ofigure, "figure", Vector(50, 125, 15)},
  {Opyramid, "pyramid", Vector(100, 100, 100)},    {Oplane, "plane", Vector(200, 0, 200)},
  {Olandscape, "landscape", Vector(200, 50, 200)}, {Ocylinder, "cylinder", Vector(50, 100, 50)},
  {Ocapsule, "capsule", Vector(50, 100, 50)},      {Ooiltank, "oiltank", Vector(100, 100, 100)},
  {Orelief, "relief", Vector(200, 50, 200)},       {Osinglepolygon, "singlepolygon", Vector(100, 0, 100)},
};

void MeshBounds(const PolygonObject* mesh, Vector* lo, Vector* hi)
{
  *lo = Vector(DBL_MAX);
  *hi = Vector(-DBL_MAX);
  for (LONG i = 0; i < mesh->GetPointCount(); ++i)
  {
    const Vector& p = mesh->GetPointR()[i];
    *lo = Vector(FMin(lo->x, p.x), FMin(lo->y, p.y), FMin(lo->z, p.z));
    *hi = Vector(FMax(hi->x, p.x), FMax(hi->y, p.y), FMax(hi->z, p.z));
  }
}

void ExpectVectorNear(const Vector& a, const Vector& b, Real tolerance, const char* what)
{
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Every polygon's corners lie inside the mesh.
void ExpectPolygonsValid(const PolygonObject* mesh, const char* name)
{
  for (LONG i = 0; i < mesh->GetPolygonCount(); ++i)
  {
    const CPolygon& p = mesh->GetPolygonR()[i];
    for (LONG corner : {p.a, p.b, p.c, p.d})
      ASSERT_TRUE(corner >= 0 && corner < mesh->GetPointCount()) << name << " polygon " << i;
  }
}
} // namespace

TEST(Primitives, DefaultsGiveTheHalfSizesWorkedOutByHandAndTheMeshFillsThem)
{
  for (const Case& c : kCases)
  {
    BaseObject* op = BaseObject::Alloc(c.type);
    ASSERT_NE(op, nullptr) << c.name;
    EXPECT_TRUE(op->IsInstanceOf(Obase)) << c.name;
    EXPECT_FALSE(op->IsInstanceOf(Opoint)) << c.name;
    EXPECT_EQ(op->GetInfo(), OBJECT_GENERATOR) << c.name;
    ExpectVectorNear(op->GetRad(), c.defaultHalf, 1e-9, c.name);
    ExpectVectorNear(op->GetMp(), Vector(), 1e-9, c.name);

    PolygonObject* mesh = host::primitives::BuildMesh(c.type, *op->GetDataInstance());
    ASSERT_NE(mesh, nullptr) << c.name;
    EXPECT_GT(mesh->GetPolygonCount(), 0) << c.name;
    ExpectPolygonsValid(mesh, c.name);
    Vector lo, hi;
    MeshBounds(mesh, &lo, &hi);
    ExpectVectorNear((hi - lo) * 0.5, c.defaultHalf, 1e-9, c.name);
    ExpectVectorNear((hi + lo) * 0.5, Vector(), 1e-9, c.name);
    BaseObject* meshObject = mesh;
    BaseObject::Free(meshObject);
    BaseObject::Free(op);
  }
}

TEST(Primitives, BoundsFollowTheParameters)
{
  BaseObject* torus = BaseObject::Alloc(Otorus);
  torus->SetParameter(DescID(PRIMITIVE_TORUS_RING_RADIUS), GeData(150.0));
  torus->SetParameter(DescID(PRIMITIVE_TORUS_PIPE_RADIUS), GeData(30.0));
  ExpectVectorNear(torus->GetRad(), Vector(180, 30, 180), 0.0, "torus");

  BaseObject* cone = BaseObject::Alloc(Ocone);
  cone->SetParameter(DescID(PRIMITIVE_CONE_TOP_RADIUS), GeData(140.0));
  cone->SetParameter(DescID(PRIMITIVE_CONE_HEIGHT), GeData(50.0));
  ExpectVectorNear(cone->GetRad(), Vector(140, 25, 140), 0.0, "cone takes the larger radius");

  BaseObject* cube = BaseObject::Alloc(Ocube);
  cube->SetParameter(DescID(DescLevel(PRIMITIVE_CUBE_SIZE, DA_VECTOR, 0), DescLevel(1001, DA_REAL, 0)), GeData(50.0));
  ExpectVectorNear(cube->GetRad(), Vector(100, 25, 100), 0.0, "cube's y edge");

  BaseObject* capsule = BaseObject::Alloc(Ocapsule);
  capsule->SetParameter(DescID(PRIMITIVE_CAPSULE_HEIGHT), GeData(20.0));
  ExpectVectorNear(capsule->GetRad(), Vector(50, 50, 50), 0.0, "a capsule is never shorter than its diameter");
  PolygonObject* mesh = host::primitives::BuildMesh(Ocapsule, *capsule->GetDataInstance());
  Vector lo, hi;
  MeshBounds(mesh, &lo, &hi);
  ExpectVectorNear(hi, Vector(50, 50, 50), 1e-9, "capsule mesh");
  BaseObject* meshObject = mesh;
  for (BaseObject* op : {torus, cone, cube, capsule, meshObject})
    BaseObject::Free(op);
}

TEST(Primitives, EditsBelowZeroAreClampedAndFileValuesReadAsZero)
{
  BaseObject* sphere = BaseObject::Alloc(Osphere);
  sphere->SetParameter(DescID(PRIMITIVE_SPHERE_RADIUS), GeData(-5.0));
  EXPECT_EQ(sphere->GetDataInstance()->GetReal(PRIMITIVE_SPHERE_RADIUS), 0.0);

  BaseObject* cube = BaseObject::Alloc(Ocube);
  cube->SetParameter(DescID(DescLevel(PRIMITIVE_CUBE_SIZE, DA_VECTOR, 0), DescLevel(1002, DA_REAL, 0)), GeData(-1.0));
  EXPECT_EQ(cube->GetDataInstance()->GetVector(PRIMITIVE_CUBE_SIZE), Vector(200, 200, 0));

  // A container written directly (as a scene file does) is not clamped, but the shape reads 0.
  BaseObject* torus = BaseObject::Alloc(Otorus);
  torus->GetDataInstance()->SetReal(PRIMITIVE_TORUS_PIPE_RADIUS, -10.0);
  EXPECT_EQ(torus->GetRad(), Vector(100, 0, 100));
  for (BaseObject* op : {sphere, cube, torus})
    BaseObject::Free(op);
}

TEST(Primitives, SceneNamesMapToTypesBothWays)
{
  ASSERT_TRUE(host::primitives::Registered());
  for (const Case& c : kCases)
  {
    const host::nodes::BuiltinObject* b = host::nodes::FindBuiltinObjectByName(c.name);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->type, c.type);
    EXPECT_EQ(b->info, OBJECT_GENERATOR);
    EXPECT_STREQ(host::primitives::NameOf(c.type), c.name);
  }
  EXPECT_EQ(host::primitives::NameOf(Opolygon), nullptr);
}

TEST(Primitives, MeshAndObjectFailWithoutLeaksWhenMemoryRunsOut)
{
  BaseObject* torus = BaseObject::Alloc(Otorus);
  ASSERT_NE(torus, nullptr);
  // Every allocation of the mesh (its tags and Phong breaks included) fails once in turn, until none is left.
  bool built = false;
  for (VLONG n = 1; !built && n <= 200; ++n)
  {
    host::memory::Watch watch;
    host::memory::FailNthAllocation(n);
    PolygonObject* mesh = host::primitives::BuildMesh(Otorus, *torus->GetDataInstance());
    BaseObject* made = BaseObject::Alloc(Ocube);
    host::memory::ClearFailures();
    built = mesh && made;
    BaseObject* meshObject = mesh;
    if (meshObject)
      BaseObject::Free(meshObject);
    if (made)
      BaseObject::Free(made);
    EXPECT_EQ(watch.LeakedBlocks(), 0) << "failing allocation " << n;
  }
  EXPECT_TRUE(built);
  BaseObject::Free(torus);
}

TEST(Primitives, EvaluationKeepsTheCacheUntilAParameterChanges)
{
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* cone = BaseObject::Alloc(Ocone);
  doc->InsertObject(cone, nullptr, nullptr);
  ASSERT_TRUE(host::Evaluate(doc, nullptr));
  BaseObject* first = cone->GetCache();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->IsInstanceOf(Opolygon));
  ASSERT_TRUE(host::Evaluate(doc, nullptr));
  EXPECT_EQ(cone->GetCache(), first) << "nothing changed: the same cache";
  cone->SetParameter(DescID(PRIMITIVE_CONE_TOP_RADIUS), GeData(300.0));
  EXPECT_EQ(cone->GetRad(), Vector(300, 100, 300)) << "the bounds follow the parameters before the next evaluation";
  ASSERT_TRUE(host::Evaluate(doc, nullptr));
  BaseObject* second = cone->GetCache();
  ASSERT_NE(second, nullptr);
  Vector lo, hi;
  MeshBounds(static_cast<PolygonObject*>(second), &lo, &hi);
  ExpectVectorNear(hi, Vector(300, 100, 300), 1e-9, "the new cache");
  BaseDocument::Free(doc);
}

namespace
{
const Real kUvTolerance = 1e-9;

// The built mesh of a primitive with its defaults, and its UVW tag.
struct Built
{
  explicit Built(LONG type)
  {
    BaseObject* op = BaseObject::Alloc(type);
    mesh = host::primitives::BuildMesh(type, *op->GetDataInstance());
    BaseObject::Free(op);
    uvw = mesh ? static_cast<UVWTag*>(mesh->GetTag(Tuvw)) : nullptr;
  }
  ~Built()
  {
    BaseObject* op = mesh;
    BaseObject::Free(op);
  }
  Vector Corner(LONG polygon, int k) const
  {
    const CPolygon& p = mesh->GetPolygonR()[polygon];
    return mesh->GetPointR()[k == 0 ? p.a : k == 1 ? p.b : k == 2 ? p.c : p.d];
  }
  Vector Uv(LONG polygon, int k) const
  {
    UVWStruct s = uvw->GetSlow(polygon);
    return k == 0 ? s.a : k == 1 ? s.b : k == 2 ? s.c : s.d;
  }
  Vector Normal(LONG polygon) const
  {
    return !((Corner(polygon, 2) - Corner(polygon, 0)) % (Corner(polygon, 3) - Corner(polygon, 1)));
  }
  PolygonObject* mesh = nullptr;
  UVWTag* uvw = nullptr;
};

// The angle round the y axis from +x towards +z as a fraction of a turn, 0 .. 1; near is the u the corner should
// have, so that the seam's corners may read 1 instead of 0.
Real Round(const Vector& p, Real near)
{
  Real turn = std::atan2(p.z, p.x) / (2.0 * pi);
  if (turn < 0.0)
    turn += 1.0;
  return std::fabs(turn + 1.0 - near) < std::fabs(turn - near) ? turn + 1.0 : turn;
}
} // namespace

// Every primitive's mesh carries a Phong tag and a UVW tag of one record per polygon, all within the unit square.
TEST(Primitives, EveryMeshCarriesTextureCoordinatesAndAPhongTag)
{
  for (const Case& c : kCases)
  {
    Built b(c.type);
    ASSERT_NE(b.mesh, nullptr) << c.name;
    EXPECT_NE(b.mesh->GetTag(Tphong), nullptr) << c.name;
    ASSERT_NE(b.uvw, nullptr) << c.name;
    ASSERT_EQ(b.uvw->GetDataCount(), b.mesh->GetPolygonCount()) << c.name;
    for (LONG i = 0; i < b.mesh->GetPolygonCount(); ++i)
      for (int k = 0; k < 4; ++k)
      {
        const Vector uv = b.Uv(i, k);
        ASSERT_TRUE(uv.x >= 0.0 && uv.x <= 1.0 && uv.y >= 0.0 && uv.y <= 1.0 && uv.z == 0.0)
          << c.name << " polygon " << i << " corner " << k;
      }
  }
}

// The coordinates each primitive's corners get, worked out from the corner's place: the sphere by its angles (as
// its exact form is textured), the torus by the angles round the ring and round the pipe, the cylinder round and
// down its side and across its caps, the plane, disc and single polygon across.
TEST(Primitives, TextureCoordinatesFollowEachShapesNaturalParameters)
{
  const Real r = 100.0, ring = 100.0, cylinderRadius = 50.0, cylinderHeight = 200.0;
  struct UvCase
  {
    LONG type;
    std::function<Vector(const Vector& p, const Vector& normal, const Vector& given)> expected;
  };
  const std::vector<UvCase> cases = {
    {Osphere,
     [&](const Vector& p, const Vector&, const Vector& given) {
       // A pole's corners take the middle of their segment, which the angle does not say.
       if (std::fabs(std::fabs(p.y) - r) < 1e-9)
         return Vector(given.x, p.y > 0.0 ? 0.0 : 1.0, 0.0);
       return Vector(Round(p, given.x), std::acos(p.y / r) / pi, 0.0);
     }},
    {Otorus,
     [&](const Vector& p, const Vector&, const Vector& given) {
       const Real out = std::sqrt(p.x * p.x + p.z * p.z) - ring;
       Real down = -std::atan2(p.y, out) / (2.0 * pi);
       if (down < 0.0)
         down += 1.0;
       if (std::fabs(down + 1.0 - given.y) < std::fabs(down - given.y))
         down += 1.0;
       return Vector(Round(p, given.x), down, 0.0);
     }},
    {Ocylinder,
     [&](const Vector& p, const Vector& normal, const Vector& given) {
       if (normal.y > 0.5)
         return Vector(0.5 + p.x / (2.0 * cylinderRadius), 0.5 + p.z / (2.0 * cylinderRadius), 0.0);
       if (normal.y < -0.5)
         return Vector(0.5 - p.x / (2.0 * cylinderRadius), 0.5 + p.z / (2.0 * cylinderRadius), 0.0);
       return Vector(Round(p, given.x), (0.5 * cylinderHeight - p.y) / cylinderHeight, 0.0);
     }},
    {Oplane, [](const Vector& p, const Vector&, const Vector&) { return Vector(p.x / 400 + 0.5, p.z / 400 + 0.5, 0); }},
    {Osinglepolygon,
     [](const Vector& p, const Vector&, const Vector&) { return Vector(p.x / 200 + 0.5, p.z / 200 + 0.5, 0); }},
    {Odisc, [](const Vector& p, const Vector&, const Vector&) { return Vector(p.x / 200 + 0.5, p.z / 200 + 0.5, 0); }},
  };
  for (const UvCase& c : cases)
  {
    Built b(c.type);
    ASSERT_NE(b.uvw, nullptr);
    for (LONG i = 0; i < b.mesh->GetPolygonCount(); ++i)
      for (int k = 0; k < 4; ++k)
      {
        const Vector given = b.Uv(i, k), expected = c.expected(b.Corner(i, k), b.Normal(i), given);
        ASSERT_NEAR(given.x, expected.x, kUvTolerance)
          << host::primitives::NameOf(c.type) << " polygon " << i << " corner " << k;
        ASSERT_NEAR(given.y, expected.y, kUvTolerance)
          << host::primitives::NameOf(c.type) << " polygon " << i << " corner " << k;
      }
  }
}

// Each face of a cube and of the figure's boxes covers the whole unit square, upright on the sides (v = 0 along the
// top edge).
TEST(Primitives, EveryBoxFaceCoversTheUnitSquareUpright)
{
  for (LONG type : {Ocube, Ofigure})
  {
    Built b(type);
    ASSERT_NE(b.uvw, nullptr);
    for (LONG i = 0; i < b.mesh->GetPolygonCount(); ++i)
    {
      std::set<std::pair<Real, Real>> square;
      Real top = -1e300;
      for (int k = 0; k < 4; ++k)
        top = FMax(top, b.Corner(i, k).y);
      for (int k = 0; k < 4; ++k)
      {
        const Vector uv = b.Uv(i, k);
        square.insert({uv.x, uv.y});
        if (b.Normal(i).y == 0.0)
        {
          EXPECT_EQ(uv.y == 0.0, b.Corner(i, k).y == top) << host::primitives::NameOf(type) << " polygon " << i;
        }
      }
      EXPECT_EQ(square, (std::set<std::pair<Real, Real>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}))
        << host::primitives::NameOf(type) << " polygon " << i;
    }
  }
}
