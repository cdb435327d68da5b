// The noise deformer through its loaded library: registration and parameters, displacement against the host
// noise, an object flattened along an axis, falloff, break tests, re-evaluation over time, level-0 scenes, messages, handles, drawing and the
// preview bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api.h"
#include "api_splinedata.h"
#include "host_actions.h"
#include "host_loader.h"
#include "host_panel.h"
#include "host_scene.h"
#include "meshes.h"
#include "temp_folder.h"
#include "host_memory.h"
#include "host_registry.h"
#include "host_evaluation.h"
#include "host_draw.h"
#include "host_resources.h"
#include "host_document.h"
#include "host_threads.h"

namespace
{
// The plugin id; the scene files written below use the same number as the object type.
const LONG kWexlor = 1004880;

// Each test builds its own loaded library and active document. The destructor undoes the steps in
// reverse: it deactivates and frees the document with its objects before ending the libraries,
// whose code the deformer objects run.
struct LoadedWexlor
{
  host::plugins::Loader loader;
  BaseDocument* doc = nullptr;

  LoadedWexlor()
  {
    loader.StartLibraries({std::string(PLUGHOST_PLUGIN_DIR) + "/Wexlor/Wexlor.so"});
    doc = BaseDocument::Alloc();
    host::document::SetActiveDocument(doc);
  }
  ~LoadedWexlor()
  {
    host::document::SetActiveDocument(nullptr);
    BaseDocument::Free(doc);
    loader.End();
  }
  PolygonObject* Grid(int cells)
  {
    // A grid of cells × cells has (cells + 1)² points, for example 256 for 15 cells.
    PolygonObject* op = meshtest::MakeObject(meshtest::Grid(cells, cells, false, 0.0, 1)).release();
    // Spread the unit grid to 10 units per cell around the origin.
    Vector* p = op->GetPointW();
    // Shifts the grid's centre (cells/2, cells/2) to the origin and scales by 10; 20 cells then
    // span -100..100.
    for (LONG i = 0; i < op->GetPointCount(); ++i)
      p[i] = (p[i] - Vector(cells / 2.0, cells / 2.0, 0.0)) * 10.0;
    // Sent after editing the points so the object takes up the new positions; the document then
    // owns the object.
    op->Message(MSG_UPDATE);
    doc->InsertObject(op, nullptr, nullptr);
    return op;
  }
  BaseObject* Deformer(BaseObject* parent)
  {
    // On allocation failure nullptr is returned and nothing is inserted. Inserting under a parent
    // makes the deformer act on that object.
    BaseObject* op = BaseObject::Alloc(kWexlor);
    if (op)
      doc->InsertObject(op, parent, nullptr);
    return op;
  }
};

using meshtest::Deformed;
using meshtest::PointsOf;

// The noise value of the deformer's settings at a deformer-space point, from the host library directly.
Real ReferenceNoise(const BaseContainer& bc, const Vector& noisePosition, Real t)
{
  // Uses the same settings the deformer reads, and the test expects the deformer's displacement to
  // match this value within 1e-9. Any change to the arguments or the 3.875 factor must therefore
  // be made on both sides. The octave count passed to InitFbm is rounded up with ceil.
  HostNoise* n = HostNoise::Alloc(bc.GetLong(6013));
  n->InitFbm((LONG)std::ceil(bc.GetReal(6007)), bc.GetReal(6008), bc.GetReal(6009));
  Real v = n->Noise(bc.GetLong(3001), 0, noisePosition * 3.875, t, bc.GetReal(6007), bc.GetBool(6010));
  HostNoise::Free(n);
  return v;
}

void Still(BaseContainer* bc)
{
  // The velocity test shows how these enter: 3005 multiplies the document time and 3007 is
  // subtracted times the time. Zeroing both leaves only the time offset, so the noise does not
  // change with time.
  bc->SetReal(3005, 0.0);
  bc->SetVector(3007, Vector());
}
} // namespace

TEST(WexlorPlugin, RegistrationAndInitValues)
{
  LoadedWexlor w;
  // Looks up the record the library registered under the id when it was started.
  const host::plugins::Registration* r = host::plugins::Find(kWexlor);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, host::plugins::Kind::Object);
  EXPECT_EQ(r->info, OBJECT_MODIFIER);
  EXPECT_EQ(r->diskLevel, 1);
  EXPECT_TRUE(r->description == String("Owexlor"));
  EXPECT_TRUE(r->icon == String("noise.tif"));
  EXPECT_TRUE(r->name == String("Noise Deformer"));

  BaseObject* op = w.Deformer(nullptr);
  ASSERT_NE(op, nullptr);
  const BaseContainer* bc = op->GetDataInstance();
  struct Row
  {
    LONG id;
    GeData init;
  };
  // Every parameter the object is expected to set on init. A missing id gives a null pointer,
  // caught before the value is compared.
  const Row rows[] = {
    {1001, GeData(100.0)},
    {1003, GeData(0.0)},
    {1004, GeData(0.0)},
    {1005, GeData(20.0)},
    {1006, GeData((LONG)0)},
    {2000, GeData((LONG)2001)},
    {3001, GeData((LONG)13)},
    {3004, GeData((LONG)0)},
    {3005, GeData(1.0)},
    {3006, GeData((LONG)0)},
    {3007, GeData(Vector(200, 0, 0))},
    {3008, GeData(0.0)},
    {3009, GeData(Vector())},
    {3010, GeData((LONG)0)},
    {3011, GeData(100.0)},
    {5000, GeData(BaseTime())},
    {6007, GeData(3.0)},
    {6008, GeData(2.0)},
    {6009, GeData(2.0)},
    {6010, GeData((LONG)0)},
    {6011, GeData(0.5)},
    {6012, GeData(10.0)},
    {6013, GeData((LONG)12345)},
  };
  for (const Row& row : rows)
  {
    const GeData* value = bc->GetDataPointer(row.id);
    ASSERT_NE(value, nullptr) << row.id;
    EXPECT_TRUE(*value == row.init) << row.id;
  }
  // The default curve, 100 at 0 and 0 at 100, is the falling ramp the geometry test builds by
  // hand.
  const SplineData* curve = static_cast<const SplineData*>(bc->GetCustomDataType(1002, CUSTOMDATATYPE_SPLINE));
  ASSERT_NE(curve, nullptr);
  EXPECT_NEAR(curve->GetPoint(0.0).y, 100.0, 1e-9);
  EXPECT_NEAR(curve->GetPoint(100.0).y, 0.0, 1e-9);
}

TEST(WexlorPlugin, PointsMoveAlongTheAxisByTheNoiseBetweenLowAndHigh)
{
  LoadedWexlor w;
  PolygonObject* grid = w.Grid(8);
  BaseObject* mod = w.Deformer(grid);
  BaseContainer* bc = mod->GetDataInstance();
  // Mode 2005 moves along x only; the expected offset below has only an x component.
  bc->SetLong(2000, 2005);
  bc->SetReal(1004, -5.0);
  bc->SetReal(1005, 20.0);
  bc->SetReal(3011, 70.0);
  bc->SetVector(3009, Vector(3.0, 0.0, 1.0));
  Still(bc);
  // Only an offset, so deformer space is the grid's points minus (5, -2, 1).
  Matrix ml;
  ml.off = Vector(5.0, -2.0, 1.0);
  mod->SetMl(ml);
  ASSERT_TRUE(host::Evaluate(w.doc));
  std::vector<Vector> before = PointsOf(grid), after = Deformed(grid);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i)
  {
    Vector q = before[i] - ml.off;
    // Worked: the noise is sampled at (q + offset 3009) / size 3011, here (q + (3,0,1)) / 70.
    Real v = ReferenceNoise(*bc, (q + Vector(3.0, 0.0, 1.0)) / 70.0, 0.0);
    // The displacement runs from low (1004) to high (1005): -5 + (20 - (-5)) v = 25v - 5. So v = 0
    // moves a point by -5 and v = 1 by 20.
    Vector expected = before[i] + Vector(25.0 * v - 5.0, 0.0, 0.0);
    EXPECT_NEAR(Len(after[i] - expected), 0.0, 1e-9) << i;
  }
}

// A turned and scaled cube with a turned and scaled deformer under it, at a document time of 1.25 s: the velocity
// in each of its three spaces, the vertex normals turned into deformer space, and the noise time of a still and an
// animated field, against an evaluation of the displacement from the host noise.
TEST(WexlorPlugin, VelocitySpacesNormalsAndNoiseTimeOnATurnedDeformer)
{
  // Each case gets a fresh loaded library and document, so nothing carries over between cases.
  struct Case
  {
    const char* name;
    LONG mode, space;
    Vector velocity;
    Real speed;
  } cases[] = {
    {"world velocity", 2005, 0, Vector(40, 10, -20), 0.0},  {"deformer velocity", 2005, 1, Vector(40, 10, -20), 0.0},
    {"object velocity", 2005, 2, Vector(40, 10, -20), 0.0}, {"normals, still noise", 2001, 0, Vector(), 0.0},
    {"normals, animated noise", 2001, 0, Vector(), 0.8},
  };
  // Document time in seconds, the time offset written to 3008, and half the cube's edge.
  const Real t = 1.25, timeOffset = 0.3, half = 50.0;
  // Bottom ring 0..3 and top ring 4..7: with this ring order every face of the cube turns inwards, so each
  // vertex normal points from its corner to the centre.
  std::vector<Vector> corners;
  // The first pass of z gives the bottom ring 0..3, the second the top ring 4..7.
  for (Real z : {-half, half})
    for (const Vector& xy : {Vector(-1, -1, 0), Vector(1, -1, 0), Vector(1, 1, 0), Vector(-1, 1, 0)})
      corners.push_back(Vector(xy.x * half, xy.y * half, z));
  // The object turned 0.6 about y and scaled by 1.2; the deformer turned 0.9 about x and scaled unevenly.
  const Real cy = std::cos(0.6), sy = std::sin(0.6), cx = std::cos(0.9), sx = std::sin(0.9);
  // Arguments are the offset and then the three axes; the scale is carried by the axes' lengths.
  const Matrix objectMatrix(Vector(30, -10, 5), Vector(cy, 0, -sy) * 1.2, Vector(0, 1.2, 0), Vector(sy, 0, cy) * 1.2);
  const Matrix deformerMatrix(Vector(5, 8, -3), Vector(1.5, 0, 0), Vector(0, cx, sx) * 0.8, Vector(0, -sx, cx) * 1.1);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    LoadedWexlor w;
    w.doc->SetTime(BaseTime(t));
    PolygonObject* cube = PolygonObject::Alloc(8, 6);
    std::copy(corners.begin(), corners.end(), cube->GetPointW());
    std::vector<CPolygon> faces = meshtest::CubeQuads();
    std::copy(faces.begin(), faces.end(), cube->GetPolygonW());
    cube->Message(MSG_UPDATE);
    cube->SetMl(objectMatrix);
    w.doc->InsertObject(cube, nullptr, nullptr);
    BaseObject* mod = w.Deformer(cube);
    mod->SetMl(deformerMatrix);
    BaseContainer* bc = mod->GetDataInstance();
    bc->SetLong(2000, c.mode);
    bc->SetLong(3010, c.space);
    bc->SetVector(3007, c.velocity);
    bc->SetReal(3005, c.speed);
    bc->SetReal(3008, timeOffset);
    bc->SetReal(1004, -10.0);
    bc->SetReal(1005, 30.0);
    ASSERT_TRUE(host::Evaluate(w.doc));
    std::vector<Vector> after = Deformed(cube);
    ASSERT_EQ(after.size(), 8u);

    // The deformer is a child of the cube, so its global matrix is the cube's global matrix times
    // its own local one. toDeformer carries cube-local points into deformer space.
    const Matrix modMg = cube->GetMg() * deformerMatrix;
    const Matrix toDeformer = !modMg * cube->GetMg();
    // Velocity given in deformer space (space 1) is used as it is. World velocity (space 0) and
    // object velocity (space 2) are turned into deformer space with `^`, which applies a matrix
    // without its offset.
    Vector velocity = c.velocity;
    if (c.space == 0)
      velocity = c.velocity ^ !modMg;
    else if (c.space == 2)
      velocity = c.velocity ^ toDeformer;
    // Worked: the animated case gives (1.25 + 0.3) × 0.8 = 1.24. The still case uses the offset
    // 0.3 alone.
    Real noiseTime = c.speed > 0.0 ? (t + timeOffset) * c.speed : timeOffset;
    for (size_t i = 0; i < 8; ++i)
    {
      Vector q = toDeformer * corners[i];
      // The default size, 100, divides the position, and the field is shifted back by velocity ×
      // time.
      Real v = ReferenceNoise(*bc, (q - velocity * t) / 100.0, noiseTime);
      // Mode 2005 pushes along deformer x. Mode 2001 uses the inward vertex normal, -corner /
      // |corner| in cube space, turned into deformer space.
      Vector direction = c.mode == 2005 ? Vector(1, 0, 0) : (-corners[i] / Len(corners[i])) ^ toDeformer;
      // High 30 minus low -10 gives a span of 40. The moved deformer-space point is taken back to
      // cube space with the inverse of toDeformer.
      Vector expected = !toDeformer * (q + direction * (40.0 * v - 10.0));
      EXPECT_NEAR(Len(after[i] - expected), 0.0, 1e-9) << i;
    }
  }
}

TEST(WexlorPlugin, AnObjectFlattenedAlongAnAxisKeepsItsPoints)
{
  // With low = high = 0 nothing moves: also when the object's matrix has no inverse (its Z axis scaled to nothing),
  // where writing deformer-space points back unconverted would apply the object's offset twice.
  for (const Vector& z : {Vector(0.0, 0.0, 1.0), Vector(0.0, 0.0, 0.0)})
  {
    LoadedWexlor w;
    PolygonObject* grid = w.Grid(2);
    // The grid sits 100 along x, and the deformer's -100 offset puts it back at the world origin.
    grid->SetMl(Matrix(Vector(100.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0), z));
    BaseObject* mod = w.Deformer(grid);
    BaseContainer* bc = mod->GetDataInstance();
    bc->SetLong(2000, 2005);
    // Low and high both 0 make any movement a fault of the space conversions, not of the noise.
    bc->SetReal(1004, 0.0);
    bc->SetReal(1005, 0.0);
    mod->SetMl(Matrix(Vector(-100.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0), Vector(0.0, 0.0, 1.0)));
    ASSERT_TRUE(host::Evaluate(w.doc));
    std::vector<Vector> before = PointsOf(grid), after = Deformed(grid);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
      EXPECT_NEAR(Len(after[i] - before[i]), 0.0, 1e-9) << "z scale " << z.z << " point " << i;
  }
}

TEST(WexlorPlugin, ADeformerFlattenedAlongAnAxisKeepsThePoints)
{
  // The example's deformer with its z axis scaled to nothing: deformer space has no way back to the grid.
  LoadedWexlor w;
  host::Error error;
  // Paths are built from the source folder so the test does not depend on the working directory;
  // load errors are printed on failure.
  ASSERT_TRUE(host::scene::Load(std::string(PLUGHOST_SOURCE_DIR) + "/tests/plugins/Wexlor/scenes/flat_deformer.json",
                                w.doc, &error))
    << error.Text();
  ASSERT_TRUE(host::Evaluate(w.doc));
  PointObject* grid = static_cast<PointObject*>(w.doc->SearchObject(String("Flat grid")));
  ASSERT_NE(grid, nullptr);
  // Compared exactly, not within a tolerance: the points must come back unchanged.
  EXPECT_EQ(Deformed(grid), PointsOf(grid));
}

// A deformer scaled 1e150 (a determinant of 1e450) samples the noise at its own tiny coordinates, as one scaled
// 1e100 does: every point moves alike, not as though the deformer were unscaled.
TEST(WexlorPlugin, AHugeDeformerSamplesInItsOwnSpace)
{
  LoadedWexlor w;
  host::Error error;
  ASSERT_TRUE(host::scene::Load(std::string(PLUGHOST_SOURCE_DIR) + "/tests/plugins/Wexlor/scenes/huge_deformer.json",
                                w.doc, &error))
    << error.Text();
  ASSERT_TRUE(host::Evaluate(w.doc));
  PointObject* grid = static_cast<PointObject*>(w.doc->SearchObject(String("Grid")));
  BaseObject* mod = w.doc->SearchObject(String("Huge noise"));
  ASSERT_TRUE(grid && mod);
  const std::vector<Vector> huge = Deformed(grid), before = PointsOf(grid);
  // Keeps the loaded offset and replaces only the three axes with scale 1e100.
  Matrix smaller = mod->GetMl();
  smaller.v1 = Vector(1e100, 0, 0);
  smaller.v2 = Vector(0, 1e100, 0);
  smaller.v3 = Vector(0, 0, 1e100);
  mod->SetMl(smaller);
  ASSERT_TRUE(host::Evaluate(w.doc));
  const std::vector<Vector> reference = Deformed(grid);
  ASSERT_EQ(huge.size(), reference.size());
  for (size_t i = 0; i < huge.size(); ++i)
  {
    // Every point must move by more than 1 at scale 1e100, so the next check cannot pass on two
    // unmoved grids.
    EXPECT_GT(Len(reference[i] - before[i]), 1.0) << "point " << i;
    EXPECT_LT(Len(huge[i] - reference[i]), 1e-9) << "point " << i;
  }
}

TEST(WexlorPlugin, NormalsRadialModeAndNonPolygonObjects)
{
  LoadedWexlor w;
  PolygonObject* grid = w.Grid(4);
  BaseObject* mod = w.Deformer(grid);
  // The init table gives mode 2001 by default, which the comment below reads as the normal
  // direction.
  Still(mod->GetDataInstance());
  ASSERT_TRUE(host::Evaluate(w.doc));
  std::vector<Vector> before = PointsOf(grid), after = Deformed(grid);
  LONG moved = 0;
  for (size_t i = 0; i < before.size(); ++i)
  {
    // The flat grid's normals are +z: the points only rise, by 0..20.
    Vector d = after[i] - before[i];
    // Low 0 and high 20 are the init values, so each rise stays within 0..20.
    EXPECT_NEAR(d.x, 0.0, 1e-12);
    EXPECT_NEAR(d.y, 0.0, 1e-12);
    EXPECT_GE(d.z, 0.0);
    EXPECT_LE(d.z, 20.0);
    moved += d.z > 1e-6;
  }
  // At least 21 of the 4 × 4 grid's 25 points must rise by more than 1e-6, so an unmoved grid
  // fails.
  EXPECT_GT(moved, 20);

  // A line object is a point object without polygons: the normal mode leaves it alone, the radial one moves it.
  LineObject* line = LineObject::Alloc(3, 1);
  // Three points in one segment, which the count of 3 below covers in full.
  Vector* lp = line->GetPointW();
  lp[0] = Vector(10, 0, 0);
  lp[1] = Vector(0, 20, 0);
  lp[2] = Vector(0, 0, 30);
  line->GetSegmentW()[0].cnt = 3;
  line->Message(MSG_UPDATE);
  w.doc->InsertObject(line, nullptr, nullptr);
  BaseObject* lineMod = w.Deformer(line);
  Still(lineMod->GetDataInstance());
  ASSERT_TRUE(host::Evaluate(w.doc));
  std::vector<Vector> unchanged = Deformed(line);
  ASSERT_EQ(unchanged.size(), 3u);
  EXPECT_TRUE(unchanged == PointsOf(line));
  // Switches the line's deformer to mode 2002, the radial one.
  lineMod->GetDataInstance()->SetLong(2000, 2002);
  ASSERT_TRUE(host::Evaluate(w.doc));
  std::vector<Vector> radial = Deformed(line);
  for (size_t i = 0; i < 3; ++i)
  {
    Vector p = PointsOf(line)[i], d = radial[i] - p;
    EXPECT_NEAR(Len(Cross(d, p)), 0.0, 1e-9); // along the point's own direction from the origin
    // A positive dot product means the point moved outward from the origin rather than toward it.
    EXPECT_GT(d * p, 0.0);
  }
}

TEST(WexlorPlugin, FalloffFadesTheEffectOverTheRing)
{
  LoadedWexlor w;
  PolygonObject* grid = w.Grid(20); // points from -100 to 100
  BaseObject* mod = w.Deformer(grid);
  BaseContainer* bc = mod->GetDataInstance();
  // Mode 2003 moves along z; only the z change is checked below.
  bc->SetLong(2000, 2003);
  // Falloff on (1006), outer radius 80 (1001) and inner radius 20 (1003), as the expected falloff
  // below uses them.
  bc->SetBool(1006, TRUE);
  bc->SetReal(1001, 80.0);
  bc->SetReal(1003, 20.0);
  Still(bc);
  ASSERT_TRUE(host::Evaluate(w.doc));
  std::vector<Vector> before = PointsOf(grid), after = Deformed(grid);
  for (size_t i = 0; i < before.size(); ++i)
  {
    Real r = Len(before[i]);
    Real full = 20.0 * ReferenceNoise(*bc, before[i] / 100.0, 0.0);
    // Linear between the radii: at r = 50, 1 - (50 - 20) / 60 = 0.5. Distances are from the
    // origin, where both grid and deformer sit.
    Real falloff = r <= 20.0 ? 1.0 : (r >= 80.0 ? 0.0 : 1.0 - (r - 20.0) / 60.0);
    EXPECT_NEAR(after[i].z - before[i].z, full * falloff, 1e-9) << r;
  }
}

TEST(WexlorPlugin, BreakStopsAtTheNextSixtyFourthPoint)
{
  LoadedWexlor w;
  PolygonObject* grid = w.Grid(15); // 256 points
  BaseObject* mod = w.Deformer(grid);
  mod->GetDataInstance()->SetLong(2000, 2005);
  Still(mod->GetDataInstance());
  // A copy so the untouched grid stays the reference and ModifyObject can be called directly.
  PolygonObject* copy = static_cast<PolygonObject*>(grid->GetClone(0, nullptr));
  ObjectData* data = static_cast<ObjectData*>(mod->GetNodeData());
  ASSERT_NE(data, nullptr);
  BaseThread thread;
  host::ThreadAccess::BreakAtTest(thread, 3); // points 0, 64 and 128 ask; the third asks for the break
  // Called directly rather than through Evaluate so the test thread, with its break setting, can
  // be passed in. A break still counts as success.
  ASSERT_TRUE(data->ModifyObject(mod, w.doc, copy, Matrix(), Matrix(), 1.0, 0, &thread));
  EXPECT_EQ(host::ThreadAccess::GetTestCount(thread), 3);
  std::vector<Vector> before = PointsOf(grid), after = PointsOf(copy);
  for (size_t i = 0; i < before.size(); ++i)
  {
    // The break at the third test, point 128, leaves points 0..127 moved and all from 128 on
    // untouched.
    if (i < 128)
      EXPECT_NE(after[i].x, before[i].x) << i;
    else
      EXPECT_EQ(after[i].x, before[i].x) << i;
  }
  // Free takes a reference to a BaseObject pointer, hence the separate variable.
  BaseObject* free = copy;
  BaseObject::Free(free);
}

TEST(WexlorPlugin, CleanAfterAnUnchangedEvaluationDirtyAfterATimeChangeWhenAnimated)
{
  LoadedWexlor w;
  PolygonObject* grid = w.Grid(4);
  BaseObject* mod = w.Deformer(grid);
  w.doc->SetTime(BaseTime(10.0, 30.0));
  ASSERT_TRUE(host::Evaluate(w.doc));
  // The same cache pointer after a second evaluation shows the unchanged scene rebuilt nothing.
  const BaseObject* first = grid->GetDeformCache();
  LONG dirty = mod->GetDirty(DIRTYFLAGS_DATA);
  ASSERT_TRUE(host::Evaluate(w.doc));
  EXPECT_EQ(mod->GetDirty(DIRTYFLAGS_DATA), dirty);
  EXPECT_EQ(grid->GetDeformCache(), first);

  std::vector<Vector> at10 = Deformed(grid);
  w.doc->SetTime(BaseTime(11.0, 30.0));
  ASSERT_TRUE(host::Evaluate(w.doc));
  EXPECT_GT(mod->GetDirty(DIRTYFLAGS_DATA), dirty);
  // Parameter 5000 holds the time of the latest evaluation.
  EXPECT_TRUE(mod->GetDataInstance()->GetTime(5000) == BaseTime(11.0, 30.0));
  EXPECT_FALSE(Deformed(grid) == at10);

  // Speed 1e-19 and no velocity: the noise stands still and time changes mark nothing.
  BaseContainer* bc = mod->GetDataInstance();
  // 1e-19 is non-zero, yet time changes are expected to mark nothing and leave the points as they
  // are.
  bc->SetReal(3005, 1e-19);
  bc->SetVector(3007, Vector());
  ASSERT_TRUE(host::Evaluate(w.doc));
  std::vector<Vector> still = Deformed(grid);
  dirty = mod->GetDirty(DIRTYFLAGS_DATA);
  w.doc->SetTime(BaseTime(12.0, 30.0));
  ASSERT_TRUE(host::Evaluate(w.doc));
  EXPECT_EQ(mod->GetDirty(DIRTYFLAGS_DATA), dirty);
  EXPECT_TRUE(Deformed(grid) == still);
}

TEST(WexlorPlugin, LevelZeroScenesConvertTheOldSize)
{
  LoadedWexlor w;
  TempFolder folder;
  // Writes a one-object scene at the given level, holding 3003 = 2.0, and returns its path.
  auto scene = [&](int level) {
    return folder.Write("s" + std::to_string(level) + ".json",
                        "{\"format\": \"plughost-scene\", \"version\": 1, \"objects\": [{\"type\": 1004880, "
                        "\"name\": \"N\", \"level\": " +
                          std::to_string(level) +
                          ", \"data\": [{\"id\": 3003, \"type\": \"real\", \"value\": 2.0}]}]}");
  };
  host::Error error;
  ASSERT_TRUE(host::scene::Load(scene(0), w.doc, &error)) << error.Text();
  // Level 0 converts the old value 2.0 into 100 in 3011. The level-1 scene's 100 is the init
  // value, so 3003 is not read there.
  EXPECT_EQ(w.doc->SearchObject(String("N"))->GetDataInstance()->GetReal(3011), 100.0);
  BaseDocument* other = BaseDocument::Alloc();
  ASSERT_TRUE(host::scene::Load(scene(1), other, &error)) << error.Text();
  EXPECT_EQ(other->SearchObject(String("N"))->GetDataInstance()->GetReal(3011), 100.0);
  BaseDocument::Free(other);

  // 3 in old units is 150 now; a level-1 scene keeps its own size.
  std::string three = folder.Write("t.json", "{\"format\": \"plughost-scene\", \"version\": 1, \"objects\": "
                                             "[{\"type\": 1004880, \"name\": \"T\", \"level\": 0, \"data\": "
                                             "[{\"id\": 3003, \"type\": \"real\", \"value\": 3.0}]}]}");
  // Worked: 3 old units become 150, consistent with 2 becoming 100, a factor of 50.
  ASSERT_TRUE(host::scene::Load(three, w.doc, &error)) << error.Text();
  EXPECT_EQ(w.doc->SearchObject(String("T"))->GetDataInstance()->GetReal(3011), 150.0);
}

TEST(WexlorPlugin, ValidationMenuPrepareAndHandles)
{
  LoadedWexlor w;
  BaseObject* op = w.Deformer(nullptr);
  BaseContainer* bc = op->GetDataInstance();
  // Parameter 1003 is held within 0..100: 150 becomes 100 and -5 becomes 0.
  ASSERT_TRUE(op->SetParameter(DescID(1003), GeData(150.0)));
  EXPECT_EQ(bc->GetReal(1003), 100.0);
  ASSERT_TRUE(op->SetParameter(DescID(1003), GeData(-5.0)));
  EXPECT_EQ(bc->GetReal(1003), 0.0);

  // The menu-prepare message turns deform mode back on.
  op->SetDeformMode(FALSE);
  op->Message(MSG_MENUPREPARE);
  EXPECT_TRUE(op->GetDeformMode());

  ObjectData* data = static_cast<ObjectData*>(op->GetNodeData());
  // No handles while the falloff (1006) is off; two once it is on.
  EXPECT_EQ(data->GetHandleCount(op), 0);
  bc->SetBool(1006, TRUE);
  EXPECT_EQ(data->GetHandleCount(op), 2);
  bc->SetReal(1003, 30.0);
  HandleInfo info;
  // Handle 1 sets 1003 from the x of the position, held to at most 100 here. Moving handle 0 to 60
  // sets 1001 and pulls 1003 down to 60 as well. Negative positions end at 0.
  data->SetHandle(op, 1, Vector(140.0, 5.0, 0.0), info);
  EXPECT_EQ(bc->GetReal(1003), 100.0);
  data->SetHandle(op, 0, Vector(60.0, 0.0, 0.0), info);
  EXPECT_EQ(bc->GetReal(1001), 60.0);
  EXPECT_EQ(bc->GetReal(1003), 60.0);
  data->SetHandle(op, 1, Vector(-3.0, 0.0, 0.0), info);
  EXPECT_EQ(bc->GetReal(1003), 0.0);
  data->SetHandle(op, 0, Vector(-3.0, 0.0, 0.0), info);
  EXPECT_EQ(bc->GetReal(1001), 0.0);
  bc->SetReal(1001, 90.0);
  bc->SetReal(1003, 25.0);
  // Handles lie along +x at their radius: 90 for 1001 and 25 for 1003.
  data->GetHandle(op, 0, info);
  EXPECT_TRUE(info.position == Vector(90.0, 0.0, 0.0));
  EXPECT_TRUE(info.direction == Vector(1.0, 0.0, 0.0));
  data->GetHandle(op, 1, info);
  EXPECT_TRUE(info.position == Vector(25.0, 0.0, 0.0));
}

TEST(WexlorPlugin, DrawsThreeCirclesAndTwoHandlesOnlyWithTheFalloff)
{
  LoadedWexlor w;
  BaseObject* op = w.Deformer(nullptr);
  ObjectData* data = static_cast<ObjectData*>(op->GetNodeData());
  BaseDraw bd;
  BaseDrawHelp bh(&bd, w.doc);
  Matrix mg;
  mg.off = Vector(1, 2, 3);
  bh.SetMg(mg);
  // With the falloff off, the object pass draws nothing.
  data->Draw(op, DRAWPASS_OBJECT, &bd, &bh);
  EXPECT_TRUE(host::DrawAccess::GetDisplayList(bd).empty());

  BaseContainer* bc = op->GetDataInstance();
  bc->SetBool(1006, TRUE);
  bc->SetReal(1001, 50.0);
  bc->SetReal(1003, 10.0);
  data->Draw(op, DRAWPASS_OBJECT, &bd, &bh);
  const auto& list = host::DrawAccess::GetDisplayList(bd);
  // Three circles of radius 50 (1001), in the xy, xz and yz planes, each drawn with the object's
  // global matrix.
  ASSERT_EQ(list.size(), 3u);
  const Vector axes[3][2] = {
    {Vector(50, 0, 0), Vector(0, 50, 0)}, {Vector(50, 0, 0), Vector(0, 0, 50)}, {Vector(0, 50, 0), Vector(0, 0, 50)}};
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(list[i].kind, host::draw::RecordKind::Circle);
    EXPECT_TRUE(list[i].shape.v1 == axes[i][0] && list[i].shape.v2 == axes[i][1]) << i;
    EXPECT_TRUE(list[i].matrix == mg);
  }
  host::DrawAccess::ClearDisplayList(bd);
  // The first two handle records are at the outer radius 50 and the inner radius 10.
  data->Draw(op, DRAWPASS_HANDLES, &bd, &bh);
  std::vector<Vector> handles;
  for (const auto& rec : host::DrawAccess::GetDisplayList(bd))
    if (rec.kind == host::draw::RecordKind::Handle)
      handles.push_back(rec.points[0]);
  ASSERT_GE(handles.size(), 2u);
  EXPECT_TRUE(handles[0] == Vector(50, 0, 0));
  EXPECT_TRUE(handles[1] == Vector(10, 0, 0));
}

TEST(WexlorPlugin, PreviewButtonAndBitmap)
{
  LoadedWexlor w;
  BaseObject* op = w.Deformer(nullptr);
  GeData value;
  // The button's dirty count reads 1 first and 0 on an unchanged second read. It reads 2 after the
  // other parameters below have been read.
  ASSERT_TRUE(op->GetParameter(DescID(3002), value));
  const BitmapButtonStruct* button =
    static_cast<const BitmapButtonStruct*>(value.GetCustomDataType(CUSTOMDATATYPE_BITMAPBUTTON));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->op, op);
  EXPECT_EQ(button->dirty, 1);
  ASSERT_TRUE(op->GetParameter(DescID(3002), value));
  EXPECT_EQ(static_cast<const BitmapButtonStruct*>(value.GetCustomDataType(CUSTOMDATATYPE_BITMAPBUTTON))->dirty, 0);
  GeData ignored;
  op->GetParameter(DescID(6007), ignored);
  op->GetParameter(DescID(3001), ignored);
  op->GetParameter(DescID(1001), ignored);
  ASSERT_TRUE(op->GetParameter(DescID(3002), value));
  EXPECT_EQ(static_cast<const BitmapButtonStruct*>(value.GetCustomDataType(CUSTOMDATATYPE_BITMAPBUTTON))->dirty, 2);

  BaseBitmap* bmp = host::resources::RequestParameterBitmap(op, DescID(3002));
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->GetBw(), 256);
  EXPECT_EQ(bmp->GetBh(), 128);
  UWORD r, g, b;
  LONG lo = 255, hi = 0;
  // The one-pixel edge must be white, while the red channel inside must span nearly 0..255.
  for (LONG y = 0; y < 128; ++y)
    for (LONG x = 0; x < 256; ++x)
    {
      bmp->GetPixel(x, y, &r, &g, &b);
      if (x == 0 || y == 0 || x == 255 || y == 127)
        EXPECT_TRUE(r == 255 && g == 255 && b == 255) << x << "," << y;
      else
      {
        lo = std::min<LONG>(lo, r);
        hi = std::max<LONG>(hi, r);
      }
    }
  EXPECT_LT(lo, 10); // stretched to full contrast
  EXPECT_GT(hi, 240);
  BaseBitmap::Free(bmp);

  // No noise: max equals min, a black field inside the white border.
  op->GetDataInstance()->SetLong(3001, 99);
  bmp = host::resources::RequestParameterBitmap(op, DescID(3002));
  ASSERT_NE(bmp, nullptr);
  bmp->GetPixel(100, 60, &r, &g, &b);
  EXPECT_EQ(r, 0);
  bmp->GetPixel(0, 60, &r, &g, &b);
  EXPECT_EQ(r, 255);
  BaseBitmap::Free(bmp);
  // Only 3002 provides a bitmap.
  EXPECT_EQ(host::resources::RequestParameterBitmap(op, DescID(3001)), nullptr);
}

TEST(WexlorPlugin, EnablingAndTheNoiseMenu)
{
  LoadedWexlor w;
  BaseObject* op = w.Deformer(nullptr);
  std::vector<host::resources::PanelItem> items;
  ASSERT_TRUE(host::resources::BuildPanel(op, items));
  // Matches on the first level of each item's id; returns nullptr when no item has it.
  auto find = [&](LONG id) -> const host::resources::PanelItem* {
    for (const auto& item : items)
      if (item.id[0].id == id)
        return &item;
    return nullptr;
  };
  ASSERT_NE(find(3001), nullptr);
  const BaseContainer* cycle = find(3001)->description.GetContainerInstance(DESC_CYCLE);
  ASSERT_NE(cycle, nullptr);
  // The noise menu's first entry is 99, and entry 4000 carries a non-empty label.
  EXPECT_EQ(cycle->GetIndexId(0), 99);
  EXPECT_TRUE(cycle->GetString(4000).Content());
  EXPECT_FALSE(find(1001)->enabled); // falloff off
  EXPECT_TRUE(find(3011)->enabled);
  EXPECT_TRUE(find(6007)->enabled);  // gradient noise has octaves
  EXPECT_FALSE(find(6008)->enabled); // but no lacunarity
  EXPECT_FALSE(find(6011)->enabled);

  op->GetDataInstance()->SetBool(1006, TRUE);
  op->GetDataInstance()->SetLong(3001, 99);
  ASSERT_TRUE(host::resources::BuildPanel(op, items));
  EXPECT_TRUE(find(1001)->enabled);
  EXPECT_TRUE(find(1003)->enabled);
  EXPECT_FALSE(find(3011)->enabled);
  EXPECT_FALSE(find(3002)->enabled);
  EXPECT_FALSE(find(6007)->enabled);
  EXPECT_TRUE(find(6013)->enabled);
  // Mode 4000 enables 6011 and 6008 but disables 6010.
  op->GetDataInstance()->SetLong(3001, 4000);
  ASSERT_TRUE(host::resources::BuildPanel(op, items));
  EXPECT_TRUE(find(6011)->enabled);
  EXPECT_TRUE(find(6008)->enabled);
  EXPECT_FALSE(find(6010)->enabled);
}

TEST(WexlorPlugin, OutOfMemoryLeavesThePointsAndLeaksNothing)
{
  LoadedWexlor w;
  PolygonObject* grid = w.Grid(4);
  BaseObject* mod = w.Deformer(grid);
  ObjectData* data = static_cast<ObjectData*>(mod->GetNodeData());
  // Fails the first, second and third allocation in turn. If ModifyObject then reports failure,
  // the copy's points must equal the grid's, and in every case no block may leak.
  for (LONG n = 1; n <= 3; ++n)
  {
    // Cloned before the watch starts, so the copy itself is not counted as leaked.
    PolygonObject* copy = static_cast<PolygonObject*>(grid->GetClone(0, nullptr));
    host::memory::Watch watch;
    host::memory::FailNthAllocation(n);
    Bool ok = data->ModifyObject(mod, w.doc, copy, Matrix(), Matrix(), 1.0, 0, nullptr);
    host::memory::ClearFailures();
    if (!ok)
    {
      EXPECT_TRUE(PointsOf(copy) == PointsOf(grid)) << n;
    }
    EXPECT_EQ(watch.LeakedBlocks(), 0) << n;
    BaseObject* free = copy;
    BaseObject::Free(free);
  }
}

TEST(WexlorPlugin, ExampleSceneWritesItsSnapshotsAndThePreview)
{
  LoadedWexlor w;
  const std::string scene = std::string(PLUGHOST_SOURCE_DIR) + "/examples/wexlor.json";
  host::Error error;
  ASSERT_TRUE(host::scene::Load(scene, w.doc, &error)) << error.Text();
  std::vector<host::actions::Action> actions;
  ASSERT_TRUE(host::actions::LoadActions(scene, actions, &error)) << error.Text();
  TempFolder out;
  std::vector<std::string> written;
  // The actions come from the same scene file; written collects the output paths, and three are
  // expected.
  ASSERT_TRUE(host::actions::RunActions(scene, actions, w.doc, out.path, &written, &error)) << error.Text();
  ASSERT_EQ(written.size(), 3u);
  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_EQ(bmp->InitFromPng(out.path + "/wexlor_preview.png"), IMAGERESULT_OK);
  EXPECT_EQ(bmp->GetBw(), 256);
  EXPECT_EQ(bmp->GetBh(), 128);
  BaseBitmap::Free(bmp);
  // The grid rises inside the falloff and stays flat outside it.
  PointObject* grid = static_cast<PointObject*>(w.doc->SearchObject(String("Grid")));
  std::vector<Vector> before = PointsOf(grid), after = Deformed(grid);
  ASSERT_EQ(before.size(), after.size());
  Real insideRise = 0.0;
  for (size_t i = 0; i < before.size(); ++i)
  {
    // Distance from (20, 0, -10). From 110 on, y must stay exactly as it was; within 40, the
    // largest rise must exceed 10.
    Real r = Len(before[i] - Vector(20, 0, -10));
    if (r >= 110.0)
      EXPECT_EQ(after[i].y, before[i].y) << i;
    else if (r < 40.0)
      insideRise = std::max(insideRise, after[i].y - before[i].y);
  }
  EXPECT_GT(insideRise, 10.0);

  // A preview of an object that draws none is an error naming it.
  std::string bad = out.Write("bad.json", "{\"format\": \"plughost-scene\", \"version\": 1, \"objects\": [{\"type\": "
                                          "\"null\", \"name\": \"Empty\"}], \"actions\": [{\"preview\": \"x.png\", "
                                          "\"object\": \"Empty\", \"parameter\": 3002}]}");
  // A separate document for the scene whose preview targets an object without that parameter.
  BaseDocument* doc = BaseDocument::Alloc();
  ASSERT_TRUE(host::scene::Load(bad, doc, &error)) << error.Text();
  ASSERT_TRUE(host::actions::LoadActions(bad, actions, &error)) << error.Text();
  EXPECT_FALSE(host::actions::RunActions(bad, actions, doc, out.path, &written, &error));
  // The error text must name the object, "Empty".
  EXPECT_NE(error.Text().find("Empty"), std::string::npos) << error.Text();
  BaseDocument::Free(doc);
}
