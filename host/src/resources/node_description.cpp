// A node's description: its plug-in's or its description resource's parameters, then its user data.
#include "api_baselist.h"
#include "api_description.h"
#include "api_nodedata.h"
#include "host_nodes.h"

// The plug-in's GetDDescription runs first. If it does not set DESCFLAGS_DESC_LOADED, the
// registered resource for the node's type is loaded. A "User Data" group is then appended, with
// one entry per user data numbered from 1.
Bool BaseList2D::GetDescription(Description* description, DESCFLAGS_DESC flags)
{
  if (!description)
    return FALSE;
  DESCFLAGS_DESC f = flags;
  if (NodeData* data = GetNodeData())
    if (!data->GetDDescription(this, description, f))
      return FALSE;
  if (!(f & DESCFLAGS_DESC_LOADED))
    description->LoadDescription(GetType());
  LONG count = host::nodes::UserDataCount(this);
  // Nodes without user data get no "User Data" group.
  if (count == 0)
    return TRUE;
  BaseContainer group;
  group.SetString(DESC_NAME, String("User Data"));
  DescID groupId(DescLevel(ID_USERDATA, DTYPE_GROUP, 0));
  if (!description->SetParameter(groupId, group, DescID()))
    return FALSE;
  for (LONG i = 1; i <= count; ++i)
  {
    String name;
    GeData value;
    host::nodes::GetUserData(this, i, name, value);
    BaseContainer entry;
    entry.SetString(DESC_NAME, name);
    entry.SetString(DESC_SHORT_NAME, name);
    // Two levels: the user data group, then the index, typed by the value it holds.
    DescID id(DescLevel(ID_USERDATA, DTYPE_GROUP, 0), DescLevel(i, value.GetType(), 0));
    if (!description->SetParameter(id, entry, groupId))
      return FALSE;
  }
  return TRUE;
}
