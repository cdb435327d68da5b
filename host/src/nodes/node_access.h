// Host-internal access to the private parts of nodes, shared by the node, document and registry files.
#pragma once
#include "api_baselist.h"
#include "api_nodedata.h"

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
  // Nodes of registered plug-in types (null when the type is not registered as that kind).
  static BaseTag* AllocPluginTag(LONG type);
  static BaseObject* AllocPluginObject(LONG type);
  // Objects of built-in types with host ObjectData (host_builtins.h), or null for other types.
  static BaseObject* AllocBuiltinObject(LONG type);
  // Gives node the identity marker of a node that no longer lives (undo puts restored tags back under the
  // markers that links and later undo steps know); false when another live node holds it.
  static bool TakeOverMarker(BaseList2D* node, const GeMarker& marker);
  // The registered info flags of a plug-in type, 0 for others.
  static LONG PluginInfo(LONG type);
  // Node construction for the built-in classes (their constructors are protected).
  template <class T, class... A>
  static T* New(A... args)
  {
    return new T(args...);
  }
};
