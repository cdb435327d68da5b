// Parameters of the things-on-surface shader: container IDs, Init values and read defaults.
#pragma once
#include "ge_math.h"

class BaseContainer;

const LONG ID_THINGSSHADER = 1013018;

enum
{
  THINGS_SHADER = 1000,
  THINGS_SIZE = 2000,
  THINGS_PER_CELL = 3000,
  THINGS_SIZE_VARIATION = 4000,
  THINGS_BACKGROUND = 5000,
  THINGS_ASPECT_WIDTH = 6000,
  THINGS_ASPECT_HEIGHT = 7000,
  THINGS_MASK_SHADER = 8000,
  THINGS_STORED_FLAG = 9000, // kept in the container, not used by the shader
  THINGS_DENSITY_SHADER = 10000,
  THINGS_SIZE_SHADER = 11000,
  THINGS_BLEND = 12000,
  THINGS_BLEND_NORMAL = 12001,
  THINGS_BLEND_MULTIPLY = 12002,
  THINGS_BLEND_ADD = 12003,
  THINGS_OPACITY = 13000,
  THINGS_TILE_U = 14000,
  THINGS_TILE_V = 15000,
  THINGS_ORDER = 16000, // 1 - its value is the read default of the randomness
  THINGS_MAX_ROTATION = 17000,
  THINGS_RANDOMNESS = 18000,
  THINGS_SEED = 19000,
};

// Init values.
const Real kThingsSizeInit = 0.1;
const Real kThingsPerCellInit = 0.5;
const Vector kThingsBackgroundInit(0.5);
const LONG kThingsAspectInit = 1;
const Real kThingsOpacityInit = 1.0;
const Real kThingsRandomnessInit = 1.0;
const LONG kThingsSeedInit = 0;
// Read defaults where they differ from 0: a container without the entry.
const LONG kThingsSeedReadDefault = 913;

// The largest number of things per cell evaluated (keeps a stored count from running a sample for ever).
const LONG kMaxThingsPerCell = 1000;
// Cells per tile period when an axis does not tile, and the most any axis holds.
const LONG kThingsNoTiling = 1024;

// Writes the Init column and clears the four links.
void SetThingsDefaults(BaseContainer& data);
