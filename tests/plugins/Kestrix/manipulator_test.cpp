// The manipulator box: its fit to points and objects, its handles, pivot, transformation and fingerprint.
#include "kestrix_fixture.h"
#include "host_memory.h"

using namespace kestrixtest;

namespace
{
// Pairs a scene with its record list and a retained box that the destructor releases. Fit builds
// the list first and then fits the box to that same list. A failed list build is reported by the
// expectation, but Fit still returns FitBox's own answer.
struct Fitted
{
  Scene scene;
  ObjInfoList list;
  Manipulator* box = Retain(Manipulator::Alloc());
  ~Fitted() { Release(box); }
  Bool Fit()
  {
    EXPECT_TRUE(BuildObjectList(scene.doc, nullptr, &scene.settings, list, TRUE));
    return box->FitBox(scene.doc, nullptr, &scene.settings, list, TRUE);
  }
};

// Flattens each handle into {kind, x offset, y offset, z offset}, so a whole handle list can be
// compared against an expected table with one EXPECT_EQ.
std::vector<std::array<LONG, 4>> Offsets(const HandleList& list)
{
  std::vector<std::array<LONG, 4>> out;
  for (LONG i = 0; i < list.count; ++i)
    out.push_back({list.data[i].kind, list.data[i].offsets[0], list.data[i].offsets[1], list.data[i].offsets[2]});
  return out;
}
} // namespace

TEST(Manipulator, BoxOfSelectedPointsAndItsHandles)
{
  Fitted f;
  // Point mode makes the fit use only the selected points, not the whole object.
  f.scene.doc->SetMode(Mpoints);
  PolygonObject* grid = f.scene.Add(Grid(2, 2, "grid"), nullptr, TRUE);
  grid->SetMg(Translation(Vector(10, 0, 5)));
  // Point 4 is lifted in the object's local space, so the grid's translation (10, 0, 5) carries it
  // to (11, 1, 8) in the world.
  grid->GetPointW()[4] = Vector(1, 1, 3); // centre point lifted
  for (LONG i : {0, 4, 5})
    grid->GetPointS()->Select(i);
  ASSERT_TRUE(f.Fit());
  // Points (10,0,5), (11,1,8), (12,1,5): centre (11, 0.5, 6.5), half sizes (1, 0.5, 1.5).
  ExpectNear(f.box->matrix, Translation(Vector(11, 0.5, 6.5)));
  ExpectNear(f.box->halfSize, Vector(1, 0.5, 1.5));

  HandleList handles;
  // With both flags TRUE there are 14 handles: eight corners with x varying fastest, then the face
  // centres in the order −x, +x, −y, +y, −z, +z.
  ASSERT_TRUE(f.box->BuildHandles(handles, TRUE, TRUE));
  std::vector<std::array<LONG, 4>> expected = {
    {1, -1, -1, -1}, {1, 1, -1, -1}, {1, -1, 1, -1}, {1, 1, 1, -1}, {1, -1, -1, 1}, {1, 1, -1, 1}, {1, -1, 1, 1},
    {1, 1, 1, 1},    {2, -1, 0, 0},  {2, 1, 0, 0},   {2, 0, -1, 0}, {2, 0, 1, 0},   {2, 0, 0, -1}, {2, 0, 0, 1}};
  EXPECT_EQ(Offsets(handles), expected);
  // Handle 1 has offsets (1, −1, −1), so it sits at the centre plus offsets times half sizes: (11
  // + 1, 0.5 − 0.5, 6.5 − 1.5) = (12, 0, 5). Handle 13, the +z face, sits at (11, 0.5, 6.5 + 1.5).
  ExpectNear(handles.data[1].position, Vector(12, 0, 5));
  ExpectNear(handles.data[13].position, Vector(11, 0.5, 8));
  // Clearing the first flag drops the corners, as the message says for shear.
  ASSERT_TRUE(f.box->BuildHandles(handles, FALSE, TRUE));
  EXPECT_EQ(handles.count, 6) << "shear offers the face centres only";
}

TEST(Manipulator, DegenerateAxesLoseTheirHandles)
{
  struct Case
  {
    std::vector<LONG> points;
    std::vector<std::array<LONG, 4>> handles;
  };
  // Grid 2 × 2: points 0, 1, 2 lie on a line along x; point 4 alone.
  const Case cases[] = {
    {{0, 1, 2}, {{1, -1, 0, 0}, {1, 1, 0, 0}, {2, -1, 0, 0}, {2, 1, 0, 0}}},
    {{4}, {{1, 0, 0, 0}}},
  };
  // Each case gets a fresh Fitted, so no selection carries over from an earlier case.
  for (const Case& c : cases)
  {
    Fitted f;
    f.scene.doc->SetMode(Mpoints);
    PolygonObject* grid = f.scene.Add(Grid(2, 2, "grid"), nullptr, TRUE);
    for (LONG i : c.points)
      grid->GetPointS()->Select(i);
    ASSERT_TRUE(f.Fit());
    HandleList handles;
    ASSERT_TRUE(f.box->BuildHandles(handles, TRUE, TRUE));
    EXPECT_EQ(Offsets(handles), c.handles) << c.points.size() << " points";
  }
}

TEST(Manipulator, AutoAlignTakesTheFirstObjectsFrameAndFitsTheOthersInIt)
{
  // Both passes use the same pair: a unit grid turned an eighth of a turn about z, and a copy of
  // it raised 2 along z.
  for (Bool align : {TRUE, FALSE})
  {
    Fitted f;
    f.scene.settings.SetBool(KESTRIX_AUTO_ALIGN_BOX, align);
    PolygonObject* a = f.scene.Add(Grid(1, 1, "a"), nullptr, TRUE);
    PolygonObject* b = f.scene.Add(Grid(1, 1, "b"), nullptr, TRUE);
    Matrix turned = RotationZ(pi / 4);
    a->SetMg(turned);
    b->SetMg(Translation(Vector(0, 0, 2)) * turned);
    ASSERT_TRUE(f.Fit());
    if (align)
    {
      // Aligned, the box takes a's axes. In that frame the two grids span 1 × 1 with z from 0 to
      // 2, giving half sizes (0.5, 0.5, 1) and a centre at a's turned middle raised by 1.
      ExpectNear(f.box->matrix.v1, turned.v1);
      ExpectNear(f.box->matrix.v2, turned.v2);
      ExpectNear(f.box->halfSize, Vector(0.5, 0.5, 1.0));
      ExpectNear(f.box->matrix.off, turned * Vector(0.5, 0.5, 0) + Vector(0, 0, 1));
    }
    else
    {
      // Unaligned, the box stays on world axes. A unit square turned 45° spans √2 in both x and y,
      // so each of those half sizes is √0.5.
      ExpectNear(f.box->matrix.v1, Vector(1, 0, 0));
      Real h = std::sqrt(0.5);
      ExpectNear(f.box->halfSize, Vector(h, h, 1.0));
    }
  }
}

TEST(Manipulator, ParametricObjectsAreFittedThroughTheirBoundingBox)
{
  Fitted f;
  BaseObject* torus = f.scene.Add(BaseObject::Alloc(Otorus), nullptr, TRUE);
  torus->SetMg(Translation(Vector(0, 50, 0)) * RotationZ(pi / 2));
  ASSERT_TRUE(f.Fit());
  // Ring 100, pipe 20 turned about z: x half 20, y half 120.
  ExpectNear(f.box->halfSize, Vector(20, 120, 120));
  // No points are read here; the fitted centre is expected at the object's translation.
  ExpectNear(f.box->matrix.off, Vector(0, 50, 0));
}

TEST(Manipulator, EmptySelectionsGiveNoValidBox)
{
  Fitted f;
  // Edge mode with no edge selected gives no records and a failed fit, and the half size stays
  // zero.
  f.scene.doc->SetMode(Medges);
  f.scene.Add(Grid(1, 1, "grid"), nullptr, TRUE);
  EXPECT_FALSE(f.Fit());
  EXPECT_EQ(f.list.GetCount(), 0);
  ExpectNear(f.box->halfSize, Vector());
  HandleList handles;
  // BuildHandles still succeeds on the invalid box and returns zero handles, so callers need not
  // test validity before asking for handles.
  ASSERT_TRUE(f.box->BuildHandles(handles, TRUE, TRUE));
  EXPECT_EQ(handles.count, 0);
}

TEST(Manipulator, SelectionsPastThePointsAreClippedAndEmptyRecordsDoNotWidenTheBox)
{
  Fitted f;
  f.scene.doc->SetMode(Mpoints);
  PolygonObject* grid = f.scene.Add(Grid(1, 1, "grid"), nullptr, TRUE);
  PolygonObject* stale = f.scene.Add(Grid(1, 1, "stale"), nullptr, TRUE);
  grid->GetPointS()->Select(3);
  // Index 50 lies past the grid's four points and is ignored, so only point 3 at (1, 1, 0) shapes
  // the box.
  grid->GetPointS()->Select(50);
  stale->GetPointS()->Select(9); // only past its four points
  ASSERT_TRUE(f.Fit());
  // "stale" still gets a record, but since it has no valid point it does not widen the box: the
  // half size stays zero.
  EXPECT_EQ(f.list.GetCount(), 2);
  ExpectNear(f.box->matrix.off, Vector(1, 1, 0));
  ExpectNear(f.box->halfSize, Vector());
}

TEST(Manipulator, PivotFollowsTheHandleUntilSetAndSurvivesAFlatBox)
{
  Manipulator box;
  box.valid = TRUE;
  box.matrix = Translation(Vector(1, 2, 3));
  box.halfSize = Vector(2, 1, 0); // flat in z
  BoxHandle corner;
  corner.offsets[0] = 1;
  corner.offsets[1] = -1;
  // Until a custom pivot is set, the pivot is the corner opposite the handle: centre − offsets ×
  // half = (1 − 2, 2 + 1, 3) = (−1, 3, 3).
  ExpectNear(box.PivotPoint(corner), Vector(-1, 3, 3));
  // The pivot is stored in half-size units relative to the centre: x = (2 − 1) / 2 = 0.5 and y =
  // (2.5 − 2) / 1 = 0.5. The flat z axis gives 0 rather than dividing by zero.
  box.SetPivotFromPoint(Vector(2, 2.5, 3));
  EXPECT_EQ(box.pivotState, PIVOT_CUSTOM);
  ExpectNear(box.pivot, Vector(0.5, 0.5, 0.0));
  ExpectNear(box.PivotPoint(corner), Vector(2, 2.5, 3), 1e-9, "a custom pivot ignores the handle");

  box.halfSize = Vector(2, 1, 4);
  box.SetPivotFromPoint(Vector(3, 3, 1));
  // Once z has a size, the same rule gives (3 − 1) / 2 = 1, (3 − 2) / 1 = 1 and (1 − 3) / 4 =
  // −0.5.
  ExpectNear(box.pivot, Vector(1, 1, -0.5));
}

TEST(Manipulator, ApplyingAMatrixKeepsUnitAxesAndMovesThePivotAlong)
{
  Manipulator box;
  box.valid = TRUE;
  box.halfSize = Vector(1, 2, 3);
  box.SetPivotFromPoint(Vector(1, 0, 0));
  // Matrix takes the offset first and then the three axes: offset (5, 0, 0), x scaled by 2, y by
  // 3, and z collapsed to zero, all followed by a quarter turn about z.
  Matrix scaleAndTurn = RotationZ(pi / 2) * Matrix(Vector(5, 0, 0), Vector(2, 0, 0), Vector(0, 3, 0), Vector(0, 0, 0));
  box.ApplyMatrixToBox(scaleAndTurn);
  // Axis lengths move into the half sizes (1·2, 2·3, 3·0), and the axes are normalised: x turns
  // onto world y, y onto world −x.
  ExpectNear(box.halfSize, Vector(2, 6, 0));
  ExpectNear(box.matrix.v1, Vector(0, 1, 0));
  ExpectNear(box.matrix.v2, Vector(-1, 0, 0));
  ExpectNear(box.matrix.v3, Vector(0, 0, 1), 1e-9, "a collapsed axis keeps its direction");
  ExpectNear(box.matrix.off, Vector(0, 5, 0));
  // The pivot started at world (1, 0, 0); the combined matrix maps it to (0, 5, 0) + (0, 2, 0).
  ExpectNear(box.BoxPoint(box.pivot), Vector(0, 7, 0), 1e-9, "the pivot moved with the box");
}

TEST(Manipulator, FingerprintChangesWithSelectionPointsModeAndNothingElse)
{
  Scene scene;
  scene.doc->SetMode(Mpoints);
  PolygonObject* grid = scene.Add(Grid(1, 1, "grid"), nullptr, TRUE);
  grid->GetPointS()->Select(0);
  auto hash = [&] {
    ObjInfoList list;
    EXPECT_TRUE(BuildObjectList(scene.doc, nullptr, &scene.settings, list, TRUE));
    return SelectionHash(scene.doc, list);
  };
  // The hash is recomputed from a freshly built list each time. Every change below (selection,
  // point position, matrix, mode) must move it.
  ULONG first = hash();
  EXPECT_EQ(hash(), first) << "nothing changed";
  grid->GetPointS()->Select(1);
  ULONG selected = hash();
  EXPECT_NE(selected, first);
  grid->GetPointW()[0] = Vector(0, 0, 1);
  grid->Message(MSG_UPDATE);
  ULONG edited = hash();
  EXPECT_NE(edited, selected);
  grid->SetMg(Translation(Vector(1, 0, 0)));
  ULONG moved = hash();
  EXPECT_NE(moved, edited);
  scene.doc->SetMode(Mmodel);
  EXPECT_NE(hash(), moved);
  scene.doc->SetMode(Mpoints);
  // Returning to point mode gives the earlier value back, so the hash depends on the current state
  // alone and not on how many changes happened.
  EXPECT_EQ(hash(), moved);
  Scene other;
  ObjInfoList empty;
  EXPECT_NE(SelectionHash(scene.doc, empty), SelectionHash(other.doc, empty)) << "the document's marker counts";
}

TEST(Manipulator, RefreshRefitsOnlyWhenTheFingerprintChanges)
{
  Scene scene;
  scene.doc->SetMode(Mpoints);
  PolygonObject* grid = scene.Add(Grid(2, 2, "grid"), nullptr, TRUE);
  grid->GetPointS()->Select(0);
  grid->GetPointS()->Select(8);
  ToolBoxState state;
  // Points 0 and 8 are opposite corners of the 2 × 2 grid, so the fitted box has half sizes (1, 1,
  // 0).
  ASSERT_TRUE(RefreshToolState(state, scene.doc, nullptr, &scene.settings, nullptr));
  ASSERT_NE(state.box, nullptr);
  ExpectNear(state.box->halfSize, Vector(1, 1, 0));
  // Overwriting the half size makes any refit visible in the checks that follow.
  state.box->halfSize = Vector(7, 7, 7); // as a drag would leave it
  ASSERT_TRUE(RefreshToolState(state, scene.doc, nullptr, &scene.settings, nullptr));
  ExpectNear(state.box->halfSize, Vector(7, 7, 7), 1e-9, "no change, no refit");
  // While busy is set, the changed selection is not picked up. After busy is cleared the refit
  // sees point 0 alone and collapses the box.
  state.busy = TRUE;
  grid->GetPointS()->Deselect(8);
  ASSERT_TRUE(RefreshToolState(state, scene.doc, nullptr, &scene.settings, nullptr));
  ExpectNear(state.box->halfSize, Vector(7, 7, 7), 1e-9, "busy: the tool's own redraw does not refit");
  state.busy = FALSE;
  ASSERT_TRUE(RefreshToolState(state, scene.doc, nullptr, &scene.settings, nullptr));
  ExpectNear(state.box->halfSize, Vector(0, 0, 0));
  // The test releases the box that the state still holds.
  Release(state.box);
}

TEST(Manipulator, RefreshFailsCleanlyWhenMemoryRunsOut)
{
  Scene scene;
  PolygonObject* grid = scene.Add(Grid(2, 2, "grid"), nullptr, TRUE);
  // The child adds a second record, which means more allocations for the loop below to fail.
  scene.Add(Grid(1, 1, "child"), grid, FALSE);
  for (VLONG n = 1; n <= 10; ++n)
  {
    host::memory::Watch watch;
    ToolBoxState state;
    // Each pass fails the n-th allocation. Refresh must then either succeed with a valid box or
    // fail with no box, and nothing may leak either way.
    host::memory::FailNthAllocation(n);
    Bool ok = RefreshToolState(state, scene.doc, nullptr, &scene.settings, nullptr);
    // Failures are cleared before the checks, so that Release and the leak count run with normal
    // allocation.
    host::memory::ClearFailures();
    if (ok)
    {
      ASSERT_NE(state.box, nullptr);
      EXPECT_TRUE(state.box->valid) << n;
    }
    else
    {
      EXPECT_EQ(state.box, nullptr) << n;
    }
    Release(state.box);
    EXPECT_EQ(watch.LeakedBlocks(), 0) << "failing allocation " << n;
  }
}
