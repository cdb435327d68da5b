// The subdivision-weights tag: its data record, copies (clones and undo snapshots) and release.
#include "api_subdivisionweighttag.h"

#include <cstring>
#include "ge_memory.h"
#include "node_access.h"

namespace
{
// A host block holding count copies of values, or null for an empty kind; ok is false when memory ran out.
template <class T>
T* CopyOf(const T* values, LONG count, bool& ok)
{
  // ok starts true, so null values or a count of 0 succeed with a null block. Only a failed
  // allocation sets ok to false.
  ok = true;
  if (!values || count <= 0)
    return nullptr;
  T* block = (T*)GeAlloc((VLONG)count * (VLONG)sizeof(T));
  if (!block)
  {
    ok = false;
    return nullptr;
  }
  std::memcpy((void*)block, (const void*)values, (size_t)count * sizeof(T));
  return block;
}
} // namespace

// Construction goes through NodeAccess::New, which calls the constructor.
SubdivisionWeightTag* SubdivisionWeightTag::Alloc()
{
  return NodeAccess::New<SubdivisionWeightTag>();
}

SubdivisionWeightTag::~SubdivisionWeightTag()
{
  GeFree(data_.pointWeights);
  GeFree(data_.polygonWeights);
}

Bool SubdivisionWeightTag::SetWeights(const SReal* points, LONG pointCount, const PolygonWeight* polygons,
                                      LONG polygonCount)
{
  // Both copies are made before the old arrays are freed, so a failed allocation leaves the tag's
  // weights unchanged.
  bool pointsOk = false, polygonsOk = false;
  SReal* newPoints = CopyOf(points, pointCount, pointsOk);
  PolygonWeight* newPolygons = CopyOf(polygons, polygonCount, polygonsOk);
  if (!pointsOk || !polygonsOk)
  {
    GeFree(newPoints);
    GeFree(newPolygons);
    return FALSE;
  }
  GeFree(data_.pointWeights);
  GeFree(data_.polygonWeights);
  data_.pointWeights = newPoints;
  // A null block gives a count of 0: for example, pointCount 5 with null points stores 0.
  data_.pointCount = newPoints ? pointCount : 0;
  data_.polygonWeights = newPolygons;
  data_.polygonCount = newPolygons ? polygonCount : 0;
  data_.changed = TRUE;
  SetDirty(DIRTYFLAGS_DATA);
  return TRUE;
}

Bool SubdivisionWeightTag::CopyDataTo(Atom* dst, LONG flags, AliasTrans* trans) const
{
  if (!BaseTag::CopyDataTo(dst, flags, trans))
    return FALSE;
  // SetWeights sets the copy's changed flag to TRUE, so the source's flag is copied over it
  // afterwards.
  SubdivisionWeightTag* copy = static_cast<SubdivisionWeightTag*>(dst);
  if (!copy->SetWeights(data_.pointWeights, data_.pointCount, data_.polygonWeights, data_.polygonCount))
    return FALSE;
  copy->data_.changed = data_.changed;
  return TRUE;
}
