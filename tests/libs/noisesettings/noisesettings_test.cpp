// The shared noise settings: defaults, read defaults, the octave clamp, evaluation against the host library,
// enabling per type, the noise-type drop-down and the container copy.
#include <gtest/gtest.h>

#include <cmath>

#include "noisesettings.h"
#include "host_memory.h"

namespace
{
// Container ID of the noise-type entry; the other settings use the fixed NOISESETTINGS IDs.
const LONG kTypeId = 3001;

// Owns one NoiseSettings and releases it on every exit, including failed reads and failed
// assertions.
struct Settings
{
  NoiseSettings s = {};
  ~Settings() { ReleaseNoiseSettings(&s); }
};

// Builds a host noise with a given seed and fractal set-up to compare the settings against;
// returns nullptr if the allocation fails, and ignores the result of InitFbm.
HostNoise* ReferenceNoise(LONG seed, LONG maxOctaves, Real lacunarity, Real exponent)
{
  HostNoise* n = HostNoise::Alloc(seed);
  if (n)
    n->InitFbm(maxOctaves, lacunarity, exponent);
  return n;
}
} // namespace

TEST(NoiseSettings, DefaultsAndReadDefaults)
{
  BaseContainer init;
  SetNoiseDefaults(&init, kTypeId);
  // SetNoiseDefaults writes the type entry first, then seven fixed IDs in this order.
  const LONG order[] = {kTypeId, 6007, 6008, 6009, 6010, 6011, 6012, 6013};
  for (LONG i = 0; i < 8; ++i)
    EXPECT_EQ(init.GetIndexId(i), order[i]);
  Settings fromInit;
  // Reading the container just written gives back the defaults it holds.
  ASSERT_TRUE(ReadNoiseSettings(&fromInit.s, &init, kTypeId));
  EXPECT_EQ(fromInit.s.type, 13);
  EXPECT_EQ(fromInit.s.seed, 12345);
  EXPECT_EQ(fromInit.s.absolute, 0);
  EXPECT_EQ(fromInit.s.octaves, 3.0);
  EXPECT_EQ(fromInit.s.lacunarity, 2.0);
  EXPECT_EQ(fromInit.s.exponent, 2.0);
  EXPECT_EQ(fromInit.s.offset, 0.5);
  EXPECT_EQ(fromInit.s.gain, 10.0);

  BaseContainer empty;
  Settings fromEmpty;
  // An empty container falls back to read defaults, which differ from the written ones in seed,
  // offset and gain.
  ASSERT_TRUE(ReadNoiseSettings(&fromEmpty.s, &empty, kTypeId));
  EXPECT_EQ(fromEmpty.s.type, 13);
  EXPECT_EQ(fromEmpty.s.seed, 1234567);
  EXPECT_EQ(fromEmpty.s.absolute, 0);
  EXPECT_EQ(fromEmpty.s.octaves, 3.0);
  EXPECT_EQ(fromEmpty.s.lacunarity, 2.0);
  EXPECT_EQ(fromEmpty.s.exponent, 2.0);
  EXPECT_EQ(fromEmpty.s.offset, 1.0);
  EXPECT_EQ(fromEmpty.s.gain, 1.0);
}

TEST(NoiseSettings, FractalSetUpTakesTheCeilingOfTheOctaves)
{
  BaseContainer bc;
  SetNoiseDefaults(&bc, kTypeId);
  bc.SetLong(kTypeId, NOISE_FBM);
  bc.SetReal(NOISESETTINGS_OCTAVES, 2.2);
  Settings s;
  ASSERT_TRUE(ReadNoiseSettings(&s.s, &bc, kTypeId));
  // The two references differ only in their octave limit, which shows the set-up the settings
  // chose.
  HostNoise* three = ReferenceNoise(12345, 3, 2.0, 2.0);
  HostNoise* two = ReferenceNoise(12345, 2, 2.0, 2.0);
  Vector p(0.3, -0.2, 0.9);
  // 2.2 octaves reach into a third octave only when the set-up allows three.
  EXPECT_EQ(EvaluateNoise(s.s, p, 0.0), three->Noise(NOISE_FBM, 0, p * 3.875, 0.0, 2.2, FALSE));
  // 2.2 octaves rounded down to 2 would match the two-octave set-up, so inequality here catches
  // truncation.
  EXPECT_NE(EvaluateNoise(s.s, p, 0.0), two->Noise(NOISE_FBM, 0, p * 3.875, 0.0, 2.2, FALSE));
  HostNoise::Free(three);
  HostNoise::Free(two);
}

TEST(NoiseSettings, OctavesOutsideTheHostRangeAreClampedBeforeTheSetUp)
{
  // NaN and negatives clamp to 0, values too large and infinity to NOISE_MAX_OCTAVES, and an
  // in-range fraction stays as it is.
  const Real cases[][2] = {
    {NAN, 0.0}, {1e300, NOISE_MAX_OCTAVES}, {-5.0, 0.0}, {INFINITY, NOISE_MAX_OCTAVES}, {19.5, 19.5}};
  for (const auto& c : cases)
  {
    BaseContainer bc;
    bc.SetReal(NOISESETTINGS_OCTAVES, c[0]);
    Settings s;
    // Each read uses a container holding nothing but the octaves, so every other setting comes
    // from the read defaults.
    EXPECT_TRUE(ReadNoiseSettings(&s.s, &bc, kTypeId)) << c[0];
    EXPECT_EQ(s.s.octaves, c[1]);
  }
}

TEST(NoiseSettings, EvaluationScalesThePositionAndFoldsOnlyPlainNoise)
{
  BaseContainer bc;
  SetNoiseDefaults(&bc, kTypeId);
  HostNoise* ref = ReferenceNoise(12345, 3, 2.0, 2.0);
  Vector p(0.7, 0.1, -0.4);
  const Real t = 1.25;
  Settings plain;
  ASSERT_TRUE(ReadNoiseSettings(&plain.s, &bc, kTypeId));
  // Plain noise passes its type, its position scale, the time and its octaves to Noise, with the
  // absolute flag off.
  EXPECT_EQ(EvaluateNoise(plain.s, p, t), ref->Noise(13, 0, p * 3.875, t, 3.0, FALSE));

  bc.SetBool(NOISESETTINGS_ABSOLUTE, TRUE);
  Settings absolute;
  ASSERT_TRUE(ReadNoiseSettings(&absolute.s, &bc, kTypeId));
  // Setting the absolute flag passes TRUE through to Noise for this type.
  EXPECT_EQ(EvaluateNoise(absolute.s, p, t), ref->Noise(13, 0, p * 3.875, t, 3.0, TRUE));

  bc.SetLong(kTypeId, kRidgedNoiseType);
  Settings ridged;
  ASSERT_TRUE(ReadNoiseSettings(&ridged.s, &bc, kTypeId));
  // The ridged type calls RidgedMultifractal with its own position scale and the offset and gain
  // from the defaults, 0.5 and 10.
  EXPECT_EQ(EvaluateNoise(ridged.s, p, t), ref->RidgedMultifractal(p * 0.96875, t, 3.0, 0.5, 10.0));

  bc.SetLong(kTypeId, kNoNoiseType);
  Settings none;
  ASSERT_TRUE(ReadNoiseSettings(&none.s, &bc, kTypeId));
  // The no-noise type gives 0 even though a noise object exists.
  EXPECT_EQ(EvaluateNoise(none.s, p, t), 0.0);
  HostNoise::Free(ref);

  NoiseSettings missing = {};
  // Zero-filled settings with no noise object also evaluate to 0.
  EXPECT_EQ(EvaluateNoise(missing, p, t), 0.0);
}

TEST(NoiseSettings, ReadFailsWhenTheNoiseCannotBeMadeAndLeaksNothing)
{
  BaseContainer bc;
  host::memory::Watch watch;
  // Failing the first allocation stops the noise object from being made; the read reports failure
  // and leaves noise null.
  host::memory::FailNthAllocation(1);
  Settings s;
  EXPECT_FALSE(ReadNoiseSettings(&s.s, &bc, kTypeId));
  host::memory::ClearFailures();
  EXPECT_EQ(s.s.noise, nullptr);

  // When the fractal set-up refuses a value, the read fails yet the noise object already exists,
  // so the caller must still release it, which sets the pointer to null.
  bc.SetReal(NOISESETTINGS_LACUNARITY, 0.0); // the fractal set-up refuses it
  Settings refused;
  EXPECT_FALSE(ReadNoiseSettings(&refused.s, &bc, kTypeId));
  EXPECT_NE(refused.s.noise, nullptr);
  ReleaseNoiseSettings(&refused.s);
  EXPECT_EQ(refused.s.noise, nullptr);
  // The watch spans both failures, so neither may leave a block behind.
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(NoiseSettings, EnablingPerType)
{
  struct Row
  {
    LONG type;
    bool absolute, octaves, fractal, ridged;
  };
  // Type 5000 enables the same parameters as the ridged type, while 0 and the no-noise type enable
  // nothing but the seed.
  const Row rows[] = {
    {kRidgedNoiseType, false, true, true, true}, {5000, false, true, true, true},
    {NOISE_BILLOW, false, true, true, false},    {NOISE_FBM, true, true, true, false},
    {NOISE_GRADIENT, true, true, false, false},  {NOISE_CELLS, true, false, false, false},
    {kNoNoiseType, false, false, false, false},  {0, false, false, false, false},
  };
  for (const Row& r : rows)
  {
    // NoiseTypeEnabling and NoiseParameterEnabled must agree for each parameter, and the seed is
    // enabled for every type.
    NoiseEnabling e = NoiseTypeEnabling(r.type);
    EXPECT_EQ(e.absolute != 0, r.absolute) << r.type;
    EXPECT_EQ(e.octaves != 0, r.octaves) << r.type;
    EXPECT_EQ(e.lacunarityExponent != 0, r.fractal) << r.type;
    EXPECT_EQ(e.offsetGain != 0, r.ridged) << r.type;
    EXPECT_EQ(NoiseParameterEnabled(r.type, NOISESETTINGS_OCTAVES) != 0, r.octaves);
    EXPECT_EQ(NoiseParameterEnabled(r.type, NOISESETTINGS_LACUNARITY) != 0, r.fractal);
    EXPECT_EQ(NoiseParameterEnabled(r.type, NOISESETTINGS_EXPONENT) != 0, r.fractal);
    EXPECT_EQ(NoiseParameterEnabled(r.type, NOISESETTINGS_ABSOLUTE) != 0, r.absolute);
    EXPECT_EQ(NoiseParameterEnabled(r.type, NOISESETTINGS_OFFSET) != 0, r.ridged);
    EXPECT_EQ(NoiseParameterEnabled(r.type, NOISESETTINGS_GAIN) != 0, r.ridged);
    EXPECT_TRUE(NoiseParameterEnabled(r.type, NOISESETTINGS_SEED));
  }
}

TEST(NoiseSettings, TypeCycleListsTheHostMenuThenTheOwnEntries)
{
  Description* d = Description::Alloc();
  ASSERT_NE(d, nullptr);
  BaseContainer param, cycle;
  // The description's own cycle has a ridged entry and a replacement name for gradient.
  cycle.SetString(kRidgedNoiseType, String("Ridged"));
  cycle.SetString(NOISE_GRADIENT, String("Own gradient"));
  param.SetContainer(DESC_CYCLE, cycle);
  ASSERT_TRUE(d->SetParameter(DescID(kTypeId), param, DescID()));
  BuildNoiseTypeCycle(d, kTypeId);
  const BaseContainer* built = d->GetParameterI(DescID(kTypeId), nullptr)->GetContainerInstance(DESC_CYCLE);
  BaseContainer menu = HostNoise::CreateMenuContainer(TRUE);
  LONG i = 0;
  // The built cycle repeats the host menu's IDs in order, taking the description's own name where
  // it has one; own entries missing from the menu follow at the end.
  for (; menu.GetIndexId(i) != -1; ++i)
  {
    LONG id = menu.GetIndexId(i);
    EXPECT_EQ(built->GetIndexId(i), id);
    String expected = id == NOISE_GRADIENT ? String("Own gradient") : menu.GetString(id);
    EXPECT_TRUE(built->GetString(id) == expected) << id;
  }
  EXPECT_EQ(built->GetIndexId(i), kRidgedNoiseType);
  EXPECT_EQ(built->GetIndexId(i + 1), -1);

  // Without the parameter, or without its cycle, nothing changes.
  BuildNoiseTypeCycle(d, 4002);
  BaseContainer plain;
  ASSERT_TRUE(d->SetParameter(DescID(4002), plain, DescID()));
  // Now the parameter exists without a cycle, and no cycle may be added.
  BuildNoiseTypeCycle(d, 4002);
  EXPECT_EQ(d->GetParameterI(DescID(4002), nullptr)->GetContainerInstance(DESC_CYCLE), nullptr);
  Description::Free(d);
}

TEST(NoiseSettings, CopyContainerEntriesKeepsOrderAndPlaces)
{
  BaseContainer source, target;
  source.SetLong(3, 30);
  source.SetReal(1, 1.5);
  source.SetString(2, String("two"));
  target.SetLong(1, 7);
  target.SetLong(9, 90);
  // IDs already in target keep their place and take the source value, even of another type as ID 1
  // shows; new IDs follow in source order, 3 then 2.
  CopyContainerEntries(source, &target);
  const LONG order[] = {1, 9, 3, 2};
  for (LONG i = 0; i < 4; ++i)
    EXPECT_EQ(target.GetIndexId(i), order[i]);
  EXPECT_EQ(target.GetReal(1), 1.5);
  EXPECT_EQ(target.GetLong(3), 30);
  EXPECT_EQ(target.GetLong(9), 90);
}
