// The test plug-in's tool: IDs and settings shared with the tests.
#pragma once

// The tool's ID is its library's object ID + 100, so both copies of the test plug-in register one each.
#define TESTTOOL_ID (TESTPLUGIN_ID + 100)

enum
{
  TESTTOOL_SCALE = 1000,  // Real, 1.0: a dragged point moves by the mouse movement times this
  TESTTOOL_RADIUS = 1001, // Long, 10: pick radius in pixels
  TESTTOOL_KEYS = 1002,   // Long: the keys handled so far (written by KeyboardInput)
};

Bool RegisterTestTool();
