// The island table of one equalize run: finds the UV islands of each measured mesh, their UV and surface
// areas and centres, the common ratio, and each island's scale, and scales the UVs of a tag.
#pragma once
#include <functional>

#include "api.h"
#include "dynamicArray.h"
#include "mycontainersmem.h"

struct UVIslandRecord
{
  Real surfaceArea = 0.0;
  Real uvArea = 0.0;
  Real centerX = 0.0;
  Real centerY = 0.0;
  Real centerZ = 0.0;
  LONG polygonCount = 0;
  Real scale = 0.0;
};

// The island index of every polygon of one measured mesh.
struct IslandMapEntry
{
  PolygonObject* object = nullptr;
  DynamicArray<LONG> islands;

  Bool CopyFrom(const IslandMapEntry& other)
  {
    object = other.object;
    return islands.Assign(other.islands.data, other.islands.count);
  }
};

const LONG kIslandMapBuckets = 32;

class UVAreaEqualizer
{
public:
  UVAreaEqualizer() : islandMap(kIslandMapBuckets) {}

  // Finds and measures the islands of the mesh (polygons, points), whose polygon i is the key object's
  // polygon i; m takes the mesh's points into UV space. The result is kept under the UVW tag it was
  // measured for. FALSE when memory runs out.
  Bool AddObject(PolygonObject* keyObject, const UVWTag* uvwTag, const CPolygon* polygons, const Vector* points,
                 LONG polygonCount, LONG pointCount, const Matrix& m);
  // The ratio of all UV area to all surface area, and the scale that gives each island that ratio.
  void ComputeScales();
  // Scales every polygon's UVs about its island's centre. FALSE when the tag was never measured.
  Bool ApplyToTag(PolygonObject* keyObject, UVWTag* uvwTag);
  // Whether the scaled UVs of the tag are finite numbers (UVs near the largest numbers overflow when they are
  // measured or scaled); FALSE too when the tag was never measured.
  Bool ScalesFinitely(PolygonObject* keyObject, const UVWTag* uvwTag) const;

  // Keyed by UVW tag, so two tags reached for one object keep their own islands.
  HashContainer<const UVWTag*, IslandMapEntry> islandMap;
  DynamicArray<UVIslandRecord> islands;

private:
  // Calls visit with each measured polygon's index and its UVs scaled about its island's centre.
  Bool VisitScaled(PolygonObject* keyObject, const UVWTag* uvwTag,
                   const std::function<void(LONG, const UVWStruct&)>& visit) const;
};
