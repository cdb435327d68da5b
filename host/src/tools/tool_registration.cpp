// RegisterToolPlugin: a tool's registration, with the description resource of a described tool.
#include "api_basebitmap.h"
#include "api_tooldata.h"
#include "plugins/registration.h"
#include "host_registry.h"

Bool RegisterToolPlugin(LONG id, const String& str, LONG info, BaseBitmap* icon, const String& help, ToolData* dat)
{
  host::plugins::Registration reg = host::plugins::Make(id, host::plugins::Kind::Tool, str, info);
  reg.help = help;
  reg.instance = dat;
  reg.iconBitmap = icon;
  // A described tool's settings are shown through its description resource, registered under its ID.
  if (DescriptionToolData* described = dynamic_cast<DescriptionToolData*>(dat))
    reg.description = described->GetResourceSymbol();
  if (!dat)
  {
    BaseBitmap::Free(reg.iconBitmap);
    return FALSE;
  }
  return host::plugins::Add(reg);
}
