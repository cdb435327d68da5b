// The spline connector's parameter table, registration, messages and enabling through the plug-in's own code,
// and the effective type of a spline.
#include <gtest/gtest.h>

#include <memory>

#include "api.h"
#include "host_loader.h"
#include "pexwold.h"
#include "temp_folder.h"
#include "host_registry.h"

namespace
{
// Runs the plug-in's own start-up for each test: the registry is cleared, a folder context named
// Pexwold is set up, the init message is sent, and only then does PluginStart register the
// connector, so that a test can read it with Find or All.
class PexwoldParameters : public ::testing::Test
{
protected:
  void Start(const std::string& folder)
  {
    // Cleared first, so a registration left by an earlier test cannot be counted as this one's.
    host::plugins::Clear();
    context_.reset(new host::plugins::FolderContext("Pexwold", folder));
    ASSERT_TRUE(PluginMessage(PLUGIN_INIT_SYS_MESSAGE, nullptr));
    ASSERT_TRUE(PluginStart());
  }
  void SetUp() override { Start(PLUGHOST_SOURCE_DIR "/plugins/Pexwold"); }
  void TearDown() override
  {
    // The registry is emptied while the context still exists; the context is released last.
    host::plugins::Clear();
    context_.reset();
  }
  std::unique_ptr<host::plugins::FolderContext> context_;
};

// Asks the object's node data whether parameter id is enabled, passing an empty value and no
// flags, as the parameter list would.
Bool Enabled(BaseObject* op, LONG id)
{
  return op->GetNodeData()->GetDEnabling(op, DescID(id), GeData(), DESCFLAGS_ENABLE_0, nullptr);
}
} // namespace

TEST_F(PexwoldParameters, RegistrationAndInitValues)
{
  const host::plugins::Registration* r = host::plugins::Find(1015653);
  ASSERT_NE(r, nullptr);
  // The start-up registers exactly one plug-in.
  EXPECT_EQ(host::plugins::All().size(), 1u);
  EXPECT_EQ(r->kind, host::plugins::Kind::Object);
  EXPECT_EQ(r->info, 12);
  EXPECT_EQ(r->name, String("Spline Connector"));
  EXPECT_EQ(r->description, String("Opexwold"));
  EXPECT_EQ(r->icon, String("icon.tif"));
  EXPECT_EQ(r->diskLevel, 0);

  BaseObject* op = BaseObject::Alloc(1015653);
  ASSERT_NE(op, nullptr);
  struct Row
  {
    LONG id;
    GeData init;
  };
  const Row rows[] = {
    {10000, GeData(LONG(10002))}, {1000, GeData(LONG(4))}, {1001, GeData(LONG(3))},
    {1002, GeData(LONG(0))},      {1003, GeData(LONG(8))}, {1004, GeData(0.08726646259971647)},
  };
  const BaseContainer* bc = op->GetDataInstance();
  for (const Row& row : rows)
    EXPECT_TRUE(bc->GetData(row.id) == row.init) << row.id;
  // Init leaves 820 unset.
  EXPECT_FALSE(bc->HasEntry(820));
  BaseObject::Free(op);
}

TEST_F(PexwoldParameters, MessagesAnswerTrueAndTheMenuEnablesTheObject)
{
  BaseObject* op = BaseObject::Alloc(1015653);
  ASSERT_NE(op, nullptr);
  // Deform mode is switched off first, so the menu message's effect can be seen.
  op->SetDeformMode(FALSE);
  EXPECT_TRUE(op->GetNodeData()->Message(op, MSG_UPDATE, nullptr));
  // An update message leaves the mode off.
  EXPECT_FALSE(op->GetDeformMode());
  EXPECT_TRUE(op->GetNodeData()->Message(op, MSG_MENUPREPARE, nullptr));
  EXPECT_TRUE(op->GetDeformMode());
  // An unknown message id still answers true.
  EXPECT_TRUE(op->GetNodeData()->Message(op, 123456, nullptr));
  BaseObject::Free(op);
}

TEST_F(PexwoldParameters, EnablingFollowsTheModeTypeAndIntermediatePoints)
{
  BaseObject* op = BaseObject::Alloc(1015653);
  ASSERT_NE(op, nullptr);
  BaseContainer* bc = op->GetDataInstance();
  struct Case
  {
    LONG mode; // -1: no mode entry (read as spline mode here)
    LONG type, interpolation;
    Bool mode10000, type1000, closed1002, sub1003, angle1004;
  };
  // Each row gives the mode, the type and the interpolation, then whether mode, type, closed,
  // intermediate points and angle are enabled; the row without a mode entry expects the same as
  // the spline-mode row with type 4 and interpolation 3.
  const Case cases[] = {
    {10002, 4, 3, TRUE, FALSE, TRUE, FALSE, FALSE}, // lines: only the mode and the closed flag
    {10002, 4, 1, TRUE, FALSE, TRUE, FALSE, FALSE}, {10001, 4, 3, TRUE, TRUE, TRUE, FALSE, TRUE},
    {10001, 4, 1, TRUE, TRUE, TRUE, TRUE, FALSE},   {10001, 1, 2, TRUE, TRUE, TRUE, TRUE, FALSE},
    {10001, 0, 3, TRUE, TRUE, TRUE, FALSE, FALSE}, // no angle for linear splines
    {10001, 4, 0, TRUE, TRUE, TRUE, FALSE, FALSE},  {-1, 4, 3, TRUE, TRUE, TRUE, FALSE, TRUE},
  };
  for (const Case& c : cases)
  {
    // Removing the entry rather than writing a value tests the fallback when the container has no
    // mode.
    if (c.mode < 0)
      bc->RemoveData(10000);
    else
      bc->SetLong(10000, c.mode);
    bc->SetLong(1000, c.type);
    bc->SetLong(1001, c.interpolation);
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " type " << c.type << " points " << c.interpolation);
    EXPECT_EQ(Enabled(op, 10000), c.mode10000);
    EXPECT_EQ(Enabled(op, 1000), c.type1000);
    EXPECT_EQ(Enabled(op, 1002), c.closed1002);
    EXPECT_EQ(Enabled(op, 1003), c.sub1003);
    EXPECT_EQ(Enabled(op, 1004), c.angle1004);
  }
  BaseObject::Free(op);
}

TEST_F(PexwoldParameters, EffectiveTypeIsLinearForTwoPointsUnlessBezier)
{
  struct Case
  {
    LONG points, type, effective;
  };
  // Rows are points, requested type and expected type: with 2 points type 1 becomes 0, and with 1
  // point type 3 becomes 0, while type 4 is kept even at 0 or 2 points and 3 or 5 points keep
  // their type.
  const Case cases[] = {
    {3, 1, 1}, {2, 1, 0}, {2, 4, 4}, {1, 3, 0}, {0, 4, 4}, {5, 0, 0}, {3, 2, 2},
  };
  for (const Case& c : cases)
  {
    SplineObject* spline = SplineObject::Alloc(c.points, SPLINETYPE_LINEAR);
    spline->GetDataInstance()->SetLong(1000, c.type);
    EXPECT_EQ(EffectiveSplineType(spline), c.effective) << c.points << " " << c.type;
    BaseObject* op = spline;
    BaseObject::Free(op);
  }
}

TEST(PexwoldStart, WithoutANameNothingIsRegistered)
{
  host::plugins::Clear();
  TempFolder folder;
  // The name entry 1000 is an empty string.
  folder.Write("res/strings.json", "{\"1000\": \"\"}");
  {
    // The context lives only inside this block, so it has ended before the final Clear.
    host::plugins::FolderContext context("Pexwold", folder.path);
    ASSERT_TRUE(PluginMessage(PLUGIN_INIT_SYS_MESSAGE, nullptr));
    EXPECT_TRUE(PluginStart());
    EXPECT_TRUE(host::plugins::All().empty());
    // Message id 0 answers true and 1001 answers false, even with nothing registered.
    EXPECT_TRUE(PluginMessage(0, nullptr));
    EXPECT_FALSE(PluginMessage(1001, nullptr));
  }
  host::plugins::Clear();
}
