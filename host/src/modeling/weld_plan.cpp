// The numbering after a weld: kept points, the polygons that survive, and what becomes of the polygons and sides
// that touch a weld.
#include "modeling/weld_plan.h"

#include <algorithm>
#include <utility>

namespace host
{
namespace modeling
{
namespace
{
const LONG kNoEdge = -1;

LONG CornerCount(const CPolygon& p)
{
  return p.IsTriangle() ? 3 : 4;
}

LONG Corner(const CPolygon& p, LONG k)
{
  switch (k)
  {
    case 0: return p.a;
    case 1: return p.b;
    case 2: return p.c;
    default: return p.d;
  }
}

// Side numbers of a polygon with n corners: side k runs from corner k to the next; a triangle's closing side c-a
// is side 3.
LONG SideOf(LONG k, LONG n)
{
  return n == 3 && k == 2 ? 3 : k;
}

// Corner positions (start, end) of a side; a triangle's side 2 joins c to itself.
void SideCorners(LONG side, LONG n, LONG* start, LONG* end)
{
  if (n == 3 && side == 3)
  {
    *start = 2;
    *end = 0;
    return;
  }
  *start = side;
  *end = side + 1 == n ? 0 : side + 1;
}

bool UsesPointsWithin(const CPolygon& p, LONG pointCount)
{
  for (LONG k = 0; k < 4; ++k)
    if (Corner(p, k) < 0 || Corner(p, k) >= pointCount)
      return false;
  return true;
}

bool TouchesWeld(const CPolygon& p, const WeldPlan& plan)
{
  for (LONG k = 0; k < CornerCount(p); ++k)
    if (plan.pointMap[(size_t)Corner(p, k)] < 0)
      return true;
  return false;
}

// The corners that remain once the corners that became one point with their predecessor are dropped (the
// first of each run stays, and a last corner equal to the first goes). Fewer than three, or a point repeated
// across the polygon, leave nothing.
LONG RemainingCorners(const CPolygon& p, const WeldPlan& plan, LONG points[4], LONG from[4])
{
  LONG n = CornerCount(p), kept = 0;
  for (LONG k = 0; k < n; ++k)
  {
    LONG point = plan.cornerMap[(size_t)Corner(p, k)];
    if (kept > 0 && points[kept - 1] == point)
      continue;
    points[kept] = point;
    from[kept] = k;
    ++kept;
  }
  if (kept > 1 && points[kept - 1] == points[0])
    --kept;
  for (LONG i = 0; i < kept; ++i)
    for (LONG j = i + 1; j < kept; ++j)
      if (points[i] == points[j])
        return 0;
  return kept >= 3 ? kept : 0;
}

// A polygon that touches a weld: the corners that remain, and each old side's new edge when its ends are still two
// points (the new side that joins them in order).
void PlanReshapedPolygon(LONG index, const CPolygon& p, WeldPlan& plan)
{
  ReshapedPolygon r;
  r.planned.source = index;
  LONG points[4], from[4];
  LONG kept = RemainingCorners(p, plan, points, from);
  if (kept == 0)
  {
    plan.reshaped.push_back(r);
    return;
  }
  r.stays = true;
  if (kept == 3)
  {
    r.planned.corners = CPolygon(points[0], points[1], points[2]);
    from[3] = from[2];
  }
  else
    r.planned.corners = CPolygon(points[0], points[1], points[2], points[3]);
  for (LONG k = 0; k < 4; ++k)
    r.planned.from[k] = from[k];
  LONG target = plan.newPolygonCount++;
  plan.polygonMap[(size_t)index] = target;
  LONG n = CornerCount(p);
  for (LONG side = 0; side < 4; ++side)
  {
    if (n == 3 && side == 2)
      continue;
    LONG start, end;
    SideCorners(side, n, &start, &end);
    LONG ps = plan.cornerMap[(size_t)Corner(p, start)], pe = plan.cornerMap[(size_t)Corner(p, end)];
    if (ps == pe)
      continue;
    for (LONG k = 0; k < kept; ++k)
      if (points[k] == ps && points[k + 1 == kept ? 0 : k + 1] == pe)
        r.edges[side] = 4 * target + SideOf(k, kept);
  }
  plan.reshaped.push_back(r);
}

typedef std::pair<std::pair<LONG, LONG>, LONG> SideKey; // (lower point, higher point), new edge

std::pair<LONG, LONG> Ends(LONG p, LONG q)
{
  return p < q ? std::make_pair(p, q) : std::make_pair(q, p);
}

// An old side whose polygon went but whose two points still meet in a remaining polygon stays as that polygon's
// side (the first in polygon order), so outlines and selected edges stay where they were.
void MapSidesOfRemovedPolygons(const CPolygon* polygons, WeldPlan& plan)
{
  if (plan.newPolygonCount == plan.oldPolygonCount)
    return;
  HostVector<SideKey> sides;
  for (LONG i = 0; i < plan.oldPolygonCount; ++i)
  {
    PlannedPolygon planned;
    if (!plan.Planned(polygons, i, planned))
      continue;
    const CPolygon& p = planned.corners;
    LONG n = CornerCount(p), target = plan.polygonMap[(size_t)i];
    for (LONG k = 0; k < n; ++k)
      sides.push_back(SideKey{Ends(Corner(p, k), Corner(p, (k + 1) % n)), 4 * target + SideOf(k, n)});
  }
  std::stable_sort(sides.begin(), sides.end(), [](const SideKey& x, const SideKey& y) { return x.first < y.first; });
  for (ReshapedPolygon& r : plan.reshaped)
  {
    if (r.stays)
      continue;
    const CPolygon& p = polygons[r.planned.source];
    LONG n = CornerCount(p);
    for (LONG side = 0; side < 4; ++side)
    {
      if (n == 3 && side == 2)
        continue;
      LONG start, end;
      SideCorners(side, n, &start, &end);
      LONG ps = plan.cornerMap[(size_t)Corner(p, start)], pe = plan.cornerMap[(size_t)Corner(p, end)];
      if (ps == pe)
        continue;
      SideKey wanted{Ends(ps, pe), 0};
      auto found = std::lower_bound(sides.begin(), sides.end(), wanted,
                                    [](const SideKey& x, const SideKey& y) { return x.first < y.first; });
      if (found != sides.end() && found->first == wanted.first)
        r.edges[side] = found->second;
    }
  }
}
} // namespace

const ReshapedPolygon* WeldPlan::ReshapedOf(LONG polygon) const
{
  auto found = std::lower_bound(reshaped.begin(), reshaped.end(), polygon,
                                [](const ReshapedPolygon& r, LONG p) { return r.planned.source < p; });
  return found != reshaped.end() && found->planned.source == polygon ? &*found : nullptr;
}

bool WeldPlan::Planned(const CPolygon* oldPolygons, LONG index, PlannedPolygon& planned) const
{
  if (polygonMap[(size_t)index] < 0)
    return false;
  if (const ReshapedPolygon* r = ReshapedOf(index))
  {
    planned = r->planned;
    return true;
  }
  planned = PlannedPolygon();
  planned.source = index;
  planned.corners = Renumbered(oldPolygons[index]);
  return true;
}

LONG WeldPlan::EdgeMap(LONG oldEdge) const
{
  if (oldEdge < 0 || oldEdge / 4 >= oldPolygonCount)
    return kNoEdge;
  LONG polygon = oldEdge / 4, side = oldEdge % 4;
  if (const ReshapedPolygon* r = ReshapedOf(polygon))
    return r->edges[side];
  return polygonMap[(size_t)polygon] < 0 ? kNoEdge : 4 * polygonMap[(size_t)polygon] + side;
}

bool BuildWeldPlan(const CPolygon* polygons, LONG polygonCount, LONG pointCount, const LONG* weldTarget, WeldPlan& plan)
{
  for (LONG i = 0; i < polygonCount; ++i)
    if (!UsesPointsWithin(polygons[i], pointCount))
      return false;
  plan.oldPointCount = pointCount;
  plan.pointMap.assign((size_t)pointCount, -1);
  plan.cornerMap.assign((size_t)pointCount, -1);
  LONG next = 0;
  for (LONG i = 0; i < pointCount; ++i)
    if (weldTarget[i] == i)
      plan.pointMap[(size_t)i] = next++;
  plan.newPointCount = next;
  for (LONG i = 0; i < pointCount; ++i)
    plan.cornerMap[(size_t)i] = plan.pointMap[(size_t)weldTarget[i]];

  plan.oldPolygons = polygons;
  plan.oldPolygonCount = polygonCount;
  plan.newPolygonCount = 0;
  plan.reshaped.clear();
  plan.polygonMap.assign((size_t)polygonCount, -1);
  for (LONG i = 0; i < polygonCount; ++i)
  {
    if (TouchesWeld(polygons[i], plan))
      PlanReshapedPolygon(i, polygons[i], plan);
    else
      plan.polygonMap[(size_t)i] = plan.newPolygonCount++;
  }
  MapSidesOfRemovedPolygons(polygons, plan);
  return true;
}
} // namespace modeling
} // namespace host
