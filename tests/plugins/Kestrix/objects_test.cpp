// Object records and the per-object operations: which objects take part, what each operation does to
// points and matrices, and that children keep their place.
#include <typeinfo>
#include "kestrix_fixture.h"
#include "scaleprimitive.h"
#include "host_memory.h"

using namespace kestrixtest;

namespace
{
// One drag step of the mode with frame W from start to current, applied to every record of the selection.
struct Step
{
  Scene& scene;
  ObjInfoList list;
  GlobOperation* op;
  Manipulator box;
  BoxHandle handle;
  DragContext context;
  // Counts the records that received a per-object operation. Records whose PrepareObjInfo fails,
  // or for which the mode makes no operation, are not counted.
  LONG created = 0;
  Bool built = FALSE;

  // A null op (failed allocation) skips both the loop and SetFrame. The frame is set only after
  // the per-object operations exist.
  Step(Scene& s, LONG mode, const Matrix& W, LONG kind = HANDLE_CORNER) : scene(s), op(CreateGlobOperation(mode))
  {
    handle.kind = kind;
    box.valid = TRUE;
    context = scene.Context();
    built = BuildObjectList(scene.doc, nullptr, &scene.settings, list, TRUE);
    for (LONG i = 0; op && i < list.GetCount(); ++i)
    {
      if (!PrepareObjInfo(list[i], scene.doc, nullptr, &scene.settings))
        continue;
      OpOperation* per = op->CreateOpOperation(context, list[i]);
      if (per)
      {
        list[i]->SetOperation(per);
        ++created;
      }
    }
    if (op)
      op->SetFrame(W);
  }
  ~Step() { Release(op); }

  // The global operation updates the box first. Only then does each record's operation run, and it
  // is handed the global operation, from which it reads that step's result.
  void Apply(const Vector& start, const Vector& current)
  {
    op->start = start;
    op->current = op->raw = current;
    op->Apply(context, &box, handle);
    for (LONG i = 0; i < list.GetCount(); ++i)
      if (list[i]->operation)
        list[i]->operation->Apply(list[i], op, context);
  }
};

// World position of a point, read through the read-only point array.
Vector WorldPoint(const PointObject* op, LONG i)
{
  return op->GetMg() * op->GetPointR()[i];
}
} // namespace

TEST(ObjectRecords, ActiveObjectsAndAllDescendantsParentsFirst)
{
  Scene scene;
  BaseObject* null = scene.Add(BaseObject::Alloc(Onull), nullptr, TRUE);
  PolygonObject* a = scene.Add(Grid(1, 1, "a"), null);
  BaseObject* inner = scene.Add(BaseObject::Alloc(Onull), null);
  PolygonObject* b = scene.Add(Grid(1, 1, "b"), inner);
  scene.Add(Grid(1, 1, "unselected"));
  ObjInfoList list;
  // Records come parent before descendants: the active null, then a and inner, then inner's child
  // b. The unselected sibling gets no record.
  ASSERT_TRUE(BuildObjectList(scene.doc, nullptr, &scene.settings, list, TRUE));
  ASSERT_EQ(list.GetCount(), 4);
  const BaseObject* order[] = {null, a, inner, b};
  for (LONG i = 0; i < 4; ++i)
    EXPECT_EQ(list[i]->object, order[i]);

  // In polygon mode only point objects with selected polygons qualify; their descendants are still visited.
  scene.doc->SetMode(Mpolygons);
  b->GetPolygonS()->Select(0);
  ASSERT_TRUE(BuildObjectList(scene.doc, nullptr, &scene.settings, list, TRUE));
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list[0]->object, b);
  // A new record is held once, by the list.
  EXPECT_EQ(list[0]->refCount, 1);
}

TEST(ObjectRecords, PreparedSelectionPerMode)
{
  struct Case
  {
    LONG mode;
    LONG expectedCount;
  };
  // Grid 2 × 1: points 0..5; polygon 1 uses 1, 2, 5, 4; edge 4 × 0 + 1 joins 1 and 4; point 5 selected.
  const Case cases[] = {{Mmodel, 6}, {Mpoints, 1}, {Medges, 2}, {Mpolygons, 4}};
  for (const Case& c : cases)
  {
    Scene scene;
    scene.doc->SetMode(c.mode);
    PolygonObject* grid = scene.Add(Grid(2, 1, "grid"), nullptr, TRUE);
    grid->GetPointS()->Select(5);
    grid->GetEdgeS()->Select(1);
    grid->GetPolygonS()->Select(1);
    ObjInfoList list;
    ASSERT_TRUE(BuildObjectList(scene.doc, nullptr, &scene.settings, list, TRUE));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(PrepareObjInfo(list[0], scene.doc, nullptr, &scene.settings));
    // Model mode takes all six points, point mode the one selected point, edge mode the two ends
    // of edge 1, and polygon mode the four corners of polygon 1.
    EXPECT_EQ(list[0]->pointSelection->GetCount(), c.expectedCount) << "mode " << c.mode;
    // Every mode except point mode gives the record a separately made selection of its own.
    EXPECT_EQ(list[0]->ownedSelection != nullptr, c.mode != Mpoints);
  }
}

TEST(ObjectRecords, EachModeCreatesItsOperationClass)
{
  struct Case
  {
    LONG mode;
    LONG docMode;
    bool pointObject;
    const std::type_info* expected; // null: none
  };
  // The cube case stands for an object that is not a point object. Shear makes no operation for
  // such an object, and pivot mode makes none at all.
  const Case cases[] = {
    {KESTRIX_MODE_SCALE, Mmodel, true, &typeid(ScalePointObject)},
    {KESTRIX_MODE_SCALE, Mmodel, false, &typeid(ScalePrimitive)},
    {KESTRIX_MODE_SCALE, Mpoints, true, &typeid(ScalePointObject)},
    {KESTRIX_MODE_ROTATE, Mmodel, true, &typeid(OpPrimitiveRotateOperation)},
    {KESTRIX_MODE_ROTATE, Mpoints, true, &typeid(OpPolyRotateOperation)},
    {KESTRIX_MODE_ROTATE, Mmodel, false, &typeid(OpPrimitiveRotateOperation)},
    {KESTRIX_MODE_SHEAR, Mmodel, true, &typeid(OpPolyShearOperation)},
    {KESTRIX_MODE_SHEAR, Mmodel, false, nullptr},
    {KESTRIX_MODE_MOVE, Mmodel, false, &typeid(OpPrimitiveMoveOperation)},
    {KESTRIX_MODE_MOVE, Mpoints, true, &typeid(OpPolyMoveOperation)},
    {KESTRIX_MODE_PIVOT, Mmodel, true, nullptr},
  };
  for (const Case& c : cases)
  {
    Scene scene;
    scene.doc->SetMode(c.docMode);
    BaseObject* op = c.pointObject ? static_cast<BaseObject*>(Grid(1, 1, "grid")) : BaseObject::Alloc(Ocube);
    scene.Add(op, nullptr, TRUE);
    if (c.pointObject)
      static_cast<PointObject*>(op)->GetPointS()->Select(0);
    // An identity frame is enough here, because only the class of the operation is checked.
    Step step(scene, c.mode, Matrix());
    ASSERT_EQ(step.list.GetCount(), 1);
    OpOperation* made = step.list[0]->operation;
    if (!c.expected)
      EXPECT_EQ(made, nullptr) << "mode " << c.mode;
    else
      ASSERT_TRUE(made && typeid(*made) == *c.expected) << "mode " << c.mode << " doc " << c.docMode;
  }
}

TEST(ObjectOperations, ModelMoveMovesParentAndChildrenOnceEach)
{
  Scene scene;
  BaseObject* null = scene.Add(BaseObject::Alloc(Onull), nullptr, TRUE);
  PolygonObject* a = scene.Add(Grid(1, 1, "a"), null);
  PolygonObject* b = scene.Add(Grid(1, 1, "b"), null);
  null->SetMg(Translation(Vector(0, 0, 3)) * RotationZ(0.3));
  b->SetMg(Translation(Vector(5, 0, 0)));
  Matrix before[] = {null->GetMg(), a->GetMg(), b->GetMg()};
  // The list holds three records (the null plus a and b as its descendants), and each one gets its
  // own move operation.
  Step step(scene, KESTRIX_MODE_MOVE, RotationZ(pi / 2));
  EXPECT_EQ(step.created, 3);
  step.Apply(Vector(), Vector(2, 1, 0));
  // (2, 1) in a frame turned a quarter about z is (-1, 2) in the world.
  BaseObject* objects[] = {null, a, b};
  for (int i = 0; i < 3; ++i)
    ExpectNear(objects[i]->GetMg(), Translation(Vector(-1, 2, 0)) * before[i], 1e-12, "moved exactly once");
  // Dragging back to zero restores every matrix, because each Apply works from the state at drag
  // start and does not add to the previous step.
  step.Apply(Vector(), Vector(0, 0, 0));
  for (int i = 0; i < 3; ++i)
    ExpectNear(objects[i]->GetMg(), before[i], 1e-12, "every step starts from the drag start");
}

TEST(ObjectOperations, PolygonModeMovesOnlyTheSelectedPolygonsPoints)
{
  Scene scene;
  scene.doc->SetMode(Mpolygons);
  PolygonObject* grid = scene.Add(Grid(2, 1, "grid"), nullptr, TRUE);
  grid->SetMg(RotationZ(pi / 2));
  grid->GetPolygonS()->Select(0);
  Vector before[6];
  for (LONG i = 0; i < 6; ++i)
    before[i] = WorldPoint(grid, i);
  Step step(scene, KESTRIX_MODE_MOVE, Matrix());
  step.Apply(Vector(), Vector(0, 0.5, 0));
  for (LONG i = 0; i < 6; ++i)
  {
    // Polygon 0 uses points 0, 1, 3 and 4. The frame is the identity, so the move is along world y
    // whatever the grid's own turn.
    bool moved = i == 0 || i == 1 || i == 3 || i == 4;
    ExpectNear(WorldPoint(grid, i), before[i] + (moved ? Vector(0, 0.5, 0) : Vector()), 1e-12);
  }
}

TEST(ObjectOperations, ModelScaleOfAPolygonObjectScalesPointsInTheWorldAndKeepsItsAxes)
{
  Scene scene;
  PolygonObject* grid = scene.Add(Grid(1, 1, "grid"), nullptr, TRUE);
  Matrix G0 = Translation(Vector(4, 2, 0)) * RotationZ(pi / 6);
  grid->SetMg(G0);
  PolygonObject* child = scene.Add(Grid(1, 1, "child"), grid);
  child->SetMg(Translation(Vector(9, 9, 9)));
  Vector before[4];
  for (LONG i = 0; i < 4; ++i)
    before[i] = WorldPoint(grid, i);
  Matrix W = Translation(Vector(1, 1, 0)); // anchor (1, 1)
  Step step(scene, KESTRIX_MODE_SCALE, W);
  // The factors are current over start on each axis, measured from the anchor: 3 / 1 and 1.5 / 1.
  step.Apply(Vector(1, 1, 0), Vector(3, 1.5, 0)); // sx 3, sy 1.5
  Vector anchor(1, 1, 0), f(3, 1.5, 1);
  for (LONG i = 0; i < 4; ++i)
    ExpectNear(WorldPoint(grid, i), anchor + ((before[i] - anchor) ^ f), 1e-9);
  Matrix G1 = grid->GetMg();
  ExpectNear(G1.off, anchor + ((G0.off - anchor) ^ f), 1e-9, "the origin scales about the anchor");
  // The axes are unchanged, so the scale went into the point positions and not into the object's
  // matrix.
  ExpectNear(G1.v1, G0.v1, 1e-12, "axes keep orientation and length");
  ExpectNear(G1.v2, G0.v2, 1e-12);
  // The child has its own record: its points scale too, and its origin went where the scaling took it.
  ExpectNear(child->GetMg().off, anchor + ((Vector(9, 9, 9) - anchor) ^ f), 1e-9);
}

TEST(ObjectOperations, ModelShearMovesTheOriginAndShearsThePoints)
{
  Scene scene;
  PolygonObject* grid = scene.Add(Grid(1, 1, "grid"), nullptr, TRUE);
  grid->SetMg(Translation(Vector(2, 0, 0)));
  Vector before[4];
  for (LONG i = 0; i < 4; ++i)
    before[i] = WorldPoint(grid, i);
  Step step(scene, KESTRIX_MODE_SHEAR, Matrix(), HANDLE_FACE);
  // The slope is the height gained over the start's distance from the anchor: 2 / 4 = 0.5.
  step.Apply(Vector(4, 0, 0), Vector(4, 2, 0)); // slope 0.5
  auto sheared = [](const Vector& p) { return Vector(p.x, p.y + 0.5 * p.x, p.z); };
  for (LONG i = 0; i < 4; ++i)
    ExpectNear(WorldPoint(grid, i), sheared(before[i]), 1e-12);
  // The origin (2, 0, 0) shears to (2, 1, 0), and the matrix stays a pure translation while the
  // points take the shear.
  ExpectNear(grid->GetMg(), Translation(Vector(2, 1, 0)), 1e-12);
}

TEST(ObjectOperations, ChildrenKeepTheirWorldMatricesUnlessSavingThemFails)
{
  Scene scene;
  BaseObject* parent = scene.Add(BaseObject::Alloc(Onull));
  BaseObject* child = scene.Add(BaseObject::Alloc(Onull), parent);
  child->SetMg(Translation(Vector(1, 2, 3)));
  ASSERT_TRUE(SetGlobalMatrixKeepChildren(parent, RotationZ(1.0)));
  ExpectNear(parent->GetMg(), RotationZ(1.0), 1e-12);
  ExpectNear(child->GetMg(), Translation(Vector(1, 2, 3)), 1e-12);

  host::memory::Watch watch;
  // Only allocations with the dynamic array tag fail here. The call must then report failure and
  // leave both parent and child where they were.
  host::memory::FailTag(varnel::kDynamicArrayTagFile);
  EXPECT_FALSE(SetGlobalMatrixKeepChildren(parent, Translation(Vector(5, 5, 5))));
  host::memory::ClearFailures();
  ExpectNear(parent->GetMg(), RotationZ(1.0), 1e-12, "the object stays where it was");
  ExpectNear(child->GetMg(), Translation(Vector(1, 2, 3)), 1e-12);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(ObjectOperations, EveryFailedAllocationOfADragLeaksNothing)
{
  // Each mode is tried with every allocation from the 1st to the 40th failing in turn. The torus
  // gives a record that is not a point object.
  for (LONG mode : {KESTRIX_MODE_SCALE, KESTRIX_MODE_MOVE, KESTRIX_MODE_SHEAR})
    for (VLONG n = 1; n <= 40; ++n)
    {
      Scene scene;
      BaseObject* null = scene.Add(BaseObject::Alloc(Onull), nullptr, TRUE);
      PolygonObject* grid = scene.Add(Grid(2, 2, "grid"), null);
      scene.Add(BaseObject::Alloc(Otorus), null);
      Vector start[9];
      // Saves the local points of the 3 × 3 grid so that an untouched grid can be recognised.
      for (LONG i = 0; i < 9; ++i)
        start[i] = grid->GetPointR()[i];
      host::memory::Watch watch;
      host::memory::FailNthAllocation(n);
      {
        Step step(scene, mode, Matrix(), HANDLE_FACE);
        if (step.op)
          step.Apply(Vector(2, 0, 0), Vector(3, 1, 0));
        // Allocation is restored inside the scope, so the checks and the destruction of Step run
        // normally.
        host::memory::ClearFailures();
        // A point object without its operation keeps its points.
        ObjInfo* gridRecord = nullptr;
        for (LONG i = 0; i < step.list.GetCount(); ++i)
          if (step.list[i]->object == grid)
            gridRecord = step.list[i];
        if (!gridRecord || !gridRecord->operation)
        {
          for (LONG i = 0; i < 9; ++i)
            EXPECT_EQ(grid->GetPointR()[i], start[i]) << "mode " << mode << " failing allocation " << n;
        }
      }
      // The leak count runs after the block closes, so whatever Step released is already included.
      EXPECT_EQ(watch.LeakedBlocks(), 0) << "mode " << mode << " failing allocation " << n;
    }
}

TEST(ObjectRecords, ASelectionThatCannotBeMadeLeavesNothingToWorkOn)
{
  for (LONG mode : {Mmodel, Mpolygons})
  {
    Scene scene;
    scene.doc->SetMode(mode);
    PolygonObject* grid = scene.Add(Grid(1, 1, "grid"), nullptr, TRUE);
    grid->GetPolygonS()->Select(0);
    ObjInfoList list;
    ASSERT_TRUE(BuildObjectList(scene.doc, nullptr, &scene.settings, list, TRUE));
    host::memory::Watch watch;
    // Fails the first allocation of the preparation.
    host::memory::FailNthAllocation(1);
    EXPECT_FALSE(PrepareObjInfo(list[0], scene.doc, nullptr, &scene.settings));
    host::memory::ClearFailures();
    // With allocation working again, the second call still fails, so the failure is kept on the
    // record.
    EXPECT_FALSE(PrepareObjInfo(list[0], scene.doc, nullptr, &scene.settings)) << "the answer stays";
    EXPECT_EQ(watch.LeakedBlocks(), 0);
  }
}
