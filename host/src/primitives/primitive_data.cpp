// The primitives as host generators: an ObjectData that writes the defaults, clamps edits, answers its bounds
// from the parameters, makes its cache (a polygon object, or a closed spline) and answers its description,
// registered for every primitive type.
#include "api_baseobject.h"
#include "api_evaluation.h"
#include "api_nodedata.h"
#include "host_builtins.h"
#include "host_primitives.h"
#include "host_nodes.h"
#include "host_resources.h"

namespace host
{
namespace primitives
{
namespace
{
class PrimitiveData : public ObjectData
{
public:
  static NodeData* Alloc() { return gNew PrimitiveData(); }

  Bool Init(GeListNode* node) override
  {
    BaseObject* op = static_cast<BaseObject*>(node);
    WriteDefaults(op->GetType(), *op->GetDataInstance());
    return TRUE;
  }

  Bool Message(GeListNode* node, LONG type, void*) override
  {
    // Sizes are clamped as a user's edit would be.
    if (type == MSG_DESCRIPTION_VALIDATE)
    {
      BaseObject* op = static_cast<BaseObject*>(node);
      ClampSizes(op->GetType(), *op->GetDataInstance());
    }
    return TRUE;
  }

  BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override
  {
    if (!op->CheckCache(hh))
      return op->GetCache(hh);
    const LONG type = op->GetType();
    const BaseContainer& bc = *op->GetDataInstance();
    BaseObject* made = IsSplinePrimitive(type) ? static_cast<BaseObject*>(BuildSpline(type, bc)) : BuildMesh(type, bc);
    if (made)
      made->SetName(op->GetName());
    return made;
  }

  Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override
  {
    if (description && Describe(static_cast<BaseObject*>(node)->GetType(), *description))
      flags |= DESCFLAGS_DESC_LOADED;
    return TRUE;
  }

  void GetDimension(BaseObject* op, Vector* mp, Vector* rad) override
  {
    Bounds(op->GetType(), *op->GetDataInstance(), mp, rad);
  }
};

bool RegisterPrimitives()
{
  bool all = true;
  for (LONG type : Types())
    all = host::nodes::RegisterBuiltinObject(type, NameOf(type), OBJECT_GENERATOR, PrimitiveData::Alloc, Bounds) && all;
  return all;
}

const bool kRegistered = RegisterPrimitives();
} // namespace

bool Registered()
{
  return kRegistered;
}
} // namespace primitives
} // namespace host
