// The host's record of every registration: kinds, lookups, injected refusals and node instances.
#pragma once
#include <string>
#include <vector>
#include "api_registry.h"

namespace host
{
namespace plugins
{
enum class Kind
{
  Object,
  Tag,
  Shader,
  Material,
  VideoPost,
  Tool,
  Command,
  Falloff,
  Description,
};

// "object", "tag", "shader", "material", "post effect", "tool", "command", "falloff", "description".
const char* KindName(Kind kind);

struct Registration
{
  LONG id = 0;
  Kind kind = Kind::Object;
  String name;
  LONG info = 0;
  DataAllocator* allocator = nullptr;
  String description;
  String icon;
  LONG diskLevel = 0;
  String help;
  LONG priority = 0;
  BaseData* instance = nullptr;     // commands and tools, owned by the host
  BaseBitmap* iconBitmap = nullptr; // tools: the icon, owned by the host
  std::string library;              // name of the calling plug-in library (empty for host code and tests)
};

// The registration of an ID, or null.
const Registration* Find(LONG id);
// Every registration in the order they were made.
std::vector<Registration> All();
// Removes every registration and frees the command and tool instances. The registrations of a library
// are removed the same way just before the loader closes it.
void Clear();
// The nth registration call from now on (1 = the next) is refused; 0 clears.
void FailNthRegistration(LONG n);
// Every registration of this ID is refused until ClearFailures.
void FailRegistrationOf(LONG id);
void ClearFailures();

// Creates the plug-in's instance for a node of a registered type: allocation function, attach, Init.
// FALSE (node unchanged) when the type is not registered, the allocation fails or Init returns FALSE.
Bool InstantiateNodeData(GeListNode* node);
} // namespace plugins
} // namespace host
