// BaseDocument: the object tree, active objects, mode, time and the host's redraw events.
#include "api_basedocument.h"

#include <atomic>
#include "api_basematerial.h"
#include "host_document.h"
#include "host_undo.h"
#include "nodes/node_access.h"

namespace
{
// eventCount counts EventAdd calls. activeDocument is read by GetActiveDocument and written by
// SetActiveDocument and the destructor.
std::atomic<LONG> eventCount{0};
std::atomic<BaseDocument*> activeDocument{nullptr};

// Depth-first, parents before children.
template <class F>
void ForEachObject(BaseObject* op, F&& visit)
{
  // Recurses into children before moving to the next sibling, so the call depth grows with the
  // depth of the object tree.
  for (; op; op = op->GetNext())
  {
    visit(op);
    ForEachObject(op->GetDown(), visit);
  }
}

bool HasActiveAncestor(const BaseObject* op)
{
  // The search starts at the parent, so the object's own bit does not count.
  for (BaseObject* up = op->GetUp(); up; up = up->GetUp())
    if (up->GetBit(BIT_ACTIVE))
      return true;
  return false;
}
} // namespace

namespace host
{
namespace ui
{
namespace
{
DocumentUiFreer gUiFreer = nullptr;
} // namespace

void SetDocumentUiFreer(DocumentUiFreer freer)
{
  gUiFreer = freer;
}

void FreeDocumentUi(DocumentUi* ui)
{
  // Without an installed freer, a ui is not freed here.
  if (ui && gUiFreer)
    gUiFreer(ui);
}
} // namespace ui
} // namespace host

BaseDocument::BaseDocument()
  : BaseList2D(Tbasedocument), undo_(nullptr, &host::undo::FreeStack), ui_(nullptr, &host::ui::FreeDocumentUi),
    objects_(this), materials_(this)
{
}

BaseDocument::~BaseDocument()
{
  // The active tool is freed while the objects it may look at still exist.
  ui_.reset();
  objects_.FlushAll();
  materials_.FlushAll();
  BaseDocument* self = this;
  // Clears the active document only when it is still this one, so destroying some other document
  // leaves the active one in place.
  activeDocument.compare_exchange_strong(self, nullptr);
}

BaseDocument* BaseDocument::Alloc()
{
  return NodeAccess::New<BaseDocument>();
}

void BaseDocument::Free(BaseDocument*& doc)
{
  NodeAccess::Destroy(doc);
  doc = nullptr;
}

Atom* BaseDocument::AllocEmpty() const
{
  return BaseDocument::Alloc();
}

Bool BaseDocument::CopyDataTo(Atom* dst, LONG flags, AliasTrans* trans) const
{
  if (!BaseList2D::CopyDataTo(dst, flags, trans))
    return FALSE;
  BaseDocument* d = static_cast<BaseDocument*>(dst);
  d->mode_ = mode_;
  d->time_ = time_;
  d->fps_ = fps_;
  d->minTime_ = minTime_;
  d->maxTime_ = maxTime_;
  // The destination lists are emptied first. Top-level items are cloned with the no-hierarchy flag
  // removed, so children come along with their parents. A failed clone returns FALSE and leaves
  // the copy partly filled.
  d->objects_.FlushAll();
  for (BaseObject* op = GetFirstObject(); op; op = op->GetNext())
  {
    BaseObject* copy = static_cast<BaseObject*>(op->GetClone(flags & ~COPYFLAGS_NO_HIERARCHY, trans));
    if (!copy)
      return FALSE;
    d->objects_.InsertLast(copy);
  }
  d->materials_.FlushAll();
  for (BaseMaterial* mat = GetFirstMaterial(); mat; mat = mat->GetNext())
  {
    BaseMaterial* copy = static_cast<BaseMaterial*>(mat->GetClone(flags & ~COPYFLAGS_NO_HIERARCHY, trans));
    if (!copy)
      return FALSE;
    d->materials_.InsertLast(copy);
  }
  return TRUE;
}

BaseMaterial* BaseDocument::GetFirstMaterial() const
{
  return static_cast<BaseMaterial*>(materials_.GetFirst());
}

void BaseDocument::InsertMaterial(BaseMaterial* mat, BaseMaterial* pred)
{
  if (!mat)
    return;
  // pred is used only when it is a different material already in this document's list; otherwise
  // the material goes first.
  if (pred && pred != mat && pred->GetListHead() == &materials_)
    mat->InsertAfter(pred);
  else
    materials_.InsertFirst(mat);
}

BaseMaterial* BaseDocument::SearchMaterial(const String& name) const
{
  for (BaseMaterial* mat = GetFirstMaterial(); mat; mat = mat->GetNext())
    if (mat->GetName() == name)
      return mat;
  return nullptr;
}

void BaseDocument::InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred)
{
  if (!op)
    return;
  // pred is used only when it sits under the same parent in this document. Failing that, the
  // object goes under the parent, or first at the top level.
  if (pred && pred->GetUp() == parent && pred->GetDocument() == this)
    op->InsertAfter(pred);
  else if (parent)
    op->InsertUnder(parent);
  else
    objects_.InsertFirst(op);
}

BaseObject* BaseDocument::SearchObject(const String& name) const
{
  BaseObject* found = nullptr;
  // The visit keeps walking after a match, but !found keeps the first match in depth-first order.
  ForEachObject(GetFirstObject(), [&](BaseObject* op) {
    if (!found && op->GetName() == name)
      found = op;
  });
  return found;
}

BaseObject* BaseDocument::GetActiveObject() const
{
  BaseList2D* last = BaseList2D::FindByMarker(lastActivated_);
  BaseObject* op = dynamic_cast<BaseObject*>(last);
  // The object recorded by the last SetActiveObject wins while it is still selected and in this
  // document. Otherwise the first selected object in depth-first order is returned, or null.
  if (op && op->GetBit(BIT_ACTIVE) && op->GetDocument() == this)
    return op;
  BaseObject* first = nullptr;
  ForEachObject(GetFirstObject(), [&](BaseObject* o) {
    if (!first && o->GetBit(BIT_ACTIVE))
      first = o;
  });
  return first;
}

void BaseDocument::GetActiveObjects(AtomArray& selection, LONG flags) const
{
  selection.Flush();
  ForEachObject(GetFirstObject(), [&](BaseObject* op) {
    // Without the children flag, a selected object under a selected ancestor is left out. E.g. a
    // selected parent and child yield only the parent.
    if (op->GetBit(BIT_ACTIVE) && ((flags & GETACTIVEOBJECTFLAGS_CHILDREN) || !HasActiveAncestor(op)))
      selection.Append(op);
  });
}

void BaseDocument::GetActiveObjectsFilter(AtomArray& selection, Bool children, LONG type, LONG instanceOf) const
{
  selection.Flush();
  ForEachObject(GetFirstObject(), [&](BaseObject* op) {
    if (!op->GetBit(BIT_ACTIVE) || (!children && HasActiveAncestor(op)))
      return;
    // NOTOK turns off the type test or the instance test.
    if ((type == NOTOK || op->GetType() == type) && (instanceOf == NOTOK || op->IsInstanceOf(instanceOf)))
      selection.Append(op);
  });
}

void BaseDocument::SetActiveObject(BaseObject* op, LONG mode)
{
  // All selection is cleared even when op is null, so (null, SELECTION_NEW) deselects everything.
  if (mode == SELECTION_NEW)
    ForEachObject(GetFirstObject(), [](BaseObject* o) { o->DelBit(BIT_ACTIVE); });
  if (!op)
    return;
  if (mode == SELECTION_SUB)
  {
    // lastActivated_ is kept, but GetActiveObject checks the bit, so a deselected object is no
    // longer returned.
    op->DelBit(BIT_ACTIVE);
    return;
  }
  op->SetBit(BIT_ACTIVE);
  lastActivated_ = op->GetMarker();
}

BaseDocument* GetActiveDocument()
{
  return activeDocument.load();
}

void EventAdd(LONG)
{
  ++eventCount;
}

namespace host
{
namespace document
{
void SetActiveDocument(BaseDocument* doc)
{
  activeDocument.store(doc);
}

LONG EventCount()
{
  return eventCount.load();
}
} // namespace document
} // namespace host
