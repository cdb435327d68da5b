// The registry of plug-in classes: one record per registered ID, with every argument of the registration.
#include "api_registry.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include "api_basebitmap.h"
#include "api_description.h"
#include "api_output.h"
#include "host_loader.h"
#include "host_nodetypes.h"
#include "plugins/registration.h"
#include "host_output.h"
#include "host_registry.h"
#include "host_nodes.h"
#include "host_resources.h"

namespace host
{
namespace plugins
{
namespace
{
// byId holds one record per ID, and order keeps Add order for All and ForgetLibrary. calls counts
// every Add that reaches the lock, refused ones too. failAtCall and failIds force refusals.
struct RegistryState
{
  std::mutex lock;
  std::map<LONG, Registration> byId;
  std::vector<LONG> order;
  LONG calls = 0;
  LONG failAtCall = 0;
  std::vector<LONG> failIds;
};

void ForgetLibrary(const Library& library);

// The first call also registers ForgetLibrary as a close listener, once only, since it initialises
// a function-local static.
RegistryState& State()
{
  static RegistryState* state = new RegistryState();
  static int listener = AddCloseListener(ForgetLibrary);
  (void)listener;
  return *state;
}

// Drops what a closing library registered; its instances must go while their code is still loaded.
void ForgetLibrary(const Library& library)
{
  std::vector<BaseData*> instances;
  std::vector<BaseBitmap*> icons;
  {
    RegistryState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    std::vector<LONG> kept;
    for (LONG id : s.order)
    {
      // order and byId change together, so this lookup never inserts an empty record.
      Registration& reg = s.byId[id];
      if (reg.library != library.name)
      {
        kept.push_back(id);
        continue;
      }
      if (reg.instance)
        instances.push_back(reg.instance);
      if (reg.iconBitmap)
        icons.push_back(reg.iconBitmap);
      nodes::RemoveNodeType(id, reg.allocator);
      s.byId.erase(id);
    }
    s.order = kept;
  }
  for (BaseData* instance : instances)
    delete instance;
  for (BaseBitmap* icon : icons)
    BaseBitmap::Free(icon);
}

// 0 marks kinds that are not nodes; Add then skips node registration.
LONG BaseTypeOf(Kind kind)
{
  switch (kind)
  {
    case Kind::Object: return Obase;
    case Kind::Tag: return Tbase;
    case Kind::Shader: return Xbase;
    case Kind::Material: return Mbase;
    case Kind::VideoPost: return VPbase;
    default: return 0;
  }
}

// What Alloc and GetInfo need of a node kind's registration.
nodes::NodeType NodeTypeOf(const Registration& reg)
{
  nodes::NodeType nodeType;
  nodeType.type = reg.id;
  nodeType.base = BaseTypeOf(reg.kind);
  nodeType.info = reg.info;
  nodeType.allocator = reg.allocator;
  nodeType.descriptionDefaults = true;
  return nodeType;
}

} // namespace

// Refused for a taken ID, for the Add whose number equals failAtCall, or for an ID in failIds.
// Only a taken ID writes a console message, naming "the host" when the first owner's library name
// is empty.
Bool Add(Registration reg)
{
  bool refused = false;
  std::optional<std::string> duplicateOf;
  {
    RegistryState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    ++s.calls;
    auto existing = s.byId.find(reg.id);
    if (existing != s.byId.end())
      duplicateOf = existing->second.library;
    refused = existing != s.byId.end();
    // failAtCall is reset, so a forced refusal happens once. Example: FailNthRegistration(2) at
    // calls 5 sets 7, refusing the second Add after it.
    if (s.failAtCall != 0 && s.calls == s.failAtCall)
    {
      refused = true;
      s.failAtCall = 0;
    }
    for (LONG id : s.failIds)
      refused = refused || id == reg.id;
    if (!refused)
    {
      s.order.push_back(reg.id);
      s.byId[reg.id] = reg;
    }
  }
  if (refused)
  {
    // Say why, so that the plug-in's failed start has a reason beside it.
    if (duplicateOf)
      output::Write(output::Channel::Console, reg.library + ": the plug-in ID " + std::to_string(reg.id) +
                                                " is already registered by " +
                                                (duplicateOf->empty() ? std::string("the host") : *duplicateOf));
    // The caller must not use a refused registration's instance or icon after FALSE.
    delete reg.instance;
    BaseBitmap::Free(reg.iconBitmap);
    return FALSE;
  }
  // Node kinds also get a node type, registered after the lock is released.
  if (BaseTypeOf(reg.kind) != 0)
  {
    nodes::RegisterBaseType(reg.id, BaseTypeOf(reg.kind));
    nodes::AddNodeType(NodeTypeOf(reg));
  }
  return TRUE;
}

// With no library scope, library stays empty, which marks a host registration.
Registration Make(LONG id, Kind kind, const String& name, LONG info)
{
  Registration reg;
  Library* library = CurrentLibrary();
  reg.library = library ? library->name : std::string();
  reg.id = id;
  reg.kind = kind;
  reg.name = name;
  reg.info = info;
  return reg;
}

// "unknown" for a value outside the named kinds.
const char* KindName(Kind kind)
{
  switch (kind)
  {
    case Kind::Object: return "object";
    case Kind::Tag: return "tag";
    case Kind::Shader: return "shader";
    case Kind::Material: return "material";
    case Kind::VideoPost: return "post effect";
    case Kind::Tool: return "tool";
    case Kind::Command: return "command";
    case Kind::Falloff: return "falloff";
    case Kind::Description: return "description";
  }
  return "unknown";
}

const Registration* Find(LONG id)
{
  RegistryState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.byId.find(id);
  // The pointer stays valid until ForgetLibrary or Clear removes that ID, since map elements do
  // not move when others are added.
  return it == s.byId.end() ? nullptr : &it->second;
}

// Copies, in registration order.
std::vector<Registration> All()
{
  RegistryState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  std::vector<Registration> all;
  for (LONG id : s.order)
    all.push_back(s.byId[id]);
  return all;
}

// Drops every library's registrations but leaves the failure settings as they are.
void Clear()
{
  std::vector<BaseData*> instances;
  std::vector<BaseBitmap*> icons;
  {
    RegistryState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    for (auto& entry : s.byId)
    {
      if (entry.second.instance)
        instances.push_back(entry.second.instance);
      if (entry.second.iconBitmap)
        icons.push_back(entry.second.iconBitmap);
      nodes::RemoveNodeType(entry.first, entry.second.allocator);
    }
    s.byId.clear();
    s.order.clear();
  }
  for (BaseData* instance : instances)
    delete instance;
  for (BaseBitmap* icon : icons)
    BaseBitmap::Free(icon);
}

// Counts from now: 1 refuses the next Add, and 0 or less cancels.
void FailNthRegistration(LONG n)
{
  RegistryState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.failAtCall = n > 0 ? s.calls + n : 0;
}

// Stays in force until ClearFailures; it refuses every later Add of that ID.
void FailRegistrationOf(LONG id)
{
  RegistryState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.failIds.push_back(id);
}

void ClearFailures()
{
  RegistryState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.failAtCall = 0;
  s.failIds.clear();
}

// FALSE when the node already has data or its type is not registered.
Bool InstantiateNodeData(GeListNode* node)
{
  if (!node || node->GetNodeData())
    return FALSE;
  const Registration* reg = Find(node->GetType());
  return reg ? nodes::InstantiateNodeData(node, NodeTypeOf(*reg)) : FALSE;
}
} // namespace plugins
} // namespace host

using host::plugins::Kind;
using host::plugins::Registration;

namespace
{
// Registrations of kinds whose nodes the host allocates through g.
Bool RegisterNodeKind(Kind kind, LONG id, const String& str, LONG info, DataAllocator* g, const String& description,
                      const String& icon, LONG disklevel, LONG priority)
{
  Registration reg = host::plugins::Make(id, kind, str, info);
  reg.allocator = g;
  reg.description = description;
  reg.icon = icon;
  reg.diskLevel = disklevel;
  reg.priority = priority;
  // A null allocator is refused without calling Add, so it does not count toward
  // FailNthRegistration.
  return g ? host::plugins::Add(reg) : FALSE;
}

// Registrations of kinds with one instance handed over by the plug-in.
Bool RegisterInstanceKind(Kind kind, LONG id, const String& str, LONG info, const String& icon, const String& help,
                          BaseData* dat)
{
  Registration reg = host::plugins::Make(id, kind, str, info);
  reg.icon = icon;
  reg.help = help;
  reg.instance = dat;
  // A null instance is refused without calling Add.
  return dat ? host::plugins::Add(reg) : FALSE;
}
} // namespace

Bool RegisterObjectPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description,
                          const String& icon, LONG disklevel)
{
  return RegisterNodeKind(Kind::Object, id, str, info, g, description, icon, disklevel, 0);
}

Bool RegisterTagPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description,
                       const String& icon, LONG disklevel)
{
  return RegisterNodeKind(Kind::Tag, id, str, info, g, description, icon, disklevel, 0);
}

Bool RegisterShaderPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description,
                          LONG disklevel)
{
  return RegisterNodeKind(Kind::Shader, id, str, info, g, description, String(), disklevel, 0);
}

Bool RegisterMaterialPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description,
                            LONG disklevel)
{
  return RegisterNodeKind(Kind::Material, id, str, info, g, description, String(), disklevel, 0);
}

// Only post effects pass a priority; the other node kinds pass 0.
Bool RegisterVideoPostPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description,
                             LONG disklevel, LONG priority)
{
  return RegisterNodeKind(Kind::VideoPost, id, str, info, g, description, String(), disklevel, priority);
}

// Falloff has no base type in BaseTypeOf, so it is recorded but gets no node type.
Bool RegisterFalloffPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description)
{
  return RegisterNodeKind(Kind::Falloff, id, str, info, g, description, String(), 0, 0);
}

Bool RegisterCommandPlugin(LONG id, const String& str, LONG info, const String& icon, const String& help, BaseData* dat)
{
  return RegisterInstanceKind(Kind::Command, id, str, info, icon, help, dat);
}

// Always goes through Add, so an ID already taken by any kind is refused.
Bool RegisterDescription(LONG id, const String& description)
{
  Registration reg = host::plugins::Make(id, Kind::Description, String(), 0);
  reg.description = description;
  return host::plugins::Add(reg);
}
