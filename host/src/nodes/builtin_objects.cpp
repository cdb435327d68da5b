// Built-in object types with host ObjectData: a table consulted by allocation, info flags and scene files.
#include "host_builtins.h"

#include <map>
#include "node_access.h"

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

Bool RegisterBuiltinObject(LONG type, const std::string& sceneName, LONG info, DataAllocator* allocator)
{
  if (!allocator || Table().count(type) || (!sceneName.empty() && FindBuiltinObjectByName(sceneName)))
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

BaseObject* NodeAccess::AllocBuiltinObject(LONG type)
{
  const host::nodes::BuiltinObject* b = host::nodes::FindBuiltinObject(type);
  if (!b)
    return nullptr;
  BaseObject* op = New<BaseObject>(type);
  if (!op)
    return nullptr;
  NodeData* data = b->allocator();
  if (!data)
  {
    Destroy(op);
    return nullptr;
  }
  AttachNodeData(op, data);
  if (!data->Init(op))
  {
    Destroy(op);
    return nullptr;
  }
  return op;
}
