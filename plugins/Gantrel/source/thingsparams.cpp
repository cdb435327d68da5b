// The things-on-surface shader's parameters in its container: Init values.
#include "thingsparams.h"

#include "api_basecontainer.h"

// Overwrites every entry it sets, so it suits a new container. The seed starts at kThingsSeedInit
// here; kThingsSeedReadDefault only matters for a container that lacks the entry.
void SetThingsDefaults(BaseContainer& data)
{
  // All four shader links start empty, so a fresh shader has no thing, mask, density or size
  // shader attached.
  for (LONG link : {THINGS_SHADER, THINGS_MASK_SHADER, THINGS_DENSITY_SHADER, THINGS_SIZE_SHADER})
    data.SetLink(link, nullptr);
  data.SetReal(THINGS_SIZE, kThingsSizeInit);
  data.SetReal(THINGS_PER_CELL, kThingsPerCellInit);
  data.SetReal(THINGS_SIZE_VARIATION, 0.0);
  data.SetVector(THINGS_BACKGROUND, kThingsBackgroundInit);
  data.SetLong(THINGS_ASPECT_WIDTH, kThingsAspectInit);
  data.SetLong(THINGS_ASPECT_HEIGHT, kThingsAspectInit);
  data.SetBool(THINGS_STORED_FLAG, FALSE);
  data.SetLong(THINGS_BLEND, THINGS_BLEND_NORMAL);
  data.SetReal(THINGS_OPACITY, kThingsOpacityInit);
  data.SetReal(THINGS_TILE_U, 0.0);
  data.SetReal(THINGS_TILE_V, 0.0);
  data.SetReal(THINGS_ORDER, 0.0);
  data.SetReal(THINGS_MAX_ROTATION, 0.0);
  data.SetReal(THINGS_RANDOMNESS, kThingsRandomnessInit);
  data.SetLong(THINGS_SEED, kThingsSeedInit);
}
