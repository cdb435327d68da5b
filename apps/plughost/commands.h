// The commands of the command-line host.
#pragma once
#include <string>
#include <vector>

#include "api_registry.h"
#include "host_loader.h"
#include "host_registry.h"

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

// Prints a table of every registration: ID, kind, name, description, plug-in library; then what each kind is.
int ListPlugins(const Options& options);

// Prints a table of the host's own types that scenes name: ID, kind, scene type, the keys of their own data.
int ListSceneTypes();

// Prints every parameter of one registration, or of one of the host's own types given by its scene name or number
// (ID, name, scene type, default, range or menu choices, step, unit), as a table or, with json, as a JSON object.
int DescribeRegistration(const Options& options, const std::string& id, bool json);

// What a kind of registration is and where a scene uses it, in one sentence.
const char* KindMeaning(host::plugins::Kind kind);

// Rows of cells as text columns two spaces apart, without trailing spaces.
std::string TableText(const std::vector<std::vector<std::string>>& rows);

// Loads the plug-ins and the scene, evaluates it, writes its polygon objects as OBJ and the scene as JSON.
int RunScene(const Options& options, const std::string& scene, const std::string& outFolder);

// Lets scenes use the "uvislands" action (the author library compiled into this program).
void EnableUVIslandsAction();

// Loader problems (a library that cannot be opened or started) as warnings on the error stream.
void ReportProblems(const std::vector<std::string>& problems);

// Starts the plug-ins of the options' folder, reporting their problems; false, with the error shown, when the
// folder cannot be read.
bool StartPlugins(const Options& options, host::plugins::Loader& loader);
} // namespace plughost
