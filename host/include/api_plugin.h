// The entry protocol between the host and a plug-in library.
#pragma once
#include "ge_types.h"

// Actions of plugin_main.
enum
{
  PLUGIN_INIT_SYS = 1, // system init: the plug-in may set up its globals
  PLUGIN_MESSAGE = 6,  // a plug-in message: p1 is the message ID, p2 its data
  PLUGIN_INIT = 2,     // start: the plug-in registers everything
  PLUGIN_END = 3,      // end: the plug-in releases what it keeps
};

// Plug-in messages the host sends.
enum
{
  PLUGIN_INIT_SYS_MESSAGE = 1, // system init: load the string resource
  PLUGIN_ENDACTIVITY = 1001,   // end of activity
};

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
typedef LONG (*PluginMainFunction)(LONG action, void* p1, void* p2, void* p3);

// What every plug-in defines; the framework's plugin_main calls them.
Bool PluginStart();
void PluginEnd();
Bool PluginMessage(LONG id, void* data);
