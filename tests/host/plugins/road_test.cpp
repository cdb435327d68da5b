// The whole road of a plug-in through the host: load, register, allocate with Init, a container round
// trip through a scene file, Read with an old disk level, and the end of activity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api.h"
#include "host_loader.h"
#include "host_scene.h"
#include "temp_folder.h"
#include "host_memory.h"
#include "host_output.h"
#include "host_registry.h"

using host::output::Capture;
using host::output::Channel;

namespace
{
// The object ID the test plug-in registers from its plugin_main.
const LONG kTestObject = 1999001;

// Builds a scene text holding one kTestObject at the given disk level, so Read's conversions for
// old levels can be driven directly. entries becomes the contents of the data array, so "" gives
// an object with no data.
std::string OldScene(LONG level, const std::string& entries)
{
  return R"({"format": "plughost-scene", "version": 1, "objects": [{"type": 1999001, "level": )" +
         std::to_string(level) + R"(, "data": [)" + entries + "]}]}";
}

} // namespace

TEST(PluginRoad, LoadRegisterAllocateSaveLoadReadAndEnd)
{
  TempFolder folder;
  // The plug-ins' debug output is captured so the order of their Init, Read, message and end lines
  // can be checked.
  Capture debug(Channel::Debug);
  host::memory::Watch watch;
  {
    // The loader lives in this block, so it is destroyed before the leak check on the last line.
    host::plugins::Loader loader;
    std::string loadError;
    // Each library in the folder is loaded. The test plug-in registers kTestObject from its
    // plugin_main.
    ASSERT_TRUE(loader.StartFolder(PLUGHOST_TEST_PLUGIN_DIR, &loadError)) << loadError;
    host::Error error;

    // Registered through plugin_main with the name from the plug-in's own string resource.
    const host::plugins::Registration* registration = host::plugins::Find(kTestObject);
    ASSERT_NE(registration, nullptr);
    EXPECT_EQ(registration->kind, host::plugins::Kind::Object);
    EXPECT_EQ(registration->name, String("Test Object"));
    EXPECT_EQ(registration->library, "testplugin");
    EXPECT_EQ(registration->diskLevel, 2);

    // Allocation: the description's defaults, then Init over them.
    BaseDocument* doc = BaseDocument::Alloc();
    BaseObject* op = BaseObject::Alloc(kTestObject);
    ASSERT_NE(op, nullptr);
    BaseContainer* data = op->GetDataInstance();
    // 100.0 and "fresh" are what Init leaves. 1007's 0.5 comes only from the description, so the
    // defaults must be set before Init runs over them.
    EXPECT_EQ(data->GetReal(1000), 100.0);
    EXPECT_EQ(data->GetString(1003), String("fresh"));
    EXPECT_EQ(data->GetTime(1007).Get(), 0.5) << "a default only the description gives";
    EXPECT_EQ(data->GetVector(1006), Vector(1.0, 0.5, 0.0));
    // 0.1 + 0.2 is not exactly 0.3, so the exact comparison after loading shows the real survives
    // a save and load without loss.
    data->SetReal(1000, 0.1 + 0.2);
    data->SetLong(1001, 2);
    data->SetString(1003, String("changed"));
    op->SetName(String("Probe"));
    doc->InsertObject(op, nullptr, nullptr);
    ASSERT_TRUE(host::scene::Save(doc, folder.path + "/road.json", &error)) << error;

    BaseDocument* loaded = BaseDocument::Alloc();
    // Only lines printed during Load are compared. Making the object runs Init first, then Read
    // with the file's level 2.
    size_t before = debug.Lines().size();
    ASSERT_TRUE(host::scene::Load(folder.path + "/road.json", loaded, &error)) << error;
    std::vector<std::string> lines = debug.Lines();
    std::vector<std::string> seen(lines.begin() + (long)before, lines.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"testplugin: init", "testplugin: read level 2"}));
    BaseObject* back = loaded->GetFirstObject();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetType(), kTestObject);
    EXPECT_EQ(back->GetName(), String("Probe"));
    EXPECT_EQ(back->GetDataInstance()->GetReal(1000), 0.1 + 0.2);
    EXPECT_EQ(back->GetDataInstance()->GetLong(1001), 2);
    EXPECT_EQ(back->GetDataInstance()->GetString(1003), String("changed"));

    // Scenes written before level 2 keep the strength as a fraction under 900; Read converts it.
    struct Case
    {
      LONG level;
      Real strength;
      bool oldEntryKept;
    };
    // At levels 0 and 1, Read turns 0.375 under 900 into 37.5 under 1000 and drops 900. At level 2
    // the file's 900 is kept as it is, and 1000 stays at Init's 100.
    for (const Case& c : {Case{0, 37.5, false}, Case{1, 37.5, false}, Case{2, 100.0, true}})
    {
      SCOPED_TRACE(c.level);
      std::string path = folder.Write("old.json", OldScene(c.level, R"({"id": 900, "type": "real", "value": 0.375})"));
      BaseDocument* old = BaseDocument::Alloc();
      ASSERT_TRUE(host::scene::Load(path, old, &error)) << error;
      BaseContainer* converted = old->GetFirstObject()->GetDataInstance();
      EXPECT_EQ(converted->GetReal(1000), c.strength);
      EXPECT_EQ(converted->HasEntry(900), c.oldEntryKept ? TRUE : FALSE);
      EXPECT_EQ(converted->GetString(1003), String("fresh")) << "what the file does not hold keeps its Init value";
      BaseDocument::Free(old);
    }
    // Read prints the level it was given. Level 0 is checked as a sample of the old levels.
    EXPECT_NE(debug.Text().find("testplugin: read level 0\n"), std::string::npos);

    // A plug-in's node cannot outlive its library: the documents go before the end of activity.
    BaseDocument::Free(doc);
    BaseDocument::Free(loaded);
    // End sends message 1001 to each library in load order before any library ends. The libraries'
    // registrations are then removed.
    size_t atEnd = debug.Lines().size();
    loader.End();
    lines = debug.Lines();
    std::vector<std::string> end(lines.begin() + (long)atEnd, lines.end());
    EXPECT_EQ(end, (std::vector<std::string>{"testplugin: message 1001", "testplugin2: message 1001", "testplugin: end",
                                             "testplugin2: end"}));
    EXPECT_EQ(host::plugins::Find(kTestObject), nullptr) << "the registrations leave with their library";
  }
  // The loader's block is closed here, so libraries, registrations and documents must all be gone.
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(PluginRoad, AnInitThatFailsRefusesTheNodeAndTheScene)
{
  TempFolder folder;
  // It is set before the loader starts and removed only after the loader's block has ended.
  setenv("TESTPLUGIN_FAIL", "testplugin:init", 1);
  {
    host::plugins::Loader loader;
    loader.StartFolder(PLUGHOST_TEST_PLUGIN_DIR, nullptr);
    EXPECT_EQ(BaseObject::Alloc(kTestObject), nullptr);
    // A level-2 scene with one object and no data. Load must fail as a whole, leave the document
    // with no objects, and name the JSON path of the type in the error.
    std::string path = folder.Write("s.json", OldScene(2, ""));
    BaseDocument* doc = BaseDocument::Alloc();
    host::Error error;
    EXPECT_FALSE(host::scene::Load(path, doc, &error));
    EXPECT_NE(error.Text().find("at /objects/0/type: the object of type 1999001 could not be made"), std::string::npos)
      << error;
    EXPECT_EQ(doc->GetFirstObject(), nullptr);
    BaseDocument::Free(doc);
  }
  unsetenv("TESTPLUGIN_FAIL");
}
