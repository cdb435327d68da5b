// Scene actions that act as a user: editing points and UVs of a named object, pressing a panel button, and a
// command run on chosen active objects; their reader's errors with the place, and their run-time refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api.h"
#include "host_actions.h"
#include "host_loader.h"
#include "temp_folder.h"
#include "host_output.h"
#include "host_registry.h"

namespace
{
// An object type that only the test plugin folder provides; the button test allocates it after the
// loader has started that folder and asserts that the allocation worked.
const LONG kTestObject = 1999001;
// The id the command test registers RecordingCommand under; the scenes there name it by its
// number, 1999300, so the two must match.
const LONG kTestCommand = 1999300;

// The actions text is pasted into the scene unchecked, so malformed actions reach the reader
// exactly as written; the result is the scene file's full path.
std::string SceneWith(TempFolder& folder, const std::string& actions)
{
  return folder.Write("scene.json",
                      std::string(R"({"format": "plughost-scene", "version": 1, "actions": )") + actions + "}");
}

// Reads the actions without running them; error gets the error's text whether or not the load
// failed.
bool Load(const std::string& actions, std::vector<host::actions::Action>& loaded, std::string* error)
{
  TempFolder folder;
  host::Error e;
  bool ok = host::actions::LoadActions(SceneWith(folder, actions), loaded, &e);
  *error = e.Text();
  return ok;
}

// Loads and runs from one scratch folder, which is also passed as the run's folder; because of the
// &&, a failed load skips the run and error holds the reader's message.
bool RunAll(const std::string& actions, BaseDocument* doc, std::string* error)
{
  TempFolder folder;
  std::string path = SceneWith(folder, actions);
  std::vector<host::actions::Action> loaded;
  host::Error e;
  bool ok = host::actions::LoadActions(path, loaded, &e) &&
            host::actions::RunActions(path, loaded, doc, folder.path, nullptr, &e);
  *error = e.Text();
  return ok;
}

// Records the names of the active polygon objects it runs on.
class RecordingCommand : public CommandData
{
public:
  // Cleared at the start of each Execute, so it holds only the names from the latest run.
  std::vector<std::string> seen;
  Bool Execute(BaseDocument* doc) override
  {
    AtomArray active;
    // The command test expects "A", "C" after asking for ["C", "A"], so the names come in document
    // order, not in the order the action listed them.
    doc->GetActiveObjects(active, GETACTIVEOBJECTFLAGS_0);
    seen.clear();
    for (LONG i = 0; i < active.GetCount(); ++i)
    {
      char name[64];
      static_cast<BaseList2D*>(active.GetIndex(i))->GetName().GetCString(name, sizeof(name));
      seen.push_back(name);
    }
    return TRUE;
  }
};

// Four points left as allocated and one quad with a one-polygon UVW tag; the edit tests rely on
// point 1 staying at the origin. Each new quad is inserted with no parent or predecessor.
PolygonObject* Quad(BaseDocument* doc, const char* name)
{
  PolygonObject* op = PolygonObject::Alloc(4, 1);
  op->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
  op->MakeVariableTag(Tuvw, 1);
  op->SetName(String(name));
  doc->InsertObject(op, nullptr, nullptr);
  return op;
}
} // namespace

TEST(SceneActions, AnEditSetsPointsAndUVsThenUpdates)
{
  BaseDocument* doc = BaseDocument::Alloc();
  PolygonObject* op = Quad(doc, "Quad");
  // Taken before the run so the last check can show that the edit bumped the data dirty count.
  LONG dirty = op->GetDirty(DIRTYFLAGS_DATA);
  std::string error;
  // A points row is [index, x, y, z], so [2, 1, 2, 3] puts point 2 at (1, 2, 3); a uvw row is a
  // polygon index followed by twelve numbers, the a, b, c and d corners.
  ASSERT_TRUE(RunAll(R"([{"edit": "Quad", "points": [[2, 1, 2, 3], [0, -1, 0, 0.5]],
                          "uvw": [[0, 0,0,0, 1,0,0, 1,1,0, 0,1,0.5]]}])",
                     doc, &error))
    << error;
  EXPECT_EQ(op->GetPointR()[2], Vector(1, 2, 3));
  EXPECT_EQ(op->GetPointR()[0], Vector(-1, 0, 0.5));
  UVWStruct uvw = static_cast<UVWTag*>(op->GetTag(Tuvw))->GetSlow(0);
  EXPECT_EQ(uvw.c, Vector(1, 1, 0));
  EXPECT_EQ(uvw.d, Vector(0, 1, 0.5));
  EXPECT_GT(op->GetDirty(DIRTYFLAGS_DATA), dirty) << "the edit ends with MSG_UPDATE";
  BaseDocument::Free(doc);
}

// In the first case point 1 comes before the bad point 4, yet point 1 must stay at the origin, so
// an edit is refused as a whole before any of it is applied.
TEST(SceneActions, EditsBeyondTheCountsChangeNothing)
{
  struct Case
  {
    const char* actions;
    const char* reason;
  };
  const Case cases[] = {
    {R"([{"edit": "Quad", "points": [[1, 5, 5, 5], [4, 0, 0, 0]]}])", "point 4 is beyond the point count 4"},
    {R"([{"edit": "Quad", "uvw": [[1, 0,0,0, 0,0,0, 0,0,0, 0,0,0]]}])", "polygon 1 is beyond"},
    {R"([{"edit": "Nothing", "points": [[0, 1, 1, 1]]}])", "no object is named \"Nothing\""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.actions);
    BaseDocument* doc = BaseDocument::Alloc();
    PolygonObject* op = Quad(doc, "Quad");
    std::string error;
    EXPECT_FALSE(RunAll(c.actions, doc, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(op->GetPointR()[1], Vector());
    BaseDocument::Free(doc);
  }
}

// The place is the path of the offending value in the scene file, and the message carries it as
// "at <place>:"; a button without an object is placed at the action itself.
TEST(SceneActions, MalformedEditsAndButtonsAreRefusedWithTheirPlace)
{
  struct Case
  {
    const char* actions;
    const char* place;
  };
  const Case cases[] = {
    {R"([{"edit": "Quad", "points": [[0, 1, 2]]}])", "/actions/0/points/0"},
    {R"([{"edit": "Quad", "points": [[-1, 1, 2, 3]]}])", "/actions/0/points/0/0"},
    {R"([{"edit": "Quad", "uvw": [[0, 1, 2, 3]]}])", "/actions/0/uvw/0"},
    {R"([{"edit": "Quad", "points": {"0": [1, 2, 3]}}])", "/actions/0/points"},
    {R"([{"edit": "Quad", "move": [1, 2, 3]}])", "/actions/0/move"},
    {R"([{"button": 1005}])", "/actions/0"},
    {R"([{"button": 1005, "object": "A", "tag": "uvw"}])", "/actions/0/tag"},
    {R"([{"command": 5, "active": "A"}])", "/actions/0/active"},
  };
  for (const Case& c : cases)
  {
    std::vector<host::actions::Action> actions;
    std::string error;
    EXPECT_FALSE(Load(c.actions, actions, &error)) << c.actions;
    EXPECT_NE(error.find(std::string("at ") + c.place + ":"), std::string::npos) << error;
  }
}

// The loader must run before kTestObject can be allocated and is ended after the document is
// freed.
TEST(SceneActions, AButtonIsPressedInTheNamedNodesPanel)
{
  host::plugins::Loader loader;
  loader.StartFolder(PLUGHOST_TEST_PLUGIN_DIR, nullptr);
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = BaseObject::Alloc(kTestObject);
  ASSERT_NE(op, nullptr);
  op->SetName(String("Test"));
  doc->InsertObject(op, nullptr, nullptr);
  std::string error;
  {
    // Scoped so it only collects the lines of this one run; the press shows as a debug line
    // containing ": command 1008".
    host::output::Capture debug(host::output::Channel::Debug);
    ASSERT_TRUE(RunAll(R"([{"button": 1008, "object": "Test"}])", doc, &error)) << error;
    bool pressed = false;
    for (const std::string& line : debug.Lines())
      pressed = pressed || line.find(": command 1008") != std::string::npos;
    EXPECT_TRUE(pressed);
  }
  // The same object and run path fail for a button id missing from the panel and for a tag type
  // the object lacks.
  EXPECT_FALSE(RunAll(R"([{"button": 1000, "object": "Test"}])", doc, &error));
  EXPECT_NE(error.find("not in the panel"), std::string::npos) << error;
  EXPECT_FALSE(RunAll(R"([{"button": 1008, "object": "Test", "tag": 5671}])", doc, &error));
  EXPECT_NE(error.find("has no tag of type 5671"), std::string::npos) << error;
  BaseDocument::Free(doc);
  loader.End();
}

TEST(SceneActions, ACommandRunsOnTheNamedActiveObjects)
{
  // Ownership passes to the registration; the test keeps the pointer only to read seen, and
  // host::plugins::Clear ends the registration at the end.
  RecordingCommand* command = new RecordingCommand;
  ASSERT_TRUE(RegisterCommandPlugin(kTestCommand, String("Record"), 0, String(), String(), command));
  BaseDocument* doc = BaseDocument::Alloc();
  Quad(doc, "C");
  BaseObject* b = Quad(doc, "B");
  Quad(doc, "A");
  // B is active before the run but is not among the names seen, so "active" replaces the selection
  // rather than adding to it.
  doc->SetActiveObject(b);
  std::string error;
  ASSERT_TRUE(RunAll(R"([{"command": 1999300, "active": ["C", "A"]}])", doc, &error)) << error;
  EXPECT_EQ(command->seen, (std::vector<std::string>{"A", "C"}));
  ASSERT_TRUE(RunAll(R"([{"command": 1999300}])", doc, &error)) << error;
  EXPECT_EQ(command->seen, (std::vector<std::string>{"A", "C"})) << "the selection stays";
  ASSERT_TRUE(RunAll(R"([{"command": 1999300, "active": []}])", doc, &error)) << error;
  EXPECT_TRUE(command->seen.empty()) << "an empty list makes no object active";
  EXPECT_FALSE(RunAll(R"([{"command": 1999300, "active": ["A", "D"]}])", doc, &error));
  EXPECT_NE(error.find("no object is named \"D\""), std::string::npos) << error;
  BaseDocument::Free(doc);
  host::plugins::Clear();
}
