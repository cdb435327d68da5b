// Objects whose matrix has no inverse, dragged through the loaded tool as the scenes in scenes/ script it: the
// points reach the world place the object can hold and keep their coordinates along the lost axis; an object that
// keeps no axis stays and the status bar says so. Undo brings every one back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api.h"
#include "host_actions.h"
#include "host_document.h"
#include "host_error.h"
#include "host_scene.h"
#include "host_tools.h"
#include "kestrix_tool_fixture.h"
#include "temp_folder.h"

namespace
{
std::string ScenePath(const std::string& name)
{
  return std::string(PLUGHOST_SOURCE_DIR) + "/tests/plugins/Kestrix/scenes/" + name;
}

// The Kestrix library, and a document that a scene file was loaded into and whose actions ran.
struct SceneRun
{
  host::plugins::Loader loader;
  BaseDocument* doc = nullptr;

  explicit SceneRun(const std::string& scene)
  {
    loader.StartLibraries({kestrixtool::KestrixLibrary()});
    doc = BaseDocument::Alloc();
    host::document::SetActiveDocument(doc);
    host::input::ResetRecord();
    host::Error error;
    std::vector<host::actions::Action> actions;
    TempFolder out;
    loaded = host::scene::Load(scene, doc, &error) && host::actions::LoadActions(scene, actions, &error) &&
             host::actions::RunActions(scene, actions, doc, out.path, nullptr, &error);
    message = error.Text();
  }
  ~SceneRun()
  {
    host::document::SetActiveDocument(nullptr);
    BaseDocument::Free(doc);
    loader.End();
  }
  PolygonObject* Flat() const { return static_cast<PolygonObject*>(doc->SearchObject(String("Flat"))); }

  bool loaded = false;
  std::string message;
};

std::vector<Vector> LocalPoints(const PointObject* op)
{
  return std::vector<Vector>(op->GetPointR(), op->GetPointR() + op->GetPointCount());
}

void ExpectPoints(const std::vector<Vector>& got, const std::vector<Vector>& want, const std::string& what)
{
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_LT(Len(got[i] - want[i]), 1e-9)
      << what << " point " << i << " (" << got[i].x << ", " << got[i].y << ", " << got[i].z << ")";
}
} // namespace

TEST(KestrixSingular, ObjectsWithoutAnInverseKeepTheirLostAxisAndUndo)
{
  const std::vector<Vector> start = {Vector(0, 0, 0), Vector(50, 0, 0), Vector(50, 50, 0), Vector(0, 50, 0)};
  struct Case
  {
    const char* scene;
    std::vector<Vector> local; // after the drag; the local y of 50 stays
    const char* status;
  } cases[] = {
    // Axes (2, 0, 0), (0, 0, 0), (0, 0, 1) at (100, 0, 0): a 50-unit move of world x 100-200 to 150-250.
    {"flat_move_points.json", {Vector(25, 0, 0), Vector(75, 0, 0), Vector(75, 50, 0), Vector(25, 50, 0)}, ""},
    // The same with the box aligned to the object's matrix: the box is fitted along the axes it keeps.
    {"flat_move_points_aligned.json", {Vector(25, 0, 0), Vector(75, 0, 0), Vector(75, 50, 0), Vector(25, 50, 0)}, ""},
    // Model mode, the right face scaled by 1.5 about the left one: world x 100-250, the origin stays.
    {"flat_scale_face.json", {Vector(0, 0, 0), Vector(75, 0, 0), Vector(75, 50, 0), Vector(0, 50, 0)}, ""},
    // All axes zero: nothing can be held, the points stay.
    {"zero_move_points.json", start, "Flat: its matrix keeps no axis, so its points stay where they are"},
  };
  for (const Case& c : cases)
  {
    SceneRun run(ScenePath(c.scene));
    ASSERT_TRUE(run.loaded) << c.scene << ": " << run.message;
    PolygonObject* flat = run.Flat();
    ASSERT_NE(flat, nullptr);
    const Matrix matrix = flat->GetMg();
    ExpectPoints(LocalPoints(flat), c.local, std::string(c.scene) + " dragged");
    EXPECT_EQ(host::input::Recorded().status.Std(), c.status) << c.scene;
    EXPECT_TRUE(flat->GetMg() == matrix) << c.scene;
    ASSERT_TRUE(run.doc->DoUndo(FALSE)) << c.scene;
    flat = run.Flat();
    ExpectPoints(LocalPoints(flat), start, std::string(c.scene) + " undone");
  }
}
