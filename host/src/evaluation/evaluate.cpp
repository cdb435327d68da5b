// One evaluation pass: control bits, executions by priority, generator caches, line objects, deform caches.
#include "host_evaluation.h"
#include "api_evaluation.h"

#include <algorithm>
#include <map>
#include "api_basedocument.h"
#include "api_nodedata.h"
#include "api_thread.h"
#include "evaluation/generator_state.h"
#include "host_nodes.h"

void PriorityList::Add(GeListNode* node, LONG priority, LONG flags)
{
  if (node)
    entries_.push_back(Entry{node, priority, flags});
}

std::vector<PriorityList::Entry> PriorityList::Sorted() const
{
  std::vector<Entry> sorted = entries_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Entry& a, const Entry& b) { return a.priority < b.priority; });
  return sorted;
}

namespace host
{
namespace
{
LONG gDeformCacheBuilds = 0;
LONG gGeneratorCalls = 0;
LONG gCacheBuilds = 0;

// The steps of the pass running on this thread (each execution and each document object), for its progress.
struct PassProgress
{
  const EvaluationProgress* report = nullptr;
  LONG done = 0;
  LONG total = 0;

  void Step()
  {
    ++done;
    if (report && *report)
      (*report)(done, total);
  }
};
thread_local PassProgress* tPass = nullptr;

void StepDone()
{
  if (tPass)
    tPass->Step();
}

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
    // Disabled objects are asked too: some keep working while disabled.
    if (ObjectData* data = ObjectDataOf(op))
      data->AddToExecution(op, &list);
    for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
      if (TagData* data = TagDataOf(tag))
        if (!data->AddToExecution(tag, &list))
          list.Add(tag, EXECUTIONPRIORITY_EXPRESSION, 0);
  });
}

Bool RunExecutions(BaseDocument* doc, const PriorityList& list, BaseThread* thread)
{
  for (const PriorityList::Entry& e : host::PriorityListAccess::Sorted(list))
  {
    if (BaseThread::TestBreak(thread))
      return FALSE;
    Atom* atom = e.node;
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
    StepDone();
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

// The geometry that modifiers of op receive: a spline's line object, else op itself.
const BaseObject* DeformSource(BaseObject* op)
{
  if (op->IsInstanceOf(Ospline))
    return static_cast<SplineObject*>(op)->GetLineCache();
  return op;
}

// Gives op (a point object) a deform cache made by modifiers, rebuilt only when something changed.
Bool Deform(BaseDocument* doc, BaseObject* op, const Matrix& opMg, const std::vector<BaseObject*>& modifiers,
            BaseThread* thread)
{
  const BaseObject* source = DeformSource(op);
  if (modifiers.empty() || !source)
  {
    if (op->GetDeformCache())
      host::ObjectAccess::SetDeformCache(op, nullptr);
    BuiltFrom().erase(Key(op));
    return TRUE;
  }
  std::vector<LONG> fingerprint = Fingerprint(op, modifiers);
  auto built = BuiltFrom().find(Key(op));
  if (op->GetDeformCache() && built != BuiltFrom().end() && built->second == fingerprint)
    return TRUE;

  BaseObject* copy = static_cast<BaseObject*>(source->GetClone(COPYFLAGS_NO_HIERARCHY));
  if (!copy)
    return TRUE;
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
  host::ObjectAccess::SetDeformCache(op, copy);
  ++gDeformCacheBuilds;
  // A pass that was stopped leaves the copy, but the next pass builds it again.
  if (completed)
    BuiltFrom()[Key(op)] = fingerprint;
  else
    BuiltFrom().erase(Key(op));
  return completed;
}

// The modifiers under a generator deform the point objects of its cache (each at its own global matrix).
Bool DeformCacheObjects(BaseDocument* doc, BaseObject* first, const Matrix& parentMg,
                        const std::vector<BaseObject*>& modifiers, BaseThread* thread)
{
  for (BaseObject* op = first; op; op = op->GetNext())
  {
    Matrix mg = parentMg * op->GetMl();
    if (BaseObject* cache = op->GetCache())
    {
      if (!DeformCacheObjects(doc, cache, mg, modifiers, thread))
        return FALSE;
    }
    else if (op->IsInstanceOf(Opoint) && !Deform(doc, op, mg, modifiers, thread))
      return FALSE;
    if (!DeformCacheObjects(doc, op->GetDown(), mg, modifiers, thread))
      return FALSE;
  }
  return TRUE;
}

Bool EvaluateList(BaseDocument* doc, BaseObject* first, const Matrix& parentMg, BaseThread* thread, bool inCache);

// Calls an enabled generator and keeps what it returns as its cache; a disabled one loses its cache.
Bool BuildCache(BaseDocument* doc, BaseObject* op, const Matrix& mg, BaseThread* thread)
{
  ObjectData* data = ObjectDataOf(op);
  if (!(op->GetInfo() & OBJECT_GENERATOR) || !data)
    return TRUE;
  if (!op->GetDeformMode())
  {
    if (op->GetCache())
      host::ObjectAccess::SetCache(op, nullptr);
    return TRUE;
  }
  if (BaseThread::TestBreak(thread))
    return FALSE;
  HierarchyHelp hh(doc, mg, thread);
  BaseObject* result = data->GetVirtualObjects(op, &hh);
  ++gGeneratorCalls;
  if (result != op->GetCache())
  {
    if (result)
      result->Remove();
    host::ObjectAccess::SetCache(op, result);
    ++gCacheBuilds;
  }
  host::evaluation::EndGeneratorCall(op);
  return TRUE;
}

// op after its children: line object, cache (and what is in a new cache), then its modifiers.
Bool EvaluateObject(BaseDocument* doc, BaseObject* op, const Matrix& mg, BaseThread* thread, bool inCache)
{
  if (!EvaluateList(doc, op->GetDown(), mg, thread, inCache))
    return FALSE;
  if (op->IsInstanceOf(Ospline))
    host::ObjectAccess::UpdateLineCache(static_cast<SplineObject*>(op));
  if (!BuildCache(doc, op, mg, thread))
    return FALSE;
  BaseObject* cache = (op->GetInfo() & OBJECT_GENERATOR) ? op->GetCache() : nullptr;
  if (cache && !EvaluateList(doc, cache, mg, thread, true))
    return FALSE;
  // Modifiers inside caches are not run: a cache shows its objects as they were made.
  if (inCache)
    return TRUE;
  std::vector<BaseObject*> modifiers = EnabledModifiers(op);
  for (BaseObject* mod : modifiers)
    ObjectDataOf(mod)->CheckDirty(mod, doc);
  if (cache)
    return DeformCacheObjects(doc, cache, mg, modifiers, thread);
  if (op->IsInstanceOf(Opoint))
    return Deform(doc, op, mg, modifiers, thread);
  return TRUE;
}

Bool EvaluateList(BaseDocument* doc, BaseObject* first, const Matrix& parentMg, BaseThread* thread, bool inCache)
{
  for (BaseObject* op = first; op; op = op->GetNext())
  {
    if (!EvaluateObject(doc, op, parentMg * op->GetMl(), thread, inCache))
      return FALSE;
    if (!inCache)
      StepDone();
  }
  return TRUE;
}
} // namespace

Bool Evaluate(BaseDocument* doc, BaseThread* thread)
{
  return Evaluate(doc, thread, EvaluationProgress());
}

Bool Evaluate(BaseDocument* doc, BaseThread* thread, const EvaluationProgress& progress)
{
  if (!doc)
    return FALSE;
  PassProgress pass;
  pass.report = &progress;
  WalkObjects(doc->GetFirstObject(), [&](BaseObject* op) {
    op->DelBit(BIT_CONTROLOBJECT);
    ++pass.total;
  });
  PriorityList list;
  GatherExecutions(doc, list);
  pass.total += list.GetCount();
  // A nested pass (an action evaluating inside an execution) keeps its own count.
  PassProgress* outer = tPass;
  tPass = &pass;
  Bool completed =
    RunExecutions(doc, list, thread) && EvaluateList(doc, doc->GetFirstObject(), Matrix(), thread, false);
  tPass = outer;
  return completed;
}

LONG DeformCacheBuilds()
{
  return gDeformCacheBuilds;
}

LONG GeneratorCalls()
{
  return gGeneratorCalls;
}

LONG CacheBuilds()
{
  return gCacheBuilds;
}
} // namespace host
