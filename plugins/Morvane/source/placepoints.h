// Carrying many points onto the target's surface at once, on the host's workers, with the results of placing them
// one after the other.
#pragma once
#include "placement.h"

// Point i of points (in the generator's space after toGenerator) is located as LocatePointOnSurface would locate it
// after the points before it: found, it becomes toLocal times its place on the surface, else outside times itself.
// Frames are computed and cached in point order on the calling thread; the rest runs on the host's workers. TRUE
// when any point was found.
Bool PlacePointsOnSurface(PlacementContext& ctx, Vector* points, LONG count, const Matrix& toGenerator,
                          const Matrix& toLocal, const Matrix& outside);
