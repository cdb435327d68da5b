// Per-sample work of the cellular shaders: mapping samples into cell space, bump offsets, clipping, the
// octave sums and the octave weights.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "api_random.h"
#include "cellsample.h"

namespace
{
// A stand-in search that records where it was asked and answers from a script of F1 values.
struct ScriptedSearch
{
  static std::vector<Vector> points;
  static std::vector<Real> times;
  static void Search(const Vector& p, Real time, const CellDomain&, WorleyFeatures& f)
  {
    Real v = 0.1 * (Real)(points.size() + 1); // 0.1, 0.2, 0.3, ...
    points.push_back(p);
    times.push_back(time);
    f.F1 = v;
    f.F2 = v + 0.5;
    f.F3 = v + 0.7;
    f.id1 = v;
  }
  static void Reset()
  {
    points.clear();
    times.clear();
  }
};
std::vector<Vector> ScriptedSearch::points;
std::vector<Real> ScriptedSearch::times;

void ExpectVectorNear(const Vector& a, const Vector& b, Real tol, const char* what)
{
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

Matrix Scale(Real s, const Vector& off = Vector())
{
  return Matrix(off, Vector(s, 0, 0), Vector(0, s, 0), Vector(0, 0, s));
}
} // namespace

TEST(MapSamplePoint, SpaceFactorsAndFallbackToUvw)
{
  // Channel position (1, 2, 0) and surface position (2, 0, 4); the texture scales by 1/3 into texture space,
  // the object sits at (1, 1, 1) so object space subtracts it.
  TexData tex;
  tex.m = Scale(3.0);
  tex.im = !tex.m;
  RayObject obj;
  obj.mg = Scale(1.0, Vector(1, 1, 1));
  VolumeData vd;
  vd.p = Vector(2, 0, 4);
  vd.neighbour[0] = vd.p + Vector(0.3, 0, 0);
  vd.neighbour[1] = vd.p + Vector(0, 0.6, 0);
  vd.neighbour[2] = vd.p + Vector(0, 0, 0.9);
  struct Case
  {
    LONG space;
    bool withVolume, withTexture, withObject;
    Vector point;    // expected cell-space point at size 1, scale 1
    Real footprintX; // expected first footprint component
  };
  const Case cases[] = {
    {CELL_SPACE_UVW, true, true, true, Vector(10.5, 21.0, 0.0), 10.5 * 0.01},
    {CELL_SPACE_TEXTURE, true, true, true, Vector(2.0 / 3.0, 0.0, 4.0 / 3.0) * 7.0, 0.1 * 7.0},
    {CELL_SPACE_TEXTURE, true, false, true, Vector(10.5, 21.0, 0.0), 10.5 * 0.01},
    {CELL_SPACE_TEXTURE, false, true, true, Vector(10.5, 21.0, 0.0), 10.5 * 0.01},
    {CELL_SPACE_OBJECT, true, true, true, Vector(1, -1, 3) * 0.07, 0.3 * 0.07},
    {CELL_SPACE_OBJECT, true, true, false, Vector(10.5, 21.0, 0.0), 10.5 * 0.01},
    {CELL_SPACE_WORLD, true, false, false, Vector(2, 0, 4) * 0.07, 0.3 * 0.07},
    {CELL_SPACE_WORLD, false, false, false, Vector(10.5, 21.0, 0.0), 10.5 * 0.01},
    {2077, true, false, false, Vector(2, 0, 4), 0.3},            // unknown: world with factor 1
    {2077, false, false, false, Vector(10.5, 21.0, 0.0), 0.105}, // without volume data still UVW
  };
  for (const Case& c : cases)
  {
    vd.tex = c.withTexture ? &tex : nullptr;
    vd.op = c.withObject ? &obj : nullptr;
    ChannelData cd;
    cd.p = Vector(1, 2, 0);
    cd.d = Vector(0.01, 0.02, 0);
    cd.vd = c.withVolume ? &vd : nullptr;
    CellNoiseParams params;
    params.space = c.space;
    CellSample s;
    MapSamplePoint(params, &cd, s);
    ExpectVectorNear(s.point, c.point, 1e-12, "point");
    EXPECT_NEAR(s.footprint.x, c.footprintX, 1e-12) << c.space;
  }
}

// An object flattened along y: the surface point's object coordinates along the axes it keeps and 0 along the
// lost one (the inverse of a singular matrix, the identity, would take the world point as it stands).
TEST(MapSamplePoint, ObjectSpaceOfAFlattenedObject)
{
  RayObject obj;
  obj.mg = Matrix(Vector(1, 1, 1), Vector(2, 0, 0), Vector(0, 0, 0), Vector(0, 0, 1));
  VolumeData vd;
  vd.p = Vector(2, 0, 4);
  vd.neighbour[0] = vd.p + Vector(0.3, 0, 0);
  vd.neighbour[1] = vd.p + Vector(0, 0.6, 0);
  vd.neighbour[2] = vd.p + Vector(0, 0, 0.9);
  vd.op = &obj;
  ChannelData cd;
  cd.vd = &vd;
  CellNoiseParams params;
  params.space = CELL_SPACE_OBJECT;
  CellSample s;
  MapSamplePoint(params, &cd, s);
  ExpectVectorNear(s.point, Vector(0.5, 0, 3) * 0.07, 1e-12, "point");
  ExpectVectorNear(s.footprint, Vector(0.15, 0, 0.9) * 0.07, 1e-12, "footprint");
}

TEST(MapSamplePoint, ScaleSizeVelocityAndTime)
{
  ChannelData cd;
  cd.p = Vector(1, 2, 3);
  cd.t = 2.0;
  CellNoiseParams params;
  params.space = CELL_SPACE_UVW;
  params.inverseScale = Vector(1.0, 0.5, 0.25);
  params.inverseSize = 1.0 / 0.2;
  params.velocity = Vector(0.5, 0, 0);
  params.speed = 3.0;
  params.timeOffset = 0.25;
  params.bumpStrength = 2.0;
  CellSample s;
  MapSamplePoint(params, &cd, s);
  // (1 - 0.5 * 2, 2, 3) scaled by (1, 0.5, 0.25), times 10.5 / 0.2.
  ExpectVectorNear(s.point, Vector(0.0, 1.0, 0.75) * 52.5, 1e-9, "point");
  EXPECT_DOUBLE_EQ(s.bumpScale, 0.12);
  EXPECT_EQ(s.time, 0.0); // animation off
  params.animate = TRUE;
  MapSamplePoint(params, &cd, s);
  EXPECT_DOUBLE_EQ(s.time, 6.25);
}

TEST(ApplyBumpOffset, MovesAlongTheDirectionTheFlagPicks)
{
  VolumeData vd;
  vd.bumpu = Vector(0, 0, 5); // normalised by MapSamplePoint
  vd.bumpv = Vector(0, -2, 0);
  vd.p = Vector(1, 1, 1);
  vd.neighbour[0] = vd.neighbour[1] = vd.neighbour[2] = vd.p;
  struct Case
  {
    LONG texflag;
    bool withVolume;
    Vector move;
  };
  const Case cases[] = {
    {0x180, true, Vector(0, 0, -1)}, {0x190, true, Vector(0, 0, 1)}, {0x1A0, true, Vector(0, 1, 0)},
    {0x1B0, true, Vector(0, -1, 0)}, {0x000, true, Vector()},        {0x150, true, Vector()},
    {0x190, false, Vector()},        {0x19F, true, Vector(0, 0, 1)},
  };
  for (const Case& c : cases)
  {
    ChannelData cd;
    cd.vd = c.withVolume ? &vd : nullptr;
    cd.texflag = c.texflag;
    CellNoiseParams params;
    params.space = CELL_SPACE_WORLD;
    params.inverseSize = 1.0 / 0.07; // cell space equals world space
    CellSample s;
    MapSamplePoint(params, &cd, s);
    Vector before = s.point;
    ApplyBumpOffset(&cd, 0.25, s);
    ExpectVectorNear(s.point - before, c.move * 0.25, 1e-12, "bump move");
  }
}

TEST(CellOctaveValue, ClipRangeHardStepAndOffset)
{
  struct Case
  {
    Real low, high, offset, x, expected;
  };
  const Case cases[] = {
    {0.0, 1.0, 0.0, 0.25, 0.25}, {0.2, 0.6, 0.0, 0.5, 0.75},  {0.2, 0.6, 0.0, 0.9, 1.0}, {0.2, 0.6, 0.0, -1.0, 0.0},
    {0.6, 0.2, 0.0, 0.5, 0.25},  {0.4, 0.4, 0.0, 0.39, 0.0},  {0.4, 0.4, 0.0, 0.4, 1.0}, {0.0, 1.0, 0.5, 0.75, 1.0},
    {0.0, 1.0, -0.5, 0.25, 0.0}, {0.0, 1.0, 0.25, 0.25, 0.5},
  };
  for (const Case& c : cases)
  {
    CellNoiseParams params;
    params.clipLow = c.low;
    params.clipHigh = c.high;
    params.offset = c.offset;
    EXPECT_DOUBLE_EQ(CellOctaveValue(params, c.x), c.expected) << c.low << " " << c.high << " " << c.x;
  }
}

TEST(SmoothFade, EdgesAndMiddle)
{
  EXPECT_EQ(SmoothFade(0.049, 0.05, 3.0), 0.0);
  EXPECT_EQ(SmoothFade(3.0, 0.05, 3.0), 1.0);
  EXPECT_DOUBLE_EQ(SmoothFade(1.525, 0.05, 3.0), 0.5);
  EXPECT_DOUBLE_EQ(SmoothFade(0.05 + 2.95 * 0.25, 0.05, 3.0), 0.15625);
}

TEST(GradOctaveSum, FractionalOctavesWeighAsTold)
{
  CellDomain domain;
  CellNoiseParams params;
  params.fractal = TRUE;
  params.lacunarity = 2.0;
  params.roughness = 1.0;
  ComputeOctaveWeights(params); // 1, 1/2, 1/4, 1/8, ...
  const Vector x(0.5, 1.5, 2.5);
  // Scripted F1 = 0.1, 0.2, 0.3, 0.4 for the successive searches; value = F1 with the default clip 0..1.
  struct Case
  {
    Real octaves;
    Real footprint;
    size_t searches;
    Real expected;
  };
  const Case cases[] = {
    {3.5, 0.0, 4, (0.1 + 0.5 * 0.2 + 0.25 * 0.3 + 0.125 * 0.5 * 0.4) / (1 + 0.5 + 0.25 + 0.0625)},
    {3.0, 0.0, 3, (0.1 + 0.5 * 0.2 + 0.25 * 0.3) / 1.75},
    {1.0, 0.0, 1, 0.1},
    {0.5, 0.0, 2, (0.1 + 0.5 * 0.5 * 0.2) / 1.25},
    // b = 2 * 0.125 = 0.25: octave 1 at E = 0.5 keeps half its weight, octave 2 (E = 1) stops the sum.
    {3.5, 0.125, 2, (0.1 + 0.5 * 0.5 * 0.2) / 1.25},
    // A footprint of half a cell: E = 2 at once, only the first octave.
    {3.5, 0.5, 1, 0.1},
    // A partial octave counts only above a thousandth of an octave.
    {3.0009, 0.0, 3, (0.1 + 0.5 * 0.2 + 0.25 * 0.3) / 1.75},
    {3.0011, 0.0, 4, (0.1 + 0.5 * 0.2 + 0.25 * 0.3 + 0.125 * (3.0011 - 3.0) * 0.4) / (1.75 + 0.125 * (3.0011 - 3.0))},
  };
  for (const Case& c : cases)
  {
    params.octaves = c.octaves;
    ScriptedSearch::Reset();
    Real v = GradOctaveSum(params, domain, ScriptedSearch::Search, x, Vector(c.footprint, -c.footprint, 0), 0.75);
    EXPECT_NEAR(v, c.expected, 1e-15) << "octaves " << c.octaves << " footprint " << c.footprint;
    ASSERT_EQ(ScriptedSearch::points.size(), c.searches);
    for (Real t : ScriptedSearch::times)
      EXPECT_EQ(t, 0.75);
  }
  // The octave points follow the host generator from its default state: q = (t x + r3, t y + r2, t z + r1).
  params.octaves = 3.0;
  ScriptedSearch::Reset();
  GradOctaveSum(params, domain, ScriptedSearch::Search, x, Vector(), 0.0);
  Random rng;
  Real r1 = rng.Get01(), r2 = rng.Get01(), r3 = rng.Get01();
  ExpectVectorNear(ScriptedSearch::points[0], x, 0.0, "octave 0");
  ExpectVectorNear(ScriptedSearch::points[1], Vector(2 * x.x + r3, 2 * x.y + r2, 2 * x.z + r1), 0.0, "octave 1");
  r1 = rng.Get01(), r2 = rng.Get01(), r3 = rng.Get01();
  ExpectVectorNear(ScriptedSearch::points[2], Vector(4 * x.x + r3, 4 * x.y + r2, 4 * x.z + r1), 0.0, "octave 2");
  // Fractal off: one search, whatever the octave count.
  params.fractal = FALSE;
  params.octaves = 7.5;
  ScriptedSearch::Reset();
  EXPECT_DOUBLE_EQ(GradOctaveSum(params, domain, ScriptedSearch::Search, x, Vector(), 0.0), 0.1);
  EXPECT_EQ(ScriptedSearch::points.size(), 1u);
}

TEST(GradOctaveSum, CoefficientsCombineTheDistances)
{
  CellDomain domain;
  CellNoiseParams params;
  params.clipLow = -10.0;
  params.clipHigh = 10.0;
  struct Case
  {
    LONG combination;
    Real expected; // of F1 = 0.1, F2 = 0.6, F3 = 0.8 through the clip -10..10
  };
  const Case cases[] = {{1901, 0.1},  {1902, 0.6},  {1903, 0.8},
                        {1904, 1.0},  {1905, 0.4},  {1906, 1.4},
                        {1907, 0.35}, {1908, 0.45}, {1909, 0.17 - 0.18 - 0.24 + 0.0},
                        {1910, 0.4},  {42, 0.1}};
  for (const Case& c : cases)
  {
    ASSERT_TRUE(CombinationCoefficients(c.combination, params.c1, params.c2, params.c3));
    ScriptedSearch::Reset();
    Real v = GradOctaveSum(params, domain, ScriptedSearch::Search, Vector(), Vector(), 0.0);
    EXPECT_NEAR(v, (c.expected + 10.0) / 20.0, 1e-12) << c.combination;
  }
  Real a = 9, b = 9, d = 9;
  EXPECT_FALSE(CombinationCoefficients(1999, a, b, d));
  EXPECT_EQ(a + b + d, 27); // custom leaves the coefficients to the container
}

TEST(SolidOctaveSum, BorderFactorAndFirstOctaveInsideTheBorder)
{
  CellDomain domain;
  CellNoiseParams params;
  // Scripted F2 - F1 = 0.5 always.
  struct Case
  {
    Real width, softness, footprint;
    Real border;
  };
  const Case cases[] = {
    {0.6, 0.0, 0.0, 1.0},    // hard border: gap below width
    {0.4, 0.0, 0.0, 0.0},    // hard border: gap above width
    {0.4, 0.2, 0.0, 0.5},    // soft: o = (0.5 - 0.4) / 0.2
    {0.4, 0.2, 0.25, 0.375}, // faded by 1 - footprint
    {0.6, 0.0, 2.0, 0.0},    // footprint beyond one cell: no border
  };
  for (const Case& c : cases)
  {
    params.borderWidth = c.width;
    params.borderSoftness = c.softness;
    Real border = -1;
    ScriptedSearch::Reset();
    Real v = SolidOctaveSum(params, domain, ScriptedSearch::Search, Vector(), Vector(0, c.footprint, 0), 0.0, border);
    EXPECT_DOUBLE_EQ(border, c.border) << c.width << " " << c.softness << " " << c.footprint;
    EXPECT_DOUBLE_EQ(v, 0.1); // id1 of the first search
  }
  // Fractal: inside a hard border only the first octave; outside, the further octaves join.
  params.fractal = TRUE;
  params.octaves = 3.0;
  params.borderSoftness = 0.0;
  params.borderWidth = 0.6;
  Real border;
  ScriptedSearch::Reset();
  EXPECT_DOUBLE_EQ(SolidOctaveSum(params, domain, ScriptedSearch::Search, Vector(), Vector(), 0.0, border), 0.1);
  EXPECT_EQ(ScriptedSearch::points.size(), 1u);
  params.borderWidth = 0.4;
  ScriptedSearch::Reset();
  Real v = SolidOctaveSum(params, domain, ScriptedSearch::Search, Vector(), Vector(), 0.0, border);
  EXPECT_EQ(ScriptedSearch::points.size(), 3u);
  EXPECT_NEAR(v, (0.1 + 0.5 * 0.2 + 0.25 * 0.3) / 1.75, 1e-15);
}

TEST(CellParams, ClampsKeepTheAlgorithmDefined)
{
  EXPECT_EQ(ClampCellPeriod(0), 1);
  EXPECT_EQ(ClampCellPeriod(-5), 1);
  EXPECT_EQ(ClampCellPeriod(1025), 1024);
  EXPECT_EQ(ClampCellPeriod(17), 17);
  EXPECT_EQ(ClampOctaves(20.0), 19.0);
  EXPECT_EQ(ClampOctaves(1e30), 19.0);
  EXPECT_EQ(ClampOctaves(19.75), 19.75);
  EXPECT_EQ(ClampOctaves(-2.0), 0.0);
  EXPECT_EQ(ClampOctaves(NAN), 0.0);
  EXPECT_GT(ClampLacunarity(0.0), 0.0);
  EXPECT_GT(ClampLacunarity(-3.0), 0.0);
  EXPECT_EQ(ClampLacunarity(2.5), 2.5);
  EXPECT_GT(ClampMinkowskiExponent(0.0), 0.0);
  EXPECT_EQ(ClampMinkowskiExponent(2.0), 2.0);
  EXPECT_NE(ClampDivisor(0.0), 0.0);
  EXPECT_LT(ClampDivisor(-0.0000000001), 0.0);
  EXPECT_EQ(ClampDivisor(0.2), 0.2);
  EXPECT_EQ(ClampDivisor(INFINITY), 1.0);
  // Weights stay finite for any roughness.
  CellNoiseParams params;
  params.lacunarity = ClampLacunarity(0.0);
  for (Real h : {-1000.0, 1000.0, (Real)NAN})
  {
    params.roughness = h;
    ComputeOctaveWeights(params);
    for (Real w : params.weights)
      EXPECT_TRUE(std::isfinite(w)) << h;
  }
}

TEST(CellParams, OctaveWeightsKeepTheirValueWheneverTheSumsStayFinite)
{
  // Lacunarity 0.01 and roughness 5 lie within the description's ranges: w[i] = 10^(10 i), up to 1e190.
  CellNoiseParams params;
  params.lacunarity = 0.01;
  params.roughness = 5.0;
  ComputeOctaveWeights(params);
  for (LONG i = 0; i < kCellOctaveWeightCount; ++i)
    EXPECT_NEAR(params.weights[i] / std::pow(10.0, 10.0 * i), 1.0, 1e-12) << i;
  // Beyond them a weight would overflow: capped so that the sum of all of them stays finite.
  params.roughness = 200.0;
  ComputeOctaveWeights(params);
  Real sum = 0.0;
  for (LONG i = 0; i < kCellOctaveWeightCount; ++i)
  {
    EXPECT_TRUE(std::isfinite(params.weights[i])) << i;
    sum += params.weights[i];
  }
  EXPECT_TRUE(std::isfinite(sum));
  EXPECT_GT(params.weights[kCellOctaveWeightCount - 1], 1e300);
}
