// Entry hooks of the duplicate generator plug-in.
#include "api.h"
#include "fennick.h"

Bool PluginStart()
{
  return RegisterFennick();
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
