// Applying a weld plan to a point object: every record, selection and outline prepared first, then swapped in.
#pragma once
#include "api_baseobject.h"
#include "modeling/weld_plan.h"

namespace host
{
namespace modeling
{
// Gives op the plan's points (at positions, indexed by old point) and polygons with everything that follows
// their numbering; with MODELING_COMMIT_ADDUNDO an undo step of op is recorded first, with
// MODELING_COMMIT_UPDATE op gets MSG_UPDATE afterwards. false, with op and the undo stack unchanged, when memory
// runs out; throws nothing.
bool ApplyWeldPlan(PointObject* op, const WeldPlan& plan, const Vector* positions, LONG flags);
} // namespace modeling
} // namespace host
