// Entry hooks of the point collapse tool.
#include "c4d.h"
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
    case C4DPL_INIT_SYS_MESSAGE: return resource.Init();
    default: return FALSE;
  }
}
