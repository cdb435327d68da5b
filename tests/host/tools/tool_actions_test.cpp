// Scene files that play a person: the test tool activated with settings, a view and its camera, a drag from
// one grid point towards another with a snapshot in its middle, keys, cursor moves and undo.
#include <gtest/gtest.h>

#include <filesystem>

#include "api.h"
#include "host_actions.h"
#include "host_scene.h"
#include "temp_folder.h"
#include "tool_fixture.h"
#include "host_document.h"

using host::actions::Action;

namespace
{
// A 2 x 2 quad grid of spacing 1 with its nine points named by index i + 3 j, then the actions.
std::string Scene(const std::string& actions)
{
  return R"({"format": "plughost-scene", "version": 1, "document": {"mode": 5},
    "objects": [{"type": "polygon", "name": "Grid", "active": true,
      "points": [[0,0,0],[1,0,0],[2,0,0],[0,1,0],[1,1,0],[2,1,0],[0,2,0],[1,2,0],[2,2,0]],
      "polygons": [[0,1,4,3],[1,2,5,4],[3,4,7,6],[4,5,8,7]]},
     {"type": "camera", "name": "Front", "matrix": [[1, 1, -10], [1,0,0], [0,1,0], [0,0,1]],
      "data": [{"id": 1001, "type": "long", "value": 1}, {"id": 1002, "type": "real", "value": 100}]}],
    "actions": )" +
         actions + "}";
}

struct Played
{
  TempFolder folder;
  tooltest::ToolScene scene; // the plug-in and a document (its own grid is replaced by the file's)
  std::vector<std::string> written;
  host::Error failure;
  std::string error;
  bool ok = false;

  explicit Played(const std::string& actions)
  {
    BaseDocument::Free(scene.doc);
    scene.doc = BaseDocument::Alloc();
    host::document::SetActiveDocument(scene.doc);
    std::string path = folder.Write("scene.json", Scene(actions));
    std::vector<Action> list;
    ok = host::scene::Load(path, scene.doc, &failure) && host::actions::LoadActions(path, list, &failure) &&
         host::actions::RunActions(path, list, scene.doc, folder.path, &written, &failure);
    error = failure.Text();
  }
  PolygonObject* Grid() const { return static_cast<PolygonObject*>(scene.doc->SearchObject(String("Grid"))); }
  bool Written(const std::string& name) const { return std::filesystem::exists(folder.path + "/" + name); }
};

const char* kDrag = R"([
  {"view": 1, "size": [200, 200], "camera": "Front"},
  {"tool": 1999101, "settings": [{"id": 1000, "type": "real", "value": 0.5}]},
  {"drag": [{"object": "Grid", "point": 4}, [140, 80], {"object": "Grid", "point": 8, "snapshot": "mid.png"}],
   "qualifiers": ["shift"]}
])";
} // namespace

TEST(ToolActions, ADragOfObjectPointsMovesThePointWithTheToolsSettings)
{
  Played p(kDrag);
  ASSERT_TRUE(p.ok) << p.error;
  // Point 4 at (1, 1) dragged to where point 8 shows, (2, 2), at half the mouse movement.
  EXPECT_EQ(p.Grid()->GetPointR()[4], Vector(1.5, 1.5, 0.0));
  EXPECT_EQ(host::views::ActiveViewIndex(p.scene.doc), 1);
  EXPECT_EQ(p.written, (std::vector<std::string>{"mid.png"}));
}

TEST(ToolActions, TheMiddleSnapshotShowsWhatTheToolDrew)
{
  Played p(kDrag);
  ASSERT_TRUE(p.ok) << p.error;
  BaseBitmap* picture = BaseBitmap::Alloc();
  ASSERT_EQ(picture->InitFromPng(p.folder.path + "/mid.png"), IMAGERESULT_OK);
  EXPECT_EQ(picture->GetBw(), 200);
  // The camera at (1, 1) sees point 8 at (200, 0): the tool's handle at the cursor is drawn there, yellow.
  UWORD r, g, b;
  picture->GetPixel(198, 1, &r, &g, &b);
  EXPECT_EQ((int)r, 255);
  EXPECT_EQ((int)g, 255);
  EXPECT_EQ((int)b, 0);
  // The line from the press at the centre runs towards it.
  picture->GetPixel(150, 50, &r, &g, &b);
  EXPECT_EQ((int)b, 0);
  EXPECT_EQ((int)r, 255);
  BaseBitmap::Free(picture);
}

TEST(ToolActions, UndoAfterADragRestoresTheScene)
{
  std::string actions = std::string(kDrag);
  actions.insert(actions.rfind(']'), R"(, {"undo": 1}, {"snapshot": "after.png", "view": true})");
  Played p(actions);
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.Grid()->GetPointR()[4], Vector(1.0, 1.0, 0.0));
  EXPECT_TRUE(p.Written("after.png"));
}

TEST(ToolActions, KeysHoverAndEscapeArePlayed)
{
  Played p(R"([
    {"tool": 1999101},
    {"key": "x", "qualifiers": ["alt", "ctrl"]},
    {"key": 49},
    {"hover": {"object": "Grid", "point": 2}},
    {"drag": [{"object": "Grid", "point": 0}, [10, 10]], "escape": true}
  ])");
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(GetToolData(p.scene.doc, TESTTOOL_ID)->GetLong(TESTTOOL_KEYS), 2);
  EXPECT_EQ(host::input::Recorded().status.Std().substr(0, 10), "cursor at ");
  EXPECT_EQ(p.Grid()->GetPointR()[0], Vector(0.0, 0.0, 0.0)) << "escape undid the drag";
}

TEST(ToolActions, TheModeActionSwitchesTheDocumentsModeAsToolsSeeIt)
{
  Played model(R"([{"mode": 11}, {"tool": 1999101}])");
  ASSERT_TRUE(model.ok) << model.error;
  EXPECT_EQ(model.scene.doc->GetMode(), Mmodel);
  // The test tool is disabled in edge mode: switching there first refuses it.
  Played edges(R"([{"mode": 6}, {"tool": 1999101}])");
  EXPECT_FALSE(edges.ok);
  EXPECT_NE(edges.error.find("not enabled"), std::string::npos) << edges.error;
}

TEST(ToolActions, MistakesAreNamedWithTheirPlace)
{
  struct Case
  {
    const char* actions;
    const char* message;
  } cases[] = {
    {R"([{"drag": []}])", "/actions/0/drag"},
    {R"([{"drag": [[1, 2, 3]]}])", "/actions/0/drag/0"},
    {R"([{"key": "ab"}])", "/actions/0/key"},
    {R"([{"view": 7}])", "/actions/0/view"},
    {R"([{"drag": [[1, 2]], "qualifiers": ["meta"]}])", "/actions/0/qualifiers/0"},
    {R"([{"undo": 0}])", "/actions/0/undo"},
    {R"([{"tool": 4242}])", "tool 4242 is not registered"},
    {R"([{"drag": [[1, 2]]}])", "no tool is active"},
    {R"([{"tool": 1999101}, {"drag": [{"object": "Grid", "point": 9}]}])", "\"Grid\" has no point 9"},
    {R"([{"view": 0, "camera": "Grid"}])", "\"Grid\" is not a camera object"},
    {R"([{"undo": 1}])", "nothing to undo"},
    {R"([{"mode": 8}])", "/actions/0/mode"},
  };
  for (const Case& c : cases)
  {
    Played p(c.actions);
    EXPECT_FALSE(p.ok) << c.actions;
    EXPECT_NE(p.error.find(c.message), std::string::npos) << c.actions << ": " << p.error;
  }
}
