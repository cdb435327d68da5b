// The UV step of a point collapse: a map between split vertices of the start and the target point, built from
// the polygons that hold both, decides the UV that each corner of the start point takes.
#include "uvcollapse.h"

#include "mycontainersmem.h"
#include "uvcomponentsmesh.h"

namespace
{
// The map holds one entry per split vertex of the start point that shares a polygon with the target.
const LONG kSplitMapBuckets = 128;

typedef HashContainer<LONG, LONG> SplitVertexMap;

LONG CornerOf(const CPolygon& p, LONG k)
{
  return k == 0 ? p.a : k == 1 ? p.b : k == 2 ? p.c : p.d;
}

Vector& UVOf(UVWStruct& uvw, LONG k)
{
  return k == 0 ? uvw.a : k == 1 ? uvw.b : k == 2 ? uvw.c : uvw.d;
}

// The split mesh and its UVs, released together.
struct SplitMesh
{
  CPolygon* polygons = nullptr;
  Vector* uvs = nullptr;
  LONG vertexCount = 0;
  ~SplitMesh()
  {
    GeFree(polygons);
    GeFree(uvs);
  }
};

// map[split vertex of the start's corner] = split vertex of the target's corner, for every polygon holding both;
// a later polygon's pair replaces an earlier one's.
Bool MapStartToTarget(const CPolygon* polygons, LONG polygonCount, const SplitMesh& split, LONG start, LONG target,
                      SplitVertexMap& map)
{
  for (LONG i = 0; i < polygonCount; ++i)
    for (LONG j = 0; j < 4; ++j)
    {
      if (CornerOf(polygons[i], j) != start)
        continue;
      for (LONG k = 0; k < 4; ++k)
      {
        if (k == j || CornerOf(polygons[i], k) != target)
          continue;
        LONG from = CornerOf(split.polygons[i], j), to = CornerOf(split.polygons[i], k);
        HashPosition<LONG, LONG> at;
        if (map.Find(from, at))
          at.node->value = to;
        else if (!map.Insert(from, to))
          return FALSE;
      }
    }
  return TRUE;
}

// The records whose start corners have a mapped split vertex, with those corners set to its UV; a triangle's
// c and d stay one.
Bool CollectEdits(const CPolygon* polygons, LONG polygonCount, const UVWTag* tag, const SplitMesh& split, LONG start,
                  const SplitVertexMap& map, DynamicArray<UVRecordEdit>& edits)
{
  for (LONG i = 0; i < polygonCount; ++i)
  {
    UVRecordEdit edit{i, tag->GetSlow(i), tag->GetSlow(i)};
    Bool changed = FALSE;
    for (LONG j = 0; j < 4; ++j)
    {
      HashPosition<LONG, LONG> at;
      if (CornerOf(polygons[i], j) != start || !map.Find(CornerOf(split.polygons[i], j), at))
        continue;
      Vector uv = split.uvs[at.node->value];
      UVOf(edit.after, j) = uv;
      if (polygons[i].IsTriangle() && (j == 2 || j == 3))
        UVOf(edit.after, j == 2 ? 3 : 2) = uv;
      changed = TRUE;
    }
    if (changed && edits.Append(edit) < 0)
      return FALSE;
  }
  return TRUE;
}
} // namespace

Bool PrepareUVCollapse(const PolygonObject* op, const Neighbor& neighbor, const UVWTag* tag, LONG start, LONG target,
                       DynamicArray<UVRecordEdit>& edits)
{
  edits.Free();
  LONG polygonCount = op->GetPolygonCount();
  if (tag->GetDataCount() < polygonCount)
    return TRUE;
  const CPolygon* polygons = op->GetPolygonR();
  SplitMesh split;
  if (!BuildUVSplitMesh(polygons, tag, polygonCount, op->GetPointCount(), &neighbor, &split.polygons, &split.uvs,
                        &split.vertexCount))
    return FALSE;
  SplitVertexMap map(kSplitMapBuckets);
  if (!MapStartToTarget(polygons, polygonCount, split, start, target, map) ||
      !CollectEdits(polygons, polygonCount, tag, split, start, map, edits))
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
