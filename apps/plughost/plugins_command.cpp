// plughost plugins: a table of every registration, and what each kind of registration is.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "api.h"
#include "commands.h"
#include "host_loader.h"
#include "host_registry.h"

namespace plughost
{
namespace
{
using host::plugins::Kind;

// The order in which kind meanings are printed after the table, whatever order the registrations
// came in.
const Kind kKinds[] = {Kind::Object, Kind::Tag,     Kind::Shader,  Kind::Material,   Kind::VideoPost,
                       Kind::Tool,   Kind::Command, Kind::Falloff, Kind::Description};
} // namespace

void ReportProblems(const std::vector<std::string>& problems)
{
  for (const std::string& problem : problems)
    std::fprintf(stderr, "warning: %s\n", problem.c_str());
}

const char* KindMeaning(Kind kind)
{
  switch (kind)
  {
    case Kind::Object:
      return "object: made in a scene's \"objects\" as {\"type\": ID}; generators make geometry, deformers change "
             "the object they lie under.";
    case Kind::Tag: return "tag: put on an object in its \"tags\" as {\"type\": ID}.";
    case Kind::Shader:
      return "shader: made in a material's or shader's \"shaders\" as {\"type\": ID, \"id\": scene ID} and linked "
             "from a parameter by that scene ID.";
    case Kind::Material:
      return "material: made in a scene's \"materials\" as {\"type\": ID}; a texture tag gives it to an object.";
    case Kind::VideoPost:
      return "post effect: runs on a render's finished picture, listed in the render's \"effects\" as {\"type\": ID}.";
    case Kind::Tool:
      return "tool: taken up by a scene action {\"tool\": ID, \"settings\": [...]} and used by \"drag\", \"key\" and "
             "\"hover\" actions.";
    case Kind::Command:
      return "command: run by a scene action {\"command\": ID}, with its dialog's \"gadgets\" and \"press\".";
    case Kind::Falloff:
      return "falloff: a falloff shape that nodes with a falloff (the smoothing deformer) offer among their "
             "parameters.";
    case Kind::Description:
      return "description: a parameter description registered on its own and shared by the nodes that load it; "
             "nothing of this kind is made in a scene.";
  }
  // Reached only for a value outside the listed cases, which then prints an empty line.
  return "";
}

// The table is built in two passes. Each column's width is its longest cell, and every cell except
// a row's last is padded to that width plus two spaces. For rows {"ID","kind"} and
// {"1001","object"} the widths are 4 and 6, giving "ID    kind" and "1001  object".
std::string TableText(const std::vector<std::vector<std::string>>& rows)
{
  std::vector<size_t> widths;
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size(); ++c)
    {
      // Rows may differ in length; widths grows to the longest row seen, and new columns start at
      // 0.
      widths.resize(std::max(widths.size(), row.size()), 0);
      widths[c] = std::max(widths[c], row[c].size());
    }
  std::string text;
  for (const auto& row : rows)
  {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c)
      line += c + 1 < row.size() ? row[c] + std::string(widths[c] - row[c].size() + 2, ' ') : row[c];
    // Trailing padding is cut. A line of only spaces gives npos, and npos + 1 is 0, so the whole
    // line is emptied.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

// A folder that cannot be started is a fatal error. Problems with single libraries are only
// printed as warnings, and the run goes on.
bool StartPlugins(const Options& options, host::plugins::Loader& loader)
{
  std::string error;
  if (!loader.StartFolder(options.pluginFolder, &error))
  {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return false;
  }
  ReportProblems(loader.Problems());
  return true;
}

int ListPlugins(const Options& options)
{
  host::plugins::Loader loader;
  if (!StartPlugins(options, loader))
    return kBadInput;

  std::vector<std::vector<std::string>> rows = {{"ID", "kind", "name", "description", "plug-in library"}};
  // The kinds present are collected, so only their meanings are explained. Repeated kinds are
  // harmless, since the check below only searches the list.
  std::vector<Kind> seen;
  for (const host::plugins::Registration& r : host::plugins::All())
  {
    rows.push_back(
      {std::to_string(r.id), host::plugins::KindName(r.kind), r.name.Std(), r.description.Std(), r.library});
    seen.push_back(r.kind);
  }
  std::printf("%s", TableText(rows).c_str());
  // A table holding only the header means nothing was registered. This is reported on stderr but
  // still returns kOk.
  if (rows.size() == 1)
  {
    std::fprintf(stderr, "note: no plug-in registered anything from %s\n", options.pluginFolder.c_str());
    return kOk;
  }
  std::printf("\n");
  for (Kind kind : kKinds)
    if (std::find(seen.begin(), seen.end(), kind) != seen.end())
      std::printf("%s\n", KindMeaning(kind));
  std::printf("plughost describe ID lists a registration's parameters; plughost types lists the host's own types "
              "(objects, primitives, tags, the standard material), which describe takes by name or ID.\n");
  return kOk;
}
} // namespace plughost
