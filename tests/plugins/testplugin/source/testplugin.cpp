// The test plug-in: reports every entry call on the debug output as "<name>: <call>".
// TESTPLUGIN_FAIL="<name>:<call>" makes that call of that copy answer FALSE (call: message1, start).
#include <cstdlib>
#include <cstring>
#include <string>

#include "c4d.h"
#include "c4d_output.h"

namespace
{
bool ShouldFail(const char* call)
{
  const char* fail = std::getenv("TESTPLUGIN_FAIL");
  return fail && std::string(fail) == std::string(TESTPLUGIN_NAME) + ":" + call;
}
} // namespace

Bool PluginStart()
{
  GeDebugOut("%s: start", TESTPLUGIN_NAME);
  return ShouldFail("start") ? FALSE : TRUE;
}

void PluginEnd() { GeDebugOut("%s: end", TESTPLUGIN_NAME); }

Bool PluginMessage(LONG id, void*)
{
  GeDebugOut("%s: message %d", TESTPLUGIN_NAME, (int)id);
  switch (id)
  {
    case C4DPL_INIT_SYS_MESSAGE:
      return ShouldFail("message1") ? FALSE : TRUE;
    case C4DPL_ENDACTIVITY:
      return TRUE;
    default:
      return FALSE;
  }
}
