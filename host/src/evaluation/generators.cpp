// Generator services: cache checks, dirty checks against the last build or touch, dependence lists and
// hierarchy clones of evaluated children.
#include <climits>
#include <map>
#include <tuple>
#include <vector>

#include "api_basedocument.h"
#include "api_evaluation.h"
#include "evaluation/generator_state.h"
#include "host_nodetypes.h"
#include "nodes/node_access.h"

namespace
{
const LONG kDirtyFlags[] = {DIRTYFLAGS_MATRIX, DIRTYFLAGS_DATA, DIRTYFLAGS_SELECT, DIRTYFLAGS_CACHE,
                            DIRTYFLAGS_CHILDREN};
const LONG kAllDirty = DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA | DIRTYFLAGS_SELECT | DIRTYFLAGS_CACHE | DIRTYFLAGS_CHILDREN;
// Instances of instances are followed this deep at most (a loop of references ends here).
const int kMaxInstanceDepth = 16;

typedef std::pair<ULONG, ULONG> MarkerKey;

MarkerKey KeyOf(const BaseList2D* node)
{
  return node ? MarkerKey(node->GetMarker().first, node->GetMarker().second) : MarkerKey(0, 0);
}

// What a generator saw of its inputs when it last checked or cloned them: per generator, input and flags.
typedef std::tuple<MarkerKey, MarkerKey, LONG> SeenKey;
// Kept for the whole process, so objects freed during static destruction still find them.
std::map<SeenKey, std::vector<LONG>>& Seen()
{
  static auto* seen = new std::map<SeenKey, std::vector<LONG>>();
  return *seen;
}

// The open dependence list of each generator.
std::map<const BaseObject*, std::vector<BaseObject*>>& Dependences()
{
  static auto* lists = new std::map<const BaseObject*, std::vector<BaseObject*>>();
  return *lists;
}

// The cache that stands for op: only enabled generators show theirs.
BaseObject* ActiveCache(const BaseObject* op)
{
  return (op->GetInfo() & OBJECT_GENERATOR) && op->GetDeformMode() ? op->GetCache() : nullptr;
}

// Children that a hierarchy clone leaves out: modifiers (their work is in the deform caches) and, under a
// generator shown by its cache, the inputs it took.
bool LeftOut(const BaseObject* child, bool parentShownByCache)
{
  return (child->GetInfo() & OBJECT_MODIFIER) || (parentShownByCache && child->GetBit(BIT_CONTROLOBJECT));
}

// Markers and dirty counts of op and everything that stands for it (caches, children), in clone order.
void Fingerprint(const BaseObject* op, std::vector<LONG>& f)
{
  f.push_back((LONG)op->GetMarker().first);
  f.push_back((LONG)op->GetMarker().second);
  f.push_back(op->GetDirty(kAllDirty));
  f.push_back(op->GetDeformMode());
  if (BaseObject* cache = ActiveCache(op))
    Fingerprint(cache, f);
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
    Fingerprint(child, f);
  f.push_back(-1); // end of children
}

void TouchTree(BaseObject* op)
{
  op->Touch();
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
    TouchTree(child);
}

void AddTree(std::vector<BaseObject*>& list, BaseObject* op)
{
  list.push_back(op);
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
    AddTree(list, child);
}

// A linear spline with the points and segments of a line object.
BaseObject* SplineFromLine(const LineObject* line)
{
  LONG pcnt = line->GetPointCount(), scnt = line->GetSegmentCount();
  SplineObject* spline = SplineObject::Alloc(0, SPLINETYPE_LINEAR);
  if (!spline || !spline->ResizeObject(pcnt, scnt))
  {
    BaseObject* op = spline;
    BaseObject::Free(op);
    return nullptr;
  }
  const Vector* src = line->GetPointR();
  Vector* dst = spline->GetPointW();
  for (LONG i = 0; i < pcnt; ++i)
    dst[i] = src[i];
  const Segment* segments = line->GetSegmentR();
  Segment* out = spline->GetSegmentW();
  for (LONG i = 0; i < scnt; ++i)
    out[i] = segments[i];
  if (scnt == 1)
    spline->GetDataInstance()->SetBool(SPLINEOBJECT_CLOSED, segments[0].closed);
  spline->Message(MSG_UPDATE);
  return spline;
}

// The object (without children) that stands for op after evaluation, converted as flags ask.
BaseObject* CloneStandIn(const BaseObject* op, LONG flags)
{
  const BaseObject* base = op;
  if (op->GetDeformCache())
    base = op->GetDeformCache();
  else if ((flags & HIERARCHYCLONEFLAGS_ASLINE) && op->IsInstanceOf(Ospline))
    if (LineObject* line = static_cast<const SplineObject*>(op)->GetLineCache())
      base = line;
  BaseObject* clone = nullptr;
  if ((flags & HIERARCHYCLONEFLAGS_ASSPLINE) && base->GetType() == Oline)
    clone = SplineFromLine(static_cast<const LineObject*>(base));
  else
    clone = static_cast<BaseObject*>(base->GetClone(COPYFLAGS_NO_HIERARCHY));
  if (!clone)
    return nullptr;
  if (base != op)
  {
    // A line object or deform cache stands where its object stands.
    clone->SetMl(op->GetMl());
    clone->SetName(op->GetName());
    if (clone->GetDeformMode() != op->GetDeformMode())
      clone->SetDeformMode(op->GetDeformMode());
  }
  return clone;
}

BaseObject* CloneEvaluated(const BaseObject* op, LONG flags);

// A generator's tags apply to what it generates: copies of them (geometry tags aside) go after the clone's own.
Bool CopyGeneratorTags(const BaseObject* op, BaseObject* clone)
{
  BaseTag* pred = clone->GetLastTag();
  for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
  {
    if (tag->IsInstanceOf(Tvariable))
      continue;
    BaseTag* copy = static_cast<BaseTag*>(tag->GetClone(COPYFLAGS_0, nullptr));
    if (!copy)
      return FALSE;
    clone->InsertTag(copy, pred);
    pred = copy;
  }
  return TRUE;
}

Bool CloneChildren(const BaseObject* op, BaseObject* clone, LONG flags, bool shownByCache)
{
  for (BaseObject* child = op->GetDown(); child; child = child->GetNext())
  {
    if (LeftOut(child, shownByCache))
      continue;
    BaseObject* c = CloneEvaluated(child, flags);
    if (!c)
      return FALSE;
    c->InsertUnderLast(clone);
  }
  return TRUE;
}

// op as the user sees it, with its children: a generator as a clone of its cache placed at the generator,
// a deformed object as its deform cache, splines and lines converted as flags ask.
BaseObject* CloneEvaluated(const BaseObject* op, LONG flags)
{
  BaseObject* cache = ActiveCache(op);
  BaseObject* clone = cache ? CloneEvaluated(cache, flags) : CloneStandIn(op, flags);
  if (!clone)
    return nullptr;
  if (cache)
  {
    clone->SetMl(op->GetMl() * cache->GetMl());
    clone->SetName(op->GetName());
  }
  if ((cache && !CopyGeneratorTags(op, clone)) || !CloneChildren(op, clone, flags, cache != nullptr))
  {
    BaseObject::Free(clone);
    return nullptr;
  }
  return clone;
}

// The objects of a clone list: op alone, or op and its following siblings.
std::vector<BaseObject*> ListFrom(BaseObject* op, Bool allchildren)
{
  std::vector<BaseObject*> list;
  for (; op; op = allchildren ? op->GetNext() : nullptr)
    list.push_back(op);
  return list;
}
} // namespace

// ---- host side

namespace host
{
namespace evaluation
{
namespace
{
// Drops what the host kept about op (dependence list, what it saw of its inputs); op is being freed.
void ForgetObject(const BaseObject* op)
{
  Dependences().erase(op);
  MarkerKey key = KeyOf(op);
  auto& seen = Seen();
  auto from = seen.lower_bound(SeenKey(key, MarkerKey(0, 0), LONG_MIN));
  auto to = from;
  while (to != seen.end() && std::get<0>(to->first) == key)
    ++to;
  seen.erase(from, to);
}

const bool kForgetsFreedObjects = (nodes::SetObjectFreedHook(ForgetObject), true);
} // namespace

void EndGeneratorCall(BaseObject* op)
{
  Dependences().erase(op);
  NodeAccess::RememberDirty(op);
}

BaseObject* CloneAsEvaluated(const BaseObject* op, LONG flags)
{
  return op ? CloneEvaluated(op, flags) : nullptr;
}

BaseObject* InstanceReference(const BaseObject* instance, int depth)
{
  if (!instance || instance->GetType() != Oinstance || depth >= kMaxInstanceDepth)
    return nullptr;
  BaseList2D* ref = instance->GetDataInstance()->GetLink(INSTANCEOBJECT_LINK, instance->GetDocument(), Obase);
  return ref == instance ? nullptr : static_cast<BaseObject*>(ref);
}
} // namespace evaluation
} // namespace host

void NodeAccess::RememberDirty(BaseObject* op)
{
  for (int i = 0; i < 5; ++i)
    op->seenDirty_[i] = op->GetDirty(kDirtyFlags[i]);
}

// ---- HierarchyHelp

HierarchyHelp::HierarchyHelp(BaseDocument* doc, const Matrix& mg, BaseThread* thread)
  : doc_(doc), mg_(mg), thread_(thread)
{
}

// ---- BaseObject's generator services

Bool BaseObject::CheckCache(HierarchyHelp*)
{
  return !GetCache() || GetDirty(DIRTYFLAGS_DATA) != seenDirty_[1];
}

Bool BaseObject::IsDirty(LONG flags)
{
  for (int i = 0; i < 5; ++i)
    if ((flags & kDirtyFlags[i]) && GetDirty(kDirtyFlags[i]) != seenDirty_[i])
      return TRUE;
  return FALSE;
}

void BaseObject::Touch()
{
  SetBit(BIT_CONTROLOBJECT);
  NodeAccess::RememberDirty(this);
}

void BaseObject::NewDependenceList()
{
  Dependences()[this].clear();
}

void BaseObject::AddDependence(HierarchyHelp*, BaseObject* op)
{
  if (op)
    Dependences()[this].push_back(op);
}

void BaseObject::TouchDependenceList()
{
  auto it = Dependences().find(this);
  if (it == Dependences().end())
    return;
  for (BaseObject* op : it->second)
    op->Touch();
}

BaseObject* BaseObject::GetHierarchyClone(HierarchyHelp*, BaseObject* op, HIERARCHYCLONEFLAGS flags, Bool* dirty,
                                          AliasTrans*)
{
  if (!op)
    return nullptr;
  std::vector<LONG> now;
  Fingerprint(op, now);
  std::vector<LONG>& seen = Seen()[SeenKey(KeyOf(this), KeyOf(op), flags)];
  if (dirty)
  {
    if (seen != now)
      *dirty = TRUE;
    seen = now;
    AddTree(Dependences()[this], op);
    return nullptr;
  }
  BaseObject* clone = CloneEvaluated(op, flags);
  TouchTree(op);
  if (clone)
    seen = now;
  return clone;
}

BaseObject* BaseObject::GetAndCheckHierarchyClone(HierarchyHelp* hh, BaseObject* op, HIERARCHYCLONEFLAGS flags,
                                                  Bool* dirty, AliasTrans*, Bool allchildren)
{
  std::vector<BaseObject*> list = ListFrom(op, allchildren);
  std::vector<LONG> now = {(LONG)list.size()};
  for (BaseObject* o : list)
    Fingerprint(o, now);
  std::vector<LONG>& seen = Seen()[SeenKey(KeyOf(this), MarkerKey(0, 0), flags | (allchildren ? 0x10000 : 0))];
  Bool changed = (dirty && *dirty) || CheckCache(hh) || seen != now;
  if (!changed)
  {
    for (BaseObject* o : list)
      TouchTree(o);
    if (dirty)
      *dirty = FALSE;
    return GetCache();
  }
  if (dirty)
    *dirty = TRUE;
  BaseObject* root = BaseObject::Alloc(Onull);
  if (!root)
    return nullptr;
  root->SetName(GetName());
  for (BaseObject* o : list)
  {
    BaseObject* clone = CloneEvaluated(o, flags);
    if (!clone)
    {
      BaseObject::Free(root);
      return nullptr;
    }
    clone->InsertUnderLast(root);
  }
  for (BaseObject* o : list)
    TouchTree(o);
  seen = now;
  return root;
}
