// The host side of plug-in libraries: the loader, and which plug-in a call comes from.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "api_plugin.h"

namespace host
{
namespace resources
{
struct LibraryResources;
}

namespace plugins
{
// One plug-in library (or, for unit tests, a plug-in folder without a library).
struct Library
{
  enum class State
  {
    Opened,      // open, plugin_main found
    Ready,       // system init and message 1 answered TRUE
    Started,     // PluginStart answered TRUE
    StartFailed, // PluginStart answered FALSE; kept open, since what it registered points into it
    Ended,       // PluginEnd called
  };

  std::string name;   // file name without extension, e.g. "smooth"
  std::string path;   // the library file; empty for a folder without a library
  std::string folder; // the folder holding the library; its resources lie in folder/res
  void* handle = nullptr;
  const void* base = nullptr; // load address, to find the library of a code address
  PluginMainFunction main = nullptr;
  State state = State::Opened;

  Library();
  ~Library();
  std::string ResourceFolder() const { return folder + "/res"; }
  // Strings, descriptions and dialogs of this plug-in, loaded on demand.
  host::resources::LibraryResources& Resources();

private:
  std::unique_ptr<host::resources::LibraryResources> resources_;
};

// The plug-in a call comes from: the loaded library that holds the code address, else the innermost
// LibraryScope of this thread, else null.
Library* CallingLibrary(const void* codeAddress);
// The innermost LibraryScope of this thread, or null.
Library* CurrentLibrary();
// The loaded library of that name, else a library of that name in this thread's scopes, else null.
Library* FindLibrary(const std::string& name);
// The loaded library whose code holds the address, or null.
Library* LibraryOfAddress(const void* codeAddress);

// Makes a library the current one on this thread while it lives: the loader wraps every plugin_main
// call in one, and host code that calls into a plug-in's node can do the same.
class LibraryScope
{
public:
  explicit LibraryScope(Library* library);
  ~LibraryScope();
  LibraryScope(const LibraryScope&) = delete;
  LibraryScope& operator=(const LibraryScope&) = delete;
};

// A plug-in folder without a library, current on this thread while it lives: unit tests that link a
// plug-in's code directly use it so that the plug-in finds its resources.
class FolderContext
{
public:
  FolderContext(const std::string& name, const std::string& folder);
  ~FolderContext();
  Library& GetLibrary() { return library_; }

private:
  Library library_;
  LibraryScope scope_;
};

// Opens plug-in libraries and drives them through plugin_main.
//   Start: open every library (sorted by file name), then for each: system init (PLUGIN_INIT_SYS),
//          plug-in message 1 (PLUGIN_MESSAGE, PLUGIN_INIT_SYS_MESSAGE), then PluginStart (PLUGIN_INIT).
//   End:   message 1001 (PLUGIN_ENDACTIVITY) to each, then PluginEnd (PLUGIN_END) to each, then close all.
class Loader
{
public:
  // Sees every plugin_main call: library, action, message ID (for PLUGIN_MESSAGE) and the answer.
  using Observer = std::function<void(const Library&, LONG action, LONG message, LONG result)>;

  Loader();
  ~Loader(); // ends what is still started
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  // The plug-in libraries (*.so) in folder and in its direct sub-folders, sorted by file name.
  static std::vector<std::string> FindLibraries(const std::string& folder);

  // Loads and starts every library of a folder; FALSE when the folder cannot be read. A library that
  // fails is reported in Problems() and the others go on.
  bool StartFolder(const std::string& folder, std::string* error);
  // Loads and starts the given libraries in the given order.
  void StartLibraries(const std::vector<std::string>& paths);
  // Ends the activity: message 1001, PluginEnd and close, for every library that was made ready.
  void End();

  const std::vector<std::unique_ptr<Library>>& Libraries() const { return libraries_; }
  const std::vector<std::string>& Problems() const { return problems_; }
  void SetObserver(Observer observer) { observer_ = std::move(observer); }

private:
  LONG Call(Library& library, LONG action, LONG message);
  bool Open(const std::string& path);
  void Close(Library& library);

  std::vector<std::unique_ptr<Library>> libraries_;
  std::vector<std::string> problems_;
  Observer observer_;
};

// Called for every library just before it is closed, so that the areas that keep what it handed over
// (registrations, instances) can let go of it.
using CloseListener = std::function<void(const Library&)>;
// Returns a number for RemoveCloseListener.
int AddCloseListener(CloseListener listener);
void RemoveCloseListener(int number);
} // namespace plugins
} // namespace host
