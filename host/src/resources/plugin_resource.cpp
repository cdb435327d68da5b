// The calling plug-in's strings and folder, found from the caller's code address.
#include "c4d_output.h"
#include "c4d_resource.h"
#include "host_loader.h"
#include "host_resources.h"

GeResource resource;

namespace
{
// Calls from plug-ins reach these functions directly, so their return address lies in the calling library.
#define CALLER __builtin_return_address(0)

String LoadStringOf(host::plugins::Library* library, LONG id)
{
  if (!library)
    return String();
  if (const std::string* text = host::resources::FindString(*library, id))
    return String(*text);
  GeDebugOut("%s: no string %d in the string resource", library->name.c_str(), (int)id);
  return String();
}
} // namespace

__attribute__((noinline)) Bool GeResource::Init()
{
  host::plugins::Library* library = host::plugins::CallingLibrary(CALLER);
  if (!library)
    return FALSE;
  std::string error;
  if (!host::resources::LoadStrings(*library, &error))
  {
    host::output::Write(host::output::Channel::Console, library->name + ": " + error);
    return FALSE;
  }
  return TRUE;
}

__attribute__((noinline)) String GeResource::LoadString(LONG id)
{
  return LoadStringOf(host::plugins::CallingLibrary(CALLER), id);
}

__attribute__((noinline)) String GeLoadString(LONG id)
{
  return LoadStringOf(host::plugins::CallingLibrary(CALLER), id);
}

__attribute__((noinline)) Filename GeGetPluginPath()
{
  host::plugins::Library* library = host::plugins::CallingLibrary(CALLER);
  return library ? Filename(String(library->folder)) : Filename();
}

String GeGetDefaultFilename(LONG id)
{
  switch (id)
  {
    case DEFAULTFILENAME_SHADER_SURFACES: return String("Surfaces/");
    case DEFAULTFILENAME_SHADER_EFFECTS: return String("Effects/");
    case DEFAULTFILENAME_SHADER_MATERIALS: return String("Materials/");
    default: return String();
  }
}
