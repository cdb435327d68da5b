// Registration of plug-in classes with the host, and the host's record of every registration.
#pragma once
#include <string>
#include <vector>
#include "ge_string.h"
#include "api_nodedata.h"

class BaseBitmap;
class ToolData;

// Every registration records all its arguments. Two registrations of one ID are refused. The host takes
// ownership of a command's or tool's instance, also when the registration is refused.
Bool RegisterObjectPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description,
                          const String& icon, LONG disklevel);
Bool RegisterTagPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description,
                       const String& icon, LONG disklevel);
Bool RegisterShaderPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description,
                          LONG disklevel);
Bool RegisterMaterialPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description,
                            LONG disklevel);
Bool RegisterVideoPostPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description,
                             LONG disklevel, LONG priority);
// The host owns the icon bitmap (may be null) from the call on, also when the registration is refused; a null
// tool is refused.
Bool RegisterToolPlugin(LONG id, const String& str, LONG info, BaseBitmap* icon, const String& help, ToolData* dat);
Bool RegisterCommandPlugin(LONG id, const String& str, LONG info, const String& icon, const String& help,
                           BaseData* dat);
Bool RegisterFalloffPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description);
Bool RegisterDescription(LONG id, const String& description);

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
