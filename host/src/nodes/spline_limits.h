// What one spline may ask of its line object, so that a stored number cannot make it grow without bound.
#pragma once
#include "ge_types.h"

namespace host
{
namespace nodes
{
// Intermediate points per span (SPLINEOBJECT_SUB): the spline connector's range for the same parameter, far more
// than any curve needs on a screen or in a file.
const LONG kMaxSplineSub = 1000;
// Points of one line object (24 bytes each, kept twice while it is made): beyond this it is refused as memory
// that ran out.
const LONG kMaxLinePoints = 1 << 25;
} // namespace nodes
} // namespace host
