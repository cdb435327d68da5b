// The generator's evaluation: whether the cache still holds, the clones of its children under a Null named like
// it, their records, and their placement by each mapper link in list order.
#include "generatedobjects.h"

#include <new>

#include "api_evaluation.h"
#include "changefingerprint.h"
#include "placepoints.h"

namespace
{
const VLONG kRecordPoolBlock = 0x80000;
// Clone flags of a plain child: its own data and tags, without its children.
const LONG kChildCloneFlags = 0x11C;
const LONG kChildDirtyFlags = DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA;
const LONG kKeepsNoAxisString = 3000;

// The check of an input under the generator: its hierarchy clone compared, nothing cloned.
void CheckInputChild(BaseObject* generator, HierarchyHelp* hh, BaseObject* topChild, Bool& changed)
{
  generator->GetHierarchyClone(hh, topChild, HIERARCHYCLONEFLAGS_ASPOLY, &changed, nullptr);
}

BaseTag* OverrideTag(const BaseObject* op)
{
  for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
    if (tag->GetType() == ID_TUVMAPTAG)
      return tag;
  return nullptr;
}

LONG CloneModeOf(const BaseContainer* bc)
{
  return bc->GetLong(AGEN_PLACEMENT, 0) == AGEN_PLACEMENT_RIGID ? kCloneAsIs : kCloneAsPolygons;
}

// Points of a point object outside the generator's rectangle keep their place in generator space.
Bool DeformPoints(PlacementContext& ctx, BaseObject* op, const HierarchyRecord* record, const Matrix& toLocal)
{
  if (!op || !op->IsInstanceOf(Opoint))
    return FALSE;
  PointObject* po = static_cast<PointObject*>(op);
  return PlacePointsOnSurface(ctx, po->GetPointW(), po->GetPointCount(), record->globalMatrix, toLocal,
                              record->inversePlaced);
}

// A placed record's local matrix under its parent's placed matrix, through that matrix's pseudo-inverse when it is
// singular (its inverse would be the identity, placing the record twice). A parent whose matrix keeps no axis
// holds nothing: the clone keeps the local matrix it came with.
void SetPlacedLocal(HierarchyRecord* record, const Matrix& global)
{
  if (record->parent->placedRank > 0)
    record->object->SetMl(record->parent->inversePlaced * global);
}

void PlaceGeneratedObjects(AGenerator* gen, BaseObject* op, HierarchyHelp* hh, BaseObject* result)
{
  MemoryPool* pool = MemoryPool::Alloc(kRecordPoolBlock);
  if (!pool)
    return;
  HierarchyRecords records;
  HierarchyRecord root = {nullptr, nullptr, nullptr, Matrix(), Matrix(), 0, Matrix()};
  if (CollectHierarchyRecords(pool, records, result->GetDown(), &root, op->GetDataInstance()))
    ApplyMapperLinks(gen, op, hh, records);
  records.Free();
  MemoryPool::Free(pool);
}
} // namespace

const BaseContainer* GoverningContainer(const HierarchyRecord* record, const BaseContainer* generatorData)
{
  return record->governingTag ? record->governingTag->GetDataInstance() : generatorData;
}

BaseObject* AGenerator::GetVirtualObjects(BaseObject* op, HierarchyHelp* hh)
{
  BaseContainer* bc = op->GetDataInstance();
  if (!bc || !hh)
    return nullptr;
  Bool dirty = op->CheckCache(hh);
  if (!dirty)
  {
    LONG count = op->GetDirty(DIRTYFLAGS_DATA);
    dirty = count != lastDataDirty;
    lastDataDirty = count;
  }
  MappingInputs in = FindMappingInputs(op, bc, hh->GetDocument());
  Bool childDirty = FALSE;
  Bool inputChanged = FALSE;
  BaseObject* result = BuildGeneratedHierarchy(this, op, hh, in.target, in.twin, in.twinFlag, CloneModeOf(bc),
                                               childDirty, inputChanged, dirty);
  if (mappers && dirty && result)
    PlaceGeneratedObjects(this, op, hh, result);
  return result;
}

BaseObject* BuildGeneratedHierarchy(AGenerator* gen, BaseObject* op, HierarchyHelp* hh, BaseObject* target,
                                    BaseObject* twin, Bool twinFlag, LONG cloneMode, Bool& childDirty,
                                    Bool& inputChanged, Bool& dirty)
{
  BaseObject* targetTop = nullptr;
  BaseObject* twinTop = nullptr;
  FindTopInputChild(target, op, targetTop);
  if (twinFlag && twin)
    FindTopInputChild(twin, op, twinTop);
  op->NewDependenceList();
  ComputeInputChecksum(gen, op, hh, &CheckInputChild, target, targetTop, twin, twinTop, twinFlag, inputChanged);
  if (dirty || inputChanged)
  {
    MapperHelp help;
    help.generatorMg = hh->GetMg();
    help.doc = hh->GetDocument();
    RebuildMapperLinks(gen, op, help, target, twin, twinFlag, dirty, inputChanged, FALSE);
  }
  // Inputs stay visible unless the generator is asked to keep them in its list.
  if (!op->GetDataInstance()->GetBool(AGEN_KEEP_INPUTS))
    op->NewDependenceList();

  ULONG crc = kFingerprintStart;
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
  {
    if (child == targetTop || child == twinTop)
      continue;
    CloneSubtree(op, hh, child, cloneMode, &childDirty);
    crc = ChecksumSubtree(crc, child, kChildDirtyFlags);
  }
  if (crc != gen->lastChildFingerprint)
    childDirty = TRUE;
  gen->lastChildFingerprint = crc;

  dirty = dirty || childDirty || inputChanged;
  if (!dirty)
  {
    op->TouchDependenceList();
    return op->GetCache(hh);
  }
  BaseObject* root = BaseObject::Alloc(Onull);
  if (!root)
    return nullptr;
  root->SetName(op->GetName());
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
  {
    if (child == targetTop || child == twinTop)
      continue;
    if (BaseObject* clone = CloneSubtree(op, hh, child, cloneMode, nullptr))
      clone->InsertUnderLast(root);
  }
  op->TouchDependenceList();
  return root;
}

BaseObject* CloneSubtree(BaseObject* op, HierarchyHelp* hh, BaseObject* child, LONG cloneMode, Bool* dirty)
{
  if (BaseTag* tag = OverrideTag(child))
    cloneMode = CloneModeOf(tag->GetDataInstance());
  Bool generator = (child->GetInfo() & OBJECT_GENERATOR) != 0;
  if (dirty)
  {
    if (generator)
    {
      op->GetHierarchyClone(hh, child, cloneMode, dirty, nullptr);
      return nullptr;
    }
    if (child->IsDirty(kChildDirtyFlags))
      *dirty = TRUE;
    op->AddDependence(hh, child);
    for (BaseObject* c = child->GetDown(); c; c = c->GetNext())
      CloneSubtree(op, hh, c, cloneMode, dirty);
    return nullptr;
  }
  if (generator)
    return op->GetHierarchyClone(hh, child, cloneMode, nullptr, nullptr);
  child->Touch();
  op->AddDependence(hh, child);
  BaseObject* clone = static_cast<BaseObject*>(child->GetClone(kChildCloneFlags, nullptr));
  if (!clone)
    return nullptr;
  for (BaseObject* c = child->GetDown(); c; c = c->GetNext())
    if (BaseObject* sub = CloneSubtree(op, hh, c, cloneMode, nullptr))
      sub->InsertUnderLast(clone);
  return clone;
}

Bool CollectHierarchyRecords(MemoryPool* pool, HierarchyRecords& records, BaseObject* first, HierarchyRecord* parent,
                             const BaseContainer* generatorData)
{
  for (BaseObject* obj = first; obj; obj = obj->GetNext())
  {
    void* block = pool->Allocate((VLONG)sizeof(HierarchyRecord));
    if (!block)
      return FALSE;
    BaseTag* tag = OverrideTag(obj);
    HierarchyRecord* record = new (block) HierarchyRecord{
      obj, parent, tag ? tag : parent->governingTag, parent->globalMatrix * obj->GetMl(), Matrix(), 0, Matrix()};
    // A record left out of the array would still parent its children: the run fails as out of memory instead.
    if (records.Append(record) < 0)
      return FALSE;
    if (GoverningContainer(record, generatorData)->GetBool(AGEN_INCLUDE_CHILDREN, FALSE) && obj->GetDown() &&
        !CollectHierarchyRecords(pool, records, obj->GetDown(), record, generatorData))
      return FALSE;
  }
  return TRUE;
}

Bool ApplyMapperLinks(AGenerator* gen, BaseObject* op, HierarchyHelp* hh, HierarchyRecords& records)
{
  const BaseContainer* bc = op->GetDataInstance();
  Bool ok = TRUE;
  for (MapperLink* link = gen->mappers; link && ok; link = link->next)
  {
    if (!ResolveMapperLink(link, hh->GetDocument()))
    {
      GeDebugOut("Warning Cached Mapper Links don't point to an object");
      continue;
    }
    PlacementContext ctx;
    ok = BuildPlacementContext(ctx, TransformOf(gen), link, nullptr, bc);
    if (ok)
      ok = PlaceHierarchyRecords(ctx, link->matrix, records, bc);
  }
  // A record placed by one mapper under a parent that a later mapper placed took its local matrix from the
  // parent's earlier place: set the local matrices of placed records again, parents first.
  for (LONG i = 0; ok && i < records.count; ++i)
    if (records[i]->placed)
      SetPlacedLocal(records[i], records[i]->placedGlobal);
  return ok;
}

Bool PlaceHierarchyRecords(PlacementContext& ctx, const Matrix& m, HierarchyRecords& records,
                           const BaseContainer* generatorData)
{
  for (LONG i = 0; i < records.count; ++i)
  {
    HierarchyRecord* record = records[i];
    if (record->placed)
      continue;
    const BaseContainer* s = GoverningContainer(record, generatorData);
    ApplyPlacementSettings(ctx, s);
    Matrix onSurface;
    Real weight = 1.0;
    Bool placed = LocateMatrixOnSurface(ctx, record->globalMatrix, onSurface, weight);
    Matrix global = placed ? m * onSurface : record->globalMatrix;
    WorldToLocal toPlaced(global);
    record->inversePlaced = toPlaced.Inverse();
    record->placedRank = toPlaced.Rank();
    if (!toPlaced.CanHold())
      GePrint(record->object->GetName() + GeLoadString(kKeepsNoAxisString));
    SetPlacedLocal(record, global);
    BaseObject* isoparm = record->object->GetIsoparm();
    if (toPlaced.CanHold() && s->GetLong(AGEN_PLACEMENT, AGEN_PLACEMENT_RIGID) == AGEN_PLACEMENT_DEFORM)
    {
      Matrix toLocal = record->inversePlaced * m;
      if (DeformPoints(ctx, record->object, record, toLocal))
        placed = TRUE;
      if (DeformPoints(ctx, isoparm, record, toLocal))
        placed = TRUE;
    }
    if (placed)
    {
      record->placed = 1;
      record->placedGlobal = global;
      record->object->Message(MSG_UPDATE);
      if (isoparm)
        isoparm->Message(MSG_UPDATE);
    }
  }
  return TRUE;
}
