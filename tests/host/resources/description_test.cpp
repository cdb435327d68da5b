// Descriptions: loaded from a plug-in's description resource through its registration, browsed in tree
// order, edited, and refused with the file and place named when malformed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api.h"
#include "host_loader.h"
#include "temp_folder.h"
#include "host_output.h"
#include "host_registry.h"
#include "host_resources.h"

using host::output::Capture;
using host::output::Channel;

namespace
{
// The object plug-in whose description resource the test plug-ins supply; LoadDescription finds it
// only while a LoadedTestPlugins has started their folder.
const LONG kTestObject = 1999001;

// Walks the whole tree depth-first through BrowseInit, GetNext and BrowseFree, keeping each
// parameter's first level ID; when groups is given it gets one entry per parameter, the first
// level of its group or 0 at the top, so both vectors line up by index.
std::vector<LONG> BrowseIds(Description& d, std::vector<LONG>* groups = nullptr)
{
  std::vector<LONG> ids;
  void* handle = d.BrowseInit();
  const BaseContainer* bc = nullptr;
  DescID id, group;
  while (d.GetNext(handle, &bc, id, group))
  {
    ids.push_back(id[0].id);
    if (groups)
      groups->push_back(group.GetDepth() ? group[0].id : 0);
  }
  d.BrowseFree(handle);
  return ids;
}

// Lists one level only: GetNext on an entry moves to its next sibling, never into its children,
// and a null first gives an empty vector.
std::vector<LONG> Level(Description& d, DescEntry* first)
{
  std::vector<LONG> ids;
  for (DescEntry* e = first; e; e = d.GetNext(e))
  {
    const BaseContainer* bc = nullptr;
    DescID id;
    d.GetDescEntry(e, &bc, id);
    ids.push_back(id[0].id);
  }
  return ids;
}

// Plain node data for registrations whose objects are never built; these tests only need the
// registration's description name.
NodeData* AllocPlain()
{
  return new ObjectData();
}

// Starts the test plug-in folder for the scope of a test; with a null error pointer a failed start
// shows up only as LoadDescription returning false.
struct LoadedTestPlugins
{
  host::plugins::Loader loader;
  LoadedTestPlugins() { loader.StartFolder(PLUGHOST_TEST_PLUGIN_DIR, nullptr); }
};
} // namespace

TEST(Description, LoadsTheRegisteredResourceInTreeOrder)
{
  LoadedTestPlugins plugins;
  Description* d = Description::Alloc();
  ASSERT_TRUE(d->LoadDescription(kTestObject));
  std::vector<LONG> groups;
  // Depth-first: group 2000 is followed by its children, and group 2100's children 1004 and 1005
  // come before 1006, the last child of 2000, before browsing returns to the top level at 1003.
  EXPECT_EQ(BrowseIds(*d, &groups),
            (std::vector<LONG>{1000, 1001, 2000, 1002, 2100, 1004, 1005, 1006, 1003, 1007, 1008}));
  // Each entry names its nearest group, so 1004 and 1005 report 2100 rather than 2000; the groups
  // themselves report their parent, 0 for 2000.
  EXPECT_EQ(groups, (std::vector<LONG>{0, 0, 0, 2000, 2000, 2100, 2100, 2000, 0, 0, 0}));
  AtomArray ar;
  DescEntry* first = d->GetFirst(ar);
  EXPECT_EQ(Level(*d, first), (std::vector<LONG>{1000, 1001, 2000, 1003, 1007, 1008}));
  // Two steps from the first top-level entry 1000 through 1001 lands on group 2000.
  DescEntry* placement = d->GetNext(d->GetNext(first));
  EXPECT_EQ(Level(*d, d->GetDown(placement)), (std::vector<LONG>{1002, 2100, 1006}));
  // Down from 2000 gives 1002, its next sibling is group 2100, and down from that gives 1004 and
  // 1005.
  EXPECT_EQ(Level(*d, d->GetDown(d->GetNext(d->GetDown(placement)))), (std::vector<LONG>{1004, 1005}));
  EXPECT_EQ(d->GetDown(first), nullptr);

  const BaseContainer* strength = d->GetParameter(DescID(1000), nullptr);
  ASSERT_NE(strength, nullptr);
  EXPECT_EQ(strength->GetString(DESC_NAME), String("Strength"));
  EXPECT_EQ(strength->GetReal(DESC_MIN), 0.0);
  EXPECT_EQ(strength->GetReal(DESC_MAX), 1000.0);
  EXPECT_EQ(strength->GetLong(DESC_UNIT), DESC_UNIT_PERCENT);
  EXPECT_EQ(strength->GetData(DESC_DEFAULT).GetType(), DA_REAL);

  BaseContainer* mode = d->GetParameterI(DescID(1001), nullptr);
  ASSERT_NE(mode, nullptr);
  const BaseContainer* cycle = mode->GetContainerInstance(DESC_CYCLE);
  ASSERT_NE(cycle, nullptr);
  std::vector<LONG> values;
  // GetIndexId returns NOTOK past the last entry, which ends the loop.
  for (LONG i = 0; cycle->GetIndexId(i) != NOTOK; ++i)
    values.push_back(cycle->GetIndexId(i));
  EXPECT_EQ(values, (std::vector<LONG>{1, 3, 2})) << "cycle entries keep the resource's order";
  EXPECT_EQ(cycle->GetString(3), String("Third"));

  EXPECT_TRUE(d->GetParameter(DescID(1003), nullptr)->GetBool(DESC_DISABLED));
  EXPECT_TRUE(d->GetParameter(DescID(1007), nullptr)->GetBool(DESC_HIDE));
  EXPECT_FALSE(d->GetParameter(DescID(1000), nullptr)->GetBool(DESC_HIDE));
  EXPECT_TRUE(d->GetParameter(DescID(1005), nullptr)->GetContainerInstance(DESC_ACCEPT)->HasEntry(Obase));
  EXPECT_EQ(d->GetParameter(DescID(1006), nullptr)->GetData(DESC_DEFAULT).GetVector(), Vector(1.0, 0.5, 0.0));
  EXPECT_EQ(d->GetParameterI(DescID(4242), nullptr), nullptr);

  // The dtype of each parameter is the first level's.
  DescID id, group;
  const BaseContainer* bc = nullptr;
  void* handle = d->BrowseInit();
  std::vector<LONG> dtypes;
  while (d->GetNext(handle, &bc, id, group))
    dtypes.push_back(id[0].dtype);
  d->BrowseFree(handle);
  EXPECT_EQ(dtypes, (std::vector<LONG>{DA_REAL, DA_LONG, DTYPE_GROUP, DA_VECTOR, DTYPE_GROUP, DTYPE_BOOL, DA_ALIASLINK,
                                       DTYPE_COLOR, DA_STRING, DA_TIME, DTYPE_BUTTON}));
  Description::Free(d);
  // Free takes the pointer by reference and sets it to null, which this check requires.
  EXPECT_EQ(d, nullptr);
}

TEST(Description, DefaultsAreWrittenInOrderWithTheirTypes)
{
  LoadedTestPlugins plugins;
  Description* d = Description::Alloc();
  ASSERT_TRUE(d->LoadDescription(kTestObject));
  BaseContainer data;
  data.SetLong(1001, 7); // an existing entry keeps its place and takes the default
  data.SetLong(555, 1);
  // Entries already present keep their places at the front; the missing defaults follow in tree
  // order, and the expectation shows no entry for the groups 2000 and 2100, the link 1005 or the
  // button 1008, while the bool 1004 is stored as a long.
  host::resources::WriteDefaults(*d, data);
  std::vector<LONG> ids;
  for (LONG i = 0; data.GetIndexId(i) != NOTOK; ++i)
    ids.push_back(data.GetIndexId(i));
  EXPECT_EQ(ids, (std::vector<LONG>{1001, 555, 1000, 1002, 1004, 1006, 1003, 1007}));
  EXPECT_EQ(data.GetLong(1001), 3);
  EXPECT_EQ(data.GetData(1004).GetType(), DA_LONG);
  EXPECT_EQ(data.GetData(1007).GetType(), DA_TIME);
  EXPECT_EQ(data.GetTime(1007).Get(), 0.5);
  EXPECT_EQ(data.GetString(1003), String("fresh"));
  Description::Free(d);
}

TEST(Description, SetParameterAddsAtTheEndOfItsGroupOrReplacesInPlace)
{
  LoadedTestPlugins plugins;
  Description* d = Description::Alloc();
  ASSERT_TRUE(d->LoadDescription(kTestObject));
  BaseContainer added;
  added.SetString(DESC_NAME, String("Added"));
  // A new parameter goes to the end of the group it names: 3000 after 1006, the last child of
  // 2000, and 3001 after 1005 inside 2100; an empty group puts the user data entry at the end of
  // the top level.
  EXPECT_TRUE(d->SetParameter(DescID(DescLevel(3000, DA_REAL, 0)), added, DescID(2000)));
  EXPECT_TRUE(d->SetParameter(DescID(DescLevel(3001, DA_REAL, 0)), added, DescID(2100)));
  EXPECT_TRUE(d->SetParameter(DescID(DescLevel(ID_USERDATA), DescLevel(1)), added, DescID()));
  BaseContainer renamed;
  renamed.SetString(DESC_NAME, String("Renamed"));
  // An existing ID is replaced where it stands rather than moved.
  EXPECT_TRUE(d->SetParameter(DescID(1001), renamed, DescID()));
  EXPECT_FALSE(d->SetParameter(DescID(3002), added, DescID(9999))) << "no such group";
  EXPECT_EQ(BrowseIds(*d), (std::vector<LONG>{1000, 1001, 2000, 1002, 2100, 1004, 1005, 3001, 1006, 3000, 1003, 1007,
                                              1008, ID_USERDATA}));
  EXPECT_EQ(d->GetParameter(DescID(1001), nullptr)->GetString(DESC_NAME), String("Renamed"));
  EXPECT_EQ(d->GetParameter(DescID(DescLevel(ID_USERDATA), DescLevel(1)), nullptr)->GetString(DESC_NAME),
            String("Added"));
  // Only user data entry 1 was set, so entry 2 finds nothing.
  EXPECT_EQ(d->GetParameter(DescID(DescLevel(ID_USERDATA), DescLevel(2)), nullptr), nullptr);
  Description::Free(d);
}

TEST(Description, MalformedResourcesAreRefusedWithFileAndPlace)
{
  struct Case
  {
    const char* parameters;
    const char* expected;
  };
  // Each case pairs a bad parameters array with the part of the message that names its JSON place
  // and the rule it breaks.
  std::vector<Case> cases = {
    {R"([{"id": 1, "type": "real"}, {"id": 2, "type": "group", "parameters": [{"id": 1, "type": "long"}]}])",
     "at /parameters/1/parameters/0/id: the parameter ID 1 is used twice"},
    {R"([{"id": 1, "type": "slider"}])", "at /parameters/0/type: unknown parameter type \"slider\""},
    {R"([{"id": 1, "type": "string", "min": 0}])", "at /parameters/0/min: a string parameter has no min"},
    {R"([{"id": 1, "type": "real", "min": 2, "max": 1}])", "at /parameters/0/max: the maximum is below the minimum"},
    {R"([{"id": 1, "type": "long", "min": 0, "max": 10, "default": 11}])",
     "at /parameters/0/default: the default lies outside"},
    {R"([{"id": 1, "type": "long", "min": 0.5}])", "at /parameters/0/min: expected a whole number"},
    {R"([{"id": 1, "type": "real", "cycle": [[1, "a"]]}])",
     "at /parameters/0/cycle: only a long parameter has a cycle"},
    {R"([{"id": 1, "type": "long", "cycle": [[1, "a"], [1, "b"]]}])",
     "at /parameters/0/cycle/1: the value 1 is listed twice"},
    {R"([{"id": 1, "type": "bool", "default": 1}])", "at /parameters/0/default: expected true or false"},
    {R"([{"id": 1, "type": "vector", "default": [1, 2]}])", "at /parameters/0/default: expected [x, y, z]"},
    {R"([{"id": 1, "type": "real", "accept": [5100]}])", "at /parameters/0/accept: only link and inexclude"},
    {R"([{"id": 1, "type": "real", "hide": "yes"}])", "at /parameters/0/hide: expected true or false"},
    {R"([{"id": 1, "type": "long", "parameters": []}])", "at /parameters/0/parameters: only a group holds parameters"},
    {R"([{"id": 1, "type": "real", "nmae": "x"}])", "at /parameters/0/nmae: unknown key \"nmae\""},
    {R"([{"type": "real"}])", "at /parameters/0: a parameter needs an \"id\" and a \"type\""},
    {R"([{"id": 1, "type": "button", "default": 1}])", "at /parameters/0/default: a button parameter has no default"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.parameters);
    TempFolder folder;
    // The file sits where the registration's description name Obad leads, under res/description
    // inside the plug-in folder.
    std::string path = folder.Write("res/description/Obad.json", std::string("{\"parameters\": ") + c.parameters + "}");
    // Registrations made while this context lives belong to the plug-in badplugin in this folder,
    // which is why the console line starts with that name and the file's path.
    host::plugins::FolderContext context("badplugin", folder.path);
    ASSERT_TRUE(RegisterObjectPlugin(1999100, String("Bad"), 0, AllocPlain, String("Obad"), String(), 0));
    Capture console(Channel::Console);
    Description* d = Description::Alloc();
    EXPECT_FALSE(d->LoadDescription(1999100));
    // A refused resource leaves the description empty rather than half filled.
    EXPECT_EQ(d->GetCount(), 0);
    ASSERT_EQ(console.Lines().size(), 1u);
    // An rfind from position 0 that returns 0 means the line starts with the prefix.
    EXPECT_EQ(console.Lines()[0].rfind("badplugin: " + path + ": ", 0), 0u) << console.Lines()[0];
    EXPECT_NE(console.Lines()[0].find(c.expected), std::string::npos) << console.Lines()[0];
    Description::Free(d);
    // Clearing the registry at the end of each pass lets the next case register ID 1999100 again.
    host::plugins::Clear();
  }
}

TEST(Description, IdsWithoutADescriptionFileOrRegistrationLoadNothing)
{
  TempFolder folder;
  host::plugins::FolderContext context("nofile", folder.path);
  // 1999101 names a description file that does not exist, while 1999102 names none at all.
  ASSERT_TRUE(RegisterObjectPlugin(1999101, String("None"), 0, AllocPlain, String("Omissing"), String(), 0));
  ASSERT_TRUE(RegisterObjectPlugin(1999102, String("Nameless"), 0, AllocPlain, String(), String(), 0));
  Capture console(Channel::Console);
  Description* d = Description::Alloc();
  EXPECT_FALSE(d->LoadDescription(1999101));
  EXPECT_FALSE(d->LoadDescription(1999102));
  EXPECT_FALSE(d->LoadDescription(1999103));
  // Only the missing file is reported; the nameless registration and the unregistered 1999103 fail
  // silently, so there is exactly one console line.
  ASSERT_EQ(console.Lines().size(), 1u);
  EXPECT_NE(console.Lines()[0].find("Omissing.json: cannot be read"), std::string::npos) << console.Lines()[0];
  Description::Free(d);
  host::plugins::Clear();
}
