// What a user sees of a scene after evaluation: the polygon and line objects standing for each object.
#include <algorithm>
#include <vector>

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

void VisitList(BaseObject* first, const Matrix& parentMg, const std::string& prefix, BaseObject* owner, int depth,
               const Visitor& visit, bool skipControl, InstanceChain& chain);

// The results of op alone (its children are visited by the caller).
void VisitObject(BaseObject* op, const Matrix& mg, const std::string& name, BaseObject* owner, int depth,
                 const Visitor& visit, InstanceChain& chain)
{
  if ((op->GetInfo() & OBJECT_GENERATOR) && op->GetDeformMode() && op->GetCache())
  {
    VisitList(op->GetCache(), mg, name + "_", owner, depth, visit, false, chain);
    return;
  }
  if (op->GetType() == Oinstance)
  {
    // The reference shows with its children, at the instance's matrix. An instance met again inside its own
    // showing is a loop of references: like a reference to itself it shows nothing (a loop that branches would
    // otherwise multiply its results up to the depth limit).
    BaseObject* ref = evaluation::InstanceReference(op, depth);
    if (ref && std::find(chain.begin(), chain.end(), op) == chain.end())
    {
      chain.push_back(op);
      VisitObject(ref, mg, name, owner, depth + 1, visit, chain);
      VisitList(ref->GetDown(), mg, name + "_", owner, depth + 1, visit, true, chain);
      chain.pop_back();
    }
    return;
  }
  BaseObject* result = op->GetDeformCache();
  if (!result && op->IsInstanceOf(Ospline))
    result = static_cast<SplineObject*>(op)->GetLineCache();
  if (!result)
    result = op;
  if (result->IsInstanceOf(Opolygon) || result->GetType() == Oline)
    visit(Result{result, mg, name, owner});
}

void VisitList(BaseObject* first, const Matrix& parentMg, const std::string& prefix, BaseObject* owner, int depth,
               const Visitor& visit, bool skipControl, InstanceChain& chain)
{
  for (BaseObject* op = first; op; op = op->GetNext())
  {
    Matrix mg = parentMg * op->GetMl();
    BaseObject* shownFor = owner ? owner : op;
    if (!(skipControl && op->GetBit(BIT_CONTROLOBJECT)))
      VisitObject(op, mg, prefix + op->GetName().Std(), shownFor, depth, visit, chain);
    VisitList(op->GetDown(), mg, prefix, owner, depth, visit, skipControl, chain);
  }
}
} // namespace

void VisitResults(BaseObject* first, const Matrix& parentMg, const std::function<void(const Result&)>& visit)
{
  InstanceChain chain;
  VisitList(first, parentMg, "", nullptr, 0, visit, true, chain);
}
} // namespace host

namespace host
{
void VisitObjectResults(BaseObject* op, const Matrix& mg, const std::function<void(const Result&)>& visit)
{
  if (!op)
    return;
  InstanceChain chain;
  if (!op->GetBit(BIT_CONTROLOBJECT))
    VisitObject(op, mg, op->GetName().Std(), op, 0, visit, chain);
  VisitList(op->GetDown(), mg, "", nullptr, 0, visit, true, chain);
}
} // namespace host
