// The atmosphere material through its static library: registration, the parameter table (IDs, Init values,
// read defaults), derived values, enabling, and the render set-up: one integrator per render thread, previews,
// refused radii, components left out, light selection, running out of memory, and threads beyond the count.
#include <gtest/gtest.h>

#include <memory>

#include "atmosphere.h"
#include "api.h"
#include "host_loader.h"
#include "temp_folder.h"
#include "host_memory.h"
#include "host_registry.h"
#include "host_renderer.h"

namespace
{
// Each test gets a fresh registry and a started atmosphere plug-in. It also gets one material
// allocated by ID_PARTICLEVOLUME, which exists only once PluginStart has registered it.
class AtmosphereMaterial : public ::testing::Test
{
protected:
  // The registry is cleared first so that `All()` later counts only this start's registrations.
  // The folder context is made before the init message and the start, because it names the folder
  // they read from; the empty-name test swaps that folder to change what gets registered.
  void SetUp() override
  {
    host::plugins::Clear();
    context_.reset(new host::plugins::FolderContext("atmosphere", PLUGHOST_SOURCE_DIR "/plugins/atmosphere"));
    ASSERT_TRUE(PluginMessage(PLUGIN_INIT_SYS_MESSAGE, nullptr));
    ASSERT_TRUE(PluginStart());
    mat = BaseMaterial::Alloc(ID_PARTICLEVOLUME);
    ASSERT_NE(mat, nullptr);
  }
  // The material is freed while its registration and context still exist; only then are they
  // cleared.
  void TearDown() override
  {
    BaseMaterial::Free(mat);
    host::plugins::Clear();
    context_.reset();
  }
  ParticleVolume* Data() { return mat->GetNodeData<ParticleVolume>(); }
  BaseContainer* Bc() { return mat->GetDataInstance(); }

  std::unique_ptr<host::plugins::FolderContext> context_;
  BaseMaterial* mat = nullptr;
};

// Render data of a render with `threads` threads and the given lights.
struct FakeRender
{
  // The lights are copied into the member before `SetScene` takes `lights.data()`, so the volume
  // data points at storage that lives as long as this object. The thread index is 0 of `threads`.
  explicit FakeRender(LONG threads, const std::vector<RayLight>& l = {}) : lights(l)
  {
    host::VolumeDataAccess::SetThread(vd, 0, threads);
    host::VolumeDataAccess::SetScene(vd, nullptr, 0, lights.data(), (LONG)lights.size());
    irs.vd = &vd;
  }
  std::vector<RayLight> lights;
  VolumeData vd;
  InitRenderStruct irs;
};
} // namespace

TEST_F(AtmosphereMaterial, RegistersOneMaterialAndAnsweredMessages)
{
  std::vector<host::plugins::Registration> all = host::plugins::All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].id, 1024852);
  EXPECT_EQ(all[0].kind, host::plugins::Kind::Material);
  EXPECT_EQ(all[0].name, String("Materials/Planet Atmosphere"));
  EXPECT_EQ(all[0].info, 0);
  EXPECT_EQ(all[0].description, String("Mplanetatmosphere"));
  EXPECT_EQ(all[0].diskLevel, 0);
  // Message IDs other than the init message go unanswered, so they return false.
  EXPECT_FALSE(PluginMessage(0, nullptr));
  EXPECT_FALSE(PluginMessage(1001, nullptr));

  // An empty name registers nothing, and the start still succeeds.
  host::plugins::Clear();
  TempFolder temp;
  temp.Write("res/strings.json", R"({"0": ""})");
  host::plugins::FolderContext empty("atmosphere-empty", temp.path);
  ASSERT_TRUE(PluginMessage(PLUGIN_INIT_SYS_MESSAGE, nullptr));
  EXPECT_TRUE(PluginStart());
  EXPECT_TRUE(host::plugins::All().empty());
}

// The table holds the values Init writes. Derived entries use the kilometre-to-unit ratio, for
// example 2003 = 8 km × 100 / 6360 ≈ 0.126 units.
TEST_F(AtmosphereMaterial, EveryParameterIdInitValueAndReadDefault)
{
  struct Row
  {
    LONG id;
    GeData init;
  } rows[] = {
    {1000, GeData(100.0)},
    {1001, GeData(6360.0)},
    {1002, GeData(63.6)},
    {1003, GeData(100.0 / 6360.0)},
    {1004, GeData(Vector())},
    {1005, GeData(1.0)},
    {1006, GeData(10.0)},
    {1007, GeData(LONG(4))},
    {1008, GeData(LONG(8))},
    {1013, GeData(LONG(1))},
    {2001, GeData(LONG(1))},
    {2002, GeData(8.0)},
    {2003, GeData(8.0 * 100.0 / 6360.0)},
    {2004, GeData(1.0)},
    {2005, GeData(Vector(5.8, 13.5, 33.1))},
    {2006, GeData(LONG(0))},
    {3001, GeData(LONG(1))},
    {3002, GeData(1.2)},
    {3003, GeData(1.2 * 100.0 / 6360.0)},
    {3004, GeData(1.0)},
    {3005, GeData(Vector(20.0))},
    {3006, GeData(LONG(1))},
    {3007, GeData(Vector(2.0))},
  };
  for (const Row& row : rows)
  {
    const GeData& got = Bc()->GetData(row.id);
    // The type of the expected value chooses the comparison: reals within 1e-12, vectors by the
    // length of their difference, everything else as LONG.
    if (row.init.GetType() == DA_REAL)
      EXPECT_NEAR(got.GetReal(), row.init.GetReal(), 1e-12) << row.id;
    else if (row.init.GetType() == DA_VECTOR)
      EXPECT_TRUE(Len(got.GetVector() - row.init.GetVector()) < 1e-12) << row.id;
    else
      EXPECT_EQ(got.GetLong(), row.init.GetLong()) << row.id;
  }
  // The light list 1010 is either absent or custom data, never any other type.
  EXPECT_FALSE(Bc()->GetData(1010).GetType() != DA_NIL && Bc()->GetData(1010).GetType() != DA_CUSTOMDATATYPE);

  // Read defaults: what a render makes of a container without the entries.
  BaseContainer empty;
  // An empty container and no lights show what the build falls back to when it reads missing
  // entries. At this level both components read a scale height of 8, not Mie's Init value of 1.2.
  AtmosphereIntegrator atm;
  ASSERT_TRUE(BuildAtmosphereIntegrator(empty, nullptr, 0, atm));
  EXPECT_EQ(atm.radiusUnits, 100.0);
  EXPECT_EQ(atm.radiusKm, 6360.0);
  EXPECT_TRUE(atm.centreParameter == Vector());
  EXPECT_EQ(atm.intensity, 1.0);
  EXPECT_EQ(atm.steps, 10);
  ASSERT_EQ(atm.componentCount, 2);
  for (const ScatteringComponent& c : atm.components)
  {
    EXPECT_EQ(c.scaleHeight, 8.0);
    EXPECT_EQ(c.negativeInverseHeight, -1.0 / 8.0);
    EXPECT_EQ(c.phaseType, 0);
    // Scattering is the parameter in thousandths, so 33.1 becomes 0.0331.
    EXPECT_TRUE(Len(c.scattering - Vector(5.8, 13.5, 33.1) * 0.001) < 1e-15);
    EXPECT_TRUE(c.absorption == Vector());
    EXPECT_EQ(c.cutOff, 40.0);
  }
  // The shell height is the largest cut-off. The numbers fit five scale heights: 5 × 8 = 40 here,
  // and 5 × 1.2 = 6 in the components test.
  EXPECT_EQ(atm.shellHeight, 40.0);
}

TEST_F(AtmosphereMaterial, DerivedValuesFollowValidationAndReadOnlyValuesAreDisabled)
{
  // `SetParameter` is used here rather than writing to the container. Changing the radius to 200
  // units gives 1003 = 200/6360 ≈ 0.0314 and 1002 ≈ 31.8. It also rescales both derived heights,
  // for example 3003 = 2 × 200/6360 ≈ 0.0629.
  mat->SetParameter(DescID(1000), GeData(200.0), DESCFLAGS_SET_0);
  mat->SetParameter(DescID(3002), GeData(2.0), DESCFLAGS_SET_0);
  EXPECT_NEAR(Bc()->GetReal(1003), 200.0 / 6360.0, 1e-15);
  EXPECT_NEAR(Bc()->GetReal(1002), 6360.0 / 200.0, 1e-12);
  EXPECT_NEAR(Bc()->GetReal(2003), 8.0 * 200.0 / 6360.0, 1e-15);
  EXPECT_NEAR(Bc()->GetReal(3003), 2.0 * 200.0 / 6360.0, 1e-15);

  struct Case
  {
    LONG id;
    Bool enabled;
  } cases[] = {{1001, TRUE}, {1002, FALSE}, {1003, FALSE}, {2002, TRUE}, {2003, FALSE}, {3002, TRUE}, {3003, FALSE}};
  // Only the derived, read-only entries are disabled; the values they derive from stay editable.
  for (const Case& c : cases)
    EXPECT_EQ(Data()->GetDEnabling(mat, DescID(c.id), GeData(), DESCFLAGS_ENABLE_0, nullptr), c.enabled) << c.id;
}

TEST_F(AtmosphereMaterial, InitRenderMakesOneIntegratorPerThreadAndRefusesFlatPlanets)
{
  FakeRender render(3);
  // Three announced threads give three integrators, and FreeRender empties the set.
  ASSERT_EQ(mat->InitRender(render.irs), INITRENDERRESULT_OK);
  EXPECT_EQ(Data()->IntegratorCount(), 3);
  mat->FreeRender();
  EXPECT_EQ(Data()->IntegratorCount(), 0);

  // A preview has no volume data: one thread.
  InitRenderStruct preview;
  ASSERT_EQ(mat->InitRender(preview), INITRENDERRESULT_OK);
  EXPECT_EQ(Data()->IntegratorCount(), 1);
  mat->FreeRender();

  // Each bad radius is tried alone and the old value is restored afterwards, so every case fails
  // for one reason only. FreeRender still follows each failed InitRender.
  for (LONG id : {1000, 1001})
    for (Real radius : {0.0, -5.0})
    {
      Real kept = Bc()->GetReal(id);
      Bc()->SetReal(id, radius);
      EXPECT_EQ(mat->InitRender(render.irs), INITRENDERRESULT_UNKNOWNERROR) << id << " " << radius;
      mat->FreeRender();
      Bc()->SetReal(id, kept);
    }
}

TEST_F(AtmosphereMaterial, ComponentsWithoutStrengthOrHeightAreLeftOut)
{
  AtmosphereIntegrator atm;
  // With Mie strength at zero, only the phase-0 component is left, and the shell still comes from
  // its height of 8.
  Bc()->SetReal(3004, 0.0);
  ASSERT_TRUE(BuildAtmosphereIntegrator(*Bc(), nullptr, 0, atm));
  ASSERT_EQ(atm.componentCount, 1);
  EXPECT_EQ(atm.components[0].phaseType, 0);
  EXPECT_EQ(atm.shellHeight, 40.0);

  Bc()->SetReal(3004, 1.0);
  // Setting the Rayleigh height to zero drops that component instead, leaving the Mie component
  // with height 1.2.
  Bc()->SetReal(2002, 0.0);
  ASSERT_TRUE(BuildAtmosphereIntegrator(*Bc(), nullptr, 0, atm));
  ASSERT_EQ(atm.componentCount, 1);
  EXPECT_EQ(atm.components[0].scaleHeight, 1.2);
  EXPECT_DOUBLE_EQ(atm.shellHeight, 6.0);
  // Mie scattering 20 and absorption 2 thousandths, times strength and density.
  Bc()->SetReal(1005, 2.0);
  ASSERT_TRUE(BuildAtmosphereIntegrator(*Bc(), nullptr, 0, atm));
  EXPECT_DOUBLE_EQ(atm.components[0].scattering.x, 0.04);
  EXPECT_DOUBLE_EQ(atm.components[0].absorption.z, 0.004);

  // A negative height drops Mie too, so there are no components and the shell is zero.
  Bc()->SetReal(3002, -1.0);
  ASSERT_TRUE(BuildAtmosphereIntegrator(*Bc(), nullptr, 0, atm));
  EXPECT_EQ(atm.componentCount, 0);
  EXPECT_EQ(atm.shellHeight, 0.0);
  // Step counts below two are raised to two.
  Bc()->SetLong(1008, 0);
  ASSERT_TRUE(BuildAtmosphereIntegrator(*Bc(), nullptr, 0, atm));
  EXPECT_EQ(atm.steps, 2);
}

TEST_F(AtmosphereMaterial, TheLightListSelectsRenderLightsByTheirObjects)
{
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* objects[3];
  std::vector<RayLight> lights(3);
  for (int i = 0; i < 3; ++i)
  {
    objects[i] = BaseObject::Alloc(Olight);
    doc->InsertObject(objects[i], nullptr, nullptr);
    lights[i].link = objects[i];
  }
  // The null object is in the document but no render light links it, so listing it selects
  // nothing.
  BaseObject* notALight = BaseObject::Alloc(Onull);
  doc->InsertObject(notALight, nullptr, nullptr);
  FakeRender render(1, lights);
  // The listed objects live in this document, which the render data now carries.
  render.irs.doc = doc;
  struct Case
  {
    std::vector<BaseObject*> listed;
    LONG selected;
  } cases[] = {{{}, 0}, {{objects[1]}, 1}, {{objects[2], objects[0]}, 2}, {{notALight}, 0}};
  for (const Case& c : cases)
  {
    InExcludeData list;
    for (BaseObject* op : c.listed)
      list.InsertObject(op, 1);
    Bc()->SetData(1010, GeData(CUSTOMDATATYPE_INEXCLUDE_LIST, list));
    ASSERT_EQ(mat->InitRender(render.irs), INITRENDERRESULT_OK);
    EXPECT_EQ(Data()->SelectedLightCount(), c.selected);
    mat->FreeRender();
  }
  BaseDocument::Free(doc);
}

TEST_F(AtmosphereMaterial, RunningOutOfMemoryReportsAndLeaksNothing)
{
  FakeRender render(4);
  host::memory::Watch watch;
  // Every allocation carrying this tag is refused. The failures are cleared before FreeRender so
  // that the release path runs normally and the watch can count what was left.
  host::memory::FailTag(varnel::kDynamicArrayTagFile);
  EXPECT_EQ(mat->InitRender(render.irs), INITRENDERRESULT_OUTOFMEMORY);
  host::memory::ClearFailures();
  mat->FreeRender();
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST_F(AtmosphereMaterial, ASampleOfAnUnannouncedThreadIsStillCalculated)
{
  FakeRender render(2);
  ASSERT_EQ(mat->InitRender(render.irs), INITRENDERRESULT_OK);
  // The ray starts 0.3 units above a radius of 100 and heads along +z, so it grazes the limb. The
  // distance of 1e30 leaves it unbounded.
  Ray ray{Vector(0.0, 100.3, -300.0), Vector(0.0, 0.0, 1.0)};
  Vector results[2];
  for (LONG thread : {0, 7})
  {
    VolumeData vd;
    host::VolumeDataAccess::SetThread(vd, thread, 2);
    vd.ray = &ray;
    vd.dist = 1e30;
    vd.trans = Vector(1.0);
    mat->CalcVolumetric(&vd);
    // Thread 7 lies beyond the two announced threads, yet its transmission must equal thread 0's.
    results[thread == 0 ? 0 : 1] = vd.trans;
  }
  EXPECT_LT(results[0].z, 1.0) << "the limb attenuates blue";
  EXPECT_TRUE(results[0] == results[1]);
  mat->FreeRender();
}
