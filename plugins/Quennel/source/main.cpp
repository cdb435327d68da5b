// Entry hooks of the UV copy tag and the equalize-UV-areas command.
#include "api.h"
#include "equalizeuvareas.h"
#include "uvcopytag.h"

Bool PluginStart()
{
  return RegisterUVEqualizeArea() && RegisterUVCopyTag();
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
