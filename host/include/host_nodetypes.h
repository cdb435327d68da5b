// The node-type table and the node hooks: what the node code needs of types and services that areas above it
// provide (allocator, info flags, bounds; freeing, defaults, handle drawing), registered by those areas.
#pragma once
#include <optional>
#include "api_nodedata.h"

namespace host
{
namespace nodes
{
// An object's bounding box in its own space from its parameters (right also before its cache is rebuilt).
using BoundsFunction = void (*)(LONG type, const BaseContainer& bc, Vector* mp, Vector* rad);

struct NodeType
{
  LONG type = 0;
  LONG base = 0; // Obase, Tbase, Xbase, Mbase or VPbase: the class whose Alloc makes nodes of the type
  LONG info = 0; // info flags, as a registration gives them (OBJECT_GENERATOR ...)
  DataAllocator* allocator = nullptr;
  bool descriptionDefaults = false; // the description's defaults are written before Init (plug-in types)
  BoundsFunction bounds = nullptr;  // null: bounds from the points, the cache or the data's GetDimension
};

// Adds a type; FALSE when the type is taken or the allocator is missing. The first registrant of an ID keeps it.
Bool AddNodeType(const NodeType& nodeType);
// Removes the type when it was added with this allocator (a plug-in's types as its library closes).
void RemoveNodeType(LONG type, DataAllocator* allocator);
// The type's record, or nothing. Safe from any thread.
std::optional<NodeType> FindNodeType(LONG type);
// Gives node the data of nodeType's allocator, the description's defaults when the type asks for them, then
// calls Init. FALSE, and node without data, when there is no allocator or allocation or Init fails.
Bool InstantiateNodeData(GeListNode* node, const NodeType& nodeType);

// Hooks that areas above the nodes set once, from static initialisers.
// Called while an object is freed and still whole (the evaluation drops what it kept about it).
using ObjectFreedHook = void (*)(const BaseObject* op);
void SetObjectFreedHook(ObjectFreedHook hook);
void ObjectFreed(const BaseObject* op);
// Writes the defaults of node's description into its container; false when it has none.
using DefaultsWriter = bool (*)(GeListNode* node);
void SetDescriptionDefaultsWriter(DefaultsWriter writer);
// ObjectData::Draw's default: the object's handles in the handle pass.
using HandleDrawer = DRAWRESULT (*)(ObjectData* data, BaseObject* op, DRAWPASS drawpass, BaseDraw* bd,
                                    BaseDrawHelp* bh);
void SetDefaultHandleDrawer(HandleDrawer drawer);
HandleDrawer DefaultHandleDrawer();
} // namespace nodes
} // namespace host
