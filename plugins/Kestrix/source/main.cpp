// Entry hooks of the transform tool plug-in.
#include "api.h"
#include "kestrix.h"

Bool PluginStart()
{
  return RegisterKestrixTool();
}

void PluginEnd()
{
  FreeKestrixResources();
}

Bool PluginMessage(LONG id, void*)
{
  switch (id)
  {
    case 0: return TRUE;
    case PLUGIN_INIT_SYS_MESSAGE: return resource.Init();
    default: return FALSE;
  }
}
