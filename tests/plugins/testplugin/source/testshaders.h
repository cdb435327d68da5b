// The test plug-in's shaders (registered by the first copy only): IDs and parameters, shared with the tests.
#pragma once
#include "api.h"

enum
{
  TESTSHADER_CONSTANT = 1999021,
  TESTSHADER_GRADIENT = 1999022,
  TESTSHADER_CHECKER = 1999023,
  TESTSHADER_STRIPE = 1999024,
  TESTSHADER_DISC = 1999025,
  TESTSHADER_FAILING = 1999026,

  TESTSHADER_COLOR_A = 1000,       // Vector
  TESTSHADER_COLOR_B = 1001,       // Vector; the sub-shader's sample where one is linked
  TESTSHADER_COUNT = 1002,         // Real: squares or stripes per texture unit
  TESTSHADER_INPUT = 1003,         // link to a sub-shader
  TESTSHADER_FAIL_CODE = 1004,     // Long: the failing shader's InitRender result (default -101)
  TESTSHADER_RECORDED_TIME = 1005, // Real: the stripe's last InitRender time in seconds
};

Bool RegisterTestShaders();

// The test plug-in's materials and post effect (registered with the shaders), for the host's volume, light and
// post effect tests.
enum
{
  TESTMATERIAL_FOG = 1999031,    // see-through volume: emission per unit length, extinction, a surface filter
  TESTMATERIAL_PROBE = 1999032,  // opaque; its colour is the sum of IlluminateSurfacePoint over the render's lights
  TESTPOSTEFFECT_GAIN = 1999033, // multiplies every pixel by a gain read when the sequence opens

  TESTMATERIAL_EMISSION = 1000,   // Vector: fog light added per unit length
  TESTMATERIAL_EXTINCTION = 1001, // Real: fog extinction per unit length
  TESTMATERIAL_FILTER = 1002,     // Vector: what the fog's surface lets through on a shadow ray (default white)
  TESTMATERIAL_SHADOW = 1003,     // Long: the probe's shadow flags (default ILLUMINATE_SHADOW_ON | SEETHROUGH)

  TESTPOSTEFFECT_FACTOR = 1000, // Real: gain (default 1)
  TESTPOSTEFFECT_FAIL = 1001,   // Long: the result of opening the sequence (default 0)
};

Bool RegisterTestMaterials();
