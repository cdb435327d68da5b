// What a weld does to a mesh's numbering: which points stay, which polygons stay and how their corners and
// edges map, worked out before anything is changed. Polygons that use no welded point keep their corners
// (renumbered) and sides; only the polygons that touch a weld are planned one by one.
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

// A polygon that touches a weld: what it becomes (when it stays) and the new edge of each of its old sides.
struct ReshapedPolygon
{
  PlannedPolygon planned;
  bool stays = false;
  LONG edges[4] = {-1, -1, -1, -1};
};

struct WeldPlan
{
  LONG oldPointCount = 0;
  LONG newPointCount = 0;
  HostVector<LONG> pointMap;             // old point -> new index, -1 for a point welded away
  HostVector<LONG> cornerMap;            // old point -> new index of the point that its corners now use
  const CPolygon* oldPolygons = nullptr; // the polygons planned for, as they were
  LONG oldPolygonCount = 0;
  LONG newPolygonCount = 0;
  HostVector<LONG> polygonMap;          // old polygon -> new index, -1 when it collapsed
  HostVector<ReshapedPolygon> reshaped; // the polygons that touch a weld, in order of their source

  // The result's polygon that old polygon index becomes (-1 when it went), with its corners read from the old
  // polygons; false when it went.
  bool Planned(const CPolygon* oldPolygons, LONG index, PlannedPolygon& planned) const;
  // Old edge 4 * polygon + side -> new edge: the same side of the polygon it became or, when its polygon went,
  // the first remaining side that joins the same two points; -1 when its ends became one point or nothing joins
  // them.
  LONG EdgeMap(LONG oldEdge) const;

  // The reshaped record of an old polygon, or null when it touches no weld.
  const ReshapedPolygon* ReshapedOf(LONG polygon) const;

  // Calls visit(new index, old index, reshaped record or null) for the result's polygons in order.
  template <class Visit>
  void ForEachStaying(Visit visit) const
  {
    size_t next = 0;
    for (LONG source = 0; source < oldPolygonCount; ++source)
    {
      const ReshapedPolygon* r = nullptr;
      if (next < reshaped.size() && reshaped[next].planned.source == source)
        r = &reshaped[next++];
      if (polygonMap[(size_t)source] >= 0)
        visit(polygonMap[(size_t)source], source, r);
    }
  }
  // A kept polygon's corners through cornerMap.
  CPolygon Renumbered(const CPolygon& p) const
  {
    return CPolygon(cornerMap[(size_t)p.a], cornerMap[(size_t)p.b], cornerMap[(size_t)p.c], cornerMap[(size_t)p.d]);
  }
};

// weldTarget holds, per point, the point it ends up as (itself when it stays; never a point welded away).
// false when a polygon names a point outside 0 .. pointCount - 1; throws std::bad_alloc when host memory runs out.
bool BuildWeldPlan(const CPolygon* polygons, LONG polygonCount, LONG pointCount, const LONG* weldTarget,
                   WeldPlan& plan);
} // namespace modeling
} // namespace host
