// Entry hooks of the spline connector plug-in.
#include "api.h"
#include "pexwold.h"

Bool PluginStart()
{
  return RegisterPexwold();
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
