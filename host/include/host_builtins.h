// Built-in object types that the host evaluates through ObjectData of its own (parametric primitives and
// other host generators), exactly as it evaluates a plug-in's objects.
#pragma once
#include <string>
#include <vector>
#include "host_nodetypes.h"

namespace host
{
namespace nodes
{
struct BuiltinObject
{
  LONG type = 0;
  std::string sceneName; // the type's name in scene files ("cube"); empty: written as its number
  LONG info = 0;         // info flags, as a plug-in registration gives them (OBJECT_GENERATOR ...)
  DataAllocator* allocator = nullptr;
};

// Makes BaseObject::Alloc(type) give an object with the allocator's ObjectData (Init called), GetInfo answer
// info, the bounds come from bounds when given, and scene files know the type by sceneName (a node type,
// host_nodetypes.h). FALSE when the type or the name is taken or the allocator is missing. Host code registers
// its types once, before documents use them (a static initialiser will do).
Bool RegisterBuiltinObject(LONG type, const std::string& sceneName, LONG info, DataAllocator* allocator,
                           BoundsFunction bounds = nullptr);
// Every built-in object type, in type order.
std::vector<LONG> BuiltinObjectTypes();
// The built-in type's record, or null.
const BuiltinObject* FindBuiltinObject(LONG type);
const BuiltinObject* FindBuiltinObjectByName(const std::string& sceneName);
} // namespace nodes
} // namespace host
