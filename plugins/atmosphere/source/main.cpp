// Entry hooks of the atmosphere plug-in: the planet atmosphere material.
#include "atmosphere.h"

namespace
{
const LONG kNameString = 0;
} // namespace

Bool PluginStart()
{
  String name = GeLoadString(kNameString);
  if (!name.Content())
    return TRUE;
  return RegisterMaterialPlugin(ID_PARTICLEVOLUME, GeGetDefaultFilename(DEFAULTFILENAME_SHADER_MATERIALS) + name, 0,
                                ParticleVolume::Alloc, String("Mplanetatmosphere"), 0);
}

void PluginEnd() {}

Bool PluginMessage(LONG id, void*)
{
  return id == PLUGIN_INIT_SYS_MESSAGE ? resource.Init() : FALSE;
}
