// The noise settings shared by the spline noise deformer and the noise deformer: their parameters, the record
// read from a node's container with its host noise object, the field evaluation, the enabling of the noise
// parameters per type and the noise-type drop-down. Both plug-ins link it; only the ID of the noise type
// parameter differs, and the callers pass it in.
#pragma once
#include "api.h"

enum
{
  NOISESETTINGS_OCTAVES = 6007,
  NOISESETTINGS_LACUNARITY = 6008,
  NOISESETTINGS_EXPONENT = 6009,
  NOISESETTINGS_ABSOLUTE = 6010,
  NOISESETTINGS_OFFSET = 6011,
  NOISESETTINGS_GAIN = 6012,
  NOISESETTINGS_SEED = 6013,
};

// Types from this value on select the ridged multifractal (the descriptions list it as their own entry).
const LONG kRidgedNoiseType = 4000;
// The host menu's "none" type.
const LONG kNoNoiseType = 99;

// The noise settings of one evaluation, one preview or one description call.
struct NoiseSettings
{
  LONG type;
  LONG seed;
  LONG absolute;
  Real lacunarity;
  Real exponent;
  Real offset;
  Real gain;
  Real octaves;
  // Owned from ReadNoiseSettings on; the user releases it (ReleaseNoiseSettings). Null when it could not be made.
  HostNoise* noise;
};

// Which noise parameters a noise type uses.
struct NoiseEnabling
{
  Bool absolute;
  Bool octaves;
  Bool lacunarityExponent;
  Bool offsetGain;
};

// Writes the defaults of the noise type (under typeId) and of 6007..6013.
void SetNoiseDefaults(BaseContainer* bc, LONG typeId);
// Fills the record and makes its noise object; FALSE when the object or its fractal set-up could not be made
// (the object, when made, stays in the record for the caller to release).
Bool ReadNoiseSettings(NoiseSettings* settings, const BaseContainer* bc, LONG typeId);
void ReleaseNoiseSettings(NoiseSettings* settings);
// The noise at p and time t; 0 without a noise object.
Real EvaluateNoise(const NoiseSettings& settings, const Vector& p, Real t);
NoiseEnabling NoiseTypeEnabling(LONG type);
// The enabled state of a noise parameter 6007..6012 for a type; TRUE for any other ID.
Bool NoiseParameterEnabled(LONG type, LONG id);
// The host's noise menu first, then the description's own entries (an entry whose ID the menu holds keeps the
// menu's place with the description's label). Nothing changes without the parameter or its cycle.
void BuildNoiseTypeCycle(Description* description, LONG typeId);
// Sets every entry of the source, in its order, in the target.
void CopyContainerEntries(const BaseContainer& source, BaseContainer* target);
