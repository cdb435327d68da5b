// What a user sees of a scene after evaluation: the polygon and line objects standing for each object.
#include <algorithm>
#include <vector>

#include "host_evaluation.h"
#include "api_basedocument.h"
#include "api_evaluation.h"
#include "evaluation/generator_state.h"

namespace host
{
namespace
{
typedef std::function<void(const Result&)> Visitor;
// The instances being shown, outermost first.
typedef std::vector<const BaseObject*> InstanceChain;

// Where a list lies: the name prefix, the scene object its results stand for and the generator whose cache holds
// it (both null at the top), how deep in instance references, the way out of the list (null at the top), and
// whether the visit is after lights instead of meshes.
struct Place
{
  std::string prefix;
  BaseObject* owner;
  BaseObject* generator;
  int depth;
  const ShownPath* up;
  bool lights;
};

// Whether a visit of that kind shows the object: polygon and line objects, or lights.
bool Wanted(const BaseObject* op, const Place& place)
{
  if (place.lights)
    return op->GetType() == Olight;
  return op->IsInstanceOf(Opolygon) || op->GetType() == Oline;
}

void VisitList(BaseObject* first, const Matrix& parentMg, const Place& place, const Visitor& visit, bool skipControl,
               InstanceChain& chain);

// The results of op alone (its children are visited by the caller); here is op's way out.
void VisitObject(BaseObject* op, const Matrix& mg, const std::string& name, const Place& place, const ShownPath& here,
                 const Visitor& visit, InstanceChain& chain)
{
  if (!ShowsItself(op))
    return;
  if ((op->GetInfo() & OBJECT_GENERATOR) && op->GetCache())
  {
    VisitList(op->GetCache(), mg, Place{name + "_", place.owner, op, place.depth, &here, place.lights}, visit, false,
              chain);
    return;
  }
  if (op->GetType() == Oinstance)
  {
    // The reference shows with its children, at the instance's matrix. An instance met again inside its own
    // showing is a loop of references: like a reference to itself it shows nothing (a loop that branches would
    // otherwise multiply its results up to the depth limit).
    BaseObject* ref = evaluation::InstanceReference(op, place.depth);
    if (ref && std::find(chain.begin(), chain.end(), op) == chain.end())
    {
      chain.push_back(op);
      const ShownPath atRef{ref, &here};
      Place inside{name + "_", place.owner, nullptr, place.depth + 1, &here, place.lights};
      VisitObject(ref, mg, name, inside, atRef, visit, chain);
      inside.up = &atRef;
      VisitList(ref->GetDown(), mg, inside, visit, true, chain);
      chain.pop_back();
    }
    return;
  }
  BaseObject* result = op->GetDeformCache();
  if (!result && op->IsInstanceOf(Ospline))
    result = static_cast<SplineObject*>(op)->GetLineCache();
  if (!result)
    result = op;
  if (Wanted(result, place))
    visit(Result{result, mg, name, place.owner, op, place.generator, &here});
}

void VisitList(BaseObject* first, const Matrix& parentMg, const Place& place, const Visitor& visit, bool skipControl,
               InstanceChain& chain)
{
  for (BaseObject* op = first; op; op = op->GetNext())
  {
    Matrix mg = parentMg * op->GetMl();
    const ShownPath here{op, place.up};
    Place at = place;
    if (!at.owner)
      at.owner = op;
    if (!(skipControl && op->GetBit(BIT_CONTROLOBJECT)))
      VisitObject(op, mg, place.prefix + op->GetName().Std(), at, here, visit, chain);
    Place below = place;
    below.up = &here;
    VisitList(op->GetDown(), mg, below, visit, skipControl, chain);
  }
}
} // namespace

bool ShowsItself(const BaseObject* op)
{
  return op->GetDeformMode() != FALSE;
}

void VisitResults(BaseObject* first, const Matrix& parentMg, const std::function<void(const Result&)>& visit)
{
  InstanceChain chain;
  VisitList(first, parentMg, Place{"", nullptr, nullptr, 0, nullptr, false}, visit, true, chain);
}

void VisitLights(BaseObject* first, const Matrix& parentMg, const std::function<void(const Result&)>& visit)
{
  InstanceChain chain;
  VisitList(first, parentMg, Place{"", nullptr, nullptr, 0, nullptr, true}, visit, true, chain);
}
} // namespace host

namespace host
{
void VisitObjectResults(BaseObject* op, const Matrix& mg, const std::function<void(const Result&)>& visit)
{
  if (!op)
    return;
  InstanceChain chain;
  const ShownPath here{op, nullptr};
  if (!op->GetBit(BIT_CONTROLOBJECT))
    VisitObject(op, mg, op->GetName().Std(), Place{"", op, nullptr, 0, nullptr, false}, here, visit, chain);
  VisitList(op->GetDown(), mg, Place{"", nullptr, nullptr, 0, &here, false}, visit, true, chain);
}
} // namespace host
