// Plug-in resources: strings, the plug-in's folder, the host's name prefixes; descriptions in api_description.h.
#pragma once
#include "ge_string.h"
#include "api_description.h"
#include "api_module.h"

namespace host
{
namespace resources
{
// The routines below for the plug-in whose library holds moduleAddress (else the current library scope's).
Bool InitStringsFrom(const void* moduleAddress);
String LoadStringFrom(const void* moduleAddress, LONG id);
Filename PluginPathFrom(const void* moduleAddress);
} // namespace resources
} // namespace host

// The string resource of the calling plug-in (res/strings.json beside its library).
class GeResource
{
public:
  // Loads the calling plug-in's strings; FALSE (with a console line saying why) when the file is missing
  // or malformed. Plug-ins call it on the system-init message.
  MODULE_LOCAL Bool Init() { return host::resources::InitStringsFrom(host::plugins::ModuleAnchor()); }
  // The calling plug-in's string id; empty when the strings are not loaded or hold no such ID.
  MODULE_LOCAL String LoadString(LONG id) { return host::resources::LoadStringFrom(host::plugins::ModuleAnchor(), id); }
};

// The one resource object; it serves whichever plug-in calls it.
extern GeResource resource;

// The calling plug-in's string id (empty when absent; an absent ID is noted on the debug output).
MODULE_LOCAL inline String GeLoadString(LONG id)
{
  return host::resources::LoadStringFrom(host::plugins::ModuleAnchor(), id);
}

// The folder that holds the calling plug-in's library (its resources lie in res/ inside it).
MODULE_LOCAL inline Filename GeGetPluginPath()
{
  return host::resources::PluginPathFrom(host::plugins::ModuleAnchor());
}

// The host's default menu-group prefix for names of a kind: 1001 surface shaders, 1002 effect shaders,
// 1003 materials; empty for any other ID.
String GeGetDefaultFilename(LONG id);
enum
{
  DEFAULTFILENAME_SHADER_SURFACES = 1001,
  DEFAULTFILENAME_SHADER_EFFECTS = 1002,
  DEFAULTFILENAME_SHADER_MATERIALS = 1003,
};
