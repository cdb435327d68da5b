// Description resource files: res/description/<name>.json, the parameters of one node type in order.
#include <algorithm>
#include <cmath>

#include "api_description.h"
#include "files/json_file.h"
#include "host_panel.h"
#include "resources/library_resources.h"

namespace host
{
namespace resources
{
namespace
{
using host::files::FormatError;
using host::files::Place;

// Each row pairs a JSON type name with the dtype stored in the entry's DescLevel and the type of
// the value it holds. bool, color and the three valueless types have a dtype that differs from
// their value type, so the checks below compare dtype to tell bool from long and color from
// vector.
struct TypeInfo
{
  const char* name;
  LONG dtype;
  LONG valueType; // DA_ type of the value; DA_NIL for entries without a value
};

// ReadType searches this table by name and DescriptionTypeName by dtype, and each returns the
// first matching row.
const TypeInfo kTypes[] = {
  {"group", DTYPE_GROUP, DA_NIL},
  {"separator", DTYPE_SEPARATOR, DA_NIL},
  {"button", DTYPE_BUTTON, DA_NIL},
  {"bool", DTYPE_BOOL, DA_LONG},
  {"long", DA_LONG, DA_LONG},
  {"real", DA_REAL, DA_REAL},
  {"vector", DA_VECTOR, DA_VECTOR},
  {"color", DTYPE_COLOR, DA_VECTOR},
  {"string", DA_STRING, DA_STRING},
  {"filename", DA_FILENAME, DA_FILENAME},
  {"time", DA_TIME, DA_TIME},
  {"link", DA_ALIASLINK, DA_ALIASLINK},
  {"spline", CUSTOMDATATYPE_SPLINE, CUSTOMDATATYPE_SPLINE},
  {"inexclude", CUSTOMDATATYPE_INEXCLUDE_LIST, CUSTOMDATATYPE_INEXCLUDE_LIST},
  {"bitmapbutton", CUSTOMDATATYPE_BITMAPBUTTON, CUSTOMDATATYPE_BITMAPBUTTON},
};

// Unit names accepted in a real or vector parameter's "unit", with the DESC_UNIT value stored for
// each; any other name is an error.
const std::pair<const char*, LONG> kUnits[] = {
  {"float", DESC_UNIT_FLOAT}, {"percent", DESC_UNIT_PERCENT}, {"degree", DESC_UNIT_DEGREE}, {"meter", DESC_UNIT_METER}};

// Exact, case-sensitive match against kTypes. The returned reference points into the static table,
// so it stays valid after the call. An unknown name throws at the "type" place.
const TypeInfo& ReadType(const nlohmann::json& value, const std::string& place)
{
  std::string name = ReadText(value, place);
  for (const TypeInfo& type : kTypes)
    if (name == type.name)
      return type;
  throw FormatError{place, "unknown parameter type \"" + name + "\""};
}

// Value types that may carry min, max and step. bool has the value type DA_LONG, so ReadRange also
// excludes it by dtype.
bool IsNumeric(LONG valueType)
{
  return valueType == DA_LONG || valueType == DA_REAL || valueType == DA_VECTOR || valueType == DA_TIME;
}

// Integer and floating JSON numbers are both accepted; a quoted number such as "1" is rejected.
Real ReadNumber(const nlohmann::json& value, const std::string& place)
{
  if (!value.is_number())
    throw FormatError{place, "expected a number"};
  return value.get<Real>();
}

// Exactly three numbers. The place of each component is extended with its index, so an error names
// the bad component.
Vector ReadVector(const nlohmann::json& value, const std::string& place)
{
  if (!value.is_array() || value.size() != 3)
    throw FormatError{place, "expected [x, y, z]"};
  return Vector(ReadNumber(value[0], Place(place, 0)), ReadNumber(value[1], Place(place, 1)),
                ReadNumber(value[2], Place(place, 2)));
}

// A bound or step: whole numbers for long parameters, reals for the others.
GeData ReadScalar(const TypeInfo& type, const nlohmann::json& value, const std::string& place)
{
  // A long's bounds and step are read as IDs, which are whole numbers; real, vector, color and
  // time bounds are reals, and a vector or time default is checked against them component by
  // component.
  if (type.valueType == DA_LONG && type.dtype != DTYPE_BOOL)
    return GeData(ReadId(value, place));
  return GeData(ReadNumber(value, place));
}

GeData ReadDefault(const TypeInfo& type, const nlohmann::json& value, const std::string& place)
{
  // The switch is on dtype rather than value type, so bool gets the true/false reader and color
  // the vector reader. Valueless types and link, spline, inexclude and bitmapbutton reach default
  // and throw, e.g. "a link parameter has no default".
  switch (type.dtype)
  {
    case DTYPE_BOOL:
      if (!value.is_boolean())
        throw FormatError{place, "expected true or false"};
      // The JSON value must be true or false, not 0 or 1. It is stored as a LONG TRUE or FALSE.
      return GeData((LONG)(value.get<bool>() ? TRUE : FALSE));
    case DA_LONG: return GeData(ReadId(value, place));
    case DA_REAL: return GeData(ReadNumber(value, place));
    case DA_VECTOR:
    case DTYPE_COLOR: return GeData(ReadVector(value, place));
    case DA_STRING: return GeData(String(ReadText(value, place)));
    case DA_FILENAME: return GeData(Filename(String(ReadText(value, place))));
    // A time default is a plain number wrapped in BaseTime.
    case DA_TIME: return GeData(BaseTime(ReadNumber(value, place)));
    default: throw FormatError{place, std::string("a ") + type.name + " parameter has no default"};
  }
}

// Whether a default lies within [min, max] (vectors component by component).
bool WithinRange(const GeData& value, const GeData* min, const GeData* max)
{
  // A missing bound does not constrain. The test is written as "not below min, not above max", so
  // a value equal to a bound passes. Example: with min 0 and max 1, (0, 0.5, 1) passes, while (0,
  // 0, 1.1) fails on z.
  auto within = [&](Real v) { return !(min && v < min->GetReal()) && !(max && v > max->GetReal()); };
  if (value.GetType() == DA_VECTOR)
    return within(value.GetVector().x) && within(value.GetVector().y) && within(value.GetVector().z);
  if (value.GetType() == DA_TIME)
    return within(value.GetTime().Get());
  // Long and real defaults are compared through GetReal. Strings and other types without a range
  // pass, because both bound pointers are null.
  return within(value.GetReal());
}

// Appends entries to the caller's vector in document order, each group before its members. The
// same vector also serves the duplicate-ID check, so IDs must be unique across all nesting levels.
struct Reader
{
  std::vector<std::unique_ptr<DescEntry>>& entries;

  // group is the DescID of the enclosing group, and is empty at top level. Each element's place
  // gets its index, so errors point at the right item.
  void ReadList(const nlohmann::json& list, const std::string& place, const DescID& group)
  {
    if (!list.is_array())
      throw FormatError{place, "expected a list of parameters"};
    for (size_t i = 0; i < list.size(); ++i)
      ReadParameter(list[i], Place(place, i), group);
  }

  // One parameter in stages: identity, names, range, presentation, default; then a group's members.
  void ReadParameter(const nlohmann::json& p, const std::string& place, const DescID& group)
  {
    // Unknown keys are rejected before anything else is read, so a misspelled key fails instead of
    // being ignored.
    CheckKeys(p, place,
              {"id", "type", "name", "short", "default", "min", "max", "step", "unit", "cycle", "accept", "hide",
               "disabled", "parameters"});
    const TypeInfo& type = ReadIdentity(p, place);
    std::unique_ptr<DescEntry> entry(new DescEntry());
    // The ID was already validated by ReadIdentity; it is read again here to build a one-level
    // DescID carrying the type's dtype.
    entry->id = DescID(DescLevel(ReadId(p["id"], Place(place, "id")), type.dtype, 0));
    entry->group = group;
    BaseContainer& bc = entry->bc;
    ReadNames(p, place, bc);
    ReadRange(p, place, type, bc);
    ReadUnit(p, place, type, bc);
    ReadCycle(p, place, type, bc);
    ReadAccept(p, place, type, bc);
    ReadFlags(p, place, bc);
    // The default is read after ReadRange, because its check uses the DESC_MIN and DESC_MAX stored
    // there.
    ReadDefaultValue(p, place, type, bc);
    if (p.contains("parameters") && type.dtype != DTYPE_GROUP)
      throw FormatError{Place(place, "parameters"), "only a group holds parameters"};

    // The ID is copied before the move, since entry is empty after push_back.
    DescID ownId = entry->id;
    // The group goes in before its members. The members' duplicate check therefore sees the
    // group's ID, and the entries keep parent-before-child order.
    entries.push_back(std::move(entry));
    if (p.contains("parameters"))
      ReadList(p["parameters"], Place(place, "parameters"), ownId);
  }

  // The ID, unique within the description, and the type.
  const TypeInfo& ReadIdentity(const nlohmann::json& p, const std::string& place)
  {
    if (!p.contains("id") || !p.contains("type"))
      throw FormatError{place, "a parameter needs an \"id\" and a \"type\""};
    LONG id = ReadId(p["id"], Place(place, "id"));
    // Only the first-level ID is compared, against every entry read so far in any group; the
    // current entry is not in the list yet. Example: a group 1000 and a nested parameter 1000
    // fail.
    for (const auto& other : entries)
      if (other->id[0].id == id)
        throw FormatError{Place(place, "id"), "the parameter ID " + std::to_string(id) + " is used twice"};
    return ReadType(p["type"], Place(place, "type"));
  }

  // Both names are optional; without "name", DESC_NAME is not set.
  static void ReadNames(const nlohmann::json& p, const std::string& place, BaseContainer& bc)
  {
    if (p.contains("name"))
      bc.SetString(DESC_NAME, String(ReadText(p["name"], Place(place, "name"))));
    if (p.contains("short"))
      bc.SetString(DESC_SHORT_NAME, String(ReadText(p["short"], Place(place, "short"))));
  }

  // Minimum, maximum and step, for numeric parameters only.
  static void ReadRange(const nlohmann::json& p, const std::string& place, const TypeInfo& type, BaseContainer& bc)
  {
    // Example: a "bool" with "min" throws "a bool parameter has no min", even though its value
    // type is numeric.
    const bool numeric = IsNumeric(type.valueType) && type.dtype != DTYPE_BOOL;
    for (const char* key : {"min", "max", "step"})
      if (p.contains(key) && !numeric)
        throw FormatError{Place(place, key), std::string("a ") + type.name + " parameter has no " + key};
    if (p.contains("min"))
      bc.SetData(DESC_MIN, ReadScalar(type, p["min"], Place(place, "min")));
    if (p.contains("max"))
      bc.SetData(DESC_MAX, ReadScalar(type, p["max"], Place(place, "max")));
    if (p.contains("step"))
      bc.SetData(DESC_STEP, ReadScalar(type, p["step"], Place(place, "step")));
    // Both bounds are compared as reals. Equal bounds are allowed; min 5 with max 2 fails.
    if (bc.HasEntry(DESC_MIN) && bc.HasEntry(DESC_MAX) && bc.GetReal(DESC_MIN) > bc.GetReal(DESC_MAX))
      throw FormatError{Place(place, "max"), "the maximum is below the minimum"};
  }

  static void ReadUnit(const nlohmann::json& p, const std::string& place, const TypeInfo& type, BaseContainer& bc)
  {
    if (!p.contains("unit"))
      return;
    // Only the real and vector dtypes qualify. Color (dtype DTYPE_COLOR) and long are refused even
    // though their values are numeric.
    if (type.dtype != DA_REAL && type.dtype != DA_VECTOR)
      throw FormatError{Place(place, "unit"), "only real and vector parameters have a unit"};
    std::string unit = ReadText(p["unit"], Place(place, "unit"));
    auto it = std::find_if(std::begin(kUnits), std::end(kUnits),
                           [&](const std::pair<const char*, LONG>& u) { return unit == u.first; });
    if (it == std::end(kUnits))
      throw FormatError{Place(place, "unit"), "unknown unit \"" + unit + "\""};
    bc.SetLong(DESC_UNIT, it->second);
  }

  static void ReadCycle(const nlohmann::json& p, const std::string& place, const TypeInfo& type, BaseContainer& bc)
  {
    if (!p.contains("cycle"))
      return;
    // Only the long dtype qualifies, not bool. Each [value, "label"] pair becomes a string keyed
    // by its value, so a repeated value keeps the last label.
    if (type.dtype != DA_LONG)
      throw FormatError{Place(place, "cycle"), "only a long parameter has a cycle"};
    BaseContainer cycle;
    for (const auto& e : ReadEntries(p["cycle"], Place(place, "cycle")))
      cycle.SetString(e.first, String(e.second));
    bc.SetContainer(DESC_CYCLE, cycle);
  }

  static void ReadAccept(const nlohmann::json& p, const std::string& place, const TypeInfo& type, BaseContainer& bc)
  {
    if (!p.contains("accept"))
      return;
    // Only link and inexclude parameters accept this key.
    if (type.dtype != DA_ALIASLINK && type.dtype != CUSTOMDATATYPE_INEXCLUDE_LIST)
      throw FormatError{Place(place, "accept"), "only link and inexclude parameters accept types"};
    const nlohmann::json& list = p["accept"];
    if (!list.is_array())
      throw FormatError{Place(place, "accept"), "expected a list of type numbers"};
    BaseContainer accept;
    for (size_t i = 0; i < list.size(); ++i)
      accept.SetLong(ReadId(list[i], Place(Place(place, "accept"), i)), TRUE);
    bc.SetContainer(DESC_ACCEPT, accept);
  }

  static void ReadFlags(const nlohmann::json& p, const std::string& place, BaseContainer& bc)
  {
    // "hide" and "disabled" must be JSON booleans. When a key is absent, its flag is not set at
    // all.
    for (auto flag : {std::make_pair("hide", (LONG)DESC_HIDE), std::make_pair("disabled", (LONG)DESC_DISABLED)})
      if (p.contains(flag.first))
      {
        if (!p[flag.first].is_boolean())
          throw FormatError{Place(place, flag.first), "expected true or false"};
        bc.SetBool(flag.second, p[flag.first].get<bool>() ? TRUE : FALSE);
      }
  }

  // The default, which must lie within the range read before it.
  static void ReadDefaultValue(const nlohmann::json& p, const std::string& place, const TypeInfo& type,
                               BaseContainer& bc)
  {
    if (!p.contains("default"))
      return;
    GeData value = ReadDefault(type, p["default"], Place(place, "default"));
    // GetDataPointer gives null for an absent bound, which WithinRange treats as no limit.
    if (!WithinRange(value, bc.GetDataPointer(DESC_MIN), bc.GetDataPointer(DESC_MAX)))
      throw FormatError{Place(place, "default"), "the default lies outside [min, max]"};
    bc.SetData(DESC_DEFAULT, value);
  }
};
} // namespace

// Reverse lookup for display. A dtype missing from kTypes gives nullptr, so callers must check for
// it.
const char* DescriptionTypeName(LONG dtype)
{
  for (const TypeInfo& type : kTypes)
    if (type.dtype == dtype)
      return type.name;
  return nullptr;
}

// The file is parsed into a local vector, and the caller's entries are replaced only on success. A
// failed read leaves them unchanged and reports through error.
bool ReadDescriptionFile(const std::string& path, std::vector<std::unique_ptr<DescEntry>>& entries, Error* error)
{
  nlohmann::json document;
  if (!host::files::ReadJsonFile(path, document, error))
    return false;
  std::vector<std::unique_ptr<DescEntry>> read;
  bool ok = host::files::ReadChecked(path, error, [&] {
    // The top level allows only "parameters". Its list is read at place "/parameters" with an
    // empty DescID as the group.
    CheckKeys(document, "", {"parameters"});
    if (!document.contains("parameters"))
      throw FormatError{"", "a description needs \"parameters\""};
    Reader{read}.ReadList(document["parameters"], "/parameters", DescID());
  });
  // swap hands the new entries to the caller; the old ones end up in read and are destroyed on
  // return.
  if (ok)
    entries.swap(read);
  return ok;
}
} // namespace resources
} // namespace host
