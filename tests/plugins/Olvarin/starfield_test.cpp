// The star field shader through its plug-in code: parameter table and registration, where stars lie, the fade
// into the statistics, wrapping, seeds, the width scale, the density shader and the mended faults.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "api.h"
#include "api_splinedata.h"
#include "host_loader.h"
#include "host_shaders.h"
#include "starfield.h"
#include "starparams.h"

namespace
{
class StarFieldTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host::plugins::Clear();
    context_.reset(new host::plugins::FolderContext("Olvarin", PLUGHOST_SOURCE_DIR "/plugins/Olvarin"));
    ASSERT_TRUE(PluginMessage(PLUGIN_INIT_SYS_MESSAGE, nullptr));
    ASSERT_TRUE(PluginStart());
    sh = BaseShader::Alloc(ID_STARFIELD);
    ASSERT_NE(sh, nullptr);
    irs.linearWorkflow = TRUE; // no colour conversion: values are the shader's own
  }
  void TearDown() override
  {
    if (started)
      sh->FreeRender();
    BaseShader::Free(sh);
    host::plugins::Clear();
    context_.reset();
  }

  ThingsData* Data() const { return static_cast<ThingsData*>(sh->GetNodeData()); }
  BaseContainer* Bc() const { return sh->GetDataInstance(); }

  void Start()
  {
    if (started)
      sh->FreeRender();
    ASSERT_EQ(sh->InitRender(irs), INITRENDERRESULT_OK);
    started = true;
  }

  // A sample at (u, v) with a footprint made only of the offset.
  Vector At(Real u, Real v, Real footprint = 0.0, VolumeData* vd = nullptr)
  {
    ChannelData cd;
    cd.p = Vector(u, v, 0.0);
    cd.off = footprint;
    cd.vd = vd;
    return sh->Sample(&cd);
  }

  std::unique_ptr<host::plugins::FolderContext> context_;
  BaseShader* sh = nullptr;
  InitRenderStruct irs;
  bool started = false;
};

Real Luma(const Vector& v)
{
  return (v.x + v.y + v.z) / 3.0;
}
} // namespace

TEST_F(StarFieldTest, RegistrationAndEveryParameterIdInitValueAndReadDefault)
{
  std::vector<host::plugins::Registration> all = host::plugins::All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].id, 1025032);
  EXPECT_EQ(all[0].kind, host::plugins::Kind::Shader);
  EXPECT_EQ(all[0].name, String("Surfaces/Star Field"));
  EXPECT_EQ(all[0].description, String("Xolvarinext"));
  EXPECT_EQ(all[0].info, 0);
  EXPECT_EQ(all[0].diskLevel, 0);

  struct Row
  {
    LONG id;
    GeData init; // nil: Init writes nothing
  };
  const Row rows[] = {
    {2000, GeData(3.0)},  {3000, GeData(10.0)},        {16000, GeData(0.0)},        {11000, GeData(1.0)},
    {14000, GeData(1.0)}, {12000, GeData(LONG(1))},    {15000, GeData(LONG(1234))}, {20000, GeData(0.0)},
    {21000, GeData()},    {23000, GeData(LONG(1920))}, {24000, GeData()},           {10000, GeData()},
    {13000, GeData()}};
  for (const Row& row : rows)
  {
    GeData stored = Bc()->GetData(row.id);
    EXPECT_EQ(stored.GetType(), row.init.GetType()) << row.id;
    EXPECT_TRUE(stored == row.init) << row.id;
  }
  // The curves: two smooth knots on the 0..1 range, falling for brightness and size, flat for the hue.
  const struct
  {
    LONG id;
    Real y0, y1;
  } curves[] = {{17000, 1, 0}, {19000, 1, 0}, {18000, 1, 0}, {22000, 1, 1}};
  for (const auto& c : curves)
  {
    const SplineData* curve = static_cast<const SplineData*>(Bc()->GetCustomDataType(c.id, CUSTOMDATATYPE_SPLINE));
    ASSERT_NE(curve, nullptr) << c.id;
    ASSERT_EQ(curve->GetKnotCount(), 2);
    EXPECT_EQ(curve->GetKnot(0)->pos, Vector(0.0, c.y0, 0.0));
    EXPECT_EQ(curve->GetKnot(1)->pos, Vector(1.0, c.y1, 0.0));
    EXPECT_EQ(curve->GetKnot(0)->interpolation, SPLINEKNOT_INTERPOLATION_SMOOTH);
    Real xmin, xmax, xs, ymin, ymax, ys;
    curve->GetRange(&xmin, &xmax, &xs, &ymin, &ymax, &ys);
    EXPECT_EQ(Vector(xmin, xmax, 0), Vector(0, 1, 0));
    EXPECT_EQ(Vector(ymin, ymax, 0), Vector(0, 1, 0));
  }

  // Read defaults: star size 0, cell size 0 (kept above 0), seed 1234, no curves (tables of ones).
  Start();
  EXPECT_EQ(Data()->StarSize(), 3.0);
  EXPECT_DOUBLE_EQ(Data()->CellSize(), 0.01);
  sh->GetDataInstance()->FlushAll();
  Start();
  EXPECT_EQ(Data()->StarSize(), 0.0);
  EXPECT_GT(Data()->CellSize(), 0.0);
  EXPECT_LT(Data()->CellSize(), 1e-6);
  EXPECT_EQ(Data()->BrightnessTable().count, 2);
  Bc()->SetLong(15000, 1234);
  ThingsData* d = Data();
  std::vector<LONG> withDefaultSeed(d->CellHash().data, d->CellHash().data + 4096);
  Bc()->FlushAll();
  Start();
  EXPECT_EQ(std::vector<LONG>(d->CellHash().data, d->CellHash().data + 4096), withDefaultSeed);
}

TEST_F(StarFieldTest, CellHashIsAPermutationMadeFromTheSeed)
{
  Start();
  const DynamicArray<LONG>& h = Data()->CellHash();
  ASSERT_EQ(h.count, 4096);
  std::vector<int> seen(4096, 0);
  for (LONG i = 0; i < 4096; ++i)
    ++seen[(size_t)h[i]];
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 4096);
  // The first swap by hand: the generator seeded 1234 draws w, k = int(w * 4096 * 0.999999).
  Random rng;
  rng.Init(1234);
  LONG k = (LONG)(rng.Get01() * 4096 * 0.999999);
  EXPECT_EQ(h[0], k);

  std::vector<Real> before;
  for (LONG i = 0; i < 200; ++i)
    before.push_back(Luma(At(0.0137 * i, 0.0291 * i, 0.004)));
  Start();
  for (LONG i = 0; i < 200; ++i)
    EXPECT_EQ(Luma(At(0.0137 * i, 0.0291 * i, 0.004)), before[(size_t)i]) << "same seed, same stars";
  Bc()->SetLong(15000, 99);
  Start();
  LONG changed = 0;
  for (LONG i = 0; i < 200; ++i)
    changed += Luma(At(0.0137 * i, 0.0291 * i, 0.004)) != before[(size_t)i];
  EXPECT_GT(changed, 150);
}

TEST_F(StarFieldTest, RegularityOnePutsEveryStarAtItsCellCentre)
{
  // Without footprint a sample sees b * (1 - d^2 / R^2) of the star d away: symmetric around the star and highest
  // on it. The star's radius is at least 1.5e-4, so steps of 5e-5 stay inside it.
  auto symmetricAroundCentres = [&](LONG& peaks) {
    peaks = 0;
    for (LONG c = 0; c < 40; ++c)
    {
      Real u = (c * 7 % 40 + 0.5) * 0.01, v = (c * 13 % 40 + 0.5) * 0.01, e = 5e-5;
      Real centre = Luma(At(u, v));
      Real around[4] = {Luma(At(u + e, v)), Luma(At(u - e, v)), Luma(At(u, v + e)), Luma(At(u, v - e))};
      bool peak = centre > 0.0;
      for (Real a : around)
        peak = peak && a < centre && std::fabs(a - around[0]) < 1e-12 * centre;
      peaks += peak;
    }
  };
  Bc()->SetReal(16000, 1.0);
  Start();
  LONG peaks = 0;
  symmetricAroundCentres(peaks);
  EXPECT_EQ(peaks, 40);
  Bc()->SetReal(16000, 0.0); // jittered: the centres are no longer the stars
  Start();
  symmetricAroundCentres(peaks);
  EXPECT_LT(peaks, 5);
}

TEST_F(StarFieldTest, AFootprintOverManyCellsApproachesTheStatisticalTerm)
{
  Start();
  // Four cells each add S + (term - S) / sqrt(area); with area far above 1 the sum is 4 S = bright / cell^2.
  const Vector expected = Data()->BrightStatistics() * (1.0 / (0.01 * 0.01));
  ASSERT_GT(Luma(expected), 0.0);
  for (Real u : {0.1234, 3.5, -7.25})
  {
    Vector got = At(u, 0.77, 20.0); // 2000 cells wide
    EXPECT_NEAR(Luma(got), Luma(expected), 0.01 * Luma(expected)) << u;
  }
  // A fine footprint is far from it (single stars and black between them).
  EXPECT_GT(std::fabs(Luma(At(0.1234, 0.77, 1e-4)) - Luma(expected)), 0.1 * Luma(expected));
}

TEST_F(StarFieldTest, CellsWrapEvery4096CellsAlsoAtNegativeCoordinates)
{
  Bc()->SetReal(3000, 1000.0); // a cell of one UV unit: 4096 units wrap exactly
  Bc()->SetReal(2000, 2000.0); // stars of radius 0.1 .. 1
  Start();
  LONG lit = 0;
  for (LONG i = 0; i < 50; ++i)
  {
    Real u = 0.37 + i * 0.731, v = 0.11 + i * 0.293;
    Real here = Luma(At(u, v, 0.01));
    lit += here > 0.0;
    EXPECT_NEAR(Luma(At(u + 4096.0, v, 0.01)), here, 1e-9 + 1e-9 * here) << i;
    EXPECT_NEAR(Luma(At(u - 4096.0, v - 8192.0, 0.01)), here, 1e-9 + 1e-9 * here) << i;
    // One cell away is another cell.
  }
  EXPECT_GT(lit, 5);
  EXPECT_NE(Luma(At(0.5, 0.5, 0.3)), Luma(At(-0.5, 0.5, 0.3)));
}

TEST_F(StarFieldTest, ReferenceWidthScalesTheStarSizeOnlyWhenOnAndRendering)
{
  VolumeData vd;
  irs.xres = 3840;
  Bc()->SetBool(24000, TRUE);
  Start(); // a preview (no volume data): unscaled
  EXPECT_EQ(Data()->StarSize(), 3.0);
  irs.vd = &vd;
  Start();
  EXPECT_EQ(Data()->StarSize(), 1.5);
  EXPECT_EQ(Data()->MinimumRadius(), 1.5 * 5e-5);
  Bc()->SetBool(24000, FALSE);
  Start();
  EXPECT_EQ(Data()->StarSize(), 3.0);
}

TEST_F(StarFieldTest, DensityShaderDecidesWhereStarsExistAndEverySampleIsRestored)
{
  BaseShader* density = BaseShader::Alloc(Xgradient);
  ASSERT_NE(density, nullptr);
  sh->InsertShader(density, nullptr);
  Bc()->SetLink(10000, density);
  // Black everywhere: no star exists and the statistical term is weighted by a density of 0.
  density->GetDataInstance()->SetVector(GRADIENTSHADER_COLOR2, Vector(0.0));
  Start();
  VolumeData vd;
  vd.p = Vector(1, 2, 3);
  vd.neighbour[0] = Vector(4, 5, 6);
  for (LONG i = 0; i < 100; ++i)
  {
    ChannelData cd;
    cd.p = Vector(0.0173 * i, 0.0311 * i, 0.5);
    cd.d = Vector(0.001, 0.002, 0.0);
    cd.scale = 1.0;
    cd.off = 0.0005;
    cd.vd = &vd;
    EXPECT_EQ(sh->Sample(&cd), Vector(0.0)) << i;
    EXPECT_EQ(cd.p, Vector(0.0173 * i, 0.0311 * i, 0.5));
    EXPECT_EQ(cd.d, Vector(0.001, 0.002, 0.0));
    EXPECT_EQ(cd.off, 0.0005);
    EXPECT_EQ(cd.scale, 1.0);
    EXPECT_EQ(vd.neighbour[0], Vector(4, 5, 6));
  }
  // White everywhere: every star exists (its existence draw moves the later draws, so stars lie elsewhere than
  // without a density shader), and seen from afar the field is the one without a density shader.
  density->GetDataInstance()->SetVector(GRADIENTSHADER_COLOR1, Vector(1.0));
  density->GetDataInstance()->SetVector(GRADIENTSHADER_COLOR2, Vector(1.0));
  Start();
  std::vector<Real> white;
  for (LONG i = 0; i < 20; ++i)
    white.push_back(Luma(At(0.173 * i, 0.311 * i, 2000.0)));
  Bc()->SetLink(10000, nullptr);
  Start();
  for (LONG i = 0; i < 20; ++i)
    EXPECT_NEAR(Luma(At(0.173 * i, 0.311 * i, 2000.0)), white[(size_t)i], 1e-6 * white[(size_t)i]) << i;
}

TEST_F(StarFieldTest, ZeroSizesHugeCoordinatesAndMissingVolumeDataGiveFiniteColours)
{
  BaseShader* density = BaseShader::Alloc(Xgradient);
  sh->InsertShader(density, nullptr);
  Bc()->SetLink(10000, density);
  Bc()->SetReal(2000, 0.0); // stars without size seen without footprint: 0 / 0 before
  Bc()->SetReal(3000, 0.0); // no cell size: kept above 0
  Start();
  for (Real u : {0.0, 0.5, 1e300, -1e300, 1e18, (Real)HUGE_VAL, -(Real)HUGE_VAL, (Real)NAN})
  {
    Vector c = At(u, 0.25); // no volume data with a density shader
    EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z)) << u;
  }
  Bc()->SetReal(3000, 10.0);
  Start();
  for (Real u : {1e300, -1e18, 4.2e9})
  {
    Vector c = At(u, u, 0.001);
    EXPECT_TRUE(std::isfinite(c.x)) << u;
  }
}

TEST_F(StarFieldTest, ColourStarsMixCoreAndRimByHue)
{
  Bc()->SetReal(20000, 1.0);
  Bc()->SetReal(21000, 0.5);
  Start();
  // Hue 0 (red): core = 1 + (rgb - 1) * 0.5 = (1, 0.5, 0.5); rim = grey + (rgb - grey) * 1 = rgb.
  StarColours c = Data()->StarColour(0.0);
  EXPECT_EQ(c.core, Vector(1.0, 0.5, 0.5));
  EXPECT_EQ(c.rim, Vector(1.0, 0.0, 0.0));
  Bc()->SetReal(20000, 0.0);
  Start();
  c = Data()->StarColour(1.0 / 3.0); // green, rim fully grey
  EXPECT_NEAR(c.rim.x, 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(c.rim.y, 1.0 / 3.0, 1e-12);
}
