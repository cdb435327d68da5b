// Compiled into every plug-in: turns the host's plugin_main calls into the plug-in's three routines.
#include "api_plugin.h"

PLUGIN_EXPORT LONG plugin_main(LONG action, void* p1, void* p2, void*)
{
  switch (action)
  {
    case PLUGIN_INIT_SYS: return TRUE;
    case PLUGIN_MESSAGE: return PluginMessage((LONG)(intptr_t)p1, p2) ? TRUE : FALSE;
    case PLUGIN_INIT: return PluginStart() ? TRUE : FALSE;
    case PLUGIN_END: PluginEnd(); return TRUE;
    default: return FALSE;
  }
}
