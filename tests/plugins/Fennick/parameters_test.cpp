// The duplicate generator's parameter table and registration through the plug-in's own code: every parameter's
// ID, Init value and read default, the registration's ID, flags, description, icon and disk level, the entry
// hooks' answers and a start without a name.
#include <gtest/gtest.h>

#include <memory>

#include "api.h"
#include "fennick.h"
#include "host_loader.h"
#include "temp_folder.h"
#include "host_registry.h"

namespace
{
class FennickParameters : public ::testing::Test
{
protected:
  // Clears the registry and points the plug-in at the given folder before it starts. The init
  // system message has to succeed before PluginStart runs.
  void Start(const std::string& folder)
  {
    host::plugins::Clear();
    context_.reset(new host::plugins::FolderContext("Fennick", folder));
    ASSERT_TRUE(PluginMessage(PLUGIN_INIT_SYS_MESSAGE, nullptr));
    ASSERT_TRUE(PluginStart());
  }
  void TearDown() override
  {
    // The registry is cleared before the folder context is dropped, so that no registration
    // outlives the context it was read through.
    host::plugins::Clear();
    context_.reset();
  }
  std::unique_ptr<host::plugins::FolderContext> context_;
};

struct Row
{
  LONG id;
  GeData init; // nil: Init leaves the entry out
  GeData readDefault;
};

// Maps each parameter ID to the matching DuplicateSettings field, and any other ID (here 10005) to
// axis. instances is cast to LONG so it compares as the LONG the table holds.
GeData ReadField(const DuplicateSettings& s, LONG id)
{
  switch (id)
  {
    case 10000: return GeData(s.count);
    case 10001: return GeData(LONG(s.instances));
    case 10002: return GeData(s.offset);
    case 10003: return GeData(s.startAngle);
    case 10004: return GeData(s.endAngle);
    default: return GeData(s.axis);
  }
}
} // namespace

TEST_F(FennickParameters, RegistrationInitValuesAndReadDefaults)
{
  Start(PLUGHOST_SOURCE_DIR "/plugins/Fennick");
  const host::plugins::Registration* r = host::plugins::Find(1017821);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(host::plugins::All().size(), 1u);
  EXPECT_EQ(r->kind, host::plugins::Kind::Object);
  // Flags are checked as the plain value 12.
  EXPECT_EQ(r->info, 12);
  EXPECT_EQ(r->name, String("Duplicate"));
  EXPECT_EQ(r->description, String("Oduplicate"));
  EXPECT_EQ(r->icon, String("duplicate.tif"));
  EXPECT_EQ(r->diskLevel, 0);

  const Row rows[] = {
    {10000, GeData(LONG(1)), GeData(LONG(0))},
    {10001, GeData(), GeData(LONG(0))},
    {10002, GeData(Vector(0, 0, 0)), GeData(Vector(0, 0, 0))},
    {10003, GeData(0.0), GeData(0.0)},
    {10004, GeData(0.0), GeData(0.0)},
    {10005, GeData(LONG(2)), GeData(LONG(0))},
  };
  BaseObject* op = BaseObject::Alloc(1017821);
  ASSERT_NE(op, nullptr);
  const BaseContainer* bc = op->GetDataInstance();
  // Reading an empty container gives the read defaults. These differ from Init's values for count
  // (1 against 0) and axis (2 against 0).
  DuplicateSettings read = ReadDuplicateSettings(BaseContainer());
  for (const Row& row : rows)
  {
    // A nil Init value means Init must not write that ID at all.
    if (row.init.GetType() == DA_NIL)
      EXPECT_FALSE(bc->HasEntry(row.id)) << row.id;
    else
      EXPECT_TRUE(bc->GetData(row.id) == row.init) << row.id;
    EXPECT_TRUE(ReadField(read, row.id) == row.readDefault) << row.id;
  }
  BaseObject::Free(op);
}

TEST_F(FennickParameters, CountIsBoundedWhereItIsRead)
{
  BaseContainer bc;
  // Count is capped at 10000 when read: 2000000000 reads back as 10000, 10000 stays 10000, and -3
  // comes back unchanged, so only the upper end is bounded.
  bc.SetLong(10000, 2000000000);
  EXPECT_EQ(ReadDuplicateSettings(bc).count, 10000);
  bc.SetLong(10000, 10000);
  EXPECT_EQ(ReadDuplicateSettings(bc).count, 10000);
  bc.SetLong(10000, -3);
  EXPECT_EQ(ReadDuplicateSettings(bc).count, -3);
}

TEST_F(FennickParameters, EntryHooksAndAStartWithoutAName)
{
  TempFolder folder;
  // The name string for 10000 is empty, so starting must register nothing.
  folder.Write("res/strings.json", "{\"10000\": \"\"}");
  Start(folder.path);
  EXPECT_TRUE(host::plugins::All().empty());
  // PluginMessage answers true to message 0 and false to 1001 and to 7.
  EXPECT_TRUE(PluginMessage(0, nullptr));
  EXPECT_FALSE(PluginMessage(1001, nullptr));
  EXPECT_FALSE(PluginMessage(7, nullptr));
}
