// Names of the built-in node types in scene files; other types are written as their numbers.
#pragma once
#include <string>
#include <vector>
#include "api_baselist.h"

namespace host
{
namespace scene
{
// The type number of a built-in object or tag name, or 0.
LONG ObjectTypeOfName(const std::string& name);
LONG TagTypeOfName(const std::string& name);
// The standard material is "material"; plug-in materials and shaders are written as their numbers.
LONG MaterialTypeOfName(const std::string& name);
const char* MaterialTypeName(LONG type);
// The names a scene may give object, tag and material types, for messages.
std::vector<std::string> ObjectTypeNames();
std::vector<std::string> TagTypeNames();
std::vector<std::string> MaterialTypeNames();
// The name of a built-in object or tag type, or null.
const char* ObjectTypeName(LONG type);
const char* TagTypeName(LONG type);
// Tags that hold an object's geometry: written as the object's points, polygons, segments and tangents.
bool IsGeometryTag(LONG type);

const char* const kFormatName = "plughost-scene";
const LONG kFormatVersion = 1;
} // namespace scene
} // namespace host
