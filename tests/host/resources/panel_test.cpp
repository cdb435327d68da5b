// The parameter panel model: description order and nesting, values, and the hidden and enabled states from
// the resource, from the plug-in's GetDDescription and from its GetDEnabling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api.h"
#include "host_loader.h"
#include "host_panel.h"
#include "host_output.h"

using host::resources::PanelItem;

namespace
{
// Scans the items in order and returns the first whose top description ID level equals id, or
// nullptr if none; the checks below dereference the result, so each id they ask for must be in the
// panel.
const PanelItem* Item(const std::vector<PanelItem>& items, LONG id)
{
  for (const PanelItem& item : items)
    if (item.id[0].id == id)
      return &item;
  return nullptr;
}
} // namespace

TEST(Panel, ShowsTheDescriptionWithValuesAndStates)
{
  host::plugins::Loader loader;
  // Starting the test plug-in folder is what lets BaseObject::Alloc below build type 1999001; the
  // loader stays alive until the test ends.
  loader.StartFolder(PLUGHOST_TEST_PLUGIN_DIR, nullptr);
  BaseObject* op = BaseObject::Alloc(1999001);
  ASSERT_NE(op, nullptr);
  // Storing 42 before building shows that an item's value is read from the node's container.
  op->GetDataInstance()->SetReal(1000, 42.0);

  std::vector<PanelItem> items;
  ASSERT_TRUE(host::resources::BuildPanel(op, items));
  std::vector<LONG> ids, depths;
  for (const PanelItem& item : items)
  {
    ids.push_back(item.id[0].id);
    depths.push_back(item.depth);
  }
  // Items come in description order, and depth counts nesting: 1002 and 2100 sit at depth 1 under
  // 2000, 1004 and 1005 at depth 2 under 2100, and 1006 returns to depth 1 before 1003 closes back
  // at 0.
  EXPECT_EQ(ids, (std::vector<LONG>{1000, 1001, 2000, 1002, 2100, 1004, 1005, 1006, 1003, 1007, 1008}));
  EXPECT_EQ(depths, (std::vector<LONG>{0, 0, 0, 1, 1, 2, 2, 1, 0, 0, 0}));
  EXPECT_EQ(Item(items, 1000)->name, String("Strength"));
  EXPECT_EQ(Item(items, 1000)->value.GetReal(), 42.0);
  EXPECT_EQ(Item(items, 1000)->description.GetReal(DESC_MAX), 1000.0);
  EXPECT_EQ(Item(items, 1006)->value.GetVector(), Vector(1.0, 0.5, 0.0));
  // Item 2000, which has nested items after it, carries no value at all.
  EXPECT_EQ(Item(items, 2000)->value.GetType(), DA_NIL);
  EXPECT_FALSE(Item(items, 1003)->enabled) << "disabled in the resource";
  EXPECT_TRUE(Item(items, 1007)->hidden) << "hidden in the resource";
  EXPECT_TRUE(Item(items, 1002)->enabled) << "the plug-in enables the offset in mode 3";
  EXPECT_FALSE(Item(items, 1004)->hidden);

  // The plug-in's own rules follow the node's values.
  op->GetDataInstance()->SetLong(1001, 2);
  // With mode 2 and this text, the plug-in's own rules disable 1002 and hide 2100; 1004 and 1005
  // follow as members of 2100, while 1006 comes after it at depth 1 and stays shown.
  op->GetDataInstance()->SetString(1003, String("hide inner"));
  // The same vector is passed again, so BuildPanel must replace what the first build left in it.
  ASSERT_TRUE(host::resources::BuildPanel(op, items));
  EXPECT_FALSE(Item(items, 1002)->enabled);
  EXPECT_TRUE(Item(items, 2100)->hidden);
  EXPECT_TRUE(Item(items, 1004)->hidden) << "members of a hidden group are hidden";
  EXPECT_TRUE(Item(items, 1005)->hidden);
  EXPECT_FALSE(Item(items, 1006)->hidden);

  BaseObject::Free(op);
}

TEST(Panel, PressingAButtonSendsItsCommandOnlyForAShownButton)
{
  host::plugins::Loader loader;
  loader.StartFolder(PLUGHOST_TEST_PLUGIN_DIR, nullptr);
  BaseObject* op = BaseObject::Alloc(1999001);
  ASSERT_NE(op, nullptr);
  // The Debug channel is captured before any press so that the plug-in's command lines are
  // collected; only the text from ": command " on is compared, so whatever comes before it on a
  // line is ignored.
  host::output::Capture debug(host::output::Channel::Debug);
  EXPECT_TRUE(host::resources::PressButton(op, 1008));
  EXPECT_FALSE(host::resources::PressButton(op, 1000)) << "not a button";
  EXPECT_FALSE(host::resources::PressButton(op, 4242)) << "not in the panel";
  std::vector<std::string> commands;
  for (const std::string& line : debug.Lines())
    if (line.find(": command ") != std::string::npos)
      commands.push_back(line.substr(line.find(": command ")));
  // Exactly one command for the three presses shows that the refused presses send nothing.
  EXPECT_EQ(commands, (std::vector<std::string>{": command 1008"}));
  BaseObject::Free(op);
}

// An edit in a tag's panel is an edit of its object (generators fingerprint objects), once per change: setting
// the value a tag holds changes nothing. Values beyond their range are brought within it.
TEST(Panel, EditsAreClampedAndCountOnTheTagsObject)
{
  host::plugins::Loader loader;
  loader.StartFolder(PLUGHOST_TEST_PLUGIN_DIR, nullptr);
  BaseObject* op = BaseObject::Alloc(1999001);
  ASSERT_NE(op, nullptr);
  BaseTag* phong = op->MakeTag(Tphong);
  ASSERT_NE(phong, nullptr);
  struct Step
  {
    const char* what;
    BaseList2D* node;
    LONG id;
    GeData value;
    bool counts;
  };
  // The order matters: the second step repeats the value the first one stored, so it must leave
  // the object's dirty count alone, and the third stores 5000 into a parameter whose maximum is
  // 1000.
  const Step steps[] = {
    {"a tag's new value", phong, PHONGTAG_PHONG_ANGLE, GeData(0.3), true},
    {"the value the tag holds", phong, PHONGTAG_PHONG_ANGLE, GeData(0.3), false},
    {"the object's own value beyond its range", op, 1000, GeData(5000.0), true},
  };
  for (const Step& s : steps)
  {
    SCOPED_TRACE(s.what);
    // Every step, the tag's included, is measured on the object's data dirty count, because tag
    // edits are counted there.
    LONG before = op->GetDirty(DIRTYFLAGS_DATA);
    BaseContainer values;
    values.SetData(s.id, s.value);
    LONG refused = 0;
    EXPECT_TRUE(host::resources::EditParameters(s.node, values, &refused));
    EXPECT_EQ(op->GetDirty(DIRTYFLAGS_DATA) != before, s.counts);
  }
  EXPECT_EQ(op->GetDataInstance()->GetReal(1000), 1000.0);
  BaseObject::Free(op);
}

TEST(Panel, BuiltInNodesWithoutADescriptionHaveAnEmptyPanel)
{
  BaseObject* op = BaseObject::Alloc(Onull);
  // Starting with three items shows that BuildPanel clears the vector rather than just adding
  // nothing to it.
  std::vector<PanelItem> items(3);
  EXPECT_TRUE(host::resources::BuildPanel(op, items));
  EXPECT_TRUE(items.empty());
  BaseObject::Free(op);
  // A null node is refused, not treated as an empty panel.
  EXPECT_FALSE(host::resources::BuildPanel(nullptr, items));
}
