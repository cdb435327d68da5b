// The UV step of a point collapse: the corners of each point are grouped into split vertices by their UVs, and a
// map between split vertices of the start and the target point, built from the polygons that hold both, decides
// the UV that each corner of the start point takes. Only the polygons around the two points are read.
#include "uvcollapse.h"

#include "uvcomponentsmesh.h"

namespace
{
LONG CornerOf(const CPolygon& p, LONG k)
{
  return k == 0 ? p.a : k == 1 ? p.b : k == 2 ? p.c : p.d;
}

Vector& UVOf(UVWStruct& uvw, LONG k)
{
  return k == 0 ? uvw.a : k == 1 ? uvw.b : k == 2 ? uvw.c : uvw.d;
}

const Vector& UVOf(const UVWStruct& uvw, LONG k)
{
  return k == 0 ? uvw.a : k == 1 ? uvw.b : k == 2 ? uvw.c : uvw.d;
}

// The first corner of the polygon at the point (a triangle's shared corner is found as c), or -1.
LONG FirstCornerAt(const CPolygon& p, LONG point)
{
  for (LONG k = 0; k < 4; ++k)
    if (CornerOf(p, k) == point)
      return k;
  return -1;
}

Bool UVsAgree(const Vector& x, const Vector& y)
{
  Real du = x.x - y.x;
  Real dv = x.y - y.y;
  return dv * dv + du * du <= kUVSplitTolerance;
}

// A split vertex is named by one of its corners, 4 x polygon + corner: a group by its first corner, a corner in no
// group by itself (a triangle's d by its c, which always shares its vertex).
VLONG CornerKey(const CPolygon& p, LONG polygon, LONG k)
{
  return 4 * (VLONG)polygon + (p.IsTriangle() && k == 3 ? 2 : k);
}

// A polygon around a point: the point's first corner in it and the group that corner joined.
struct AroundCorner
{
  LONG polygon;
  LONG corner;
  LONG group;
};

// One split vertex of a point: the corner that names it and its UV, the UV of its corner in the last polygon.
struct SplitGroup
{
  VLONG key;
  Vector uv;
};

// The split vertices of one point. Every polygon that uses the point, in ascending order, puts its first corner
// there into the group of the last earlier corner whose UV agrees, or into a new group.
struct PointSplit
{
  LONG point = -1;
  DynamicArray<AroundCorner> around;
  DynamicArray<SplitGroup> groups;

  Bool Add(const CPolygon* polygons, const UVWStruct* uvws, LONG polygon)
  {
    LONG corner = FirstCornerAt(polygons[polygon], point);
    const Vector& uv = UVOf(uvws[polygon], corner);
    LONG group = -1;
    for (LONG i = 0; i < around.count; ++i)
      if (UVsAgree(UVOf(uvws[around[i].polygon], around[i].corner), uv))
        group = around[i].group;
    if (group < 0)
    {
      group = groups.count;
      if (groups.Append(SplitGroup{CornerKey(polygons[polygon], polygon, corner), uv}) < 0)
        return FALSE;
    }
    groups[group].uv = uv;
    return around.Append(AroundCorner{polygon, corner, group}) >= 0;
  }

  // The split vertex of corner k of a polygon: its group when it is the corner the polygon put there.
  VLONG KeyOf(const CPolygon* polygons, LONG polygon, LONG k) const
  {
    LONG low = 0, high = around.count;
    while (low < high)
    {
      LONG middle = (low + high) / 2;
      if (around[middle].polygon < polygon)
        low = middle + 1;
      else
        high = middle;
    }
    const CPolygon& p = polygons[polygon];
    if (low < around.count && around[low].polygon == polygon &&
        (around[low].corner == k || (p.IsTriangle() && around[low].corner == 2 && k == 3)))
      return groups[around[low].group].key;
    return CornerKey(p, polygon, k);
  }

  // The UV of a split vertex named by one of this point's groups; FALSE for other keys.
  Bool GroupUV(VLONG key, Vector& uv) const
  {
    for (LONG i = 0; i < groups.count; ++i)
      if (groups[i].key == key)
      {
        uv = groups[i].uv;
        return TRUE;
      }
    return FALSE;
  }
};

// map[split vertex of a start corner] = split vertex of the target corner of the same polygon.
struct SplitVertexPair
{
  VLONG from;
  VLONG to;
};

struct CollapseContext
{
  const CPolygon* polygons;
  const UVWStruct* uvws;
  PointSplit start;
  PointSplit target;
  DynamicArray<LONG> holdingStart; // every polygon with a corner at the start point, ascending
  DynamicArray<SplitVertexPair> map;

  const SplitVertexPair* Find(VLONG from) const
  {
    for (LONG i = 0; i < map.count; ++i)
      if (map[i].from == from)
        return &map[i];
    return nullptr;
  }

  Vector UVOfKey(VLONG key) const
  {
    Vector uv;
    if (target.GroupUV(key, uv) || start.GroupUV(key, uv))
      return uv;
    return UVOf(uvws[key / 4], (LONG)(key % 4));
  }
};

// One pass over the polygons: those that use either point (in range) go into its split, those that hold the start
// point at all into the list the map and the edits are read from.
Bool GatherAround(LONG polygonCount, LONG pointCount, CollapseContext& c)
{
  const Bool startListed = c.start.point >= 0 && c.start.point < pointCount;
  const Bool targetListed = c.target.point >= 0 && c.target.point < pointCount;
  for (LONG i = 0; i < polygonCount; ++i)
  {
    const CPolygon& p = c.polygons[i];
    const Bool holdsStart =
      p.a == c.start.point || p.b == c.start.point || p.c == c.start.point || p.d == c.start.point;
    const Bool holdsTarget =
      p.a == c.target.point || p.b == c.target.point || p.c == c.target.point || p.d == c.target.point;
    if (holdsStart && (c.holdingStart.Append(i) < 0 || (startListed && !c.start.Add(c.polygons, c.uvws, i))))
      return FALSE;
    if (holdsTarget && targetListed && !c.target.Add(c.polygons, c.uvws, i))
      return FALSE;
  }
  return TRUE;
}

// For every polygon holding both points; a later polygon's pair replaces an earlier one's.
Bool MapStartToTarget(CollapseContext& c)
{
  for (LONG n = 0; n < c.holdingStart.count; ++n)
  {
    const LONG i = c.holdingStart[n];
    for (LONG j = 0; j < 4; ++j)
    {
      if (CornerOf(c.polygons[i], j) != c.start.point)
        continue;
      for (LONG k = 0; k < 4; ++k)
      {
        if (k == j || CornerOf(c.polygons[i], k) != c.target.point)
          continue;
        const VLONG from = c.start.KeyOf(c.polygons, i, j), to = c.target.KeyOf(c.polygons, i, k);
        if (const SplitVertexPair* pair = c.Find(from))
          c.map[(LONG)(pair - c.map.data)].to = to;
        else if (c.map.Append(SplitVertexPair{from, to}) < 0)
          return FALSE;
      }
    }
  }
  return TRUE;
}

// The records whose start corners have a mapped split vertex, with those corners set to its UV; a triangle's
// c and d stay one.
Bool CollectEdits(const UVWTag* tag, const CollapseContext& c, DynamicArray<UVRecordEdit>& edits)
{
  for (LONG n = 0; n < c.holdingStart.count; ++n)
  {
    const LONG i = c.holdingStart[n];
    const CPolygon& p = c.polygons[i];
    UVRecordEdit edit{i, tag->GetSlow(i), tag->GetSlow(i)};
    Bool changed = FALSE;
    for (LONG j = 0; j < 4; ++j)
    {
      if (CornerOf(p, j) != c.start.point)
        continue;
      const SplitVertexPair* pair = c.Find(c.start.KeyOf(c.polygons, i, j));
      if (!pair)
        continue;
      Vector uv = c.UVOfKey(pair->to);
      UVOf(edit.after, j) = uv;
      if (p.IsTriangle() && (j == 2 || j == 3))
        UVOf(edit.after, j == 2 ? 3 : 2) = uv;
      changed = TRUE;
    }
    if (changed && edits.Append(edit) < 0)
      return FALSE;
  }
  return TRUE;
}
} // namespace

Bool PrepareUVCollapse(const PolygonObject* op, const UVWTag* tag, LONG start, LONG target,
                       DynamicArray<UVRecordEdit>& edits)
{
  edits.Free();
  LONG polygonCount = op->GetPolygonCount();
  if (tag->GetDataCount() < polygonCount || polygonCount <= 0 || op->GetPointCount() <= 0)
    return TRUE;
  CollapseContext c;
  c.polygons = op->GetPolygonR();
  c.uvws = static_cast<const UVWStruct*>(tag->GetDataAddressR());
  if (!c.polygons || !c.uvws)
    return FALSE;
  c.start.point = start;
  c.target.point = target;
  if (!GatherAround(polygonCount, op->GetPointCount(), c) || !MapStartToTarget(c) || !CollectEdits(tag, c, edits))
  {
    edits.Free();
    return FALSE;
  }
  return TRUE;
}

void WriteUVEdits(UVWTag* tag, const DynamicArray<UVRecordEdit>& edits, Bool restore)
{
  for (LONG i = 0; i < edits.count; ++i)
    tag->Set(edits[i].polygon, restore ? edits[i].before : edits[i].after);
}
