// The star field shader through its plug-in code: parameter table and registration, where stars lie, the fade
// into the statistics, wrapping, seeds, the width scale, the density shader and the mended faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "api.h"
#include "api_splinedata.h"
#include "host_loader.h"
#include "host_shaders.h"
#include "starfield.h"
#include "starparams.h"
#include "host_registry.h"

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

// The shader's output written out step by step from its description, for the default curves without linked
// shaders and with colour on: cell seeds from the hash, the draws o, t, s, y1, x1 and the hue in that order,
// cells shrunk along the longer texture axis, the footprint scale * max(d.x, d.y) + offset.
struct StarFieldOracle
{
  const ThingsData* data;
  StarDistributionTable brightness, size, hue;
  Real cell;

  StarFieldOracle(const ThingsData* d, const BaseContainer& bc, Real cellSize) : data(d), cell(cellSize)
  {
    auto curve = [&](LONG id) {
      return static_cast<const SplineData*>(bc.GetCustomDataType(id, CUSTOMDATATYPE_SPLINE));
    };
    BuildStarDistribution(curve(17000), brightness);
    BuildStarDistribution(curve(18000), size);
    BuildStarDistribution(curve(22000), hue);
  }

  static LONG Wrap(Real c)
  {
    LONG w = (LONG)std::fmod(c, 4096.0);
    return w < 0 ? w + 4096 : w;
  }

  struct Star
  {
    Real o, t, radius, x, y, hueDraw;
  };
  Star StarOf(Real cellX, Real cellY, Real sx, Real sy) const
  {
    const LONG* h = data->CellHash().data;
    Random rng;
    rng.Init((ULONG)h[(Wrap(cellX) + h[Wrap(cellY)]) % 4096] * 913u);
    Star star;
    star.o = rng.Get01();
    star.t = rng.Get01();
    rng.Get01(); // s: the size follows the brightness draw t
    Real rMin = data->MinimumRadius();
    star.radius = rMin + 9.0 * rMin * LookUpStar(size, star.t);
    Real y1 = rng.Get01(), x1 = rng.Get01();
    star.x = cellX * cell + (x1 + 0.5) * sx;
    star.y = cellY * cell + (y1 + 0.5) * sy;
    star.hueDraw = rng.Get01();
    return star;
  }

  Vector Output(const Vector& p, const Vector& d, Real scale, Real off, Real sx, Real sy) const
  {
    Real f = scale * std::max(d.x, d.y) + off, F2 = f * f;
    Real area = F2 * 3.14 / (cell * cell), m = F2 / (sx * sx + sy * sy + F2);
    Real cx = std::floor(p.x / cell), cy = std::floor(p.y / cell);
    Vector result;
    const Real offsets[4][2] = {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}};
    for (const auto& o : offsets)
    {
      Star star = StarOf(cx + o[0], cy + o[1], sx, sy);
      Real R2 = star.radius * star.radius, q = R2 / (R2 + F2);
      Real A = ((p.x - star.x) * (p.x - star.x) + (p.y - star.y) * (p.y - star.y)) / (R2 + F2);
      if (!(A <= 1.0 || m >= 1e-4))
        continue;
      Real b = LookUpStar(brightness, star.o), e = 1.0 - std::min(1.0, A);
      StarColours c = data->StarColour(LookUpStar(hue, star.hueDraw));
      Vector meanColour = c.core * 0.25 + c.rim * 0.1;
      Vector starTerm = (c.rim + (c.core - c.rim) * (e * e * e)) * (b * q * e);
      Vector term = starTerm + (meanColour * (b * 3.14 * R2 / (cell * cell)) - starTerm) * m;
      Vector S = data->BrightStatistics() * (1.0 / (cell * cell) * 0.25);
      result += S + (term - S) / std::sqrt(std::max(area, 1.0));
    }
    return result;
  }
};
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

TEST_F(StarFieldTest, OutputNearStarsOfANonSquarePictureWithColourMatchesItsDescription)
{
  Bc()->SetReal(20000, 0.6);
  Bc()->SetReal(21000, 0.8);
  Start();
  StarFieldOracle oracle(Data(), *Bc(), 0.01);
  // A texture twice as long in U as in V: cells half as wide. The footprint's larger delta is its V one.
  TexData tex;
  tex.lenx = 2.0;
  tex.leny = 1.0;
  VolumeData vd;
  vd.tex = &tex;
  const Real sx = 0.005, sy = 0.01;
  const Vector d(2e-4, 5e-4, 0.0);
  struct Row
  {
    Real cellX, cellY;  // the star sampled
    Real along, across; // where, in star radii (with the footprint) from its centre
  } rows[] = {{3, 7, 0.0, 0.0},   {3, 7, 0.4, -0.3},     {10, 2, -0.6, 0.2}, {-4, 5, 0.1, 0.7},
              {25, -9, 0.5, 0.5}, {-13, -2, -0.2, -0.5}, {40, 40, 0.9, 0.0}};
  LONG lit = 0;
  for (const Row& r : rows)
  {
    StarFieldOracle::Star star = oracle.StarOf(r.cellX, r.cellY, sx, sy);
    Real f = 6e-4, reach = std::sqrt(star.radius * star.radius + f * f);
    ChannelData cd;
    cd.p = Vector(star.x + r.along * reach, star.y + r.across * reach, 0.0);
    cd.d = d;
    cd.scale = 1.0;
    cd.off = 1e-4;
    cd.vd = &vd;
    Vector expected = oracle.Output(cd.p, d, 1.0, 1e-4, sx, sy);
    Vector got = sh->Sample(&cd);
    EXPECT_NEAR(Len(got - expected), 0.0, 1e-12 * Len(expected)) << r.cellX << ", " << r.cellY;
    lit += Luma(expected) > 2.0 * Luma(oracle.Output(cd.p + Vector(0.5 * sx, 0.5 * sy, 0.0), d, 1.0, 1e-4, sx, sy));
  }
  EXPECT_GE(lit, 5); // the samples see their stars, not only the mean of the field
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
