// The cellular shaders' parameter table and registrations: every parameter's ID, the value Init writes and the
// value a render reads from a container without the entry, for both shader types; the registrations' IDs,
// kinds, flags, descriptions and disk levels; and the reads of set values that no default shows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "api.h"
#include "cellshaders.h"
#include "host_loader.h"
#include "host_registry.h"

namespace
{
// The fixture starts from an empty registry. It creates a folder context for the library named
// Brindel at its source folder, then sends the system init message and runs the start routine,
// which adds the registrations. Either call failing ends the test. TearDown empties the registry
// before it drops the context.
class BrindelParameters : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host::plugins::Clear();
    // The context exists before PluginMessage is sent. In the plug-in tests, a missing string
    // resource makes the loader refuse the library before its start routine runs.
    context_.reset(new host::plugins::FolderContext("Brindel", PLUGHOST_SOURCE_DIR "/plugins/Brindel"));
    ASSERT_TRUE(PluginMessage(PLUGIN_INIT_SYS_MESSAGE, nullptr));
    ASSERT_TRUE(PluginStart());
  }
  void TearDown() override
  {
    host::plugins::Clear();
    context_.reset();
  }
  std::unique_ptr<host::plugins::FolderContext> context_;
};

// What a render made of a container: the parameter block and the domain.
struct Read
{
  CellNoiseParams params;
  CellDomain domain;
};

// ReadFrom reads a container the way a render set-up does, using a default-constructed
// InitRenderStruct. It returns the parameter block and the domain so that single fields can be
// checked.
Read ReadFrom(const BaseContainer& bc)
{
  Read r;
  ReadCellNoiseParams(bc, InitRenderStruct(), r.params, r.domain);
  return r;
}

// Each row gives an entry ID and the exact GeData, type included, that a freshly allocated shader
// holds for it. It also gives a check of what a read of a container without that entry produces. A
// null check marks an entry that is read only under a condition and is tested separately below.
struct Row
{
  LONG id;
  GeData init;
  // The value read from a container without the entry, as the render uses it.
  std::function<void(const Read&)> expectReadDefault;
};

Vector Vec(Real x, Real y, Real z)
{
  return Vector(x, y, z);
}
} // namespace

TEST_F(BrindelParameters, RegistrationsWithTheirIdsKindsFlagsDescriptionsAndLevels)
{
  struct Registered
  {
    LONG id;
    host::plugins::Kind kind;
    const char* description;
  };
  // The rows follow the order the start routine registers in, because All() returns registrations
  // in that order and the loop compares by index.
  const Registered rows[] = {
    {1011219, host::plugins::Kind::Shader, "GradShader"},
    {1011220, host::plugins::Kind::Shader, "SolidShader"},
    {1011218, host::plugins::Kind::Description, "Brindel"},
  };
  std::vector<host::plugins::Registration> all = host::plugins::All();
  ASSERT_EQ(all.size(), 3u);
  for (size_t i = 0; i < all.size(); ++i)
  {
    EXPECT_EQ(all[i].id, rows[i].id) << "registration " << i << " comes in the start routine's order";
    EXPECT_EQ(all[i].kind, rows[i].kind) << rows[i].id;
    EXPECT_EQ(all[i].description, String(rows[i].description)) << rows[i].id;
    EXPECT_EQ(all[i].info, 0) << rows[i].id;
    EXPECT_EQ(all[i].diskLevel, 0) << rows[i].id;
  }
  // Only the two shaders get a name, "Surfaces/" plus a string loaded from the plug-in's
  // resources; the description registration's name is not checked.
  EXPECT_EQ(all[0].name, String("Surfaces/") + GeLoadString(452352346));
  EXPECT_EQ(all[1].name, String("Surfaces/") + GeLoadString(452352347));
}

TEST_F(BrindelParameters, EveryParameterIdInitValueAndReadDefaultOfBothShaders)
{
  // The initial value and the read default can differ. Entry 1000 starts as 1001, yet a container
  // without it reads as metric 0. Entry 3001 starts as 1.0, yet an absent size reads as 0.2, which
  // gives an inverse size of 5.
  const Row rows[] = {
    {1000, GeData(LONG(1001)), [](const Read& r) { EXPECT_EQ(r.domain.metric, 0); }},
    {9000, GeData(1.0), nullptr}, // read only with the Minkowski metric: below
    {2000, GeData(LONG(2001)), [](const Read& r) { EXPECT_EQ(r.params.space, 2001); }},
    {3000, GeData(Vec(1, 1, 1)), [](const Read& r) { EXPECT_EQ(r.params.inverseScale, Vec(1, 1, 1)); }},
    {3001, GeData(1.0), [](const Read& r) { EXPECT_DOUBLE_EQ(r.params.inverseSize, 1.0 / 0.2); }},
    {4000, GeData(1.0), [](const Read& r) { EXPECT_EQ(r.params.bumpStrength, 1.0); }},
    {1100, GeData(0.01), [](const Read& r) { EXPECT_EQ(r.params.borderWidth, 0.01); }},
    {1200, GeData(LONG(0)), [](const Read& r) { EXPECT_FALSE(r.params.fractal); }},
    {1300, GeData(2.0), [](const Read& r) { EXPECT_EQ(r.params.lacunarity, 2.0); }},
    {1400, GeData(1.0), [](const Read& r) { EXPECT_EQ(r.params.roughness, 1.0); }},
    {1500, GeData(3.0), [](const Read& r) { EXPECT_EQ(r.params.octaves, 3.0); }},
    {1600, GeData(0.0), [](const Read& r) { EXPECT_EQ(r.params.clipLow, 0.0); }},
    {1700, GeData(1.0), [](const Read& r) { EXPECT_EQ(r.params.clipHigh, 1.0); }},
    {1800, GeData(0.0), [](const Read& r) { EXPECT_EQ(r.params.offset, 0.0); }},
    {1900, GeData(LONG(1901)),
     [](const Read& r) { EXPECT_EQ(Vec(r.params.c1, r.params.c2, r.params.c3), Vec(1, 0, 0)); }},
    {5001, GeData(1.0), nullptr}, // read only for the custom combination: below
    {5002, GeData(0.0), nullptr},
    {5003, GeData(0.0), nullptr},
    {2300, GeData(LONG(1024)), [](const Read& r) { EXPECT_EQ(r.domain.periodX, 1024); }},
    {2400, GeData(LONG(1024)), [](const Read& r) { EXPECT_EQ(r.domain.periodY, 1024); }},
    {2500, GeData(LONG(1024)), [](const Read& r) { EXPECT_EQ(r.domain.periodZ, 1024); }},
    {2600, GeData(LONG(1024)), [](const Read& r) { EXPECT_EQ(r.domain.periodT, 1024); }},
    {3100, GeData(LONG(0)), [](const Read& r) { EXPECT_FALSE(r.params.animate); }},
    {3200, GeData(1.0), [](const Read& r) { EXPECT_EQ(r.params.speed, 1.0); }},
    {3300, GeData(BaseTime()), [](const Read& r) { EXPECT_EQ(r.params.timeOffset, 0.0); }},
    {3400, GeData(Vec(0, 0, 0)), [](const Read& r) { EXPECT_EQ(r.params.velocity, Vec(0, 0, 0)); }},
    {7000, GeData(0.01), [](const Read& r) { EXPECT_EQ(r.params.borderSoftness, 0.01); }},
    {8000, GeData(Vec(0, 0, 0)), [](const Read& r) { EXPECT_EQ(r.params.borderColor, Vec(0, 0, 0)); }},
    {6001, GeData(Vec(0, 0, 0)), [](const Read& r) { EXPECT_EQ(r.params.color1, Vec(0, 0, 0)); }},
    {6002, GeData(Vec(1, 1, 1)), [](const Read& r) { EXPECT_EQ(r.params.color2, Vec(1, 1, 1)); }},
  };
  // Both shader types must start with the same values for every row.
  for (LONG type : {ID_GRADSHADER, ID_SOLIDSHADER})
  {
    BaseShader* sh = BaseShader::Alloc(type);
    ASSERT_NE(sh, nullptr);
    const BaseContainer& bc = *sh->GetDataInstance();
    for (const Row& row : rows)
    {
      GeData stored = bc.GetData(row.id);
      // The type is compared on its own so that a failure shows it; the equality that follows
      // checks the stored value itself.
      EXPECT_EQ(stored.GetType(), row.init.GetType()) << type << " " << row.id;
      EXPECT_TRUE(stored == row.init) << type << " " << row.id;
    }
    BaseShader::Free(sh);
  }
  // A single read of an empty container serves every row's default check.
  const Read empty = ReadFrom(BaseContainer());
  for (const Row& row : rows)
    if (row.expectReadDefault)
    {
      // SCOPED_TRACE adds the row's ID to any failure raised inside the lambda, which cannot
      // report the ID itself.
      SCOPED_TRACE(row.id);
      row.expectReadDefault(empty);
    }
  // The exponent is read for the Minkowski metric alone, 1 when absent; the custom coefficients for the
  // custom combination alone, 1, 0, 0 when absent.
  BaseContainer minkowski;
  // A metric entry of 1004 reads as domain metric 3. With no entry 9000 present, the exponent
  // falls back to 1.
  minkowski.SetLong(1000, 1004);
  const Read m = ReadFrom(minkowski);
  EXPECT_EQ(m.domain.metric, 3);
  EXPECT_EQ(m.domain.exponent, 1.0);
  BaseContainer custom;
  // Combination 1999 takes its coefficients from entries 5001 to 5003; with all three absent they
  // read as 1, 0, 0.
  custom.SetLong(1900, 1999);
  const Read c = ReadFrom(custom);
  EXPECT_EQ(Vec(c.params.c1, c.params.c2, c.params.c3), Vec(1, 0, 0));
}

TEST_F(BrindelParameters, TimeOffsetVelocityAndCustomCoefficientsAreReadFromTheirEntries)
{
  BaseContainer bc;
  // BaseTime(3.0, 2.0) holds 3 over 2, which is read as 1.5 seconds.
  bc.SetTime(3300, BaseTime(3.0, 2.0));
  bc.SetVector(3400, Vec(0.25, -2.0, 7.5));
  bc.SetLong(1900, 1999);
  bc.SetReal(5001, 0.3);
  bc.SetReal(5002, -0.7);
  bc.SetReal(5003, 2.5);
  const Read r = ReadFrom(bc);
  EXPECT_EQ(r.params.timeOffset, 1.5); // seconds: numerator over denominator
  EXPECT_EQ(r.params.velocity, Vec(0.25, -2.0, 7.5));
  EXPECT_EQ(Vec(r.params.c1, r.params.c2, r.params.c3), Vec(0.3, -0.7, 2.5));
  // A table combination ignores the custom entries.
  bc.SetLong(1900, 1904);
  const Read t = ReadFrom(bc);
  EXPECT_EQ(Vec(t.params.c1, t.params.c2, t.params.c3), Vec(-2, 2, 0));
}
