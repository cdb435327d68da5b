// Pasting into a target whose matrix has no inverse, or one whose determinant a Real cannot hold, as the scenes in
// scenes/ script it: the pasted points land where the target can hold them, or, when its matrix keeps no axis, the
// target stays and the console says so.
// Undo takes the paste back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api.h"
#include "dravik_fixture.h"
#include "host_actions.h"
#include "host_error.h"
#include "host_output.h"
#include "host_scene.h"
#include "temp_folder.h"

namespace
{
std::string ScenePath(const std::string& name)
{
  return std::string(PLUGHOST_SOURCE_DIR) + "/tests/plugins/Dravik/scenes/" + name;
}

bool RunScene(BaseDocument* doc, const std::string& scene, std::string* message)
{
  host::Error error;
  std::vector<host::actions::Action> actions;
  TempFolder out;
  bool ok = host::scene::Load(scene, doc, &error) && host::actions::LoadActions(scene, actions, &error) &&
            host::actions::RunActions(scene, actions, doc, out.path, nullptr, &error);
  *message = error.Text();
  return ok;
}

std::vector<Vector> WorldPoints(const PointObject* op)
{
  std::vector<Vector> points;
  for (LONG i = 0; i < op->GetPointCount(); ++i)
    points.push_back(op->GetMg() * op->GetPointR()[i]);
  return points;
}
} // namespace

TEST(DravikSingular, PastingIntoATargetWithoutAnInverse)
{
  // The target's own quad, in world space, before any paste.
  struct Case
  {
    const char* scene;
    std::vector<Vector> pasted; // world positions of the pasted points
    std::vector<Vector> local;  // their local positions
    const char* console;
  } cases[] = {
    // Axes (2, 0, 0), (0, 0, 0), (0, 0, 1) at (50, 0, 0): world x 100-110 is local x 25-30; the y of 10 cannot be
    // held.
    {"flat_paste.json",
     {Vector(100, 0, 0), Vector(110, 0, 0), Vector(110, 0, 0), Vector(100, 0, 0)},
     {Vector(25, 0, 0), Vector(30, 0, 0), Vector(30, 0, 0), Vector(25, 0, 0)},
     ""},
    {"zero_paste.json", {}, {}, "Target: its matrix keeps no axis, so nothing was pasted into it\n"},
    // Whole axes whose determinant overflows (1e450) or underflows (1e-900): the paste lands where it was.
    {"huge_paste.json",
     {Vector(100, 0, 0), Vector(110, 0, 0), Vector(110, 10, 0), Vector(100, 10, 0)},
     {Vector(5e-149, 0, 0), Vector(6e-149, 0, 0), Vector(6e-149, 1e-149, 0), Vector(5e-149, 1e-149, 0)},
     ""},
    {"tiny_paste.json",
     {Vector(100, 0, 0), Vector(110, 0, 0), Vector(110, 10, 0), Vector(100, 10, 0)},
     {Vector(5e301, 0, 0), Vector(6e301, 0, 0), Vector(6e301, 1e301, 0), Vector(5e301, 1e301, 0)},
     ""},
  };
  for (const Case& c : cases)
  {
    draviktest::LoadedDravik dravik;
    host::output::Capture console(host::output::Channel::Console);
    std::string message;
    ASSERT_TRUE(RunScene(dravik.doc, ScenePath(c.scene), &message)) << c.scene << ": " << message;
    PolygonObject* target = static_cast<PolygonObject*>(dravik.doc->SearchObject(String("Target")));
    ASSERT_NE(target, nullptr);
    std::vector<Vector> world = WorldPoints(target);
    ASSERT_EQ(world.size(), 4 + c.pasted.size()) << c.scene;
    for (size_t i = 0; i < c.pasted.size(); ++i)
    {
      EXPECT_LT(Len(world[4 + i] - c.pasted[i]), 1e-12 * Len(c.pasted[i])) << c.scene << " world " << i;
      EXPECT_LT(Len(target->GetPointR()[4 + i] - c.local[i]), 1e-12 * Len(c.local[i])) << c.scene << " local " << i;
    }
    EXPECT_EQ(console.Text(), c.console) << c.scene;
    dravik.doc->DoUndo(FALSE);
    target = static_cast<PolygonObject*>(dravik.doc->SearchObject(String("Target")));
    EXPECT_EQ(target->GetPointCount(), 4) << c.scene << " undone";
    EXPECT_EQ(target->GetPolygonCount(), 1) << c.scene << " undone";
  }
}
