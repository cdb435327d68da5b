// The test plug-in's shaders (registered by the first copy only): IDs and parameters, shared with the tests.
#pragma once
#include "c4d.h"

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
