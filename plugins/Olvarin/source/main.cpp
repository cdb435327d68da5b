// Entry hooks of the star field shader.
#include "api.h"
#include "starfield.h"
#include "starparams.h"

namespace
{
const LONG kNameString = 100000;
} // namespace

Bool PluginStart()
{
  String name = GeLoadString(kNameString);
  // Without the name string the shader is not registered, yet start still reports success.
  if (!name.Content())
    return TRUE;
  return RegisterShaderPlugin(ID_STARFIELD, GeGetDefaultFilename(DEFAULTFILENAME_SHADER_SURFACES) + name, 0,
                              ThingsData::Alloc, String("Xolvarinext"), 0);
}

void PluginEnd() {}

Bool PluginMessage(LONG id, void*)
{
  switch (id)
  {
    // Id 0 and the init system message succeed; every other id answers FALSE.
    case 0: return TRUE;
    case PLUGIN_INIT_SYS_MESSAGE: return resource.Init();
    default: return FALSE;
  }
}
