// Polygon adjacency: point-to-polygon lists in compressed rows and per-polygon side records.
#include "api_neighbor.h"
#include <cstring>
#include "ge_memory.h"

namespace
{
inline void Corners(const CPolygon& p, LONG c[4])
{
  c[0] = p.a;
  c[1] = p.b;
  c[2] = p.c;
  c[3] = p.d;
}

// TRUE when corner k repeats an earlier corner of the same polygon (a triangle's d repeats c).
inline Bool RepeatsEarlierCorner(const LONG c[4], int k)
{
  for (int j = 0; j < k; ++j)
    if (c[j] == c[k])
      return TRUE;
  return FALSE;
}

inline Bool SideJoins(const LONG c[4], int side, LONG p, LONG q)
{
  LONG x = c[side], y = c[(side + 1) & 3];
  return (x == p && y == q) || (x == q && y == p);
}

// Calls visit(polygon, point) for every distinct in-range corner of every used polygon, ascending.
template <class Visit>
void ForEachListedCorner(const CPolygon* polys, LONG vcnt, const UCHAR* used, LONG pcnt, Visit visit)
{
  for (LONG v = 0; v < vcnt; ++v)
  {
    if (!used[v])
      continue;
    LONG c[4];
    Corners(polys[v], c);
    for (int k = 0; k < 4; ++k)
      if (c[k] >= 0 && c[k] < pcnt && !RepeatsEarlierCorner(c, k))
        visit(v, c[k]);
  }
}

template <class T>
T* AllocArray(VLONG n)
{
  return (T*)GeAlloc(n * (VLONG)sizeof(T));
}

// A host block released when it goes out of scope.
template <class T>
struct ScopedArray
{
  T* data;
  explicit ScopedArray(VLONG n) : data(AllocArray<T>(n)) {}
  ~ScopedArray() { GeFree(data); }
  ScopedArray(const ScopedArray&) = delete;
  ScopedArray& operator=(const ScopedArray&) = delete;
};
} // namespace

void Neighbor::Flush()
{
  GeFree(pointPolyStart_);
  GeFree(pointPolys_);
  GeFree(info_);
  GeFree(used_);
  pointCount_ = 0;
  polygonCount_ = 0;
  edgeCount_ = 0;
  polygons_ = nullptr;
}

Bool Neighbor::Init(LONG pcnt, const CPolygon* vadr, LONG vcnt, const BaseSelect* bs)
{
  Flush();
  if (pcnt < 0 || vcnt < 0 || (vcnt > 0 && !vadr))
    return FALSE;
  if (!AllocateRecords(pcnt, vcnt) || !BuildPointLists(pcnt, vadr, vcnt, bs))
  {
    Flush(); // a failed stage leaves the object empty
    return FALSE;
  }
  pointCount_ = pcnt;
  polygonCount_ = vcnt;
  polygons_ = vadr;
  NumberEdges();
  return TRUE;
}

// The point list offsets (all 0), the polygon records (every entry -1) and the used flags.
Bool Neighbor::AllocateRecords(LONG pcnt, LONG vcnt)
{
  pointPolyStart_ = AllocArray<LONG>((VLONG)pcnt + 1);
  if (!pointPolyStart_)
    return FALSE;
  std::memset(pointPolyStart_, 0, ((size_t)pcnt + 1) * sizeof(LONG));
  if (vcnt == 0)
    return TRUE;
  info_ = AllocArray<PolyInfo>(vcnt);
  used_ = AllocArray<UCHAR>(vcnt);
  if (!info_ || !used_)
    return FALSE;
  std::memset(info_, 0xFF, (size_t)vcnt * sizeof(PolyInfo)); // every entry -1
  return TRUE;
}

// Every polygon is used, or only those selected in bs (clipped to the polygon array).
void Neighbor::MarkUsedPolygons(LONG vcnt, const BaseSelect* bs)
{
  if (vcnt == 0)
    return;
  std::memset(used_, bs ? 0 : 1, (size_t)vcnt);
  if (!bs)
    return;
  LONG first, last;
  for (LONG seg = 0; bs->GetRange(seg, vcnt, &first, &last); ++seg)
    std::memset(used_ + first, 1, (size_t)(last - first + 1));
}

// Point lists: count the distinct in-range corners of every used polygon, prefix sums, then fill in
// ascending polygon order so that every list comes out sorted.
Bool Neighbor::BuildPointLists(LONG pcnt, const CPolygon* vadr, LONG vcnt, const BaseSelect* bs)
{
  MarkUsedPolygons(vcnt, bs);
  VLONG total = 0;
  ForEachListedCorner(vadr, vcnt, used_, pcnt, [&](LONG, LONG point) {
    ++pointPolyStart_[point + 1];
    ++total;
  });
  if (total > MAXLONGl)
    return FALSE;
  for (LONG p = 0; p < pcnt; ++p)
    pointPolyStart_[p + 1] += pointPolyStart_[p];
  if (total == 0)
    return TRUE;
  pointPolys_ = AllocArray<LONG>(total);
  ScopedArray<LONG> cursor(pcnt);
  if (!pointPolys_ || !cursor.data)
    return FALSE;
  std::memcpy(cursor.data, pointPolyStart_, (size_t)pcnt * sizeof(LONG));
  ForEachListedCorner(vadr, vcnt, used_, pcnt, [&](LONG v, LONG point) { pointPolys_[cursor.data[point]++] = v; });
  return TRUE;
}

// Edges in (polygon, side) order: a side takes the edge of the first earlier side that joins the same two
// points, else a new number. A side whose ends are one point has no length: no edge, nothing across.
void Neighbor::NumberEdges()
{
  for (LONG v = 0; v < polygonCount_; ++v)
  {
    if (!used_[v])
      continue;
    LONG c[4];
    Corners(polygons_[v], c);
    for (int s = 0; s < 4; ++s)
    {
      LONG p = c[s], q = c[(s + 1) & 3];
      if (p == q)
        continue;
      LONG edge = FindEarlierEdge(v, s, p, q);
      info_[v].edge[s] = edge >= 0 ? edge : edgeCount_++;
    }
  }
}

// The edge of the first side before side s of polygon v that joins p and q, searched among the polygons
// around one of its ends (-1 when there is none); links v and the earlier polygon across the edge.
LONG Neighbor::FindEarlierEdge(LONG v, int s, LONG p, LONG q)
{
  LONG pivot = (p >= 0 && p < pointCount_) ? p : ((q >= 0 && q < pointCount_) ? q : -1);
  if (pivot < 0)
    return -1;
  for (LONG i = pointPolyStart_[pivot]; i < pointPolyStart_[pivot + 1]; ++i)
  {
    LONG u = pointPolys_[i];
    if (u > v)
      break;
    LONG cu[4];
    Corners(polygons_[u], cu);
    for (int t = 0; t < (u == v ? s : 4); ++t)
    {
      if (!SideJoins(cu, t, p, q) || info_[u].edge[t] < 0)
        continue;
      if (u != v)
        LinkAcross(u, t, v, s, p, q);
      return info_[u].edge[t];
    }
  }
  return -1;
}

// v's side s sees u; every side of u along the edge (a polygon may run along it twice) sees v when it has
// no neighbour yet.
void Neighbor::LinkAcross(LONG u, int t, LONG v, int s, LONG p, LONG q)
{
  info_[v].face[s] = u;
  LONG cu[4];
  Corners(polygons_[u], cu);
  for (int r = t; r < 4; ++r)
    if (SideJoins(cu, r, p, q) && info_[u].face[r] < 0)
      info_[u].face[r] = v;
}

void Neighbor::GetPointPolys(LONG pnt, LONG** dadr, LONG* dcnt) const
{
  LONG* list = nullptr;
  LONG count = 0;
  if (pnt >= 0 && pnt < pointCount_ && pointPolyStart_)
  {
    count = pointPolyStart_[pnt + 1] - pointPolyStart_[pnt];
    list = count > 0 ? pointPolys_ + pointPolyStart_[pnt] : nullptr;
  }
  if (dadr)
    *dadr = list;
  if (dcnt)
    *dcnt = count;
}

const PolyInfo* Neighbor::GetPolyInfo(LONG poly) const
{
  if (poly < 0 || poly >= polygonCount_ || !info_)
    return nullptr;
  return info_ + poly;
}

LONG Neighbor::GetNeighbor(LONG a, LONG b, LONG poly) const
{
  const PolyInfo* info = GetPolyInfo(poly);
  if (!info || !used_[poly])
    return -1;
  LONG c[4];
  Corners(polygons_[poly], c);
  for (int s = 0; s < 4; ++s)
    if (c[s] != c[(s + 1) & 3] && SideJoins(c, s, a, b))
      return info->face[s];
  return -1;
}
