// The host noise library: ranges, seeds, octaves with a fractional last one, absolute mode, time, the ridged
// multifractal, the type table and the menu.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "api.h"
#include "host_memory.h"

namespace
{
struct NoiseDeleter
{
  void operator()(HostNoise* n) const { HostNoise::Free(n); }
};
using NoisePtr = std::unique_ptr<HostNoise, NoiseDeleter>;

// Gives an empty pointer if Alloc fails, which the first test asserts against.
NoisePtr Make(LONG seed)
{
  return NoisePtr(HostNoise::Alloc(seed));
}

std::vector<Vector> SamplePoints(LONG count)
{
  // The generator is seeded with 7 on each call, so every test gets the same points for the same
  // count.
  Random rng;
  rng.Init(7);
  std::vector<Vector> points;
  for (LONG i = 0; i < count; ++i)
    points.push_back(Vector(rng.Get11() * 20.0, rng.Get11() * 20.0, rng.Get11() * 20.0));
  return points;
}

struct Stats
{
  // The extreme start values let the first sample replace both bounds.
  Real min = 1e300, max = -1e300, mean = 0.0;
};

// Takes 4000 fixed samples at 3 octaves and returns the lowest, highest and mean value.
Stats Measure(const HostNoise& n, LONG type, Bool absolute, Real t = 0.0)
{
  Stats s;
  std::vector<Vector> points = SamplePoints(4000);
  for (const Vector& p : points)
  {
    Real v = n.Noise(type, 0, p, t, 3.0, absolute);
    s.min = std::min(s.min, v);
    s.max = std::max(s.max, v);
    s.mean += v;
  }
  s.mean /= (Real)points.size();
  return s;
}

// The types that the absolute flag folds; kAllTypes adds the two that it leaves alone.
const LONG kSignedTypes[] = {NOISE_GRADIENT, NOISE_VALUE, NOISE_CELLS, NOISE_FBM};
const LONG kAllTypes[] = {NOISE_GRADIENT, NOISE_VALUE, NOISE_CELLS, NOISE_FBM, NOISE_BILLOW, NOISE_TURBULENCE};
} // namespace

TEST(Noise, EveryTypeStaysInTheUnitRangeAndVaries)
{
  NoisePtr n = Make(12345);
  ASSERT_TRUE(n);
  for (LONG type : kAllTypes)
  {
    for (Bool absolute : {FALSE, TRUE})
    {
      Stats s = Measure(*n, type, absolute);
      SCOPED_TRACE(testing::Message() << "type " << type << " absolute " << absolute);
      EXPECT_GE(s.min, 0.0);
      EXPECT_LE(s.max, 1.0);
      // A spread of more than 0.4 across 4000 points rules out a type that is stuck near one
      // value.
      EXPECT_GT(s.max - s.min, 0.4);
    }
  }
}

TEST(Noise, SignedTypesAreCentredOnOneHalf)
{
  NoisePtr n = Make(3);
  for (LONG type : kSignedTypes)
  {
    Stats s = Measure(*n, type, FALSE);
    EXPECT_NEAR(s.mean, 0.5, 0.05) << "type " << type;
  }
}

TEST(Noise, AbsoluteFoldsSignedTypesOnly)
{
  NoisePtr n = Make(99);
  for (const Vector& p : SamplePoints(200))
  {
    for (LONG type : kAllTypes)
    {
      Real plain = n->Noise(type, 0, p, 0.3, 2.5, FALSE);
      Real folded = n->Noise(type, 0, p, 0.3, 2.5, TRUE);
      if (HostNoise::HasAbsolute(type))
        EXPECT_NEAR(folded, std::fabs(2.0 * plain - 1.0), 1e-12) << type;
      else
        EXPECT_EQ(folded, plain) << type;
    }
  }
}

TEST(Noise, TheSameSeedGivesTheSameFieldAndAnotherSeedAnother)
{
  NoisePtr a = Make(12345), b = Make(12345), c = Make(12346);
  LONG differing = 0;
  for (const Vector& p : SamplePoints(100))
    for (LONG type : kAllTypes)
    {
      EXPECT_EQ(a->Noise(type, 0, p, 1.7, 3.0), b->Noise(type, 0, p, 1.7, 3.0));
      if (a->Noise(type, 0, p, 1.7, 3.0) != c->Noise(type, 0, p, 1.7, 3.0))
        ++differing;
    }
  // 100 points times 6 types make 600 comparisons, and more than 550 must differ between seeds
  // 12345 and 12346.
  EXPECT_GT(differing, 550);
}

// Values of this build, pinned so that a change of the field (hash, permutation, library) shows.
TEST(Noise, FieldIsPinned)
{
  NoisePtr n = Make(12345);
  Vector p(0.3, 1.7, -2.2);
  EXPECT_NEAR(n->Noise(NOISE_GRADIENT, 0, p, 0.0, 3.0), 0.66181478813917116, 1e-12);
  EXPECT_NEAR(n->Noise(NOISE_VALUE, 0, p, 0.0, 3.0), 0.36092394471534783, 1e-12);
  EXPECT_NEAR(n->Noise(NOISE_CELLS, 0, p, 0.0, 3.0), 0.36208560240778936, 1e-12);
}

TEST(Noise, FractionalLastOctaveIsBlendedIn)
{
  NoisePtr n = Make(5);
  ASSERT_TRUE(n->InitFbm(4, 2.0, 1.0));
  // The octave weights are 1, 0.5 and 0.25, so two octaves total 1.5 and three total 1.75.
  const Real w2 = 0.25; // lacunarity 2, exponent 1: octave i weighs 2^-i
  for (const Vector& p : SamplePoints(50))
  {
    // Signed sums of two and three octaves, recovered from their weighted means.
    Real s2 = (2.0 * n->Noise(NOISE_FBM, 0, p, 0.0, 2.0) - 1.0) * 1.5;
    Real s3 = (2.0 * n->Noise(NOISE_FBM, 0, p, 0.0, 3.0) - 1.0) * 1.75;
    Real third = s3 - s2;
    for (Real f : {0.25, 0.5, 0.9})
    {
      // A fractional octave f scales both the third octave's sum and its weight. For example, f =
      // 0.5 gives (s2 + 0.5 third) / 1.625.
      Real expected = (s2 + f * third) / (1.5 + f * w2);
      EXPECT_NEAR(2.0 * n->Noise(NOISE_FBM, 0, p, 0.0, 2.0 + f) - 1.0, expected, 1e-12);
    }
  }
}

TEST(Noise, OctavesAreLimitedToOneAndTheFbmMaximum)
{
  NoisePtr n = Make(5);
  ASSERT_TRUE(n->InitFbm(2, 2.0, 1.0));
  for (const Vector& p : SamplePoints(50))
    for (LONG type : {NOISE_GRADIENT, NOISE_FBM, NOISE_TURBULENCE})
    {
      // After InitFbm(2, ...), 7.5 octaves are cut to 2, and both 0 and NaN count as 1.
      EXPECT_EQ(n->Noise(type, 0, p, 0.0, 7.5), n->Noise(type, 0, p, 0.0, 2.0));
      EXPECT_EQ(n->Noise(type, 0, p, 0.0, 0.0), n->Noise(type, 0, p, 0.0, 1.0));
      EXPECT_EQ(n->Noise(type, 0, p, 0.0, std::nan("")), n->Noise(type, 0, p, 0.0, 1.0));
    }
}

TEST(Noise, FbmSettingsShapeOnlyTheFractalTypes)
{
  NoisePtr n = Make(5);
  Vector p(1.3, -4.2, 0.7);
  // These are sampled under the settings that Make leaves in place, before InitFbm is called.
  Real gradient = n->Noise(NOISE_GRADIENT, 0, p, 0.0, 3.0), fbm = n->Noise(NOISE_FBM, 0, p, 0.0, 3.0);
  Real billow = n->Noise(NOISE_BILLOW, 0, p, 0.0, 3.0);
  ASSERT_TRUE(n->InitFbm(3, 3.1, 0.4));
  EXPECT_EQ(n->Noise(NOISE_GRADIENT, 0, p, 0.0, 3.0), gradient);
  EXPECT_NE(n->Noise(NOISE_FBM, 0, p, 0.0, 3.0), fbm);
  EXPECT_NE(n->Noise(NOISE_BILLOW, 0, p, 0.0, 3.0), billow);
}

TEST(Noise, InitFbmRefusesBadSettingsAndKeepsThePrevious)
{
  NoisePtr n = Make(5);
  ASSERT_TRUE(n->InitFbm(3, 2.0, 1.0));
  Vector p(0.1, 0.2, 0.3);
  Real before = n->Noise(NOISE_FBM, 0, p, 0.0, 3.0);
  // Negative octaves, more than NOISE_MAX_OCTAVES, a zero or NaN second setting, and an infinite
  // third are all refused. The unchanged value below shows that each refusal kept the previous
  // settings.
  EXPECT_FALSE(n->InitFbm(-1, 2.0, 1.0));
  EXPECT_FALSE(n->InitFbm(NOISE_MAX_OCTAVES + 1, 2.0, 1.0));
  EXPECT_FALSE(n->InitFbm(3, 0.0, 1.0));
  EXPECT_FALSE(n->InitFbm(3, std::nan(""), 1.0));
  EXPECT_FALSE(n->InitFbm(3, 2.0, INFINITY));
  EXPECT_EQ(n->Noise(NOISE_FBM, 0, p, 0.0, 3.0), before);
  EXPECT_TRUE(n->InitFbm(0, 2.0, 1.0));
  EXPECT_TRUE(n->InitFbm(NOISE_MAX_OCTAVES, 2.0, 1.0));
}

TEST(Noise, TimeCrossFadesSeededSlices)
{
  NoisePtr n = Make(8);
  LONG changed = 0;
  for (const Vector& p : SamplePoints(100))
  {
    Real at0 = 2.0 * n->Noise(NOISE_CELLS, 0, p, 0.0) - 1.0;
    Real at1 = 2.0 * n->Noise(NOISE_CELLS, 0, p, 1.0) - 1.0;
    // Halfway between the slices at times 0 and 1 the signed value is exactly their average, so
    // time fades linearly from one seeded slice to the next.
    EXPECT_NEAR(2.0 * n->Noise(NOISE_CELLS, 0, p, 0.5) - 1.0, 0.5 * (at0 + at1), 1e-12);
    // A time step of 1e-7 barely moves the gradient value, so the fade has no jump near a slice.
    EXPECT_NEAR(n->Noise(NOISE_GRADIENT, 0, p, 1e-7), n->Noise(NOISE_GRADIENT, 0, p, 0.0), 1e-9);
    if (at0 != at1)
      ++changed;
  }
  EXPECT_GT(changed, 90);
}

TEST(Noise, NoneAndUnknownTypesGiveZero)
{
  NoisePtr n = Make(1);
  for (const Vector& p : SamplePoints(20))
  {
    // NOISE_NONE gives exactly 0, even folded.
    EXPECT_EQ(n->Noise(NOISE_NONE, 0, p, 0.0, 3.0, TRUE), 0.0);
    EXPECT_EQ(n->Noise(4, 0, p, 0.0, 3.0), 0.0);
  }
}

TEST(Noise, NonFiniteInputStaysInRange)
{
  NoisePtr n = Make(1);
  const Real bad[] = {std::nan(""), INFINITY, -INFINITY, 1e300, -3e9};
  for (Real b : bad)
    for (LONG type : kAllTypes)
    {
      Real v = n->Noise(type, 0, Vector(b, 1.0, b), b, 3.0);
      // NaN, infinities and very large magnitudes, in both the coordinates and the time, must
      // still give values within 0 to 1.
      EXPECT_TRUE(v >= 0.0 && v <= 1.0) << type << " " << b;
      Real r = n->RidgedMultifractal(Vector(b, 2.0, 0.5), b, 3.0, 1.0, 2.0);
      EXPECT_TRUE(r >= 0.0 && r <= 1.0) << b;
    }
}

TEST(Noise, RidgedMultifractalStaysInRangeAndFollowsItsSettings)
{
  NoisePtr n = Make(77);
  ASSERT_TRUE(n->InitFbm(4, 2.0, 1.0));
  std::vector<Vector> points = SamplePoints(2000);
  // Each pair is passed as the last two arguments; the first is the offset.
  const Real settings[][2] = {{0.5, 10.0}, {1.0, 1.0}, {1.0, 2.0}, {-0.5, 3.0}, {2.0, 0.5}};
  for (const auto& s : settings)
  {
    Real lo = 1e300, hi = -1e300;
    for (const Vector& p : points)
    {
      Real v = n->RidgedMultifractal(p, 0.0, 3.5, s[0], s[1]);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 0.0);
    EXPECT_LE(hi, 1.0);
    EXPECT_GT(hi - lo, 0.1) << s[0] << " " << s[1];
  }
  Vector p(0.4, 0.1, -0.8);
  // One octave: (offset - |n|)^2 over its peak; the first octave's value recovered from offset 1.
  Real one = n->RidgedMultifractal(p, 0.0, 1.0, 1.0, 1.0);
  // With offset 1 and a peak of 1, one = (1 - |n|)^2. For example, |n| = 0.2 gives 0.64, whose
  // root 0.8 gives back 0.2, and offset 0.5 then gives 0.09 / 0.25 = 0.36.
  Real absN = 1.0 - std::sqrt(one);
  EXPECT_NEAR(n->RidgedMultifractal(p, 0.0, 1.0, 0.5, 1.0), (0.5 - absN) * (0.5 - absN) / 0.25, 1e-12);
  EXPECT_NE(n->RidgedMultifractal(p, 0.0, 3.0, 1.0, 1.0), n->RidgedMultifractal(p, 0.0, 3.0, 1.0, 4.0));
  EXPECT_NE(n->RidgedMultifractal(p, 0.0, 2.0, 1.0, 1.0), n->RidgedMultifractal(p, 0.0, 2.5, 1.0, 1.0));
  // InitFbm set 4 octaves, so asking for 9 gives the same value as asking for 4.
  EXPECT_EQ(n->RidgedMultifractal(p, 0.0, 9.0, 1.0, 1.0), n->RidgedMultifractal(p, 0.0, 4.0, 1.0, 1.0));
}

TEST(Noise, TypeTableAndMenu)
{
  struct Row
  {
    LONG type;
    bool octaves, absolute;
  };
  const Row rows[] = {{NOISE_NONE, false, false},      {NOISE_GRADIENT, true, true}, {NOISE_VALUE, true, true},
                      {NOISE_CELLS, false, true},      {NOISE_FBM, true, true},      {NOISE_BILLOW, true, false},
                      {NOISE_TURBULENCE, true, false}, {4000, false, false},         {0, false, false}};
  for (const Row& r : rows)
  {
    EXPECT_EQ(HostNoise::HasOctaves(r.type) != 0, r.octaves) << r.type;
    EXPECT_EQ(HostNoise::HasAbsolute(r.type) != 0, r.absolute) << r.type;
  }
  BaseContainer menu = HostNoise::CreateMenuContainer(TRUE);
  const LONG order[] = {NOISE_NONE, NOISE_GRADIENT, NOISE_VALUE,     NOISE_CELLS,
                        NOISE_FBM,  NOISE_BILLOW,   NOISE_TURBULENCE};
  // The menu with NOISE_NONE has exactly seven entries, so the index past them gives -1.
  ASSERT_EQ(menu.GetIndexId(7), -1);
  for (LONG i = 0; i < 7; ++i)
  {
    EXPECT_EQ(menu.GetIndexId(i), order[i]);
    EXPECT_TRUE(menu.GetString(order[i]).Content());
  }
  BaseContainer withoutNone = HostNoise::CreateMenuContainer(FALSE);
  EXPECT_EQ(withoutNone.GetIndexId(0), NOISE_GRADIENT);
  // Without NOISE_NONE the list starts at gradient and holds six entries.
  EXPECT_EQ(withoutNone.GetIndexId(6), -1);
}

TEST(Noise, AllocationFailureGivesNullAndLeaksNothing)
{
  host::memory::Watch watch;
  host::memory::FailNthAllocation(1);
  HostNoise* n = HostNoise::Alloc(1);
  host::memory::ClearFailures();
  EXPECT_EQ(n, nullptr);
  // Free is given the null from the failed Alloc, and the check after it expects no leaked blocks.
  HostNoise::Free(n);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
  n = HostNoise::Alloc(1);
  ASSERT_NE(n, nullptr);
  HostNoise::Free(n);
  // Free takes the pointer by reference and sets it to null.
  EXPECT_EQ(n, nullptr);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}
