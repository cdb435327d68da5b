// Object records: building the list, the selection rules per document mode, and matrices that spare children.
#include "objinfo.h"

#include "opoperation.h"

namespace
{
const LONG kChildMatrixCapacity = 128;

Bool IsActive(const BaseObject* op)
{
  return (op->GetAllBits() & BIT_ACTIVE) != 0;
}

LONG SelectionCount(const BaseSelect* bs)
{
  return bs ? bs->GetCount() : 0;
}

// The point selection a polygon object's edge or polygon selection implies, into the record's own selection.
Bool ConvertToPoints(ObjInfo* record, LONG mode)
{
  PolygonObject* poly = record->polygonObject;
  if (mode == Medges)
    return ConvertSelectionToPoints(poly, Medges, poly->GetEdgeS(), record->ownedSelection);
  if (mode == Mpolygons)
    return ConvertSelectionToPoints(poly, Mpolygons, poly->GetPolygonS(), record->ownedSelection);
  return TRUE;
}
} // namespace

ObjInfo* ObjInfo::Alloc()
{
  return new (kObjInfoTagLine, kObjInfoTagFile) ObjInfo();
}

void ObjInfo::SetOperation(OpOperation* op)
{
  // The record owns its operation: another one deletes the old, the same one is kept, and null
  // frees it.
  if (operation && operation != op)
    delete operation;
  operation = op;
}

void ReleaseObjInfo(ObjInfo* record)
{
  if (!record)
    return;
  // Only ownedSelection is freed; in points mode the point selection is the object's own.
  record->SetOperation(nullptr);
  BaseSelect::Free(record->ownedSelection);
  delete record;
}

Bool ObjInfoList::Append(ObjInfo* record)
{
  if (!record || items_.Append(record) < 0)
    return FALSE;
  // Each list holding a record counts once; the last Clear frees it, and a failed append leaves
  // the count alone.
  ++record->refCount;
  return TRUE;
}

void ObjInfoList::Clear()
{
  for (LONG i = 0; i < items_.count; ++i)
  {
    ObjInfo* record = items_.data[i];
    if (--record->refCount < 1)
      ReleaseObjInfo(record);
  }
  items_.Clear();
}

Bool BuildObjectList(BaseDocument* doc, BaseDraw* view, BaseContainer* settings, ObjInfoList& list, Bool descendants)
{
  list.Clear();
  // A null document gives an empty list and TRUE; only allocation failures return FALSE, leaving
  // the list empty.
  if (!doc)
    return TRUE;
  AtomArray* active = AtomArray::Alloc();
  if (!active)
    return FALSE;
  doc->GetActiveObjects(*active, GETACTIVEOBJECTFLAGS_0);
  // Reserve is skipped with nothing selected, so an empty selection is not a failure.
  Bool ok = active->GetCount() == 0 || list.Reserve(2 * active->GetCount());
  for (LONG i = 0; ok && i < active->GetCount(); ++i)
    ok =
      CollectObjInfos(doc, view, settings, nullptr, static_cast<BaseObject*>(active->GetIndex(i)), list, descendants);
  AtomArray::Free(active);
  if (!ok)
    list.Clear();
  return ok;
}

Bool CollectObjInfos(BaseDocument* doc, BaseDraw* view, BaseContainer* settings, ObjInfo* parent, BaseObject* op,
                     ObjInfoList& list, Bool descendants)
{
  if (!op)
    return TRUE;
  ObjInfo* appended = nullptr;
  // With descendants every visited object gets a record, else only active ones; children are
  // walked either way, under the nearest appended record or the given parent.
  if (IsActive(op) || descendants)
  {
    ObjInfo* record = ObjInfo::Alloc();
    if (!record)
      return FALSE;
    if (FillObjInfo(record, op, doc))
    {
      if (!list.Append(record))
      {
        ReleaseObjInfo(record);
        return FALSE;
      }
      appended = record;
    }
    else
    {
      // A rejected object is freed but its children are still visited.
      ReleaseObjInfo(record);
    }
  }
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
    if (!CollectObjInfos(doc, view, settings, appended ? appended : parent, child, list, descendants))
      return FALSE;
  return TRUE;
}

Bool FillObjInfo(ObjInfo* record, BaseObject* op, BaseDocument* doc)
{
  record->object = op;
  record->globalMatrix = op->GetMg();
  record->type = op->GetType();
  record->pointSelection = nullptr;
  record->points = nullptr;
  record->pointObject = nullptr;
  record->polygonObject = nullptr;
  // Model mode accepts any object; points mode needs a point object with selected points; edge and
  // polygon modes need a polygon object with that selection; other modes reject.
  LONG mode = doc->GetMode();
  if (mode == Mmodel)
    return TRUE;
  if (!op->IsInstanceOf(Opoint))
    return FALSE;
  if (mode == Mpoints)
    return SelectionCount(static_cast<PointObject*>(op)->GetPointS()) > 0;
  if (!op->IsInstanceOf(Opolygon))
    return FALSE;
  PolygonObject* poly = static_cast<PolygonObject*>(op);
  if (mode == Medges)
    return SelectionCount(poly->GetEdgeS()) > 0;
  if (mode == Mpolygons)
    return SelectionCount(poly->GetPolygonS()) > 0;
  return FALSE;
}

Bool PrepareObjInfo(ObjInfo* record, BaseDocument* doc, BaseDraw*, BaseContainer*)
{
  // Setup runs once per record, so later calls reuse its selection.
  if (!record->prepared)
  {
    BaseObject* op = record->object;
    if (op->IsInstanceOf(Opoint))
    {
      PointObject* point = static_cast<PointObject*>(op);
      record->pointObject = point;
      record->points = point->GetPointR();
      LONG mode = doc->GetMode();
      // Model mode selects every point into an owned selection; points mode borrows the object's;
      // edge and polygon modes convert into an owned one, emptied on failure.
      if (mode == Mmodel)
      {
        record->ownedSelection = BaseSelect::Alloc();
        if (record->ownedSelection && point->GetPointCount() > 0)
          record->ownedSelection->SelectAll(0, point->GetPointCount() - 1);
        record->pointSelection = record->ownedSelection;
      }
      else if (mode == Mpoints)
      {
        record->pointSelection = point->GetPointS();
      }
      else if (op->IsInstanceOf(Opolygon))
      {
        record->polygonObject = static_cast<PolygonObject*>(op);
        record->ownedSelection = BaseSelect::Alloc();
        if (record->ownedSelection && !ConvertToPoints(record, mode))
          record->ownedSelection->DeselectAll();
        record->pointSelection = record->ownedSelection;
      }
    }
    record->prepared = TRUE;
  }
  // A point object whose selection could not be made has nothing to work on.
  if (record->pointObject && !record->pointSelection)
    return FALSE;
  // Non-point objects have no selection and pass; an empty one, as for a model-mode object without
  // points, rejects the record.
  return !(record->pointSelection && record->pointSelection->GetCount() <= 0);
}

Bool SetGlobalMatrixKeepChildren(BaseObject* op, const Matrix& m)
{
  DynamicArray<Matrix> saved;
  // Children are read before the parent moves; a failed save returns with nothing changed.
  if (!saved.SetCapacity(0, kChildMatrixCapacity))
    return FALSE;
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
    if (saved.Append(child->GetMg()) < 0)
      return FALSE;
  op->SetMg(m);
  LONG i = 0;
  // Each child's saved global matrix puts it back where it was in world space.
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
    child->SetMg(saved.data[i++]);
  return TRUE;
}
