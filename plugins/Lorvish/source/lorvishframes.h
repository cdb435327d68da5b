// Frames along a polyline: a frame from a direction, and its transport from point to point by the smallest
// rotation that follows the bend.
#pragma once
#include "api.h"

// Directions and cross products shorter than this count as none.
const Real kFrameEpsilon = 1e-9;

// A frame whose third axis is d normalised: the all-zero matrix for a d of no length; else the second axis is
// d x (0, 0, 1) normalised (or (0, 1, 0) for d along z) and the first axis is second x third.
Matrix FrameFromDirection(const Vector& d);
// Carries the frame from the step prev -> cur on to the step cur -> next: rotated about their common normal by
// the angle between them (unchanged for a repeated point or a straight run). A zero frame is first rebuilt from
// prev -> cur. step receives |cur - prev|.
void TransportFrame(const Vector& prev, const Vector& cur, const Vector& next, Matrix& frame, Real& step);
