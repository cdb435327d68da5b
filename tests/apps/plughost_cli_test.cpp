// plughost as a user runs it: help, the registration table, running a scene into an output folder, and a
// clear message with a non-zero exit status for bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "api.h"
#include "host_scene.h"
#include "run_plughost.h"
#include "temp_folder.h"

namespace
{
using Result = PlughostResult;
} // namespace

// Help is searched by fragments, so its wording may change around them. Both the top-level help
// and the help of the run subcommand must exit with status 0.
TEST(PlughostCli, HelpNamesTheCommands)
{
  // RunPlughost takes the whole argument text as one string and hands back the exit status with
  // the captured standard output and error, as out and err.
  Result r = RunPlughost("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("plugins"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("run"), std::string::npos) << r.out;
  Result runHelp = RunPlughost("run --help");
  EXPECT_EQ(runHelp.status, 0);
  EXPECT_NE(runHelp.out.find("--out"), std::string::npos) << runHelp.out;
}

// The table is compared whole, so any change to column widths, row order, the blank line or the
// footer means changing this string too.
TEST(PlughostCli, PluginsListsEveryRegistrationAsATable)
{
  Result r = RunPlughost("plugins " + kTestPlugins);
  EXPECT_EQ(r.status, 0) << r.err;
  // Rows follow the libraries' registration order, not the IDs: 1999031 to 1999033 come before
  // 1999001, and testplugin2's rows come last. An empty description leaves its column blank but
  // padded. The footer has one line per kind that occurs, followed by the hint about describe and
  // types.
  EXPECT_EQ(
    r.out,
    "ID       kind         name             description  plug-in library\n"
    "1999021  shader       Test Constant                 testplugin\n"
    "1999022  shader       Test Gradient                 testplugin\n"
    "1999023  shader       Test Checker                  testplugin\n"
    "1999024  shader       Test Stripe                   testplugin\n"
    "1999025  shader       Test Disc                     testplugin\n"
    "1999026  shader       Test Failing                  testplugin\n"
    "1999031  material     Test Fog                      testplugin\n"
    "1999032  material     Test Probe                    testplugin\n"
    "1999033  post effect  Test Gain        VPtestgain   testplugin\n"
    "1999001  object       Test Object      Otestplugin  testplugin\n"
    "1999010  object       Test Generator                testplugin\n"
    "1999011  object       Test Input                    testplugin\n"
    "1999012  object       Test Line Shift               testplugin\n"
    "1999101  tool         Test Tool        tooltest     testplugin\n"
    "1999002  object       Test Object      Otestplugin  testplugin2\n"
    "1999102  tool         Test Tool        tooltest     testplugin2\n"
    "\n"
    "object: made in a scene's \"objects\" as {\"type\": ID}; generators make geometry, deformers change the "
    "object they lie under.\n"
    "shader: made in a material's or shader's \"shaders\" as {\"type\": ID, \"id\": scene ID} and linked from a "
    "parameter by that scene ID.\n"
    "material: made in a scene's \"materials\" as {\"type\": ID}; a texture tag gives it to an object.\n"
    "post effect: runs on a render's finished picture, listed in the render's \"effects\" as {\"type\": ID}.\n"
    "tool: taken up by a scene action {\"tool\": ID, \"settings\": [...]} and used by \"drag\", \"key\" and "
    "\"hover\" actions.\n"
    "plughost describe ID lists a registration's parameters; plughost types lists the host's own types (objects, "
    "primitives, tags, the standard material), which describe takes by name or ID.\n");
  // A successful listing writes nothing to standard error. Two registrations that share a name and
  // description in different libraries raise no warning.
  EXPECT_EQ(r.err, "");
}

// Every kind of parameter of the test object: groups indent their members, a menu lists its choices in menu
// order, bools and colours say what a scene writes, units say how the value is stored.
TEST(PlughostCli, DescribeListsEveryParameterWithItsSceneTypeRangeAndChoices)
{
  // The test object's parameters cover groups, a menu, a bool, a link, a colour, a string, a
  // hidden time and a button, so this one exact string pins down how describe lays out each of
  // them.
  Result r = RunPlughost("describe 1999001 " + kTestPlugins);
  EXPECT_EQ(r.status, 0) << r.err;
  // Menu choices keep their declared order, 1, 3, 2, and are not sorted. Each nesting level
  // indents the ID column's name by two spaces. A group or a button gets no type, default or
  // range. The bool Flip shows its scene type long with the range 0 or 1.
  EXPECT_EQ(r.out,
            "1999001 object \"Test Object\" (plug-in library testplugin, description \"Otestplugin\")\n"
            "object: made in a scene's \"objects\" as {\"type\": ID}; generators make geometry, deformers change the "
            "object they lie under.\n"
            "\n"
            "ID    name               scene type  default      range or choices  step  unit\n"
            "1000  Strength           real        100          0 to 1000         1     fraction\n"
            "1001  Mode               long        3            1 First\n"
            "                                                  3 Third\n"
            "                                                  2 Second\n"
            "2000  Placement (group)\n"
            "1002    Offset           vector      (1, 2, 3)\n"
            "2100    Inner (group)\n"
            "1004      Flip           long        0            0 or 1\n"
            "1005      Target         link\n"
            "1006    Tint             vector      (1, 0.5, 0)  colour (r, g, b)\n"
            "1003  Label              string      \"fresh\"\n"
            "1007  Delay (hidden)     time        0.5 s\n"
            "1008  Rebuild (button)\n"
            "\n"
            "Hidden parameters are left out of a new node's panel, but a scene may set them:\n"
            "  1007 Delay: no single choice or switch shows it.\n"
            "Write a value in a node's \"data\" as {\"id\": ID, \"type\": scene type, \"value\": ...}.\n"
            "Percentages are stored as fractions: 1 is 100%.\n"
            "Booleans are written as long 0 (off) or 1 (on); colours as vector (r, g, b).\n");

  // The JSON form is parsed rather than compared as text, so its key order and spacing are free.
  // Only the fields read here are fixed.
  Result json = RunPlughost("describe 1999001 --json " + kTestPlugins);
  ASSERT_EQ(json.status, 0) << json.err;
  nlohmann::json d = nlohmann::json::parse(json.out);
  EXPECT_EQ(d["kind"], "object");
  EXPECT_EQ(d["description"], "Otestplugin");
  // The JSON list holds the same 11 entries as the text table, in the same order, with both groups
  // and the button counted. That is why Mode is at index 1, Flip at 5 and Delay at 9.
  ASSERT_EQ(d["parameters"].size(), 11u);
  const nlohmann::json& mode = d["parameters"][1];
  // The JSON choices keep the declared order, as the text rows do.
  EXPECT_EQ(mode["choices"], nlohmann::json::parse(R"([{"value": 1, "label": "First"}, {"value": 3, "label": "Third"},
                                                       {"value": 2, "label": "Second"}])"));
  const nlohmann::json& flip = d["parameters"][5];
  EXPECT_EQ(flip["name"], "Flip");
  // The JSON keeps apart what a parameter is (bool) and what a scene writes for it (long). The
  // text table shows only the second.
  EXPECT_EQ(flip["type"], "bool");
  EXPECT_EQ(flip["sceneType"], "long");
  // group holds the ID of the innermost enclosing group: 2100 Inner, not 2000 Placement.
  EXPECT_EQ(flip["group"], 2100);
  // Range bounds are JSON numbers compared as reals, 1000.0, even though the text shows 1000.
  EXPECT_EQ(d["parameters"][0]["max"], 1000.0);
  EXPECT_EQ(d["parameters"][0]["unit"], "fraction");
  EXPECT_EQ(d["parameters"][9]["hidden"], true);
}

// The smoothing deformer as a new user meets it: its iterations by name, ID, type and range, its menu, and the
// falloff parameters the deformer adds to its description.
TEST(PlughostCli, DescribeShowsThePluginsOwnDescription)
{
  // This test and the ones that follow use the plug-in folder of the build through --plugins
  // instead of the test libraries.
  Result r = RunPlughost(std::string("describe 1021149 --plugins ") + PLUGHOST_PLUGIN_DIR);
  ASSERT_EQ(r.status, 0) << r.err;
  // The leading newline anchors the fragment to the start of a row, so the ID must be the first
  // column. The spacing shows that the name column here is wider than in the test object's table.
  EXPECT_NE(r.out.find("\n2000  Iterations         long            1                1 to 20"), std::string::npos)
    << r.out;
  EXPECT_NE(r.out.find("3002             3001 Uniform\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1021329 Cone"), std::string::npos) << "the falloff's shapes, built by the plug-in";

  // An angle's default is printed with all its digits, followed by its value in degrees in
  // parentheses. A note under the table says that radians are what scenes write.
  Result angle = RunPlughost(std::string("describe 1015653 --plugins ") + PLUGHOST_PLUGIN_DIR);
  EXPECT_NE(angle.out.find("0.08726646259971647 (5 degrees)"), std::string::npos) << angle.out;
  EXPECT_NE(angle.out.find("Angles are stored, and written in scenes, in radians"), std::string::npos);

  // A hidden parameter is not an unused one: describe says which choice shows it, or that none does.
  EXPECT_NE(r.out.find("Hidden parameters are left out of a new node's panel, but a scene may set them:\n"
                       "  5106 Size: shown when 5105 Shape is 1019544 Sphere, 1019545 Linear or 1021329 Cone.\n"),
            std::string::npos)
    << r.out;
  // The JSON is parsed without checking the exit status first. A failed describe would make the
  // parse throw and so fail the test.
  nlohmann::json json =
    nlohmann::json::parse(RunPlughost(std::string("describe 1021149 --json --plugins ") + PLUGHOST_PLUGIN_DIR).out);
  for (const nlohmann::json& p : json["parameters"])
    if (p["id"] == 5106)
    {
      EXPECT_EQ(p["hidden"], true);
      // shownWhen holds one object per showing choice, and they match the three choices the text
      // names. The first is the one the text names first.
      EXPECT_EQ(p["shownWhen"].size(), 3u) << p.dump();
      EXPECT_EQ(p["shownWhen"][0], nlohmann::json({{"id", 5105}, {"value", 1019544}}));
    }
  // A parameter shown by a single choice gets the same sentence with one choice after "is".
  Result cells = RunPlughost(std::string("describe 1011219 --plugins ") + PLUGHOST_PLUGIN_DIR);
  EXPECT_NE(cells.out.find("  9000 Exponent: shown when 1000 Distance is 1004 Minkowski.\n"), std::string::npos)
    << cells.out;
  Result noise = RunPlughost(std::string("describe 1004880 --plugins ") + PLUGHOST_PLUGIN_DIR);
  EXPECT_NE(noise.out.find("  3004 Option A: no single choice or switch shows it.\n"), std::string::npos) << noise.out;
  // When a type has no hidden parameters, the whole paragraph is left out, heading included. The
  // light host type serves as such a case.
  Result shown = RunPlughost("describe light " + kTestPlugins);
  EXPECT_EQ(shown.out.find("Hidden parameters"), std::string::npos) << "nothing hidden, nothing said";

  // An unregistered number, a text that is neither a number nor a host type name, and 0 each exit
  // with status 1. Each message points the user to the plugins command.
  for (const char* id : {"12345", "abc", "0"})
  {
    Result bad = RunPlughost(std::string("describe ") + id + " " + kTestPlugins);
    EXPECT_EQ(bad.status, 1) << id;
    EXPECT_NE(bad.err.find("plughost plugins lists"), std::string::npos) << bad.err;
  }
}

// The host's own types as a new user asks for them: by scene name or number, with the table a plug-in gets; a name
// and its number describe the same type, and a mistyped name gets the nearest one.
TEST(PlughostCli, DescribeTakesTheHostsOwnTypesByNameOrNumber)
{
  // Each case names a host type and gives its number, its kind and one line its description must
  // contain.
  struct Case
  {
    std::string name;
    LONG id;
    std::string kind;
    std::string row; // a line of the parameter table, or of the type's own data keys
  };
  // For polygon, uvw and polygonselection the expected line is the list of the type's own scene
  // keys, not a parameter row. The last case gives the name as a number, so its by-name and
  // by-number runs describe the same text.
  const Case cases[] = {
    {"sphere", 5160, "object", "1110  Radius  real        100      from 0            1     length"},
    {"cube", 5159, "object", "1100  Size  vector      (200, 200, 200)  from 0 each       1     length"},
    {"circle", 5181, "object", "2012  Radius  real        100      from 0            1     length"},
    {"rectangle", 5186, "object", "2061  Height  real        200      from 0            1     length"},
    {"polygon", 5100, "object", "own data in the scene entry: \"points\", \"polygons\", \"ngons\", \"obj\""},
    {"spline", 5101, "object", "1003  Intermediate Points  long        8"},
    {"instance", 5126, "object", "1001  Reference Object  link"},
    {"camera", 5103, "object", "1000  Field of View  real        0.8 (45.836624 degrees)"},
    {"light", 5102, "object", "1002  Brightness  real        1"},
    {"phong", 5612, "tag", "1002  Phong Angle      real        1.3962634015954636 (80 degrees)"},
    {"texture", 5613, "tag", "1016  Size        vector      (100, 100, 100)"},
    {"uvw", 5671, "tag", "own data in the scene entry: \"uvw\""},
    {"polygonselection", 5673, "tag", "own data in the scene entry: \"selection\""},
    {"material", 5702, "material", "1001  Color          vector      (0.8, 0.8, 0.8)"},
    {"5950", 5950, "shader", "1002  Type     long        0          0 U"},
  };
  for (const Case& c : cases)
  {
    // SCOPED_TRACE adds the type's name to every failure reported inside this pass of the loop.
    SCOPED_TRACE(c.name);
    Result byName = RunPlughost("describe " + c.name + " " + kTestPlugins);
    ASSERT_EQ(byName.status, 0) << byName.err;
    // find returning 0 means the output starts with the heading: the number, the kind, then the
    // quoted name.
    EXPECT_EQ(byName.out.find(std::to_string(c.id) + " " + c.kind + " \""), 0u) << byName.out;
    EXPECT_NE(byName.out.find(c.row), std::string::npos) << byName.out;
    Result byNumber = RunPlughost("describe " + std::to_string(c.id) + " " + kTestPlugins);
    // The output for a name and for its number must match character for character, not just in the
    // checked line.
    EXPECT_EQ(byNumber.out, byName.out);
    Result json = RunPlughost("describe " + c.name + " --json " + kTestPlugins);
    ASSERT_EQ(json.status, 0) << json.err;
    nlohmann::json d = nlohmann::json::parse(json.out);
    EXPECT_EQ(d["id"], c.id);
    EXPECT_EQ(d["kind"], c.kind);
    // host is true for the host's own types, which sets them apart from plug-in registrations in
    // the JSON.
    EXPECT_EQ(d["host"], true);
  }

  // The text is parsed once: a number however written is looked up as that number, a name in any case, and what a
  // type is called ("gradient") names it too.
  const struct
  {
    // The text goes through the shell, so the single quotes in "' 5950'" are removed and the
    // program receives a number with a leading space.
    const char* given; // as the shell passes it
    LONG id;
  } aliases[] = {{"LIGHT", 5102},       {"Light", 5102},      {"+5102", 5102},    {"05102", 5102},
                 {"' 5950'", 5950},     {"gradient", 5950},   {"GRADIENT", 5950}, {"Sphere", 5160},
                 {"+1999001", 1999001}, {"01999001", 1999001}};
  // Each spelling is compared with the output for the plain number. Capitals, a plus sign, leading
  // zeros, leading blanks and the alias gradient must all resolve to the same type. This holds for
  // plug-in IDs as well as host numbers.
  for (const auto& a : aliases)
  {
    Result alias = RunPlughost(std::string("describe ") + a.given + " " + kTestPlugins);
    EXPECT_EQ(alias.status, 0) << a.given << ": " << alias.err;
    EXPECT_EQ(alias.out, RunPlughost("describe " + std::to_string(a.id) + " " + kTestPlugins).out) << a.given;
  }

  // Each mistyped name is paired with the suggestion the message must make. The suggestion is the
  // canonical lower-case name even when the mistake was typed in capitals, as LIGT gives light.
  const std::pair<const char*, const char*> mistypes[] = {
    {"sphre", "sphere"}, {"LIGT", "light"}, {"gradiant", "gradient"}, {"Polygn", "polygon"}};
  for (const auto& m : mistypes)
  {
    Result mistyped = RunPlughost(std::string("describe ") + m.first + " " + kTestPlugins);
    EXPECT_EQ(mistyped.status, 1);
    // The message is compared whole: first the quoted text as given, then both places to look,
    // with the suggestion between them.
    EXPECT_EQ(mistyped.err, std::string("error: \"") + m.first +
                              "\" is neither a registration ID (plughost plugins lists them) nor a name of one of the "
                              "host's own types (did you mean \"" +
                              m.second + "\"?) (plughost types lists them)\n");
  }
  // A well-formed number that no host type has gets its own message, not a name suggestion.
  Result unknown = RunPlughost("describe 5999 " + kTestPlugins);
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no type of the host's own has that number"), std::string::npos) << unknown.err;
}

// plughost types says what each type is, in one line that describe repeats under its heading.
TEST(PlughostCli, TypesSaysWhatEachTypeIs)
{
  // types is run without plug-ins, so only the host's own types appear.
  Result types = RunPlughost("types");
  ASSERT_EQ(types.status, 0) << types.err;
  std::istringstream lines(types.out);
  std::string header, line;
  // The column positions come from the header's titles. Each row is then cut at those offsets,
  // which only works while the rows stay aligned under the header.
  std::getline(lines, header);
  const size_t what = header.find("what it is"), keys = header.find("own data keys");
  ASSERT_NE(what, std::string::npos);
  ASSERT_NE(keys, std::string::npos);
  size_t rows = 0;
  // Rows are read up to the first empty line, so anything printed after a blank line is not
  // counted as a type.
  while (std::getline(lines, line) && !line.empty())
  {
    ++rows;
    std::string summary = line.substr(what, keys - what);
    // The padding before the next column is trimmed. A row whose summary column is all spaces
    // fails the check after this.
    summary.erase(summary.find_last_not_of(' ') + 1);
    EXPECT_FALSE(summary.empty()) << line;
    // The ID is everything before the first space of a row, and it is handed back to describe.
    const std::string id = line.substr(0, line.find(' '));
    Result described = RunPlughost("describe " + id + " " + kTestPlugins);
    std::istringstream describedLines(described.out);
    std::string heading, second;
    std::getline(describedLines, heading);
    std::getline(describedLines, second);
    // Line two of describe's output must be the row's summary followed by a period. Line one is
    // the heading checked elsewhere.
    EXPECT_EQ(second, summary + ".") << id;
  }
  // The table must have as many rows as host::scene::SceneTypes() holds.
  EXPECT_EQ(rows, host::scene::SceneTypes().size());
  // The exact spacing of one row pins the column widths of the ID, kind, name and summary.
  EXPECT_NE(types.out.find("5102     object    light               A point or distant light for ray-traced renders"),
            std::string::npos)
    << types.out;
}

// Values a scene gives are read against the node's description, a render's post effects included: each message
// names the parameter and its place.
TEST(PlughostCli, SceneValuesAreCheckedAgainstTheNodesDescription)
{
  // A single folder serves every case. s.json is rewritten each time, and each run writes to the
  // same out folder.
  TempFolder folder;
  struct Case
  {
    std::string entry;
    int status;
    std::string message;
    // Cases marked postEffect put the entry in a render's effect, so the path in the message
    // starts at /render/0.
    bool postEffect = false; // the entry is a render's post effect's, else the test object's
  };
  // Status 0 cases recover from the problem with a warning, and status 1 cases stop the run. A
  // real for a long is cut toward zero: 2.7 gives 2 and 0.5 gives 0. A value out of range is
  // clamped to the maximum, so 5000 becomes 1000. The list of known parameters includes the hidden
  // Delay but leaves out the groups and the button. Each JSON pointer ends at the field at fault:
  // id, type or value.
  const Case cases[] = {
    {R"({"id": 1500, "type": "real", "value": 1})", 0,
     "warning: s.json: at /objects/0/data/0/id: parameter 1500 is not one of the parameters of Test Object, which does "
     "not read it; its parameters are 1000 Strength, 1001 Mode, 1002 Offset, 1004 Flip, 1005 Target, 1006 Tint, 1003 "
     "Label, 1007 Delay (plughost describe 1999001 lists them)\n"},
    {R"({"id": 1001, "type": "long", "value": 4})", 1,
     "error: s.json: at /objects/0/data/0/value: parameter 1001 (Mode): 4 is not one of its choices: 1 \"First\", 3 "
     "\"Third\", 2 \"Second\"\n"},
    {R"({"id": 1001, "type": "real", "value": 2.7})", 0,
     "warning: s.json: at /objects/0/data/0/value: parameter 1001 (Mode) is a long: the real 2.7 is taken as 2\n"},
    {R"({"id": 1004, "type": "real", "value": 1.0})", 0,
     "warning: s.json: at /objects/0/data/0/value: parameter 1004 (Flip) is a long (booleans are long 0 or 1): the "
     "real 1 is taken as 1\n"},
    {R"({"id": 1000, "type": "long", "value": 50})", 0,
     "warning: s.json: at /objects/0/data/0/value: parameter 1000 (Strength) is a real: the long 50 is taken as a "
     "real\n"},
    {R"({"id": 1003, "type": "long", "value": 1})", 1,
     "error: s.json: at /objects/0/data/0/type: parameter 1003 (Label) holds a string, and a long cannot be converted "
     "to one\n"},
    {R"({"id": 1000, "type": "real", "value": 5000})", 0,
     "warning: s.json: at /objects/0/data/0/value: parameter 1000 (Strength): 5000 lies outside its range, 1000 is "
     "used\n"},
    {R"({"id": 1004, "type": "bool", "value": 1})", 1,
     "error: s.json: at /objects/0/data/0/type: unknown value type \"bool\"; the types are long, llong, real, time, "
     "vector, matrix, string, filename, container, link, custom; booleans are long 0 or 1, colours are vector\n"},
    {R"({"id": 1004, "type": "long", "value": true})", 1,
     "error: s.json: at /objects/0/data/0/value: expected a whole number within 32 bits (booleans are long 0 or 1)\n"},
    {R"({"id": 1000, "type": "real", "value": 12.5})", 0, ""},
    // A render's post effects are checked against their description as every node is.
    {R"({"id": 1500, "type": "real", "value": 1})", 0,
     "warning: s.json: at /render/0/effects/0/data/0/id: parameter 1500 is not one of the parameters of Test Gain, "
     "which does not read it; its parameters are 1000 Factor, 1001 Result (plughost describe 1999033 lists them)\n",
     true},
    {R"({"id": 1001, "type": "long", "value": 4})", 1,
     "error: s.json: at /render/0/effects/0/data/0/value: parameter 1001 (Result): 4 is not one of its choices: 0 "
     "\"Succeed\", 1 \"Fail\"\n",
     true},
    {R"({"id": 1001, "type": "real", "value": 0.5})", 0,
     "warning: s.json: at /render/0/effects/0/data/0/value: parameter 1001 (Result) is a long: the real 0.5 is taken "
     "as 0\n",
     true},
    {R"({"id": 1000, "type": "long", "value": 2})", 0,
     "warning: s.json: at /render/0/effects/0/data/0/value: parameter 1000 (Factor) is a real: the long 2 is taken as "
     "a real\n",
     true},
    {R"({"id": 1000, "type": "real", "value": 2})", 0, "", true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.entry);
    // The test object carries the entry as its only data item.
    std::string node = R"({"type": 1999001, "data": [)" + c.entry + "]}";
    std::string render = R"({"mode": "raytrace", "output": "r.png", "size": [2, 2], "effects": [{"type": 1999033, )"
                         R"("data": [)" +
                         c.entry + "]}]}";
    // The scene holds either the object or the render, never both, so each message can come from
    // only one node.
    folder.Write("s.json", R"({"format": "plughost-scene", "version": 1, )" +
                             (c.postEffect ? R"("render": [)" + render + "]}" : R"("objects": [)" + node + "]}"));
    // The relative names s.json and out are resolved in folder.path, which is handed to
    // RunPlughost as its second argument.
    Result r = RunPlughost("run s.json --out out " + kTestPlugins, folder.path);
    EXPECT_EQ(r.status, c.status);
    // err is compared whole, so a valid entry must leave standard error completely empty.
    EXPECT_EQ(r.err, c.message);
  }
}

// A real given for a long is stored as the long the node reads, and a written scene reads back without a word.
TEST(PlughostCli, ANumberOfTheWrongKindIsStoredAsTheParametersTypeAndAWrittenSceneReadsBackQuietly)
{
  TempFolder folder;
  folder.Write("s.json", R"({"format": "plughost-scene", "version": 1, "objects": [{"type": 1999001, "data": [
    {"id": 1001, "type": "real", "value": 2.7}, {"id": 1000, "type": "long", "value": 50}]}]})");
  // A real given for the long Mode and a long given for the real Strength each draw a warning, but
  // the run still succeeds.
  Result r = RunPlughost("run s.json --out out " + kTestPlugins, folder.path);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string saved = ReadFile(folder.path + "/out/scene.json");
  // The saved scene writes the converted entry with the parameter's own type: Mode as the long 2,
  // and Strength as the real 50.0, with a decimal point that marks it as a real.
  EXPECT_NE(saved.find(R"({"id": 1001, "type": "long", "value": 2})"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"({"id": 1000, "type": "real", "value": 50.0})"), std::string::npos) << saved;
  // Running the saved scene again must produce no warning, because its types now match the
  // description.
  Result again = RunPlughost("run out/scene.json --out again " + kTestPlugins, folder.path);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
}

// Usage mistakes get the nearest valid name, and the program says its version.
TEST(PlughostCli, MistypedNamesGetTheNearestValidOne)
{
  TempFolder folder;
  // The key childs is deliberately close to children, so the scene reader's suggestion can be
  // checked.
  folder.Write("k.json", R"({"format": "plughost-scene", "version": 1, "objects": [{"type": "null", "childs": []}]})");
  struct Case
  {
    std::string arguments;
    int status;
    std::string message;
  };
  // The first two cases fail before any plug-in is needed, so they pass no plug-in arguments. The
  // checks look for fragments, so only the suggestion must be exact.
  const Case cases[] = {
    {"rn k.json --out o", 1,
     "error: unknown subcommand \"rn\" (did you mean \"run\"?); the subcommands are plugins, types, describe and run "
     "(see "
     "plughost --help)\n"},
    {"describ 1", 1, "did you mean \"describe\"?"},
    {"run k.json --out o " + kTestPlugins, 1,
     "error: k.json: at /objects/0/childs: unknown key \"childs\" (did you mean \"children\"?)\n"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.arguments);
    Result r = RunPlughost(c.arguments, folder.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // The version line also names the scene format and version, and these match the format and
  // version keys that every scene in these tests writes.
  Result version = RunPlughost("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "plughost 1.0 (scene format \"plughost-scene\" version 1)\n");
}

// Mistakes a new user makes get a message that says what the scene meant and what to write instead.
TEST(PlughostCli, MessagesSayWhatAMistakenSceneMeantAndWhatToWrite)
{
  // Each case uses a new folder and the real plug-in folder, so that the spiral object 1017821 can
  // be described.
  struct Case
  {
    const char* what;
    std::string sections;
    int status;
    std::string message;
  };
  // 300 radians is 300 × 57.2958 ≈ 17188.7 degrees, or 47.7 turns, so the warning also gives the
  // radians for 300 degrees. 25 radians is about 3.98 turns, and it draws no warning at all.
  const Case cases[] = {
    {"a mistyped object type", R"("objects": [{"type": "polygone"}])", 1,
     "error: s.json: at /objects/0/type: unknown type \"polygone\" (did you mean \"polygon\"?); the object types are "
     "polygon, spline, line, null, instance, camera, light, cube, sphere"},
    {"a mistyped tag type", R"("objects": [{"type": "null", "tags": [{"type": "phnog"}]}])", 1,
     "at /objects/0/tags/0/type: unknown type \"phnog\" (did you mean \"phong\"?); the tag types are uvw, phong, "},
    {"a render without a mode", R"("render": [{"output": "r.png"}])", 1,
     "error: s.json: at /render/0: a render without \"mode\" is a UV-plane render, which names its \"material\"; "
     "\"mode\": \"raytrace\" renders the scene's objects through a camera\n"},
    {"an angle in degrees", R"("objects": [{"type": 1017821, "data": [{"id": 10004, "type": "real", "value": 300}]}])",
     0,
     "warning: s.json: at /objects/0/data/0/value: parameter 10004 (End angle) is an angle in radians: 300 is 17188.7 "
     "degrees, 47.7 turns; for 300 degrees write 5.235987755982989\n"},
    {"a spiral of four turns",
     R"("objects": [{"type": 1017821, "data": [{"id": 10004, "type": "real", "value": 25}]}])", 0, ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.Write("s.json", R"({"format": "plughost-scene", "version": 1, )" + c.sections + "}");
    Result r = RunPlughost(std::string("run s.json --out out --plugins ") + PLUGHOST_PLUGIN_DIR, folder.path);
    EXPECT_EQ(r.status, c.status) << r.err;
    // An empty expected message means standard error must be empty. Otherwise only the fragment
    // must occur in it.
    if (c.message.empty())
      EXPECT_EQ(r.err, "");
    else
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(PlughostCli, BadInputGivesAMessageAndANonZeroStatus)
{
  TempFolder folder;
  // Write returns the path of the file it wrote, so bad can be given to run as an absolute path.
  std::string bad =
    folder.Write("bad.json", R"({"format": "plughost-scene", "version": 1, "objects": [{"type": "teapot"}]})");
  // A plain file stands where the output folder's parent would be, so the run cannot make the
  // folder under it.
  std::string file = folder.Write("file.txt", "not a folder");
  struct Case
  {
    std::string arguments;
    std::string message;
  };
  // Every case must exit with some non-zero status, and its message is matched only by fragment.
  // The run without --out and the unknown type both use the same bad scene.
  for (const Case& c : {
         Case{"", "A subcommand is required"},
         Case{"frobnicate", "subcommand"},
         Case{"run " + bad, "--out is required"},
         Case{"run " + folder.path + "/missing.json --out " + folder.path + "/o1 " + kTestPlugins,
              "error: " + folder.path + "/missing.json: cannot be read"},
         Case{"run " + bad + " --out " + folder.path + "/o2 " + kTestPlugins,
              "error: " + bad + ": at /objects/0/type: unknown type \"teapot\""},
         Case{"run " + bad + " --out " + file + "/o3 " + kTestPlugins, "cannot be made as an output folder"},
         Case{"plugins --plugins " + folder.path + "/nowhere", "error: plug-in folder \"" + folder.path + "/nowhere\""},
       })
  {
    SCOPED_TRACE(c.arguments);
    // No folder is given here, so every path in these cases is absolute.
    Result r = RunPlughost(c.arguments);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(PlughostCli, RunWritesEveryPolygonObjectAsObjAndTheSceneAsJson)
{
  TempFolder folder;
  // The OBJ path in the scene is relative to the scene file, so it is read from meshes/ beside
  // scene.json.
  folder.Write("meshes/tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  // The first row of a matrix is the offset and the next three are the axes. Both polygon objects
  // are named Quad, and the Probe is a plug-in object with no polygons.
  std::string scene = folder.Write("scene.json", R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": "null", "name": "Parent", "matrix": [[10, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]], "children": [
      {"type": "polygon", "name": "Quad", "matrix": [[0, 5, 0], [2, 0, 0], [0, 1, 0], [0, 0, 1]],
       "points": [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]], "polygons": [[0, 1, 2, 3]]},
      {"type": "polygon", "name": "Quad", "obj": "meshes/tri.obj"},
      {"type": 1999001, "name": "Probe", "data": [{"id": 1000, "type": "real", "value": 12.5}]}
    ]}]})");
  std::string out = folder.path + "/out";
  Result r = RunPlughost("run " + scene + " --out " + out + " " + kTestPlugins);
  ASSERT_EQ(r.status, 0) << r.err;
  // Only the two polygon objects are written as OBJ files, so the count is 2.
  EXPECT_NE(r.out.find("2 OBJ file(s)"), std::string::npos) << r.out;

  // Points in global space: parent offset 10 in x, child offset 5 in y with its x axis doubled.
  std::string quad = ReadFile(out + "/Quad.obj");
  // Point (1, 0, 0) of the first Quad: the doubled x axis gives (2, 0, 0), the child offset gives
  // (2, 5, 0), and the parent offset gives (12, 5, 0).
  EXPECT_NE(quad.find("v 10 5 0\nv 12 5 0\nv 12 6 0\nv 10 6 0\nf 1 2 3 4\n"), std::string::npos) << quad;
  // The second object named Quad gets a _2 suffix instead of overwriting the first file.
  std::string tri = ReadFile(out + "/Quad_2.obj");
  // The loaded mesh has no matrix of its own, so only the parent's offset moves it: (1, 0, 0)
  // becomes (11, 0, 0).
  EXPECT_NE(tri.find("v 10 0 0\nv 11 0 0\nv 10 1 0\nf 1 2 3\n"), std::string::npos) << tri;

  BaseDocument* doc = BaseDocument::Alloc();
  host::Error error;
  // Loading the saved scene in the test process, with no plug-ins, fails on 1999001. This shows
  // the saved scene keeps the plug-in object's type number.
  EXPECT_FALSE(host::scene::Load(out + "/scene.json", doc, &error)) << "the test plug-in is not loaded here";
  EXPECT_NE(error.Text().find("unknown object type 1999001"), std::string::npos) << error;
  BaseDocument::Free(doc);
  std::string saved = ReadFile(out + "/scene.json");
  // The plug-in object's data entry is written back exactly as the scene gave it.
  EXPECT_NE(saved.find(R"({"id": 1000, "type": "real", "value": 12.5})"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("level": 2)"), std::string::npos) << saved;
}

// The splines example: each spline as OBJ lines of its line object (closed segments end where they start),
// a generator's cache in place of its touched input, and the snapshot.
TEST(PlughostCli, RunWritesSplinesAsLinesAndGeneratorsByTheirCaches)
{
  TempFolder folder;
  std::string out = folder.path + "/splines";
  // The splines example is read from the source tree, so the test depends on that file's contents.
  Result r =
    RunPlughost("run " + std::string(PLUGHOST_SOURCE_DIR) + "/examples/splines.json --out " + out + " " + kTestPlugins);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("3 OBJ file(s)"), std::string::npos) << r.out;
  std::string linear = ReadFile(out + "/Linear.obj");
  // A spline's points are written as v lines and its segment as one l line through all of them.
  EXPECT_NE(linear.find("v -550 -100 0\nv -500 100 0\nv -450 -100 0\nv -400 100 0\nv -350 -100 0\nl 1 2 3 4 5\n"),
            std::string::npos)
    << linear;
  std::string closed = ReadFile(out + "/Closed.obj");
  // Indices count across the whole file. The closed segment ends on its first index, 1, and the
  // next segment's line starts at 36.
  EXPECT_NE(closed.find(" 35 1\nl 36 "), std::string::npos) << closed;
  EXPECT_TRUE(std::filesystem::exists(out + "/splines.png"));

  // A generator with a polygon and a spline under it: its cache is written under the generator's
  // name joined to the child's name.
  std::string scene = folder.Write("gen.json", R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": 1999010, "name": "Gen", "children": [
      {"type": "polygon", "name": "Quad", "points": [[0, 0, 0], [1, 0, 0], [1, 1, 0]], "polygons": [[0, 1, 2]]},
      {"type": "spline", "name": "Path", "points": [[0, 0, 0], [0, 0, 1]]}]}]})");
  r = RunPlughost("run " + scene + " --out " + folder.path + "/gen " + kTestPlugins);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(folder.path + "/gen/Gen_Quad.obj"));
  // The polygon the generator used is not written on its own, and the spline under it is not
  // written either.
  EXPECT_FALSE(std::filesystem::exists(folder.path + "/gen/Quad.obj")) << "the touched input is left out";
  EXPECT_FALSE(std::filesystem::exists(folder.path + "/gen/Path.obj"));
}

// The UV islands example: the cube's cross layout is one component, exported flat at UV x 100 with its
// triangles; a mesh the builder refuses names the reason.
TEST(PlughostCli, UVIslandsActionExportsEachComponentFlat)
{
  TempFolder folder;
  std::string out = folder.path + "/islands";
  // The islands example is read from the source tree, as the splines example is.
  Result r = RunPlughost("run " + std::string(PLUGHOST_SOURCE_DIR) + "/examples/uvislands.json --out " + out + " " +
                         kTestPlugins);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string flat = ReadFile(out + "/Cube-comp0.obj");
  size_t vertices = 0, faces = 0;
  std::istringstream lines(flat);
  for (std::string line; std::getline(lines, line);)
  {
    // rfind with position 0 only matches at the start, so this counts the lines that begin with
    // the prefix.
    vertices += line.rfind("v ", 0) == 0;
    faces += line.rfind("f ", 0) == 0;
  }
  EXPECT_EQ(vertices, 14u); // a cube's cross net
  // 12 faces are the cube's six quads split into two triangles each.
  EXPECT_EQ(faces, 12u);
  // UVs are scaled by 100 when written, so a corner at UV (0.25, 0) becomes the vertex 25 0 0.
  EXPECT_NE(flat.find("v 25 0 0\n"), std::string::npos) << flat;
  // The whole net is one component, so no second file is written.
  EXPECT_FALSE(std::filesystem::exists(out + "/Cube-comp1.obj"));
  EXPECT_TRUE(std::filesystem::exists(out + "/flat.png"));

  // The edge between points 0 and 1 belongs to all three triangles, and the builder refuses such a
  // mesh. Each UVW entry holds four corners, and a triangle's fourth repeats its third.
  std::string scene = folder.Write("fin.json", R"({"format": "plughost-scene", "version": 1, "objects": [
    {"type": "polygon", "name": "Fin", "points": [[0, 0, 0], [1, 0, 0], [0, 1, 0], [0, -1, 0], [0, 0, 1]],
     "polygons": [[0, 1, 2], [1, 0, 3], [0, 1, 4]],
     "tags": [{"type": "uvw", "uvw": [[0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0], [1, 0, 0, 0, 0, 0, 0, -1, 0, 0, -1, 0],
                                     [0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 2, 0]]}]}],
    "actions": [{"uvislands": "Fin"}]})");
  r = RunPlughost("run " + scene + " --out " + folder.path + "/fin " + kTestPlugins);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("edges of more than two polygons"), std::string::npos) << r.err;
}

// Meshes the builder completes with slivers or closed components in its report still export: a cube whose UVs are
// all one point (one closed component), a strip with a triangle of no area.
TEST(PlughostCli, UVIslandsActionExportsMeshesWithSliversAndClosedComponents)
{
  // Twelve zeros are four UVW corners, all at the origin.
  const std::string kZeroUV = "[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]";
  struct Case
  {
    const char* name;
    std::string object;
  };
  // In the strip's triangle, points 0, 2 and 1 lie on one line both in space and in UV (0, 0), (2,
  // 0), (1, 0), so it has no area in either.
  const Case cases[] = {
    {"cube with one UV point",
     R"({"type": "polygon", "name": "Mesh", "points": [[0,0,0], [1,0,0], [1,1,0], [0,1,0], [0,0,1], [1,0,1], [1,1,1], [0,1,1]],
        "polygons": [[0,3,2,1], [4,5,6,7], [0,1,5,4], [1,2,6,5], [2,3,7,6], [3,0,4,7]],
        "tags": [{"type": "uvw", "uvw": [)" +
       kZeroUV + "," + kZeroUV + "," + kZeroUV + "," + kZeroUV + "," + kZeroUV + "," + kZeroUV + "]}]}"},
    {"strip with a triangle of no area",
     R"({"type": "polygon", "name": "Mesh", "points": [[0,0,0], [1,0,0], [2,0,0], [0,1,0], [1,1,0]],
        "polygons": [[0,1,4,3], [0,2,1]],
        "tags": [{"type": "uvw", "uvw": [[0,0,0, 1,0,0, 1,1,0, 0,1,0], [0,0,0, 2,0,0, 1,0,0, 1,0,0]]}]})"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    std::string scene = folder.Write("mesh.json", R"({"format": "plughost-scene", "version": 1, "objects": [)" +
                                                    c.object + R"(], "actions": [{"uvislands": "Mesh"}]})");
    // Both meshes must succeed and write their first component, even though the builder reports
    // problems with them.
    Result r = RunPlughost("run " + scene + " --out " + folder.path + "/out " + kTestPlugins);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/out/Mesh-comp0.obj"));
  }
}

// A tag that copied its generator's settings keeps entries its own description does not name; the scene written
// from it reads back without warnings.
TEST(PlughostCli, EntriesAPluginKeepsOutsideTheNodesDescriptionReadBackQuietly)
{
  TempFolder folder;
  std::string plugins = std::string(" --plugins ") + PLUGHOST_PLUGIN_DIR;
  // This example is run from the source tree with the real plug-in folder.
  Result r = RunPlughost("run " + std::string(PLUGHOST_SOURCE_DIR) + "/examples/morvane_layout.json --out " +
                         folder.path + "/first" + plugins);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string saved = ReadFile(folder.path + "/first/scene.json");
  // ASSERT ends the test if the saved scene lacks the entry of type 1018800, since the quiet
  // read-back check that follows only means something when that entry was written.
  ASSERT_NE(saved.find(R"("type": 1018800)"), std::string::npos);
  Result again = RunPlughost("run " + folder.path + "/first/scene.json --out " + folder.path + "/again" + plugins);
  EXPECT_EQ(again.status, 0);
  // The second run over the saved scene must leave standard error empty, so the entries outside
  // the tag's description raise no warning.
  EXPECT_EQ(again.err, "");
}
