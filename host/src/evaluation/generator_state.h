// Host-internal bookkeeping of generators, shared by the evaluation, the node and the output code.
#pragma once
#include "api_baseobject.h"

namespace host
{
namespace evaluation
{
// After GetVirtualObjects: closes op's dependence list and remembers its dirty counts for CheckCache and IsDirty.
void EndGeneratorCall(BaseObject* op);
// A detached clone of op as evaluated (hierarchy clone rules), or null.
BaseObject* CloneAsEvaluated(const BaseObject* op, LONG flags);
// The object an instance object refers to (its link 1001 in the instance's document), or null for other
// objects, a missing or self reference, or past the nesting limit (depth counts the instances followed).
BaseObject* InstanceReference(const BaseObject* instance, int depth);
} // namespace evaluation
} // namespace host
