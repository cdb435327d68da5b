// The point collapse tool through the loaded library: registration and settings, scripted drags that weld with
// and without Ctrl keeping every UV on its side of the seam, drags that change nothing, the picker rebuilt only
// when what it depends on changed, the highlight it draws, undo, and failures that leave the grid as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "tessane_fixture.h"
#include "host_memory.h"
#include "host_registry.h"
#include "host_draw.h"
#include "host_document.h"
#include "host_undo.h"

using host::input::DragScript;
using host::input::DragStep;
using tessanetest::SeamUV;
using tessanetest::TessaneScene;

namespace
{
// Maps a corner index to the polygon's corner: 0 to a, 1 to b, 2 to c, and 3 or any other value to
// d.
LONG Corner(const CPolygon& p, LONG k)
{
  return k == 0 ? p.a : k == 1 ? p.b : k == 2 ? p.c : p.d;
}
// Same corner layout as Corner, read from a UV record, so the two stay in step when a polygon and
// its UVs are walked together.
Vector UVCorner(const UVWStruct& uvw, LONG k)
{
  return k == 0 ? uvw.a : k == 1 ? uvw.b : k == 2 ? uvw.c : uvw.d;
}

// A copy of the grid's points, polygons and UV corners, compared with == to tell whether a drag or
// a failed allocation changed anything at all.
struct GridState
{
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;
  std::vector<Vector> uvs;
  explicit GridState(PolygonObject* op)
  {
    points.assign(op->GetPointR(), op->GetPointR() + op->GetPointCount());
    polygons.assign(op->GetPolygonR(), op->GetPolygonR() + op->GetPolygonCount());
    // Without a UV tag the loop condition fails at once and uvs stays empty; with one, each record
    // adds four entries in a, b, c, d order.
    UVWTag* tag = static_cast<UVWTag*>(op->GetTag(Tuvw));
    for (LONG i = 0; tag && i < tag->GetDataCount(); ++i)
      for (LONG k = 0; k < 4; ++k)
        uvs.push_back(UVCorner(tag->GetSlow(i), k));
  }
  bool operator==(const GridState& o) const { return points == o.points && polygons == o.polygons && uvs == o.uvs; }
};

// After start was welded onto target: one point fewer, the others where they were (the target where expected),
// and every corner's UV is the one its point's original position has on its polygon's side of the seam.
void ExpectCollapsed(PolygonObject* op, const GridState& before, LONG start, LONG target, const Vector& targetAt)
{
  // Welding removes exactly the start point; polygons may also change, so only the point count is
  // fixed here.
  ASSERT_EQ(op->GetPointCount(), (LONG)before.points.size() - 1);
  // oldIndex maps each new point index to its index before the weld: every index after start moves
  // down one, e.g. with start 6 of the 25 grid points, new index 6 is old 7.
  std::vector<LONG> oldIndex;
  for (LONG i = 0; i < (LONG)before.points.size(); ++i)
    if (i != start)
      oldIndex.push_back(i);
  // Compared by old index, so the target is found even when it sat after start and was renumbered.
  for (LONG i = 0; i < op->GetPointCount(); ++i)
    EXPECT_EQ(op->GetPointR()[i], oldIndex[(size_t)i] == target ? targetAt : before.points[(size_t)oldIndex[(size_t)i]])
      << "point " << i;
  UVWTag* tag = static_cast<UVWTag*>(op->GetTag(Tuvw));
  // The UV tag must lose a record for every polygon the weld removed, or the records would no
  // longer line up with the polygons.
  ASSERT_EQ(tag->GetDataCount(), op->GetPolygonCount());
  for (LONG i = 0; i < op->GetPolygonCount(); ++i)
  {
    const CPolygon& p = op->GetPolygonR()[i];
    // A cell counts as right of the seam when any corner's original x exceeds 2: a left cell's
    // corners have x of at most 2, a right cell always has one at 3 or 4.
    bool right = false;
    for (LONG k = 0; k < 4; ++k)
      right = right || before.points[(size_t)oldIndex[(size_t)Corner(p, k)]].x > 2.0;
    // The expected UV comes from each corner's original position, so corners that now refer to the
    // target must carry the target's own UV on their side, also after a Ctrl weld moved it to the
    // midpoint.
    for (LONG k = 0; k < 4; ++k)
      EXPECT_EQ(UVCorner(tag->GetSlow(i), k), SeamUV(before.points[(size_t)oldIndex[(size_t)Corner(p, k)]], right))
        << "polygon " << i << " corner " << k;
  }
}

// Counts all highlight events recorded since the fixture reset the record, so callers take the
// difference across one action.
LONG HighlightEvents()
{
  const host::input::Record& r = host::input::Recorded();
  return (LONG)std::count_if(r.specialEvents.begin(), r.specialEvents.end(),
                             [](const std::vector<ULONG>& e) { return e[0] == (ULONG)EVMSG_TOOLHIGHLIGHT; });
}

// Fails the test if the scripted drag could not be played, printing the host's error, and returns
// whether the tool reported the press as handled.
Bool Press(BaseDocument* doc, DragScript drag)
{
  Bool answer = FALSE;
  std::string error;
  EXPECT_TRUE(host::tools::Press(doc, drag, &answer, &error)) << error;
  return answer;
}
} // namespace

TEST(TessaneTool, RegistrationAndSettingsTable)
{
  TessaneScene s;
  const host::plugins::Registration* reg = host::plugins::Find(1005985);
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->kind, host::plugins::Kind::Tool);
  EXPECT_EQ(reg->name, String("Point Collapse"));
  EXPECT_EQ(reg->help, String("Point Collapse"));
  EXPECT_EQ(reg->info, 32);
  EXPECT_EQ(reg->description, String("tooltessane"));
  ASSERT_NE(reg->iconBitmap, nullptr) << "tessane.tif from the res folder";
  EXPECT_EQ(reg->iconBitmap->GetBw(), 32);
  EXPECT_EQ(reg->iconBitmap->GetBt(), 32);

  struct Row
  {
    LONG id;
    GeData init;
  };
  // Each row pairs a settings id with the LONG it must start with in the tool's container.
  const Row rows[] = {{1000, GeData(LONG(1))}, {1001, GeData(LONG(10))}};
  BaseContainer* settings = GetToolData(s.doc, 1005985);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->GetId(), 1005985);
  for (const Row& row : rows)
    EXPECT_EQ(settings->GetData(row.id).GetLong(), row.init.GetLong()) << row.id;
}

TEST(TessaneTool, EnabledInComponentModesWithAnActiveObject)
{
  TessaneScene s;
  ToolData* tool = host::tools::FindTool(1005985);
  ASSERT_NE(tool, nullptr);
  struct Case
  {
    LONG mode;
    bool active;
    LONG state;
  };
  // Enabled in the points, edges and polygons modes with the grid active; 0 in model mode or with
  // no active object.
  const Case cases[] = {{Mpoints, true, CMD_ENABLED},
                        {Medges, true, CMD_ENABLED},
                        {Mpolygons, true, CMD_ENABLED},
                        {Mmodel, true, 0},
                        {Mpoints, false, 0}};
  for (const Case& c : cases)
  {
    s.doc->SetMode(c.mode);
    s.doc->SetActiveObject(c.active ? s.grid : nullptr);
    // The grid's own active bit is cleared as well, so the case does not depend on what
    // SetActiveObject(nullptr) leaves on it.
    if (!c.active)
      s.grid->DelBit(BIT_ACTIVE);
    EXPECT_EQ(tool->GetState(s.doc), c.state) << "mode " << c.mode << " active " << c.active;
  }
}

TEST(TessaneTool, ACtrlDragWeldsAtTheMidpointAndAPlainDragOnTheTargetKeepingEveryUV)
{
  struct Case
  {
    LONG i0, j0, i1, j1;
    LONG qualifier;
    Vector at;      // where the welded point lands
    // A quad holding both points as neighbours keeps three distinct corners and becomes a
    // triangle.
    LONG triangles; // quads that held both points
  };
  // Onto a neighbour beside the seam with Ctrl; then along the seam, where each side keeps its own UV.
  const Case cases[] = {{1, 1, 2, 1, QCTRL, Vector(1.5, 1.0, 0.0), 2},
                        {2, 2, 2, 3, 0, Vector(2.0, 3.0, 0.0), 2},
                        {0, 0, 1, 1, QSHIFT, Vector(1.0, 1.0, 0.0), 0}};
  // Along one edge two quads share start and target, so both become triangles and all 16 polygons
  // stay; points (0, 0) and (1, 1) are only opposite corners of one quad, which goes, leaving 15
  // and no triangles; Shift lands on the target like a plain drag.
  for (const Case& c : cases)
  {
    // A fresh scene per case, so each drag starts from the untouched grid and an empty history.
    TessaneScene s;
    ASSERT_TRUE(host::tools::Activate(s.doc, 1005985, nullptr, nullptr));
    GridState before(s.grid);
    LONG groups = host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(s.doc));
    EXPECT_TRUE(Press(s.doc, TessaneScene::Drag(c.i0, c.j0, c.i1, c.j1, c.qualifier)));
    LONG start = TessaneScene::Index(c.i0, c.j0), target = TessaneScene::Index(c.i1, c.j1);
    ExpectCollapsed(s.grid, before, start, target, c.at);
    LONG triangles = 0;
    for (LONG i = 0; i < s.grid->GetPolygonCount(); ++i)
      triangles += s.grid->GetPolygonR()[i].IsTriangle() ? 1 : 0;
    EXPECT_EQ(triangles, c.triangles);
    EXPECT_EQ(s.grid->GetPolygonCount(), c.triangles == 2 ? 16 : 15) << "a quad whose diagonal collapsed goes";
    EXPECT_EQ(host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(s.doc)), groups + 1)
      << "one drag, one undo group";
    ASSERT_TRUE(s.doc->DoUndo());
    EXPECT_TRUE(GridState(s.grid) == before) << "undo restores points, polygons and UVs";
  }
}

TEST(TessaneTool, DragsThatEndAnywhereButAnotherPointOfTheObjectChangeNothing)
{
  TessaneScene s;
  PolygonObject* other = meshtest::MakeObject(meshtest::Grid(1, 1, false, 0.0, 1)).release();
  Matrix ml;
  // With 50 pixels per unit, x = 5 lands at 100 + 250 = 350 pixels, so Drag(4, 0, 5, 0) ends on
  // the other object's point.
  ml.off = Vector(5.0, 0.0, 0.0); // its point 0 shows at (350, 300)
  other->SetMl(ml);
  s.doc->InsertObject(other, nullptr, s.grid);
  s.doc->SetActiveObject(other, SELECTION_ADD);
  ASSERT_TRUE(host::tools::Activate(s.doc, 1005985, nullptr, nullptr));
  GridState before(s.grid);
  LONG groups = host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(s.doc));
  DragScript escaped = TessaneScene::Drag(1, 1, 2, 1);
  escaped.escape = true;
  // A click on the start point right after the escaped drag: its target is not the escaped drag's.
  DragScript click;
  click.steps = {DragStep{TessaneScene::PixelX(1), TessaneScene::PixelY(1), 0}};
  DragScript onStart = TessaneScene::Drag(1, 1, 1, 1);
  onStart.steps[1].x += 30; // away and back
  DragScript onOther = TessaneScene::Drag(4, 0, 5, 0);
  DragScript onNothing = TessaneScene::Drag(1, 1, 1, 1);
  // 25 pixels from point (1, 1) and 25 from (2, 1): beyond the radius of 10 from both.
  onNothing.steps.back().x += 25;
  DragScript pressOnNothing = TessaneScene::Drag(1, 1, 2, 1);
  // 20 pixels above (1, 1) and 30 below (1, 2), so the press finds no point.
  pressOnNothing.steps[0].y -= 20;
  // Every drag must still be reported handled while leaving the grid, the other object and the
  // undo history as they were.
  for (const DragScript& drag : {escaped, click, onStart, onOther, onNothing, pressOnNothing})
  {
    EXPECT_TRUE(Press(s.doc, drag));
    EXPECT_TRUE(GridState(s.grid) == before);
    EXPECT_EQ(other->GetPointCount(), 4);
    EXPECT_EQ(host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(s.doc)), groups) << "nothing to undo";
  }
}

TEST(TessaneTool, ThePickerIsRebuiltOnlyWhenWhatItShowsChanged)
{
  TessaneScene s;
  ASSERT_TRUE(host::tools::Activate(s.doc, 1005985, nullptr, nullptr));
  BaseDraw* bd = s.doc->GetActiveBaseDraw();
  BaseContainer* settings = GetToolData(s.doc, 1005985);
  Matrix camera;
  camera.off = Vector(2.0, 2.0, -10.0);
  // Each step hovers over an empty spot (no hover change), so a highlight event means a rebuild.
  struct Step
  {
    const char* what;
    std::function<void()> change;
    LONG events;
  };
  // The cursor stays near pixel (20, 20), far from every grid point (nearest at (100, 100)), and
  // moves one pixel per step so each step is a real cursor move.
  Real x = 20.0;
  SplineObject* spline = nullptr;
  // The radius change posts nothing, so it does not force a rebuild; a null object is not a kind
  // the picker reads, while a spline is.
  const std::vector<Step> steps = {
    {"first look", [] {}, 1},
    {"the cursor moved", [] {}, 0},
    {"the radius changed (read on every preparation)", [&] { settings->SetLong(TOOLTESSANE_RADIUS, 12); }, 0},
    {"the view's size", [&] { bd->SetFrame(400, 401); }, 1},
    {"the camera moved",
     [&] {
       camera.off.x = 2.1;
       bd->SetCamera(camera, CAMERA_PARALLEL, 50.0);
     },
     1},
    {"only-visible", [&] { settings->SetBool(TOOLTESSANE_ONLYVISIBLE, FALSE); }, 1},
    {"a point of the grid moved",
     [&] {
       s.grid->GetPointW()[0] = Vector(-0.1, 0.0, 0.0);
       s.grid->Message(MSG_UPDATE);
     },
     1},
    {"the grid's matrix", [&] { s.grid->SetMl(Matrix()); }, 1},
    {"the document mode", [&] { s.doc->SetMode(Medges); }, 1},
    {"an object of another kind became active",
     [&] {
       BaseObject* null = BaseObject::Alloc(Onull);
       s.doc->InsertObject(null, nullptr, nullptr);
       s.doc->SetActiveObject(null, SELECTION_ADD);
     },
     0},
    {"a spline became active",
     [&] {
       spline = SplineObject::Alloc(2, SPLINETYPE_LINEAR);
       spline->GetPointW()[1] = Vector(1.0, 0.0, 0.0);
       spline->Message(MSG_UPDATE);
       s.doc->InsertObject(spline, nullptr, nullptr);
       s.doc->SetActiveObject(spline, SELECTION_ADD);
     },
     1},
    {"a point of the spline moved",
     [&] {
       spline->GetPointW()[0] = Vector(0.0, 0.5, 0.0);
       spline->Message(MSG_UPDATE);
     },
     1},
    {"the grid is no longer active", [&] { s.grid->DelBit(BIT_ACTIVE); }, 1},
    {"nothing", [] {}, 0},
  };
  for (const Step& step : steps)
  {
    step.change();
    LONG before = HighlightEvents();
    x += 1.0;
    ASSERT_TRUE(host::tools::Cursor(s.doc, x, 20.0, false, nullptr));
    EXPECT_EQ(HighlightEvents() - before, step.events) << step.what;
  }
  // A hover change posts the event without a rebuild; the same point again posts nothing.
  s.doc->SetActiveObject(s.grid);
  ASSERT_TRUE(host::tools::Cursor(s.doc, 30.0, 20.0, false, nullptr));
  LONG before = HighlightEvents();
  ASSERT_TRUE(host::tools::Cursor(s.doc, TessaneScene::PixelX(1) + 2, TessaneScene::PixelY(1), false, nullptr));
  EXPECT_EQ(HighlightEvents() - before, 1);
  ASSERT_TRUE(host::tools::Cursor(s.doc, TessaneScene::PixelX(1) - 2, TessaneScene::PixelY(1), false, nullptr));
  EXPECT_EQ(HighlightEvents() - before, 1);
}

TEST(TessaneTool, TheHighlightShowsTheStartPointAndTheLineToTheTarget)
{
  TessaneScene s;
  ASSERT_TRUE(host::tools::Activate(s.doc, 1005985, nullptr, nullptr));
  BaseDraw* bd = s.doc->GetActiveBaseDraw();
  // Redraws the view and keeps only the records drawn in the highlights pass.
  auto highlights = [&] {
    host::views::RedrawView(s.doc, bd);
    std::vector<host::draw::DrawRecord> out;
    for (const host::draw::DrawRecord& r : host::DrawAccess::GetDisplayList(*bd))
      if (r.pass == DRAWPASS_HIGHLIGHTS)
        out.push_back(r);
    return out;
  };
  EXPECT_TRUE(highlights().empty()) << "nothing under the cursor yet";
  // Three pixels right of grid point (1, 2), inside the radius, so that point is hovered.
  ASSERT_TRUE(host::tools::Cursor(s.doc, TessaneScene::PixelX(1) + 3, TessaneScene::PixelY(2), false, nullptr));
  std::vector<host::draw::DrawRecord> hover = highlights();
  ASSERT_EQ(hover.size(), 2u) << "the hovered point, opaque and then see-through";
  for (size_t i = 0; i < 2; ++i)
  {
    EXPECT_EQ(hover[i].kind, host::draw::RecordKind::Handle);
    EXPECT_EQ(hover[i].points[0], Vector(1.0, 2.0, 0.0));
    EXPECT_EQ(hover[i].color, Vector(0.3, 1.0, 1.0));
    EXPECT_EQ(hover[i].lineZOffset, 4);
  }
  EXPECT_EQ(hover[0].transparency, 0);
  EXPECT_EQ(hover[1].transparency, 128);

  // An escaped drag keeps start and target: two handles and the line between them, twice.
  DragScript drag = TessaneScene::Drag(1, 2, 2, 2);
  drag.escape = true;
  std::vector<host::draw::DrawRecord> midDrag;
  // Step 2 is the release; the highlights are captured there, while the escaped drag still holds
  // its start and target.
  drag.stepHandled = [&](size_t step) {
    if (step == 2)
      midDrag = highlights();
  };
  EXPECT_TRUE(Press(s.doc, drag));
  // Six records: two handles and the line, then the same three again; index 2 is the line from
  // start (1, 2) to target (2, 2) and the last is see-through at 128.
  ASSERT_EQ(midDrag.size(), 6u);
  EXPECT_EQ(midDrag[2].kind, host::draw::RecordKind::Line);
  EXPECT_EQ(midDrag[2].points[0], Vector(1.0, 2.0, 0.0));
  EXPECT_EQ(midDrag[2].points[1], Vector(2.0, 2.0, 0.0));
  EXPECT_EQ(midDrag[5].transparency, 128);
  EXPECT_EQ(highlights().size(), 6u) << "an escaped drag leaves the hits until the cursor moves";
  ASSERT_TRUE(host::tools::Cursor(s.doc, 20.0, 20.0, false, nullptr));
  EXPECT_TRUE(highlights().empty());
  // The tool must restore the Z-use parameter it changed for drawing the highlights.
  EXPECT_EQ(bd->GetDrawParam(DRAW_PARAMETER_USE_Z).GetLong(), 0) << "the draw parameters are put back";
}

TEST(TessaneTool, AFailureAnywhereLeavesTheGridWholeOrCollapsedAndLeaksNothing)
{
  TessaneScene s; // keeps the library loaded
  bool collapsed = false;
  LONG failures = 0;
  // Fails the nth allocation of the drag for n = 1, 2, ... until one run collapses; each earlier
  // run must leave the grid exactly as it was.
  for (VLONG n = 1; n < 3000 && !collapsed; ++n)
  {
    // Watching starts before the document is made, so blocks of the whole document and the drag
    // count, and all are freed before the check.
    host::memory::Watch watch;
    PolygonObject* grid = nullptr;
    BaseDocument* doc = TessaneScene::MakeDocument(&grid);
    ASSERT_TRUE(host::tools::Activate(doc, 1005985, nullptr, nullptr));
    GridState before(grid);
    // Set after the document is built and the tool activated, so n counts only allocations made
    // during the drag.
    host::memory::FailNthAllocation(n);
    Bool answer = FALSE;
    DragScript drag = TessaneScene::Drag(1, 1, 2, 1, QCTRL);
    host::tools::Press(doc, drag, &answer, nullptr);
    host::memory::ClearFailures();
    if (GridState(grid) == before)
      ++failures;
    else
    {
      collapsed = true;
      ExpectCollapsed(grid, before, TessaneScene::Index(1, 1), TessaneScene::Index(2, 1), Vector(1.5, 1.0, 0.0));
    }
    // The scene's document is made active again, so the document about to be freed does not stay
    // active.
    host::document::SetActiveDocument(s.doc);
    BaseDocument::Free(doc);
    EXPECT_EQ(watch.LeakedBlocks(), 0) << "failure " << n;
  }
  EXPECT_TRUE(collapsed);
  // More than 10 failing runs means the drag passed through at least 11 allocations before a run
  // could complete.
  EXPECT_GT(failures, 10);
}
