// Handles: the editable points that objects and falloffs offer in the views.
#pragma once
#include "ge_math.h"

// How a dragged handle moves.
enum
{
  HANDLECONSTRAINTTYPE_FREE = 0,   // anywhere in the view plane
  HANDLECONSTRAINTTYPE_LINEAR = 1, // along direction through center
  HANDLECONSTRAINTTYPE_PLANAR = 2, // in the plane whose normal is direction
};

// One handle as its owner describes it, in the owner's local space.
struct HandleInfo
{
  Vector position;  // where the handle is drawn and picked
  Vector direction; // axis of a linear handle
  Vector center;    // the point the handle is measured from
  LONG type = HANDLECONSTRAINTTYPE_LINEAR;
};
