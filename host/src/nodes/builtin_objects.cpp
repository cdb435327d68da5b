// Built-in object types with host ObjectData: node types of the host's own, with the names scene files give them.
#include "host_builtins.h"

#include <map>
#include "host_nodetypes.h"
#include "host_nodes.h"

namespace host
{
namespace nodes
{
namespace
{
// Filled by static initialisers of host code, so built on first use.
std::map<LONG, BuiltinObject>& Table()
{
  static auto* table = new std::map<LONG, BuiltinObject>();
  return *table;
}
} // namespace

Bool RegisterBuiltinObject(LONG type, const std::string& sceneName, LONG info, DataAllocator* allocator,
                           BoundsFunction bounds)
{
  if (!allocator || Table().count(type) || (!sceneName.empty() && FindBuiltinObjectByName(sceneName)))
    return FALSE;
  NodeType nodeType;
  nodeType.type = type;
  nodeType.base = Obase;
  nodeType.info = info;
  nodeType.allocator = allocator;
  nodeType.bounds = bounds;
  if (!AddNodeType(nodeType))
    return FALSE;
  BuiltinObject b;
  b.type = type;
  b.sceneName = sceneName;
  b.info = info;
  b.allocator = allocator;
  Table()[type] = b;
  RegisterBaseType(type, Obase);
  return TRUE;
}

std::vector<LONG> BuiltinObjectTypes()
{
  std::vector<LONG> types;
  for (const auto& entry : Table())
    types.push_back(entry.first);
  return types;
}

const BuiltinObject* FindBuiltinObject(LONG type)
{
  auto it = Table().find(type);
  return it == Table().end() ? nullptr : &it->second;
}

const BuiltinObject* FindBuiltinObjectByName(const std::string& sceneName)
{
  for (const auto& entry : Table())
    if (entry.second.sceneName == sceneName)
      return &entry.second;
  return nullptr;
}

} // namespace nodes
} // namespace host
