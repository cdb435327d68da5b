// UV-split meshes and the walks around a point across polygon sides.
#pragma once
#include "c4d_baseobject.h"
#include "c4d_basetag.h"
#include "c4d_neighbor.h"
#include "ge_math.h"
#include "ge_types.h"

// Corners of one point whose (u, v) lie within this squared distance share a split vertex.
const Real kUVSplitTolerance = 1e-8;

// Replaces every point by one new vertex per distinct UV among the corners that use it. neighbor must be
// initialised over the same points and polygons without a selection. On TRUE the caller owns both
// arrays (release with GeFree; null with a count of 0 for empty input). On FALSE (memory, or a UVW tag
// with fewer records than polygons) both are null and the count is -1.
Bool BuildUVSplitMesh(const CPolygon* polygons, const UVWTag* uvwTag, LONG polygonCount, LONG pointCount,
                      const Neighbor* neighbor, CPolygon** splitPolygons, Vector** splitUVs, LONG* vertexCount);

// Among the polygons across the four sides (face), the first other than excluded that uses point.
void FindNeighbourWithVertex(LONG point, LONG excluded, const LONG face[4], const CPolygon* polygons,
                             LONG* foundPolygon, LONG* foundSide);

// One step around point: the first side of polygon with point at one end whose edge is not previousEdge.
// Outputs -1 when no side qualifies; nextPolygon is -1 across an open side.
void NextPolygonAroundVertex(LONG point, LONG polygon, LONG previousEdge, const PolyInfo* info,
                             const CPolygon* polygons, LONG* nextPolygon, LONG* side, LONG* edge);

// The side 0..3 of polygon (a, b, c, d) that joins p and q in either direction, or -1.
LONG FindPolygonEdge(LONG p, LONG q, LONG a, LONG b, LONG c, LONG d);
