// Applying a weld plan: new records for the vertex map, tangent and segment tags, new subdivision weights,
// selections and n-gon outlines, all made before the object changes, so a failure leaves it as it was; the point,
// polygon and UVW records are then renumbered in their own blocks, which cannot fail.
#include "host_memory.h"
#include "modeling/weld_commit.h"

#include <cstring>
#include <new>
#include <vector>

#include "api_basedocument.h"
#include "api_modelingkernel.h"
#include "api_subdivisionweighttag.h"
#include "nodes/node_access.h"

namespace host
{
namespace modeling
{
namespace
{
enum class Numbering
{
  Points,
  Polygons,
  Edges,
};

// New records of one variable tag, committed together with the others or freed.
struct PreparedRecords
{
  VariableTag* tag;
  LONG count;
  void* block;
};

// New weight arrays of a subdivision-weights tag (host blocks the tag takes over); a kind not renumbered keeps
// its arrays.
struct PreparedWeights
{
  SubdivisionWeightTag* tag;
  bool points;
  LONG pointCount;
  SReal* pointWeights;
  bool polygons;
  LONG polygonCount;
  PolygonWeight* polygonWeights;
};

// Records renumbered in the tag's own block when everything else is prepared: the point, polygon and UVW tags
// whose counts are the object's (the new counts are never larger and an element only moves down, so each is
// read before it is overwritten).
enum class InPlace
{
  Points,
  Polygons,
  UVWs,
};

struct InPlaceRecords
{
  VariableTag* tag;
  InPlace kind;
  LONG count;
};

// A selection's new content, one byte per new element.
struct PreparedSelection
{
  BaseSelect* select;
  HostVector<UCHAR> bytes;
};

void CompactPoints(Vector* points, const WeldPlan& plan, const Vector* positions)
{
  for (LONG i = 0; i < plan.oldPointCount; ++i)
    if (plan.pointMap[(size_t)i] >= 0)
      points[plan.pointMap[(size_t)i]] = positions[i];
}

// Polygons given and the result's written in one pass: old polygon source is read before new polygon target
// (never after it) is written, so both may be the same block.
void WritePolygons(const CPolygon* old, CPolygon* result, const WeldPlan& plan)
{
  plan.ForEachStaying([&](LONG target, LONG source, const ReshapedPolygon* r) {
    result[target] = r ? r->planned.corners : plan.Renumbered(old[source]);
  });
}

const Vector& UVCorner(const UVWStruct& uvw, LONG k)
{
  switch (k)
  {
    case 0: return uvw.a;
    case 1: return uvw.b;
    case 2: return uvw.c;
    default: return uvw.d;
  }
}

// Each kept corner takes the UVW of the old corner it stands for; a triangle's d repeats c.
UVWStruct PlannedUVW(const UVWStruct& from, const PlannedPolygon& p)
{
  return UVWStruct(UVCorner(from, p.from[0]), UVCorner(from, p.from[1]), UVCorner(from, p.from[2]),
                   UVCorner(from, p.from[3]));
}

// Records of polygons that stay where they were with their corners are not touched.
void CompactUVWs(UVWStruct* uvws, const WeldPlan& plan)
{
  plan.ForEachStaying([&](LONG target, LONG source, const ReshapedPolygon* r) {
    if (r)
      uvws[target] = PlannedUVW(uvws[source], r->planned);
    else if (target != source)
      uvws[target] = uvws[source];
  });
}

class PreparedChange
{
public:
  PreparedChange(const WeldPlan& plan, const Vector* positions) : plan_(plan), positions_(positions) {}
  ~PreparedChange()
  {
    for (PreparedRecords& r : records_)
      GeFree(r.block);
    for (PreparedWeights& w : weights_)
    {
      GeFree(w.pointWeights);
      GeFree(w.polygonWeights);
    }
  }

  void* AddRecords(VariableTag* tag, LONG count)
  {
    records_.push_back(PreparedRecords{tag, count, nullptr});
    if (!NodeAccess::PrepareRecords(tag, count, records_.back().block))
      throw std::bad_alloc();
    return records_.back().block;
  }

  // An empty selection stays empty.
  void AddSelection(BaseSelect* select, const WeldPlan& plan, Numbering numbering)
  {
    if (!select || select->GetSegments() == 0)
      return;
    PreparedSelection prepared{select, HostVector<UCHAR>()};
    prepared.bytes.assign((size_t)NewCount(plan, numbering), 0);
    LONG oldCount = OldCount(plan, numbering);
    for (LONG seg = 0; seg < select->GetSegments(); ++seg)
    {
      LONG a, b;
      if (!select->GetRange(seg, oldCount, &a, &b))
        continue;
      for (LONG i = a; i <= b; ++i)
      {
        LONG to = Map(plan, numbering, i);
        if (to >= 0)
          prepared.bytes[(size_t)to] = 1;
      }
    }
    selections_.push_back(std::move(prepared));
  }

  void AddInPlace(VariableTag* tag, InPlace kind, LONG count) { inPlace_.push_back(InPlaceRecords{tag, kind, count}); }

  PreparedWeights& AddWeights(SubdivisionWeightTag* tag)
  {
    weights_.push_back(PreparedWeights{tag, false, 0, nullptr, false, 0, nullptr});
    return weights_.back();
  }

  std::vector<Pgon>& Ngons() { return ngons_; }
  void KeepNgons() { ngonsChanged_ = true; }

  // Swaps everything in; nothing here allocates from the host.
  void Apply(PointObject* op)
  {
    for (PreparedRecords& r : records_)
    {
      NodeAccess::CommitRecords(r.tag, r.count, r.block);
      r.block = nullptr;
    }
    for (InPlaceRecords& r : inPlace_)
      CompactInPlace(r);
    for (PreparedWeights& w : weights_)
      CommitWeights(w);
    for (PreparedSelection& s : selections_)
      s.select->FromArray(s.bytes.data(), (LONG)s.bytes.size());
    if (ngonsChanged_ && op->IsInstanceOf(Opolygon))
    {
      NgonBase* base = static_cast<PolygonObject*>(op)->GetNgonBase();
      base->Resize((LONG)ngons_.size());
      for (size_t i = 0; i < ngons_.size(); ++i)
        base->GetNgons()[i] = std::move(ngons_[i]);
    }
  }

private:
  void CompactInPlace(const InPlaceRecords& r)
  {
    void* records = r.tag->GetDataAddressW();
    switch (r.kind)
    {
      case InPlace::Points: CompactPoints(static_cast<Vector*>(records), plan_, positions_); break;
      case InPlace::Polygons:
        WritePolygons(static_cast<CPolygon*>(records), static_cast<CPolygon*>(records), plan_);
        break;
      default: CompactUVWs(static_cast<UVWStruct*>(records), plan_); break;
    }
    NodeAccess::ShrinkRecords(r.tag, r.count);
    r.tag->SetDirty(DIRTYFLAGS_DATA);
  }

  static void CommitWeights(PreparedWeights& w)
  {
    SubdivisionWeightData* data = w.tag->GetWeightData();
    if (w.points)
    {
      GeFree(data->pointWeights);
      data->pointWeights = w.pointWeights;
      data->pointCount = w.pointWeights ? w.pointCount : 0;
      w.pointWeights = nullptr;
    }
    if (w.polygons)
    {
      GeFree(data->polygonWeights);
      data->polygonWeights = w.polygonWeights;
      data->polygonCount = w.polygonWeights ? w.polygonCount : 0;
      w.polygonWeights = nullptr;
    }
    data->changed = TRUE;
    w.tag->SetDirty(DIRTYFLAGS_DATA);
  }

  static LONG NewCount(const WeldPlan& plan, Numbering numbering)
  {
    switch (numbering)
    {
      case Numbering::Points: return plan.newPointCount;
      case Numbering::Polygons: return plan.newPolygonCount;
      default: return 4 * plan.newPolygonCount;
    }
  }
  static LONG OldCount(const WeldPlan& plan, Numbering numbering)
  {
    switch (numbering)
    {
      case Numbering::Points: return plan.oldPointCount;
      case Numbering::Polygons: return plan.oldPolygonCount;
      default: return 4 * plan.oldPolygonCount;
    }
  }
  static LONG Map(const WeldPlan& plan, Numbering numbering, LONG i)
  {
    switch (numbering)
    {
      case Numbering::Points: return plan.pointMap[(size_t)i];
      case Numbering::Polygons: return plan.polygonMap[(size_t)i];
      default: return plan.EdgeMap(i);
    }
  }

  const WeldPlan& plan_;
  const Vector* positions_;
  std::vector<PreparedRecords> records_;
  std::vector<InPlaceRecords> inPlace_;
  std::vector<PreparedWeights> weights_;
  std::vector<PreparedSelection> selections_;
  std::vector<Pgon> ngons_;
  bool ngonsChanged_ = false;
};

// Per-point records move to their new index; records of welded points go. Records past the tag's count stay
// zero, as a resize would leave them.
void PreparePerPoint(PreparedChange& change, VariableTag* tag, const WeldPlan& plan)
{
  char* block = static_cast<char*>(change.AddRecords(tag, plan.newPointCount));
  const char* old = static_cast<const char*>(tag->GetDataAddressR());
  size_t size = (size_t)tag->GetDataSize();
  LONG oldCount = tag->GetDataCount() < plan.oldPointCount ? tag->GetDataCount() : plan.oldPointCount;
  for (LONG i = 0; i < oldCount; ++i)
    if (plan.pointMap[(size_t)i] >= 0)
      std::memcpy(block + (size_t)plan.pointMap[(size_t)i] * size, old + (size_t)i * size, size);
}

void PreparePoints(PreparedChange& change, VariableTag* tag, const WeldPlan& plan, const Vector* positions)
{
  if (tag->GetDataCount() == plan.oldPointCount)
    return change.AddInPlace(tag, InPlace::Points, plan.newPointCount);
  Vector* block = static_cast<Vector*>(change.AddRecords(tag, plan.newPointCount));
  for (LONG i = 0; i < plan.oldPointCount; ++i)
    if (plan.pointMap[(size_t)i] >= 0)
      block[plan.pointMap[(size_t)i]] = positions[i];
}

void PreparePolygons(PreparedChange& change, VariableTag* tag, const WeldPlan& plan)
{
  if (tag->GetDataCount() == plan.oldPolygonCount)
    return change.AddInPlace(tag, InPlace::Polygons, plan.newPolygonCount);
  CPolygon* block = static_cast<CPolygon*>(change.AddRecords(tag, plan.newPolygonCount));
  WritePolygons(plan.oldPolygons, block, plan);
}

// A tag with a record per polygon is renumbered in place; another count gets a new block, where polygons past its
// records read zero.
void PrepareUVWs(PreparedChange& change, VariableTag* tag, const WeldPlan& plan)
{
  if (tag->GetDataCount() == plan.oldPolygonCount)
    return change.AddInPlace(tag, InPlace::UVWs, plan.newPolygonCount);
  UVWStruct* block = static_cast<UVWStruct*>(change.AddRecords(tag, plan.newPolygonCount));
  const UVWStruct* old = static_cast<const UVWStruct*>(tag->GetDataAddressR());
  const LONG records = tag->GetDataCount();
  plan.ForEachStaying([&](LONG target, LONG source, const ReshapedPolygon* r) {
    if (source < records)
      block[target] = r ? PlannedUVW(old[source], r->planned) : old[source];
  });
}

// A segment keeps its points that stay; a segment left without points goes. Points past the records belong to
// no segment.
void PrepareSegments(PreparedChange& change, VariableTag* tag, const WeldPlan& plan)
{
  const Segment* old = static_cast<const Segment*>(tag->GetDataAddressR());
  HostVector<Segment> kept;
  LONG first = 0;
  for (LONG s = 0; s < tag->GetDataCount(); ++s)
  {
    LONG n = old[s].cnt < 0 ? 0 : (old[s].cnt > plan.oldPointCount - first ? plan.oldPointCount - first : old[s].cnt);
    Segment segment = old[s];
    segment.cnt = 0;
    for (LONG i = first; i < first + n; ++i)
      if (plan.pointMap[(size_t)i] >= 0)
        ++segment.cnt;
    first += n;
    if (segment.cnt > 0)
      kept.push_back(segment);
  }
  Segment* block = static_cast<Segment*>(change.AddRecords(tag, (LONG)kept.size()));
  for (size_t i = 0; i < kept.size(); ++i)
    block[i] = kept[i];
}

// A host block of count zeroed values (null for none).
template <class T>
T* ZeroedBlock(LONG count)
{
  if (count <= 0)
    return nullptr;
  T* block = static_cast<T*>(GeAlloc((VLONG)count * (VLONG)sizeof(T)));
  if (!block)
    throw std::bad_alloc();
  std::memset(static_cast<void*>(block), 0, (size_t)count * sizeof(T));
  return block;
}

template <class W>
auto& SideWeight(W& w, LONG side)
{
  switch (side)
  {
    case 0: return w.ab;
    case 1: return w.bc;
    case 2: return w.cd;
    default: return w.da;
  }
}

// Point weights move to their new index; a polygon's side weights follow its sides (a side whose ends became one
// point goes). A kind whose count already disagreed with the object's is left as it was, as readers skip it.
void PrepareWeights(PreparedChange& change, SubdivisionWeightTag* tag, const WeldPlan& plan)
{
  const SubdivisionWeightData* data = tag->GetWeightData();
  PreparedWeights& w = change.AddWeights(tag);
  if (data->pointWeights && data->pointCount == plan.oldPointCount)
  {
    w.points = true;
    w.pointCount = plan.newPointCount;
    w.pointWeights = ZeroedBlock<SReal>(w.pointCount);
    for (LONG i = 0; i < plan.oldPointCount; ++i)
      if (plan.pointMap[(size_t)i] >= 0)
        w.pointWeights[plan.pointMap[(size_t)i]] = data->pointWeights[i];
  }
  if (data->polygonWeights && data->polygonCount == plan.oldPolygonCount)
  {
    w.polygons = true;
    w.polygonCount = plan.newPolygonCount;
    w.polygonWeights = ZeroedBlock<PolygonWeight>(w.polygonCount);
    for (LONG edge = 0; edge < 4 * plan.oldPolygonCount; ++edge)
    {
      LONG to = plan.EdgeMap(edge);
      // Sides of removed polygons would land on a kept neighbour's side, which has its own weight.
      if (to >= 0 && plan.polygonMap[(size_t)(edge / 4)] >= 0)
        SideWeight(w.polygonWeights[to / 4], to % 4) = SideWeight(data->polygonWeights[edge / 4], edge % 4);
    }
  }
}

// Outline entries follow their edge; entries of vanished edges (and past the polygons) go. An outline that
// lost its first entry starts at its next one; an n-gon without entries goes; the first remaining outline is
// the outer one.
void PrepareNgons(PreparedChange& change, const NgonBase* base, const WeldPlan& plan)
{
  for (LONG n = 0; n < base->GetCount(); ++n)
  {
    const Pgon& pgon = base->GetNgons()[n];
    HostVector<ULONG> entries;
    bool outlineStart = true;
    for (LONG i = 0; i < pgon.GetCount(); ++i)
    {
      ULONG entry = pgon.GetEdge(i);
      if (i > 0 && (entry & PGONEDGE_REPEAT))
        outlineStart = true;
      LONG edge = (LONG)(entry & PGONEDGE_EDGEMASK);
      LONG mapped = plan.EdgeMap(edge);
      if (mapped < 0)
        continue;
      ULONG flags = entry & PGONEDGE_FLAGMASK & ~(ULONG)PGONEDGE_REPEAT;
      if (outlineStart && !entries.empty())
        flags |= PGONEDGE_REPEAT;
      entries.push_back((ULONG)mapped | flags);
      outlineStart = false;
    }
    if (entries.empty())
      continue;
    change.Ngons().emplace_back();
    Pgon& fresh = change.Ngons().back();
    if (!fresh.Resize((LONG)entries.size()))
      throw std::bad_alloc();
    for (size_t i = 0; i < entries.size(); ++i)
      fresh.SetEdge((LONG)i, entries[i]);
  }
  change.KeepNgons();
}

VariableTag* Records(BaseTag* tag)
{
  return static_cast<VariableTag*>(tag);
}

void PrepareTags(PreparedChange& change, PointObject* op, const WeldPlan& plan, const Vector* positions)
{
  bool polygonObject = op->IsInstanceOf(Opolygon);
  for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
  {
    switch (tag->GetType())
    {
      case Tpoint: PreparePoints(change, Records(tag), plan, positions); break;
      case Tvertexmap:
      case Ttangent: PreparePerPoint(change, Records(tag), plan); break;
      case Tsegment: PrepareSegments(change, Records(tag), plan); break;
      case Tpolygon:
        if (polygonObject)
          PreparePolygons(change, Records(tag), plan);
        break;
      case Tuvw:
        if (polygonObject)
          PrepareUVWs(change, Records(tag), plan);
        break;
      case Tpointselection:
        change.AddSelection(static_cast<SelectionTag*>(tag)->GetBaseSelect(), plan, Numbering::Points);
        break;
      case Tpolygonselection:
        if (polygonObject)
          change.AddSelection(static_cast<SelectionTag*>(tag)->GetBaseSelect(), plan, Numbering::Polygons);
        break;
      case Tedgeselection:
        if (polygonObject)
          change.AddSelection(static_cast<SelectionTag*>(tag)->GetBaseSelect(), plan, Numbering::Edges);
        break;
      case Tsds: PrepareWeights(change, static_cast<SubdivisionWeightTag*>(tag), plan); break;
      default: break;
    }
  }
}

void PrepareObjectSelections(PreparedChange& change, PointObject* op, const WeldPlan& plan)
{
  change.AddSelection(op->GetPointS(), plan, Numbering::Points);
  change.AddSelection(op->GetPointH(), plan, Numbering::Points);
  if (!op->IsInstanceOf(Opolygon))
    return;
  PolygonObject* poly = static_cast<PolygonObject*>(op);
  change.AddSelection(poly->GetPolygonS(), plan, Numbering::Polygons);
  change.AddSelection(poly->GetPolygonH(), plan, Numbering::Polygons);
  change.AddSelection(poly->GetEdgeS(), plan, Numbering::Edges);
  change.AddSelection(poly->GetEdgeH(), plan, Numbering::Edges);
  change.AddSelection(poly->GetPhongBreak(), plan, Numbering::Edges);
  if (poly->GetNgonBase())
    PrepareNgons(change, poly->GetNgonBase(), plan);
}

bool RecordUndo(PointObject* op, LONG flags)
{
  if (!(flags & MODELING_COMMIT_ADDUNDO))
    return true;
  BaseDocument* doc = op->GetDocument();
  return !doc || doc->AddUndo(UNDOTYPE_CHANGE, op);
}
} // namespace

bool ApplyWeldPlan(PointObject* op, const WeldPlan& plan, const Vector* positions, LONG flags)
{
  try
  {
    PreparedChange change(plan, positions);
    PrepareTags(change, op, plan, positions);
    PrepareObjectSelections(change, op, plan);
    if (!RecordUndo(op, flags))
      return false;
    change.Apply(op);
  }
  catch (const std::bad_alloc&)
  {
    host::memory::NoteRefusedAllocation();
    return false;
  }
  if (op->IsInstanceOf(Opolygon))
    static_cast<PolygonObject*>(op)->RefreshNgons();
  op->SetDirty(DIRTYFLAGS_DATA);
  if (flags & MODELING_COMMIT_UPDATE)
    op->Message(MSG_UPDATE);
  return true;
}
} // namespace modeling
} // namespace host
