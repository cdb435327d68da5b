// The shared noise settings: defaults, reading with the host noise object, evaluation, enabling and the
// noise-type drop-down.
#include "noisesettings.h"

#include <cmath>

namespace
{
const LONG kInitType = 13;
const LONG kInitSeed = 12345;
// The read defaults differ from those SetNoiseDefaults writes, so a container missing the seed,
// offset or gain reads 1234567, 1.0 and 1.0.
const LONG kReadSeed = 1234567;
const Real kInitOffset = 0.5;
const Real kReadOffset = 1.0;
const Real kInitGain = 10.0;
const Real kReadGain = 1.0;
const Real kDefaultOctaves = 3.0;
const Real kDefaultLacunarity = 2.0;
const Real kDefaultExponent = 2.0;

// Positions are scaled so that one unit of the deformers' noise space holds a few noise cells.
const Real kNoisePositionScale = 3.875;
// The ridged multifractal samples at a quarter of the other types' scale: 3.875 / 4 = 0.96875.
const Real kRidgedPositionScale = 0.96875;
const Real kNoiseSampleRadius = 0.25;
const Real kNoiseDetailAttenuation = 0.25;

// The fractal set-up takes the whole octave count; NaN and values past the host's limit would make that
// conversion undefined, so the octaves are kept within 0..the limit first.
Real ClampOctaves(Real octaves)
{
  // The negated test also catches NaN, which reads as 0 octaves.
  if (!(octaves >= 0.0))
    return 0.0;
  return octaves > NOISE_MAX_OCTAVES ? (Real)NOISE_MAX_OCTAVES : octaves;
}
} // namespace

void SetNoiseDefaults(BaseContainer* bc, LONG typeId)
{
  // Writes every setting, whatever bc held before.
  bc->SetLong(typeId, kInitType);
  bc->SetReal(NOISESETTINGS_OCTAVES, kDefaultOctaves);
  bc->SetReal(NOISESETTINGS_LACUNARITY, kDefaultLacunarity);
  bc->SetReal(NOISESETTINGS_EXPONENT, kDefaultExponent);
  bc->SetBool(NOISESETTINGS_ABSOLUTE, FALSE);
  bc->SetReal(NOISESETTINGS_OFFSET, kInitOffset);
  bc->SetReal(NOISESETTINGS_GAIN, kInitGain);
  bc->SetLong(NOISESETTINGS_SEED, kInitSeed);
}

Bool ReadNoiseSettings(NoiseSettings* settings, const BaseContainer* bc, LONG typeId)
{
  settings->seed = bc->GetLong(NOISESETTINGS_SEED, kReadSeed);
  settings->type = bc->GetLong(typeId, kInitType);
  settings->absolute = bc->GetLong(NOISESETTINGS_ABSOLUTE, 0);
  settings->octaves = ClampOctaves(bc->GetReal(NOISESETTINGS_OCTAVES, kDefaultOctaves));
  settings->lacunarity = bc->GetReal(NOISESETTINGS_LACUNARITY, kDefaultLacunarity);
  settings->exponent = bc->GetReal(NOISESETTINGS_EXPONENT, kDefaultExponent);
  settings->offset = bc->GetReal(NOISESETTINGS_OFFSET, kReadOffset);
  settings->gain = bc->GetReal(NOISESETTINGS_GAIN, kReadGain);
  // The noise object stays in the record even when InitFbm fails, so callers release it whatever
  // this returns.
  settings->noise = HostNoise::Alloc(settings->seed);
  if (!settings->noise)
    return FALSE;
  // Octaves may be fractional; the set-up gets the count rounded up, e.g. 2.3 gives 3, while
  // evaluation passes the fractional value.
  return settings->noise->InitFbm((LONG)std::ceil(settings->octaves), settings->lacunarity, settings->exponent);
}

void ReleaseNoiseSettings(NoiseSettings* settings)
{
  HostNoise::Free(settings->noise);
}

Real EvaluateNoise(const NoiseSettings& settings, const Vector& p, Real t)
{
  if (!settings.noise)
    return 0.0;
  // Types from kRidgedNoiseType on use offset and gain in the ridged multifractal; all other types
  // go to the host's typed noise.
  if (settings.type >= kRidgedNoiseType)
    return settings.noise->RidgedMultifractal(p * kRidgedPositionScale, t, settings.octaves, settings.offset,
                                              settings.gain, 0);
  Real v = settings.noise->Noise(settings.type, 0, p * kNoisePositionScale, t, settings.octaves, settings.absolute,
                                 kNoiseSampleRadius, kNoiseDetailAttenuation, 0);
  // With absolute set, a negative result from the host is folded to positive here as well.
  return settings.absolute && v < 0.0 ? -v : v;
}

NoiseEnabling NoiseTypeEnabling(LONG type)
{
  NoiseEnabling e;
  // Ridged types enable octaves, lacunarity, exponent, offset and gain, but not absolute.
  if (type >= kRidgedNoiseType)
  {
    e.absolute = FALSE;
    e.octaves = e.lacunarityExponent = e.offsetGain = TRUE;
    return e;
  }
  e.absolute = HostNoise::HasAbsolute(type);
  e.octaves = HostNoise::HasOctaves(type);
  // Only types 3 and 8 enable lacunarity and exponent, and no non-ridged type enables offset and
  // gain.
  e.lacunarityExponent = type == 3 || type == 8;
  e.offsetGain = FALSE;
  return e;
}

Bool NoiseParameterEnabled(LONG type, LONG id)
{
  NoiseEnabling e = NoiseTypeEnabling(type);
  switch (id)
  {
    case NOISESETTINGS_OCTAVES: return e.octaves;
    case NOISESETTINGS_LACUNARITY:
    case NOISESETTINGS_EXPONENT: return e.lacunarityExponent;
    case NOISESETTINGS_ABSOLUTE: return e.absolute;
    case NOISESETTINGS_OFFSET:
    case NOISESETTINGS_GAIN: return e.offsetGain;
    // An ID outside the noise parameters is never disabled here.
    default: return TRUE;
  }
}

void CopyContainerEntries(const BaseContainer& source, BaseContainer* target)
{
  // Walks indices from 0 until GetIndexId gives -1 or no data is returned.
  for (LONG i = 0;; ++i)
  {
    LONG id = source.GetIndexId(i);
    const GeData* data = source.GetIndexData(i);
    if (id == -1 || !data)
      break;
    target->SetData(id, *data);
  }
}

void BuildNoiseTypeCycle(Description* description, LONG typeId)
{
  BaseContainer* param = description ? description->GetParameterI(DescID(typeId), nullptr) : nullptr;
  BaseContainer* cycle = param ? param->GetContainerInstance(DESC_CYCLE) : nullptr;
  if (!cycle)
    return;
  // Saving the description's entries before the flush lets them be written after the host menu, so
  // the menu's entries come first.
  BaseContainer own;
  CopyContainerEntries(*cycle, &own);
  cycle->FlushAll();
  CopyContainerEntries(HostNoise::CreateMenuContainer(TRUE), cycle);
  CopyContainerEntries(own, cycle);
}
