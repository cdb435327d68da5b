// Preparation of a smoothing run: point marks, growth rings, polygon compaction and quad splitting,
// edge numbering with ownership, border fixing and the numbering of the unknowns.
#include "smoothsystem.h"

#include <utility>

#include "geometryinlines.h"
#include "probinghashmap.h"

namespace
{
const LONG kAllSelectedRange = 0x7fffffff;
const SReal kCompactionShare = 0.75f;
// A split whose two dot products lie within this share of their sum is decided by triangle quality.
const Real kSplitTieShare = 0.01;

struct EdgeKey
{
  LONG first;
  LONG second;
  bool operator==(const EdgeKey& other) const { return first == other.first && second == other.second; }
};

struct EdgeUse
{
  LONG index = -1;
  LONG useCount = 0;
};

typedef ProbingHashMap<EdgeKey, EdgeUse> EdgeTable;

EdgeKey KeyOfSide(LONG p, LONG q)
{
  return p < q ? EdgeKey{p, q} : EdgeKey{q, p};
}

// Calls visit(index) for every selected index below limit, ascending. Ranges past the polygons
// are clipped, so a selection never indexes outside them.
template <class Visit>
void ForEachSelected(const BaseSelect* selection, LONG limit, Visit visit)
{
  LONG first = 0;
  LONG last = 0;
  for (LONG segment = 0; selection->GetRange(segment, kAllSelectedRange, &first, &last); ++segment)
  {
    if (first < 0)
      first = 0;
    if (last >= limit)
      last = limit - 1;
    for (LONG i = first; i <= last; ++i)
      visit(i);
  }
}

Bool HasValidCorners(const CPolygon* polygons, LONG polygonCount, LONG pointCount)
{
  if (polygonCount > 0 && !polygons)
    return FALSE;
  for (LONG p = 0; p < polygonCount; ++p)
    for (LONG corner = 0; corner < 4; ++corner)
    {
      LONG index = PolygonCorner(polygons[p], corner);
      if (index < 0 || index >= pointCount)
        return FALSE;
    }
  return TRUE;
}

void AdoptWeights(SmoothSystem* system, SReal* weights, LONG pointCount)
{
  system->weights.Free();
  system->weights.data = weights;
  system->weights.count = pointCount;
}

// Every corner of a polygon becomes free when there are no weights or its weight is above the threshold.
void MarkInitialPoints(SmoothSystem* system)
{
  LONG* marks = system->marks.data;
  const SReal* weights = system->weights.count > 0 ? system->weights.data : nullptr;
  for (LONG p = 0; p < system->polygonCount; ++p)
    for (LONG corner = 0; corner < 4; ++corner)
    {
      LONG point = PolygonCorner(system->polygons[p], corner);
      if (marks[point] == SMOOTH_MARK_OUTSIDE && (!weights || (Real)weights[point] > SMOOTH_WEIGHT_THRESHOLD))
        marks[point] = SMOOTH_MARK_FREE;
    }
}

Bool TouchesTakingPart(const CPolygon& polygon, const LONG* marks)
{
  return ((marks[polygon.a] | marks[polygon.b] | marks[polygon.c] | marks[polygon.d]) & 3) != 0;
}

// Grows the region rings times: every corner of a polygon touching a point that takes part becomes at
// least fixed. The growth is monotone, so the polygons touched in the last ring are all the polygons
// touched in any ring: only that ring fills the selection.
Bool GrowRegion(SmoothSystem* system, BaseSelect* selection)
{
  ContainerArray<LONG> grown;
  if (!grown.Assign(system->marks.data, system->pointCount))
    return FALSE;
  for (LONG ring = 0; ring < system->rings; ++ring)
  {
    const LONG* marks = system->marks.data;
    Bool lastRing = ring == system->rings - 1;
    for (LONG p = 0; p < system->polygonCount; ++p)
    {
      const CPolygon& polygon = system->polygons[p];
      if (!TouchesTakingPart(polygon, marks))
        continue;
      for (LONG corner = 0; corner < 4; ++corner)
        grown.data[PolygonCorner(polygon, corner)] |= ~1;
      if (lastRing)
        selection->Select(p);
    }
    std::swap(system->marks.data, grown.data);
  }
  return TRUE;
}

LONG CountOutputPolygons(const SmoothSystem* system, const BaseSelect* selection)
{
  LONG total = 0;
  ForEachSelected(selection, system->polygonCount,
                  [&](LONG p) { total += (system->triangulate && !IsTrianglePolygon(system->polygons[p])) ? 2 : 1; });
  return total;
}

// The selected polygons, quads split when triangulating, become the polygons in use.
Bool CompactPolygons(SmoothSystem* system, BaseSelect* selection, LONG outputCount)
{
  DynamicArray<CPolygon>& compact = system->compactPolygons;
  compact.Free();
  if (!compact.SetCapacity(0, outputCount))
    return FALSE;
  Bool appended = TRUE;
  ForEachSelected(selection, system->polygonCount, [&](LONG p) {
    const CPolygon& polygon = system->polygons[p];
    if (system->triangulate && !IsTrianglePolygon(polygon))
    {
      CPolygon first, second;
      SplitQuadByNormals(polygon, system->points, first, second);
      appended = appended && compact.Append(first) >= 0 && compact.Append(second) >= 0;
    }
    else
      appended = appended && compact.Append(polygon) >= 0;
  });
  if (!appended)
    return FALSE;
  system->polygons = compact.data;
  system->polygonCount = compact.count;
  selection->DeselectAll();
  if (compact.count > 0)
    selection->SelectAll(0, compact.count - 1);
  return TRUE;
}

// Sides of the selected polygons that can carry an edge, to size the edge table before it is filled.
LONG CountSelectedSides(const SmoothSystem* system, const BaseSelect* selection)
{
  LONG sides = 0;
  ForEachSelected(selection, system->polygonCount, [&](LONG p) {
    if (sides < MAXLONGl - 4)
      sides += IsTrianglePolygon(system->polygons[p]) ? 3 : 4;
  });
  return sides;
}

// Numbers every edge of the selected polygons once; the first polygon to meet an edge owns it.
Bool NumberEdges(SmoothSystem* system, const BaseSelect* selection, EdgeTable& table)
{
  Bool complete = TRUE;
  ForEachSelected(selection, system->polygonCount, [&](LONG p) {
    const CPolygon& polygon = system->polygons[p];
    PolygonEdges& edges = system->polygonEdges.data[p];
    Bool triangle = IsTrianglePolygon(polygon);
    for (LONG side = 0; side < 4; ++side)
    {
      LONG from = PolygonCorner(polygon, side);
      LONG to = PolygonCorner(polygon, side + 1);
      edges.edge[side] = -1;
      if (triangle && side == 2)
      {
        edges.met[side] = 0;
        continue;
      }
      if (from == to)
      {
        // Both ends the same point: no edge.
        edges.met[side] = 1;
        continue;
      }
      LONG found = 0;
      EdgeTable::Entry* entry = table.FindOrInsert(KeyOfSide(from, to), found);
      if (!entry)
      {
        complete = FALSE;
        continue;
      }
      if (entry->value.index < 0)
      {
        entry->value.index = system->edgeCount++;
        edges.met[side] = 0;
      }
      else
        edges.met[side] = 1;
      entry->value.useCount++;
      edges.edge[side] = entry->value.index;
    }
  });
  return complete;
}

// The ends of every edge used by a single selected polygon side stay where they are.
void FixBorderPoints(SmoothSystem* system, const BaseSelect* selection, EdgeTable& table)
{
  LONG* marks = system->marks.data;
  ForEachSelected(selection, system->polygonCount, [&](LONG p) {
    const CPolygon& polygon = system->polygons[p];
    const PolygonEdges& edges = system->polygonEdges.data[p];
    for (LONG side = 0; side < 4; ++side)
    {
      if (!IsOwnedSide(edges, side))
        continue;
      LONG from = PolygonCorner(polygon, side);
      LONG to = PolygonCorner(polygon, side + 1);
      EdgeTable::Entry* entry = table.Find(KeyOfSide(from, to));
      if (entry && entry->value.useCount <= 1)
      {
        marks[from] &= ~1;
        marks[to] &= ~1;
      }
    }
  });
}

void NumberUnknowns(SmoothSystem* system)
{
  for (LONG i = 0; i < system->pointCount; ++i)
    if (system->marks.data[i] == SMOOTH_MARK_FREE)
      system->marks.data[i] = system->unknownCount++;
}

// A failed preparation leaves a record that smooths nothing.
Bool AbandonPreparation(SmoothSystem* system, BaseSelect*& selection)
{
  BaseSelect::Free(selection);
  system->polygonCount = 0;
  system->edgeCount = 0;
  system->unknownCount = 0;
  system->marks.Fill(0, system->marks.count - 1, SMOOTH_MARK_OUTSIDE);
  return FALSE;
}

Bool ShouldCompact(const SmoothSystem* system, Bool hasWeights, LONG outputCount)
{
  if (system->triangulate)
    return TRUE;
  return hasWeights && outputCount < (LONG)((SReal)system->polygonCount * kCompactionShare);
}
} // namespace

Bool PrepareSmoothSystem(SmoothSystem* system, PolygonObject* object, SReal* weights, Bool triangulate, Bool keepBorder,
                         LONG rings)
{
  if (!system || !object)
  {
    GeFree(weights);
    return FALSE;
  }
  system->polygons = object->GetPolygonR();
  system->points = object->GetPointW();
  system->polygonCount = object->GetPolygonCount();
  system->pointCount = object->GetPointCount();
  system->edgeCount = 0;
  system->unknownCount = 0;
  system->triangulate = triangulate;
  system->keepBorder = keepBorder;
  system->rings = rings < 1 ? 1 : rings;
  Bool hasWeights = weights != nullptr;
  if (hasWeights)
    AdoptWeights(system, weights, system->pointCount);

  if (!system->marks.Resize(system->pointCount) || !system->marks.IsValid())
  {
    system->polygonCount = 0;
    return FALSE;
  }
  system->marks.Fill(0, system->pointCount - 1, SMOOTH_MARK_OUTSIDE);
  BaseSelect* selection = nullptr;
  if (!HasValidCorners(system->polygons, system->polygonCount, system->pointCount))
    return AbandonPreparation(system, selection);
  MarkInitialPoints(system);

  selection = BaseSelect::Alloc();
  if (!selection)
    return AbandonPreparation(system, selection);
  if (!hasWeights)
  {
    if (system->polygonCount > 0)
      selection->SelectAll(0, system->polygonCount - 1);
  }
  else if (!GrowRegion(system, selection))
    return AbandonPreparation(system, selection);

  if (triangulate || hasWeights)
  {
    LONG outputCount = CountOutputPolygons(system, selection);
    if (ShouldCompact(system, hasWeights, outputCount) && !CompactPolygons(system, selection, outputCount))
      return AbandonPreparation(system, selection);
  }

  PolygonEdges untouched = {{1, 1, 1, 1}, {-1, -1, -1, -1}};
  if (system->polygonCount > 0 && !system->polygonEdges.SetCount(system->polygonCount, untouched, TRUE))
    return AbandonPreparation(system, selection);

  EdgeTable table;
  if (!table.Reserve(ProbingEdgeTableSize(CountSelectedSides(system, selection))) ||
      !NumberEdges(system, selection, table))
    return AbandonPreparation(system, selection);
  if (system->keepBorder)
    FixBorderPoints(system, selection, table);
  NumberUnknowns(system);

  table.Destroy();
  BaseSelect::Free(selection);
  return TRUE;
}

void ReleaseSmoothSystem(SmoothSystem* system)
{
  if (!system)
    return;
  system->weights.Free();
  system->polygonEdges.Free();
  system->marks.Free();
  system->compactPolygons.Free();
  system->polygons = nullptr;
  system->polygonCount = 0;
  system->edgeCount = 0;
  system->unknownCount = 0;
}

void SplitQuadByNormals(const CPolygon& quad, const Vector* P, CPolygon& firstTriangle, CPolygon& secondTriangle)
{
  LONG a = quad.a, b = quad.b, c = quad.c, d = quad.d;
  // Unnormalised normals: each is twice its triangle's area long.
  Real dotA = ((P[b] - P[a]) % (P[c] - P[a])) * ((P[d] - P[c]) % (P[a] - P[c]));
  Real dotB = ((P[b] - P[a]) % (P[d] - P[a])) * ((P[c] - P[b]) % (P[d] - P[b]));
  Bool takeA;
  Real sum = dotA + dotB;
  // The divisor keeps its sign: a negative sum always counts as close. 0/0 is not close.
  if (std::fabs(dotA - dotB) / sum < kSplitTieShare)
    takeA = TriangleQuality(P, a, b, c) * TriangleQuality(P, c, d, a) >
            TriangleQuality(P, a, b, d) * TriangleQuality(P, b, c, d);
  else
    takeA = dotB > dotA;
  if (takeA)
  {
    firstTriangle = CPolygon(a, b, c, c);
    secondTriangle = CPolygon(c, d, a, a);
  }
  else
  {
    firstTriangle = CPolygon(a, b, d, d);
    secondTriangle = CPolygon(b, c, d, d);
  }
}
