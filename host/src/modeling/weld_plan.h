// What a weld does to a mesh's numbering: which points stay, which polygons stay and how their corners and
// edges map, worked out before anything is changed.
#pragma once
#include "api_baseobject.h"
#include "modeling/host_vector.h"

namespace host
{
namespace modeling
{
// One polygon of the result: the polygon it comes from and, per corner a to d, the old corner (0..3) whose
// data (UVW) it takes; a triangle's d repeats c.
struct PlannedPolygon
{
  LONG source = 0;
  CPolygon corners;
  LONG from[4] = {0, 1, 2, 3};
};

struct WeldPlan
{
  LONG oldPointCount = 0;
  LONG newPointCount = 0;
  HostVector<LONG> pointMap;  // old point -> new index, -1 for a point welded away
  HostVector<LONG> cornerMap; // old point -> new index of the point that its corners now use
  LONG oldPolygonCount = 0;
  HostVector<PlannedPolygon> polygons; // the result's polygons in order
  HostVector<LONG> polygonMap;         // old polygon -> new index, -1 when it collapsed
  // Old edge 4 * polygon + side -> new edge: the same side of the polygon it became or, when its polygon went,
  // the first remaining side that joins the same two points; -1 when its ends became one point or nothing joins them.
  HostVector<LONG> edgeMap;
};

// weldTarget holds, per point, the point it ends up as (itself when it stays; never a point welded away).
// Polygons that use no welded point keep their corners as they are (renumbered). false when a polygon names a
// point outside 0 .. pointCount - 1; throws std::bad_alloc when host memory runs out.
bool BuildWeldPlan(const CPolygon* polygons, LONG polygonCount, LONG pointCount, const LONG* weldTarget,
                   WeldPlan& plan);
} // namespace modeling
} // namespace host
