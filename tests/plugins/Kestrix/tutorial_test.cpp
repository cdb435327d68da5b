// The transform tool's worked scene (examples/tutorial_transform.json) as docs/scenes.md tells it: each drag's
// fixed point, factor, angle, offset and slope, the Move button's place and the pivot placed by a drag; and the
// mode buttons answering where the view shows them, before any snapshot.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host_actions.h"
#include "host_document.h"
#include "host_evaluation.h"
#include "host_loader.h"
#include "host_scene.h"
#include "host_tools.h"
#include "kestrix_tool_fixture.h"
#include "read_file.h"
#include "temp_folder.h"

namespace
{
// The block's corners in the scene file: 200 x 100 x 100 about the origin.
std::vector<Vector> BlockCorners()
{
  std::vector<Vector> corners;
  for (int i = 0; i < 8; ++i)
    corners.push_back(Vector((i & 1) ? 100.0 : -100.0, (i & 2) ? 50.0 : -50.0, (i & 4) ? 50.0 : -50.0));
  return corners;
}

std::vector<Vector> Mapped(const std::vector<Vector>& points, const std::function<Vector(const Vector&)>& f)
{
  std::vector<Vector> out;
  for (const Vector& p : points)
    out.push_back(f(p));
  return out;
}

const std::string kTutorial = std::string(PLUGHOST_SOURCE_DIR) + "/examples/tutorial_transform.json";

// A scene loaded with the real Kestrix library, its actions played in parts that each end after a named
// snapshot (or an undo), so the block can be looked at between the drags.
struct TutorialRun
{
  const std::string path;
  host::plugins::Loader loader;
  BaseDocument* doc = BaseDocument::Alloc();
  std::vector<host::actions::Action> actions;
  size_t next = 0;
  TempFolder out;

  explicit TutorialRun(const std::string& scene = kTutorial) : path(scene)
  {
    loader.StartLibraries({kestrixtool::KestrixLibrary()});
    host::document::SetActiveDocument(doc);
    host::Error error;
    EXPECT_TRUE(host::scene::Load(path, doc, &error)) << error;
    EXPECT_TRUE(host::Evaluate(doc));
    EXPECT_TRUE(host::actions::LoadActions(path, actions, &error)) << error;
  }
  ~TutorialRun()
  {
    host::document::SetActiveDocument(nullptr);
    BaseDocument::Free(doc);
    loader.End();
  }

  // Plays the actions up to and including the first one after the current place that ends(action) accepts.
  bool PlayUntil(const std::function<bool(const host::actions::Action&)>& ends)
  {
    size_t last = next;
    while (last < actions.size() && !ends(actions[last]))
      ++last;
    if (last == actions.size())
      return false;
    std::vector<host::actions::Action> part(actions.begin() + (long)next, actions.begin() + (long)last + 1);
    next = last + 1;
    std::vector<std::string> written;
    host::Error error;
    bool ok = host::actions::RunActions(path, part, doc, out.path, &written, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  bool PlayUntilSnapshot(const std::string& name)
  {
    return PlayUntil([&](const host::actions::Action& a) { return a.output == name; });
  }
  bool PlayUntilUndo()
  {
    return PlayUntil([](const host::actions::Action& a) { return a.kind == host::actions::Action::Kind::Undo; });
  }
  bool PlayAll()
  {
    return PlayUntil([this](const host::actions::Action& a) { return &a == &actions.back(); });
  }
  LONG ToolMode() const { return static_cast<KestrixData*>(host::tools::ActiveTool(doc))->mode; }

  std::vector<Vector> Block() const
  {
    return kestrixtool::WorldPoints(static_cast<PointObject*>(doc->SearchObject(String("Block"))));
  }
};

void ExpectPoints(const std::vector<Vector>& actual, const std::vector<Vector>& expected, const std::string& what)
{
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < actual.size(); ++i)
  {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << what << ", point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << what << ", point " << i;
    EXPECT_NEAR(actual[i].z, expected[i].z, 1e-9) << what << ", point " << i;
  }
}
} // namespace

TEST(KestrixTutorial, EveryDragOfTheWorkedSceneDoesWhatTheGuideSays)
{
  TutorialRun run;
  const std::vector<Vector> start = BlockCorners();
  ExpectPoints(run.Block(), start, "as loaded");

  // Scale, front top right corner (100, 50) to (204, 103) with SHIFT: the factors 1.52 and 1.53 step down to 1.5;
  // the opposite corner's edge at (-100, -50) stays, depth is not scaled.
  ASSERT_TRUE(run.PlayUntilSnapshot("scaled.png"));
  ExpectPoints(
    run.Block(),
    Mapped(start,
           [](const Vector& p) { return Vector(-100.0 + (p.x + 100.0) * 1.5, -50.0 + (p.y + 50.0) * 1.5, p.z); }),
    "scaled about the opposite corner");
  ASSERT_TRUE(run.PlayUntilUndo());
  ExpectPoints(run.Block(), start, "the scale undone");

  // Rotate (ALT+2), the same corner a quarter turn counter-clockwise on screen: it turns about the opposite
  // corner, so the edge through (-100, -50) stays.
  ASSERT_TRUE(run.PlayUntilSnapshot("rotated.png"));
  const std::vector<Vector> rotated =
    Mapped(start, [](const Vector& p) { return Vector(-100.0 - (p.y + 50.0), -50.0 + (p.x + 100.0), p.z); });
  ExpectPoints(run.Block(), rotated, "turned about the opposite corner");

  // The Move button (a click at its pixel), then the centre handle dragged 250 pixels right.
  ASSERT_TRUE(run.PlayUntilSnapshot("moved.png"));
  const std::vector<Vector> moved = Mapped(rotated, [](const Vector& p) { return p + Vector(250.0, 0.0, 0.0); });
  ExpectPoints(run.Block(), moved, "moved by the Move button's drag");

  // Shear (ALT+4), the top face's handle 100 pixels right: the bottom face stays, the slope is 100 / 200.
  ASSERT_TRUE(run.PlayUntilSnapshot("sheared.png"));
  const std::vector<Vector> sheared =
    Mapped(moved, [](const Vector& p) { return p + Vector(0.5 * (p.y + 50.0), 0.0, 0.0); });
  ExpectPoints(run.Block(), sheared, "sheared about the opposite face");

  // The pivot mode's drag puts the pivot at the box centre (150, 50); Scale (ALT+3) from a corner then doubles
  // the block about that pivot instead of the opposite corner.
  ASSERT_TRUE(run.PlayUntilSnapshot("pivot-scaled.png"));
  ExpectPoints(
    run.Block(),
    Mapped(sheared,
           [](const Vector& p) { return Vector(150.0 + (p.x - 150.0) * 2.0, 50.0 + (p.y - 50.0) * 2.0, p.z); }),
    "scaled about the placed pivot");
  EXPECT_EQ(run.next, run.actions.size()) << "every action was played";
}

// A click on a mode button picks it where the view would show the button, also when no snapshot drew the view
// since the tool was activated or since a drag changed the box: the editor redraws after each event.
TEST(KestrixTutorial, AModeButtonAnswersWhereTheViewShowsItWithoutASnapshot)
{
  // The tutorial's view and block; after activation the box is the block's outline, whose top right corner
  // (500, 250) puts Rotate at x 404-436, y 206-238. With Auto Align Box off, a turn of 36.87 degrees about the
  // bottom left corner leaves a box fitted in the world around the block, corner (460, 150), so Move spans x
  // 332-364, y 106-138; the turned box that the drag left has its corner at (400, 150) and Scale there.
  struct Case
  {
    const char* what;
    const char* actions;
    LONG mode;
  } cases[] = {
    {"a click right after activation", R"([{"tool": 1025505}, {"drag": [[420, 222]]}])", 1},
    {"a click right after a drag", R"([{"tool": 1025505, "settings": [{"id": 2002, "type": "long", "value": 0}]},
        {"key": "2", "qualifiers": ["alt"]}, {"drag": [[500, 250], [400, 150]]}, {"drag": [[348, 122]]}])",
     3},
  };
  for (const Case& c : cases)
  {
    TempFolder folder;
    const std::string scene = ReadFile(kTutorial);
    const size_t actions = scene.find("\"actions\"");
    ASSERT_NE(actions, std::string::npos);
    const std::string view = R"("actions": [{"view": 0, "size": [800, 600], "camera": {"matrix": [[0, 0, -1000],
      [1, 0, 0], [0, 1, 0], [0, 0, 1]], "projection": "parallel", "zoom": 1}}, )";
    const std::string text = scene.substr(0, actions) + view + (c.actions + 1) + "}";
    TutorialRun run(folder.Write("buttons.json", text));
    ASSERT_TRUE(run.PlayAll()) << c.what;
    EXPECT_EQ(run.ToolMode(), c.mode) << c.what;
  }
}
