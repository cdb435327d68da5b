// The UV components builder: cuts selected polygons into UV islands, numbers each island's vertices by the
// fans around its points, and splits its quads into triangles along the better diagonal.
#include <cmath>
#include <cstring>
#include "dynamicArray.h"
#include "geometryinlines.h"
#include "ge_memory.h"
#include "hashkey.h"
#include "uvcomponentsmesh.h"

namespace
{
// These constants label the four result allocations made through GeAllocTagged.
const char* const kTagFile = "uvcomponentsmesh";
const LONG kPolygonInfoLine = 595;
const LONG kUVsLine = 596;
const LONG kPointsLine = 597;
const LONG kVertexFlagsLine = 598;

// Compared after squaring, against squared UV distances: two corners match when they are less than
// this far apart.
const Real kEdgeUVTolerance = 1e-8;
// A triangle whose TriangleQuality falls below this is reported as degenerate, and a split whose
// quality product is below it is not acceptable.
const Real kMinTriangleQuality = 9.999999974752427e-07; // 1e-6 in single precision
// A relative difference in area sums below this counts as a tie, and quality then decides.
// Example: sums 1.0 and 1.005 give 0.005 / 2.005 ≈ 0.0025, which is a tie.
const Real kAreaTieRatio = 0.01;

// Working flag bytes: polygon x 4 + side, edge index and vertex index share one array with disjoint bits.
const UCHAR kMarkedSide = 8;
const UCHAR kCutSide = 0x10;
const UCHAR kBorderEdge = 0x20;
const UCHAR kNeighbourEdge = 0x40;
const UCHAR kInnerEdge = 0x80;
// The low three bits of a byte hold the vertex flags kept in the result. They stay clear of the
// side and edge bits above them.
const UCHAR kVertexBits = 7;
const UCHAR kBoundaryBits = kVertexBorder | kVertexNeighboured;

// k values 0, 1 and 2 give a, b and c; any other k gives d.
inline LONG CornerOf(const CPolygon& p, LONG k)
{
  return k == 0 ? p.a : (k == 1 ? p.b : (k == 2 ? p.c : p.d));
}

inline LONG& CornerRef(CPolygon& p, LONG k)
{
  return k == 0 ? p.a : (k == 1 ? p.b : (k == 2 ? p.c : p.d));
}

// Returns the lowest corner holding the point, or -1 when none does. For a triangle this is 2,
// never 3, because c equals d.
inline LONG FirstCornerAt(const CPolygon& p, LONG point)
{
  for (LONG k = 0; k < 4; ++k)
    if (CornerOf(p, k) == point)
      return k;
  return -1;
}

// A triangle's c and d are one corner: both take the value.
inline void SetLocalCorner(CPolygon& record, Bool triangle, LONG corner, LONG value)
{
  // A triangle stores its third corner in both c and d, so corner 2 and corner 3 both name it.
  if (triangle && corner >= 2)
  {
    record.c = value;
    record.d = value;
  }
  else
    CornerRef(record, corner) = value;
}

// The side that starts at a corner: a triangle's c starts its closing side 3.
inline LONG SideStartingAt(const CPolygon& p, LONG corner)
{
  // A triangle's sides are 0 (a to b), 1 (b to c) and 3 (c to a), and side 2 (c to d) is empty.
  // The result indexes the per-side flag byte at polygon * 4 + side.
  return (p.c == p.d && corner == 2) ? 3 : corner;
}

// Releases a host selection when the build leaves, whichever way.
struct SelectionHolder
{
  BaseSelect* selection = nullptr;
  // The destructor frees the selection, so every early return in RunBuild releases it.
  ~SelectionHolder() { BaseSelect::Free(selection); }
};

// The working selection: the caller's selection clipped to the polygons, or all polygons.
Bool MakeWorkingSelection(const BaseSelect* polygonSelection, LONG polygonCount, BaseSelect* working)
{
  // Falls back to all polygons when there is no selection, an empty one, or one counting more
  // elements than there are polygons. Example: 10 polygons and a 12-element selection select 0..9.
  if (!polygonSelection || polygonSelection->GetCount() < 1 || polygonSelection->GetCount() > polygonCount)
    return working->SelectAll(0, polygonCount - 1);
  LONG a = 0, b = 0;
  // GetRange clips each range to polygonCount, so indices past the polygons are dropped.
  for (LONG seg = 0; polygonSelection->GetRange(seg, polygonCount, &a, &b); ++seg)
    if (!working->SelectAll(a, b))
      return FALSE;
  return TRUE;
}

// Marks every invalid polygon; TRUE when there is one.
Bool MarkInvalidPolygons(const CPolygon* polygons, LONG polygonCount, LONG pointCount, FlaggedSelection* report)
{
  // Keeps going after the first hit, so every invalid polygon is marked in the report.
  Bool any = FALSE;
  for (LONG i = 0; i < polygonCount; ++i)
    if (IsInvalidPolygon(polygons[i], pointCount))
    {
      any = TRUE;
      if (report)
        report->Mark(kReportInvalidPolygon, i);
    }
  return any;
}

// Takes the buffer out of an array so that the mesh owns it.
template <class T>
T* TakeBuffer(ContainerArray<T>& array)
{
  // After this the array no longer holds the buffer, so its cleanup cannot release what the mesh
  // now owns.
  T* data = array.data;
  array.data = nullptr;
  array.count = 0;
  return data;
}

template <class T>
T* TakeBuffer(DynamicArray<T>& array)
{
  T* data = array.data;
  array.data = nullptr;
  array.count = 0;
  array.capacity = 0;
  return data;
}

// Everything a build works on, released when it leaves.
struct Build
{
  const CPolygon* polygons;
  const Vector* points;
  const UVWStruct* uvws;
  LONG polygonCount;
  LONG pointCount;
  FlaggedSelection* report;

  // order maps a position to a source polygon; position maps a source polygon to its position, or
  // -1 when the polygon is not selected.
  UVIndexMaps maps;
  ContainerArray<CPolygon> records; // per position during growth, per output triangle after the split
  // Shared flags. Index P * 4 + k holds side flags, an edge number holds edge flags, and a vertex
  // number holds vertex flags. It is sized to the larger of 4 × polygons and the point count.
  ContainerArray<UCHAR> bytes;
  // Used only for inner-first numbering: maps a vertex's component-local number to its new one.
  ContainerArray<LONG> renumbering;
  DynamicArray<LONG> polygonOffsets; // positions until the split, then triangle slots
  DynamicArray<LONG> vertexOffsets;
  Neighbor neighbor;
  LONG componentCount = 0;
  // Running vertex total, which is also the first global vertex number of the next component.
  LONG vertexTotal = 0;

  Build(const CPolygon* polys, const Vector* pts, const UVWStruct* uv, LONG polyCount, LONG pointTotal,
        FlaggedSelection* flagged)
    : polygons(polys), points(pts), uvws(uv), polygonCount(polyCount), pointCount(pointTotal), report(flagged)
  {
  }
};

// Classifies the sides of the polygon at position p and pulls matching selected neighbours into the
// component that ends at *end.
void ClassifySides(Build& build, LONG p, LONG* end)
{
  LONG* order = build.maps.order.data;
  LONG* position = build.maps.position.data;
  UCHAR* bytes = build.bytes.data;
  // P is the source polygon index of the polygon at position p.
  LONG P = order[p];
  const CPolygon& polygon = build.polygons[P];
  const PolyInfo* info = build.neighbor.GetPolyInfo(P);
  // Every corner starts at -1, meaning unnumbered, which NumberComponentVertices checks for.
  build.records[p] = CPolygon(-1, -1, -1, -1);
  for (LONG k = 0; k < 4; ++k)
  {
    if (k == 2 && polygon.IsTriangle())
      continue;
    LONG E = info->edge[k];
    LONG N = info->face[k];
    // An edge already made border or inner from its other polygon keeps that class.
    if (E < 0 || (bytes[E] & (kBorderEdge | kInnerEdge)))
      continue;
    // A side with no neighbour, or with a cut flag on this polygon's side, is a border.
    if (N < 0 || (bytes[P * 4 + k] & kCutSide))
    {
      bytes[E] |= kBorderEdge;
      continue;
    }
    Bool match = EdgeUVsMatch(build.uvws[P], polygon, k, build.uvws[N], build.polygons[N], kEdgeUVTolerance);
    // The neighbour lies only in the grown ring, outside the selection. Matching UVs mark the edge
    // as neighbour, otherwise as border.
    if (position[N] < 0)
    {
      bytes[E] |= match ? kNeighbourEdge : kBorderEdge;
      continue;
    }
    if (!match)
    {
      bytes[E] |= kBorderEdge;
      continue;
    }
    bytes[E] |= kInnerEdge;
    LONG at = position[N];
    // A neighbour at or past end is not yet in the component, so it is swapped into slot end.
    // Example: end 3 and N at 7 swap order[3] with order[7], and end becomes 4. The component
    // grows in place, breadth-first.
    if (at >= *end)
    {
      LONG other = order[*end];
      order[*end] = N;
      order[at] = other;
      position[N] = *end;
      position[other] = at;
      ++*end;
    }
  }
}

// Gives every corner of the component at positions start .. end - 1 its vertex; returns the vertex count.
LONG NumberComponentVertices(Build& build, LONG start, LONG end)
{
  // Numbers the component's vertices from 0 upward. Each number's vertex flags go into
  // bytes[vertexTotal + number].
  LONG base = build.vertexTotal;
  LONG v = 0;
  for (LONG q = start; q < end; ++q)
  {
    const CPolygon& source = build.polygons[build.maps.order[q]];
    LONG corners = source.IsTriangle() ? 3 : 4;
    for (LONG k = 0; k < corners; ++k)
    {
      // Already numbered by an earlier fan walk from another corner of the same point.
      if (CornerOf(build.records[q], k) >= 0)
        continue;
      UCHAR flag = 0;
      // Gives v to every corner around this point that is reachable without crossing a border or
      // neighbour edge, and gathers the boundary and marked bits in flag.
      WalkVertexFan(build.records.data, build.polygons, q, k, &build.maps, build.bytes.data, &build.neighbor, v, &flag);
      build.bytes[base + v] |= flag;
      ++v;
    }
  }
  return v;
}

// Each outer pass takes the first position not yet placed as the seed of a new component. The
// inner loop runs until end stops growing. Both offset arrays get componentCount + 1 entries: with
// 5 polygons split 3 and 2, polygonOffsets becomes {0, 3, 5}.
Bool GrowComponents(Build& build)
{
  LONG selected = build.maps.order.count;
  if (build.polygonOffsets.Append(0) < 0 || build.vertexOffsets.Append(0) < 0)
    return FALSE;
  LONG p = 0;
  while (p < selected)
  {
    LONG start = p;
    LONG end = p + 1;
    for (; p < end; ++p)
      ClassifySides(build, p, &end);
    build.vertexTotal += NumberComponentVertices(build, start, end);
    if (build.polygonOffsets.Append(end) < 0 || build.vertexOffsets.Append(build.vertexTotal) < 0)
      return FALSE;
    ++build.componentCount;
  }
  return TRUE;
}

void StoreCorner(Build& build, UVComponentsMesh* mesh, LONG source, LONG k, LONG vertex)
{
  // The UV comes from corner k of the source polygon's UVW record, and the point from that
  // corner's point index.
  Vector uv = GetCornerVector(k, build.uvws[source]);
  mesh->uvs[vertex].u = uv.x;
  mesh->uvs[vertex].v = uv.y;
  mesh->points[vertex] = build.points[CornerOf(build.polygons[source], k)];
}

void FillComponent(Build& build, UVComponentsMesh* mesh, LONG c, Bool innerFirst)
{
  LONG base = build.vertexOffsets[c];
  LONG n = build.vertexOffsets[c + 1] - base;
  LONG* renumber = build.renumbering.data;
  // Inner vertices go to the front in rising order and boundary vertices to the back in falling
  // order. Example: flags B - - B - map local numbers 0..4 to 4, 0, 1, 3, 2.
  if (innerFirst)
  {
    LONG up = 0;
    LONG down = n - 1;
    for (LONG l = 0; l < n; ++l)
    {
      // Only the vertex bits are kept; edge and side bits that share the byte are dropped.
      UCHAR flags = build.bytes[base + l] & kVertexBits;
      LONG target = (flags & kBoundaryBits) ? down-- : up++;
      renumber[l] = target;
      mesh->vertexFlags[base + target] = flags;
    }
  }
  else
    for (LONG l = 0; l < n; ++l)
      mesh->vertexFlags[base + l] = build.bytes[base + l] & kVertexBits;

  for (LONG q = build.polygonOffsets[c]; q < build.polygonOffsets[c + 1]; ++q)
  {
    CPolygon& record = build.records[q];
    LONG source = build.maps.order[q];
    // SetLocalCorner gives triangles equal c and d, so this test tells triangles apart.
    Bool triangle = record.c == record.d;
    LONG corners = triangle ? 3 : 4;
    for (LONG k = 0; k < corners; ++k)
    {
      LONG local = CornerOf(record, k);
      if (innerFirst)
      {
        local = renumber[local];
        CornerRef(record, k) = local;
      }
      // A vertex shared by several corners is written once per corner; the last polygon in
      // position order leaves its values.
      StoreCorner(build, mesh, source, k, base + local);
    }
    // Renumbering changed c alone, so d is copied again to keep the triangle form.
    if (triangle)
      record.d = record.c;
  }
}

// Every source polygon of a component with fewer than three boundary vertices is marked. Needs a
// report; RunBuild calls this only with one.
void MarkFewBoundaryComponents(Build& build, const UVComponentsMesh* mesh)
{
  for (LONG c = 0; c < build.componentCount; ++c)
  {
    LONG boundary = 0;
    for (LONG v = build.vertexOffsets[c]; v < build.vertexOffsets[c + 1]; ++v)
      if (mesh->vertexFlags[v] & kBoundaryBits)
        ++boundary;
    if (boundary >= 3)
      continue;
    for (LONG q = build.polygonOffsets[c]; q < build.polygonOffsets[c + 1]; ++q)
      build.report->Mark(kReportFewBoundaryVertices, build.maps.order[q]);
  }
}

// Splits quads in place from the last position down, so that the records end as triangles per component.
void SplitQuads(Build& build, UVComponentsMesh* mesh, LONG triangleCount)
{
  // Writes triangles from slot triangleCount downward while reading positions from the last. Each
  // position yields at least one triangle, so writes never land below the position being read, and
  // unread records stay intact. Example: a quad at 0 and a triangle at 1 fill slot 2, then slots 1
  // and 0.
  LONG c = build.componentCount - 1;
  LONG slot = triangleCount;
  build.polygonOffsets[build.componentCount] = triangleCount;
  for (LONG q = build.maps.order.count - 1; q >= 0; --q)
  {
    CPolygon record = build.records[q];
    LONG source = build.maps.order[q];
    // c is the component of position q, because components are left in reverse order as their
    // first positions are passed.
    const Vector* componentPoints = mesh->points + build.vertexOffsets[c];
    if (record.c == record.d)
    {
      --slot;
      build.records[slot] = record;
      mesh->polygonInfo[slot] = (ULONG)source & kSourcePolygonMask;
      if (build.report && TriangleQuality(componentPoints, record.a, record.b, record.c) < kMinTriangleQuality)
        build.report->Mark(kReportDegenerate, source);
    }
    else
    {
      CPolygon first, second;
      ULONG firstCode = 0, secondCode = 0;
      // acceptable is FALSE when the chosen split's quality is too low or BD was forced although
      // it was not allowed.
      Bool acceptable = ChooseQuadDiagonal(record.a, record.b, record.c, record.d, build.neighbor.GetPolyInfo(source),
                                           componentPoints, build.bytes.data, &first, &second, &firstCode, &secondCode);
      --slot;
      build.records[slot] = first;
      // The split code is combined with the source index, so the code bits lie outside
      // kSourcePolygonMask.
      mesh->polygonInfo[slot] = (ULONG)source | firstCode;
      --slot;
      build.records[slot] = second;
      mesh->polygonInfo[slot] = (ULONG)source | secondCode;
      if (build.report && !acceptable)
        build.report->Mark(kReportDegenerate, source);
    }
    // At a component's first position, its offset becomes the first triangle slot of that
    // component.
    if (c >= 0 && q == build.polygonOffsets[c])
    {
      build.polygonOffsets[c] = slot;
      --c;
    }
  }
}

template <class T>
T* AllocateArray(LONG count, LONG line)
{
  // The size is multiplied in VLONG, so that a large count does not overflow a 32-bit product.
  return (T*)GeAllocTagged((VLONG)count * (VLONG)sizeof(T), line, kTagFile);
}

// On failure, arrays already allocated stay in the mesh until its Free releases them.
Bool AllocateResults(UVComponentsMesh* mesh)
{
  mesh->polygonInfo = AllocateArray<ULONG>(mesh->polygonCount, kPolygonInfoLine);
  if (!mesh->polygonInfo)
    return FALSE;
  mesh->uvs = AllocateArray<UVCoordinate>(mesh->vertexCount, kUVsLine);
  if (!mesh->uvs)
    return FALSE;
  mesh->points = AllocateArray<Vector>(mesh->vertexCount, kPointsLine);
  if (!mesh->points)
    return FALSE;
  mesh->vertexFlags = AllocateArray<UCHAR>(mesh->vertexCount, kVertexFlagsLine);
  return mesh->vertexFlags != nullptr;
}

Bool RunBuild(Build& build, UVComponentsMesh* mesh, const BaseSelect* polygonSelection, const BaseSelect* markedEdges,
              const BaseSelect* cutEdges, Bool innerFirst)
{
  LONG polygonCount = build.polygonCount;
  FlaggedSelection* report = build.report;

  // Corners are checked with or without a report: an invalid corner would index past the points.
  if (MarkInvalidPolygons(build.polygons, polygonCount, build.pointCount, report) && !report)
    return FALSE;
  // With a report, any flag raised so far ends the build with TRUE and no mesh; the caller reads
  // the report.
  if (report && report->flags != 0)
    return TRUE;

  SelectionHolder working;
  working.selection = BaseSelect::Alloc();
  if (!working.selection || !MakeWorkingSelection(polygonSelection, polygonCount, working.selection))
    return FALSE;
  // An empty working selection gives TRUE with an empty mesh.
  if (working.selection->GetCount() < 1)
    return TRUE;

  LONG triangleCount = CountTriangles(working.selection, build.polygons, polygonCount);
  // Big enough both for the polygon-side flags and for one flag byte per vertex number.
  LONG byteCount = 4 * polygonCount > build.pointCount ? 4 * polygonCount : build.pointCount;
  Bool mapsMade = BuildIndexMaps(&build.maps, working.selection, polygonCount);
  // triangleCount records hold the positions during growth and every triangle after the split.
  if (!mapsMade || !build.maps.order.IsValid() || !build.maps.position.IsValid() ||
      !build.records.Resize(triangleCount) || !build.bytes.Resize(byteCount))
    return FALSE;

  {
    // Holds the working selection plus one ring of polygons sharing a point with it. The neighbour
    // data then covers the polygons just outside, which neighbour edges need. It is released at
    // the end of this block.
    SelectionHolder grown;
    grown.selection = BaseSelect::Alloc();
    if (!grown.selection ||
        !GrowPolygonSelection(build.pointCount, build.polygons, polygonCount, working.selection, grown.selection))
      return FALSE;
    if (report)
    {
      if (!CheckPolygonEdges(build.pointCount, build.polygons, polygonCount, grown.selection, report))
        return FALSE;
      if (report->flags != 0)
        return TRUE;
    }
    if (!build.neighbor.Init(build.pointCount, build.polygons, polygonCount, grown.selection))
      return FALSE;
  }

  // The cut and marked selections are read as side indices, polygon * 4 + side, clipped to 4 ×
  // polygons.
  if (cutEdges && cutEdges->GetCount() >= 1)
    FlagSelectedElements(build.bytes.data, 4 * polygonCount, cutEdges, kCutSide);
  if (markedEdges && markedEdges->GetCount() >= 1)
    FlagSelectedElements(build.bytes.data, 4 * polygonCount, markedEdges, kMarkedSide);

  if (!GrowComponents(build))
    return FALSE;

  // These counts are set before the arrays are allocated, because AllocateResults sizes the arrays
  // from them.
  mesh->polygonCount = triangleCount;
  mesh->vertexCount = build.vertexTotal;
  mesh->componentCount = build.componentCount;
  mesh->polygons = TakeBuffer(build.records);
  mesh->polygonOffsets = TakeBuffer(build.polygonOffsets);
  mesh->vertexOffsets = TakeBuffer(build.vertexOffsets);
  // The records and offsets are still worked on below, through the mesh's pointers.
  build.records.data = mesh->polygons;
  build.records.count = triangleCount;
  build.polygonOffsets.data = mesh->polygonOffsets;
  build.polygonOffsets.count = build.componentCount + 1;
  build.vertexOffsets.data = mesh->vertexOffsets;
  build.vertexOffsets.count = build.componentCount + 1;

  // Renumbering is sized only for inner-first builds; otherwise FillComponent leaves it unused.
  Bool ok = AllocateResults(mesh) && (!innerFirst || build.renumbering.Resize(build.vertexTotal));
  if (ok)
  {
    for (LONG c = 0; c < build.componentCount; ++c)
      FillComponent(build, mesh, c, innerFirst);
    if (report)
      MarkFewBoundaryComponents(build, mesh);
    // Runs last, because FillComponent and the report need the per-position records that the split
    // overwrites.
    SplitQuads(build, mesh, triangleCount);
  }
  // Borrowed views only: the mesh owns the buffers.
  build.records.data = nullptr;
  build.records.count = 0;
  build.polygonOffsets.data = nullptr;
  build.polygonOffsets.count = 0;
  build.vertexOffsets.data = nullptr;
  build.vertexOffsets.count = 0;
  return ok;
}

// One record per distinct side. useCount stops at 2, and any further use is reported as
// non-manifold.
struct EdgeRecord
{
  LONG smaller;
  LONG larger;
  LONG useCount;
  LONG firstPolygon;
  LONG secondPolygon;
};

// The (smaller, larger) points of a side; a triangle's closing side runs from c to a.
void SideKey(const CPolygon& p, LONG side, LONG key[2])
{
  LONG x = CornerOf(p, side);
  // For a triangle's side 3, (3 + 1) & 3 is 0, so the side runs from c to a.
  LONG y = CornerOf(p, (side + 1) & 3);
  key[0] = x < y ? x : y;
  key[1] = x < y ? y : x;
}
} // namespace

// Keeps an existing selection and allocates one only when there is none; clears the flags either
// way.
Bool FlaggedSelection::Init()
{
  flags = 0;
  if (!polygons)
    polygons = BaseSelect::Alloc();
  return polygons != nullptr;
}

void FlaggedSelection::Reset()
{
  flags = 0;
  if (polygons)
    polygons->DeselectAll();
}

void FlaggedSelection::Mark(ULONG bit, LONG polygon)
{
  flags |= bit;
  if (polygons)
    polygons->Select(polygon);
}

// Invalid when any corner is out of range or when a, b, c and d repeat a point, except for c equal
// to d (a triangle). Example: (0, 1, 2, 2) is valid and (0, 1, 1, 2) is not.
Bool IsInvalidPolygon(const CPolygon& p, LONG pointCount)
{
  for (LONG k = 0; k < 4; ++k)
  {
    LONG corner = CornerOf(p, k);
    if (corner < 0 || corner >= pointCount)
      return TRUE;
  }
  return p.a == p.b || p.a == p.c || p.a == p.d || p.b == p.c || p.b == p.d;
}

// Quads count two triangles and triangles one; ranges are clipped to polygonCount.
LONG CountTriangles(const BaseSelect* selection, const CPolygon* polygons, LONG polygonCount)
{
  LONG triangles = 0;
  LONG a = 0, b = 0;
  for (LONG seg = 0; selection->GetRange(seg, polygonCount, &a, &b); ++seg)
    for (LONG i = a; i <= b; ++i)
      triangles += polygons[i].IsTriangle() ? 1 : 2;
  return triangles;
}

namespace
{
// The selected indices below count: a selection may name elements past the object's, which are ignored and must
// not size the tables.
LONG SelectedBelow(const BaseSelect* selection, LONG count)
{
  LONG selected = 0;
  LONG a = 0, b = 0;
  for (LONG seg = 0; selection->GetRange(seg, count, &a, &b); ++seg)
    selected += b - a + 1;
  return selected;
}
} // namespace

// Positions follow ascending polygon index, and unselected polygons keep position -1.
Bool BuildIndexMaps(UVIndexMaps* maps, const BaseSelect* selection, LONG polygonCount)
{
  if (!maps->order.Resize(SelectedBelow(selection, polygonCount)) || !maps->position.Resize(polygonCount))
    return FALSE;
  for (LONG i = 0; i < polygonCount; ++i)
    maps->position[i] = -1;
  LONG next = 0;
  LONG a = 0, b = 0;
  for (LONG seg = 0; selection->GetRange(seg, polygonCount, &a, &b); ++seg)
    for (LONG i = a; i <= b && next < maps->order.count; ++i)
    {
      maps->order[next] = i;
      maps->position[i] = next++;
    }
  return TRUE;
}

void FlagSelectedElements(UCHAR* bytes, LONG count, const BaseSelect* selection, UCHAR bit)
{
  LONG a = 0, b = 0;
  for (LONG seg = 0; selection->GetRange(seg, count, &a, &b); ++seg)
    for (LONG i = a; i <= b; ++i)
      bytes[i] |= bit;
}

Vector GetCornerVector(LONG corner, const UVWStruct& uvw)
{
  switch (corner)
  {
    case 0: return uvw.a;
    case 1: return uvw.b;
    case 2: return uvw.c;
    case 3: return uvw.d;
    // A corner outside 0..3 gives the zero vector.
    default: return Vector();
  }
}

void GetSideUVs(LONG side, const UVWStruct& uvw, Bool triangle, Vector* start, Vector* end)
{
  // A triangle's side 3 runs from c back to a, not to d.
  if (side == 3 && triangle)
  {
    *start = uvw.c;
    *end = uvw.a;
    return;
  }
  *start = GetCornerVector(side, uvw);
  *end = GetCornerVector((side + 1) & 3, uvw);
}

Bool EdgeUVsMatch(const UVWStruct& uvwA, const CPolygon& polygonA, LONG sideA, const UVWStruct& uvwB,
                  const CPolygon& polygonB, Real tolerance)
{
  LONG p = CornerOf(polygonA, sideA);
  LONG q = (sideA == 3 && polygonA.IsTriangle()) ? polygonA.a : CornerOf(polygonA, (sideA + 1) & 3);
  // Finds polygon B's side joining the same two points, in either direction.
  LONG sideB = FindPolygonEdge(p, q, polygonB.a, polygonB.b, polygonB.c, polygonB.d);
  if (sideB < 0)
    return FALSE;
  Vector startA, endA, startB, endB;
  GetSideUVs(sideA, uvwA, polygonA.IsTriangle(), &startA, &endA);
  GetSideUVs(sideB, uvwB, polygonB.IsTriangle(), &startB, &endB);
  LONG startPointB = CornerOf(polygonB, sideB);
  Real limit = tolerance * tolerance;
  // B's side may run the same way or the other way; the UV ends are paired to match.
  if (startPointB == p)
    return LenSquare(startA - startB) < limit && LenSquare(endA - endB) < limit;
  if (startPointB == q)
    return LenSquare(startA - endB) < limit && LenSquare(endA - startB) < limit;
  return FALSE;
}

Bool ChooseQuadDiagonal(LONG a, LONG b, LONG c, LONG d, const PolyInfo* info, const Vector* points,
                        const UCHAR* flagBytes, CPolygon* first, CPolygon* second, ULONG* firstCode, ULONG* secondCode)
{
  LONG across[4];
  for (LONG s = 0; s < 4; ++s)
  {
    LONG edge = info ? info->edge[s] : -1;
    // The neighbour across side s, but only across an edge that is neither border nor neighbour;
    // otherwise -1.
    across[s] = (edge < 0 || (flagBytes[edge] & (kBorderEdge | kNeighbourEdge))) ? -1 : info->face[s];
  }
  // A diagonal is refused when both sides of one of its triangles lead to the same polygon. The AC
  // triangles use sides 0, 1 and 2, 3, and the BD triangles use 3, 0 and 1, 2.
  auto sameNeighbour = [&](LONG s, LONG t) { return across[s] != -1 && across[s] == across[t]; };
  Bool acAllowed = !sameNeighbour(0, 1) && !sameNeighbour(2, 3);
  Bool bdAllowed = !sameNeighbour(3, 0) && !sameNeighbour(1, 2);

  Real areaAC = TriangleArea(points[a], points[b], points[c]) + TriangleArea(points[c], points[d], points[a]);
  Real areaBD = TriangleArea(points[a], points[b], points[d]) + TriangleArea(points[b], points[c], points[d]);
  Real qualityAC = TriangleQuality(points, c, d, a) * TriangleQuality(points, a, b, c);
  Real qualityBD = TriangleQuality(points, b, c, d) * TriangleQuality(points, a, b, d);
  // If both area sums are zero the ratio is NaN and both ratio tests fail, so AC is taken only
  // when BD is not allowed.
  Real ratio = std::fabs(areaAC - areaBD) / (areaAC + areaBD);

  // AC wins when BD is refused, when its area sum is clearly smaller, or, on a tie, when its
  // quality product is higher. Example: 1.0 against 1.2 gives a ratio of about 0.09, so AC.
  Bool takeAC = acAllowed && (!bdAllowed || (ratio >= kAreaTieRatio && areaAC < areaBD) ||
                              (ratio < kAreaTieRatio && qualityAC > qualityBD));
  if (takeAC)
  {
    *first = CPolygon(a, b, c, c);
    *second = CPolygon(c, d, a, a);
    *firstCode = kSplitACFirst;
    *secondCode = kSplitACSecond;
    return qualityAC >= kMinTriangleQuality;
  }
  *first = CPolygon(a, b, d, d);
  *second = CPolygon(b, c, d, d);
  *firstCode = kSplitBDFirst;
  *secondCode = kSplitBDSecond;
  return qualityBD >= kMinTriangleQuality && bdAllowed;
}

// Gives value to the corner at point x in P and in each selected polygon around x. It walks one
// way and then the other, stopping at a border or neighbour edge, a missing or unselected polygon,
// or a return to P.
void WalkVertexFan(CPolygon* records, const CPolygon* polygons, LONG position, LONG corner, const UVIndexMaps* maps,
                   UCHAR* flagBytes, const Neighbor* neighbor, LONG value, UCHAR* flag)
{
  const LONG* order = maps->order.data;
  const LONG* positions = maps->position.data;
  LONG P = order[position];
  LONG x = CornerOf(polygons[P], corner);
  SetLocalCorner(records[position], polygons[P].IsTriangle(), corner, value);
  if (flagBytes[P * 4 + SideStartingAt(polygons[P], corner)] & kMarkedSide)
    *flag |= kVertexMarkedEdge;

  LONG firstEdge = -1;
  for (int direction = 0; direction < 2; ++direction)
  {
    LONG next = -1, side = -1, edge = -1;
    // The second pass starts at P again and passes the edge the first pass left by, so that it
    // walks the other way.
    NextPolygonAroundVertex(x, P, direction == 0 ? -1 : firstEdge, neighbor->GetPolyInfo(P), polygons, &next, &side,
                            &edge);
    if (direction == 0)
      firstEdge = edge;
    for (;;)
    {
      // No side found counts as a border.
      UCHAR byte = side < 0 ? kBorderEdge : flagBytes[edge];
      if (next == P || (byte & (kBorderEdge | kNeighbourEdge)))
      {
        *flag |= (byte >> 4) & kBoundaryBits;
        // A closed fan reaches every polygon in the first pass, so the second pass is skipped.
        if (next == P)
          return; // the fan is closed
        break;
      }
      if (next < 0 || positions[next] < 0)
        break;
      LONG q = positions[next];
      LONG k = FirstCornerAt(polygons[next], x);
      // A polygon reached again (only around an edge of more than two polygons) ends the walk.
      if (k < 0 || CornerOf(records[q], k) >= 0)
      {
        // Meeting its own value means the walk has come round; any other value is left alone.
        if (k >= 0 && CornerOf(records[q], k) == value)
          return;
        break;
      }
      SetLocalCorner(records[q], polygons[next].IsTriangle(), k, value);
      if (flagBytes[next * 4 + SideStartingAt(polygons[next], k)] & kMarkedSide)
        *flag |= kVertexMarkedEdge;
      LONG crossed = edge;
      LONG from = next;
      NextPolygonAroundVertex(x, from, crossed, neighbor->GetPolyInfo(from), polygons, &next, &side, &edge);
    }
  }
}

// Result is the selection plus every polygon sharing a point with it. Corners outside the point
// range are ignored. An empty selection or no polygons give an empty result.
Bool GrowPolygonSelection(LONG pointCount, const CPolygon* polygons, LONG polygonCount, const BaseSelect* selection,
                          BaseSelect* result)
{
  if (!result)
    return FALSE;
  if (!selection || selection->GetCount() < 1 || polygonCount < 1)
  {
    result->DeselectAll();
    return TRUE;
  }
  ContainerArray<UCHAR> pointMarks;
  UCHAR* selected = selection->ToArray(polygonCount);
  if (!selected)
    return FALSE;
  if (pointCount < 1 || !pointMarks.Resize(pointCount))
  {
    GeFree(selected);
    return FALSE;
  }
  for (LONG i = 0; i < polygonCount; ++i)
    if (selected[i])
      for (LONG k = 0; k < 4; ++k)
      {
        LONG point = CornerOf(polygons[i], k);
        if (point >= 0 && point < pointCount)
          pointMarks[point] = 1;
      }
  // The point marks are complete before this loop, so newly added polygons add no points and the
  // growth is exactly one ring.
  for (LONG i = 0; i < polygonCount; ++i)
    for (LONG k = 0; k < 4 && !selected[i]; ++k)
    {
      LONG point = CornerOf(polygons[i], k);
      if (point >= 0 && point < pointCount && pointMarks[point])
        selected[i] = 1;
    }
  Bool ok = result->FromArray(selected, polygonCount);
  GeFree(selected);
  return ok;
}

// Counts how many selected polygons use each side, through an open-addressing table with eight
// slots per selected polygon. At most four sides per polygon fill it to at most half, so probing
// always ends at a free slot.
Bool CheckPolygonEdges(LONG pointCount, const CPolygon* polygons, LONG polygonCount, const BaseSelect* selection,
                       FlaggedSelection* report)
{
  if (!report)
    return FALSE;
  LONG b = selection ? SelectedBelow(selection, polygonCount) : polygonCount;
  if (b < 1 || polygonCount < 1)
    return TRUE;
  ContainerArray<EdgeRecord> records;
  ContainerArray<EdgeRecord*> slots;
  // Eight slots per polygon must still be a count.
  if (b > MAXLONGl / 8 || !records.Resize(4 * b) || !slots.Resize(8 * b))
    return FALSE;
  UCHAR* selected = nullptr;
  if (selection)
  {
    selected = selection->ToArray(polygonCount);
    if (!selected)
      return FALSE;
  }
  LONG used = 0;
  ULONG slotCount = (ULONG)slots.count;
  for (LONG j = 0; j < polygonCount; ++j)
  {
    if (selected && !selected[j])
      continue;
    const CPolygon& polygon = polygons[j];
    if (IsInvalidPolygon(polygon, pointCount))
      report->Mark(kReportInvalidPolygon, j);
    for (LONG k = 0; k < 4; ++k)
    {
      if (k == 2 && polygon.IsTriangle())
        continue;
      LONG key[2];
      SideKey(polygon, k, key);
      ULONG slot = HashKey(key, (ULONG)sizeof(key), 0) % slotCount;
      // Linear probing: the next slot, wrapping at the end.
      while (slots[slot] && (slots[slot]->smaller != key[0] || slots[slot]->larger != key[1]))
        slot = (slot + 1) % slotCount;
      EdgeRecord* record = slots[slot];
      if (!record)
      {
        if (used >= records.count)
          continue; // more sides than the selection's count allows for; cannot happen
        record = &records[used++];
        *record = EdgeRecord{key[0], key[1], 1, j, -1};
        slots[slot] = record;
      }
      else if (record->useCount == 1)
      {
        record->secondPolygon = j;
        record->useCount = 2;
      }
      else
      {
        // The third and each later user of a side are marked, together with the two stored
        // polygons.
        report->Mark(kReportNonManifoldEdge, record->firstPolygon);
        report->Mark(kReportNonManifoldEdge, record->secondPolygon);
        report->Mark(kReportNonManifoldEdge, j);
      }
    }
  }
  GeFree(selected);
  return TRUE;
}

Bool BuildUVComponents(UVComponentsMesh* mesh, const CPolygon* polygons, const Vector* points, const UVWStruct* uvws,
                       const BaseSelect* polygonSelection, const BaseSelect* markedEdges, const BaseSelect* cutEdges,
                       LONG polygonCount, LONG pointCount, Bool innerFirst, FlaggedSelection* report)
{
  if (!mesh)
    return FALSE;
  mesh->Free(); // an unreleased mesh would otherwise leak, and its old offsets outlive its arrays
  // No polygons or no points gives TRUE and the empty mesh left by Free.
  if (polygonCount < 1 || pointCount < 1)
    return TRUE;
  if (!polygons || !points || !uvws)
    return FALSE;
  Build build(polygons, points, uvws, polygonCount, pointCount, report);
  return RunBuild(build, mesh, polygonSelection, markedEdges, cutEdges, innerFirst);
}

Bool BuildUVComponentsFromUVs(UVComponentsMesh* mesh, const PolygonObject* op, const UVWStruct* uvws,
                              const BaseSelect* polygonSelection, const BaseSelect* markedEdges,
                              const BaseSelect* cutEdges, Bool innerFirst, FlaggedSelection* report)
{
  if (!op)
    return FALSE;
  // uvws needs one record per polygon of op, in polygon order.
  return BuildUVComponents(mesh, op->GetPolygonR(), op->GetPointR(), uvws, polygonSelection, markedEdges, cutEdges,
                           op->GetPolygonCount(), op->GetPointCount(), innerFirst, report);
}

Bool BuildUVComponentsFromTag(UVComponentsMesh* mesh, const PolygonObject* op, const UVWTag* tag,
                              const BaseSelect* polygonSelection, const BaseSelect* markedEdges,
                              const BaseSelect* cutEdges, Bool innerFirst, FlaggedSelection* report)
{
  // The tag needs at least one record per polygon.
  if (!op || !tag || tag->GetDataCount() < op->GetPolygonCount())
    return FALSE;
  LONG count = op->GetPolygonCount();
  ContainerArray<UVWStruct> copy;
  if (!copy.Resize(count))
    return FALSE;
  const void* handle = tag->GetDataAddressR();
  // The records are copied into one contiguous array for the build. StoreCorner copies the UVs
  // into the mesh, so the copy can go when this function returns.
  for (LONG i = 0; i < count; ++i)
    UVWTag::Get(handle, i, copy[i]);
  return BuildUVComponentsFromUVs(mesh, op, copy.data, polygonSelection, markedEdges, cutEdges, innerFirst, report);
}
