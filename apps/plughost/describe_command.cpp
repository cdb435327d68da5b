// plughost describe: every parameter of one registration, as a table or as JSON.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api.h"
#include "commands.h"
#include "host_loader.h"
#include "host_panel.h"
#include "host_registry.h"
#include "host_error.h"
#include "host_scene.h"

namespace plughost
{
namespace
{
using host::resources::NumberText;
using host::resources::ParameterInfo;
using Json = nlohmann::ordered_json;

const char* const kAngleNote = "Angles are stored, and written in scenes, in radians; the panel shows degrees.";
const char* const kPercentNote = "Percentages are stored as fractions: 1 is 100%.";
const char* const kLengthNote = "Lengths are in scene units.";
const char* const kBoolNote = "Booleans are written as long 0 (off) or 1 (on); colours as vector (r, g, b).";
const char* const kEntryNote =
  "Write a value in a node's \"data\" as {\"id\": ID, \"type\": scene type, \"value\": ...}.";

// The description of a fresh node of the type, as its panel builds it; false when none can be made.
template <class Node>
bool NodeParametersOf(LONG type, std::vector<ParameterInfo>& parameters)
{
  Node* node = Node::Alloc(type);
  if (!node)
    return false;
  bool ok = host::resources::NodeParameters(node, parameters);
  Node::Free(node);
  return ok && !parameters.empty();
}

bool NodeParametersOf(const host::plugins::Registration& r, std::vector<ParameterInfo>& parameters)
{
  switch (r.kind)
  {
    case host::plugins::Kind::Object: return NodeParametersOf<BaseObject>(r.id, parameters);
    case host::plugins::Kind::Tag: return NodeParametersOf<BaseTag>(r.id, parameters);
    case host::plugins::Kind::Shader: return NodeParametersOf<BaseShader>(r.id, parameters);
    case host::plugins::Kind::Material: return NodeParametersOf<BaseMaterial>(r.id, parameters);
    case host::plugins::Kind::VideoPost: return NodeParametersOf<BaseVideoPost>(r.id, parameters);
    default: return false;
  }
}

// A node's own description (with what its plug-in adds, such as falloff shapes and built menus), else the
// registered description resource.
bool ParametersOf(const host::plugins::Registration& r, std::vector<ParameterInfo>& parameters)
{
  if (NodeParametersOf(r, parameters))
    return true;
  parameters.clear();
  if (r.description.Std().empty())
    return true;
  return host::resources::RegisteredParameters(r.id, parameters);
}

std::string SceneType(LONG dtype)
{
  LONG type = host::resources::ValueTypeOfParameter(dtype);
  switch (type)
  {
    case DA_NIL: return "";
    case DA_LONG: return "long";
    case DA_REAL: return "real";
    case DA_TIME: return "time";
    case DA_VECTOR: return "vector";
    case DA_STRING: return "string";
    case DA_FILENAME: return "filename";
    case DA_ALIASLINK: return "link";
    case CUSTOMDATATYPE_BITMAPBUTTON: return "";
    default: return "custom " + std::to_string(type);
  }
}

LONG Unit(const ParameterInfo& p)
{
  return p.description.GetLong(DESC_UNIT, DESC_UNIT_FLOAT);
}

std::string UnitText(LONG unit)
{
  switch (unit)
  {
    case DESC_UNIT_DEGREE: return "radians";
    case DESC_UNIT_PERCENT: return "fraction";
    case DESC_UNIT_METER: return "length";
    default: return "";
  }
}

// Degrees rounded to a millionth, so that a default of 5 degrees in radians shows as 5.
Real Degrees(Real radians)
{
  return std::round(Deg(radians) * 1e6) / 1e6;
}

std::string DefaultText(const ParameterInfo& p)
{
  const GeData* value = p.description.GetDataPointer(DESC_DEFAULT);
  if (!value)
    return "";
  switch (value->GetType())
  {
    case DA_STRING: return "\"" + value->GetString().Std() + "\"";
    case DA_FILENAME: return "\"" + value->GetFilename().GetString().Std() + "\"";
    case DA_TIME: return NumberText(value->GetTime().Get()) + " s";
    case DA_REAL:
      if (Unit(p) == DESC_UNIT_DEGREE)
        return NumberText(value->GetReal()) + " (" + NumberText(Degrees(value->GetReal())) + " degrees)";
      return NumberText(value->GetReal());
    default: return host::resources::ValueText(*value);
  }
}

std::string RangeText(const ParameterInfo& p)
{
  if (p.dtype == DTYPE_BOOL)
    return "0 or 1";
  if (p.dtype == DTYPE_COLOR && !p.description.HasEntry(DESC_MIN) && !p.description.HasEntry(DESC_MAX))
    return "colour (r, g, b)";
  const bool hasMin = p.description.HasEntry(DESC_MIN), hasMax = p.description.HasEntry(DESC_MAX);
  std::string min = NumberText(p.description.GetReal(DESC_MIN)), max = NumberText(p.description.GetReal(DESC_MAX));
  std::string range = hasMin && hasMax ? min + " to " + max : hasMin ? "from " + min : hasMax ? "up to " + max : "";
  if (!range.empty() && host::resources::ValueTypeOfParameter(p.dtype) == DA_VECTOR)
    range += " each";
  return range;
}

std::string StepText(const ParameterInfo& p)
{
  return p.description.HasEntry(DESC_STEP) ? NumberText(p.description.GetReal(DESC_STEP)) : "";
}

std::vector<std::pair<LONG, std::string>> Choices(const ParameterInfo& p)
{
  std::vector<std::pair<LONG, std::string>> choices;
  if (const BaseContainer* cycle = p.description.GetContainerInstance(DESC_CYCLE))
    for (LONG i = 0; cycle->GetIndexId(i) != NOTOK; ++i)
      choices.emplace_back(cycle->GetIndexId(i), cycle->GetString(cycle->GetIndexId(i)).Std());
  return choices;
}

std::string NameText(const ParameterInfo& p)
{
  std::string name = std::string(2 * (size_t)p.depth, ' ') + p.name;
  const char* type = host::resources::DescriptionTypeName(p.dtype);
  if (p.dtype == DTYPE_GROUP || p.dtype == DTYPE_SEPARATOR || p.dtype == DTYPE_BUTTON)
    name += std::string(" (") + type + ")";
  if (p.description.GetLong(DESC_HIDE))
    name += " (hidden)";
  return name;
}

std::string Heading(const host::plugins::Registration& r)
{
  std::string heading = std::to_string(r.id) + " " + host::plugins::KindName(r.kind);
  if (!r.name.Std().empty())
    heading += " \"" + r.name.Std() + "\"";
  std::string from = r.library.empty() ? "" : "plug-in library " + r.library;
  if (!r.description.Std().empty())
    from += (from.empty() ? "" : ", ") + std::string("description \"") + r.description.Std() + "\"";
  return from.empty() ? heading : heading + " (" + from + ")";
}

// The parameter table with the notes its units call for, or the text for none.
void PrintParameters(const std::vector<ParameterInfo>& parameters, const char* noneText)
{
  if (parameters.empty())
  {
    std::printf("%s\n", noneText);
    return;
  }
  std::vector<std::vector<std::string>> rows = {
    {"ID", "name", "scene type", "default", "range or choices", "step", "unit"}};
  bool units[4] = {false, false, false, false}, flags = false;
  for (const ParameterInfo& p : parameters)
  {
    std::vector<std::pair<LONG, std::string>> choices = Choices(p);
    std::string range = choices.empty() ? RangeText(p) : std::to_string(choices[0].first) + " " + choices[0].second;
    rows.push_back(
      {std::to_string(p.id), NameText(p), SceneType(p.dtype), DefaultText(p), range, StepText(p), UnitText(Unit(p))});
    for (size_t i = 1; i < choices.size(); ++i)
      rows.push_back({"", "", "", "", std::to_string(choices[i].first) + " " + choices[i].second, "", ""});
    if (Unit(p) >= 0 && Unit(p) < 4)
      units[Unit(p)] = true;
    flags = flags || p.dtype == DTYPE_BOOL || p.dtype == DTYPE_COLOR;
  }
  std::printf("\n%s\n", TableText(rows).c_str());
  std::printf("%s\n", kEntryNote);
  if (units[DESC_UNIT_DEGREE])
    std::printf("%s\n", kAngleNote);
  if (units[DESC_UNIT_PERCENT])
    std::printf("%s\n", kPercentNote);
  if (units[DESC_UNIT_METER])
    std::printf("%s\n", kLengthNote);
  if (flags)
    std::printf("%s\n", kBoolNote);
}

Json ValueJson(const GeData& value)
{
  switch (value.GetType())
  {
    case DA_LONG: return value.GetLong();
    case DA_REAL: return value.GetReal();
    case DA_VECTOR: return Json::array({value.GetVector().x, value.GetVector().y, value.GetVector().z});
    case DA_STRING: return value.GetString().Std();
    case DA_FILENAME: return value.GetFilename().GetString().Std();
    case DA_TIME: return value.GetTime().Get();
    default: return Json();
  }
}

Json ParameterJson(const ParameterInfo& p)
{
  const char* type = host::resources::DescriptionTypeName(p.dtype);
  Json json = {{"id", p.id}, {"name", p.name}, {"type", type ? type : std::to_string(p.dtype)}};
  if (!SceneType(p.dtype).empty())
    json["sceneType"] = SceneType(p.dtype);
  json["group"] = p.group;
  const std::pair<const char*, LONG> attributes[] = {
    {"default", DESC_DEFAULT}, {"min", DESC_MIN}, {"max", DESC_MAX}, {"step", DESC_STEP}};
  for (const auto& a : attributes)
    if (const GeData* value = p.description.GetDataPointer(a.second))
      json[a.first] = ValueJson(*value);
  if (!UnitText(Unit(p)).empty())
    json["unit"] = UnitText(Unit(p));
  std::vector<std::pair<LONG, std::string>> choices = Choices(p);
  if (!choices.empty())
  {
    json["choices"] = Json::array();
    for (const auto& c : choices)
      json["choices"].push_back({{"value", c.first}, {"label", c.second}});
  }
  if (p.description.GetLong(DESC_HIDE))
    json["hidden"] = true;
  return json;
}

void PrintText(const host::plugins::Registration& r, const std::vector<ParameterInfo>& parameters)
{
  std::printf("%s\n%s\n", Heading(r).c_str(), KindMeaning(r.kind));
  PrintParameters(parameters, r.kind == host::plugins::Kind::Command
                                ? "No parameters: a command takes its settings from its dialog (the command "
                                  "action's \"gadgets\")."
                                : "No parameters.");
}

void PrintJson(const host::plugins::Registration& r, const std::vector<ParameterInfo>& parameters)
{
  Json json = {{"id", r.id},           {"kind", host::plugins::KindName(r.kind)}, {"name", r.name.Std()},
               {"library", r.library}, {"description", r.description.Std()},      {"parameters", Json::array()}};
  for (const ParameterInfo& p : parameters)
    json["parameters"].push_back(ParameterJson(p));
  std::printf("%s\n", json.dump(2).c_str());
}

bool ParseId(const std::string& text, LONG& id)
{
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 1 || value > MAXLONGl)
    return false;
  id = (LONG)value;
  return true;
}

// ---- The host's own types

// How a scene writes the type: {"type": "light"} or, for a type named by its number, {"type": 5950}.
std::string TypeEntry(const host::scene::SceneType& t)
{
  return t.name == std::to_string(t.type) ? "{\"type\": " + t.name + "}" : "{\"type\": \"" + t.name + "\"}";
}

std::string HostKindMeaning(const host::scene::SceneType& t)
{
  std::string entry = TypeEntry(t), number = "{\"type\": " + std::to_string(t.type) + "}";
  std::string both = entry == number ? entry : entry + " or " + number;
  if (t.kind == "object")
    return "object: made in a scene's \"objects\" as " + both + ".";
  if (t.kind == "tag")
    return "tag: put on an object in its \"tags\" as " + both + ".";
  if (t.kind == "material")
    return "material: made in a scene's \"materials\" as " + both + "; a texture tag gives it to an object.";
  return "shader: made in a material's or shader's \"shaders\" as {\"type\": " + std::to_string(t.type) +
         ", \"id\": scene ID} and linked from a parameter by that scene ID.";
}

std::string KeysText(const std::vector<std::string>& keys)
{
  std::string text;
  for (const std::string& key : keys)
    text += (text.empty() ? "\"" : ", \"") + key + "\"";
  return text;
}

// A fresh node's description, as for a plug-in's node; empty for a type without one.
void HostTypeParameters(const host::scene::SceneType& t, std::vector<ParameterInfo>& parameters)
{
  bool made = t.kind == "object"   ? NodeParametersOf<BaseObject>(t.type, parameters)
              : t.kind == "tag"    ? NodeParametersOf<BaseTag>(t.type, parameters)
              : t.kind == "shader" ? NodeParametersOf<BaseShader>(t.type, parameters)
                                   : NodeParametersOf<BaseMaterial>(t.type, parameters);
  if (!made)
    parameters.clear();
}

void PrintHostText(const host::scene::SceneType& t, const std::vector<ParameterInfo>& parameters)
{
  std::printf("%d %s \"%s\" (the host's own type)\n%s\n", t.type, t.kind.c_str(), t.title.c_str(),
              HostKindMeaning(t).c_str());
  if (!t.keys.empty())
    std::printf("Its own data in the scene entry: %s (docs/host.md, \"scene\").\n", KeysText(t.keys).c_str());
  PrintParameters(parameters, "No parameters.");
}

void PrintHostJson(const host::scene::SceneType& t, const std::vector<ParameterInfo>& parameters)
{
  Json json = {{"id", t.type},      {"kind", t.kind}, {"name", t.title}, {"sceneType", t.name},        {"library", ""},
               {"description", ""}, {"host", true},   {"keys", t.keys},  {"parameters", Json::array()}};
  for (const ParameterInfo& p : parameters)
    json["parameters"].push_back(ParameterJson(p));
  std::printf("%s\n", json.dump(2).c_str());
}

std::vector<std::string> HostTypeNames()
{
  std::vector<std::string> names;
  for (const host::scene::SceneType& t : host::scene::SceneTypes())
    names.push_back(t.name);
  return names;
}

int DescribeHostType(const host::scene::SceneType& t, bool json)
{
  std::vector<ParameterInfo> parameters;
  HostTypeParameters(t, parameters);
  if (json)
    PrintHostJson(t, parameters);
  else
    PrintHostText(t, parameters);
  return kOk;
}

int DescribePlugin(const host::plugins::Registration& r, bool json)
{
  std::vector<ParameterInfo> parameters;
  if (!ParametersOf(r, parameters))
  {
    std::fprintf(stderr, "error: the description of %d cannot be read\n", r.id);
    return kBadInput;
  }
  if (json)
    PrintJson(r, parameters);
  else
    PrintText(r, parameters);
  return kOk;
}
} // namespace

int DescribeRegistration(const Options& options, const std::string& idText, bool json)
{
  LONG id = 0;
  bool numeric = ParseId(idText, id);
  host::scene::SceneType hostType;
  if (!numeric && host::scene::FindSceneType(idText, hostType))
    return DescribeHostType(hostType, json);
  if (!numeric)
  {
    std::fprintf(stderr,
                 "error: \"%s\" is neither a registration ID (plughost plugins lists them) nor a name of one of the "
                 "host's own types%s (plughost types lists them)\n",
                 idText.c_str(), host::DidYouMean(idText, HostTypeNames()).c_str());
    return kBadInput;
  }
  host::plugins::Loader loader;
  if (!StartPlugins(options, loader))
    return kBadInput;
  if (const host::plugins::Registration* found = host::plugins::Find(id))
    return DescribePlugin(*found, json);
  if (host::scene::FindSceneType(idText, hostType))
    return DescribeHostType(hostType, json);
  std::fprintf(stderr,
               "error: no plug-in in %s registered %d, and no type of the host's own has that number (plughost "
               "plugins lists the registrations, plughost types the host's types)\n",
               options.pluginFolder.c_str(), id);
  return kBadInput;
}

int ListSceneTypes()
{
  std::vector<std::vector<std::string>> rows = {{"ID", "kind", "scene type", "what it is", "own data keys"}};
  for (const host::scene::SceneType& t : host::scene::SceneTypes())
  {
    std::string keys;
    for (const std::string& key : t.keys)
      keys += (keys.empty() ? "" : ", ") + key;
    rows.push_back({std::to_string(t.type), t.kind, t.name, t.title == t.name ? "" : t.title, keys});
  }
  std::printf("%s\n", TableText(rows).c_str());
  std::printf("A scene's \"type\" holds the scene type, or the type's number.\n"
              "Own data keys are those that only this type takes; the keys every object, tag and material takes are "
              "in docs/host.md (\"scene\").\n"
              "plughost describe NAME (or ID) lists a type's parameters.\n");
  return kOk;
}
} // namespace plughost
