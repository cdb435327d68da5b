// The plug-in registry: every argument of every kind recorded, second registrations and requested failures refused.
#include <gtest/gtest.h>

#include "api.h"
#include "host_memory.h"
#include "host_registry.h"

namespace plugins = host::plugins;

namespace
{
// This allocator is never called here. The tests only check that one was recorded.
NodeData* AllocNothing()
{
  return nullptr;
}

// It counts live instances so the tests can see when the registry deletes a command or tool
// instance it was given.
class CountedCommand : public BaseData
{
public:
  static int live;
  CountedCommand() { ++live; }
  ~CountedCommand() override { --live; }
};
int CountedCommand::live = 0;

class CountedTool : public ToolData
{
public:
  static int live;
  CountedTool() { ++live; }
  ~CountedTool() override { --live; }
};
int CountedTool::live = 0;
} // namespace

TEST(Registry, RecordsEveryArgumentOfEveryKind)
{
  // The test starts from an empty registry, because registrations from other tests would change
  // All() and the block counts below.
  plugins::Clear();
  ASSERT_TRUE(RegisterObjectPlugin(2000001, "Obj", 12, AllocNothing, "Oobj", "icon.tif", 1));
  ASSERT_TRUE(RegisterTagPlugin(2000002, "Tag", 0x20000009, AllocNothing, "ttag", "tag.png", 0));
  ASSERT_TRUE(RegisterShaderPlugin(2000003, "Shd", 0, AllocNothing, "Xshd", 2));
  ASSERT_TRUE(RegisterMaterialPlugin(2000004, "Mat", 0, AllocNothing, "Mmat", 0));
  ASSERT_TRUE(RegisterVideoPostPlugin(2000005, "VP", 1, AllocNothing, "VPvp", 0, 7));
  // A 2x2, 32-bit bitmap for the tool registration, which keeps it. Its pixels are one of the
  // three blocks that Clear frees.
  BaseBitmap* icon = BaseBitmap::Alloc();
  ASSERT_EQ(icon->Init(2, 2, 32), IMAGERESULT_OK);
  // The registry takes both gNew'd instances. The live counts show they stay alive until Clear.
  ASSERT_TRUE(RegisterToolPlugin(2000006, "Tool", 64, icon, "help", gNew CountedTool));
  ASSERT_TRUE(RegisterCommandPlugin(2000007, "Cmd", 0, "cmd.tif", "cmd help", gNew CountedCommand));
  ASSERT_TRUE(RegisterFalloffPlugin(2000008, "Fall", 0, AllocNothing, "ofall"));
  ASSERT_TRUE(RegisterDescription(2000009, "Shared"));

  // There is one row per registration, with the fields a kind leaves empty given as "" or 0.
  // allocator and instance say which of the two ways of making the plug-in each kind uses.
  struct Case
  {
    LONG id;
    plugins::Kind kind;
    const char* kindName;
    const char* name;
    LONG info;
    const char* description;
    const char* icon;
    LONG level;
    const char* help;
    LONG priority;
    bool allocator;
    bool instance;
  } cases[] = {
    {2000001, plugins::Kind::Object, "object", "Obj", 12, "Oobj", "icon.tif", 1, "", 0, true, false},
    {2000002, plugins::Kind::Tag, "tag", "Tag", 0x20000009, "ttag", "tag.png", 0, "", 0, true, false},
    {2000003, plugins::Kind::Shader, "shader", "Shd", 0, "Xshd", "", 2, "", 0, true, false},
    {2000004, plugins::Kind::Material, "material", "Mat", 0, "Mmat", "", 0, "", 0, true, false},
    {2000005, plugins::Kind::VideoPost, "post effect", "VP", 1, "VPvp", "", 0, "", 7, true, false},
    {2000006, plugins::Kind::Tool, "tool", "Tool", 64, "", "", 0, "help", 0, false, true},
    {2000007, plugins::Kind::Command, "command", "Cmd", 0, "", "cmd.tif", 0, "cmd help", 0, false, true},
    {2000008, plugins::Kind::Falloff, "falloff", "Fall", 0, "ofall", "", 0, "", 0, true, false},
    {2000009, plugins::Kind::Description, "description", "", 0, "Shared", "", 0, "", 0, false, false},
  };
  for (const Case& c : cases)
  {
    const plugins::Registration* r = plugins::Find(c.id);
    ASSERT_NE(r, nullptr) << c.id;
    EXPECT_EQ(r->kind, c.kind);
    // VideoPost is named "post effect", not after its enum.
    EXPECT_STREQ(plugins::KindName(r->kind), c.kindName);
    EXPECT_EQ(r->name, String(c.name));
    EXPECT_EQ(r->info, c.info);
    EXPECT_EQ(r->description, String(c.description));
    EXPECT_EQ(r->icon, String(c.icon));
    EXPECT_EQ(r->diskLevel, c.level);
    EXPECT_EQ(r->help, String(c.help));
    EXPECT_EQ(r->priority, c.priority);
    EXPECT_EQ(r->allocator != nullptr, c.allocator);
    EXPECT_EQ(r->instance != nullptr, c.instance);
    EXPECT_EQ(r->iconBitmap != nullptr, c.id == 2000006) << "the tool's icon is kept by the host";
    EXPECT_EQ(r->library, "") << "registered by host code, not a plug-in library";
  }
  // All() returns the registrations in the order they were made, so its indexes line up with the
  // cases table.
  std::vector<plugins::Registration> all = plugins::All();
  ASSERT_EQ(all.size(), 9u);
  for (size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(all[i].id, cases[i].id) << "registration order";
  EXPECT_EQ(plugins::Find(2000010), nullptr);
  EXPECT_EQ(CountedCommand::live, 1);
  EXPECT_EQ(CountedTool::live, 1);
  // This is taken just before Clear, so the only difference is what Clear frees: two instances
  // plus the icon's pixels, 3 blocks.
  VLONG iconBlocks = host::memory::TotalLiveBlocks();
  plugins::Clear();
  EXPECT_EQ(CountedCommand::live, 0) << "the host frees the instances it owns";
  EXPECT_EQ(CountedTool::live, 0);
  EXPECT_EQ(host::memory::TotalLiveBlocks(), iconBlocks - 3) << "both instances and the tool's icon (its pixels)";
  EXPECT_TRUE(plugins::All().empty());
}

TEST(Registry, RefusesSecondRegistrationsAndFailuresOnRequest)
{
  plugins::Clear();
  host::memory::Watch watch;
  ASSERT_TRUE(RegisterObjectPlugin(2000101, "A", 1, AllocNothing, "Oa", "", 0));
  // A second registration under 2000101 is refused whatever its kind, and the first one stays.
  EXPECT_FALSE(RegisterTagPlugin(2000101, "B", 0, AllocNothing, "tb", "", 0)) << "one ID, two registrations";
  EXPECT_EQ(plugins::Find(2000101)->name, String("A"));
  // A refused command registration still takes the instance and frees it, so the caller must not
  // delete it again.
  EXPECT_FALSE(RegisterCommandPlugin(2000101, "C", 0, "", "", gNew CountedCommand));
  EXPECT_EQ(CountedCommand::live, 0) << "a refused instance is freed";

  // Only the second registration after this call fails. 2000102 and 2000104 succeed, and 2000103
  // is never recorded.
  plugins::FailNthRegistration(2);
  EXPECT_TRUE(RegisterObjectPlugin(2000102, "first", 0, AllocNothing, "", "", 0));
  EXPECT_FALSE(RegisterObjectPlugin(2000103, "second", 0, AllocNothing, "", "", 0));
  EXPECT_TRUE(RegisterObjectPlugin(2000104, "third", 0, AllocNothing, "", "", 0));
  EXPECT_EQ(plugins::Find(2000103), nullptr);

  // Every registration of 2000105, of any kind, fails until ClearFailures. The refused tool
  // instance is freed too.
  plugins::FailRegistrationOf(2000105);
  EXPECT_FALSE(RegisterDescription(2000105, "d"));
  EXPECT_FALSE(RegisterToolPlugin(2000105, "t", 0, nullptr, "", gNew CountedTool));
  EXPECT_EQ(CountedTool::live, 0);
  plugins::ClearFailures();
  EXPECT_TRUE(RegisterDescription(2000105, "d"));

  // A null allocator or a null instance is refused outright.
  EXPECT_FALSE(RegisterObjectPlugin(2000106, "no allocator", 0, nullptr, "", "", 0));
  EXPECT_FALSE(RegisterCommandPlugin(2000107, "no instance", 0, "", "", nullptr));
  plugins::Clear();
  // Once Clear has run, nothing made since the Watch started may remain.
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}
