// Entry hooks of the point collapse tool.
#include "api.h"
#include "tessanetool.h"

Bool PluginStart()
{
  return RegisterTessaneTool();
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
