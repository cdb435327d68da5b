// The parameters of a description as a flat list with their group depth, for listings and scene checks.
#include <map>

#include "api_nodedata.h"
#include "api_registry.h"
#include "host_panel.h"

namespace host
{
namespace resources
{
namespace
{
// A top-level parameter has depth 0, and a member of a group at depth d has d + 1. A group not yet
// seen gives depth 0.
void ListParameters(Description& description, std::vector<ParameterInfo>& out)
{
  std::map<LONG, LONG> depthOfGroup;
  void* handle = description.BrowseInit();
  const BaseContainer* bc = nullptr;
  DescID id, group;
  while (description.GetNext(handle, &bc, id, group))
  {
    ParameterInfo info;
    info.id = id[0].id;
    info.descId = id;
    info.dtype = id[0].dtype;
    // Only the first level of the group's ID is kept.
    info.group = group.GetDepth() > 0 ? group[0].id : 0;
    info.depth = info.group != 0 && depthOfGroup.count(info.group) ? depthOfGroup[info.group] + 1 : 0;
    info.name = bc->GetString(DESC_NAME).Std();
    info.description = *bc;
    if (info.dtype == DTYPE_GROUP)
      depthOfGroup[info.id] = info.depth;
    out.push_back(info);
  }
  // The browse handle is freed after the loop.
  description.BrowseFree(handle);
}
} // namespace

// The same order as BaseList2D::GetDescription, but without user data.
bool FillNodeDescription(BaseList2D* node, Description& description)
{
  DESCFLAGS_DESC flags = DESCFLAGS_DESC_0;
  if (NodeData* data = node->GetNodeData())
    if (!data->GetDDescription(node, &description, flags))
      return false;
  if (!(flags & DESCFLAGS_DESC_LOADED))
    description.LoadDescription(node->GetType());
  return true;
}

// The Description is allocated and freed here. out is cleared first, so a failure leaves it empty.
bool NodeParameters(BaseList2D* node, std::vector<ParameterInfo>& out)
{
  out.clear();
  Description* description = Description::Alloc();
  if (!description)
    return false;
  bool filled = FillNodeDescription(node, *description);
  if (filled)
    ListParameters(*description, out);
  Description::Free(description);
  return filled;
}

// Uses the resource registered for id only, with no node and no plug-in code.
bool RegisteredParameters(LONG id, std::vector<ParameterInfo>& out)
{
  out.clear();
  Description* description = Description::Alloc();
  if (!description)
    return false;
  bool loaded = description->LoadDescription(id) != FALSE;
  if (loaded)
    ListParameters(*description, out);
  Description::Free(description);
  return loaded;
}

// Returns the first parameter whose first-level ID matches, or nullptr.
const ParameterInfo* FindParameter(const std::vector<ParameterInfo>& parameters, LONG id)
{
  for (const ParameterInfo& p : parameters)
    if (p.id == id)
      return &p;
  return nullptr;
}

// Example: id 5 with name "Size" gives "parameter 5 (Size)"; an empty name gives "parameter 5".
std::string ParameterLabel(LONG id, const std::string& name)
{
  std::string label = "parameter " + std::to_string(id);
  return name.empty() ? label : label + " (" + name + ")";
}

// For these dtypes the result matches kTypes' value-type column; every other dtype is returned as
// it is.
LONG ValueTypeOfParameter(LONG dtype)
{
  switch (dtype)
  {
    case DTYPE_GROUP:
    case DTYPE_SEPARATOR:
    case DTYPE_BUTTON: return DA_NIL;
    case DTYPE_BOOL: return DA_LONG;
    case DTYPE_COLOR: return DA_VECTOR;
    default: return dtype;
  }
}
} // namespace resources
} // namespace host
