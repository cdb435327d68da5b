// UV-split mesh: corners of a point share a new vertex when their UVs agree within the tolerance.
#include "uvcomponentsmesh.h"
#include <cstring>
#include "ge_memory.h"

namespace
{
// Builds a copy of a polygon mesh in which each polygon corner refers to a split vertex with one
// UV, so a point whose corners carry different UVs becomes several vertices. BuildUVSplitMesh
// marks every split corner -1 and then visits each point's surrounding polygons as the Neighbor
// lists them. SplitAroundPoint gives each of those corners the index of an earlier agreeing corner
// or a new one. Leftover corners get fresh indices, and the UV array is filled from the tag. The
// walking helpers number sides so that side s joins corner s to corner (s + 1) & 3.
const char* const kTagFile = "uvcomponentsmesh";
// Line tags passed with kTagFile to GeAllocTagged, one for each output array.
const LONG kSplitPolygonsLine = 1069;
const LONG kSplitUVsLine = 1129;

inline LONG& CornerRef(CPolygon& p, int k)
{
  return k == 0 ? p.a : (k == 1 ? p.b : (k == 2 ? p.c : p.d));
}

inline LONG CornerOf(const CPolygon& p, int k)
{
  return k == 0 ? p.a : (k == 1 ? p.b : (k == 2 ? p.c : p.d));
}

inline const Vector& CornerUV(const UVWStruct& uvw, int k)
{
  return k == 0 ? uvw.a : (k == 1 ? uvw.b : (k == 2 ? uvw.c : uvw.d));
}

// The first corner a, b, c, d of the polygon at point p (a triangle's shared corner is found as c).
inline int CornerAtPoint(const CPolygon& p, LONG point)
{
  for (int k = 0; k < 4; ++k)
    if (CornerOf(p, k) == point)
      return k;
  return -1;
}

// Writes a split index into corner k; a triangle's c and d always take one index between them.
inline void SetSplitCorner(CPolygon& split, Bool triangle, int k, LONG index)
{
  CornerRef(split, k) = index;
  if (triangle && k == 2)
    split.d = index;
  else if (triangle && k == 3)
    split.c = index;
}

// Only u and v (x and y) are compared, and w is ignored; the squared distance is what is tested
// against kUVSplitTolerance.
inline Bool UVsAgree(const Vector& x, const Vector& y)
{
  Real du = x.x - y.x;
  Real dv = x.y - y.y;
  return dv * dv + du * du <= kUVSplitTolerance;
}

Bool Fail(CPolygon** splitPolygons, Vector** splitUVs, LONG* vertexCount)
{
  GeFree(*splitPolygons);
  GeFree(*splitUVs);
  *vertexCount = -1;
  return FALSE;
}

// New vertices around one point, in the adjacency's polygon order; returns the updated counter.
LONG SplitAroundPoint(LONG point, const LONG* around, LONG aroundCount, const CPolygon* polygons, LONG polygonCount,
                      const UVWStruct* uvws, CPolygon* split, LONG n)
{
  // Example: polygons 3, 5 and 8 lie around point 7. Polygon 3's corner gets the new index n = 0,
  // polygon 5's corner agrees with 3's and takes 0, and polygon 8's agrees with neither and gets
  // 1, so the counter returns as 2.
  for (LONG j = 0; j < aroundCount; ++j)
  {
    LONG pj = around[j];
    // Skipped corners stay -1 and are numbered by the final pass in BuildUVSplitMesh.
    if (pj < 0 || pj >= polygonCount)
      continue;
    int kj = CornerAtPoint(polygons[pj], point);
    if (kj < 0)
      continue;
    const Vector& uvj = CornerUV(uvws[pj], kj);
    LONG index = -1;
    for (LONG i = 0; i < j; ++i)
    {
      LONG pi = around[i];
      if (pi < 0 || pi >= polygonCount)
        continue;
      int ki = CornerAtPoint(polygons[pi], point);
      // Only earlier corners that already hold an index can be shared.
      if (ki >= 0 && CornerOf(split[pi], ki) >= 0 && UVsAgree(CornerUV(uvws[pi], ki), uvj))
        index = CornerOf(split[pi], ki); // the last match decides
    }
    if (index < 0)
      index = n++;
    SetSplitCorner(split[pj], polygons[pj].c == polygons[pj].d, kj, index);
  }
  return n;
}
} // namespace

Bool BuildUVSplitMesh(const CPolygon* polygons, const UVWTag* uvwTag, LONG polygonCount, LONG pointCount,
                      const Neighbor* neighbor, CPolygon** splitPolygons, Vector** splitUVs, LONG* vertexCount)
{
  *splitPolygons = nullptr;
  *splitUVs = nullptr;
  *vertexCount = 0;
  if (polygonCount <= 0 || pointCount <= 0)
    return TRUE;
  // The UVW tag is indexed by polygon, so it must hold at least one entry per polygon.
  if (!polygons || !uvwTag || !neighbor || uvwTag->GetDataCount() < polygonCount)
    return Fail(splitPolygons, splitUVs, vertexCount);
  const UVWStruct* uvws = static_cast<const UVWStruct*>(uvwTag->GetDataAddressR());
  if (!uvws)
    return Fail(splitPolygons, splitUVs, vertexCount);

  CPolygon* split =
    (CPolygon*)GeAllocTagged((VLONG)polygonCount * (VLONG)sizeof(CPolygon), kSplitPolygonsLine, kTagFile);
  if (!split)
    return Fail(splitPolygons, splitUVs, vertexCount);
  *splitPolygons = split;
  // Each 0xFF byte makes every LONG index -1, the mark of an unassigned corner that
  // SplitAroundPoint and the pass below test for.
  std::memset((void*)split, 0xFF, (size_t)polygonCount * sizeof(CPolygon)); // every index -1

  LONG n = 0;
  for (LONG p = 0; p < pointCount; ++p)
  {
    LONG* around = nullptr;
    LONG aroundCount = 0;
    neighbor->GetPointPolys(p, &around, &aroundCount);
    n = SplitAroundPoint(p, around, aroundCount, polygons, polygonCount, uvws, split, n);
  }

  // Corners no point visit reached come last, in polygon and corner order.
  for (LONG v = 0; v < polygonCount; ++v)
  {
    Bool triangle = polygons[v].c == polygons[v].d;
    // For a triangle, setting c also sets d, so d is no longer negative when k reaches 3.
    for (int k = 0; k < 4; ++k)
      if (CornerOf(split[v], k) < 0)
        SetSplitCorner(split[v], triangle, k, n++);
  }
  *vertexCount = n;

  Vector* uvs = (Vector*)GeAllocTagged((VLONG)n * (VLONG)sizeof(Vector), kSplitUVsLine, kTagFile);
  if (!uvs)
    return Fail(splitPolygons, splitUVs, vertexCount);
  *splitUVs = uvs;
  // Where several corners share an index, the polygon written last sets its UV. A triangle's d
  // equals c and is written only once.
  for (LONG v = 0; v < polygonCount; ++v)
  {
    const CPolygon& s = split[v];
    uvs[s.a] = uvws[v].a;
    uvs[s.b] = uvws[v].b;
    uvs[s.c] = uvws[v].c;
    if (s.c != s.d)
      uvs[s.d] = uvws[v].d;
  }
  return TRUE;
}

// Returns the first side of face, from 0 to 3, whose neighbour is present (not negative), is not
// excluded and has point as a corner; both outputs stay -1 when none does.
void FindNeighbourWithVertex(LONG point, LONG excluded, const LONG face[4], const CPolygon* polygons,
                             LONG* foundPolygon, LONG* foundSide)
{
  *foundPolygon = -1;
  *foundSide = -1;
  for (int side = 0; side < 4; ++side)
  {
    LONG q = face[side];
    if (q < 0 || q == excluded)
      continue;
    if (CornerAtPoint(polygons[q], point) >= 0)
    {
      *foundPolygon = q;
      *foundSide = side;
      return;
    }
  }
}

// Takes the first side of polygon that was not crossed on previousEdge and has point at either
// end, and returns the polygon across it with that side and its edge. A triangle's side 2 joins c
// to itself and is skipped. All three outputs stay -1 when no side qualifies.
void NextPolygonAroundVertex(LONG point, LONG polygon, LONG previousEdge, const PolyInfo* info,
                             const CPolygon* polygons, LONG* nextPolygon, LONG* side, LONG* edge)
{
  *nextPolygon = -1;
  *side = -1;
  *edge = -1;
  const CPolygon& p = polygons[polygon];
  Bool quad = p.c != p.d;
  for (int s = 0; s < 4; ++s)
  {
    if (s == 2 && !quad)
      continue;
    if (info->edge[s] == previousEdge)
      continue;
    if (CornerOf(p, s) != point && CornerOf(p, (s + 1) & 3) != point)
      continue;
    *side = s;
    *edge = info->edge[s];
    *nextPolygon = info->face[s];
    return;
  }
}

// Example: corners 1, 4, 9, 9 with p = 9 and q = 1. Side 2 joins 9 to 9 and fails, while side 3
// joins d = 9 back to a = 1 and gives 3; the order of p and q does not matter.
LONG FindPolygonEdge(LONG p, LONG q, LONG a, LONG b, LONG c, LONG d)
{
  const LONG corners[4] = {a, b, c, d};
  for (int s = 0; s < 4; ++s)
  {
    LONG x = corners[s], y = corners[(s + 1) & 3];
    if ((p == x && q == y) || (p == y && q == x))
      return s;
  }
  return -1;
}
