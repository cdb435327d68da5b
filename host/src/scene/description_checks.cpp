// A scene's stored values checked against the description of the node that holds them: unknown IDs, types
// and menu choices, each message naming the parameter.
#include "scene/description_checks.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "api_registry.h"
#include "host_stop.h"
#include "host_registry.h"
#include "host_nodes.h"

namespace host
{
namespace scene
{
namespace
{
using host::resources::NumberText;
using host::resources::ParameterInfo;
using host::resources::ParameterLabel;
using host::resources::ValueText;

// Angles beyond four turns: a spiral of a few turns stays quiet, while 30 degrees or more written as degrees warns.
const Real kMaxPlainAngle = 4.0 * 2.0 * pi;

const char* TypeWord(LONG type)
{
  switch (type)
  {
    case DA_LONG: return "long";
    case DA_LLONG: return "llong";
    case DA_REAL: return "real";
    case DA_TIME: return "time";
    case DA_VECTOR: return "vector";
    case DA_MATRIX: return "matrix";
    case DA_STRING: return "string";
    case DA_FILENAME: return "filename";
    case DA_CONTAINER: return "container";
    case DA_ALIASLINK: return "link";
    default: return "custom";
  }
}

// The index of the last entry of each ID (the one that stays in the container), found in one pass: a node may be
// given any number of entries.
std::map<LONG, size_t> LastEntries(const Json& entries)
{
  std::map<LONG, size_t> last;
  for (size_t i = 0; i < entries.size(); ++i)
    last[entries[i]["id"].get<LONG>()] = i;
  return last;
}

// The place of the entry that gave the ID's value, or empty when the scene gave none.
std::string GivenPlace(const std::map<LONG, size_t>& last, LONG id, const std::string& place)
{
  auto it = last.find(id);
  return it == last.end() ? "" : Place(place, it->second);
}

std::string NodeName(BaseList2D* node)
{
  const host::plugins::Registration* registration = host::plugins::Find(node->GetType());
  return registration ? registration->name.Std() : "type " + std::to_string(node->GetType());
}

// "1000 Strength, 2000 Iterations": the parameters that hold values.
std::string ParameterList(const std::vector<ParameterInfo>& parameters)
{
  std::string list;
  for (const ParameterInfo& p : parameters)
    if (host::resources::ValueTypeOfParameter(p.dtype) != DA_NIL)
      list += (list.empty() ? "" : ", ") + std::to_string(p.id) + " " + p.name;
  return list;
}

// The IDs that the other descriptions of the node's plug-in name: a node may keep such entries (a tag that copies
// its generator's settings), and a scene written from it holds them.
std::set<LONG> IdsOfItsPlugin(BaseList2D* node)
{
  std::set<LONG> ids;
  const host::plugins::Registration* own = host::plugins::Find(node->GetType());
  if (!own)
    return ids;
  std::vector<ParameterInfo> other;
  for (const host::plugins::Registration& r : host::plugins::All())
    if (r.library == own->library && r.id != own->id && !r.description.Std().empty() &&
        host::resources::RegisteredParameters(r.id, other))
      for (const ParameterInfo& p : other)
        ids.insert(p.id);
  return ids;
}

std::string UnknownIdText(BaseList2D* node, const std::vector<ParameterInfo>& parameters, LONG id)
{
  return "parameter " + std::to_string(id) + " is not one of the parameters of " + NodeName(node) +
         ", which does not read it; its parameters are " + ParameterList(parameters) + " (plughost describe " +
         std::to_string(node->GetType()) + " lists them)";
}

bool IsNumber(LONG type)
{
  return type == DA_LONG || type == DA_LLONG || type == DA_REAL;
}

// "a long", "an llong", "a custom value of type 1009290": the type's word with its article.
std::string WithArticle(LONG type)
{
  if (type >= DA_CUSTOMDATATYPE)
    return "a custom value of type " + std::to_string(type);
  return std::string(type == DA_LLONG ? "an " : "a ") + TypeWord(type);
}

// A number as the type the parameter holds: a real by its whole part (so results do not change), a number beyond
// the type by the nearest value it holds.
GeData NumberAs(LONG type, const GeData& value)
{
  switch (type)
  {
    case DA_LONG: return GeData(value.GetLong());
    case DA_LLONG: return GeData(value.GetLLong());
    default: return GeData(value.GetReal());
  }
}
} // namespace

ParameterValue ToParameterType(const ParameterInfo& parameter, GeData& value, std::string& text)
{
  LONG expected = host::resources::ValueTypeOfParameter(parameter.dtype);
  std::string label = ParameterLabel(parameter.id, parameter.name);
  ParameterValue result = ParameterValue::Kept;
  if (expected == DA_NIL || value.GetType() == expected)
    text.clear();
  else if (IsNumber(value.GetType()) && IsNumber(expected))
  {
    GeData converted = NumberAs(expected, value);
    std::string what = parameter.dtype == DTYPE_BOOL ? "a long (booleans are long 0 or 1)" : WithArticle(expected);
    text = label + " is " + what + ": the " + TypeWord(value.GetType()) + " " + ValueText(value) + " is taken as " +
           (expected == DA_REAL ? "a real" : ValueText(converted));
    value = converted;
    result = ParameterValue::Converted;
  }
  else
  {
    text = label + " holds " + WithArticle(expected) + ", and " + WithArticle(value.GetType()) +
           " cannot be converted to one";
    return ParameterValue::RefusedType;
  }
  // A boolean is a menu of two choices: a number beyond them is refused as a menu's would be, since a clamp would
  // turn -1, which the node reads as on, into off.
  if (parameter.dtype == DTYPE_BOOL && value.GetLong() != 0 && value.GetLong() != 1)
  {
    text = label + " is a boolean, long 0 (off) or 1 (on): " + ValueText(value) + " is neither";
    return ParameterValue::RefusedValue;
  }
  return result;
}

bool ToParameterTypes(const std::vector<ParameterInfo>& parameters, BaseContainer& values, LONG* refused,
                      std::string* reason)
{
  for (LONG i = 0; values.GetIndexId(i) != NOTOK; ++i)
  {
    const ParameterInfo* parameter = host::resources::FindParameter(parameters, values.GetIndexId(i));
    if (!parameter)
      continue;
    GeData value = *values.GetIndexData(i);
    std::string text;
    ParameterValue result = ToParameterType(*parameter, value, text);
    if (result == ParameterValue::RefusedType || result == ParameterValue::RefusedValue)
    {
      if (refused)
        *refused = parameter->id;
      *reason = text;
      return false;
    }
    if (result == ParameterValue::Converted)
      values.SetData(parameter->id, value);
  }
  return true;
}

namespace
{
// What a node's entries are checked with: the description's parameters, the place of each ID's entry, and where
// warnings go.
struct EntryCheck
{
  BaseList2D* node;
  const std::vector<ParameterInfo>& parameters;
  std::map<LONG, size_t> last;
  const std::string& place;
  const std::string& path;
  WarningList& warnings;

  void Warn(WarningKind kind, const std::string& at, const std::string& reason)
  {
    warnings.Add(kind, Error{path, at, reason});
  }
};

// An entry whose ID the description does not name (and neither Init stored nor another description of the node's
// plug-in names) is warned about with the node's parameters listed; a value of another type than its parameter's
// is converted with a warning (ToParameterType), and one that cannot be taken throws at the entry's type or value.
void CheckEntriesAgainstDescription(EntryCheck& check, const std::set<LONG>& initIds)
{
  BaseContainer& bc = *check.node->GetDataInstance();
  std::unique_ptr<std::set<LONG>> idsOfItsPlugin; // looked up at the first unknown ID
  // In the file's order, so the warnings follow it.
  std::vector<std::pair<size_t, LONG>> given;
  for (const auto& entry : check.last)
    given.push_back({entry.second, entry.first});
  std::sort(given.begin(), given.end());
  for (const auto& entry : given)
  {
    if (host::StopRequested())
      throw FormatError{check.place, host::files::kReadingStopped};
    LONG id = entry.second;
    std::string at = Place(check.place, entry.first);
    const ParameterInfo* parameter = host::resources::FindParameter(check.parameters, id);
    if (!parameter)
    {
      if (!idsOfItsPlugin)
        idsOfItsPlugin.reset(new std::set<LONG>(IdsOfItsPlugin(check.node)));
      if (!initIds.count(id) && !idsOfItsPlugin->count(id))
        check.Warn(WarningKind::UnknownId, Place(at, "id"), UnknownIdText(check.node, check.parameters, id));
      continue;
    }
    const GeData* stored = bc.GetDataPointer(id);
    if (!stored)
      continue;
    GeData value = *stored;
    std::string text;
    switch (ToParameterType(*parameter, value, text))
    {
      case ParameterValue::Kept: break;
      case ParameterValue::Converted:
        bc.SetData(id, value);
        check.Warn(WarningKind::Conversion, Place(at, "value"), text);
        break;
      case ParameterValue::RefusedType: throw FormatError{Place(at, "type"), text};
      case ParameterValue::RefusedValue: throw FormatError{Place(at, "value"), text};
    }
  }
}

// Stored values outside their parameters' ranges are brought within them, with a warning at their place.
void ClampStoredValues(EntryCheck& check)
{
  std::vector<host::resources::ClampedValue> clamped =
    host::resources::ClampToDescription(check.node, check.parameters);
  for (const host::resources::ClampedValue& c : clamped)
  {
    std::string at = GivenPlace(check.last, c.id, check.place);
    check.Warn(WarningKind::Clamp, at.empty() ? check.place : Place(at, "value"), host::resources::DescribeClamp(c));
  }
}

// Angles are stored in radians: one far beyond a turn was most likely meant in degrees, and the warning says what
// the node takes it for and what to write instead.
void WarnOfAnglesInDegrees(EntryCheck& check)
{
  const BaseContainer& bc = *check.node->GetDataInstance();
  for (const ParameterInfo& parameter : check.parameters)
  {
    const GeData* value = bc.GetDataPointer(parameter.id);
    std::string at = GivenPlace(check.last, parameter.id, check.place);
    if (!value || value->GetType() != DA_REAL || at.empty() ||
        parameter.description.GetLong(DESC_UNIT) != DESC_UNIT_DEGREE || std::fabs(value->GetReal()) <= kMaxPlainAngle)
      continue;
    Real radians = value->GetReal();
    check.Warn(WarningKind::Angle, Place(at, "value"),
               ParameterLabel(parameter.id, parameter.name) + " is an angle in radians: " + ValueText(*value) + " is " +
                 NumberText(std::round(Deg(radians) * 10.0) / 10.0) + " degrees, " +
                 NumberText(std::round(radians / (2.0 * pi) * 10.0) / 10.0) + " turns; for " + ValueText(*value) +
                 " degrees write " + NumberText(Rad(radians)));
  }
}
} // namespace

std::vector<ParameterInfo> MergeCheckedEntries(BaseList2D* node, const Json& entries, const std::string& place,
                                               const LinkReader& links, const std::string& path, WarningList& warnings)
{
  std::set<LONG> initIds = EntryIds(*node->GetDataInstance());
  std::vector<ParameterInfo> initial;
  host::resources::NodeParameters(node, initial);
  MergeContainerFromJson(entries, place, links, *node->GetDataInstance());
  // A plug-in may refuse its description for a value it cannot show (a menu's unknown choice): the values are then
  // checked against the description it gave before, which lists the choices. A node whose plug-in gives no
  // description is read as before, unchecked.
  std::vector<ParameterInfo> parameters;
  if (!host::resources::NodeParameters(node, parameters))
    parameters = initial;
  RefuseNonFiniteParameters(node, parameters, entries, place);
  EntryCheck check{node, parameters, LastEntries(entries), place, path, warnings};
  if (!parameters.empty())
    CheckEntriesAgainstDescription(check, initIds);
  ClampStoredValues(check);
  WarnOfAnglesInDegrees(check);
  return parameters;
}

std::set<LONG> EntryIds(const BaseContainer& bc)
{
  std::set<LONG> ids;
  for (LONG i = 0; bc.GetIndexId(i) != NOTOK; ++i)
    ids.insert(bc.GetIndexId(i));
  return ids;
}

namespace
{
// A menu parameter the entries gave holds one of its choices; otherwise throws at the entry's value.
void CheckMenuChoices(const BaseContainer& bc, const std::vector<ParameterInfo>& parameters, const Json& entries,
                      const std::string& place)
{
  std::map<LONG, size_t> last = LastEntries(entries);
  for (const ParameterInfo& parameter : parameters)
  {
    const BaseContainer* cycle = parameter.description.GetContainerInstance(DESC_CYCLE);
    const GeData* value = bc.GetDataPointer(parameter.id);
    if (!cycle || !value || value->GetType() != DA_LONG || cycle->HasEntry(value->GetLong()))
      continue;
    std::string at = GivenPlace(last, parameter.id, place);
    if (at.empty())
      continue; // not a value the scene gave
    std::string choices;
    for (LONG i = 0; cycle->GetIndexId(i) != NOTOK; ++i)
      choices += (i ? ", " : "") + std::to_string(cycle->GetIndexId(i)) + " \"" +
                 cycle->GetString(cycle->GetIndexId(i)).Std() + "\"";
    throw FormatError{Place(at, "value"), ParameterLabel(parameter.id, parameter.name) + ": " +
                                            std::to_string(value->GetLong()) +
                                            " is not one of its choices: " + choices};
  }
}
} // namespace

void CheckMenuValues(BaseList2D* node, const std::vector<ParameterInfo>& parameters, const Json& entries,
                     const std::string& place)
{
  CheckMenuChoices(*node->GetDataInstance(), parameters, entries, place);
}

void CheckToolSettings(LONG tool, const Json& entries, const std::string& place, BaseContainer& settings)
{
  std::vector<ParameterInfo> parameters;
  if (!host::resources::RegisteredParameters(tool, parameters))
    return;
  LONG refused = 0;
  std::string reason;
  if (!ToParameterTypes(parameters, settings, &refused, &reason))
  {
    std::string at = GivenPlace(LastEntries(entries), refused, place);
    const GeData* value = settings.GetDataPointer(refused);
    LONG expected = host::resources::ValueTypeOfParameter(host::resources::FindParameter(parameters, refused)->dtype);
    throw FormatError{Place(at, value && IsNumber(value->GetType()) && IsNumber(expected) ? "value" : "type"), reason};
  }
  CheckMenuChoices(settings, parameters, entries, place);
  host::resources::ClampToParameters(settings, parameters);
}
} // namespace scene
} // namespace host
