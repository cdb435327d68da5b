// Registration of plug-in classes with the host, and the host's record of every registration.
#pragma once
#include <string>
#include <vector>
#include "ge_string.h"
#include "api_nodedata.h"

class BaseBitmap;
class ToolData;

// Every registration records all its arguments. Two registrations of one ID are refused. The host takes
// ownership of a command's or tool's instance, also when the registration is refused.
Bool RegisterObjectPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description,
                          const String& icon, LONG disklevel);
Bool RegisterTagPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description,
                       const String& icon, LONG disklevel);
Bool RegisterShaderPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description,
                          LONG disklevel);
Bool RegisterMaterialPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description,
                            LONG disklevel);
Bool RegisterVideoPostPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description,
                             LONG disklevel, LONG priority);
// The host owns the icon bitmap (may be null) from the call on, also when the registration is refused; a null
// tool is refused.
Bool RegisterToolPlugin(LONG id, const String& str, LONG info, BaseBitmap* icon, const String& help, ToolData* dat);
Bool RegisterCommandPlugin(LONG id, const String& str, LONG info, const String& icon, const String& help,
                           BaseData* dat);
Bool RegisterFalloffPlugin(LONG id, const String& str, LONG info, DataAllocator* g, const String& description);
Bool RegisterDescription(LONG id, const String& description);
