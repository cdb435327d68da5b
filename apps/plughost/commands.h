// The commands of the command-line host.
#pragma once
#include <string>
#include <vector>

namespace plughost
{
// Exit statuses.
enum
{
  kOk = 0,
  kBadInput = 1,    // a missing or malformed file, a missing folder, an output that cannot be written
  kStopped = 2,     // the evaluation did not complete, or a signal stopped the run
  kOutOfMemory = 3, // memory ran out during the run
};

struct Options
{
  std::string pluginFolder;
  bool debug = false;
};

// Prints a table of every registration: ID, kind, name, plug-in library.
int ListPlugins(const Options& options);

// Loads the plug-ins and the scene, evaluates it, writes its polygon objects as OBJ and the scene as JSON.
int RunScene(const Options& options, const std::string& scene, const std::string& outFolder);

// Lets scenes use the "uvislands" action (the author library compiled into this program).
void EnableUVIslandsAction();

// Loader problems (a library that cannot be opened or started) as warnings on the error stream.
void ReportProblems(const std::vector<std::string>& problems);
} // namespace plughost
