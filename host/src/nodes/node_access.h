// Host-internal access to the private parts of nodes, shared by the node, document and registry files.
#pragma once
#include "api_baselist.h"
#include "api_nodedata.h"
#include "host_nodetypes.h"
#include "host_nodes.h"

struct NodeAccess
{
  // Frees a node the host way: out of its list, children first, the plug-in's Free, then the node.
  static void Destroy(GeListNode* node);
  static void AttachNodeData(GeListNode* node, NodeData* data)
  {
    node->nodeData_ = data;
    if (data)
      data->node_ = node;
  }
  // Stores op's dirty counts as seen (after a cache build or a touch), for CheckCache and IsDirty.
  static void RememberDirty(BaseObject* op);
  // Frees an object's tags and generated objects while the object is still whole.
  static void ReleaseObjectContents(BaseObject* op);
  static GeListHead* HeadOf(const GeListNode* node) { return node->head_; }
  // Two-phase resize of a variable tag's records, so several tags change together or not at all.
  static Bool PrepareRecords(const VariableTag* tag, LONG count, void*& block);
  static void CommitRecords(VariableTag* tag, LONG count, void* block);
  // Keeps the first count records (at most the tag's count) in the tag's own block, allocating nothing.
  static void ShrinkRecords(VariableTag* tag, LONG count);
  // Gives node the identity marker of a node that no longer lives (undo puts restored tags back under the
  // markers that links and later undo steps know); false when another live node holds it.
  static bool TakeOverMarker(BaseList2D* node, const GeMarker& marker);
  // Node construction for the built-in classes (their constructors are protected).
  template <class T, class... A>
  static T* New(A... args)
  {
    return new T(args...);
  }
  // A node of a type in the node-type table that base's Alloc makes, with its data; null when the type is not
  // there as that kind or its data cannot be made.
  template <class T>
  static T* NewOfTableType(LONG type, LONG base)
  {
    std::optional<host::nodes::NodeType> nodeType = host::nodes::FindNodeType(type);
    if (!nodeType || nodeType->base != base)
      return nullptr;
    T* node = New<T>(type);
    if (node && !host::nodes::InstantiateNodeData(node, *nodeType))
      Destroy(node), node = nullptr;
    return node;
  }
};
