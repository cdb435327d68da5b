// plughost: loads plug-in libraries through plugin_main and runs scene files headless.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "api_output.h"
#include "commands.h"

namespace
{
// The build's plug-ins folder, found from where this program lies.
std::string DefaultPluginFolder()
{
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0)
    return "plugins";
  std::string self(path, (size_t)length);
  std::string folder = self.substr(0, self.rfind('/')) + "/" + PLUGHOST_RELATIVE_PLUGIN_DIR;
  char resolved[PATH_MAX];
  return realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
}

void AddCommonOptions(CLI::App* command, plughost::Options& options)
{
  command->add_option("--plugins", options.pluginFolder, "folder of plug-in libraries (each in its own sub-folder)")
    ->capture_default_str();
  command->add_flag("--debug", options.debug, "show the host's debug output on the error stream");
}
} // namespace

int main(int argc, char** argv)
{
  plughost::Options options;
  options.pluginFolder = DefaultPluginFolder();
  plughost::EnableUVIslandsAction();
  std::string scene, out;

  CLI::App app{"plughost: loads plug-in libraries through plugin_main and runs scene files headless."};
  app.require_subcommand(1, 1);
  CLI::App* plugins = app.add_subcommand("plugins", "List every registration: ID, kind, name, plug-in library.");
  AddCommonOptions(plugins, options);
  CLI::App* run = app.add_subcommand("run", "Load the plug-ins and a scene, evaluate it, and write every polygon "
                                            "object as OBJ, the scene as JSON and the renders it names as PNG.");
  run->add_option("SCENE", scene, "scene file (JSON)")->required();
  run->add_option("--out", out, "output folder, made when missing")->required();
  AddCommonOptions(run, options);
  try
  {
    app.parse(argc, argv);
  }
  catch (const CLI::ParseError& e)
  {
    // Help and version end well; every usage error gets the documented status for bad input.
    return app.exit(e) == 0 ? plughost::kOk : plughost::kBadInput;
  }

  host::output::SetEcho(host::output::Channel::Debug, options.debug ? stderr : nullptr);
  if (plugins->parsed())
    return plughost::ListPlugins(options);
  return plughost::RunScene(options, scene, out);
}
