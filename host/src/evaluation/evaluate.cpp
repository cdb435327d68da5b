// One evaluation pass: control bits, executions by priority, deform caches.
#include "c4d_evaluation.h"

#include <algorithm>
#include <map>
#include "c4d_basedocument.h"
#include "c4d_nodedata.h"
#include "c4d_thread.h"

void PriorityList::Add(GeListNode* node, LONG priority, LONG flags)
{
  if (node)
    entries_.push_back(Entry{node, priority, flags});
}

std::vector<PriorityList::Entry> PriorityList::Sorted() const
{
  std::vector<Entry> sorted = entries_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.priority < b.priority; });
  return sorted;
}

namespace host
{
namespace
{
LONG gDeformCacheBuilds = 0;

// What a deform cache was built from, per object marker: the object's and every modifier's identity and
// dirty counts.
std::map<std::pair<ULONG, ULONG>, std::vector<LONG>>& BuiltFrom()
{
  static std::map<std::pair<ULONG, ULONG>, std::vector<LONG>> built;
  return built;
}

std::pair<ULONG, ULONG> Key(const BaseList2D* node)
{
  return {node->GetMarker().first, node->GetMarker().second};
}

template <class Visit>
void WalkObjects(BaseObject* op, Visit visit)
{
  for (; op; op = op->GetNext())
  {
    visit(op);
    WalkObjects(op->GetDown(), visit);
  }
}

ObjectData* ObjectDataOf(BaseObject* op)
{
  return dynamic_cast<ObjectData*>(op->GetNodeData());
}

TagData* TagDataOf(BaseTag* tag)
{
  return dynamic_cast<TagData*>(tag->GetNodeData());
}

void GatherExecutions(BaseDocument* doc, PriorityList& list)
{
  WalkObjects(doc->GetFirstObject(), [&](BaseObject* op) {
    if (ObjectData* data = ObjectDataOf(op))
      if (op->GetDeformMode())
        data->AddToExecution(op, &list);
    for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
      if (TagData* data = TagDataOf(tag))
        if (!data->AddToExecution(tag, &list))
          list.Add(tag, EXECUTIONPRIORITY_EXPRESSION, 0);
  });
}

Bool RunExecutions(BaseDocument* doc, const PriorityList& list, BaseThread* thread)
{
  for (const PriorityList::Entry& e : list.Sorted())
  {
    if (BaseThread::TestBreak(thread))
      return FALSE;
    C4DAtom* atom = e.node;
    if (atom->IsInstanceOf(Obase))
    {
      BaseObject* op = static_cast<BaseObject*>(e.node);
      if (ObjectData* data = ObjectDataOf(op))
        data->Execute(op, doc, thread, e.priority, e.flags);
    }
    else if (atom->IsInstanceOf(Tbase))
    {
      BaseTag* tag = static_cast<BaseTag*>(e.node);
      if (TagData* data = TagDataOf(tag))
        data->Execute(tag, doc, tag->GetObject(), thread, e.priority, e.flags);
    }
  }
  return TRUE;
}

std::vector<BaseObject*> EnabledModifiers(BaseObject* op)
{
  std::vector<BaseObject*> modifiers;
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
    if ((child->GetInfo() & OBJECT_MODIFIER) && child->GetDeformMode() && ObjectDataOf(child))
      modifiers.push_back(child);
  return modifiers;
}

std::vector<LONG> Fingerprint(BaseObject* op, const std::vector<BaseObject*>& modifiers)
{
  const LONG all = DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA | DIRTYFLAGS_SELECT;
  std::vector<LONG> f = {op->GetDirty(all), (LONG)modifiers.size()};
  for (BaseObject* mod : modifiers)
  {
    f.push_back((LONG)mod->GetMarker().first);
    f.push_back((LONG)mod->GetMarker().second);
    f.push_back(mod->GetDirty(all));
  }
  return f;
}

Bool Deform(BaseDocument* doc, BaseObject* op, BaseThread* thread)
{
  std::vector<BaseObject*> modifiers = EnabledModifiers(op);
  if (modifiers.empty())
  {
    if (op->GetDeformCache())
      op->SetDeformCache(nullptr);
    BuiltFrom().erase(Key(op));
    return TRUE;
  }
  for (BaseObject* mod : modifiers)
    ObjectDataOf(mod)->CheckDirty(mod, doc);
  std::vector<LONG> fingerprint = Fingerprint(op, modifiers);
  auto built = BuiltFrom().find(Key(op));
  if (op->GetDeformCache() && built != BuiltFrom().end() && built->second == fingerprint)
    return TRUE;

  BaseObject* copy = static_cast<BaseObject*>(op->GetClone(COPYFLAGS_NO_HIERARCHY));
  if (!copy)
    return TRUE;
  Matrix opMg = op->GetMg();
  Bool completed = TRUE;
  for (BaseObject* mod : modifiers)
  {
    if (BaseThread::TestBreak(thread))
    {
      completed = FALSE;
      break;
    }
    ObjectDataOf(mod)->ModifyObject(mod, doc, copy, opMg, mod->GetMg(), 1.0, 0, thread);
  }
  op->SetDeformCache(copy);
  ++gDeformCacheBuilds;
  // A pass that was stopped leaves the copy, but the next pass builds it again.
  if (completed)
    BuiltFrom()[Key(op)] = fingerprint;
  else
    BuiltFrom().erase(Key(op));
  return completed;
}
} // namespace

Bool Evaluate(BaseDocument* doc, BaseThread* thread)
{
  if (!doc)
    return FALSE;
  WalkObjects(doc->GetFirstObject(), [](BaseObject* op) { op->DelBit(BIT_CONTROLOBJECT); });
  PriorityList list;
  GatherExecutions(doc, list);
  if (!RunExecutions(doc, list, thread))
    return FALSE;
  Bool completed = TRUE;
  WalkObjects(doc->GetFirstObject(), [&](BaseObject* op) {
    if (completed && op->IsInstanceOf(Opoint))
      completed = Deform(doc, op, thread);
  });
  return completed;
}

LONG DeformCacheBuilds()
{
  return gDeformCacheBuilds;
}
} // namespace host
