// plughost: loads plug-in libraries through plugin_main and runs scene files headless.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "api_output.h"
#include "commands.h"
#include "host_error.h"
#include "host_output.h"

namespace
{
// The program's version and the scene format it reads.
const char* const kVersionText = "plughost 1.0 (scene format \"plughost-scene\" version 1)";

// The build's plug-ins folder, found from where this program lies.
std::string DefaultPluginFolder()
{
  // readlink does not end the text with a NUL, so one byte is kept back and the returned length
  // alone bounds the string built from it.
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  // Without a readable /proc/self/exe the folder falls back to "plugins", which is taken relative
  // to the working directory.
  if (length <= 0)
    return "plugins";
  std::string self(path, (size_t)length);
  // The executable's own folder plus PLUGHOST_RELATIVE_PLUGIN_DIR: for /opt/app/bin/plughost this
  // starts with /opt/app/bin/.
  std::string folder = self.substr(0, self.rfind('/')) + "/" + PLUGHOST_RELATIVE_PLUGIN_DIR;
  char resolved[PATH_MAX];
  // A folder that does not exist cannot be resolved, so it is kept as built and later errors name
  // that path.
  return realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
}

// A first argument that names no subcommand gets the nearest one, where CLI11 would only ask for one.
bool KnownSubcommand(int argc, char** argv, const std::vector<std::string>& names)
{
  // No argument, an option such as --help or --version, or a listed name is passed on unchanged,
  // so CLI11 reports those cases itself.
  if (argc < 2 || argv[1][0] == '-' || std::find(names.begin(), names.end(), argv[1]) != names.end())
    return true;
  std::fprintf(stderr,
               "error: unknown subcommand \"%s\"%s; the subcommands are plugins, types, describe and run (see "
               "plughost --help)\n",
               argv[1], host::DidYouMean(argv[1], names).c_str());
  // main returns kBadInput at once, before CLI11 is set up.
  return false;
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
  // The default is set before the options are added, so capture_default_str shows the real folder
  // in --help.
  options.pluginFolder = DefaultPluginFolder();
  plughost::EnableUVIslandsAction();
  std::string scene, out, id;
  bool json = false;
  // This check runs before CLI11 parses, so the message with its suggestion replaces CLI11's own.
  if (!KnownSubcommand(argc, argv, {"plugins", "types", "describe", "run"}))
    return plughost::kBadInput;

  CLI::App app{"plughost: loads plug-in libraries through plugin_main and runs scene files headless."};
  // Exactly one subcommand is accepted, so the dispatch below needs no case for none or for
  // several.
  app.require_subcommand(1, 1);
  app.set_version_flag("--version", kVersionText);
  CLI::App* plugins =
    app.add_subcommand("plugins", "List every registration: ID, kind, name, description, plug-in library.");
  // Every subcommand except types binds --plugins and --debug to the same options; ListSceneTypes
  // loads no plug-ins and is called without them.
  AddCommonOptions(plugins, options);
  CLI::App* types = app.add_subcommand(
    "types", "List the host's own types that scenes name: ID, kind, scene type, the keys of their own data.");
  CLI::App* describe = app.add_subcommand(
    "describe", "List every parameter of a registration or of one of the host's own types: ID, name, scene type, "
                "default, range or menu choices, step and unit.");
  describe
    ->add_option("ID", id,
                 "registration ID (plughost plugins lists them), or a host type's name or ID "
                 "(plughost types lists them)")
    ->required();
  describe->add_flag("--json", json, "write the parameters as JSON");
  AddCommonOptions(describe, options);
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

  // The debug echo is set only after parsing, because --debug is known only then; without the flag
  // nullptr is passed.
  host::output::SetEcho(host::output::Channel::Debug, options.debug ? stderr : nullptr);
  if (plugins->parsed())
    return plughost::ListPlugins(options);
  if (types->parsed())
    return plughost::ListSceneTypes();
  if (describe->parsed())
    return plughost::DescribeRegistration(options, id, json);
  // require_subcommand(1, 1) leaves run as the only parsed subcommand when the three tests above
  // fail.
  return plughost::RunScene(options, scene, out);
}
