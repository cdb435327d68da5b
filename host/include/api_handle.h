// Handles: the editable points that objects and falloffs offer in the views.
#pragma once
#include "ge_math.h"

// How a dragged handle moves.
enum
{
  HANDLECONSTRAINTTYPE_LINEAR = 0, // along direction through center (the default)
  HANDLECONSTRAINTTYPE_PLANAR = 1, // in the plane whose normal is direction
  HANDLECONSTRAINTTYPE_FREE = 2,   // anywhere in the view plane
};

// One handle as its owner describes it, in the owner's local space.
struct HandleInfo
{
  Vector position;  // where the handle is drawn and picked
  Vector direction; // axis of a linear handle
  Vector center;    // the point the handle is measured from
  LONG type = HANDLECONSTRAINTTYPE_LINEAR;
};
