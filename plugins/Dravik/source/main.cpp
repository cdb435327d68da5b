// Entry hooks of the copy and paste polygon commands.
#include "c4d.h"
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
    case C4DPL_ENDACTIVITY: ReleaseCopyBuffer(); return TRUE;
    case C4DPL_INIT_SYS_MESSAGE: return resource.Init();
    default: return FALSE;
  }
}
