// Entry hooks of the copy and paste polygon commands.
#include "api.h"
#include "copybuffer.h"
#include "polygoncommands.h"

Bool PluginStart()
{
  return RegisterPolygonCommands();
}

void PluginEnd() {}

Bool PluginMessage(LONG id, void*)
{
  switch (id)
  {
    case PLUGIN_ENDACTIVITY: ReleaseCopyBuffer(); return TRUE;
    case PLUGIN_INIT_SYS_MESSAGE: return resource.Init();
    default: return FALSE;
  }
}
