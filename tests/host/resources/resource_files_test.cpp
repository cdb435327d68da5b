// String and dialog resource files: what a plug-in ships is read, and malformed files are refused with
// the file and the place named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_loader.h"
#include "host_resources.h"
#include "temp_folder.h"

using host::plugins::FolderContext;
using namespace host::resources;

namespace
{
// Folder of the test plug-in that ships real string and dialog resources.
const std::string kTestPluginFolder = std::string(PLUGHOST_TEST_PLUGIN_DIR) + "/testplugin";

// One malformed resource and a part of the refusal's text; the tests separately check that the
// message begins with the file's path.
struct BadFile
{
  const char* content;
  const char* expected; // part of the message after the file name
};
} // namespace

TEST(StringResource, ReadsTheTestPluginsStrings)
{
  FolderContext context("testplugin", kTestPluginFolder);
  host::plugins::Library& library = context.GetLibrary();
  // Creating the context does not read the strings; only LoadStrings does.
  EXPECT_FALSE(StringsLoaded(library));
  host::Error error;
  ASSERT_TRUE(LoadStrings(library, &error)) << error;
  EXPECT_TRUE(StringsLoaded(library));
  ASSERT_NE(FindString(library, 1000), nullptr);
  EXPECT_EQ(*FindString(library, 1000), "Test Object");
  EXPECT_EQ(*FindString(library, 2000), "Umlaute: \xC3\xA4\xC3\xB6\xC3\xBC");
  // An ID absent from the file gives nullptr, not an empty text.
  EXPECT_EQ(FindString(library, 999), nullptr);
}

TEST(StringResource, RefusesMalformedFilesAndKeepsWhatWasLoaded)
{
  // The cases cover a JSON syntax error placed by line and column, a top level that is not an
  // object, keys that are not whole numbers (an eleven-digit key gets the same refusal as 12x) and
  // a value that is not text.
  std::vector<BadFile> cases = {
    {"{\"1\": \"a\",\n \"2\": }", "strings.json: line 2, column 7: "},
    {"[\"a\"]", "strings.json: at /: a string resource is an object"},
    {"{\"12x\": \"a\"}", "strings.json: at /12x: the string ID is not a whole number"},
    {"{\"99999999999\": \"a\"}", "strings.json: at /99999999999: the string ID is not a whole number"},
    {"{\"5\": 5}", "strings.json: at /5: expected a text"},
  };
  for (const BadFile& c : cases)
  {
    SCOPED_TRACE(c.content);
    // Each case gets a fresh folder: a good file holding ID 7 is loaded first, then overwritten
    // with the bad content, so the failed reload can be checked to keep ID 7.
    TempFolder folder;
    FolderContext context("bad", folder.path);
    folder.Write("res/strings.json", "{\"7\": \"kept\"}");
    host::Error error;
    ASSERT_TRUE(LoadStrings(context.GetLibrary(), &error)) << error;
    std::string path = folder.Write("res/strings.json", c.content);
    EXPECT_FALSE(LoadStrings(context.GetLibrary(), &error));
    // rfind at position 0 tests that the message starts with the folder's res path.
    EXPECT_EQ(error.Text().rfind(folder.path + "/res/", 0), 0u) << error;
    EXPECT_NE(error.Text().find(c.expected), std::string::npos) << error;
    ASSERT_NE(FindString(context.GetLibrary(), 7), nullptr);
    EXPECT_EQ(*FindString(context.GetLibrary(), 7), "kept");
  }
  // A folder without res/strings.json fails with "cannot be read" instead of loading an empty
  // table.
  TempFolder empty;
  FolderContext context("none", empty.path);
  host::Error error;
  EXPECT_FALSE(LoadStrings(context.GetLibrary(), &error));
  EXPECT_NE(error.Text().find("strings.json: cannot be read"), std::string::npos) << error;
}

TEST(DialogResource, ReadsGadgetsThroughTheirGroups)
{
  FolderContext context("testplugin", kTestPluginFolder);
  host::Error error;
  // Looks up dialog 100000 among the dialogs the test plug-in ships; on failure the reason goes to
  // error.
  const DialogResource* dialog = FindDialog(context.GetLibrary(), 100000, &error);
  ASSERT_NE(dialog, nullptr) << error;
  EXPECT_EQ(dialog->title, "Test settings");
  // Only the four top-level gadgets are counted here; the first of them declares two columns.
  ASSERT_EQ(dialog->gadgets.size(), 4u);
  EXPECT_EQ(dialog->gadgets[0].columns, 2);
  const DialogGadget* combo = FindGadget(*dialog, 3000);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->type, "combo");
  // A combo's entries keep the file's order as value and label pairs.
  std::vector<std::pair<LONG, std::string>> entries = {{3001, "Uniform"}, {3002, "Weighted"}};
  EXPECT_EQ(combo->entries, entries);
  ASSERT_NE(FindGadget(*dialog, 200000), nullptr);
  EXPECT_EQ(FindGadget(*dialog, 200000)->label, "Apply");
  // ID 0 is never found, so gadgets without an ID, such as labels, cannot be addressed.
  EXPECT_EQ(FindGadget(*dialog, 0), nullptr) << "labels are not addressed";

  // An unknown dialog ID gives nullptr and names the ID in the error.
  EXPECT_EQ(FindDialog(context.GetLibrary(), 5, &error), nullptr);
  EXPECT_NE(error.Text().find("no dialog resource 5"), std::string::npos) << error;
}

TEST(DialogResource, RefusesMalformedFiles)
{
  // The cases cover an unknown gadget type, a button with no ID, one ID used twice inside a group,
  // entries on a non-combo gadget, a combo value listed twice, a misspelt key, a fractional dialog
  // ID and a dialog with no ID.
  std::vector<BadFile> cases = {
    {"{\"id\": 1, \"gadgets\": [{\"type\": \"slider\", \"id\": 2}]}",
     "at /gadgets/0/type: unknown gadget type \"slider\""},
    {"{\"id\": 1, \"gadgets\": [{\"type\": \"button\"}]}", "at /gadgets/0: a button gadget needs an \"id\""},
    {"{\"id\": 1, \"gadgets\": [{\"type\": \"group\", \"gadgets\": [{\"id\": 2, \"type\": \"real\"}, {\"id\": 2, "
     "\"type\": \"long\"}]}]}",
     "at /gadgets/0/gadgets/1/id: the gadget ID 2 is used twice"},
    {"{\"id\": 1, \"gadgets\": [{\"id\": 2, \"type\": \"real\", \"entries\": []}]}",
     "at /gadgets/0/entries: only a combo gadget has entries"},
    {"{\"id\": 1, \"gadgets\": [{\"id\": 2, \"type\": \"combo\", \"entries\": [[1, \"a\"], [1, \"b\"]]}]}",
     "at /gadgets/0/entries/1: the value 1 is listed twice"},
    {"{\"id\": 1, \"gadgets\": [{\"id\": 2, \"type\": \"real\", \"lable\": \"x\"}]}",
     "at /gadgets/0/lable: unknown key \"lable\""},
    {"{\"id\": 1.5, \"gadgets\": []}", "at /id: expected a whole number"},
    {"{\"gadgets\": []}", "at /: a dialog needs an \"id\""},
  };
  for (const BadFile& c : cases)
  {
    SCOPED_TRACE(c.content);
    TempFolder folder;
    // a.json is valid and holds dialog 7; only b.json is broken.
    folder.Write("res/dialogs/a.json", "{\"id\": 7, \"gadgets\": []}");
    folder.Write("res/dialogs/b.json", c.content);
    FolderContext context("bad", folder.path);
    host::Error error;
    // Asking for dialog 7, which lives in the valid file, still fails, and the error must start
    // with b.json's path.
    EXPECT_EQ(FindDialog(context.GetLibrary(), 7, &error), nullptr) << "a malformed file refuses every dialog";
    EXPECT_EQ(error.Text().rfind(folder.path + "/res/dialogs/b.json: ", 0), 0u) << error;
    EXPECT_NE(error.Text().find(c.expected), std::string::npos) << error;
  }
}
