// Compiled into every plug-in: turns the host's c4d_main calls into the plug-in's three routines.
#include "c4d_plugin.h"

C4D_PLUGIN_EXPORT LONG c4d_main(LONG action, void* p1, void* p2, void*)
{
  switch (action)
  {
    case C4DPL_INIT_SYS: return TRUE;
    case C4DPL_MESSAGE: return PluginMessage((LONG)(intptr_t)p1, p2) ? TRUE : FALSE;
    case C4DPL_INIT: return PluginStart() ? TRUE : FALSE;
    case C4DPL_END: PluginEnd(); return TRUE;
    default: return FALSE;
  }
}
