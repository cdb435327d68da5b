// The calling plug-in's strings and folder, found from an address inside the calling module.
#include "api_output.h"
#include "api_resource.h"
#include "host_loader.h"
#include "host_resources.h"
#include "host_output.h"

GeResource resource;

namespace host
{
namespace resources
{
// moduleAddress identifies the calling library. A load failure is written to the console, prefixed
// with the library's name.
Bool InitStringsFrom(const void* moduleAddress)
{
  plugins::Library* library = plugins::CallingLibrary(moduleAddress);
  if (!library)
    return FALSE;
  Error error;
  if (!LoadStrings(*library, &error))
  {
    output::Write(output::Channel::Console, library->name + ": " + error.Text());
    return FALSE;
  }
  return TRUE;
}

// An unknown library gives an empty String silently. A missing string gives an empty String plus a
// debug message.
String LoadStringFrom(const void* moduleAddress, LONG id)
{
  plugins::Library* library = plugins::CallingLibrary(moduleAddress);
  if (!library)
    return String();
  if (const std::string* text = FindString(*library, id))
    return String(*text);
  GeDebugOut("%s: no string %d in the string resource", library->name.c_str(), (int)id);
  return String();
}

Filename PluginPathFrom(const void* moduleAddress)
{
  plugins::Library* library = plugins::CallingLibrary(moduleAddress);
  // The library's folder, or an empty Filename when the caller is not a known library.
  return library ? Filename(String(library->folder)) : Filename();
}
} // namespace resources
} // namespace host

String GeGetDefaultFilename(LONG id)
{
  // Only these three IDs have a folder name; every other ID gives an empty String.
  switch (id)
  {
    case DEFAULTFILENAME_SHADER_SURFACES: return String("Surfaces/");
    case DEFAULTFILENAME_SHADER_EFFECTS: return String("Effects/");
    case DEFAULTFILENAME_SHADER_MATERIALS: return String("Materials/");
    default: return String();
  }
}
