// Primitive scaling through parameters: the wrappers, the measured derivatives and the solve, on the host's
// primitives, with the worked examples of a cube, a cone and a torus.
#include "kestrix_fixture.h"
#include "paramwrapper.h"
#include "scaleprimitive.h"
#include "host_memory.h"

using namespace kestrixtest;

namespace
{
// Scales the single active object with factors (sx, sy) about the anchor of frame W, as a drag step does.
void ScaleStep(Scene& scene, const Matrix& W, const Vector& start, const Vector& current, LONG kind, int steps = 1)
{
  // Builds the scene's object list and requires exactly one entry, so every later step works on
  // list[0] alone.
  ObjInfoList list;
  ASSERT_TRUE(BuildObjectList(scene.doc, nullptr, &scene.settings, list, TRUE));
  ASSERT_EQ(list.GetCount(), 1);
  ASSERT_TRUE(PrepareObjInfo(list[0], scene.doc, nullptr, &scene.settings));
  // The global scale operation first makes a per-object operation for the entry; a null result
  // fails the test before any Apply runs.
  GlobOperation* op = CreateGlobOperation(KESTRIX_MODE_SCALE);
  DragContext context = scene.Context();
  list[0]->SetOperation(op->CreateOpOperation(context, list[0]));
  ASSERT_NE(list[0]->operation, nullptr);
  // W is the working frame, and its origin is the anchor the factors act about; start and current
  // are read in this frame.
  op->SetFrame(W);
  Manipulator box;
  BoxHandle handle;
  // The handle kind picks the solve: a face handle scales along x only, while a corner handle
  // scales x and y together.
  handle.kind = kind;
  for (int i = 0; i < steps; ++i)
  {
    // Earlier steps wander; only the last one counts.
    op->start = start;
    // With steps = 3 and current (300, 200), the first two steps use (210, 260), and only the last
    // step uses the real current point; the results must match a single step, so nothing may build
    // up between steps.
    op->current = i + 1 < steps ? Vector(current.x * 0.7, current.y * 1.3, 0) : current;
    // The global Apply runs before the per-object Apply, because the object's step reads the state
    // the global one has just set on op.
    op->Apply(context, &box, handle);
    list[0]->operation->Apply(list[0], op, context);
  }
  Release(op);
}

// Reads the stored value straight from the object's container, bypassing the wrapper, so the
// checks see what Set actually wrote.
Real Param(BaseObject* op, LONG id)
{
  return op->GetDataInstance()->GetReal(id);
}
} // namespace

// Count() is the number of values a wrapper exposes, while count is the number of parameter ids it
// holds. A cone exposes two values through three ids, and a vector-sized type spreads one
// parameter over three ids whose second level runs 1000, 1001, 1002.
TEST(ParamWrapper, SizeParametersByType)
{
  struct Case
  {
    LONG type;
    LONG count;
    std::vector<LONG> firstLevels;
    bool vector;
  };
  const Case cases[] = {
    {Ocube, 3, {1100, 1100, 1100}, true},
    {Osphere, 1, {1110}, false},
    {Oplatonic, 1, {1120}, false},
    {Ocone, 2, {1130, 1131, 1132}, false},
    {Otorus, 2, {1150, 1151}, false},
    {Odisc, 1, {1161}, false},
    {Otube, 2, {1170, 1172}, false},
    {Ofigure, 1, {1210}, false},
    {Opyramid, 3, {1220, 1220, 1220}, true},
    {Oplane, 2, {1230, 1231}, false},
    {Olandscape, 3, {1240, 1240, 1240}, true},
    {Ocylinder, 2, {5000, 5005}, false},
    {Ocapsule, 2, {5200, 5201}, false},
    {Ooiltank, 2, {5100, 5102}, false},
    {Orelief, 3, {1260, 1260, 1260}, true},
    {Osinglepolygon, 2, {1270, 1271}, false},
    {Ocirclespline, 1, {2012}, false},
    {Orectanglespline, 2, {2060, 2061}, false},
    {Onull, 0, {}, false},
  };
  for (const Case& c : cases)
  {
    BaseObject* op = BaseObject::Alloc(c.type);
    ParamWrapper* w = CreateParamWrapper(op);
    ASSERT_NE(w, nullptr);
    // A fresh wrapper starts with one reference, which the single Release at the end of the loop
    // drops.
    EXPECT_EQ(w->refCount, 1);
    EXPECT_EQ(w->Count(), c.count) << c.type;
    ASSERT_EQ(w->count, (LONG)c.firstLevels.size()) << c.type;
    for (LONG i = 0; i < w->count; ++i)
    {
      EXPECT_EQ(w->ids[i][0].id, c.firstLevels[(size_t)i]) << c.type;
      EXPECT_EQ(w->ids[i].GetDepth(), c.vector ? 2 : 1);
      if (c.vector)
      {
        EXPECT_EQ(w->ids[i][1].id, 1000 + i);
      }
    }
    Release(w);
    BaseObject::Free(op);
  }
}

TEST(ParamWrapper, ConeAndTorusValues)
{
  BaseObject* cone = BaseObject::Alloc(Ocone);
  // With the top radius at 50, the radii are 50 and 100, so the ratio between them is 1 to 2.
  cone->SetParameter(DescID(PRIMITIVE_CONE_TOP_RADIUS), GeData(50.0));
  ParamWrapper* w = CreateParamWrapper(cone);
  Real v[3] = {0, 0, 0};
  w->Get(v);
  EXPECT_EQ(v[0], 100.0);
  EXPECT_EQ(v[1], 200.0);
  const Real set[3] = {300.0, 80.0, 0.0};
  // Setting the first value to 300 keeps the radii at 1 to 2: the top radius becomes 150 and the
  // bottom radius 300, and the height takes the second value, 80.
  w->Set(set);
  EXPECT_EQ(Param(cone, PRIMITIVE_CONE_TOP_RADIUS), 150.0) << "both radii keep their ratio";
  EXPECT_EQ(Param(cone, PRIMITIVE_CONE_BOTTOM_RADIUS), 300.0);
  EXPECT_EQ(Param(cone, PRIMITIVE_CONE_HEIGHT), 80.0);
  Release(w);

  BaseObject* torus = BaseObject::Alloc(Otorus);
  w = CreateParamWrapper(torus);
  // A torus reads as outer radius 120 (ring 100 plus pipe 20) and pipe 20.
  w->Get(v);
  EXPECT_EQ(v[0], 120.0);
  EXPECT_EQ(v[1], 20.0);
  const Real outer[3] = {200.0, 30.0, 0.0};
  // Setting the outer radius to 200 with a pipe of 30 leaves the ring at 200 − 30 = 170.
  w->Set(outer);
  EXPECT_EQ(Param(torus, PRIMITIVE_TORUS_RING_RADIUS), 170.0);
  EXPECT_EQ(Param(torus, PRIMITIVE_TORUS_PIPE_RADIUS), 30.0);
  Release(w);
  BaseObject::Free(cone);
  BaseObject::Free(torus);
}

TEST(ScalePrimitive, DerivativesAreMeasuredOnACloneAndZeroValuesFromAThousandth)
{
  BaseObject* cube = BaseObject::Alloc(Ocube);
  // Each column is how much the half size changes per unit of one value: a cube of size s has half
  // size s / 2, so each axis grows by 0.5 per unit.
  ExpectNear(MeasureSizeDerivatives(cube), Matrix(Vector(), Vector(0.5, 0, 0), Vector(0, 0.5, 0), Vector(0, 0, 0.5)),
             1e-9);
  BaseObject* torus = BaseObject::Alloc(Otorus);
  // The torus ring radius widens x and z by 1 per unit, and the pipe radius raises y by 1 per
  // unit.
  ExpectNear(MeasureSizeDerivatives(torus), Matrix(Vector(), Vector(1, 0, 1), Vector(0, 1, 0), Vector()), 1e-9);
  // The measuring is done on a clone, so the ring radius of the object passed in stays at its
  // default of 100.
  EXPECT_EQ(Param(torus, PRIMITIVE_TORUS_RING_RADIUS), 100.0) << "the scene object is not touched";

  // A cone of zero radii: its radius value is measured from 0.001, where the half size grows 1 per unit.
  BaseObject* cone = BaseObject::Alloc(Ocone);
  cone->SetParameter(DescID(PRIMITIVE_CONE_BOTTOM_RADIUS), GeData(0.0));
  // Only the bottom radius is zeroed here, so the radius ratio cannot be taken from the values;
  // the derivative is measured after stepping from 0.001, hence the looser 1e-6.
  ExpectNear(MeasureSizeDerivatives(cone), Matrix(Vector(), Vector(1, 0, 1), Vector(0, 0.5, 0), Vector()), 1e-6);

  host::memory::Watch watch;
  // Refusing the first allocation leaves no clone to measure on; the result must then be the zero
  // matrix, and the watch must report no leaked blocks.
  host::memory::FailNthAllocation(1);
  ExpectNear(MeasureSizeDerivatives(torus), ZeroMatrix(), 0.0, "no clone: the zero matrix");
  host::memory::ClearFailures();
  EXPECT_EQ(watch.LeakedBlocks(), 0);
  for (BaseObject* op : {cube, torus, cone})
    BaseObject::Free(op);
}

TEST(ScalePrimitive, CubeScaledFromACorner)
{
  Scene scene;
  BaseObject* cube = scene.Add(BaseObject::Alloc(Ocube), nullptr, TRUE);
  // Anchor at the corner (-100, -100, -100); the handle at the opposite corner.
  ScaleStep(scene, Translation(Vector(-100, -100, -100)), Vector(200, 200, 0), Vector(300, 200, 0), HANDLE_CORNER, 3);
  ExpectNear(cube->GetDataInstance()->GetVector(PRIMITIVE_CUBE_SIZE), Vector(300, 200, 200), 1e-9);
  ExpectNear(cube->GetMg().off, Vector(50, 0, 0), 1e-9);
  // The change goes into the parameters only, so the axes of the object's matrix keep unit length.
  ExpectNear(cube->GetMg().v1, Vector(1, 0, 0), 0.0, "the matrix is not scaled");
}

TEST(ScalePrimitive, ConeScaledByAFaceHandleKeepsItsApexAndHeight)
{
  Scene scene;
  BaseObject* cone = scene.Add(BaseObject::Alloc(Ocone), nullptr, TRUE);
  // The cone's half width in x is its bottom radius of 100, and the factor is 400 / 200 = 2. The
  // bottom radius becomes 200, and the centre moves to −100 + 200 = 100, while the apex radius and
  // the height stay as they were.
  ScaleStep(scene, Translation(Vector(-100, 0, 0)), Vector(200, 0, 0), Vector(400, 0, 0), HANDLE_FACE);
  EXPECT_NEAR(Param(cone, PRIMITIVE_CONE_BOTTOM_RADIUS), 200.0, 1e-9);
  EXPECT_EQ(Param(cone, PRIMITIVE_CONE_TOP_RADIUS), 0.0);
  EXPECT_NEAR(Param(cone, PRIMITIVE_CONE_HEIGHT), 200.0, 1e-9);
  ExpectNear(cone->GetMg().off, Vector(100, 0, 0), 1e-9);
}

TEST(ScalePrimitive, TorusScaledByAFaceAndByACorner)
{
  {
    Scene scene;
    BaseObject* torus = scene.Add(BaseObject::Alloc(Otorus), nullptr, TRUE);
    // The outer extent of 240 doubles to 480 along x, so the outer radius becomes 240; with the
    // pipe kept at 20, the ring becomes 220.
    ScaleStep(scene, Translation(Vector(-120, 0, 0)), Vector(240, 0, 0), Vector(480, 0, 0), HANDLE_FACE);
    EXPECT_NEAR(Param(torus, PRIMITIVE_TORUS_RING_RADIUS), 220.0, 1e-9);
    EXPECT_NEAR(Param(torus, PRIMITIVE_TORUS_PIPE_RADIUS), 20.0, 1e-9);
  }
  {
    // Twice in x and y from a corner: twice the ring and twice the pipe.
    Scene scene;
    BaseObject* torus = scene.Add(BaseObject::Alloc(Otorus), nullptr, TRUE);
    // In this case the pipe doubles along with y, so the outer radius 240 splits into a ring of
    // 200 and a pipe of 40.
    ScaleStep(scene, Translation(Vector(-120, -20, 0)), Vector(240, 40, 0), Vector(480, 80, 0), HANDLE_CORNER);
    EXPECT_NEAR(Param(torus, PRIMITIVE_TORUS_RING_RADIUS), 200.0, 1e-9);
    EXPECT_NEAR(Param(torus, PRIMITIVE_TORUS_PIPE_RADIUS), 40.0, 1e-9);
    ExpectNear(torus->GetRad(), Vector(240, 40, 240), 1e-9);
  }
}

TEST(ScalePrimitive, TurnedObjectsGetTheirExtentAlongTheFrame)
{
  // A cube turned a quarter about z: W's x runs along the cube's y edge, so the y size grows.
  Scene scene;
  BaseObject* cube = scene.Add(BaseObject::Alloc(Ocube), nullptr, TRUE);
  cube->SetMg(RotationZ(pi / 2));
  // Because of the turn, the x factor of 1.5 lands on the cube's local y size (200 becomes 300),
  // while the centre moves along the world x axis to 50.
  ScaleStep(scene, Translation(Vector(-100, 0, 0)), Vector(200, 0, 0), Vector(300, 0, 0), HANDLE_FACE);
  ExpectNear(cube->GetDataInstance()->GetVector(PRIMITIVE_CUBE_SIZE), Vector(200, 300, 200), 1e-9);
  ExpectNear(cube->GetMg().off, Vector(50, 0, 0), 1e-9);
}

TEST(ScalePrimitive, SplinePrimitivesScaleThroughTheirSizes)
{
  // A 200 x 200 rectangle and a circle of radius 100, scaled about the left edge (face) or the lower left corner.
  struct Case
  {
    const char* what;
    LONG type;
    Real turn; // about z
    Vector anchor, start, current;
    LONG handle;
    std::vector<std::pair<LONG, Real>> sizes;
    Vector origin;
  };
  const Case cases[] = {
    {"rectangle twice as wide",
     Orectanglespline,
     0.0,
     Vector(-100, 0, 0),
     Vector(200, 0, 0),
     Vector(400, 0, 0),
     HANDLE_FACE,
     {{PRIMITIVE_RECTANGLE_WIDTH, 400}, {PRIMITIVE_RECTANGLE_HEIGHT, 200}},
     Vector(100, 0, 0)},
    {"rectangle wider and lower",
     Orectanglespline,
     0.0,
     Vector(-100, -100, 0),
     Vector(200, 200, 0),
     Vector(300, 100, 0),
     HANDLE_CORNER,
     {{PRIMITIVE_RECTANGLE_WIDTH, 300}, {PRIMITIVE_RECTANGLE_HEIGHT, 100}},
     Vector(50, -50, 0)},
    {"turned rectangle: the frame's x runs along its height",
     Orectanglespline,
     pi / 2,
     Vector(-100, 0, 0),
     Vector(200, 0, 0),
     Vector(300, 0, 0),
     HANDLE_FACE,
     {{PRIMITIVE_RECTANGLE_WIDTH, 200}, {PRIMITIVE_RECTANGLE_HEIGHT, 300}},
     Vector(50, 0, 0)},
    {"circle twice as wide",
     Ocirclespline,
     0.0,
     Vector(-100, 0, 0),
     Vector(200, 0, 0),
     Vector(400, 0, 0),
     HANDLE_FACE,
     {{PRIMITIVE_CIRCLE_RADIUS, 200}},
     Vector(100, 0, 0)},
    // One value: the secondary solve (x, radius 150) is overruled by the dominant one (y, radius 200).
    {"circle from a corner, y leading",
     Ocirclespline,
     0.0,
     Vector(-100, -100, 0),
     Vector(200, 200, 0),
     Vector(300, 400, 0),
     HANDLE_CORNER,
     {{PRIMITIVE_CIRCLE_RADIUS, 200}},
     Vector(50, 100, 0)},
  };
  for (const Case& c : cases)
  {
    Scene scene;
    BaseObject* op = scene.Add(BaseObject::Alloc(c.type), nullptr, TRUE);
    op->SetMg(RotationZ(c.turn));
    // Two steps are used, so each case also checks that the wandering first step leaves no trace
    // in the result.
    ScaleStep(scene, Translation(c.anchor), c.start, c.current, c.handle, 2);
    for (const auto& size : c.sizes)
      EXPECT_NEAR(Param(op, size.first), size.second, 1e-9) << c.what << ": parameter " << size.first;
    // For the circle scaled from a corner, the origin (50, 100) still follows each axis's own
    // factor (−100 + 150 and −100 + 200), even though the radius follows y.
    ExpectNear(op->GetMg().off, c.origin, 1e-9, c.what);
  }
}

TEST(ScalePrimitive, ObjectsWithoutSizesOnlyMoveTheirOrigin)
{
  Scene scene;
  BaseObject* null = scene.Add(BaseObject::Alloc(Onull), nullptr, TRUE);
  null->SetMg(Translation(Vector(3, 4, 0)));
  null->GetDataInstance()->SetReal(1234, 7.0);
  // With no sizes to change, only the origin scales about the anchor (1, 0, 0) with factors 2 and
  // 1.5: x becomes 1 + 2·2 = 5 and y becomes 4·1.5 = 6.
  ScaleStep(scene, Translation(Vector(1, 0, 0)), Vector(2, 2, 0), Vector(4, 3, 0), HANDLE_CORNER);
  ExpectNear(null->GetMg(), Translation(Vector(5, 6, 0)), 1e-12);
  // Values stored under other ids in the container must come through untouched.
  EXPECT_EQ(null->GetDataInstance()->GetReal(1234), 7.0);
}

TEST(ScalePrimitive, SolverKeepsTheValuesWhenNoValueCanGrowTheExtent)
{
  PrimitiveSolverState state;
  state.count = 2;
  // Each column of D is one value's effect on the half extent: value 0 raises y and value 1 lowers
  // y, and neither reaches x, which is the axis solved for below.
  state.D = Matrix(Vector(), Vector(0, 1, 0), Vector(0, -0.5, 0), Vector()); // nothing grows x
  state.t = Vector(50, 10, 0);
  Real v[3] = {4, 6, 0};
  // Axis 0 cannot reach its target of 50, so both values must stay at 4 and 6, not be driven to a
  // limit.
  SolvePrimitiveParameters(state, 0, v);
  EXPECT_EQ(v[0], 4.0);
  EXPECT_EQ(v[1], 6.0);

  // A value that only shrinks x can't serve a positive target either, so the value is again left
  // at 4.
  state.D = Matrix(Vector(), Vector(-1, 0, 0), Vector(), Vector()); // a corner nowhere positive
  SolvePrimitiveParameters(state, 0, v);
  EXPECT_EQ(v[0], 4.0);
}

TEST(ScalePrimitive, FailedAllocationsLeakNothing)
{
  // Each pass refuses a different allocation, from the first to the thirtieth, in the operation's
  // creation and apply path.
  for (VLONG n = 1; n <= 30; ++n)
  {
    Scene scene;
    BaseObject* torus = scene.Add(BaseObject::Alloc(Otorus), nullptr, TRUE);
    ObjInfoList list;
    ASSERT_TRUE(BuildObjectList(scene.doc, nullptr, &scene.settings, list, TRUE));
    GlobOperation* op = CreateGlobOperation(KESTRIX_MODE_SCALE);
    DragContext context = scene.Context();
    host::memory::Watch watch;
    host::memory::FailNthAllocation(n);
    OpOperation* per = op->CreateOpOperation(context, list[0]);
    // A refused allocation may stop the per-object operation from being made at all; in that case
    // nothing is applied.
    if (per)
    {
      op->start = Vector(2, 0, 0);
      op->current = Vector(4, 0, 0);
      Manipulator box;
      BoxHandle face;
      face.kind = HANDLE_FACE;
      op->Apply(context, &box, face);
      per->Apply(list[0], op, context);
      delete per;
    }
    host::memory::ClearFailures();
    EXPECT_EQ(watch.LeakedBlocks(), 0) << "failing allocation " << n;
    Real ring = Param(torus, PRIMITIVE_TORUS_RING_RADIUS);
    // Whatever allocation fails, the ring is either untouched at 100 or fully scaled to 220, as in
    // the face case above, and never left partway between.
    EXPECT_TRUE(ring == 100.0 || std::fabs(ring - 220.0) < 1e-9) << "failing allocation " << n << ": ring " << ring;
    Release(op);
  }
}
