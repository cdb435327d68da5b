// The smooth plug-in's parameter tables and registrations, one table per node type: every parameter's ID,
// the value Init writes and the value a read of a container without the entry gives, and each registration's
// ID, kind, info flags, description and disk level.
#include <gtest/gtest.h>

#include <memory>

#include "api.h"
#include "host_loader.h"
#include "randomfalloff.h"
#include "smooth.h"
#include "smoothcommand.h"
#include "host_registry.h"
#include "host_ui.h"
#include "host_document.h"
#include "host_evaluation.h"

namespace
{
// The plug-in's code linked in, its resources found through a folder context, registered as its start does.
class SmoothParameters : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host::plugins::Clear();
    context_.reset(new host::plugins::FolderContext("smooth", PLUGHOST_SOURCE_DIR "/plugins/smooth"));
    ASSERT_TRUE(PluginMessage(PLUGIN_INIT_SYS_MESSAGE, nullptr));
    ASSERT_TRUE(PluginStart());
    doc_ = BaseDocument::Alloc();
    host::document::SetActiveDocument(doc_);
  }
  void TearDown() override
  {
    host::document::SetActiveDocument(nullptr);
    BaseDocument::Free(doc_);
    host::plugins::Clear();
    context_.reset();
  }

  std::unique_ptr<host::plugins::FolderContext> context_;
  BaseDocument* doc_ = nullptr;
};

struct Row
{
  LONG id;
  LONG type; // DA_REAL or DA_LONG
  Real init;
  Real readDefault;
};

// The deformer's parameters and the command's settings share IDs, Init values and read defaults.
const Row kSmoothRows[] = {
  {1000, DA_REAL, 100.0, 10.0}, // strength
  {2000, DA_LONG, 1, 1},        // iterations
  {3000, DA_LONG, 3002, 3001},  // weight scheme
  {4000, DA_LONG, 1, 1},        // keep border (a Bool, held as a Long)
  {6000, DA_LONG, 0, 0},        // squared operator
};

Real ReadField(const SmoothSettings& s, LONG id)
{
  switch (id)
  {
    case 1000: return s.strength;
    case 2000: return s.iterations;
    case 3000: return s.scheme;
    case 4000: return s.keepBorder ? 1 : 0;
    default: return s.squared ? 1 : 0;
  }
}

Real Stored(const GeData& d)
{
  return d.GetType() == DA_REAL ? d.GetReal() : d.GetLong();
}
} // namespace

TEST_F(SmoothParameters, RegistrationsWithTheirIdsKindsFlagsDescriptionsAndLevels)
{
  struct Registered
  {
    LONG id;
    host::plugins::Kind kind;
    LONG info;
    const char* description;
    LONG diskLevel;
  };
  const Registered rows[] = {
    {1016317, host::plugins::Kind::Command, 0, "", 0},
    {1021149, host::plugins::Kind::Object, OBJECT_MODIFIER, "Osmoothdeformer", 0},
    {1021329, host::plugins::Kind::Falloff, 0, "ofalloff_cone", 0},
  };
  std::vector<host::plugins::Registration> all = host::plugins::All();
  ASSERT_EQ(all.size(), 3u);
  for (size_t i = 0; i < all.size(); ++i)
  {
    const Registered& r = rows[i];
    EXPECT_EQ(all[i].id, r.id) << "registration " << i << " comes in the start routine's order";
    EXPECT_EQ(all[i].kind, r.kind) << r.id;
    EXPECT_EQ(all[i].info, r.info) << r.id;
    EXPECT_EQ(all[i].description, String(r.description)) << r.id;
    EXPECT_EQ(all[i].diskLevel, r.diskLevel) << r.id;
  }
  EXPECT_EQ(ID_SMOOTH_DEFORMER, 1021149);
  EXPECT_EQ(ID_SMOOTH_COMMAND, 1016317);
  EXPECT_EQ(ID_CONE_FALLOFF, 1021329);
}

TEST_F(SmoothParameters, DeformerInitValuesReadDefaultsShapeAndExecutionPriority)
{
  BaseObject* op = BaseObject::Alloc(ID_SMOOTH_DEFORMER);
  ASSERT_NE(op, nullptr);
  doc_->InsertObject(op, nullptr, nullptr);
  const BaseContainer* bc = op->GetDataInstance();
  const SmoothSettings read = ReadSmoothSettings(BaseContainer());
  for (const Row& r : kSmoothRows)
  {
    GeData stored = bc->GetData(r.id);
    EXPECT_EQ(stored.GetType(), r.type) << r.id;
    EXPECT_EQ(Stored(stored), r.init) << r.id;
    EXPECT_EQ(ReadField(read, r.id), r.readDefault) << r.id;
  }

  // The own falloff's shape, read when the description is built: infinite (1019543) when absent.
  SmoothDeformer* deformer = op->GetNodeData<SmoothDeformer>();
  ASSERT_NE(deformer->GetFalloff(), nullptr);
  op->GetDataInstance()->SetLong(FALLOFF_MODE, FALLOFF_SHAPE_SPHERE);
  Description* d = Description::Alloc();
  DESCFLAGS_DESC flags = 0;
  ASSERT_TRUE(deformer->GetDDescription(op, d, flags));
  EXPECT_EQ(deformer->GetFalloff()->GetMode(), FALLOFF_SHAPE_SPHERE);
  op->GetDataInstance()->RemoveData(FALLOFF_MODE);
  ASSERT_TRUE(deformer->GetDDescription(op, d, flags));
  EXPECT_EQ(deformer->GetFalloff()->GetMode(), 1019543);
  Description::Free(d);

  // The deformer's place among the scene's executions: priority 4000, flags 0.
  PriorityList list;
  EXPECT_TRUE(deformer->AddToExecution(op, &list));
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(host::PriorityListAccess::Sorted(list)[0].node, op);
  EXPECT_EQ(host::PriorityListAccess::Sorted(list)[0].priority, 4000);
  EXPECT_EQ(host::PriorityListAccess::Sorted(list)[0].flags, 0);
}

TEST_F(SmoothParameters, CommandSettingsForADocumentWithoutThemAndTheirReadDefaults)
{
  ASSERT_TRUE(host::commands::Run(ID_SMOOTH_COMMAND, doc_));
  GeDialog* dlg = host::ui::FindOpenDialog(ID_SMOOTH_COMMAND);
  ASSERT_NE(dlg, nullptr);
  const SmoothSettings read = ReadSmoothSettings(BaseContainer());
  for (const Row& r : kSmoothRows)
  {
    const GeData& shown = host::DialogAccess::FindGadget(*dlg, r.id)->value;
    EXPECT_EQ(Stored(shown), r.init) << r.id;
    EXPECT_EQ(ReadField(read, r.id), r.readDefault) << r.id;
  }
  dlg->Close();
}

TEST_F(SmoothParameters, ConeFalloffInitValuesAndReadDefaults)
{
  struct ConeRow
  {
    LONG id;
    Real init; // written at initialisation when absent; the blur is not written
    Real readDefault;
  };
  const ConeRow rows[] = {
    {105201, 1.0, 1.0}, {105202, 1.0, 1.0}, {105203, 0.5, 0.5},  {105204, 0.25, 0.5},
    {105205, 0.5, 1.0}, {105206, 0.5, 1.0}, {105207, 0.25, 0.5}, {105208, 0.125, 0.5},
  };
  NodeData* data = RandomFalloff::Alloc();
  ASSERT_NE(data, nullptr);
  RandomFalloff* cone = static_cast<RandomFalloff*>(data);
  FalloffDataData falloffData;
  BaseContainer bc;
  bc.SetReal(105203, 0.75); // present entries are kept
  ASSERT_TRUE(cone->Init(falloffData, &bc));
  for (const ConeRow& r : rows)
    EXPECT_EQ(bc.GetReal(r.id, -1.0), r.id == 105203 ? 0.75 : r.init) << r.id;
  EXPECT_FALSE(bc.HasEntry(105209));

  // Read defaults: a container without entries builds both bodies from them (bottom stored negated).
  BaseContainer empty;
  ASSERT_TRUE(cone->InitFalloff(&empty, falloffData));
  for (const FalloffShape* shape : {&cone->Outer(), &cone->Inner()})
  {
    EXPECT_EQ(shape->bottom, -1.0);
    EXPECT_EQ(shape->top, 1.0);
    EXPECT_EQ(shape->bottomRadius, 0.5);
    EXPECT_EQ(shape->topRadius, 0.5);
  }
  // Blur 0 when absent: the value at a point is the single unblurred sample.
  Real value = 0.0, blurred = 0.0;
  cone->Sample(Vector(0.3, 0.0, 0.2), falloffData, &value);
  empty.SetReal(105209, 0.0);
  ASSERT_TRUE(cone->InitFalloff(&empty, falloffData));
  cone->Sample(Vector(0.3, 0.0, 0.2), falloffData, &blurred);
  EXPECT_EQ(value, blurred);
  gDelete(data);
}
