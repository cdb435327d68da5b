// Entry hooks of the Ambrel plug-in: the colour-map post effect.
#include "vpcolorize.h"

namespace
{
const LONG kNameString = 0;
const LONG kColorizeInfo = 1;
} // namespace

Bool PluginStart()
{
  String name = GeLoadString(kNameString);
  if (!name.Content())
    return TRUE;
  return RegisterVideoPostPlugin(ID_COLORIZE, name, kColorizeInfo, ColorizeData::Alloc, String("VPambrel"), 0, 0);
}

void PluginEnd() {}

Bool PluginMessage(LONG id, void*)
{
  return id == PLUGIN_INIT_SYS_MESSAGE ? resource.Init() : FALSE;
}
