// plughost plugins: a table of every registration.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "api.h"
#include "commands.h"
#include "host_loader.h"

namespace plughost
{
void ReportProblems(const std::vector<std::string>& problems)
{
  for (const std::string& problem : problems)
    std::fprintf(stderr, "warning: %s\n", problem.c_str());
}

int ListPlugins(const Options& options)
{
  host::plugins::Loader loader;
  std::string error;
  if (!loader.StartFolder(options.pluginFolder, &error))
  {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return kBadInput;
  }
  ReportProblems(loader.Problems());

  std::vector<std::vector<std::string>> rows = {{"ID", "kind", "name", "plug-in library"}};
  for (const host::plugins::Registration& r : host::plugins::All())
    rows.push_back({std::to_string(r.id), host::plugins::KindName(r.kind), r.name.Std(), r.library});
  std::vector<size_t> widths(4, 0);
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size(); ++c)
      widths[c] = std::max(widths[c], row[c].size());
  for (const auto& row : rows)
  {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c)
      line += c + 1 < row.size() ? row[c] + std::string(widths[c] - row[c].size() + 2, ' ') : row[c];
    std::printf("%s\n", line.c_str());
  }
  if (rows.size() == 1)
    std::fprintf(stderr, "note: no plug-in registered anything from %s\n", options.pluginFolder.c_str());
  return kOk;
}
} // namespace plughost
