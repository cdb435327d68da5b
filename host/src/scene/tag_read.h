// Reading a tag's own data from a scene file: UVW coordinates, vertex map values, selections, subdivision weights.
#pragma once
#include <string>
#include <vector>

#include "api_basetag.h"
#include "scene/scene_json.h"

namespace host
{
namespace scene
{
// The keys of a tag's own data in a scene file, and whether a tag of the type holds one.
const std::vector<std::string>& TagDataKeys();
bool HoldsTagDataKey(LONG type, const std::string& key);

// Fills tag (inserted on its object) with the data the tag's entry gives; throws a FormatError at data the tag's
// type does not hold or at the first bad value.
void FillTag(BaseTag* tag, const Json& json, const std::string& place);
} // namespace scene
} // namespace host
