// The host side of values: the registry of custom data types by ID.
#pragma once
#include "api_gedata.h"

namespace host
{
namespace values
{
typedef CustomDataType* (*CustomDataCreator)();
// Makes a custom type creatable by ID (for defaults and scene files); a second registration of an ID is refused.
Bool RegisterCustomDataType(LONG id, CustomDataCreator create);
// A fresh value of a registered type, or null.
CustomDataType* CreateCustomData(LONG id);
Bool IsCustomDataTypeRegistered(LONG id);
} // namespace values
} // namespace host
