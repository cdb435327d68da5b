// The parameter panel model of a node, built from its description.
#include "host_panel.h"

#include <map>

#include "api_nodedata.h"

namespace host
{
namespace resources
{
namespace
{
bool HasValue(LONG dtype)
{
  return dtype != DTYPE_GROUP && dtype != DTYPE_SEPARATOR && dtype != DTYPE_BUTTON;
}

// An edit in the panel that changed the container is announced as the plug-ins' own buttons announce theirs.
void AnnounceChange(BaseList2D* node, const BaseContainer& before)
{
  if (!(*node->GetDataInstance() == before))
    node->Message(MSG_CHANGE);
}
} // namespace

bool BuildPanel(BaseList2D* node, std::vector<PanelItem>& items)
{
  items.clear();
  if (!node)
    return false;
  Description* description = Description::Alloc();
  if (!description)
    return false;
  if (!FillNodeDescription(node, *description))
  {
    Description::Free(description);
    return false;
  }
  // What a group passes on to its members.
  struct GroupState
  {
    LONG depth;
    bool hidden;
    bool enabled;
  };
  std::map<LONG, GroupState> groups;
  void* handle = description->BrowseInit();
  const BaseContainer* bc = nullptr;
  DescID id, group;
  while (description->GetNext(handle, &bc, id, group))
  {
    PanelItem item;
    item.id = id;
    item.dtype = id[0].dtype;
    item.description = *bc;
    item.name = bc->GetString(DESC_NAME);
    GroupState outer{-1, false, true};
    if (group.GetDepth() > 0 && groups.count(group[0].id))
      outer = groups[group[0].id];
    item.depth = outer.depth + 1;
    item.hidden = outer.hidden || bc->GetBool(DESC_HIDE);
    item.enabled = outer.enabled && !bc->GetBool(DESC_DISABLED);
    if (HasValue(item.dtype))
      node->GetParameter(id, item.value, DESCFLAGS_GET_0);
    if (item.enabled)
      if (NodeData* data = node->GetNodeData())
        item.enabled = data->GetDEnabling(node, id, item.value, DESCFLAGS_ENABLE_0, bc) != FALSE;
    if (item.dtype == DTYPE_GROUP)
      groups[id[0].id] = GroupState{item.depth, item.hidden, item.enabled};
    items.push_back(item);
  }
  description->BrowseFree(handle);
  Description::Free(description);
  return true;
}

bool PressButton(BaseList2D* node, LONG id)
{
  std::vector<PanelItem> items;
  if (!BuildPanel(node, items))
    return false;
  for (const PanelItem& item : items)
    if (item.id[0].id == id && item.dtype == DTYPE_BUTTON)
    {
      if (item.hidden || !item.enabled)
        return false;
      BaseContainer before = *node->GetDataInstance();
      DescriptionCommand command;
      command.id = item.id;
      node->Message(MSG_DESCRIPTION_COMMAND, &command);
      AnnounceChange(node, before);
      return true;
    }
  return false;
}

bool EditParameters(BaseList2D* node, const BaseContainer& values, LONG* refused)
{
  BaseContainer before = *node->GetDataInstance();
  bool ok = true;
  for (LONG i = 0; ok && values.GetIndexId(i) != NOTOK; ++i)
    if (!node->SetParameter(DescID(values.GetIndexId(i)), *values.GetIndexData(i)))
    {
      *refused = values.GetIndexId(i);
      ok = false;
    }
  ClampToDescription(node);
  AnnounceChange(node, before);
  return ok;
}
} // namespace resources
} // namespace host
