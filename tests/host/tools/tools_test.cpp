// The test tool driven by scripted input: registration and settings, drags with qualifiers and escape, snapping,
// keys, cursor moves, redraws and undo.
#include <gtest/gtest.h>

#include <algorithm>

#include "api.h"
#include "api_primitives.h"
#include "api_snapping.h"
#include "tool_fixture.h"
#include "host_output.h"
#include "host_registry.h"
#include "host_evaluation.h"
#include "host_draw.h"
#include "host_undo.h"
#include "host_document.h"

using host::input::DragScript;
using host::input::DragStep;
using host::output::Capture;
using host::output::Channel;
using tooltest::ToolScene;

namespace
{
const LONG kTool = TESTTOOL_ID;

// Compares whole captured lines against the text with the tool's "testplugin tool: " prefix put in
// front, so a line only passes on an exact match and a substring of a longer line does not count.
bool Has(const Capture& c, const std::string& line)
{
  std::vector<std::string> lines = c.Lines();
  return std::find(lines.begin(), lines.end(), "testplugin tool: " + line) != lines.end();
}

// Reads point i through the read-only array without a bounds check, so i must be below the
// object's point count. The 4 x 4 grid has 5 points per row, so grid point (i, j) is index 5 j +
// i.
Vector PointOf(const PolygonObject* op, LONG i)
{
  return op->GetPointR()[i];
}
} // namespace

// The registration has to carry the plug-in's name and description. The tool's settings container
// must hold its declared defaults before the tool was ever activated.
TEST(Tools, RegistrationKeepsTheDescriptionAndSettingsStartFromItsDefaults)
{
  ToolScene s;
  const host::plugins::Registration* reg = host::plugins::Find(kTool);
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->kind, host::plugins::Kind::Tool);
  EXPECT_EQ(reg->name, String("Test Tool"));
  EXPECT_EQ(reg->description, String("tooltest"));
  BaseContainer* settings = GetToolData(s.doc, kTool);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->GetReal(TESTTOOL_SCALE), 1.0);
  EXPECT_EQ(settings->GetLong(TESTTOOL_RADIUS), 10);
  // ID 42 names no registered tool, so no settings container exists for it.
  EXPECT_EQ(GetToolData(s.doc, 42), nullptr) << "no such tool";
}

TEST(Tools, SettingsOutliveActivationsAndSwitchingFreesThePreviousTool)
{
  ToolScene s;
  BaseContainer preset;
  preset.SetReal(TESTTOOL_SCALE, 2.5);
  {
    Capture debug(Channel::Debug);
    std::string error;
    // The preset only sets the scale. The init line therefore shows the preset's 2.50 next to the
    // default radius of 10.
    ASSERT_TRUE(host::tools::Activate(s.doc, kTool, &preset, &error)) << error;
    EXPECT_TRUE(Has(debug, "init scale=2.50 radius=10"));
    EXPECT_EQ(s.doc->GetAction(), kTool);
    host::tools::Deactivate(s.doc);
    EXPECT_TRUE(Has(debug, "free"));
    EXPECT_EQ(s.doc->GetAction(), 0);
  }
  Capture debug(Channel::Debug);
  ASSERT_TRUE(host::tools::Activate(s.doc, kTool, nullptr, nullptr));
  EXPECT_TRUE(Has(debug, "init scale=2.50 radius=10")) << "the container is kept between activations";
  // The tool is activated while it is already active, so the host has to free the running instance
  // before it starts the new one.
  ASSERT_TRUE(host::tools::Activate(s.doc, kTool, nullptr, nullptr));
  EXPECT_TRUE(Has(debug, "free")) << "activating again frees the active tool first";
}

TEST(Tools, FreeingTheDocumentFreesItsActiveTool)
{
  ToolScene s;
  ASSERT_TRUE(host::tools::Activate(s.doc, kTool, nullptr, nullptr));
  Capture debug(Channel::Debug);
  // The active document is cleared before the document is freed, in the same order the scene's
  // destructor uses.
  host::document::SetActiveDocument(nullptr);
  BaseDocument::Free(s.doc);
  EXPECT_TRUE(Has(debug, "free"));
}

TEST(Tools, ADisabledOrUnknownToolIsRefused)
{
  ToolScene s;
  std::string error;
  // In edge mode the tool reports itself disabled, so activation fails with "not enabled" and the
  // document keeps no action.
  s.doc->SetMode(Medges);
  EXPECT_FALSE(host::tools::Activate(s.doc, kTool, nullptr, &error));
  EXPECT_NE(error.find("not enabled"), std::string::npos) << error;
  EXPECT_EQ(s.doc->GetAction(), 0);
  EXPECT_FALSE(host::tools::Activate(s.doc, 12345, nullptr, &error));
  EXPECT_NE(error.find("not registered"), std::string::npos) << error;
  // Both activations above failed, so no tool is active and even a one-step press has to be
  // refused.
  DragScript press;
  press.steps = {DragStep{1, 1, 0}};
  EXPECT_FALSE(host::tools::Press(s.doc, press, nullptr, &error)) << "no tool is active";
}

TEST(Tools, ADragReachesMouseInputWithPositionsAndQualifiersAndUndoRestores)
{
  ToolScene s;
  ASSERT_TRUE(host::tools::Activate(s.doc, kTool, nullptr, nullptr));
  // Index 6 is 5 x 1 + 1, grid point (1, 1), at pixel (150, 250).
  Vector before = PointOf(s.grid, 6); // grid point (1, 1)
  LONG groups = host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(s.doc));
  DragScript drag;
  // The press lands at (152, 249), 2.2 pixels from point 6, so it picks it. Drag lines report the
  // move since the previous step: +10 px, then 0 for the repeated step (the pause), then (202,
  // 199) - (162, 249) = (40, -50). In total the point moves 50 px right and 50 px up, which is one
  // unit in x and y.
  drag.steps = {DragStep{ToolScene::PixelX(1) + 2, ToolScene::PixelY(1) - 1, QSHIFT},
                DragStep{ToolScene::PixelX(1) + 12, ToolScene::PixelY(1) - 1, QSHIFT},
                DragStep{ToolScene::PixelX(1) + 12, ToolScene::PixelY(1) - 1, QSHIFT},
                DragStep{ToolScene::PixelX(1) + 52, ToolScene::PixelY(1) - 51, QCTRL}};
  Capture debug(Channel::Debug);
  Bool answer = FALSE;
  ASSERT_TRUE(host::tools::Press(s.doc, drag, &answer, nullptr));
  EXPECT_TRUE(answer);
  EXPECT_TRUE(Has(debug, "press 152.0 249.0 q=1 channel=1"));
  EXPECT_TRUE(Has(debug, "picked Grid 6"));
  EXPECT_TRUE(Has(debug, "drag 10.0 0.0 q=1"));
  EXPECT_TRUE(Has(debug, "drag 40.0 -50.0 q=2"));
  EXPECT_TRUE(Has(debug, "end 2 q=2")) << "released with the last step's qualifiers";
  const host::input::Record& r = host::input::Recorded();
  // Only the repeated third step causes a sleep. The two steps that moved produce the two redraws.
  EXPECT_EQ(r.sleeps, 1) << "the pause slept once, without waiting";
  EXPECT_EQ(r.stopAllThreads, 1);
  EXPECT_EQ(r.redraws, 2);
  EXPECT_EQ(Len(PointOf(s.grid, 6) - (before + Vector(1.0, 1.0, 0.0))), 0.0)
    << "moved 50 pixels right and up at 50 pixels per unit";
  EXPECT_EQ(host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(s.doc)), groups + 1)
    << "one press, one undo group";
  ASSERT_TRUE(s.doc->DoUndo());
  EXPECT_EQ(PointOf(s.grid, 6), before);
}

TEST(Tools, EscapeEndsTheDragAndTheToolUndoesIt)
{
  ToolScene s;
  ASSERT_TRUE(host::tools::Activate(s.doc, kTool, nullptr, nullptr));
  // Point 0 sits at pixel (100, 300), exactly where the drag starts.
  Vector before = PointOf(s.grid, 0);
  DragScript drag;
  drag.steps = {DragStep{ToolScene::PixelX(0), ToolScene::PixelY(0), 0},
                DragStep{ToolScene::PixelX(0) + 30, ToolScene::PixelY(0), 0}};
  // With escape set, the drag ends without a normal release. The tool has to put the 30-pixel move
  // back itself, which the unchanged point confirms.
  drag.escape = true;
  Capture debug(Channel::Debug);
  ASSERT_TRUE(host::tools::Press(s.doc, drag, nullptr, nullptr));
  EXPECT_TRUE(Has(debug, "end 1 q=0"));
  EXPECT_EQ(PointOf(s.grid, 0), before);
}

TEST(Tools, APressAwayFromThePointsPicksNothingAndMovesNothing)
{
  ToolScene s;
  ASSERT_TRUE(host::tools::Activate(s.doc, kTool, nullptr, nullptr));
  std::vector<size_t> handled;
  DragScript drag;
  // The first step is 11 px right of point 0, just outside the tool's radius of 10. The second
  // step at (5, 5) is far from every point.
  drag.steps = {DragStep{ToolScene::PixelX(0) + 11, ToolScene::PixelY(0), 0}, DragStep{5, 5, 0}};
  // The callback gets each step's index as that step is handled. It must fire even when the tool
  // ignores the drag.
  drag.stepHandled = [&](size_t i) { handled.push_back(i); };
  Capture debug(Channel::Debug);
  ASSERT_TRUE(host::tools::Press(s.doc, drag, nullptr, nullptr));
  EXPECT_TRUE(Has(debug, "nothing picked")) << "11 pixels lie outside the radius of 10";
  EXPECT_EQ(handled, (std::vector<size_t>{0, 1})) << "every step is still reported for snapshots";
}

TEST(Tools, KeysAndCursorReachTheTool)
{
  ToolScene s;
  ASSERT_TRUE(host::tools::Activate(s.doc, kTool, nullptr, nullptr));
  Capture debug(Channel::Debug);
  Bool answer = FALSE;
  // '1' reaches the tool as key code 49, and QALT shows up as q=4. The tool counts keys in its own
  // settings container, which is read back below.
  ASSERT_TRUE(host::tools::Key(s.doc, '1', QALT, &answer, nullptr));
  EXPECT_TRUE(answer);
  EXPECT_TRUE(Has(debug, "key 49 q=4"));
  EXPECT_EQ(GetToolData(s.doc, kTool)->GetLong(TESTTOOL_KEYS), 1);

  ASSERT_TRUE(host::tools::Cursor(s.doc, 5.0, 6.0, false, nullptr));
  EXPECT_EQ(host::input::Recorded().status, String("cursor at 5, 6"));
  // With the remove flag set, the cursor call tells the tool the cursor is gone, and the tool
  // clears the status text it set before.
  ASSERT_TRUE(host::tools::Cursor(s.doc, 0.0, 0.0, true, nullptr));
  EXPECT_TRUE(Has(debug, "cursor removed"));
  EXPECT_EQ(host::input::Recorded().status, String());
}

TEST(Tools, RedrawsDrawTheDocumentThenTheToolInItsHighlightPass)
{
  ToolScene s;
  ASSERT_TRUE(host::tools::Activate(s.doc, kTool, nullptr, nullptr));
  BaseDraw* bd = s.doc->GetActiveBaseDraw();
  size_t documentOnly = 0;
  DragScript drag;
  drag.steps = {DragStep{ToolScene::PixelX(2), ToolScene::PixelY(2), 0},
                DragStep{ToolScene::PixelX(2) + 20, ToolScene::PixelY(2) + 10, 0}};
  // The display list is inspected at step 1, while the drag is still running. The last record must
  // be the tool's screen-space handle at the cursor, (200 + 20, 200 + 10).
  drag.stepHandled = [&](size_t i) {
    if (i != 1)
      return;
    const std::vector<host::draw::DrawRecord>& list = host::DrawAccess::GetDisplayList(*bd);
    ASSERT_FALSE(list.empty());
    const host::draw::DrawRecord& handle = list.back();
    EXPECT_EQ(handle.kind, host::draw::RecordKind::Handle);
    EXPECT_EQ(handle.pass, DRAWPASS_HIGHLIGHTS);
    EXPECT_EQ(handle.space, host::draw::Space::Screen);
    EXPECT_EQ(handle.points[0], Vector(ToolScene::PixelX(2) + 20, ToolScene::PixelY(2) + 10, 0.0));
    documentOnly = 0;
    // Every object-pass record is counted: a wire record counts its edges and any other record
    // counts one. Only the grid's wireframe gives exactly 64.
    for (const host::draw::DrawRecord& r : list)
      if (r.pass == DRAWPASS_OBJECT)
        documentOnly += r.kind == host::draw::RecordKind::Wire ? r.wire->edges.size() : 1;
  };
  ASSERT_TRUE(host::tools::Press(s.doc, drag, nullptr, nullptr));
  EXPECT_EQ(documentOnly, 64u) << "the grid's 16 quads, four wire edges each, come first";
}

// A tool that changes a generator's parameters mid-drag sees it rebuilt by its redraw, as the editor shows it.
TEST(Tools, DrawViewsEvaluatesTheDocumentBeforeDrawing)
{
  ToolScene s;
  BaseObject* cube = BaseObject::Alloc(Ocube);
  ASSERT_NE(cube, nullptr);
  s.doc->InsertObject(cube, nullptr, nullptr);
  ASSERT_TRUE(host::Evaluate(s.doc));
  auto halfWidth = [&]() {
    const PointObject* cache = static_cast<const PointObject*>(cube->GetCache());
    Real most = 0.0;
    for (LONG i = 0; cache && i < cache->GetPointCount(); ++i)
      most = std::max(most, cache->GetPointR()[i].x);
    return most;
  };
  // The cube's cache starts at half of the default size, 100 on x.
  ASSERT_EQ(halfWidth(), 100.0);
  cube->SetParameter(DescID(PRIMITIVE_CUBE_SIZE), GeData(Vector(400.0, 200.0, 200.0)), DESCFLAGS_SET_0);
  EXPECT_EQ(halfWidth(), 100.0) << "nothing rebuilt the cache yet";
  // Changing the parameter alone leaves the cache stale. Only the evaluation run by DrawViews
  // rebuilds it to 400 / 2 = 200.
  DrawViews(DRAWFLAGS_ONLY_ACTIVE_VIEW);
  EXPECT_EQ(halfWidth(), 200.0);
}

TEST(Tools, TheIconIsLoadedFromTheResFolderAndADragSnapsToAnotherObjectsVertex)
{
  ToolScene s;
  const host::plugins::Registration* reg = host::plugins::Find(kTool);
  ASSERT_NE(reg, nullptr);
  ASSERT_NE(reg->iconBitmap, nullptr) << "tooltest.png from the plug-in's res folder";
  EXPECT_EQ(reg->iconBitmap->GetBw(), 32);
  EXPECT_TRUE(reg->iconBitmap->HasAlpha());

  PolygonObject* other = meshtest::MakeObject(meshtest::Grid(1, 1, false, 0.0, 1)).release();
  Matrix ml;
  // At 50 pixels per unit, x = 5.5 maps to pixel 100 + 50 x 5.5 = 375, and y = 0 maps to pixel
  // 300.
  ml.off = Vector(5.5, 0.0, 0.0); // its point 0 shows at (375, 300)
  other->SetMl(ml);
  s.doc->InsertObject(other, nullptr, s.grid);
  other->SetName(String("Other"));
  ASSERT_TRUE(host::tools::Activate(s.doc, kTool, nullptr, nullptr));
  for (bool snapping : {false, true})
  {
    s.doc->GetDataInstance()->SetBool(SNAPSETTINGS_ENABLED, snapping);
    DragScript drag;
    // The drag starts on grid point 4 (index 4, at pixel (300, 300)) and ends 6.3 px from the
    // other object's point 0. Unsnapped, the move is (69, -2) px, which is (1.38, -0.04) units, so
    // the point ends at (5.38, -0.04). Snapped, it lands exactly on (5.5, 0).
    drag.steps = {DragStep{ToolScene::PixelX(4), ToolScene::PixelY(0), 0}, DragStep{369.0, 302.0, 0}};
    Capture debug(Channel::Debug);
    ASSERT_TRUE(host::tools::Press(s.doc, drag, nullptr, nullptr));
    EXPECT_TRUE(Has(debug, "picked Grid 4"));
    EXPECT_EQ(Has(debug, "snapped to Other 0"), snapping);
    Vector expected = snapping ? Vector(5.5, 0.0, 0.0) : Vector(5.38, -0.04, 0.0);
    EXPECT_LT(Len(PointOf(s.grid, 4) - expected), 1e-9);
    // Undoing after each run puts point 4 back, so the snapping run starts from the same place as
    // the plain one.
    ASSERT_TRUE(s.doc->DoUndo());
  }
}
