// Objects: hierarchy matrices, tags, caches, and point, polygon, spline and line geometry in variable tags.
#include "api_baseobject.h"

#include <cfloat>
#include <cstring>
#include <vector>
#include "api_nodedata.h"
#include "api_basematerial.h"
#include "host_nodetypes.h"
#include "node_access.h"
#include "host_nodes.h"

// ---- BaseObject

BaseObject::BaseObject(LONG type) : BaseList2D(type), tags_(this), cacheHead_(this), deformHead_(this), isoHead_(this)
{
}

BaseObject::~BaseObject()
{
  // Covers a direct delete; after Destroy has released the contents, the heads are already empty.
  NodeAccess::ReleaseObjectContents(this);
}

void NodeAccess::ReleaseObjectContents(BaseObject* op)
{
  // Tags, caches, deform caches and isoparms are lists of nodes, so flushing each destroys what it
  // holds.
  op->tags_.FlushAll();
  op->cacheHead_.FlushAll();
  op->deformHead_.FlushAll();
  op->isoHead_.FlushAll();
  host::nodes::ObjectFreed(op);
}

namespace
{
// The camera the renderer looks through, with its field of view's default.
BaseObject* AllocCamera()
{
  BaseObject* op = NodeAccess::New<BaseObject>(Ocamera);
  // Gives the camera its field of view default.
  if (op)
    op->GetDataInstance()->SetReal(CAMERAOBJECT_FOV, 0.8);
  return op;
}

// A light: white, full brightness, casting shadows; a point light until its type says otherwise.
BaseObject* AllocLight()
{
  BaseObject* op = NodeAccess::New<BaseObject>(Olight);
  if (!op)
    return nullptr;
  BaseContainer* bc = op->GetDataInstance();
  // A point light, white, at full brightness and casting shadows.
  bc->SetLong(LIGHTOBJECT_TYPE, LIGHTOBJECT_TYPE_POINT);
  bc->SetVector(LIGHTOBJECT_COLOR, Vector(1.0));
  bc->SetReal(LIGHTOBJECT_BRIGHTNESS, 1.0);
  bc->SetBool(LIGHTOBJECT_SHADOW, TRUE);
  return op;
}
} // namespace

BaseObject* BaseObject::Alloc(LONG type)
{
  // Built-in types get their own setup; any other type comes from the registered node types, with
  // Obase as base.
  switch (type)
  {
    // An empty polygon object that already has its point and polygon storage tags.
    case Opolygon: return PolygonObject::Alloc(0, 0);
    case Ospline: return SplineObject::Alloc(0, SPLINETYPE_LINEAR);
    case Oline: return LineObject::Alloc(0, 0);
    case Onull:
    case Oinstance: return NodeAccess::New<BaseObject>(type);
    case Ocamera: return AllocCamera();
    case Olight: return AllocLight();
    default: return NodeAccess::NewOfTableType<BaseObject>(type, Obase);
  }
}

void BaseObject::Free(BaseObject*& op)
{
  // The object's children, tags and caches are destroyed with it, and the caller's pointer is set
  // to null.
  NodeAccess::Destroy(op);
  op = nullptr;
}

Atom* BaseObject::AllocEmpty() const
{
  // Alloc gives geometry objects their storage tags, so CopyTo has tags to fill.
  return BaseObject::Alloc(GetType());
}

void BaseObject::SetMl(const Matrix& m)
{
  ml_ = m;
  // Every local matrix change advances the matrix counter.
  SetDirty(DIRTYFLAGS_MATRIX);
}

Matrix BaseObject::GetUpMg() const
{
  // A top-level object has the identity matrix as its parent matrix.
  BaseObject* up = GetUp();
  return up ? up->GetMg() : Matrix();
}

Matrix BaseObject::GetMg() const
{
  // Recurses up the hierarchy: the parent's global matrix times this local matrix.
  return GetUpMg() * ml_;
}

// Under a parent whose matrix lost axes the local matrix keeps its parts along them, and the object goes as near
// m as the parent lets it.
void BaseObject::SetMg(const Matrix& m)
{
  SetMl(WorldToLocal(GetUpMg()).Keeping(ml_, m));
}

namespace
{
void BoundsOf(const Vector* points, LONG count, Vector* mp, Vector* rad)
{
  // Null points or no points give a zero center and radius.
  if (!points || count <= 0)
  {
    *mp = Vector();
    *rad = Vector();
    return;
  }
  // Starts at the extremes, so the first point sets both lo and hi.
  Vector lo(DBL_MAX), hi(-DBL_MAX);
  for (LONG i = 0; i < count; ++i)
  {
    const Vector& p = points[i];
    lo = Vector(FMin(lo.x, p.x), FMin(lo.y, p.y), FMin(lo.z, p.z));
    hi = Vector(FMax(hi.x, p.x), FMax(hi.y, p.y), FMax(hi.z, p.z));
  }
  *mp = (lo + hi) * 0.5;
  *rad = (hi - lo) * 0.5;
}

// Bounding box of op in op's space: from its parameters when its type has a bounds function (right also
// before its cache is rebuilt), else its points, else its cache, else the plug-in's dimension.
void Dimension(const BaseObject* op, Vector* mp, Vector* rad)
{
  *mp = Vector();
  *rad = Vector();
  // A registered bounds function comes first and is read from parameters alone.
  std::optional<host::nodes::NodeType> nodeType = host::nodes::FindNodeType(op->GetType());
  if (nodeType && nodeType->bounds)
  {
    nodeType->bounds(op->GetType(), *op->GetDataInstance(), mp, rad);
    return;
  }
  if (const PointObject* po = dynamic_cast<const PointObject*>(op))
  {
    BoundsOf(po->GetPointR(), po->GetPointCount(), mp, rad);
    return;
  }
  // The deform cache comes before the cache.
  BaseObject* cache = op->GetDeformCache() ? op->GetDeformCache() : op->GetCache();
  if (cache)
  {
    Vector cmp, crad;
    // The cache's own box is found recursively, then its 8 corners go through the cache's local
    // matrix. For example, i = 5 has bits 1 and 4 set and picks (+x, -y, +z).
    Dimension(cache, &cmp, &crad);
    Matrix m = cache->GetMl();
    // Box of the transformed corners.
    std::vector<Vector> corners;
    for (int i = 0; i < 8; ++i)
      corners.push_back(m *
                        (cmp + Vector(i & 1 ? crad.x : -crad.x, i & 2 ? crad.y : -crad.y, i & 4 ? crad.z : -crad.z)));
    BoundsOf(corners.data(), 8, mp, rad);
    return;
  }
  // Last resort: the plug-in's own dimension; without node data the box stays zero.
  ObjectData* data = dynamic_cast<ObjectData*>(op->GetNodeData());
  if (data)
    data->GetDimension(const_cast<BaseObject*>(op), mp, rad);
}
} // namespace

Vector BaseObject::GetMp() const
{
  Vector mp, rad;
  // GetMp and GetRad each work out the whole box.
  Dimension(this, &mp, &rad);
  return mp;
}

Vector BaseObject::GetRad() const
{
  Vector mp, rad;
  Dimension(this, &mp, &rad);
  return rad;
}

BaseTag* BaseObject::GetTag(LONG type, LONG nr) const
{
  // nr counts matches from 0, and IsInstanceOf lets derived types match; for example,
  // GetTag(Tvariable, 1) returns the second variable tag of any kind.
  for (BaseTag* tag = GetFirstTag(); tag; tag = tag->GetNext())
    if (tag->IsInstanceOf(type) && nr-- == 0)
      return tag;
  return nullptr;
}

void BaseObject::InsertTag(BaseTag* tp, BaseTag* pred)
{
  if (!tp || tp == pred)
    return;
  // pred counts only when it is on this object; otherwise the tag goes first.
  if (pred && pred->GetObject() == this)
    tp->InsertAfter(pred);
  else
    tags_.InsertFirst(tp);
  // Adding a tag counts as a data change of the object.
  SetDirty(DIRTYFLAGS_DATA);
}

BaseTag* BaseObject::MakeTag(LONG type, BaseTag* pred)
{
  // Null when allocation fails; otherwise the tag is inserted before it is returned.
  BaseTag* tag = BaseTag::Alloc(type);
  if (tag)
    InsertTag(tag, pred);
  return tag;
}

VariableTag* BaseObject::MakeVariableTag(LONG type, LONG count, BaseTag* pred)
{
  VariableTag* tag = VariableTag::Alloc(type, count);
  if (tag)
    InsertTag(tag, pred);
  return tag;
}

void BaseObject::KillTag(LONG type, LONG nr)
{
  BaseTag* tag = GetTag(type, nr);
  if (tag)
  {
    // The tag is destroyed and taken off the object; the counter moves only when a tag was found.
    BaseTag::Free(tag);
    SetDirty(DIRTYFLAGS_DATA);
  }
}

VariableTag* BaseObject::GeometryTag(LONG type) const
{
  // An exact type match and the first tag found, unlike GetTag; these tags hold the geometry
  // records.
  for (BaseTag* tag = GetFirstTag(); tag; tag = tag->GetNext())
    if (tag->GetType() == type)
      return static_cast<VariableTag*>(tag);
  return nullptr;
}

void* BaseObject::GeometryRecords(LONG type) const
{
  VariableTag* tag = GeometryTag(type);
  // Null when the object has no tag of that type.
  return tag ? tag->GetDataAddressW() : nullptr;
}

LONG BaseObject::GeometryCount(LONG type) const
{
  VariableTag* tag = GeometryTag(type);
  return tag ? tag->GetDataCount() : 0;
}

void BaseObject::SetDeformMode(Bool mode)
{
  // Any nonzero mode is stored as TRUE.
  deformMode_ = mode ? TRUE : FALSE;
  SetDirty(DIRTYFLAGS_DATA);
}

LONG BaseObject::GetInfo() const
{
  switch (GetType())
  {
    // Built-in types report fixed flags; any other type reports its registered info, or 0 when
    // unregistered.
    case Opolygon: return OBJECT_POINTOBJECT | OBJECT_POLYGONOBJECT;
    case Ospline: return OBJECT_POINTOBJECT | OBJECT_ISSPLINE;
    case Oline: return OBJECT_POINTOBJECT;
    case Onull:
    case Oinstance:
    case Ocamera:
    case Olight: return 0;
    default:
    {
      std::optional<host::nodes::NodeType> nodeType = host::nodes::FindNodeType(GetType());
      return nodeType ? nodeType->info : 0;
    }
  }
}

BaseObject* BaseObject::GetCache(HierarchyHelp*) const
{
  // The cache is the first node of cacheHead_.
  return static_cast<BaseObject*>(cacheHead_.GetFirst());
}

BaseObject* BaseObject::GetDeformCache() const
{
  return static_cast<BaseObject*>(deformHead_.GetFirst());
}

BaseObject* BaseObject::GetIsoparm() const
{
  return static_cast<BaseObject*>(isoHead_.GetFirst());
}

void BaseObject::SetCache(BaseObject* cache)
{
  // Setting the current cache again returns early, because the flush below would destroy it.
  if (cache && cache == GetCache())
    return;
  // The old cache is destroyed; a null argument only clears it.
  cacheHead_.FlushAll();
  if (cache)
    cacheHead_.InsertFirst(cache);
  SetDirty(DIRTYFLAGS_CACHE);
}

void BaseObject::SetDeformCache(BaseObject* cache)
{
  if (cache && cache == GetDeformCache())
    return;
  deformHead_.FlushAll();
  if (cache)
    deformHead_.InsertFirst(cache);
  SetDirty(DIRTYFLAGS_CACHE);
}

void BaseObject::SetIsoparm(BaseObject* isoparm)
{
  if (isoparm && isoparm == GetIsoparm())
    return;
  // Unlike the caches, a new isoparm does not advance any counter.
  isoHead_.FlushAll();
  if (isoparm)
    isoHead_.InsertFirst(isoparm);
}

Bool BaseObject::CopyDataTo(Atom* dst, LONG flags, AliasTrans* trans) const
{
  if (!BaseList2D::CopyDataTo(dst, flags, trans))
    return FALSE;
  BaseObject* d = static_cast<BaseObject*>(dst);
  d->ml_ = ml_;
  d->deformMode_ = deformMode_;
  d->SetDirty(DIRTYFLAGS_MATRIX);
  // The destination's tags are destroyed, then clones of this object's tags are appended in order;
  // a clone that fails returns FALSE.
  d->tags_.FlushAll();
  for (BaseTag* tag = GetFirstTag(); tag; tag = tag->GetNext())
  {
    BaseTag* copy = static_cast<BaseTag*>(tag->GetClone(flags, trans));
    if (!copy)
      return FALSE;
    d->tags_.InsertLast(copy);
  }
  return TRUE;
}

// ---- PointObject

Bool PointObject::InitGeometry(LONG pcnt)
{
  // Selections come first; ResizePoints then makes the point storage tag when it is missing.
  pointS_ = BaseSelect::Alloc();
  pointH_ = BaseSelect::Alloc();
  if (!pointS_ || !pointH_)
    return FALSE;
  return ResizePoints(pcnt);
}

PointObject::~PointObject()
{
  BaseSelect::Free(pointS_);
  BaseSelect::Free(pointH_);
}

const Vector* PointObject::GetPointR() const
{
  // The point array is the record block of the Tpoint tag; null when the object has none.
  return static_cast<Vector*>(GeometryRecords(Tpoint));
}

Vector* PointObject::GetPointW()
{
  return static_cast<Vector*>(GeometryRecords(Tpoint));
}

LONG PointObject::GetPointCount() const
{
  return GeometryCount(Tpoint);
}

namespace
{
// Pending record counts of the tags that one resize changes; applied all together or not at all.
class TagResize
{
public:
  // Every change is prepared first and nothing is applied until Commit; this destructor frees what
  // was prepared but not committed.
  explicit TagResize(BaseObject* op) : op_(op) {}
  ~TagResize()
  {
    // After Commit items_ is empty, so an object that was resized gives up nothing here.
    for (Item& item : items_)
    {
      GeFree(item.block);
      if (item.created)
        NodeAccess::Destroy(item.tag);
    }
  }
  // Every tag of op with exactly this type goes to count.
  Bool AddType(LONG type, LONG count)
  {
    // Covers every tag of exactly this type, for example every vertex map.
    for (BaseTag* tag = op_->GetFirstTag(); tag; tag = tag->GetNext())
      if (tag->GetType() == type && !Add(static_cast<VariableTag*>(tag), count, false))
        return FALSE;
    return TRUE;
  }
  // A storage tag of type that is made when missing.
  Bool AddStorage(VariableTag* existing, LONG type, LONG count)
  {
    // An existing storage tag is already covered by AddType; a missing one is made empty here and
    // added to the object at Commit.
    if (existing)
      return TRUE; // covered by AddType
    VariableTag* tag = VariableTag::Alloc(type, 0);
    return tag ? Add(tag, count, true) : FALSE;
  }
  void Commit()
  {
    for (Item& item : items_)
    {
      // The prepared block passes to the tag, so the destructor must no longer free it.
      NodeAccess::CommitRecords(item.tag, item.count, item.block);
      item.block = nullptr;
      // New tags go first on the object through InsertTag, which also advances the object's data
      // counter.
      if (item.created)
        op_->InsertTag(item.tag, nullptr);
      item.created = false;
    }
    items_.clear();
  }

private:
  struct Item
  {
    VariableTag* tag;
    LONG count;
    void* block;
    bool created;
  };
  Bool Add(VariableTag* tag, LONG count, bool created)
  {
    void* block = nullptr;
    // When preparing fails, a tag made here is destroyed, since it is on no object and not in
    // items_.
    if (!NodeAccess::PrepareRecords(tag, count, block))
    {
      if (created)
        NodeAccess::Destroy(tag);
      return FALSE;
    }
    items_.push_back({tag, count, block, created});
    return TRUE;
  }
  BaseObject* op_;
  std::vector<Item> items_;
};
} // namespace

Bool PointObject::ResizePoints(LONG pcnt)
{
  // A negative count fails before anything is prepared.
  if (pcnt < 0)
    return FALSE;
  TagResize resize(this);
  // Vertex maps and tangents change along with the points; any failure returns before Commit and
  // leaves every tag as it was.
  if (!resize.AddType(Tpoint, pcnt) || !resize.AddStorage(GeometryTag(Tpoint), Tpoint, pcnt) ||
      !resize.AddType(Tvertexmap, pcnt) || !resize.AddType(Ttangent, pcnt))
    return FALSE;
  resize.Commit();
  SetDirty(DIRTYFLAGS_DATA);
  return TRUE;
}

Bool PointObject::HostMessage(LONG type, void* data)
{
  if (type == MSG_UPDATE)
  {
    // An update marks the geometry tags, so whatever tracks their counts sees the change.
    for (BaseTag* tag = GetFirstTag(); tag; tag = tag->GetNext())
    {
      LONG t = tag->GetType();
      if (t == Tpoint || t == Tpolygon || t == Tsegment || t == Ttangent)
        tag->SetDirty(DIRTYFLAGS_DATA);
    }
  }
  return BaseObject::HostMessage(type, data);
}

LONG PointObject::GetDirty(LONG flags) const
{
  ULONG dirty = (ULONG)BaseObject::GetDirty(flags);
  // Point selections count only when selection changes are asked for.
  if (flags & DIRTYFLAGS_SELECT)
    dirty += (ULONG)pointS_->GetDirty() + (ULONG)pointH_->GetDirty();
  return (LONG)dirty;
}

Bool PointObject::CopyDataTo(Atom* dst, LONG flags, AliasTrans* trans) const
{
  if (!BaseObject::CopyDataTo(dst, flags, trans))
    return FALSE;
  PointObject* d = static_cast<PointObject*>(dst);
  // The point and hidden-point selections are copied after the base object data.
  return pointS_->CopyTo(d->pointS_) && pointH_->CopyTo(d->pointH_);
}

namespace
{
// The name of the vertex map that a restriction tag of op assigns to modifier, when one does.
bool RestrictionMapName(const PointObject* op, const BaseObject* modifier, String& name)
{
  for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
  {
    if (tag->GetType() != Trestriction)
      continue;
    const BaseContainer* bc = tag->GetDataInstance();
    // Each restriction tag holds pairs: a modifier link at RESTRICTIONTAG_MODIFIER + 2k and a map
    // name at RESTRICTIONTAG_MAPNAME + 2k; the first match wins.
    for (LONG k = 0; k < RESTRICTIONTAG_PAIRS; ++k)
      if (bc->GetLink(RESTRICTIONTAG_MODIFIER + 2 * k, nullptr) == modifier)
      {
        name = bc->GetString(RESTRICTIONTAG_MAPNAME + 2 * k);
        return true;
      }
  }
  return false;
}
} // namespace

SReal* PointObject::CalcVertexMap(BaseObject* modifier) const
{
  // A restriction tag names the vertex map of a modifier; without one, a vertex map named like the
  // modifier restricts it.
  if (!modifier)
    return nullptr;
  String name = modifier->GetName();
  // The name stays the modifier's own name when no restriction tag names a map for it.
  RestrictionMapName(this, modifier, name);
  LONG count = GetPointCount();
  for (BaseTag* tag = GetFirstTag(); tag; tag = tag->GetNext())
  {
    if (tag->GetType() != Tvertexmap || tag->GetName() != name)
      continue;
    VariableTag* map = static_cast<VariableTag*>(tag);
    // Only the first vertex map with that name counts; with no points, or a record count other
    // than the point count, the answer is null.
    if (count <= 0 || map->GetDataCount() != count)
      return nullptr;
    // The caller owns the block; null when allocation fails.
    SReal* weights = (SReal*)GeAlloc((VLONG)count * (VLONG)sizeof(SReal));
    if (weights)
      std::memcpy(weights, map->GetDataAddressR(), (size_t)count * sizeof(SReal));
    return weights;
  }
  return nullptr;
}

// ---- PolygonObject

PolygonObject* PolygonObject::Alloc(LONG pcnt, LONG vcnt)
{
  PolygonObject* op = NodeAccess::New<PolygonObject>();
  if (!op)
    return nullptr;
  // On failure the half-built object is destroyed and null is returned.
  if (!op->InitGeometry(pcnt) || !op->ResizeObject(pcnt, vcnt))
  {
    NodeAccess::Destroy(op);
    return nullptr;
  }
  return op;
}

Bool PolygonObject::InitGeometry(LONG pcnt)
{
  polyS_ = BaseSelect::Alloc();
  polyH_ = BaseSelect::Alloc();
  edgeS_ = BaseSelect::Alloc();
  edgeH_ = BaseSelect::Alloc();
  phongBreak_ = BaseSelect::Alloc();
  // Any missing selection fails InitGeometry before the point storage is made.
  if (!polyS_ || !polyH_ || !edgeS_ || !edgeH_ || !phongBreak_)
    return FALSE;
  return PointObject::InitGeometry(pcnt);
}

PolygonObject::~PolygonObject()
{
  delete ngons_;
  BaseSelect::Free(polyS_);
  BaseSelect::Free(polyH_);
  BaseSelect::Free(edgeS_);
  BaseSelect::Free(edgeH_);
  BaseSelect::Free(phongBreak_);
}

const CPolygon* PolygonObject::GetPolygonR() const
{
  return static_cast<CPolygon*>(GeometryRecords(Tpolygon));
}

CPolygon* PolygonObject::GetPolygonW()
{
  return static_cast<CPolygon*>(GeometryRecords(Tpolygon));
}

LONG PolygonObject::GetPolygonCount() const
{
  return GeometryCount(Tpolygon);
}

// pcnt points, vcnt polygons and ncnt ngons; a negative ncnt leaves the ngon count as it was.
Bool PolygonObject::ResizeObject(LONG pcnt, LONG vcnt, LONG ncnt)
{
  if (pcnt < 0 || vcnt < 0)
    return FALSE;
  TagResize resize(this);
  // UVW tags hold one record per polygon, so they change with the polygons.
  if (!resize.AddType(Tpoint, pcnt) || !resize.AddStorage(GeometryTag(Tpoint), Tpoint, pcnt) ||
      !resize.AddType(Tvertexmap, pcnt) || !resize.AddType(Tpolygon, vcnt) ||
      !resize.AddStorage(GeometryTag(Tpolygon), Tpolygon, vcnt) || !resize.AddType(Tuvw, vcnt))
    return FALSE;
  // The ngon base is made before Commit, so failing here leaves every tag unchanged.
  if (ncnt > 0 && !BuildNgonBase())
    return FALSE;
  resize.Commit();
  // Zero empties an existing ngon base; with none, nothing is made unless ncnt was positive.
  if (ngons_ && ncnt >= 0)
    ngons_->Resize(ncnt);
  // Ngons are refreshed against the new polygon array.
  RefreshNgons();
  SetDirty(DIRTYFLAGS_DATA);
  return TRUE;
}

Bool PolygonObject::BuildNgonBase()
{
  if (!ngons_)
    ngons_ = new NgonBase();
  return ngons_ ? TRUE : FALSE;
}

LONG PolygonObject::GetNgonCount() const
{
  return ngons_ ? ngons_->GetCount() : 0;
}

const UCHAR* PolygonObject::GetNgonEdgesRead() const
{
  // The edge bytes are given out only when ngons exist and there is one byte per polygon.
  if (!ngons_ || ngons_->GetCount() == 0 || ngons_->GetEdgeByteCount() != GetPolygonCount())
    return nullptr;
  return ngons_->GetEdgeBytes();
}

void PolygonObject::RefreshNgons()
{
  if (ngons_)
    ngons_->Refresh(GetPolygonR(), GetPolygonCount());
}

Bool PolygonObject::HostMessage(LONG type, void* data)
{
  // Both update messages refresh the ngons before the point handling.
  if (type == MSG_UPDATE || type == MSG_UPDATE_NGONS)
    RefreshNgons();
  return PointObject::HostMessage(type, data);
}

LONG PolygonObject::GetDirty(LONG flags) const
{
  ULONG dirty = (ULONG)PointObject::GetDirty(flags);
  // Polygon and edge selections count under SELECT; phong breaks count as data.
  if (flags & DIRTYFLAGS_SELECT)
    dirty +=
      (ULONG)polyS_->GetDirty() + (ULONG)polyH_->GetDirty() + (ULONG)edgeS_->GetDirty() + (ULONG)edgeH_->GetDirty();
  if (flags & DIRTYFLAGS_DATA)
    dirty += (ULONG)phongBreak_->GetDirty();
  return (LONG)dirty;
}

Bool PolygonObject::CopyDataTo(Atom* dst, LONG flags, AliasTrans* trans) const
{
  if (!PointObject::CopyDataTo(dst, flags, trans))
    return FALSE;
  PolygonObject* d = static_cast<PolygonObject*>(dst);
  if (!polyS_->CopyTo(d->polyS_) || !polyH_->CopyTo(d->polyH_) || !edgeS_->CopyTo(d->edgeS_) ||
      !edgeH_->CopyTo(d->edgeH_) || !phongBreak_->CopyTo(d->phongBreak_))
    return FALSE;
  // The clone is made before the destination's ngons are deleted, so a failed clone leaves them in
  // place.
  NgonBase* ngons = ngons_ ? ngons_->GetClone() : nullptr;
  if (ngons_ && !ngons)
    return FALSE;
  delete d->ngons_;
  d->ngons_ = ngons;
  return TRUE;
}

// ---- SplineObject

SplineObject* SplineObject::Alloc(LONG pcnt, LONG type)
{
  SplineObject* op = NodeAccess::New<SplineObject>(Ospline);
  if (!op)
    return nullptr;
  // The host's spline defaults: adaptive intermediate points every 5 degrees, 8 for the counted modes.
  BaseContainer* bc = op->GetDataInstance();
  bc->SetLong(SPLINEOBJECT_TYPE, type);
  bc->SetBool(SPLINEOBJECT_CLOSED, FALSE);
  bc->SetLong(SPLINEOBJECT_INTERPOLATION, SPLINEOBJECT_INTERPOLATION_ADAPTIVE);
  bc->SetLong(SPLINEOBJECT_SUB, 8);
  bc->SetReal(SPLINEOBJECT_ANGLE, Rad(5.0));
  // A Bezier spline needs its tangent tag before ResizePoints, so the tangents are resized along
  // with the points.
  if (!op->InitGeometry(0) || (type == SPLINETYPE_BEZIER && !op->MakeVariableTag(Ttangent, 0)) ||
      !op->ResizePoints(pcnt))
  {
    NodeAccess::Destroy(op);
    return nullptr;
  }
  return op;
}

LONG SplineObject::GetSegmentCount() const
{
  // The segment count is the record count of the Tsegment tag, or 0 without one.
  return GeometryCount(Tsegment);
}

const Segment* SplineObject::GetSegmentR() const
{
  return static_cast<Segment*>(GeometryRecords(Tsegment));
}

Segment* SplineObject::GetSegmentW()
{
  return static_cast<Segment*>(GeometryRecords(Tsegment));
}

const Tangent* SplineObject::GetTangentR() const
{
  return static_cast<Tangent*>(GeometryRecords(Ttangent));
}

Tangent* SplineObject::GetTangentW()
{
  return static_cast<Tangent*>(GeometryRecords(Ttangent));
}

LONG SplineObject::GetTangentCount() const
{
  return GeometryCount(Ttangent);
}

namespace
{
// Points (with their per-point tags) and segments of a spline or line object, together or not at all.
Bool ResizePointsAndSegments(BaseObject* op, VariableTag* points, VariableTag* segments, LONG pcnt, LONG scnt)
{
  if (pcnt < 0 || scnt < 0)
    return FALSE;
  TagResize resize(op);
  // Segment storage is made only for a positive count; with scnt 0 and no tag, none is created.
  if (!resize.AddType(Tpoint, pcnt) || !resize.AddStorage(points, Tpoint, pcnt) || !resize.AddType(Tvertexmap, pcnt) ||
      !resize.AddType(Ttangent, pcnt) || !resize.AddType(Tsegment, scnt) ||
      (scnt > 0 && !resize.AddStorage(segments, Tsegment, scnt)))
    return FALSE;
  resize.Commit();
  op->SetDirty(DIRTYFLAGS_DATA);
  return TRUE;
}
} // namespace

Bool SplineObject::ResizeObject(LONG pcnt, LONG scnt)
{
  return ResizePointsAndSegments(this, GeometryTag(Tpoint), GeometryTag(Tsegment), pcnt, scnt);
}

// ---- LineObject

LineObject* LineObject::Alloc(LONG pcnt, LONG scnt)
{
  LineObject* op = NodeAccess::New<LineObject>();
  if (!op)
    return nullptr;
  // Starts with no points so that ResizeObject creates the point and segment storage together.
  if (!op->InitGeometry(0) || !op->ResizeObject(pcnt, scnt))
  {
    NodeAccess::Destroy(op);
    return nullptr;
  }
  return op;
}

LONG LineObject::GetSegmentCount() const
{
  return GeometryCount(Tsegment);
}

const Segment* LineObject::GetSegmentR() const
{
  return static_cast<Segment*>(GeometryRecords(Tsegment));
}

Segment* LineObject::GetSegmentW()
{
  return static_cast<Segment*>(GeometryRecords(Tsegment));
}

Bool LineObject::ResizeObject(LONG pcnt, LONG scnt)
{
  return ResizePointsAndSegments(this, GeometryTag(Tpoint), GeometryTag(Tsegment), pcnt, scnt);
}
