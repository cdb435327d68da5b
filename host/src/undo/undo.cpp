// Undo groups and their snapshots. A step keeps a copy of its node without children; undoing copies it back
// and, for changes, puts the direct children's matrices back too.
#include "api_undo.h"

#include <memory>
#include <vector>
#include "api_basedocument.h"
#include "api_baseobject.h"
#include "api_basetag.h"
#include "nodes/node_access.h"

namespace host
{
namespace undo
{
namespace
{
struct ChildMatrix
{
  GeMarker child;
  Matrix ml;
};

struct Step
{
  LONG kind = 0;
  GeMarker target;
  BaseList2D* snapshot = nullptr; // kinds 40 and 41
  BaseContainer data;             // kind 42
  Matrix ml;                      // kind 42
  std::vector<ChildMatrix> children;
  std::vector<GeMarker> tags; // kinds 40 and 41 of an object: its tags' identities, in order

  Step() = default;
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;
  ~Step()
  {
    Atom* s = snapshot;
    delete s;
  }
};

using Group = std::vector<std::unique_ptr<Step>>;

bool Snapshots(LONG kind)
{
  return kind == UNDOTYPE_CHANGE || kind == UNDOTYPE_CHANGE_NOCHILDREN;
}

// The restored object's tags are copies; they take the markers of the tags they stand for, so that links to
// them and earlier steps of the same group (a tag changed before its object) still find them.
void KeepTagIdentities(const Step& step, BaseList2D* live)
{
  if (!live->IsInstanceOf(Obase))
    return;
  size_t i = 0;
  for (BaseTag* tag = static_cast<BaseObject*>(live)->GetFirstTag(); tag && i < step.tags.size();
       tag = tag->GetNext(), ++i)
    NodeAccess::TakeOverMarker(tag, step.tags[i]);
}

void RestoreStep(const Step& step)
{
  BaseList2D* live = BaseList2D::FindByMarker(step.target);
  if (!live)
    return;
  switch (step.kind)
  {
    case UNDOTYPE_CHANGE:
    case UNDOTYPE_CHANGE_NOCHILDREN:
      step.snapshot->CopyTo(live, COPYFLAGS_NO_HIERARCHY);
      KeepTagIdentities(step, live);
      break;
    case UNDOTYPE_CHANGE_SMALL:
      live->SetData(step.data, FALSE);
      if (live->IsInstanceOf(Obase))
        static_cast<BaseObject*>(live)->SetMl(step.ml);
      break;
    case UNDOTYPE_NEW:
    {
      if (live->IsInstanceOf(Obase))
      {
        BaseObject* op = static_cast<BaseObject*>(live);
        BaseObject::Free(op);
      }
      return;
    }
  }
  for (const ChildMatrix& c : step.children)
    if (BaseList2D* child = BaseList2D::FindByMarker(c.child))
      if (child->IsInstanceOf(Obase))
        static_cast<BaseObject*>(child)->SetMl(c.ml);
}
} // namespace

class UndoStack
{
public:
  std::vector<Group> groups;
  Group open;
  LONG depth = 0;
};

UndoStack* NewStack()
{
  return new UndoStack;
}

void FreeStack(UndoStack* stack)
{
  delete stack;
}

Bool StartUndo(UndoStack& stack)
{
  ++stack.depth;
  return TRUE;
}

Bool EndUndo(UndoStack& stack)
{
  if (stack.depth == 0)
    return FALSE;
  if (--stack.depth == 0 && !stack.open.empty())
  {
    stack.groups.push_back(std::move(stack.open));
    stack.open.clear();
  }
  return TRUE;
}

Bool AddUndo(UndoStack& stack, LONG kind, BaseList2D* node)
{
  if (!node || !(Snapshots(kind) || kind == UNDOTYPE_CHANGE_SMALL || kind == UNDOTYPE_NEW))
    return FALSE;
  std::unique_ptr<Step> step(new Step);
  step->kind = kind;
  step->target = node->GetMarker();
  if (Snapshots(kind))
  {
    step->snapshot = static_cast<BaseList2D*>(node->GetClone(COPYFLAGS_NO_HIERARCHY));
    if (!step->snapshot)
      return FALSE;
  }
  else if (kind == UNDOTYPE_CHANGE_SMALL)
  {
    step->data = node->GetData();
    if (node->IsInstanceOf(Obase))
      step->ml = static_cast<BaseObject*>(node)->GetMl();
  }
  if (Snapshots(kind) && node->IsInstanceOf(Obase))
  {
    for (BaseObject* child = static_cast<BaseObject*>(node)->GetDown(); child; child = child->GetNext())
      step->children.push_back(ChildMatrix{child->GetMarker(), child->GetMl()});
    for (BaseTag* tag = static_cast<BaseObject*>(node)->GetFirstTag(); tag; tag = tag->GetNext())
      step->tags.push_back(tag->GetMarker());
  }
  // A step outside a group is a group of its own.
  if (stack.depth == 0)
  {
    Group single;
    single.push_back(std::move(step));
    stack.groups.push_back(std::move(single));
  }
  else
    stack.open.push_back(std::move(step));
  return TRUE;
}

Bool DoUndo(UndoStack& stack, BaseDocument*)
{
  if (stack.depth > 0)
  {
    stack.depth = 1;
    EndUndo(stack);
  }
  if (stack.groups.empty())
    return FALSE;
  Group group = std::move(stack.groups.back());
  stack.groups.pop_back();
  for (auto it = group.rbegin(); it != group.rend(); ++it)
    RestoreStep(**it);
  return TRUE;
}

LONG GroupCount(const UndoStack& stack)
{
  return (LONG)stack.groups.size();
}

LONG LastGroupSize(const UndoStack& stack)
{
  return stack.groups.empty() ? 0 : (LONG)stack.groups.back().size();
}

LONG LastGroupStepKind(const UndoStack& stack, LONG index)
{
  if (stack.groups.empty() || index < 0 || index >= (LONG)stack.groups.back().size())
    return 0;
  return stack.groups.back()[(size_t)index]->kind;
}
} // namespace undo
} // namespace host
