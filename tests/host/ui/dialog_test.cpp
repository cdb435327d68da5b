// Headless dialogs and commands: gadgets from a dialog resource, values kept in range, the user's actions,
// core messages to open dialogs, and running a registered command.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "api.h"
#include "host_loader.h"
#include "temp_folder.h"
#include "host_ui.h"

namespace
{
// The resource is found by its ID 7000. Of its seven entries only five carry an ID: the real, the
// long, the checkbox, the combo and the button. Those five are the gadgets counted when the dialog
// opens. Combo entries are pairs of value and label.
const char* kDialogJson = R"({
  "id": 7000,
  "title": "Settings",
  "gadgets": [
    {"type": "group", "columns": 2, "gadgets": [
      {"type": "text", "label": "Amount"},
      {"id": 10, "type": "real"},
      {"id": 11, "type": "long"}
    ]},
    {"id": 12, "type": "checkbox", "label": "Flag"},
    {"id": 13, "type": "combo", "entries": [[5, "five"], [6, "six"]]},
    {"id": 99, "type": "button", "label": "Go"}
  ]
})";

// Records every Command and CoreMessage ID and counts InitValues calls. Clearing layoutOk makes
// CreateLayout fail before any resource is loaded.
class RecordingDialog : public GeDialog
{
public:
  Bool layoutOk = TRUE;
  std::vector<LONG> commands;
  std::vector<LONG> coreMessages;
  LONG inits = 0;

  Bool CreateLayout() override { return layoutOk && LoadDialogResource(7000, nullptr, 0); }
  Bool InitValues() override
  {
    ++inits;
    // These ranges drive the clamping checked later: the real stays within 0 to 10 with step 0.5,
    // and the long within 1 to 20.
    SetReal(10, 2.5, 0.0, 10.0, 0.5, FORMAT_REAL, 0, 0, FALSE, 0);
    SetLong(11, 3, 1, 20, 1);
    SetBool(12, TRUE);
    return TRUE;
  }
  Bool Command(LONG id, const BaseContainer&) override
  {
    commands.push_back(id);
    return TRUE;
  }
  Bool CoreMessage(LONG id, const BaseContainer&) override
  {
    coreMessages.push_back(id);
    return TRUE;
  }
};

// Writes the dialog resource into a temporary plug-in folder and opens a folder context named
// "dialogtest" over it. The destructor body deletes the context before the folder member is
// destroyed.
struct PluginFolder
{
  TempFolder folder;
  host::plugins::FolderContext* context = nullptr;
  PluginFolder()
  {
    folder.Write("res/dialogs/settings.json", kDialogJson);
    context = new host::plugins::FolderContext("dialogtest", folder.path);
  }
  ~PluginFolder() { delete context; }
};
} // namespace

TEST(GeDialog, OpensWithTheResourcesGadgetsAndInitialValues)
{
  PluginFolder plugin;
  RecordingDialog dlg;
  // 4242 is the ID under which the host lists the open dialog.
  ASSERT_TRUE(dlg.Open(DLG_TYPE_ASYNC, 4242));
  EXPECT_TRUE(dlg.IsOpen());
  EXPECT_EQ(host::ui::FindOpenDialog(4242), &dlg);
  EXPECT_EQ(host::DialogAccess::GetGadgets(dlg).size(), 5u);
  Real r = 0;
  LONG l = 0;
  Bool b = FALSE;
  ASSERT_TRUE(dlg.GetReal(10, r));
  ASSERT_TRUE(dlg.GetLong(11, l));
  ASSERT_TRUE(dlg.GetBool(12, b));
  EXPECT_EQ(r, 2.5);
  EXPECT_EQ(l, 3);
  EXPECT_TRUE(b);
  ASSERT_TRUE(dlg.GetLong(13, l));
  EXPECT_EQ(l, 5); // a combo starts at its first entry
  // ID 55 is not a gadget of the resource, so both reading and writing it fail.
  EXPECT_FALSE(dlg.GetReal(55, r));
  EXPECT_FALSE(dlg.SetReal(55, 1.0));
  // Opening again leaves an open dialog as it is.
  ASSERT_TRUE(dlg.Open(DLG_TYPE_ASYNC, 4242));
  EXPECT_EQ(dlg.inits, 1);
  EXPECT_TRUE(dlg.Close());
  EXPECT_EQ(host::ui::FindOpenDialog(4242), nullptr);
}

TEST(GeDialog, ValuesKeepToTheirRangeAndUserActionsRunCommand)
{
  PluginFolder plugin;
  RecordingDialog dlg;
  ASSERT_TRUE(dlg.Open(DLG_TYPE_ASYNC, 4243));
  struct Case
  {
    LONG id;
    GeData value;
    Real expected;
  };
  // Values outside a gadget's range are clamped: 12 becomes 10, -1 becomes 0, 0 becomes 1, and 50
  // becomes 20. A Real 7.0 given to the long gadget is kept as 7. Every result is read back as a
  // Real.
  const Case cases[] = {{10, GeData(12.0), 10.0},   {10, GeData(-1.0), 0.0},      {10, GeData(4.25), 4.25},
                        {11, GeData((LONG)0), 1.0}, {11, GeData((LONG)50), 20.0}, {11, GeData(7.0), 7.0}};
  for (const Case& c : cases)
  {
    ASSERT_TRUE(host::DialogAccess::UserSet(dlg, c.id, c.value));
    EXPECT_EQ(host::DialogAccess::FindGadget(dlg, c.id)->value.GetReal(), c.expected) << c.id;
    EXPECT_EQ(dlg.commands.back(), c.id);
  }
  ASSERT_TRUE(host::DialogAccess::UserPress(dlg, 99));
  EXPECT_EQ(dlg.commands.back(), 99);
  dlg.Enable(99, FALSE);
  EXPECT_FALSE(host::DialogAccess::UserPress(dlg, 99));
  EXPECT_FALSE(host::DialogAccess::UserPress(dlg, 1234));
  // Seven commands: six from the value changes and one from the first press. The press on the
  // disabled button and the one on an unknown ID add none.
  EXPECT_EQ(dlg.commands.size(), 7u);

  // Reading into a container stores under the gadget's ID.
  BaseContainer bc;
  EXPECT_TRUE(dlg.GetReal(&bc, 10));
  EXPECT_TRUE(dlg.GetBool(&bc, 12));
  EXPECT_EQ(bc.GetReal(10), 4.25);
  EXPECT_TRUE(bc.GetBool(12));
  BaseContainer from;
  from.SetReal(1, 3.0);
  // Takes the value from entry 1 of the given container and stores it in gadget 10.
  EXPECT_TRUE(dlg.SetReal(10, &from, 1, 0.0, 10.0, 1.0, FORMAT_REAL, 0, 0, FALSE, 0));
  EXPECT_EQ(host::DialogAccess::FindGadget(dlg, 10)->value.GetReal(), 3.0);
}

TEST(GeDialog, CoreMessagesReachOpenDialogsOnly)
{
  PluginFolder plugin;
  RecordingDialog open, closed;
  ASSERT_TRUE(open.Open(DLG_TYPE_ASYNC, 4244));
  // Only dialogs that are currently open receive the message. The dialog that was never opened
  // records nothing.
  host::ui::SendCoreMessage(EVMSG_CHANGE);
  ASSERT_EQ(open.coreMessages.size(), 1u);
  EXPECT_EQ(open.coreMessages[0], EVMSG_CHANGE);
  EXPECT_TRUE(closed.coreMessages.empty());
}

TEST(GeDialog, AFailedLayoutLeavesTheDialogClosed)
{
  PluginFolder plugin;
  RecordingDialog dlg;
  dlg.layoutOk = FALSE;
  EXPECT_FALSE(dlg.Open(DLG_TYPE_ASYNC, 4245));
  EXPECT_FALSE(dlg.IsOpen());
  EXPECT_EQ(host::ui::FindOpenDialog(4245), nullptr);
  // A resource ID that the plug-in does not have fails the same way.
  struct Missing : RecordingDialog
  {
    // The plug-in folder only has resource 7000, so loading 7001 fails and so does Open.
    Bool CreateLayout() override { return LoadDialogResource(7001, nullptr, 0); }
  } missing;
  EXPECT_FALSE(missing.Open(DLG_TYPE_ASYNC, 4246));
}

namespace
{
const LONG kTestCommand = 1900601;
struct TestCommand : CommandData
{
  LONG executed = 0;
  // With CMD_ENABLED the command can run. A state of 0 makes Run refuse it without calling
  // Execute.
  LONG state = CMD_ENABLED;
  Bool Execute(BaseDocument*) override
  {
    ++executed;
    return TRUE;
  }
  LONG GetState(BaseDocument*) override { return state; }
};
} // namespace

TEST(Commands, RunExecutesEnabledRegisteredCommandsOnly)
{
  TestCommand* cmd = gNew TestCommand;
  ASSERT_TRUE(RegisterCommandPlugin(kTestCommand, String("Test command"), 0, String(), String(), cmd));
  BaseDocument* doc = BaseDocument::Alloc();
  EXPECT_TRUE(host::commands::Run(kTestCommand, doc));
  EXPECT_EQ(cmd->executed, 1);
  cmd->state = 0;
  EXPECT_FALSE(host::commands::Run(kTestCommand, doc));
  EXPECT_EQ(cmd->executed, 1);
  // An ID with no registered command also makes Run fail.
  EXPECT_FALSE(host::commands::Run(kTestCommand + 1, doc));
  BaseDocument::Free(doc);
}
