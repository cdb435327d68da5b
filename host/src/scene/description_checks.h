// A scene's stored values checked against the description of the node that holds them.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "host_error.h"
#include "host_panel.h"
#include "scene/scene_json.h"
#include "scene/warning_list.h"

namespace host
{
namespace scene
{
// The IDs a container holds: taken before a node's scene entries are merged, they are the entries its Init
// stored, which a written scene holds without its description naming them.
std::set<LONG> EntryIds(const BaseContainer& bc);

// What a value given for a parameter became when brought to the type the parameter holds.
enum class ParameterValue
{
  Kept,        // it had the type (or the parameter holds no value: a group, a button)
  Converted,   // a number of another kind, converted
  RefusedType, // a type that is not converted (a vector or string for a real, a link for a long)
  RefusedValue // a boolean other than 0 or 1
};

// Brings value to the type the parameter holds: numbers (long, llong, real) convert to one another, a real to its
// whole part as the node would read it and a number beyond the type to the nearest value the type holds; a
// boolean takes only 0 and 1. text is the warning of a conversion or the reason of a refusal, each naming the
// parameter. The range is not applied here.
ParameterValue ToParameterType(const host::resources::ParameterInfo& parameter, GeData& value, std::string& text);

// Every value of the container whose ID is one of the parameters, brought to its type as ToParameterType does,
// without warnings (as an edit in a panel). False at the first value that cannot be taken, with its ID in *refused
// (when given) and the reason in *reason.
bool ToParameterTypes(const std::vector<host::resources::ParameterInfo>& parameters, BaseContainer& values,
                      LONG* refused, std::string* reason);

// A tool's settings from a scene's action, checked against the tool's registered description as a node's values
// are: each converted to its parameter's type (a value that cannot be taken, or a menu value that is not one of the
// choices, throws a FormatError at its entry), then brought within its range. Tools without a description are
// left alone.
void CheckToolSettings(LONG tool, const Json& entries, const std::string& place, BaseContainer& settings);

// A node's "data" entries from a scene file merged into its container and checked as every node's are, object,
// tag, material, shader or post effect: a value that is not finite is refused (FormatError); then the entries are
// checked against the node's description: an entry whose ID the description does not name (and neither Init stored
// nor another description of the node's plug-in names) is warned about with the node's parameters listed; a value
// of another type than its parameter's is converted with a warning (ToParameterType), one that cannot be taken is
// refused at the entry's type or value; stored values outside their ranges are brought within them, and angles far
// beyond a turn are warned about with their value in degrees. Each warning names the file path and the entry's
// place. A stop requested meanwhile throws (kReadingStopped). Returns the description's parameters (empty for a node
// without one), which CheckMenuValues takes once the node has read its data.
std::vector<host::resources::ParameterInfo> MergeCheckedEntries(BaseList2D* node, const Json& entries,
                                                                const std::string& place, const LinkReader& links,
                                                                const std::string& path, WarningList& warnings);

// After the node has read its data: a menu parameter stored by the scene holds one of its choices; otherwise
// throws a FormatError at the entry's value listing the choices.
void CheckMenuValues(BaseList2D* node, const std::vector<host::resources::ParameterInfo>& parameters,
                     const Json& entries, const std::string& place);
} // namespace scene
} // namespace host
