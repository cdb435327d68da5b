// Parameters of the star field shader: container IDs, Init values and read defaults.
#pragma once
#include "ge_types.h"

class BaseContainer;

const LONG ID_STARFIELD = 1025032;

enum
{
  STARS_SIZE = 2000,
  STARS_CELL_SIZE = 3000, // thousandths of a UV unit
  STARS_DENSITY_SHADER = 10000,
  STARS_DENSITY_GAMMA = 11000,
  STARS_SIZE_FOLLOWS_BRIGHTNESS = 12000,
  STARS_BRIGHTNESS_SHADER = 13000,
  STARS_BRIGHTNESS_GAMMA = 14000,
  STARS_SEED = 15000,
  STARS_REGULARITY = 16000,
  STARS_BRIGHTNESS_CURVE = 17000,
  STARS_SIZE_CURVE = 18000,
  STARS_DIM_BRIGHTNESS_CURVE = 19000,
  STARS_RIM_SATURATION = 20000,
  STARS_CORE_STRENGTH = 21000,
  STARS_HUE_CURVE = 22000,
  STARS_REFERENCE_WIDTH = 23000,
  STARS_SCALE_BY_WIDTH = 24000,
};

// Init values.
const Real kStarSizeInit = 3.0;
const Real kStarCellSizeInit = 10.0;
const Real kStarRegularityInit = 0.0;
const Real kStarGammaInit = 1.0;
const Bool kStarSizeFollowsInit = TRUE;
const LONG kStarSeedInit = 1234;
const Real kStarRimSaturationInit = 0.0;
const LONG kStarReferenceWidthInit = 1920;

// Read defaults where they differ from the Init values: a container without the entry.
const Real kStarSizeReadDefault = 0.0;
const Real kStarCellSizeReadDefault = 0.0;
const Real kStarCoreStrengthReadDefault = 0.0;
const Bool kStarScaleByWidthReadDefault = FALSE;

// Knots (x, y) of the Init curves: falling for the brightness and size curves, flat for the hue.
struct StarCurveInit
{
  LONG id;
  Real y0, y1;
};
const StarCurveInit kStarCurveInits[] = {
  {STARS_BRIGHTNESS_CURVE, 1.0, 0.0},
  {STARS_DIM_BRIGHTNESS_CURVE, 1.0, 0.0},
  {STARS_SIZE_CURVE, 1.0, 0.0},
  {STARS_HUE_CURVE, 1.0, 1.0},
};

// Writes the Init column.
void SetStarDefaults(BaseContainer& data);
// Whether the parameter id is enabled; FALSE when the answer is the host's.
Bool StarParamEnabled(LONG id, const BaseContainer& data, Bool& enabled);
