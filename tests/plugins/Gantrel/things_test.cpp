// The things-on-surface shader through its plug-in code: parameter table and registration, cells and tiling,
// positions (random, stratified), the share of cells holding a thing, local coordinates, the alpha sums, blending,
// the repeat of a tiled pattern and the mended faults.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "api.h"
#include "cellpermutation.h"
#include "host_loader.h"
#include "host_shaders.h"
#include "things.h"
#include "thingsparams.h"
#include "host_registry.h"

namespace
{
const LONG kLocalRecorder = 990201;

// Records the local positions it is sampled at (colour samples only); white, alpha 1.
class LocalRecorder : public ShaderData
{
public:
  static NodeData* Alloc() { return gNew LocalRecorder; }
  LONG GetRenderInfo(BaseShader*) override { return SHADERINFO_ALPHA_SUPPORT; }
  Vector Output(BaseShader*, ChannelData* cd) override
  {
    if (!(cd->texflag & TEX_ALPHA))
    {
      std::lock_guard<std::mutex> lock(mutex);
      positions.push_back(cd->p);
    }
    return Vector(1.0);
  }
  static std::mutex mutex;
  static std::vector<Vector> positions;
};
std::mutex LocalRecorder::mutex;
std::vector<Vector> LocalRecorder::positions;

class ThingsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host::plugins::Clear();
    context_.reset(new host::plugins::FolderContext("Gantrel", PLUGHOST_SOURCE_DIR "/plugins/Gantrel"));
    ASSERT_TRUE(PluginMessage(PLUGIN_INIT_SYS_MESSAGE, nullptr));
    ASSERT_TRUE(PluginStart());
    ASSERT_TRUE(RegisterShaderPlugin(kLocalRecorder, String("Recorder"), 0, LocalRecorder::Alloc, String(), 0));
    LocalRecorder::positions.clear();
    sh = BaseShader::Alloc(ID_THINGSSHADER);
    ASSERT_NE(sh, nullptr);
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

  // A sub-shader of the things shader linked in id: the host gradient from colour a to colour b along u, or
  // colour a everywhere with alpha 1 (a step beyond the texture).
  BaseShader* Link(LONG id, const Vector& a, const Vector& b, LONG type = Xgradient, bool constant = true)
  {
    BaseShader* sub = BaseShader::Alloc(type);
    sh->InsertShader(sub, nullptr);
    Bc()->SetLink(id, sub);
    if (type == Xgradient)
    {
      BaseContainer* bc = sub->GetDataInstance();
      bc->SetVector(GRADIENTSHADER_COLOR1, a);
      bc->SetVector(GRADIENTSHADER_COLOR2, b);
      if (constant)
      {
        bc->SetReal(GRADIENTSHADER_START, 2.0);
        bc->SetReal(GRADIENTSHADER_END, 2.0);
      }
    }
    return sub;
  }

  void Start()
  {
    if (started)
      sh->FreeRender();
    ASSERT_EQ(sh->InitRender(irs), INITRENDERRESULT_OK);
    started = true;
  }

  Vector At(Real u, Real v, bool alpha = false)
  {
    ChannelData cd;
    cd.p = Vector(u, v, 0.0);
    cd.d = Vector(1e-4, 1e-4, 0.0);
    cd.texflag = alpha ? TEX_ALPHA : 0;
    return sh->Sample(&cd);
  }

  std::unique_ptr<host::plugins::FolderContext> context_;
  BaseShader* sh = nullptr;
  InitRenderStruct irs;
  bool started = false;
};
} // namespace

TEST_F(ThingsTest, RegistrationAndEveryParameterIdInitValueAndReadDefault)
{
  std::vector<host::plugins::Registration> all = host::plugins::All();
  ASSERT_EQ(all[0].id, 1013018);
  EXPECT_EQ(all[0].kind, host::plugins::Kind::Shader);
  EXPECT_EQ(all[0].name, String("Surfaces/Things on Surface"));
  EXPECT_EQ(all[0].description, String("Xgantrel"));
  EXPECT_EQ(all[0].info, 0);
  EXPECT_EQ(all[0].diskLevel, 0);
  EXPECT_EQ(sh->GetRenderInfo(), SHADERINFO_BUMP_SUPPORT | SHADERINFO_ALPHA_SUPPORT);

  const struct
  {
    LONG id;
    GeData init;
  } rows[] = {{2000, GeData(0.1)},     {3000, GeData(0.5)},     {4000, GeData(0.0)},     {5000, GeData(Vector(0.5))},
              {6000, GeData(LONG(1))}, {7000, GeData(LONG(1))}, {9000, GeData(LONG(0))}, {12000, GeData(LONG(12001))},
              {13000, GeData(1.0)},    {14000, GeData(0.0)},    {15000, GeData(0.0)},    {16000, GeData(0.0)},
              {17000, GeData(0.0)},    {18000, GeData(1.0)},    {19000, GeData(LONG(0))}};
  for (const auto& row : rows)
  {
    GeData stored = Bc()->GetData(row.id);
    EXPECT_EQ(stored.GetType(), row.init.GetType()) << row.id;
    EXPECT_TRUE(stored == row.init) << row.id;
  }
  for (LONG link : {1000, 8000, 10000, 11000})
    EXPECT_EQ(Bc()->GetLink(link, nullptr), nullptr) << link;

  // Read defaults: size 0 (only the background: 0 0 0), aspect 0 (square), seed 913, randomness 1 - 16000.
  Bc()->FlushAll();
  Bc()->SetReal(2000, 0.2);
  Bc()->SetReal(16000, 0.25);
  Start();
  EXPECT_EQ(Data()->ThingSizeX(), 0.2);
  EXPECT_EQ(Data()->ThingSizeY(), 0.2);
  EXPECT_EQ(Data()->TileCountX(), 1024);
  Random rng;
  rng.Init(913u * 913u);
  ULONG scramble = 0;
  for (LONG bit = 0; bit < 32; ++bit)
    scramble |= rng.Get01() > 0.5 ? 1u << bit : 0u;
  EXPECT_EQ(Data()->Scramble(), scramble);
  EXPECT_EQ(At(0.3, 0.4), Vector(0.0)) << "no thing shader: the background, black when absent";
}

TEST_F(ThingsTest, CellsFollowAspectRotationAndTilePeriods)
{
  struct Case
  {
    Real size;
    LONG a, b;
    Real rotation, periodU, periodV;
    Real thingX, thingY, cellX, cellY;
    LONG countX, countY;
  };
  const Real r1 = std::atan(0.5);
  const Case cases[] = {
    {0.3, 1, 1, 0.0, 1.0, 0.0, 0.3, 0.3, 1.0 / 3.0, 0.3, 3, 1024}, // 3 cells of 1/3 per period, V untiled
    {0.3, 1, 1, 0.0, 0.2, 0.1, 0.3, 0.3, 0.3, 0.3, 1, 1},          // a period below one cell: one cell per tile
    {0.4, 2, 1, 0.0, 0.0, 0.0, 0.4, 0.2, 0.4, 0.2, 1024, 1024},
    {0.4, 1, 2, 0.0, 0.0, 0.0, 0.2, 0.4, 0.2, 0.4, 1024, 1024},
    {0.4, 0, 2, 0.0, 0.0, 0.0, 0.4, 0.4, 0.4, 0.4, 1024, 1024}, // aspect 0: square
    {0.4, 2, -1, 0.0, 0.0, 0.0, 0.4, 0.4, 0.4, 0.4, 1024, 1024},
    // Rotation up to 90 degrees: the widest bounding box, at atan(b / a) and atan(a / b).
    {0.4, 2, 1, 3.0, 0.0, 0.0, 0.4, 0.2, std::sin(r1) * 0.2 + std::cos(r1) * 0.4,
     std::cos(std::atan(2.0)) * 0.2 + std::sin(std::atan(2.0)) * 0.4, 1024, 1024},
    {0.4, 2, 1, 0.1, 0.0, 0.0, 0.4, 0.2, std::sin(0.1) * 0.2 + std::cos(0.1) * 0.4,
     std::cos(0.1) * 0.2 + std::sin(0.1) * 0.4, 1024, 1024},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.size + c.a * 10 + c.b * 100 + c.rotation * 1000 + c.periodU);
    Bc()->SetReal(2000, c.size);
    Bc()->SetLong(6000, c.a);
    Bc()->SetLong(7000, c.b);
    Bc()->SetReal(17000, c.rotation);
    Bc()->SetReal(14000, c.periodU);
    Bc()->SetReal(15000, c.periodV);
    Start();
    EXPECT_DOUBLE_EQ(Data()->ThingSizeX(), c.thingX);
    EXPECT_DOUBLE_EQ(Data()->ThingSizeY(), c.thingY);
    EXPECT_DOUBLE_EQ(Data()->CellSizeX(), c.cellX);
    EXPECT_DOUBLE_EQ(Data()->CellSizeY(), c.cellY);
    EXPECT_EQ(Data()->TileCountX(), c.countX);
    EXPECT_EQ(Data()->TileCountY(), c.countY);
  }
  // A period stored as a whole number reads as that number; set back to 0 the axis stops tiling.
  Bc()->SetLong(14000, 1);
  Bc()->SetLong(15000, 1);
  Start();
  EXPECT_EQ(Data()->TileCountX(), 2);
  EXPECT_EQ(Data()->TileCountY(), 4);
  Bc()->SetReal(14000, 0.0);
  Start();
  EXPECT_EQ(Data()->TileCountX(), 1024);
}

TEST_F(ThingsTest, ScrambledSequenceByHand)
{
  EXPECT_EQ(ScrambledSequence(0, 0), 0.0);
  EXPECT_EQ(ScrambledSequence(1, 0), 0.5);
  EXPECT_EQ(ScrambledSequence(2, 0), 0.75);
  EXPECT_EQ(ScrambledSequence(3, 0), 0.25);
  EXPECT_EQ(ScrambledSequence(4, 0), 0.875);
  EXPECT_EQ(ScrambledSequence(0, 0x40000000u), 0.25);
  EXPECT_EQ(ScrambledSequence(1, 0x40000000u), 0.75);
}

TEST_F(ThingsTest, StratifiedThingsLieAtThirdsAcrossAndOnTheScrambledSequenceDown)
{
  // Tiny things (a black size shader scales them to 0.05), opacity 1 from a white mask, three per cell.
  Link(1000, Vector(1.0), Vector(1.0));
  Link(8000, Vector(1.0), Vector(1.0));
  Link(11000, Vector(0.0), Vector(0.0));
  Bc()->SetReal(2000, 0.1);
  Bc()->SetReal(3000, 3.0);
  Bc()->SetReal(18000, 0.0);
  Start();
  const Real cell = 0.1, halfThing = 0.1 * 0.5 * (0.949999988079071 * 0.0 + 0.05000000074505806);
  LONG hits = 0;
  for (LONG c = -3; c < 5; ++c)
    for (LONG i = 0; i < 3; ++i)
    {
      Real tx = (i / 3.0 + 0.5 + c) * cell, ty = (ScrambledSequence(i, Data()->Scramble()) + 0.5 + c) * cell;
      hits += At(tx, ty, true).x == 1.0;
      EXPECT_EQ(At(tx + 2.0 * halfThing, ty, true).x, 0.0);
    }
  EXPECT_EQ(hits, 24);
  Bc()->SetReal(18000, 1.0); // random positions: the thirds are not where things are
  Start();
  hits = 0;
  for (LONG c = -3; c < 5; ++c)
    for (LONG i = 0; i < 3; ++i)
      hits +=
        At((i / 3.0 + 0.5 + c) * cell, (ScrambledSequence(i, Data()->Scramble()) + 0.5 + c) * cell, true).x == 1.0;
  EXPECT_LT(hits, 3);
}

TEST_F(ThingsTest, AThingLiesWhereItsCellSeedPutsItAndCellShadersAreReadAtTheCellCentre)
{
  // One thing per cell of 0.1, as large as its cell. Cell (3, 4)'s generator starts from k * k * 913 + scramble
  // and draws the last-thing chance, the density chance, then x and y.
  Link(1000, Vector(), Vector(), kLocalRecorder);
  Bc()->SetReal(2000, 0.1);
  Bc()->SetReal(3000, 1.0);
  Bc()->SetLong(19000, 77);
  const Real cell = 0.1, cx = 3.0, cy = 4.0;
  struct Row
  {
    const char* what;
    LONG link;       // a gradient along u from black at start to white at end, or none
    Real start, end; // the cell's origin is at u 0.3, its centre at 0.35
    Real size;       // the size shader's value, scaling through the shader's single-precision constants
  } rows[] = {
    {"no cell shaders", 0, 0.0, 0.0, 1.0},
    {"size grey at the centre, black at the origin", 11000, 0.3, 0.4, 0.5},
    {"density white at the centre, black at the origin", 10000, 0.3, 0.34, 1.0},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.what);
    if (r.link)
    {
      BaseShader* gradient = Link(r.link, Vector(0.0), Vector(1.0), Xgradient, false);
      gradient->GetDataInstance()->SetReal(GRADIENTSHADER_START, r.start);
      gradient->GetDataInstance()->SetReal(GRADIENTSHADER_END, r.end);
    }
    Start();
    const ULONG k = (ULONG)cellPermutation[(cellPermutation[(LONG)cy] + (LONG)cx) % kCellPermutationSize];
    Random rng;
    rng.Init(k * k * 913u + Data()->Scramble());
    rng.Get01();
    rng.Get01();
    Real x = rng.Get01(), y = rng.Get01();
    Real tx = (x + 0.5 + cx) * cell, ty = (y + 0.5 + cy) * cell,
         hx = cell * 0.5 * (r.size * 0.949999988079071 + 0.05000000074505806);
    // Three tenths of a half size right of the centre: local x 0.65, local y 0.5 exactly.
    LocalRecorder::positions.clear();
    At(tx + 0.3 * hx, ty);
    bool found = false;
    for (const Vector& q : LocalRecorder::positions)
      if (std::fabs(q.y - 0.5) < 1e-9)
      {
        found = true;
        EXPECT_NEAR(q.x, 0.65, 1e-9);
      }
    EXPECT_TRUE(found);
    if (r.link)
      Bc()->SetLink(r.link, nullptr);
  }
}

TEST_F(ThingsTest, CoveredShareMatchesTheChanceOfAThingPerCell)
{
  // Square things as large as a cell, opacity 1: a point of cell (0, 0) at (x, y) is covered by the thing of
  // neighbour (dx, dy) with chance p times the overlap of its jitter range along each axis, so the covered share is
  // the mean over (x, y) of 1 - product over the four cells (1 - p ax ay): a fine numeric integral.
  Link(1000, Vector(1.0), Vector(1.0));
  Link(8000, Vector(1.0), Vector(1.0));
  Bc()->SetReal(2000, 0.05);
  for (Real p : {0.5, 1.0})
  {
    Bc()->SetReal(3000, p);
    Start();
    Real expected = 0.0;
    const LONG n = 400;
    for (LONG i = 0; i < n; ++i)
      for (LONG j = 0; j < n; ++j)
      {
        Real x = (i + 0.5) / n, y = (j + 0.5) / n, free = 1.0;
        for (Real ax : {1.0 - x, x})
          for (Real ay : {1.0 - y, y})
            free *= 1.0 - p * ax * ay;
        expected += (1.0 - free) / (n * n);
      }
    Real covered = 0.0;
    const LONG m = 300; // samples over 60 x 60 cells
    for (LONG i = 0; i < m; ++i)
      for (LONG j = 0; j < m; ++j)
        covered += At((i + 0.37) * 0.01, (j + 0.61) * 0.01, true).x / (m * m);
    EXPECT_NEAR(covered, expected, 0.02) << p;
  }
}

TEST_F(ThingsTest, ThingShaderSeesLocalCoordinatesZeroToOneWithAndWithoutRotation)
{
  Link(1000, Vector(), Vector(), kLocalRecorder);
  Bc()->SetReal(2000, 0.2);
  Bc()->SetReal(3000, 1.0);
  for (Real rotation : {0.0, 0.7})
  {
    LocalRecorder::positions.clear();
    Bc()->SetReal(17000, rotation);
    Start();
    for (LONG i = 0; i < 200; ++i)
      for (LONG j = 0; j < 200; ++j)
        At(i * 0.005, j * 0.005);
    Real lo = 1.0, hi = 0.0;
    for (const Vector& q : LocalRecorder::positions)
      for (Real c : {q.x, q.y})
      {
        lo = std::fmin(lo, c);
        hi = std::fmax(hi, c);
      }
    ASSERT_GT(LocalRecorder::positions.size(), 100u) << rotation;
    EXPECT_GE(lo, 0.0) << rotation;
    EXPECT_LE(hi, 1.0) << rotation;
    EXPECT_LT(lo, 0.03) << rotation;
    EXPECT_GT(hi, 0.97) << rotation;
  }
}

TEST_F(ThingsTest, AlphaSumsOfOverlappingThingsAndBlendModes)
{
  // Half-opaque things: k things over a point give E_k = E_(k-1) / 2 + 1/4, so 0.25, 0.375, 0.4375 ...
  Link(1000, Vector(1.0), Vector(1.0));
  Link(8000, Vector(1.0), Vector(1.0));
  Bc()->SetReal(2000, 0.1);
  Bc()->SetReal(3000, 2.0);
  Bc()->SetReal(13000, 0.5);
  Start();
  std::vector<Real> sums = {0.0};
  for (LONG k = 1; k < 12; ++k)
    sums.push_back(sums.back() * 0.5 + 0.25);
  bool sawTwo = false;
  for (LONG i = 0; i < 100; ++i)
    for (LONG j = 0; j < 100; ++j)
    {
      Real e = At(i * 0.0101, j * 0.0097, true).x;
      bool known = false;
      for (Real s : sums)
        known = known || std::fabs(e - s) < 1e-12;
      EXPECT_TRUE(known) << e;
      sawTwo = sawTwo || std::fabs(e - 0.375) < 1e-12;
    }
  EXPECT_TRUE(sawTwo);
  Bc()->SetReal(13000, 1.0);
  Start();
  for (LONG i = 0; i < 50; ++i)
  {
    Real e = At(i * 0.0213, 0.31, true).x;
    EXPECT_TRUE(e == 0.0 || e == 1.0) << e;
  }

  // One tiny thing per cell at a known place (randomness 0: x = 0, y = the sequence's first point), half opaque,
  // colour (0.2, 0.4, 0.8) over the background (0.5, 0.25, 1).
  Link(1000, Vector(0.2, 0.4, 0.8), Vector(0.2, 0.4, 0.8));
  Link(11000, Vector(0.0), Vector(0.0));
  Bc()->SetReal(3000, 1.0);
  Bc()->SetReal(18000, 0.0);
  Bc()->SetReal(13000, 0.5);
  Bc()->SetVector(5000, Vector(0.5, 0.25, 1.0));
  const struct
  {
    LONG blend;
    Vector expected;
  } modes[] = {{12001, Vector(0.35, 0.325, 0.9)},
               {12002, Vector(0.25 + 0.05, 0.125 + 0.05, 0.5 + 0.4)},
               {12003, Vector(0.6, 0.45, 1.0)},
               {0, Vector(0.35, 0.325, 0.9)}};
  for (const auto& mode : modes)
  {
    Bc()->SetLong(12000, mode.blend);
    Start();
    Real ty = (ScrambledSequence(0, Data()->Scramble()) + 0.5 + 7) * 0.1;
    Vector got = At((0.5 + 4) * 0.1, ty);
    EXPECT_NEAR(got.x, mode.expected.x, 1e-12) << mode.blend;
    EXPECT_NEAR(got.y, mode.expected.y, 1e-12) << mode.blend;
    EXPECT_NEAR(got.z, mode.expected.z, 1e-12) << mode.blend;
    EXPECT_EQ(At((0.5 + 4) * 0.1 + 0.02, ty), Vector(0.5, 0.25, 1.0)) << "beside the thing: the background";
  }
}

TEST_F(ThingsTest, TilePeriodOneRepeatsEveryUvUnit)
{
  Link(1000, Vector(1.0, 0.2, 0.1), Vector(0.1, 0.3, 1.0), Xgradient, false);
  Bc()->SetReal(2000, 0.3);
  Bc()->SetReal(3000, 1.5);
  Bc()->SetReal(17000, 1.2);
  Bc()->SetReal(14000, 1.0);
  Bc()->SetReal(15000, 1.0);
  Start();
  LONG differs = 0;
  for (LONG i = 0; i < 400; ++i)
  {
    Real u = 0.0123 + i * 0.0317, v = 0.0771 + i * 0.0213;
    Vector here = At(u, v);
    for (const Vector& shift : {Vector(1, 0, 0), Vector(0, 1, 0), Vector(-3, 2, 0)})
      differs += Len(At(u + shift.x, v + shift.y) - here) > 1e-9;
  }
  EXPECT_LE(differs, 3) << "only samples on a thing's very edge may round the other way";
  Bc()->SetReal(14000, 0.0);
  Start();
  differs = 0;
  for (LONG i = 0; i < 400; ++i)
    differs += Len(At(0.0123 + i * 0.0317 + 1.0, 0.05) - At(0.0123 + i * 0.0317, 0.05)) > 1e-9;
  EXPECT_GT(differs, 50);
}

TEST_F(ThingsTest, NoSizeHugeCoordinatesAndHugeCountsStayBounded)
{
  Link(1000, Vector(1.0), Vector(1.0));
  Bc()->SetReal(2000, 0.0);
  Start();
  EXPECT_EQ(At(0.3, 0.3), Vector(0.5)) << "things of no size: the background";
  Bc()->SetReal(2000, 0.1);
  Bc()->SetReal(3000, 1e12); // capped per cell
  Bc()->SetReal(14000, 1e-300);
  Start();
  for (Real u : {0.5, 1e300, -1e300, (Real)HUGE_VAL, (Real)NAN, 4.2e9})
  {
    Vector c = At(u, 0.25);
    EXPECT_TRUE(std::isfinite(c.x) && c.x >= 0.0 && c.x <= 1.0) << u;
  }
  Bc()->SetReal(3000, -5.0); // no things
  Start();
  EXPECT_EQ(At(0.3, 0.3), Vector(0.5));
}
