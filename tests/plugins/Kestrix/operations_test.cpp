// Box operations: stepping, the arithmetic of each mode, the working frame and the drag plane.
#include <cmath>
#include "kestrix_fixture.h"
#include "workingframe.h"
#include "host_memory.h"

using namespace kestrixtest;

namespace
{
// 5 · π / 180 radians.
const Real kFiveDegrees = 0.0872664626;

// An operation of the mode with an identity frame, dragged from start to current.
struct Drag
{
  GlobOperation* op;
  Manipulator box;
  BoxHandle handle;
  DragContext context;

  // The frame is left as the operation's default. Tests that need another frame call SetFrame
  // themselves.
  Drag(LONG mode, const Vector& start, const Vector& current, LONG kind = HANDLE_CORNER) : op(CreateGlobOperation(mode))
  {
    box.valid = TRUE;
    handle.kind = kind;
    op->start = start;
    op->current = op->raw = current;
  }
  ~Drag() { Release(op); }
  // SHIFT turns on stepping, with fixed steps of 5 units and five degrees. The scale step is set
  // by the scale test itself. snapped marks the input as already snapped.
  void Step(Bool shift, Bool snapped = FALSE)
  {
    context.steps.Enable(shift);
    context.steps.moveStep = 5.0;
    context.steps.rotateStep = kFiveDegrees;
    op->snapped = snapped;
    op->Apply(context, &box, handle);
  }
};

Real Degrees(Real radians)
{
  return radians * 180.0 / pi;
}
} // namespace

TEST(SnapToStep, StepsDownwardAndPassesWhatItCannotStep)
{
  struct Case
  {
    Real v, step, expected;
  };
  const Case cases[] = {
    {1.57, 0.1, 1.5},  {0.93, 0.1, 0.9}, {-0.3, 1.0, -1.0}, {12.0, 5.0, 10.0}, {-3.0, 5.0, -5.0},
    {10.0, 5.0, 10.0}, {0.7, 0.0, 0.7},  {0.7, 1e-5, 0.7},  {6e9, 1.0, 6e9},   {-6e9 - 0.5, 1.0, -6e9 - 1.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(SnapToStep(c.v, c.step), c.expected, 1e-12) << c.v << " step " << c.step;
  // NaN and the infinities come back as they went in.
  EXPECT_TRUE(std::isnan(SnapToStep(NAN, 1.0)));
  EXPECT_EQ(SnapToStep(INFINITY, 1.0), INFINITY);
  EXPECT_EQ(SnapToStep(-INFINITY, 1.0), -INFINITY);
}

TEST(GlobOperations, FactoryMakesEachModeHeldOnce)
{
  // The initial overlay text for each mode number, indexed the same way as the loop.
  const char* texts[] = {"x: 1.00 y: 1.00", "Angle: 0.00", "Slope: 0.00", "x: 0.00 y: 0.00", "x: 0.00 y: 0.00"};
  for (LONG mode = 0; mode <= 4; ++mode)
  {
    GlobOperation* op = CreateGlobOperation(mode);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->refCount, 1);
    EXPECT_EQ(op->SkipDegenerateAxes(), mode == KESTRIX_MODE_SCALE);
    // Only scale skips flat axes, and only move does not take its plane from the handle.
    EXPECT_EQ(op->PlaneFromHandle(), mode != KESTRIX_MODE_MOVE);
    EXPECT_EQ(op->OverlayText(), String(texts[mode]));
    Release(op);
  }
  // Mode numbers outside 0 to 4 give no operation.
  EXPECT_EQ(CreateGlobOperation(5), nullptr);
  EXPECT_EQ(CreateGlobOperation(-1), nullptr);
  host::memory::Watch watch;
  host::memory::FailNthAllocation(1);
  // A failed first allocation gives null and leaks nothing.
  EXPECT_EQ(CreateGlobOperation(KESTRIX_MODE_ROTATE), nullptr);
  host::memory::ClearFailures();
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(GlobOperations, ScaleFactorsDominanceAndStepping)
{
  struct Case
  {
    Vector start, current;
    LONG kind;
    Bool shift;
    Real sx, sy;
    LONG dominant, secondary;
  };
  // The plain corner case divides current by start on each axis: 3 / 2 = 1.5 and 0.5 / 1 = 0.5. A
  // face handle scales one axis only, so sy stays 1 and secondary is −1.
  const Case cases[] = {
    {Vector(2, 1, 0), Vector(3, 0.5, 0), HANDLE_CORNER, FALSE, 1.5, 0.5, 0, 1},
    {Vector(2, 1, 0), Vector(-1, 2, 0), HANDLE_CORNER, FALSE, 1.0, 2.0, 1, 0},  // past the anchor: no mirror
    {Vector(2, 1, 0), Vector(3, 3, 0), HANDLE_CORNER, FALSE, 1.5, 3.0, 1, 0},   // larger growth wins
    {Vector(2, 1, 0), Vector(1, 0.8, 0), HANDLE_CORNER, FALSE, 0.5, 0.8, 0, 1}, // smaller shrink wins
    {Vector(2, 2, 0), Vector(3, 3, 0), HANDLE_CORNER, FALSE, 1.5, 1.5, 1, 0},   // tie goes to y
    {Vector(2, 0, 0), Vector(4, 7, 0), HANDLE_FACE, FALSE, 2.0, 1.0, 0, -1},
    {Vector(1, 1, 0), Vector(1.57, 0.93, 0), HANDLE_CORNER, TRUE, 1.5, 0.9, 0, 1}, // dominance before stepping
  };
  for (const Case& c : cases)
  {
    Drag d(KESTRIX_MODE_SCALE, c.start, c.current, c.kind);
    // In the stepped case, 1.57 and 0.93 floor to 1.5 and 0.9 with a step of 0.1.
    d.context.steps.scaleStep = 0.1;
    d.Step(c.shift);
    GlobScaleOperation* s = static_cast<GlobScaleOperation*>(d.op);
    EXPECT_NEAR(s->sx, c.sx, 1e-12);
    EXPECT_NEAR(s->sy, c.sy, 1e-12);
    EXPECT_EQ(s->dominant, c.dominant) << c.current.x << ", " << c.current.y;
    EXPECT_EQ(s->secondary, c.secondary);
    // The box's half sizes come out as (sx, sy, 1).
    ExpectNear(d.box.halfSize, Vector(c.sx, c.sy, 1.0), 1e-12, "the box scales about the anchor");
  }
}

TEST(GlobOperations, RotateTurnsStartOntoCurrentWithSteppingBothWays)
{
  struct Case
  {
    Real turnDegrees; // counter-clockwise about W.z when positive
    Bool shift;
    Real expectedTurn;
  };
  const Case cases[] = {{12, TRUE, 15}, {-12, TRUE, -10}, {90, FALSE, 90}, {-90, FALSE, -90}, {33, FALSE, 33}};
  for (const Case& c : cases)
  {
    Real a = c.turnDegrees * pi / 180.0;
    // The start lies on +x at radius 2 and the current point at angle a and radius 3, so only the
    // angle counts.
    Drag d(KESTRIX_MODE_ROTATE, Vector(2, 0, 0), Vector(3 * Cos(a), 3 * Sin(a), 0));
    d.Step(c.shift);
    Vector turned = d.op->op * Vector(1, 0, 0);
    EXPECT_NEAR(Degrees(std::atan2(turned.y, turned.x)), c.expectedTurn, 1e-9) << c.turnDegrees;
    // angle holds the negated turn and is floored to 5°. A 12° turn gives angle −12, which floors
    // to −15, a turn of 15°. A −12° turn gives angle 12, which floors to 10, a turn of −10°.
    EXPECT_NEAR(Degrees(static_cast<GlobRotateOperation*>(d.op)->angle), -c.expectedTurn, 1e-9);
  }
  Drag quarter(KESTRIX_MODE_ROTATE, Vector(0, 1, 0), Vector(1, 0, 0));
  quarter.Step(FALSE);
  // From +y to +x is a clockwise quarter turn, so the overlay shows angle = 90.
  EXPECT_EQ(quarter.op->OverlayText(), String("Angle: 90.00"));
  Drag still(KESTRIX_MODE_ROTATE, Vector(0, 0, 0), Vector(1, 0, 0));
  still.Step(FALSE);
  // A start on the anchor gives no direction to turn from, so the result is the identity.
  ExpectNear(still.op->op, Matrix(), 0.0, "a start on the anchor does not turn");
}

TEST(GlobOperations, MoveShearAndPivotArithmetic)
{
  Drag move(KESTRIX_MODE_MOVE, Vector(), Vector(12, -3, 0));
  move.Step(TRUE);
  // With a step of 5, 12 floors to 10 and −3 floors to −5.
  ExpectNear(move.op->op.off, Vector(10, -5, 0));
  ExpectNear(move.box.matrix.off, Vector(10, -5, 0));
  EXPECT_EQ(move.op->OverlayText(), String("x: 10.00 y: -5.00"));
  move.Step(TRUE, TRUE);
  ExpectNear(move.op->op.off, Vector(12, -3, 0), 0.0, "a snapped step ignores SHIFT");

  Drag shear(KESTRIX_MODE_SHEAR, Vector(2, 1, 0), Vector(5, 2, 0), HANDLE_FACE);
  shear.Step(FALSE);
  // The slope is the y gain over the start's x: (2 − 1) / 2 = 0.5, which lifts (4, 0, 0) by 2.
  EXPECT_NEAR(static_cast<GlobShearOperation*>(shear.op)->slope, 0.5, 1e-12);
  EXPECT_EQ(shear.op->current.x, 2.0) << "the drag stays on the face";
  ExpectNear(shear.op->op * Vector(4, 0, 0), Vector(4, 2, 0));
  Drag flat(KESTRIX_MODE_SHEAR, Vector(0, 1, 0), Vector(0, 3, 0), HANDLE_FACE);
  flat.Step(FALSE);
  // A start at x = 0 gives a slope of 0 instead of a division by zero.
  EXPECT_EQ(static_cast<GlobShearOperation*>(flat.op)->slope, 0.0);

  Drag pivot(KESTRIX_MODE_PIVOT, Vector(1, 1, 0), Vector(8, 3, 0.5));
  pivot.box.halfSize = Vector(2, 2, 2);
  // The frame's offset of 10 along z carries the stepped pivot (6, 1, 0.5) to a world z of 10.5.
  pivot.op->SetFrame(Translation(Vector(0, 0, 10)));
  pivot.Step(TRUE);
  // dx 7 -> 5, dy 2 -> 0 stepped, dz 0.5 kept: the pivot is (6, 1, 10.5) in world space.
  EXPECT_EQ(pivot.box.pivotState, PIVOT_CUSTOM);
  ExpectNear(pivot.box.BoxPoint(pivot.box.pivot), Vector(6, 1, 10.5));
  ExpectNear(pivot.box.halfSize, Vector(2, 2, 2), 0.0, "the pivot drag leaves the box");
}

TEST(GlobOperations, TheBoxTakesTheOperationInWorldSpace)
{
  Drag d(KESTRIX_MODE_SCALE, Vector(2, 0, 0), Vector(3, 0, 0), HANDLE_FACE);
  d.box.halfSize = Vector(1, 1, 1);
  d.box.matrix = Translation(Vector(1, 0, 0));
  // Matrix takes the offset first and then the three axes: the frame sits at x = −1, its x axis
  // along world y.
  d.op->SetFrame(Matrix(Vector(-1, 0, 0), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1)));
  d.Step(FALSE);
  // Anchor at x = -1, W.x along world y: the box stretches 1.5 times along y about y = 0.
  ExpectNear(d.box.halfSize, Vector(1, 1.5, 1));
  ExpectNear(d.box.matrix.off, Vector(1, 0, 0));
}

TEST(WorkingFrame, AxesFaceTheViewerAndSkipFlatOnesForScale)
{
  // Matrix takes the offset first and then the three axes.
  Matrix box(Vector(), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1)); // box x = world y, box y = world -x
  Matrix camera;                                                            // looking along +z, x right, y up
  Matrix W = ComputeWorkingFrame(box, Vector(1, 1, 1), camera, FALSE);
  // With an identity camera, the frame picks the box axes that face the viewer, flipping their
  // sign where needed: box y = world −x is negated to point right, and box x = world y points up.
  ExpectNear(W.v1, Vector(1, 0, 0), 1e-12, "box y negated to point right");
  ExpectNear(W.v2, Vector(0, 1, 0), 1e-12);
  ExpectNear(W.v3, Vector(0, 0, 1), 1e-12);

  // Flat in box y (world x): Scale may not take it and falls back to the other box axes.
  Matrix Ws = ComputeWorkingFrame(box, Vector(1, 0, 1), camera, TRUE);
  ExpectNear(Ws.v1, Vector(0, 0, 1), 1e-12);
  ExpectNear(Ws.v2, Vector(0, 1, 0), 1e-12);
  ExpectNear(Ws.v3, Vector(-1, 0, 0), 1e-12);

  EXPECT_EQ(ComputeWorkingFrame(box, Vector(), camera, TRUE), Matrix()) << "nothing allowed: the world";
  Bool allowed[3] = {TRUE, TRUE, TRUE};
  // With an identity matrix and half sizes (1, 1, 0), axes 0 and 1 tie, and axis 1 wins.
  EXPECT_EQ(PickBoxAxis(Matrix(), Vector(1, 1, 0), allowed), 1) << "a tie goes to the later axis";
}

// Points on a line along the turned object frame's x axis (half sizes (h, 0, 0)): Scale allows that axis only, and
// W.y falls back to (-W.x.y, W.x.x, 0), or (W.x.z, 0, -W.x.x) when that is too short, neither normalised.
TEST(WorkingFrame, TheFallbackSecondAxisKeepsItsLength)
{
  struct Case
  {
    const char* name;
    Matrix box;
    Vector y, z;
  } cases[] = {
    {"turned about y", Matrix(Vector(), Vector(0.6, 0, 0.8), Vector(0, 1, 0), Vector(-0.8, 0, 0.6)), Vector(0, 0.6, 0),
     Vector(-0.48, 0, 0.36)},
    {"nearly along z, axes of length 2", Matrix(Vector(), Vector(0.02, 0, 2), Vector(0, 2, 0), Vector(-2, 0, 0.02)),
     Vector(2, 0, -0.02), Vector(0, 4.0004, 0)},
  };
  // W.z is W.x × W.y, not normalised. Turned about y: (0.6, 0, 0.8) × (0, 0.6, 0) = (−0.48, 0,
  // 0.36). In the second case the first fallback (0, 0.02, 0) counts as too short, so W.y is (2,
  // 0, −0.02) and W.z is (0, 4 + 0.0004, 0).
  for (const Case& c : cases)
  {
    Matrix W = ComputeWorkingFrame(c.box, Vector(3, 0, 0), Matrix(), TRUE);
    ExpectNear(W.v1, c.box.v1, 1e-12, c.name);
    ExpectNear(W.v2, c.y, 1e-12, c.name);
    ExpectNear(W.v3, c.z, 1e-12, c.name);
  }
}

TEST(WorkingFrame, FaceHandlesDragAlongTheirAxis)
{
  DragContext context;
  GlobOperation* op = CreateGlobOperation(KESTRIX_MODE_SCALE);
  Manipulator box;
  box.valid = TRUE;
  box.halfSize = Vector(2, 1, 1);
  BoxHandle face;
  face.kind = HANDLE_FACE;
  face.offsets[1] = 1;
  face.position = Vector(0, 1, 0);
  // On a box with half sizes (2, 1, 1), the +y face handle anchors at the opposite face (0, −1,
  // 0). W.x points up at the handle, so the start is 2 along W.x.
  BeginDragFrame(op, context, &box, face, Matrix());
  ExpectNear(op->W.off, Vector(0, -1, 0), 0.0, "anchored at the opposite face");
  ExpectNear(op->W.v1, Vector(0, 1, 0), 1e-12, "W.x from the anchor to the handle");
  ExpectNear(op->start, Vector(2, 0, 0), 1e-12);
  Release(op);
}

TEST(WorkingFrame, DragPlaneFallsBackWhenSeenEdgeOn)
{
  GlobOperation* op = CreateGlobOperation(KESTRIX_MODE_MOVE);
  op->SetFrame(Translation(Vector(0, 0, 5)));
  op->start = Vector(1, 2, 0);
  op->planeOffset = 0.0;
  // The plane is world z = 5. A ray along +z from (3, 4, −10) meets it at (3, 4, 5), which is (3,
  // 4, 0) in the frame.
  ExpectNear(DragPlanePoint(op, Vector(3, 4, -10), Vector(0, 0, 1)), Vector(3, 4, 0), 1e-12,
             "straight through the plane");
  // A ray lying in the plane's direction: the plane y = start.y takes over and z is dropped.
  ExpectNear(DragPlanePoint(op, Vector(3, -8, 7), Vector(0, 1, 0)), Vector(3, 2, 0), 1e-12);
  // A ray along x is parallel to both the main plane and the fallback plane, so the start point is
  // returned.
  ExpectNear(DragPlanePoint(op, Vector(3, -8, 7), Vector(1, 0, 0)), op->start, 0.0, "no plane at all: the start point");
  Release(op);
}
