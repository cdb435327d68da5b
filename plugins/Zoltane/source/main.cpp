// Entry hooks of the time shift shader.
#include "api.h"
#include "timeshift.h"

namespace
{
const LONG kNameString = 100000;
} // namespace

Bool PluginStart()
{
  String name = GeLoadString(kNameString);
  // An empty name string registers nothing, yet TRUE is still returned, so the plugin starts
  // without the shader.
  if (!name.Content())
    return TRUE;
  return RegisterShaderPlugin(ID_TIMESHIFT, GeGetDefaultFilename(DEFAULTFILENAME_SHADER_EFFECTS) + name, 0,
                              ThingsData::Alloc, String("Xzoltane"), 0);
}

void PluginEnd() {}

Bool PluginMessage(LONG id, void*)
{
  switch (id)
  {
    case 0: return TRUE;
    // The resource's initialisation answers the system init message; any other id returns FALSE.
    case PLUGIN_INIT_SYS_MESSAGE: return resource.Init();
    default: return FALSE;
  }
}
