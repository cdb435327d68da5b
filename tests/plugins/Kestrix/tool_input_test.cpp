// The transform tool's input and drawing through the loaded library: the mode buttons and their status texts,
// picking by clicks, what Draw records in and out of a drag, the pivot drag, snapping, the refit setting, and
// the failures it survives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "api.h"
#include "api_clipmap.h"
#include "api_snapping.h"
#include "kestrix_tool_fixture.h"
#include "host_memory.h"
#include "host_draw.h"
#include "host_undo.h"
#include "host_document.h"

using host::draw::DrawRecord;
using host::draw::RecordKind;
using kestrixtool::At;
using kestrixtool::MakeCube;
using kestrixtool::PixelX;
using kestrixtool::PixelY;
using kestrixtool::ToolScene;
using kestrixtool::WorldPoints;

namespace
{
const Real kIcon = 32.0; // the height and width of each icon in editoricons.png

std::vector<const DrawRecord*> RecordsOf(BaseDraw* bd, RecordKind kind)
{
  std::vector<const DrawRecord*> out;
  for (const DrawRecord& r : host::DrawAccess::GetDisplayList(*bd))
    if (r.kind == kind)
      out.push_back(&r);
  return out;
}

// The buttons' top edge and the right end of the row: the cube of half size 100 seen from the front has its
// top-most right-most corner at pixel (400, 100).
const Real kRowTop = std::ceil(100.0 - 1.4 * kIcon);
const Real kRowRight = 400.0;
// Left edge of each mode's button: Move, Rotate, Scale, Shear from the left.
Real ButtonLeft(LONG mode)
{
  const LONG fromRight[4] = {2, 3, 1, 4}; // Scale is the second from the right, Rotate the third ...
  return kRowRight - fromRight[mode] * kIcon;
}

std::string Text(const String& s)
{
  return s.Std();
}
} // namespace

TEST(KestrixInput, AButtonPressSwitchesTheModeButItsEdgeDoesNot)
{
  ToolScene s;
  s.Add(MakeCube("Cube"));
  KestrixData* tool = s.Activate();
  ASSERT_NE(tool, nullptr);
  host::views::RedrawView(s.doc, s.bd);
  // Strictly inside the Rotate button.
  ASSERT_TRUE(s.Drag({At(ButtonLeft(1) + 1, kRowTop + 16)}));
  EXPECT_EQ(tool->mode, 1);
  EXPECT_EQ(s.Settings().GetLong(3000), 1);
  // On the Move button's left edge: no hit, so the press goes on to the handles and picking.
  ASSERT_TRUE(s.Drag({At(ButtonLeft(3), kRowTop + 16)}));
  EXPECT_EQ(tool->mode, 1);
  ASSERT_TRUE(s.Drag({At(ButtonLeft(3) + 0.5, kRowTop + 0.5)}));
  EXPECT_EQ(tool->mode, 3);
  ASSERT_TRUE(s.Drag({At(ButtonLeft(2) + 31.5, kRowTop + 31.5)}));
  EXPECT_EQ(tool->mode, 2);
}

TEST(KestrixInput, TheCursorOnAButtonShowsItsHelpTextWithItsShortcut)
{
  ToolScene s;
  s.Add(MakeCube("Cube"));
  ASSERT_NE(s.Activate(), nullptr);
  host::views::RedrawView(s.doc, s.bd);
  std::string error;
  struct Case
  {
    Real x, y;
    const char* ending; // of the status text; empty for a cleared status bar
  } cases[] = {
    {ButtonLeft(3) + 10, kRowTop + 10, "[ALT-1]"},
    {ButtonLeft(3), kRowTop + 16, "[ALT-1]"},      // the left edge counts for the cursor
    {ButtonLeft(1) + 16, kRowTop + 16, "[ALT-2]"}, // Rotate
    {ButtonLeft(0) + 32, kRowTop + 32, "[ALT-3]"}, // Scale's edge with Shear: the later one laid out wins
    {ButtonLeft(2) + 16, kRowTop + 16, "[ALT-4]"}, // Shear
    {ButtonLeft(0) + 16, kRowTop + 16, "[ALT-3]"}, // Scale
    {ButtonLeft(0) + 16, kRowTop - 1, ""},
  };
  for (const auto& c : cases)
  {
    ASSERT_TRUE(host::tools::Cursor(s.doc, c.x, c.y, false, &error)) << error;
    std::string status = Text(host::input::Recorded().status);
    if (*c.ending)
      EXPECT_EQ(status.substr(status.size() - std::string(c.ending).size()), c.ending) << c.x << ", " << c.y;
    else
      EXPECT_EQ(status, "") << c.x << ", " << c.y;
  }
}

TEST(KestrixInput, ClicksWalkThroughTheObjectsUnderTheCursorAndShiftAdds)
{
  ToolScene s;
  // Three cubes one behind the other: nearest first is Front, Middle, Back.
  BaseObject* back = s.Add(MakeCube("Back"), FALSE);
  BaseObject* front = s.Add(MakeCube("Front"), FALSE);
  BaseObject* middle = s.Add(MakeCube("Middle"), FALSE);
  back->SetMg(Matrix(Vector(0, 0, 600), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
  middle->SetMg(Matrix(Vector(0, 0, 300), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
  ASSERT_NE(s.Activate(), nullptr);
  auto active = [&]() {
    std::vector<std::string> names;
    for (BaseObject* op = s.doc->GetFirstObject(); op; op = op->GetNext())
      if (op->GetBit(BIT_ACTIVE))
        names.push_back(Text(op->GetName()));
    return names;
  };
  // Away from every handle (corners and face centres lie at least 50 pixels off).
  Real x = PixelX(30), y = PixelY(40);
  ASSERT_TRUE(s.Drag({At(x, y)}));
  EXPECT_EQ(active(), std::vector<std::string>{"Front"});
  ASSERT_TRUE(s.Drag({At(x, y)}));
  EXPECT_EQ(active(), std::vector<std::string>{"Middle"});
  ASSERT_TRUE(s.Drag({At(x, y)}));
  EXPECT_EQ(active(), std::vector<std::string>{"Back"});
  ASSERT_TRUE(s.Drag({At(x, y, QSHIFT)}));
  EXPECT_EQ(active(), (std::vector<std::string>{"Back", "Front"}));
  // A press that moves never picks.
  ASSERT_TRUE(s.Drag({At(x, y), At(x + 5, y)}));
  EXPECT_EQ(active(), (std::vector<std::string>{"Back", "Front"}));
  (void)front;
}

TEST(KestrixInput, APressOnAHandleWithoutMovementPicksTheObjectUnderIt)
{
  ToolScene s;
  PolygonObject* big = s.Add(MakeCube("Big", 200.0));
  s.Add(MakeCube("Small", 50.0), FALSE)
    ->SetMg(Matrix(Vector(0, 0, -400), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
  ASSERT_NE(s.Activate(), nullptr);
  LONG groups = host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(s.doc));
  // Big's front face centre handle shows at the view's centre, over the small cube in front.
  ASSERT_TRUE(s.Drag({At(PixelX(0), PixelY(0))}));
  EXPECT_FALSE(big->GetBit(BIT_ACTIVE));
  EXPECT_TRUE(s.doc->SearchObject(String("Small"))->GetBit(BIT_ACTIVE));
  EXPECT_EQ(host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(s.doc)), groups + 1)
    << "the press still opened a group";
}

TEST(KestrixInput, DrawShowsTheBoxHandlesAndButtonsInTheActiveViewOnly)
{
  ToolScene s;
  s.Add(MakeCube("Cube"));
  KestrixData* tool = s.Activate();
  ASSERT_NE(tool, nullptr);
  BaseDraw* other = host::views::GetView(s.doc, 1);
  ASSERT_NE(other, nullptr);
  tool->Draw(s.doc, s.Settings(), other, nullptr, nullptr, TOOLDRAWFLAGS_0);
  EXPECT_TRUE(host::DrawAccess::GetDisplayList(*other).empty()) << "an inactive view gets nothing";

  host::DrawAccess::ClearDisplayList(*s.bd);
  tool->Draw(s.doc, s.Settings(), s.bd, nullptr, nullptr, TOOLDRAWFLAGS_0);
  std::vector<const DrawRecord*> boxes = RecordsOf(s.bd, RecordKind::Box);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->shape.v1, Vector(100, 0, 0));
  EXPECT_EQ(boxes[0]->shape.v2, Vector(0, 100, 0));
  EXPECT_EQ(boxes[0]->size, 1.0);
  EXPECT_EQ(RecordsOf(s.bd, RecordKind::Handle).size(), 14u) << "eight corners and six faces";
  std::vector<const DrawRecord*> buttons = RecordsOf(s.bd, RecordKind::Texture);
  ASSERT_EQ(buttons.size(), 4u) << "no label outside a drag";
  for (const DrawRecord* b : buttons)
  {
    EXPECT_EQ(b->space, host::draw::Space::Screen);
    EXPECT_EQ(b->points[0].y, kRowTop);
    EXPECT_EQ(b->texture->GetBw(), 32);
  }
  EXPECT_EQ(buttons[0]->points[0].x, ButtonLeft(2)) << "laid out from the right: Shear first";
  EXPECT_EQ(buttons[3]->points[0].x, ButtonLeft(3));
  EXPECT_TRUE(RecordsOf(s.bd, RecordKind::Circle).empty());

  s.Key('4', QALT);
  host::DrawAccess::ClearDisplayList(*s.bd);
  tool->Draw(s.doc, s.Settings(), s.bd, nullptr, nullptr, TOOLDRAWFLAGS_0);
  EXPECT_EQ(RecordsOf(s.bd, RecordKind::Handle).size(), 6u) << "Shear offers the face centres only";
}

// During a drag step the Rotate ring of radius |start| in the working frame and the angle label at the box
// centre; the label's map is the text's size plus 8 by 4. A redraw after the drag shows neither.
TEST(KestrixInput, ADragStepShowsTheRingAndTheLabelOnlyWhileItRuns)
{
  ToolScene s;
  s.Add(MakeCube("Cube"));
  KestrixData* tool = s.Activate();
  ASSERT_NE(tool, nullptr);
  s.Key('2', QALT);
  Real a = 30.0 * pi / 180.0;
  bool seen = false;
  auto during = [&](size_t step) {
    if (step != 1)
      return;
    seen = true;
    std::vector<const DrawRecord*> circles = RecordsOf(s.bd, RecordKind::Circle);
    ASSERT_FALSE(circles.empty());
    EXPECT_EQ(circles[0]->color, Vector(0.9, 0.1, 0.1));
    EXPECT_NEAR(Len(circles[0]->shape.v1), 200.0, 1e-9);
    EXPECT_NEAR(Len(circles[0]->matrix.off - Vector(-100, 0, 0)), 0.0, 1e-9) << "drawn in the working frame";
    GeClipMap* measure = GeClipMap::Alloc();
    measure->Init(1, 1, 32);
    LONG w = measure->GetTextWidth(String("Angle: 30.00")), h = measure->GetTextHeight();
    GeClipMap::Free(measure);
    std::vector<const DrawRecord*> textures = RecordsOf(s.bd, RecordKind::Texture);
    ASSERT_EQ(textures.size(), 10u) << "four buttons and the label, in both passes";
    const DrawRecord* label = textures[4];
    EXPECT_EQ(label->texture->GetBw(), w + 8);
    EXPECT_EQ(label->texture->GetBh(), h + 4);
    Vector centre = s.bd->WS(tool->box->matrix.off);
    EXPECT_EQ(label->points[0], Vector(std::ceil(centre.x), std::ceil(centre.y), centre.z));
  };
  ASSERT_TRUE(s.Drag({At(PixelX(100), PixelY(0)), At(PixelX(-100 + 200 * std::cos(a)), PixelY(200 * std::sin(a)))},
                     false, during));
  EXPECT_TRUE(seen);
  host::views::RedrawView(s.doc, s.bd);
  EXPECT_TRUE(RecordsOf(s.bd, RecordKind::Circle).empty());
  EXPECT_EQ(RecordsOf(s.bd, RecordKind::Texture).size(), 8u) << "the buttons of both passes only";
}

// A pivot drag with nothing selected has no box to place a pivot in: it changes nothing, so a cube selected
// afterwards scales about the corner opposite the dragged one, not about a pivot left from the empty drag.
TEST(KestrixInput, APivotDragWithNothingSelectedChangesNothing)
{
  ToolScene s;
  PolygonObject* cube = s.Add(MakeCube("Cube"), FALSE);
  BaseContainer pivot;
  pivot.SetLong(3000, 4);
  KestrixData* tool = s.Activate(&pivot);
  ASSERT_NE(tool, nullptr);
  ASSERT_TRUE(s.Drag({At(PixelX(20), PixelY(10)), At(PixelX(45), PixelY(-30))}));
  EXPECT_EQ(tool->mode, 4) << "still in the pivot mode";
  ASSERT_NE(tool->box, nullptr);
  EXPECT_EQ(tool->box->pivotState, 4);

  s.doc->SetActiveObject(cube, SELECTION_NEW);
  s.Key('3', QALT);
  ASSERT_EQ(tool->mode, 0);
  std::vector<Vector> before = WorldPoints(cube);
  // The front top right corner pulled 100 pixels right: 200 wide becomes 300 about the left side.
  ASSERT_TRUE(s.Drag({At(PixelX(100), PixelY(100)), At(PixelX(200), PixelY(100))}));
  std::vector<Vector> after = WorldPoints(cube);
  for (size_t i = 0; i < after.size(); ++i)
  {
    EXPECT_NEAR(after[i].x, -100.0 + (before[i].x + 100.0) * 1.5, 1e-9) << i;
    EXPECT_NEAR(after[i].y, before[i].y, 1e-9) << i;
  }
}

TEST(KestrixInput, ThePivotFollowsTheDragAndEscapeLeavesItWhereItWas)
{
  ToolScene s;
  s.Add(MakeCube("Cube"));
  BaseContainer pivot;
  pivot.SetLong(3000, 4);
  KestrixData* tool = s.Activate(&pivot);
  ASSERT_NE(tool, nullptr);
  ASSERT_TRUE(s.Drag({At(PixelX(20), PixelY(10)), At(PixelX(45), PixelY(-30))}, true));
  EXPECT_EQ(tool->box->pivotState, 4);
  EXPECT_EQ(tool->mode, 4) << "a cancelled pivot drag stays in the pivot mode";
  ASSERT_TRUE(s.Drag({At(PixelX(20), PixelY(10)), At(PixelX(45), PixelY(-30))}));
  const Manipulator& box = *tool->box;
  EXPECT_EQ(box.pivotState, 3);
  Vector world = box.matrix.off + box.matrix.v1 * (box.halfSize.x * box.pivot.x) +
                 box.matrix.v2 * (box.halfSize.y * box.pivot.y) + box.matrix.v3 * (box.halfSize.z * box.pivot.z);
  EXPECT_NEAR(world.x, 45.0, 1e-9) << "under the cursor, in the plane of the box centre";
  EXPECT_NEAR(world.y, -30.0, 1e-9);
  EXPECT_NEAR(world.z, 0.0, 1e-9);
  EXPECT_EQ(tool->mode, 0) << "back to the last mode (Scale on a fresh container)";
  ASSERT_NE(tool->operation, nullptr);

  // A custom pivot is drawn as a red handle with a cross.
  host::DrawAccess::ClearDisplayList(*s.bd);
  tool->Draw(s.doc, s.Settings(), s.bd, nullptr, nullptr, TOOLDRAWFLAGS_0);
  size_t red = 0;
  for (const DrawRecord& r : host::DrawAccess::GetDisplayList(*s.bd))
    red += r.color == Vector(0.9, 0.1, 0.1) && (r.kind == RecordKind::Line || r.kind == RecordKind::Handle);
  EXPECT_EQ(red, 4u) << "a handle and three lines";
}

// Seen obliquely, the drag plane through the pivot does not face the viewer; the pivot still ends under the
// release point, in a parallel and in a perspective view.
TEST(KestrixInput, InAnObliqueViewThePivotEndsUnderTheReleasePoint)
{
  // 2000 units from the origin, looking down at it from above, left and in front.
  const Matrix camera(Vector(608.12114, 781.870037, -1737.488971), Vector(0.943858, 0.0, 0.33035),
                      Vector(-0.129146, 0.920418, 0.368987), Vector(-0.304061, -0.390935, 0.868744));
  struct Case
  {
    LONG projection;
    Real zoom;
  };
  for (const Case& c : {Case{CAMERA_PARALLEL, 1.0}, Case{CAMERA_PERSPECTIVE, 1000.0}})
  {
    SCOPED_TRACE(c.projection == CAMERA_PARALLEL ? "parallel" : "perspective");
    ToolScene s;
    s.bd->SetCamera(camera, c.projection, c.zoom);
    s.Add(MakeCube("Cube"));
    BaseContainer pivot;
    pivot.SetLong(3000, 4);
    KestrixData* tool = s.Activate(&pivot);
    ASSERT_NE(tool, nullptr);
    // Pressed far from the pivot, where a start off the drag plane would show most.
    ASSERT_TRUE(s.Drag({At(60, 340), At(250, 300), At(440, 280)}));
    const Manipulator& box = *tool->box;
    ASSERT_EQ(box.pivotState, 3);
    Vector screen = s.bd->WS(box.BoxPoint(box.pivot));
    EXPECT_NEAR(screen.x, 440.0, 1.0);
    EXPECT_NEAR(screen.y, 280.0, 1.0);
  }
}

// Snapping puts the dragged corner exactly on another object's vertex, SHIFT's stepping notwithstanding.
TEST(KestrixInput, ASnappedDragLandsOnTheVertexAndIgnoresTheSteps)
{
  for (LONG qualifier : {LONG(0), LONG(QSHIFT)})
  {
    ToolScene s(Mpoints);
    s.doc->GetDataInstance()->SetLong(SNAPSETTINGS_ENABLED, 1);
    s.doc->GetDataInstance()->SetLong(SNAPSETTINGS_RADIUS, 12);
    PolygonObject* cube = s.Add(MakeCube("Cube"));
    cube->GetPointS()->Select(3); // the corner (100, 100, -100)
    PolygonObject* target = s.Add(MakeCube("Target", 10.0), FALSE);
    target->SetMg(Matrix(Vector(253.7, 41.2, -90.0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    KestrixData* tool = s.Activate();
    ASSERT_NE(tool, nullptr);
    s.Key('1', QALT);
    // Target's vertex 0 lies at (243.7, 31.2, -100); the mouse stops 4 pixels short of it.
    ASSERT_TRUE(s.Drag({At(PixelX(100), PixelY(100)), At(PixelX(240.7), PixelY(28.5), qualifier)}));
    Vector p = cube->GetPointR()[3];
    EXPECT_NEAR(p.x, 243.7, 1e-9) << qualifier;
    EXPECT_NEAR(p.y, 31.2, 1e-9) << qualifier;
    EXPECT_NEAR(p.z, -100.0, 1e-9);
    EXPECT_EQ(cube->GetPointR()[0], Vector(-100, -100, -100)) << "only the selected point moves";
  }
}

TEST(KestrixInput, WithRefitOffTheBoxKeepsItsDraggedShape)
{
  for (Bool refit : {TRUE, FALSE})
  {
    ToolScene s;
    s.Add(MakeCube("Cube"));
    BaseContainer settings;
    settings.SetBool(2001, refit);
    settings.SetBool(2002, FALSE);
    KestrixData* tool = s.Activate(&settings);
    ASSERT_NE(tool, nullptr);
    s.Key('2', QALT);
    Real a = 30.0 * pi / 180.0;
    ASSERT_TRUE(s.Drag({At(PixelX(100), PixelY(0)), At(PixelX(-100 + 200 * std::cos(a)), PixelY(200 * std::sin(a)))}));
    host::views::RedrawView(s.doc, s.bd);
    const Matrix& m = tool->box->matrix;
    if (refit)
      EXPECT_EQ(m.v1, Vector(1, 0, 0)) << "refitted in the world";
    else
      EXPECT_NEAR(m.v1.y, std::sin(a), 1e-9) << "turned with the cube";
  }
}

// A model-mode Shear of a primitive changes no object (Shear works on point objects only), so no refresh would
// refit the box: it returns to the cube's own once the drag ends, and the next press finds the handles on it.
TEST(KestrixInput, AShearThatChangesNoObjectLeavesTheBoxOnTheObject)
{
  ToolScene s;
  BaseObject* cube = s.Add(BaseObject::Alloc(Ocube));
  cube->SetMg(Matrix(Vector(20, 10, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
  KestrixData* tool = s.Activate();
  ASSERT_NE(tool, nullptr);
  s.Key('4', QALT);
  ASSERT_EQ(tool->mode, 2);
  host::views::RedrawView(s.doc, s.bd);
  const Vector half = tool->box->halfSize;
  EXPECT_EQ(half, Vector(100, 100, 100));
  Real shearDuringDrag = 0.0;
  // The right face's centre (120, 10) pulled up by 60.
  ASSERT_TRUE(s.Drag({At(PixelX(120), PixelY(10)), At(PixelX(120), PixelY(70))}, false,
                     [&](size_t) { shearDuringDrag = tool->box->matrix.v1.y; }));
  EXPECT_GT(shearDuringDrag, 0.1) << "the box shears while the drag runs";
  for (int press = 0; press < 2; ++press)
  {
    SCOPED_TRACE(press == 0 ? "after the drag" : "after another press");
    const Manipulator& box = *tool->box;
    EXPECT_EQ(box.matrix.off, Vector(20, 10, 0));
    EXPECT_EQ(box.matrix.v1, Vector(1, 0, 0));
    EXPECT_EQ(box.matrix.v2, Vector(0, 1, 0));
    EXPECT_EQ(box.matrix.v3, Vector(0, 0, 1));
    EXPECT_EQ(box.halfSize, half);
    ASSERT_TRUE(s.Drag({At(PixelX(-250), PixelY(-150))}));
  }
}

// Without an operation (its allocation refused) a press does nothing, and the next one makes it again.
TEST(KestrixInput, APressWithoutAnOperationChangesNothingAndTheNextPressRecovers)
{
  ToolScene s;
  PolygonObject* cube = s.Add(MakeCube("Cube"));
  KestrixData* tool = s.Activate();
  ASSERT_NE(tool, nullptr);
  host::memory::FailTag("globoperation.cpp");
  s.Key('1', QALT);
  EXPECT_EQ(tool->operation, nullptr);
  std::vector<Vector> before = WorldPoints(cube);
  ASSERT_TRUE(s.Drag({At(PixelX(100), PixelY(100)), At(PixelX(140), PixelY(100))}));
  host::memory::ClearFailures();
  EXPECT_EQ(WorldPoints(cube), before);
  EXPECT_EQ(tool->lock, 0);
  ASSERT_TRUE(s.Drag({At(PixelX(100), PixelY(100)), At(PixelX(140), PixelY(100))}));
  ASSERT_NE(tool->operation, nullptr);
  EXPECT_NEAR(WorldPoints(cube)[0].x, -60.0, 1e-9) << "moved by 40";
}

// A label whose clip map cannot be made is left out; the ring is still drawn and nothing more stays allocated than
// after the same drag with its label.
TEST(KestrixInput, ALabelThatCannotBeMadeIsLeftOut)
{
  struct Outcome
  {
    size_t textures = 99;
    size_t circles = 0;
    VLONG leaked = -1;
  };
  auto run = [](bool refuse) {
    Outcome out;
    host::memory::Watch watch;
    {
      ToolScene s;
      s.Add(MakeCube("Cube"));
      if (!s.Activate())
        return out;
      s.Key('2', QALT);
      auto during = [&](size_t step) {
        if (step == 1 && refuse)
          host::memory::FailTag("ge_hostalloc.h");
        if (step == 2)
        {
          host::memory::ClearFailures();
          out.textures = RecordsOf(s.bd, RecordKind::Texture).size();
          out.circles = RecordsOf(s.bd, RecordKind::Circle).size();
        }
      };
      s.Drag({At(PixelX(100), PixelY(0)), At(PixelX(90), PixelY(40)), At(PixelX(80), PixelY(60))}, false, during);
      host::memory::ClearFailures();
    }
    out.leaked = watch.LeakedBlocks();
    return out;
  };
  Outcome whole = run(false), refused = run(true);
  EXPECT_EQ(whole.textures, 10u);
  EXPECT_EQ(refused.textures, 8u) << "the buttons of both passes, no label";
  EXPECT_EQ(refused.circles, 2u);
  EXPECT_EQ(refused.leaked, whole.leaked);
}
