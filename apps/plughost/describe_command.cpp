// plughost describe: every parameter of one registration, as a table or as JSON.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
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

// Answers the describe command: the id text is resolved to a plug-in registration or to one of the
// host's own scene types. The parameters that a fresh node of that type describes are printed as a
// text table with notes, or as JSON. Parameters come from allocating the node, letting the host
// describe it and freeing it; for plug-ins the registered description resource is the fallback.
// For hidden parameters, FindRevealers describes further fresh nodes, each with one menu or switch
// set to another value, to learn which settings show them. Numeric ids load the plug-ins first,
// and names are resolved without loading them.
const char* const kAngleNote = "Angles are stored, and written in scenes, in radians; the panel shows degrees.";
// Each note is printed under the table only when some listed parameter has that unit or type; the
// entry note is always printed.
const char* const kPercentNote = "Percentages are stored as fractions: 1 is 100%.";
const char* const kLengthNote = "Lengths are in scene units.";
const char* const kBoolNote = "Booleans are written as long 0 (off) or 1 (on); colours as vector (r, g, b).";
const char* const kEntryNote =
  "Write a value in a node's \"data\" as {\"id\": ID, \"type\": scene type, \"value\": ...}.";

// The description of a fresh node of the type, as its panel builds it, with settings put into its container first;
// false when none can be made.
template <class Node>
bool NodeParametersOf(LONG type, std::vector<ParameterInfo>& parameters, const BaseContainer& settings)
{
  // The settings are merged before describing, so a panel that depends on a menu or switch lists
  // what that setting shows; FindRevealers relies on this.
  Node* node = Node::Alloc(type);
  if (!node)
    return false;
  node->GetDataInstance()->MergeContainer(settings);
  bool ok = host::resources::NodeParameters(node, parameters);
  Node::Free(node);
  // An empty description counts as failure, so ParametersOf falls back to the registered resource.
  return ok && !parameters.empty();
}

bool NodeParametersOf(host::plugins::Kind kind, LONG type, std::vector<ParameterInfo>& parameters,
                      const BaseContainer& settings = BaseContainer())
{
  // Commands and any other kind have no node to allocate and give false.
  switch (kind)
  {
    case host::plugins::Kind::Object: return NodeParametersOf<BaseObject>(type, parameters, settings);
    case host::plugins::Kind::Tag: return NodeParametersOf<BaseTag>(type, parameters, settings);
    case host::plugins::Kind::Shader: return NodeParametersOf<BaseShader>(type, parameters, settings);
    case host::plugins::Kind::Material: return NodeParametersOf<BaseMaterial>(type, parameters, settings);
    case host::plugins::Kind::VideoPost: return NodeParametersOf<BaseVideoPost>(type, parameters, settings);
    default: return false;
  }
}

// A node's own description (with what its plug-in adds, such as falloff shapes and built menus), else the
// registered description resource.
bool ParametersOf(const host::plugins::Registration& r, std::vector<ParameterInfo>& parameters)
{
  // A node's own non-empty description wins; otherwise whatever it left in the list is cleared
  // before the fallback.
  if (NodeParametersOf(r.kind, r.id, parameters))
    return true;
  parameters.clear();
  // Without a description resource the result is success with no parameters, which is printed as
  // having none.
  if (r.description.Std().empty())
    return true;
  return host::resources::RegisteredParameters(r.id, parameters);
}

std::string SceneType(LONG dtype)
{
  // Each parameter kind is first reduced to its stored value type. Nil and bitmap buttons hold no
  // scene value and get an empty type, and any unlisted value type shows as "custom" followed by
  // its number.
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
  // A parameter without a unit entry counts as DESC_UNIT_FLOAT, which UnitText shows as an empty
  // cell.
  return p.description.GetLong(DESC_UNIT, DESC_UNIT_FLOAT);
}

std::string UnitText(LONG unit)
{
  switch (unit)
  {
    // Names the stored unit, not the panel's: an angle the panel shows in degrees is stored in
    // radians.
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
  // A description without a default gives an empty cell.
  const GeData* value = p.description.GetDataPointer(DESC_DEFAULT);
  if (!value)
    return "";
  switch (value->GetType())
  {
    case DA_STRING: return "\"" + value->GetString().Std() + "\"";
    case DA_FILENAME: return "\"" + value->GetFilename().GetString().Std() + "\"";
    case DA_TIME: return NumberText(value->GetTime().Get()) + " s";
    case DA_REAL:
      // Angles show the stored radians followed by their degrees in parentheses, strings and
      // filenames are quoted, and times get an "s" suffix.
      if (Unit(p) == DESC_UNIT_DEGREE)
        return NumberText(value->GetReal()) + " (" + NumberText(Degrees(value->GetReal())) + " degrees)";
      return NumberText(value->GetReal());
    default: return host::resources::ValueText(*value);
  }
}

std::string RangeText(const ParameterInfo& p)
{
  // A switch always reads "0 or 1", and a colour without limits is described by its three
  // components.
  if (p.dtype == DTYPE_BOOL)
    return "0 or 1";
  if (p.dtype == DTYPE_COLOR && !p.description.HasEntry(DESC_MIN) && !p.description.HasEntry(DESC_MAX))
    return "colour (r, g, b)";
  const bool hasMin = p.description.HasEntry(DESC_MIN), hasMax = p.description.HasEntry(DESC_MAX);
  std::string min = NumberText(p.description.GetReal(DESC_MIN)), max = NumberText(p.description.GetReal(DESC_MAX));
  // Example: min 0 and max 100 give "0 to 100", only min 0 gives "from 0", only max 100 gives "up
  // to 100", and neither gives an empty cell. A vector's limits hold for each component, hence
  // "each".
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
  // Reads the cycle container in index order until GetIndexId returns NOTOK; a parameter without a
  // cycle has no choices.
  if (const BaseContainer* cycle = p.description.GetContainerInstance(DESC_CYCLE))
    for (LONG i = 0; cycle->GetIndexId(i) != NOTOK; ++i)
      choices.emplace_back(cycle->GetIndexId(i), cycle->GetString(cycle->GetIndexId(i)).Std());
  return choices;
}

bool Hidden(const ParameterInfo& p)
{
  return p.description.GetLong(DESC_HIDE) != 0;
}

// A menu choice or a switch's state that shows a hidden parameter in the panel.
struct Revealer
{
  LONG id;           // the menu's or the switch's parameter
  std::string name;  // its name
  LONG value;        // the value that shows the hidden one
  std::string label; // the choice's label; empty for a switch
};
using Revealers = std::map<LONG, std::vector<Revealer>>;

// The values other than its default that a menu or a switch can take, with their labels.
std::vector<std::pair<LONG, std::string>> OtherValues(const ParameterInfo& p)
{
  const GeData* initial = p.description.GetDataPointer(DESC_DEFAULT);
  // Only a long default counts. Any other or missing default is taken as 0, so every choice except
  // 0 is tried for such a menu.
  const LONG current = initial && initial->GetType() == DA_LONG ? initial->GetLong() : 0;
  std::vector<std::pair<LONG, std::string>> values;
  // A switch's one other state is added with an empty label, which RevealerValueText later turns
  // into on or off.
  if (p.dtype == DTYPE_BOOL)
    values.emplace_back(current ? 0 : 1, "");
  for (const auto& choice : Choices(p))
    if (choice.first != current)
      values.push_back(choice);
  return values;
}

// For each hidden parameter, the single menu choices and switches that show it: a fresh node is described with
// each of them set in turn. A panel leaves out what the node's settings do not use, so a hidden parameter is not
// necessarily unused.
Revealers FindRevealers(const std::vector<ParameterInfo>& parameters, host::plugins::Kind kind, LONG type)
{
  Revealers found;
  std::vector<LONG> hidden;
  for (const ParameterInfo& p : parameters)
    if (Hidden(p))
      hidden.push_back(p.id);
  // Without hidden parameters, no further nodes are made.
  if (hidden.empty())
    return found;
  // Each alternative value costs one fresh node and description. Combinations are not tried, so a
  // parameter that needs two settings at once is reported with no revealer.
  for (const ParameterInfo& p : parameters)
    for (const auto& value : OtherValues(p))
    {
      BaseContainer settings;
      settings.SetLong(p.id, value.first);
      std::vector<ParameterInfo> shown;
      // A setting that yields no description is skipped.
      if (!NodeParametersOf(kind, type, shown, settings))
        continue;
      // Revealers are appended parameter by parameter, so those of one menu stay adjacent, which
      // ShownWhenText relies on to group them.
      for (LONG id : hidden)
        if (const ParameterInfo* q = host::resources::FindParameter(shown, id))
          if (!Hidden(*q))
            found[id].push_back({p.id, p.name, value.first, value.second});
    }
  return found;
}

std::string RevealerValueText(const Revealer& r)
{
  if (r.label.empty())
    return r.value ? "on" : "off";
  return std::to_string(r.value) + " " + r.label;
}

// "shown when 5105 Shape is 1019544 Sphere or 1019545 Linear, or when 4000 Keep is on".
std::string ShownWhenText(const std::vector<Revealer>& revealers)
{
  if (revealers.empty())
    return "no single choice or switch shows it";
  std::string text;
  for (size_t i = 0; i < revealers.size(); ++i)
  {
    const Revealer& r = revealers[i];
    // A run of revealers with the same id is one menu. For three choices the text reads "is 1 A, 2
    // B or 3 C": the middle one gets ", " and only the last of the run gets " or ".
    const bool firstOfMenu = i == 0 || revealers[i - 1].id != r.id;
    const bool lastOfMenu = i + 1 == revealers.size() || revealers[i + 1].id != r.id;
    if (firstOfMenu)
      text += (i == 0 ? "shown when " : ", or when ") + std::to_string(r.id) + " " + r.name + " is ";
    else
      text += lastOfMenu ? " or " : ", ";
    text += RevealerValueText(r);
  }
  return text;
}

// What a reader of the table needs about its hidden parameters: they are not unused.
void PrintHidden(const std::vector<ParameterInfo>& parameters, const Revealers& revealers)
{
  bool any = false;
  for (const ParameterInfo& p : parameters)
  {
    if (!Hidden(p))
      continue;
    // The heading is printed once, before the first hidden parameter, and not at all when none is
    // hidden.
    if (!any)
      std::printf("Hidden parameters are left out of a new node's panel, but a scene may set them:\n");
    any = true;
    auto found = revealers.find(p.id);
    std::printf("  %d %s: %s.\n", p.id, p.name.c_str(),
                ShownWhenText(found == revealers.end() ? std::vector<Revealer>() : found->second).c_str());
  }
}

std::string NameText(const ParameterInfo& p)
{
  // Nested parameters are indented two spaces per depth level. Groups, separators and buttons hold
  // no value, so they carry their description type in parentheses.
  std::string name = std::string(2 * (size_t)p.depth, ' ') + p.name;
  const char* type = host::resources::DescriptionTypeName(p.dtype);
  if (p.dtype == DTYPE_GROUP || p.dtype == DTYPE_SEPARATOR || p.dtype == DTYPE_BUTTON)
    name += std::string(" (") + type + ")";
  if (Hidden(p))
    name += " (hidden)";
  return name;
}

std::string Heading(const host::plugins::Registration& r)
{
  // The heading is the ID and kind name, then the quoted name when set, then the library and
  // description resource in parentheses, each only when present.
  std::string heading = std::to_string(r.id) + " " + host::plugins::KindName(r.kind);
  if (!r.name.Std().empty())
    heading += " \"" + r.name.Std() + "\"";
  std::string from = r.library.empty() ? "" : "plug-in library " + r.library;
  if (!r.description.Std().empty())
    from += (from.empty() ? "" : ", ") + std::string("description \"") + r.description.Std() + "\"";
  return from.empty() ? heading : heading + " (" + from + ")";
}

// The parameter table with what its hidden parameters are and the notes its units call for, or the text for none.
void PrintParameters(const std::vector<ParameterInfo>& parameters, const Revealers& revealers, const char* noneText)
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
    // A menu's first choice shares the parameter's row. Each further choice gets a row of its own
    // with the other cells blank, which TableText keeps aligned.
    std::string range = choices.empty() ? RangeText(p) : std::to_string(choices[0].first) + " " + choices[0].second;
    rows.push_back(
      {std::to_string(p.id), NameText(p), SceneType(p.dtype), DefaultText(p), range, StepText(p), UnitText(Unit(p))});
    for (size_t i = 1; i < choices.size(); ++i)
      rows.push_back({"", "", "", "", std::to_string(choices[i].first) + " " + choices[i].second, "", ""});
    // Only unit values 0 to 3 are recorded, and the unit notes below are chosen from that record.
    if (Unit(p) >= 0 && Unit(p) < 4)
      units[Unit(p)] = true;
    flags = flags || p.dtype == DTYPE_BOOL || p.dtype == DTYPE_COLOR;
  }
  // Output order: the table, the hidden parameters, the entry note, then the notes for units and
  // for switches or colours.
  std::printf("\n%s\n", TableText(rows).c_str());
  PrintHidden(parameters, revealers);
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
  // Types without a case, links among them, become JSON null.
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

Json ParameterJson(const ParameterInfo& p, const Revealers& revealers)
{
  const char* type = host::resources::DescriptionTypeName(p.dtype);
  // The type falls back to the numeric description type when it has no name. sceneType is left out
  // for parameters a scene cannot set.
  Json json = {{"id", p.id}, {"name", p.name}, {"type", type ? type : std::to_string(p.dtype)}};
  if (!SceneType(p.dtype).empty())
    json["sceneType"] = SceneType(p.dtype);
  json["group"] = p.group;
  const std::pair<const char*, LONG> attributes[] = {
    {"default", DESC_DEFAULT}, {"min", DESC_MIN}, {"max", DESC_MAX}, {"step", DESC_STEP}};
  // Only attributes that the description holds appear as keys.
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
  // A hidden parameter always has shownWhen, which is empty when no single setting shows it. Each
  // entry gives only the revealing parameter's id and value, without names or labels.
  if (Hidden(p))
  {
    json["hidden"] = true;
    json["shownWhen"] = Json::array();
    auto found = revealers.find(p.id);
    if (found != revealers.end())
      for (const Revealer& r : found->second)
        json["shownWhen"].push_back({{"id", r.id}, {"value", r.value}});
  }
  return json;
}

void PrintText(const host::plugins::Registration& r, const std::vector<ParameterInfo>& parameters,
               const Revealers& revealers)
{
  std::printf("%s\n%s\n", Heading(r).c_str(), KindMeaning(r.kind));
  // Commands get an explanation of where their settings come from instead of a bare "No
  // parameters."
  PrintParameters(parameters, revealers,
                  r.kind == host::plugins::Kind::Command
                    ? "No parameters: a command takes its settings from its dialog (the command "
                      "action's \"gadgets\")."
                    : "No parameters.");
}

void PrintJson(const host::plugins::Registration& r, const std::vector<ParameterInfo>& parameters,
               const Revealers& revealers)
{
  // ordered_json keeps the keys in the order written here, and dump(2) indents by two spaces.
  Json json = {{"id", r.id},           {"kind", host::plugins::KindName(r.kind)}, {"name", r.name.Std()},
               {"library", r.library}, {"description", r.description.Std()},      {"parameters", Json::array()}};
  for (const ParameterInfo& p : parameters)
    json["parameters"].push_back(ParameterJson(p, revealers));
  std::printf("%s\n", json.dump(2).c_str());
}

bool ParseId(const std::string& text, LONG& id)
{
  // strtol skips leading whitespace and takes a sign, and end must reach the end of the text. So
  // "12a" fails here and is then tried as a host type name, and IDs below 1 are refused.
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
  // The name is compared with the decimal text of the number to choose between the unquoted and
  // the quoted form.
  return t.name == std::to_string(t.type) ? "{\"type\": " + t.name + "}" : "{\"type\": \"" + t.name + "\"}";
}

std::string HostKindMeaning(const host::scene::SceneType& t)
{
  std::string entry = TypeEntry(t), number = "{\"type\": " + std::to_string(t.type) + "}";
  // When the name is the number, both forms are identical and only one is shown.
  std::string both = entry == number ? entry : entry + " or " + number;
  if (t.kind == "object")
    return "object: made in a scene's \"objects\" as " + both + ".";
  if (t.kind == "tag")
    return "tag: put on an object in its \"tags\" as " + both + ".";
  if (t.kind == "material")
    return "material: made in a scene's \"materials\" as " + both + "; a texture tag gives it to an object.";
  // Any kind other than object, tag or material is described as a shader.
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

host::plugins::Kind HostKind(const host::scene::SceneType& t)
{
  // Any kind other than object, tag or shader maps to Material.
  return t.kind == "object"   ? host::plugins::Kind::Object
         : t.kind == "tag"    ? host::plugins::Kind::Tag
         : t.kind == "shader" ? host::plugins::Kind::Shader
                              : host::plugins::Kind::Material;
}

// A fresh node's description, as for a plug-in's node; empty for a type without one.
void HostTypeParameters(const host::scene::SceneType& t, std::vector<ParameterInfo>& parameters)
{
  // Clearing drops whatever a failed description left behind, so a type without one prints "No
  // parameters."
  if (!NodeParametersOf(HostKind(t), t.type, parameters))
    parameters.clear();
}

void PrintHostText(const host::scene::SceneType& t, const std::vector<ParameterInfo>& parameters,
                   const Revealers& revealers)
{
  std::printf("%d %s \"%s\" (the host's own type)\n%s.\n%s\n", t.type, t.kind.c_str(), t.title.c_str(),
              t.summary.c_str(), HostKindMeaning(t).c_str());
  if (!t.keys.empty())
    std::printf("Its own data in the scene entry: %s (docs/host.md, \"scene\").\n", KeysText(t.keys).c_str());
  PrintParameters(parameters, revealers, "No parameters.");
}

void PrintHostJson(const host::scene::SceneType& t, const std::vector<ParameterInfo>& parameters,
                   const Revealers& revealers)
{
  Json json = {
    {"id", t.type},  {"kind", t.kind},    {"name", t.title}, {"sceneType", t.name}, {"summary", t.summary},
    {"library", ""}, {"description", ""}, {"host", true},    {"keys", t.keys},      {"parameters", Json::array()}};
  for (const ParameterInfo& p : parameters)
    json["parameters"].push_back(ParameterJson(p, revealers));
  std::printf("%s\n", json.dump(2).c_str());
}

int DescribeHostType(const host::scene::SceneType& t, bool json)
{
  std::vector<ParameterInfo> parameters;
  HostTypeParameters(t, parameters);
  // Revealers are searched with the same kind and type as the description, so the settings tried
  // apply to the node described.
  const Revealers revealers = FindRevealers(parameters, HostKind(t), t.type);
  if (json)
    PrintHostJson(t, parameters, revealers);
  else
    PrintHostText(t, parameters, revealers);
  // Describing a host type always succeeds; an empty description is printed as having none.
  return kOk;
}

int DescribePlugin(const host::plugins::Registration& r, bool json)
{
  std::vector<ParameterInfo> parameters;
  // Only a failed read of the fallback resource is an error; an empty list is still described.
  if (!ParametersOf(r, parameters))
  {
    std::fprintf(stderr, "error: the description of %d cannot be read\n", r.id);
    return kBadInput;
  }
  const Revealers revealers = FindRevealers(parameters, r.kind, r.id);
  if (json)
    PrintJson(r, parameters, revealers);
  else
    PrintText(r, parameters, revealers);
  return kOk;
}
} // namespace

// The text is parsed once: a number ("+5102", "05102" and " 5950" too) is looked up as a number among the plug-ins'
// registrations and then the host's types; other text as a host type's name or title, in any case.
int DescribeRegistration(const Options& options, const std::string& idText, bool json)
{
  LONG id = 0;
  host::scene::SceneType hostType;
  // Text that is not a positive decimal number is looked up as a host type name without loading
  // any plug-ins.
  if (!ParseId(idText, id))
  {
    if (host::scene::FindSceneType(idText, hostType))
      return DescribeHostType(hostType, json);
    std::fprintf(stderr,
                 "error: \"%s\" is neither a registration ID (plughost plugins lists them) nor a name of one of the "
                 "host's own types%s (plughost types lists them)\n",
                 idText.c_str(), host::DidYouMean(idText, host::scene::SceneTypeNames()).c_str());
    return kBadInput;
  }
  // Plug-ins must be started before Find can see their registrations, and a registration takes
  // precedence over a host type with the same number.
  host::plugins::Loader loader;
  if (!StartPlugins(options, loader))
    return kBadInput;
  if (const host::plugins::Registration* found = host::plugins::Find(id))
    return DescribePlugin(*found, json);
  if (host::scene::FindSceneType(id, hostType))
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
    // Keys are joined unquoted with commas here, unlike the quoted list that KeysText gives
    // describe.
    for (const std::string& key : t.keys)
      keys += (keys.empty() ? "" : ", ") + key;
    rows.push_back({std::to_string(t.type), t.kind, t.name, t.summary, keys});
  }
  std::printf("%s\n", TableText(rows).c_str());
  std::printf("A scene's \"type\" holds the scene type, or the type's number.\n"
              "Own data keys are those that only this type takes; the keys every object, tag and material takes are "
              "in docs/host.md (\"scene\").\n"
              "plughost describe NAME (or ID) lists a type's parameters.\n");
  return kOk;
}
} // namespace plughost
