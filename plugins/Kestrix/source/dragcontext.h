// What every step of a drag needs: the stepping settings, the document mode and the host objects.
#pragma once
#include "api.h"
#include "api_snapping.h"

// Tool settings IDs.
enum
{
  KESTRIX_MOVE_STEP = 1001,
  KESTRIX_SCALE_STEP = 1002,
  KESTRIX_ROTATE_STEP = 1003,
  KESTRIX_SHEAR_STEP = 1004,
  KESTRIX_REFIT_AFTER_DRAG = 2001,
  KESTRIX_AUTO_ALIGN_BOX = 2002,
  KESTRIX_MODE = 3000,
};

struct StepSettings
{
  // 1 while SHIFT is held during the current step.
  LONG moveEnabled = 0;
  LONG scaleEnabled = 0;
  LONG rotateEnabled = 0;
  LONG shearEnabled = 0;
  Real moveStep = 1.0;
  Real scaleStep = 0.1;
  Real rotateStep = 5.0;
  Real shearStep = 0.1;

  // The four steps from the settings, with the fallbacks used when an entry is missing.
  void ReadSteps(const BaseContainer& settings);
  // Sets all four enable flags.
  void Enable(Bool on);
};

struct DragContext
{
  StepSettings steps;
  LONG mode = Mmodel; // document mode at the drag start
  BaseDocument* doc = nullptr;
  BaseDraw* view = nullptr;
  BaseContainer* settings = nullptr;
  SnapCore* snapping = nullptr; // allocated for one drag and freed at its end
};
