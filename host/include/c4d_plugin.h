// The entry protocol between the host and a plug-in library.
#pragma once
#include "ge_types.h"

// Actions of c4d_main.
enum
{
  C4DPL_INIT_SYS = 1, // system init: the plug-in may set up its globals
  C4DPL_MESSAGE = 6,  // a plug-in message: p1 is the message ID, p2 its data
  C4DPL_INIT = 2,     // start: the plug-in registers everything
  C4DPL_END = 3,      // end: the plug-in releases what it keeps
};

// Plug-in messages the host sends.
enum
{
  C4DPL_INIT_SYS_MESSAGE = 1, // system init: load the string resource
  C4DPL_ENDACTIVITY = 1001,   // end of activity
};

#define C4D_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
typedef LONG (*C4DMainFunction)(LONG action, void* p1, void* p2, void* p3);

// What every plug-in defines; the framework's c4d_main calls them.
Bool PluginStart();
void PluginEnd();
Bool PluginMessage(LONG id, void* data);
