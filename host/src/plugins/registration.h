// Adding registrations to the registry, for the registration functions of areas above the plug-ins (tools).
#pragma once
#include "host_registry.h"

namespace host
{
namespace plugins
{
// A registration by the calling library (the innermost library scope), with its common fields.
Registration Make(LONG id, Kind kind, const String& name, LONG info);
// Records reg; a refused registration (a taken ID, or one refused on request) says why, frees its instance and
// icon, and answers FALSE.
Bool Add(Registration reg);
} // namespace plugins
} // namespace host
