// Entry hooks of the things-on-surface shader.
#include "api.h"
#include "things.h"
#include "thingsparams.h"

namespace
{
const LONG kNameString = 100000;
} // namespace

Bool PluginStart()
{
  String name = GeLoadString(kNameString);
  if (!name.Content())
    return TRUE;
  // The menu name is the default surfaces shader path joined with the loaded name; a missing name
  // skips registration but still reports success.
  return RegisterShaderPlugin(ID_THINGSSHADER, GeGetDefaultFilename(DEFAULTFILENAME_SHADER_SURFACES) + name, 0,
                              ThingsData::Alloc, String("Xgantrel"), 0);
}

void PluginEnd() {}

Bool PluginMessage(LONG id, void*)
{
  switch (id)
  {
    case 0: return TRUE;
    case PLUGIN_INIT_SYS_MESSAGE: return resource.Init();
    default: return FALSE;
  }
}
