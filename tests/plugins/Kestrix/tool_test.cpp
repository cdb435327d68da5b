// The transform tool through the loaded library: registration and settings, drags of corner and face handles
// with stepping, escape, undo groups, keyboard shortcuts and the lock.
#include <gtest/gtest.h>

#include <cmath>

#include "api.h"
#include "api_thread.h"
#include "kestrix_tool_fixture.h"
#include "host_registry.h"
#include "host_threads.h"
#include "host_undo.h"
#include "host_document.h"

using kestrixtool::At;
using kestrixtool::MakeCube;
using kestrixtool::PixelX;
using kestrixtool::PixelY;
using kestrixtool::ToolScene;
using kestrixtool::WorldPoints;

namespace
{
void ExpectNear(const Vector& a, const Vector& b, Real tolerance, const std::string& what)
{
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The cube's corners as the Move, Rotate or Scale of the whole cube about fixed points should leave them.
std::vector<Vector> Mapped(const std::vector<Vector>& points, const std::function<Vector(const Vector&)>& f)
{
  std::vector<Vector> out;
  for (const Vector& p : points)
    out.push_back(f(p));
  return out;
}
} // namespace

TEST(KestrixTool, RegistersAsATransformToolWithItsSettings)
{
  ToolScene s;
  const host::plugins::Registration* reg = host::plugins::Find(1025505);
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->kind, host::plugins::Kind::Tool);
  EXPECT_EQ(reg->info, 64);
  EXPECT_EQ(reg->description, String("tooltransform"));
  EXPECT_EQ(reg->name.Std(), "Kestrix Transform");
  EXPECT_EQ(reg->help.Std(), "Kestrix Transform");
  ASSERT_NE(reg->iconBitmap, nullptr);
  EXPECT_EQ(reg->iconBitmap->GetBw(), 32) << "icon.png from the res folder";

  struct Row
  {
    LONG id;
    GeData value;
  } rows[] = {
    {1001, GeData(5.0)},     {1002, GeData(0.1)},     {1003, GeData(0.0872664626)}, {1004, GeData(0.1)},
    {2001, GeData(LONG(1))}, {2002, GeData(LONG(1))}, {3000, GeData(LONG(0))},
  };
  KestrixData* tool = s.Activate();
  ASSERT_NE(tool, nullptr);
  for (const Row& r : rows)
  {
    const GeData* d = s.Settings().GetDataPointer(r.id);
    ASSERT_NE(d, nullptr) << r.id;
    if (r.value.GetType() == DA_REAL)
      EXPECT_DOUBLE_EQ(d->GetReal(), r.value.GetReal()) << r.id;
    else
      EXPECT_EQ(d->GetLong(), r.value.GetLong()) << r.id;
  }
  EXPECT_EQ(tool->mode, 0);
  EXPECT_NE(tool->operation, nullptr);
}

TEST(KestrixTool, IsEnabledInThePointEdgePolygonAndModelModesOnly)
{
  ToolScene s;
  KestrixData* tool = s.Activate();
  ASSERT_NE(tool, nullptr);
  for (LONG mode : {Mpoints, Medges, Mpolygons, Mmodel})
  {
    s.doc->SetMode(mode);
    EXPECT_EQ(tool->GetState(s.doc), CMD_ENABLED) << mode;
  }
  s.doc->SetMode(3);
  EXPECT_EQ(tool->GetState(s.doc), 0);
  EXPECT_EQ(tool->GetState(nullptr), 0);
}

// A corner handle dragged with and without SHIFT: the cube scales about the opposite corner; SHIFT steps the
// factor down to a multiple of 0.1.
TEST(KestrixTool, ACornerDragScalesAboutTheOppositeCornerAndShiftSteps)
{
  struct Case
  {
    LONG qualifier;
    Real factor;
  } cases[] = {{0, 1.285}, {QSHIFT, 1.2}};
  for (const Case& c : cases)
  {
    ToolScene s;
    PolygonObject* cube = s.Add(MakeCube("Cube"));
    ASSERT_NE(s.Activate(), nullptr);
    std::vector<Vector> before = WorldPoints(cube);
    // The front top right corner (100, 100, -100) pulled 57 pixels right: x grows from 200 to 257 about the
    // anchor at x = -100.
    ASSERT_TRUE(s.Drag({At(PixelX(100), PixelY(100)), At(PixelX(157), PixelY(100), c.qualifier)}));
    std::vector<Vector> expected =
      Mapped(before, [&](const Vector& p) { return Vector(-100.0 + (p.x + 100.0) * c.factor, p.y, p.z); });
    std::vector<Vector> after = WorldPoints(cube);
    for (size_t i = 0; i < after.size(); ++i)
      ExpectNear(after[i], expected[i], 1e-9, "point " + std::to_string(i) + " factor " + std::to_string(c.factor));
  }
}

// A face handle turned about the opposite face by a little less than 90 degrees counter-clockwise: with SHIFT
// the 5 degree step takes it to exactly 90.
TEST(KestrixTool, AFaceDragTurnsAboutTheOppositeFaceAndShiftStepsToNinetyDegrees)
{
  struct Case
  {
    LONG qualifier;
    Real degrees;
  } cases[] = {{0, 88.0}, {QSHIFT, 90.0}};
  for (const Case& c : cases)
  {
    ToolScene s;
    PolygonObject* cube = s.Add(MakeCube("Cube"));
    KestrixData* tool = s.Activate();
    ASSERT_NE(tool, nullptr);
    s.Key('2', QALT);
    ASSERT_EQ(tool->mode, 1);
    std::vector<Vector> before = WorldPoints(cube);
    // The +x face centre (100, 0, 0) is 200 from the anchor (-100, 0, 0); drag it to 88 degrees round.
    Real a = 88.0 * pi / 180.0;
    ASSERT_TRUE(s.Drag(
      {At(PixelX(100), PixelY(0)), At(PixelX(-100 + 200 * std::cos(a)), PixelY(200 * std::sin(a)), c.qualifier)}));
    Real t = c.degrees * pi / 180.0;
    std::vector<Vector> expected = Mapped(before, [&](const Vector& p) {
      Real x = p.x + 100.0, y = p.y;
      return Vector(-100.0 + x * std::cos(t) - y * std::sin(t), x * std::sin(t) + y * std::cos(t), p.z);
    });
    std::vector<Vector> after = WorldPoints(cube);
    for (size_t i = 0; i < after.size(); ++i)
      ExpectNear(after[i], expected[i], 1e-6, "point " + std::to_string(i) + " at " + std::to_string(c.degrees));
    EXPECT_EQ(tool->operation->OverlayText().Std(), c.qualifier ? "Angle: 90.00" : "Angle: 88.00");
  }
}

// The front face of a cube turned 20 degrees about y faces the camera (|C.z . d| = cos 20 >= 0.9): its drag plane
// keeps the screen's up as W.y. Turned 32 degrees downward, SHIFT steps the clockwise turn down to 30.
TEST(KestrixTool, AFaceTowardsTheViewerTurnsInAFrameThatKeepsTheScreensUp)
{
  struct Case
  {
    LONG qualifier;
    Real degrees;
  } cases[] = {{0, 32.0}, {QSHIFT, 30.0}};
  const Real turn = 20.0 * pi / 180.0, c20 = std::cos(turn), s20 = std::sin(turn);
  const Vector z(s20, 0, c20);
  const Vector anchor = z * 100.0, d = -z; // the back face centre; from it towards the front face
  for (const Case& c : cases)
  {
    ToolScene s;
    PolygonObject* cube = s.Add(MakeCube("Cube"));
    cube->SetMl(Matrix(Vector(), Vector(c20, 0, -s20), Vector(0, 1, 0), z));
    KestrixData* tool = s.Activate();
    ASSERT_NE(tool, nullptr);
    s.Key('2', QALT);
    std::vector<Vector> before = WorldPoints(cube);
    Real a = 32.0 * pi / 180.0;
    Vector to = anchor + d * (200.0 * std::cos(a)) - Vector(0, 200.0 * std::sin(a), 0);
    ASSERT_TRUE(s.Drag({At(PixelX(-100.0 * s20), PixelY(0)), At(PixelX(to.x), PixelY(to.y), c.qualifier)}));
    // Turned in the plane of d and -y about the anchor.
    const Vector u1 = d, u2(0, -1, 0), u3 = Cross(u1, u2);
    Real t = c.degrees * pi / 180.0;
    std::vector<Vector> expected = Mapped(before, [&](const Vector& p) {
      Vector v = p - anchor;
      Real x = v * u1, y = v * u2;
      return anchor + u1 * (x * std::cos(t) - y * std::sin(t)) + u2 * (x * std::sin(t) + y * std::cos(t)) +
             u3 * (v * u3);
    });
    std::vector<Vector> after = WorldPoints(cube);
    for (size_t i = 0; i < after.size(); ++i)
      ExpectNear(after[i], expected[i], 1e-6, "point " + std::to_string(i) + " at " + std::to_string(c.degrees));
    EXPECT_EQ(tool->operation->OverlayText().Std(), c.qualifier ? "Angle: 30.00" : "Angle: 32.00");
  }
}

// Auto Align Box takes the object's matrix as it is: with axes of length 2 the drag plane's units are 2 world
// units, and the Move step of 5 counts in them.
TEST(KestrixTool, AMoveStepCountsInUnitsOfTheObjectsFrame)
{
  struct Case
  {
    LONG qualifier;
    Real moved;
  } cases[] = {{0, 27.0}, {QSHIFT, 20.0}};
  for (const Case& c : cases)
  {
    ToolScene s;
    PolygonObject* cube = s.Add(MakeCube("Cube", 50.0));
    cube->SetMl(Matrix(Vector(), Vector(2, 0, 0), Vector(0, 2, 0), Vector(0, 0, 2)));
    KestrixData* tool = s.Activate();
    ASSERT_NE(tool, nullptr);
    s.Key('1', QALT);
    std::vector<Vector> before = WorldPoints(cube);
    // The corner (100, 100, -100) dragged 27 pixels right: 13.5 frame units, stepped down to 10.
    ASSERT_TRUE(s.Drag({At(PixelX(100), PixelY(100)), At(PixelX(127), PixelY(100), c.qualifier)}));
    std::vector<Vector> after = WorldPoints(cube);
    for (size_t i = 0; i < after.size(); ++i)
      ExpectNear(after[i], before[i] + Vector(c.moved, 0, 0), 1e-9, "point " + std::to_string(i));
  }
}

TEST(KestrixTool, EscapeRestoresThePointsAndTheBoxExactly)
{
  ToolScene s;
  PolygonObject* cube = s.Add(MakeCube("Cube"));
  KestrixData* tool = s.Activate();
  ASSERT_NE(tool, nullptr);
  // A first drag leaves the box and points somewhere that is not a round number.
  ASSERT_TRUE(s.Drag({At(PixelX(100), PixelY(100)), At(PixelX(131.3), PixelY(117.7))}));
  tool->Draw(s.doc, s.Settings(), s.bd, nullptr, nullptr, TOOLDRAWFLAGS_0);
  std::vector<Vector> points(cube->GetPointR(), cube->GetPointR() + 8);
  Matrix mg = cube->GetMg();
  ASSERT_NE(tool->box, nullptr);
  Manipulator box = *tool->box;
  LONG groups = host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(s.doc));

  s.Key('1', QALT);
  Vector corner = s.bd->WS(box.matrix.off + box.matrix.v1 * box.halfSize.x + box.matrix.v2 * box.halfSize.y -
                           box.matrix.v3 * box.halfSize.z);
  bool movedMidway = false;
  ASSERT_TRUE(s.Drag({At(corner.x, corner.y), At(corner.x + 40, corner.y - 9), At(corner.x + 70, corner.y + 3)}, true,
                     [&](size_t step) { movedMidway |= step == 2 && !(cube->GetMg() == mg); }));
  EXPECT_TRUE(movedMidway) << "the drag moved the points before escape";
  for (LONG i = 0; i < 8; ++i)
    EXPECT_EQ(cube->GetPointR()[i], points[(size_t)i]) << i;
  EXPECT_EQ(cube->GetMg(), mg);
  EXPECT_EQ(tool->box->valid, box.valid);
  EXPECT_EQ(tool->box->matrix, box.matrix);
  EXPECT_EQ(tool->box->halfSize, box.halfSize);
  EXPECT_EQ(tool->box->pivotState, box.pivotState);
  EXPECT_EQ(host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(s.doc)), groups)
    << "the cancelled drag left no group";
}

TEST(KestrixTool, EachDragIsOneUndoGroupThatRestoresTheScene)
{
  ToolScene s;
  PolygonObject* a = s.Add(MakeCube("A"));
  PolygonObject* b = s.Add(MakeCube("B", 50.0));
  b->SetMg(Matrix(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
  ASSERT_NE(s.Activate(), nullptr);
  std::vector<Vector> beforeA = WorldPoints(a), beforeB = WorldPoints(b);
  const host::undo::UndoStack& stack = *host::DocumentAccess::GetUndoStack(s.doc);
  LONG groups = host::undo::GroupCount(stack);
  ASSERT_TRUE(s.Drag({At(PixelX(100), PixelY(100)), At(PixelX(130), PixelY(100)), At(PixelX(160), PixelY(120))}));
  ASSERT_TRUE(s.Drag({At(PixelX(-100), PixelY(-100)), At(PixelX(-120), PixelY(-90))}));
  EXPECT_EQ(host::undo::GroupCount(stack), groups + 2);
  EXPECT_EQ(host::undo::LastGroupSize(stack), 2) << "one step per changed object";
  EXPECT_NE(WorldPoints(a), beforeA);
  ASSERT_TRUE(s.doc->DoUndo());
  ASSERT_TRUE(s.doc->DoUndo());
  EXPECT_EQ(WorldPoints(a), beforeA);
  EXPECT_EQ(WorldPoints(b), beforeB);
}

TEST(KestrixTool, EscapeAndUndoPutBackTheChildrenOfAMovedObject)
{
  // Moving or scaling a null keeps its children in place by rewriting their local matrices; an empty polygon
  // child has no points to work on, so no step of its own: the null's step must put it back.
  struct Case
  {
    LONG key;
    bool escape;
  };
  for (const Case& c : {Case{'1', true}, Case{'1', false}, Case{'3', false}})
  {
    SCOPED_TRACE(std::string(1, (char)c.key) + (c.escape ? " escape" : " undo"));
    ToolScene s;
    BaseObject* parent = BaseObject::Alloc(Onull);
    parent->SetName(String("Parent"));
    s.Add(parent);
    PolygonObject* cube = MakeCube("Cube");
    s.doc->InsertObject(cube, parent, nullptr);
    PolygonObject* empty = PolygonObject::Alloc(0, 0);
    empty->SetName(String("Empty"));
    s.doc->InsertObject(empty, parent, cube);
    empty->SetMg(Matrix(Vector(50, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    ASSERT_NE(s.Activate(), nullptr);
    s.Key(c.key, QALT);
    const Matrix parentBefore = parent->GetMg(), emptyBefore = empty->GetMg();
    s.Drag({At(PixelX(100), PixelY(100)), At(PixelX(115), PixelY(100)), At(PixelX(130), PixelY(100))}, c.escape);
    if (!c.escape)
    {
      EXPECT_NE(parent->GetMg(), parentBefore) << "the drag moved the null";
      ASSERT_TRUE(s.doc->DoUndo());
    }
    EXPECT_EQ(parent->GetMg(), parentBefore);
    EXPECT_EQ(empty->GetMg(), emptyBefore);
  }
}

TEST(KestrixTool, KeyboardShortcutsSwitchTheModes)
{
  ToolScene s;
  s.Add(MakeCube("Cube"));
  KestrixData* tool = s.Activate();
  ASSERT_NE(tool, nullptr);
  struct Case
  {
    LONG key;
    LONG qualifier;
    LONG mode;
    bool redraw;
  } cases[] = {
    {'3', QALT, 0, false}, // already Scale: nothing changes, no redraw
    {'1', QALT, 3, true},  {'2', QALT, 1, true},           {'4', QALT, 2, true},
    {'3', QALT, 0, true},  {'2', QALT | QSHIFT, 0, false}, // SHIFT+ALT is not a shortcut
    {'2', 0, 0, false},    {'5', QALT, 0, false},          {'1', 8, 3, true},
  };
  for (const Case& c : cases)
  {
    LONG redraws = host::input::Recorded().redraws;
    EXPECT_FALSE(s.Key(c.key, c.qualifier)) << "the host handles every key as well";
    EXPECT_EQ(tool->mode, c.mode) << (char)c.key << " q=" << c.qualifier;
    EXPECT_EQ(s.Settings().GetLong(3000), c.mode);
    EXPECT_EQ(host::input::Recorded().redraws > redraws, c.redraw) << (char)c.key << " q=" << c.qualifier;
  }
}

TEST(KestrixTool, FromThePivotModeAKeyAlsoSetsTheLastMode)
{
  ToolScene s;
  BaseContainer pivot;
  pivot.SetLong(3000, 4);
  KestrixData* tool = s.Activate(&pivot);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->mode, 4);
  EXPECT_EQ(tool->lastMode, -1);
  s.Key('1', QALT);
  EXPECT_EQ(tool->mode, 3);
  EXPECT_EQ(tool->lastMode, 3);
  // Into the pivot mode again; a finished pivot drag returns to the last mode.
  s.Add(MakeCube("Cube"));
  s.Settings().SetLong(3000, 4);
  tool = s.Activate();
  ASSERT_EQ(tool->mode, 4);
  ASSERT_TRUE(s.Drag({At(PixelX(10), PixelY(10)), At(PixelX(30), PixelY(20))}));
  EXPECT_EQ(tool->mode, 3) << "back to the last mode";
  EXPECT_EQ(s.Settings().GetLong(3000), 3);
}

TEST(KestrixTool, TheLockIsNeverHeldTwiceAndIsFreeAfterEveryCall)
{
  ToolScene s;
  s.Add(MakeCube("Cube"));
  KestrixData* tool = s.Activate();
  ASSERT_NE(tool, nullptr);
  LONG reentries = host::threads::SpinLockReentries(), foreign = host::threads::SpinLockForeignUnlocks();
  ASSERT_TRUE(s.Drag({At(PixelX(100), PixelY(100)), At(PixelX(120), PixelY(90)), At(PixelX(130), PixelY(80))}));
  ASSERT_TRUE(s.Drag({At(PixelX(100), PixelY(100)), At(PixelX(120), PixelY(90))}, true));
  s.Key('2', QALT);
  host::views::RedrawView(s.doc, s.bd);
  std::string error;
  host::tools::Cursor(s.doc, 10, 10, false, &error);
  BaseContainer pivot;
  pivot.SetLong(3000, 4);
  tool = s.Activate(&pivot);
  ASSERT_TRUE(s.Drag({At(PixelX(0), PixelY(0)), At(PixelX(20), PixelY(20))}));
  EXPECT_EQ(host::threads::SpinLockReentries(), reentries);
  EXPECT_EQ(host::threads::SpinLockForeignUnlocks(), foreign);
  EXPECT_EQ(tool->lock, 0);
  EXPECT_EQ(tool->busy, FALSE);
  // The drag's redraws: the views with busy set, a step's with the highlight flag.
  std::vector<LONG> flags = host::input::Recorded().redrawFlags;
  EXPECT_NE(std::find(flags.begin(), flags.end(), 0x502), flags.end());
  EXPECT_NE(std::find(flags.begin(), flags.end(), 0x2502), flags.end());
}
