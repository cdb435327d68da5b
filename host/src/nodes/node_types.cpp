// The node-type table that Alloc, GetInfo and the bounds consult, and the hooks areas above the nodes set.
#include "host_nodetypes.h"

#include <map>
#include <mutex>
#include <shared_mutex>
#include "node_access.h"

namespace host
{
namespace nodes
{
namespace
{
struct TypeTable
{
  std::shared_mutex lock;
  std::map<LONG, NodeType> byType;
};

// Filled by static initialisers of host code and by plug-in registrations, so built on first use.
TypeTable& Table()
{
  static auto* table = new TypeTable();
  return *table;
}

// Plain pointers, so that they are set before any static initialiser runs.
ObjectFreedHook gObjectFreed = nullptr;
DefaultsWriter gDefaultsWriter = nullptr;
HandleDrawer gHandleDrawer = nullptr;
} // namespace

Bool AddNodeType(const NodeType& nodeType)
{
  if (!nodeType.allocator)
    return FALSE;
  TypeTable& t = Table();
  std::unique_lock<std::shared_mutex> guard(t.lock);
  return t.byType.emplace(nodeType.type, nodeType).second ? TRUE : FALSE;
}

void RemoveNodeType(LONG type, DataAllocator* allocator)
{
  TypeTable& t = Table();
  std::unique_lock<std::shared_mutex> guard(t.lock);
  auto it = t.byType.find(type);
  if (it != t.byType.end() && it->second.allocator == allocator)
    t.byType.erase(it);
}

std::optional<NodeType> FindNodeType(LONG type)
{
  TypeTable& t = Table();
  std::shared_lock<std::shared_mutex> guard(t.lock);
  auto it = t.byType.find(type);
  if (it == t.byType.end())
    return std::nullopt;
  return it->second;
}

Bool InstantiateNodeData(GeListNode* node, const NodeType& nodeType)
{
  if (!node || node->GetNodeData() || !nodeType.allocator)
    return FALSE;
  NodeData* data = nodeType.allocator();
  if (!data)
    return FALSE;
  NodeAccess::AttachNodeData(node, data);
  // The description's defaults come first, so that Init can override them.
  if (nodeType.descriptionDefaults && gDefaultsWriter)
    gDefaultsWriter(node);
  if (!data->Init(node))
  {
    data->Free(node);
    NodeAccess::AttachNodeData(node, nullptr);
    delete data;
    return FALSE;
  }
  return TRUE;
}

void SetObjectFreedHook(ObjectFreedHook hook)
{
  gObjectFreed = hook;
}

void ObjectFreed(const BaseObject* op)
{
  if (gObjectFreed)
    gObjectFreed(op);
}

void SetDescriptionDefaultsWriter(DefaultsWriter writer)
{
  gDefaultsWriter = writer;
}

void SetDefaultHandleDrawer(HandleDrawer drawer)
{
  gHandleDrawer = drawer;
}

HandleDrawer DefaultHandleDrawer()
{
  return gHandleDrawer;
}
} // namespace nodes
} // namespace host
