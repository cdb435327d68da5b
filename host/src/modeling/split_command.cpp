// The split modelling command: a detached copy of each polygon object restricted to its selected polygons.
#include "modeling/split_command.h"

#include <algorithm>
#include <vector>
#include "api_subdivisionweighttag.h"

namespace
{
// Which source elements the result keeps, and where each lands (-1 for an element left out).
struct Restriction
{
  std::vector<LONG> polygons;   // kept source polygons, ascending
  std::vector<LONG> newPolygon; // per source polygon
  std::vector<LONG> points;     // kept source points, ascending
  std::vector<LONG> newPoint;   // per source point
};

bool AnyPolygonSelected(const PolygonObject* op)
{
  const BaseSelect* selection = op->GetPolygonS();
  LONG a = 0, b = 0;
  return selection && selection->GetRange(0, op->GetPolygonCount(), &a, &b);
}

bool CornersInside(const CPolygon& p, LONG pointCount)
{
  for (LONG c : {p.a, p.b, p.c, p.d})
    if (c < 0 || c >= pointCount)
      return false;
  return true;
}

// The selected polygons and the points they use; with nothing selected every polygon and every point (loose
// points too). False for a polygon with a corner outside the points.
bool PlanRestriction(const PolygonObject* op, Restriction& r)
{
  LONG pointCount = op->GetPointCount(), polygonCount = op->GetPolygonCount();
  const CPolygon* polygons = op->GetPolygonR();
  bool whole = !AnyPolygonSelected(op);
  r.newPolygon.assign((size_t)polygonCount, -1);
  r.newPoint.assign((size_t)pointCount, -1);
  std::vector<char> used((size_t)pointCount, whole ? 1 : 0);
  for (LONG i = 0; i < polygonCount; ++i)
  {
    if (!CornersInside(polygons[i], pointCount))
      return false;
    if (!whole && !op->GetPolygonS()->IsSelected(i))
      continue;
    r.newPolygon[(size_t)i] = (LONG)r.polygons.size();
    r.polygons.push_back(i);
    for (LONG c : {polygons[i].a, polygons[i].b, polygons[i].c, polygons[i].d})
      used[(size_t)c] = 1;
  }
  for (LONG i = 0; i < pointCount; ++i)
    if (used[(size_t)i])
    {
      r.newPoint[(size_t)i] = (LONG)r.points.size();
      r.points.push_back(i);
    }
  return true;
}

// dst selects map[i] for every selected i of src that the map keeps.
bool RemapSelection(const BaseSelect* src, BaseSelect* dst, const std::vector<LONG>& map)
{
  if (!src || !dst)
    return true;
  dst->DeselectAll();
  LONG a = 0, b = 0;
  for (LONG seg = 0; src->GetRange(seg, (LONG)map.size(), &a, &b); ++seg)
    for (LONG i = a; i <= b; ++i)
      if (map[(size_t)i] >= 0 && !dst->Select(map[(size_t)i]))
        return false;
  return true;
}

// Edges (4 * polygon + side) follow their polygon; the side stays.
bool RemapEdgeSelection(const BaseSelect* src, BaseSelect* dst, const std::vector<LONG>& newPolygon)
{
  if (!src || !dst)
    return true;
  dst->DeselectAll();
  LONG edgeCount = (LONG)newPolygon.size() * 4; // polygon counts stay below a quarter of the range (checked)
  LONG a = 0, b = 0;
  for (LONG seg = 0; src->GetRange(seg, edgeCount, &a, &b); ++seg)
    for (LONG e = a; e <= b; ++e)
    {
      LONG polygon = newPolygon[(size_t)(e / 4)];
      if (polygon >= 0 && !dst->Select(4 * polygon + e % 4))
        return false;
    }
  return true;
}

void CopyGeometry(const PolygonObject* src, PolygonObject* dst, const Restriction& r)
{
  const Vector* srcPoints = src->GetPointR();
  Vector* dstPoints = dst->GetPointW();
  for (size_t k = 0; k < r.points.size(); ++k)
    dstPoints[k] = srcPoints[r.points[k]];
  const CPolygon* srcPolygons = src->GetPolygonR();
  CPolygon* dstPolygons = dst->GetPolygonW();
  for (size_t k = 0; k < r.polygons.size(); ++k)
  {
    const CPolygon& p = srcPolygons[r.polygons[k]];
    dstPolygons[k] =
      CPolygon(r.newPoint[(size_t)p.a], r.newPoint[(size_t)p.b], r.newPoint[(size_t)p.c], r.newPoint[(size_t)p.d]);
  }
}

// Records of a per-element variable tag (already sized to the result's count) from the kept source records;
// records past the source tag's count stay zero.
void RestrictRecords(const VariableTag* src, VariableTag* dst, const std::vector<LONG>& kept)
{
  const char* from = static_cast<const char*>(src->GetDataAddressR());
  char* to = static_cast<char*>(dst->GetDataAddressW());
  size_t size = (size_t)src->GetDataSize();
  for (size_t k = 0; k < kept.size() && (LONG)k < dst->GetDataCount(); ++k)
    if (kept[k] < src->GetDataCount())
      std::copy(from + (size_t)kept[k] * size, from + ((size_t)kept[k] + 1) * size, to + k * size);
    else // the clone's own copy still holds another element's record here
      std::fill(to + k * size, to + (k + 1) * size, 0);
}

// Weights of a kind are kept only when the tag's count for it matches the object's; otherwise that kind is empty.
bool RestrictWeights(const SubdivisionWeightTag* src, SubdivisionWeightTag* dst, const PolygonObject* op,
                     const Restriction& r)
{
  const SubdivisionWeightData* data = src->GetWeightData();
  std::vector<SReal> points;
  std::vector<PolygonWeight> polygons;
  if (data->pointWeights && data->pointCount == op->GetPointCount())
    for (LONG i : r.points)
      points.push_back(data->pointWeights[i]);
  if (data->polygonWeights && data->polygonCount == op->GetPolygonCount())
    for (LONG i : r.polygons)
      polygons.push_back(data->polygonWeights[i]);
  return dst->SetWeights(points.data(), (LONG)points.size(), polygons.data(), (LONG)polygons.size()) != FALSE;
}

// The clone's tags stand in the source's order, so the two lists are walked side by side.
bool RestrictTags(const PolygonObject* src, PolygonObject* dst, const Restriction& r)
{
  BaseTag* to = dst->GetFirstTag();
  for (const BaseTag* from = src->GetFirstTag(); from && to; from = from->GetNext(), to = to->GetNext())
  {
    bool ok = true;
    if (from->IsInstanceOf(Tuvw))
      RestrictRecords(static_cast<const VariableTag*>(from), static_cast<VariableTag*>(to), r.polygons);
    else if (from->IsInstanceOf(Tvertexmap))
      RestrictRecords(static_cast<const VariableTag*>(from), static_cast<VariableTag*>(to), r.points);
    else if (from->IsInstanceOf(Tpointselection))
      ok = RemapSelection(static_cast<const SelectionTag*>(from)->GetBaseSelect(),
                          static_cast<SelectionTag*>(to)->GetBaseSelect(), r.newPoint);
    else if (from->IsInstanceOf(Tpolygonselection))
      ok = RemapSelection(static_cast<const SelectionTag*>(from)->GetBaseSelect(),
                          static_cast<SelectionTag*>(to)->GetBaseSelect(), r.newPolygon);
    else if (from->IsInstanceOf(Tedgeselection))
      ok = RemapEdgeSelection(static_cast<const SelectionTag*>(from)->GetBaseSelect(),
                              static_cast<SelectionTag*>(to)->GetBaseSelect(), r.newPolygon);
    else if (from->IsInstanceOf(Tsds))
      ok =
        RestrictWeights(static_cast<const SubdivisionWeightTag*>(from), static_cast<SubdivisionWeightTag*>(to), src, r);
    if (!ok)
      return false;
  }
  return true;
}

bool RestrictObjectSelections(const PolygonObject* src, PolygonObject* dst, const Restriction& r)
{
  return RemapSelection(src->GetPointS(), dst->GetPointS(), r.newPoint) &&
         RemapSelection(src->GetPointH(), dst->GetPointH(), r.newPoint) &&
         RemapSelection(src->GetPolygonS(), dst->GetPolygonS(), r.newPolygon) &&
         RemapSelection(src->GetPolygonH(), dst->GetPolygonH(), r.newPolygon) &&
         RemapEdgeSelection(src->GetEdgeS(), dst->GetEdgeS(), r.newPolygon) &&
         RemapEdgeSelection(src->GetEdgeH(), dst->GetEdgeH(), r.newPolygon) &&
         RemapEdgeSelection(src->GetPhongBreak(), dst->GetPhongBreak(), r.newPolygon);
}

// An n-gon goes with the result when every polygon on its outline does.
bool NgonKept(const Pgon& ngon, const Restriction& r)
{
  for (LONG i = 0; i < ngon.GetCount(); ++i)
  {
    LONG polygon = ngon.GetPolygon(i);
    if (polygon >= (LONG)r.newPolygon.size() || r.newPolygon[(size_t)polygon] < 0)
      return false;
  }
  return ngon.GetCount() > 0;
}

std::vector<LONG> KeptNgons(const PolygonObject* op, const Restriction& r)
{
  std::vector<LONG> kept;
  const NgonBase* base = op->GetNgonBase();
  for (LONG i = 0; base && i < base->GetCount(); ++i)
    if (NgonKept(base->GetNgons()[i], r))
      kept.push_back(i);
  return kept;
}

// The clone's n-gon base was sized to the kept n-gons; each gets its source outline with polygons renumbered.
bool RestrictNgons(const PolygonObject* src, PolygonObject* dst, const std::vector<LONG>& kept, const Restriction& r)
{
  if (kept.empty())
    return true;
  const Pgon* from = src->GetNgonBase()->GetNgons();
  Pgon* to = dst->GetNgonBase()->GetNgons();
  for (size_t k = 0; k < kept.size(); ++k)
  {
    const Pgon& ngon = from[kept[k]];
    if (!to[k].CopyFrom(ngon))
      return false;
    for (LONG i = 0; i < ngon.GetCount(); ++i)
    {
      ULONG flags = ngon.GetEdge(i) & PGONEDGE_FLAGMASK;
      LONG polygon = r.newPolygon[(size_t)ngon.GetPolygon(i)];
      to[k].SetEdge(i, flags | (ULONG)(4 * polygon + ngon.GetSide(i)));
    }
  }
  return true;
}

PolygonObject* SplitOne(const PolygonObject* op)
{
  if (op->GetPolygonCount() > MAXLONGl / 4)
    return nullptr;
  Restriction r;
  if (!PlanRestriction(op, r))
    return nullptr;
  std::vector<LONG> keptNgons = KeptNgons(op, r);
  Atom* clone = op->GetClone(COPYFLAGS_NO_HIERARCHY);
  if (!clone)
    return nullptr;
  PolygonObject* piece = static_cast<PolygonObject*>(clone);
  LONG ngonCount = op->GetNgonBase() ? (LONG)keptNgons.size() : -1;
  bool ok = piece->ResizeObject((LONG)r.points.size(), (LONG)r.polygons.size(), ngonCount) &&
            (ngonCount <= 0 || piece->GetNgonBase());
  if (ok)
  {
    CopyGeometry(op, piece, r);
    ok = RestrictTags(op, piece, r) && RestrictObjectSelections(op, piece, r) && RestrictNgons(op, piece, keptNgons, r);
  }
  if (!ok)
  {
    BaseObject* failed = piece;
    BaseObject::Free(failed);
    return nullptr;
  }
  piece->Message(MSG_UPDATE);
  return piece;
}

void FreeObjects(AtomArray& objects)
{
  for (LONG i = 0; i < objects.GetCount(); ++i)
  {
    BaseObject* op = static_cast<BaseObject*>(objects.GetIndex(i));
    BaseObject::Free(op);
  }
  objects.Flush();
}
} // namespace

namespace host
{
namespace services
{
Bool Split(ModelingCommandData& data)
{
  AtomArray inputs;
  if (data.arr)
    for (LONG i = 0; i < data.arr->GetCount(); ++i)
      inputs.Append(data.arr->GetIndex(i));
  else if (data.op)
    inputs.Append(data.op);
  if (data.mode != MODELINGCOMMANDMODE_ALL || inputs.GetCount() == 0)
    return FALSE;
  for (LONG i = 0; i < inputs.GetCount(); ++i)
    if (!inputs.GetIndex(i) || !inputs.GetIndex(i)->IsInstanceOf(Opolygon))
      return FALSE;
  AtomArray pieces;
  for (LONG i = 0; i < inputs.GetCount(); ++i)
  {
    PolygonObject* piece = SplitOne(static_cast<const PolygonObject*>(inputs.GetIndex(i)));
    if (!piece)
    {
      FreeObjects(pieces);
      return FALSE;
    }
    pieces.Append(piece);
  }
  if (!data.result && !(data.result = AtomArray::Alloc()))
  {
    FreeObjects(pieces);
    return FALSE;
  }
  data.result->Flush();
  for (LONG i = 0; i < pieces.GetCount(); ++i)
    data.result->Append(pieces.GetIndex(i));
  return TRUE;
}
} // namespace services
} // namespace host
