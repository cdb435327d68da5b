// Island search by a walk across shared polygon sides, area measurement, the common ratio and the scaling.
#include "uvareaequalizer.h"

#include <cmath>
#include "debugdump.h"
#include "geometryinlines.h"

namespace
{
// Reported ratios are scaled up to be readable.
const Real kRatioReportScale = 1e10;

Real Ratio(Real uvArea, Real surfaceArea)
{
  return surfaceArea > 0.0 ? uvArea / surfaceArea : 0.0;
}

Vector PolygonCentre(const CPolygon& p, const Vector* points)
{
  if (p.IsTriangle())
    return (points[p.a] + points[p.b] + points[p.c]) / 3.0;
  return (points[p.a] + points[p.b] + points[p.c] + points[p.d]) * 0.25;
}

// The area of polygon p once m has taken its corners into UV space. How much m scales an area depends on the
// polygon's plane, so the corners are mapped: a volume factor such as |det m| would count a scale along the
// plane's normal and misjudge a scaled host against an object measured directly.
Real MappedPolygonArea(const CPolygon& p, const Vector* points, const Matrix& m)
{
  if (p.IsTriangle())
    return TriangleArea(m * points[p.a], m * points[p.b], m * points[p.c]);
  return QuadArea(m * points[p.a], m * points[p.b], m * points[p.c], m * points[p.d]);
}

Vector ScaleAbout(const Vector& v, const Vector& centre, Real scale)
{
  return (v - centre) * scale + centre;
}

void PrintIsland(const PolygonObject* keyObject, LONG k, const UVIslandRecord& island)
{
  PrintFormat(String("%s comp %s: %s"), keyObject->GetName(), StringPrintf("%d", (int)k),
              StringPrintf(" area uv/poly = %f/%f = %f", island.uvArea, island.surfaceArea,
                           Ratio(island.uvArea, island.surfaceArea) * kRatioReportScale));
}
} // namespace

Bool UVAreaEqualizer::AddObject(PolygonObject* keyObject, const UVWTag* uvwTag, const CPolygon* polygons,
                                const Vector* points, LONG polygonCount, LONG pointCount, const Matrix& m)
{
  Neighbor neighbor;
  if (!neighbor.Init(pointCount, polygons, polygonCount, nullptr))
    return FALSE;
  IslandMapEntry entry;
  entry.object = keyObject;
  if (!entry.islands.SetCount(polygonCount, -1, TRUE))
    return FALSE;
  DynamicArray<LONG> stack;
  const CPolygon* keyPolygons = keyObject->GetPolygonR();
  const Vector* keyPoints = keyObject->GetPointR();
  // Surface areas come from the key object's polygon with the same index, where it has one.
  const LONG keyPolygonCount = keyObject->GetPolygonCount();

  for (LONG i = 0; i < polygonCount; ++i)
  {
    if (entry.islands[i] != -1)
      continue;
    LONG k = islands.Append(UVIslandRecord());
    if (k < 0)
      return FALSE;
    UVIslandRecord island;
    entry.islands[i] = k;
    if (stack.Append(i) < 0)
      return FALSE;
    Vector centre;
    while (stack.count > 0)
    {
      LONG p = stack.data[--stack.count];
      island.uvArea += MappedPolygonArea(polygons[p], points, m);
      if (p < keyPolygonCount)
        island.surfaceArea += PolygonArea(keyPolygons[p], keyPoints);
      island.polygonCount += 1;
      centre += PolygonCentre(polygons[p], points);
      const PolyInfo* info = neighbor.GetPolyInfo(p);
      for (LONG s = 0; s < 4 && info; ++s)
      {
        if (s == 2 && polygons[p].IsTriangle())
          continue;
        LONG q = info->face[s];
        if (q >= 0 && q < polygonCount && entry.islands[q] == -1)
        {
          entry.islands[q] = k;
          if (stack.Append(q) < 0)
            return FALSE;
        }
      }
    }
    centre = m * (centre / (Real)island.polygonCount);
    island.centerX = centre.x;
    island.centerY = centre.y;
    island.centerZ = centre.z;
    islands[k] = island;
    PrintIsland(keyObject, k, island);
  }
  return islandMap.Insert(uvwTag, entry);
}

void UVAreaEqualizer::ComputeScales()
{
  Real uvTotal = 0.0, surfaceTotal = 0.0;
  for (LONG k = 0; k < islands.count; ++k)
  {
    uvTotal += islands[k].uvArea;
    surfaceTotal += islands[k].surfaceArea;
  }
  const Real ratio = Ratio(uvTotal, surfaceTotal);
  GeDebugOut("total uv/poly = %f/%f = %f", uvTotal, surfaceTotal, ratio * kRatioReportScale);
  for (LONG k = 0; k < islands.count; ++k)
  {
    UVIslandRecord& island = islands[k];
    // An island without UV or surface area, or a selection without either, keeps its size.
    Bool measurable = island.uvArea > 0.0 && island.surfaceArea > 0.0 && ratio > 0.0;
    island.scale = measurable ? std::sqrt(ratio * island.surfaceArea / island.uvArea) : 1.0;
    if (!std::isfinite(island.scale))
      island.scale = 1.0;
    GeDebugOut("comp %i: scale = %f, center = %f,%f,%f", (int)k, island.scale, island.centerX, island.centerY,
               island.centerZ);
  }
}

Bool UVAreaEqualizer::VisitScaled(PolygonObject* keyObject, const UVWTag* uvwTag,
                                  const std::function<void(LONG, const UVWStruct&)>& visit) const
{
  HashPosition<const UVWTag*, IslandMapEntry> position;
  if (!islandMap.Find(uvwTag, position))
    return FALSE;
  const DynamicArray<LONG>& islandOf = position.node->value.islands;
  LONG n = LMin(LMin(keyObject->GetPolygonCount(), islandOf.count), uvwTag->GetDataCount());
  for (LONG i = 0; i < n; ++i)
  {
    LONG k = islandOf[i];
    if (k < 0 || k >= islands.count)
      continue;
    const UVIslandRecord& island = islands[k];
    Vector centre(island.centerX, island.centerY, island.centerZ);
    UVWStruct uvw;
    uvwTag->Get(i, uvw);
    uvw.a = ScaleAbout(uvw.a, centre, island.scale);
    uvw.b = ScaleAbout(uvw.b, centre, island.scale);
    uvw.c = ScaleAbout(uvw.c, centre, island.scale);
    uvw.d = ScaleAbout(uvw.d, centre, island.scale);
    visit(i, uvw);
  }
  return TRUE;
}

Bool UVAreaEqualizer::ScalesFinitely(PolygonObject* keyObject, const UVWTag* uvwTag) const
{
  Bool finite = TRUE;
  auto check = [&](LONG, const UVWStruct& uvw) {
    for (const Vector* v : {&uvw.a, &uvw.b, &uvw.c, &uvw.d})
      finite = finite && std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
  };
  return VisitScaled(keyObject, uvwTag, check) && finite;
}

Bool UVAreaEqualizer::ApplyToTag(PolygonObject* keyObject, UVWTag* uvwTag)
{
  return VisitScaled(keyObject, uvwTag, [&](LONG i, const UVWStruct& uvw) { uvwTag->Set(i, uvw); });
}
