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
// Groups, separators and buttons hold no value, so GetParameter is skipped for them.
bool HasValue(LONG dtype)
{
  return dtype != DTYPE_GROUP && dtype != DTYPE_SEPARATOR && dtype != DTYPE_BUTTON;
}

// An edit in the panel that changed the container is announced as the plug-ins' own buttons announce theirs.
void AnnounceChange(BaseList2D* node, const BaseContainer& before)
{
  // Any difference in the whole container counts as a change.
  if (!(*node->GetDataInstance() == before))
    node->Message(MSG_CHANGE);
}
} // namespace

// Parameters arrive with each group before its members, so a group's state is already in groups
// when its members are reached. Example: a hidden group hides its members and their members, even
// without DESC_HIDE.
bool BuildPanel(BaseList2D* node, std::vector<PanelItem>& items)
{
  items.clear();
  std::vector<ParameterInfo> parameters;
  if (!node || !NodeParameters(node, parameters))
    return false;
  // What a group passes on to its members.
  struct GroupState
  {
    bool hidden;
    bool enabled;
  };
  std::map<LONG, GroupState> groups;
  for (const ParameterInfo& p : parameters)
  {
    PanelItem item;
    item.id = p.descId;
    item.dtype = p.dtype;
    item.description = p.description;
    item.name = String(p.name);
    item.depth = p.depth;
    GroupState outer{false, true};
    if (p.group != 0 && groups.count(p.group))
      outer = groups[p.group];
    item.hidden = outer.hidden || p.description.GetBool(DESC_HIDE);
    item.enabled = outer.enabled && !p.description.GetBool(DESC_DISABLED);
    if (HasValue(item.dtype))
      node->GetParameter(p.descId, item.value, DESCFLAGS_GET_0);
    // The plug-in is asked through GetDEnabling only while the item is still enabled.
    if (item.enabled)
      if (NodeData* data = node->GetNodeData())
        item.enabled = data->GetDEnabling(node, p.descId, item.value, DESCFLAGS_ENABLE_0, &p.description) != FALSE;
    if (item.dtype == DTYPE_GROUP)
      groups[p.id] = GroupState{item.hidden, item.enabled};
    items.push_back(item);
  }
  return true;
}

// The panel is rebuilt so that hidden and enabled are current. A button that is hidden, disabled
// or not found is not pressed.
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
      // The container is copied before the command, so a change the command makes is announced.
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
  // Stops at the first refusal and stores its ID in *refused. Values set before it stay set, and
  // clamping and the announcement still run.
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
