// Parametric primitives: defaults, clamping of edits, bounds from the parameters against the meshes' own
// bounds, scene-file names, and the failure of a mesh when memory runs out.
#include <gtest/gtest.h>

#include <cfloat>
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
  for (VLONG n = 1; n <= 12; ++n)
  {
    host::memory::Watch watch;
    host::memory::FailNthAllocation(n);
    PolygonObject* mesh = host::primitives::BuildMesh(Otorus, *torus->GetDataInstance());
    BaseObject* made = BaseObject::Alloc(Ocube);
    host::memory::ClearFailures();
    BaseObject* meshObject = mesh;
    if (meshObject)
      BaseObject::Free(meshObject);
    if (made)
      BaseObject::Free(made);
    EXPECT_EQ(watch.LeakedBlocks(), 0) << "failing allocation " << n;
  }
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
