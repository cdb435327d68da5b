// Routines of the test plug-in that tests call straight from their own code, outside any plugin_main call:
// the plug-in hands them out on the message below. None leaves a return address in the plug-in when it
// reaches the host.
#pragma once
#include "api.h"

enum
{
  TESTPLUGIN_MSG_CALLS = 1999100, // data: TestPluginCalls*, filled by the plug-in
};

struct TestPluginCalls
{
  // Plug-in routines that end in a tail call to the host.
  Bool (*initResource)();                        // resource.Init()
  Bool (*loadDialog)(GeDialog* dialog, LONG id); // dialog->LoadDialogResource(id, ...)
  // The interface's own routines, as the plug-in takes their address.
  String (*loadString)(LONG id);
  String (GeResource::*resourceString)(LONG id);
  Filename (*pluginPath)();
};
