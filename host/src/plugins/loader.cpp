// Opens plug-in libraries and drives them through plugin_main; knows which plug-in a call comes from.
#include "host_loader.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "plugins/library_file.h"
#include "resources/library_resources.h"

namespace host
{
namespace plugins
{
namespace
{
struct Registry
{
  std::mutex lock;
  std::vector<Library*> loaded; // libraries with a handle, for address look-ups
  std::vector<std::pair<int, CloseListener>> closeListeners;
  int nextListener = 1;
};

Registry& GetRegistry()
{
  // The registry is never destroyed, so LibraryOfAddress, FindLibrary and the close listeners keep
  // working after other statics are gone.
  static Registry* registry = new Registry(); // plug-ins may call in during static teardown
  return *registry;
}

// Each thread has its own stack, innermost scope last. LibraryScope pushes and pops it, so scopes
// must end in the reverse order they began.
thread_local std::vector<Library*> scopeStack;

bool IsDirectory(const std::string& path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "a.so" passes, while ".so" alone and "libx.so.1" fail. stat follows symbolic links, so a link to
// a regular file counts.
bool IsLibraryFile(const std::string& path)
{
  struct stat st;
  const std::string suffix = ".so";
  return path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
         stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A folder that cannot be opened gives an empty list. Sorting by byte order makes the load order
// the same on every run.
std::vector<std::string> DirectoryEntries(const std::string& folder)
{
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str()))
  {
    while (dirent* entry = readdir(dir))
    {
      std::string name = entry->d_name;
      if (name != "." && name != "..")
        names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string FileName(const std::string& path)
{
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/p/x/a.so" gives "/p/x", "/a.so" gives "/", and "a.so" gives ".".
std::string Directory(const std::string& path)
{
  size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Only the last dot is cut: "lib.v2.so" gives "lib.v2", and a name with no dot comes back
// unchanged.
std::string WithoutExtension(const std::string& name)
{
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

Library::Library() = default;
Library::~Library() = default;

// Created on the first call and owned by the library from then on.
host::resources::LibraryResources& Library::Resources()
{
  if (!resources_)
    resources_.reset(new host::resources::LibraryResources());
  return *resources_;
}

// dladdr names the object that holds the address; its load base is matched against the bases
// recorded by Open. Addresses in the host or in objects the Loader did not open give null.
Library* LibraryOfAddress(const void* codeAddress)
{
  Dl_info info;
  if (!codeAddress || !dladdr(codeAddress, &info) || !info.dli_fbase)
    return nullptr;
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (Library* library : r.loaded)
    if (library->base == info.dli_fbase)
      return library;
  return nullptr;
}

// Opened libraries are searched first. After them come this thread's scopes, innermost first,
// which also finds FolderContext libraries: these have no handle and are never in the registry.
Library* FindLibrary(const std::string& name)
{
  {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (Library* library : r.loaded)
      if (library->name == name)
        return library;
  }
  for (auto it = scopeStack.rbegin(); it != scopeStack.rend(); ++it)
    if ((*it)->name == name)
      return *it;
  return nullptr;
}

Library* CurrentLibrary()
{
  return scopeStack.empty() ? nullptr : scopeStack.back();
}

// The code address wins. The innermost scope is used only when the address lies in no opened
// library.
Library* CallingLibrary(const void* codeAddress)
{
  if (Library* library = LibraryOfAddress(codeAddress))
    return library;
  return CurrentLibrary();
}

LibraryScope::LibraryScope(Library* library)
{
  scopeStack.push_back(library);
}

LibraryScope::~LibraryScope()
{
  scopeStack.pop_back();
}

// Pushes its own library_ for the context's lifetime, so CurrentLibrary and FindLibrary see its
// name and folder although nothing is loaded.
FolderContext::FolderContext(const std::string& name, const std::string& folder) : library_(), scope_(&library_)
{
  library_.name = name;
  library_.folder = folder;
}

FolderContext::~FolderContext() = default;

// The number returned is what RemoveCloseListener takes. Numbers start at 1 and are never reused.
int AddCloseListener(CloseListener listener)
{
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.closeListeners.emplace_back(r.nextListener, std::move(listener));
  return r.nextListener++;
}

void RemoveCloseListener(int number)
{
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.closeListeners.erase(std::remove_if(r.closeListeners.begin(), r.closeListeners.end(),
                                        [number](const std::pair<int, CloseListener>& l) { return l.first == number; }),
                         r.closeListeners.end());
}

Loader::Loader() = default;

Loader::~Loader()
{
  End();
}

// Only one level of subfolders is searched. The stable sort orders paths by file name alone, so
// "z/a.so" comes before "b.so". Equal file names keep the order in which DirectoryEntries listed
// them.
std::vector<std::string> Loader::FindLibraries(const std::string& folder)
{
  std::vector<std::string> paths;
  for (const std::string& name : DirectoryEntries(folder))
  {
    std::string path = folder + "/" + name;
    if (IsLibraryFile(path))
      paths.push_back(path);
    else if (IsDirectory(path))
      for (const std::string& inner : DirectoryEntries(path))
        if (IsLibraryFile(path + "/" + inner))
          paths.push_back(path + "/" + inner);
  }
  std::stable_sort(paths.begin(), paths.end(),
                   [](const std::string& a, const std::string& b) { return FileName(a) < FileName(b); });
  return paths;
}

bool Loader::StartFolder(const std::string& folder, std::string* error)
{
  if (!IsDirectory(folder))
  {
    if (error)
      *error = "plug-in folder \"" + folder + "\" does not exist or is not a folder";
    return false;
  }
  // A folder that cannot be listed would look empty; say so instead.
  if (access(folder.c_str(), R_OK | X_OK) != 0)
  {
    if (error)
      *error = "plug-in folder \"" + folder + "\" cannot be read";
    return false;
  }
  // An unreadable subfolder is only recorded in problems_; loading of the rest goes on.
  for (const std::string& name : DirectoryEntries(folder))
    if (IsDirectory(folder + "/" + name) && access((folder + "/" + name).c_str(), R_OK | X_OK) != 0)
      problems_.push_back(name + ": the folder cannot be read, so its plug-ins are not loaded");
  StartLibraries(FindLibraries(folder));
  return true;
}

// Every path is opened before any plug-in runs. Then only the libraries added by this call (from
// first on) go through PLUGIN_INIT_SYS, the PLUGIN_INIT_SYS_MESSAGE message and PLUGIN_INIT, in
// that order. A failure in the first two closes the library. A failed PLUGIN_INIT leaves it loaded
// as StartFailed, so End still sends it its end calls.
void Loader::StartLibraries(const std::vector<std::string>& paths)
{
  size_t first = libraries_.size();
  for (const std::string& path : paths)
    Open(path);
  for (size_t i = first; i < libraries_.size(); ++i)
  {
    Library& library = *libraries_[i];
    if (!Call(library, PLUGIN_INIT_SYS, 0))
    {
      problems_.push_back(library.name + ": system init failed");
      Close(library);
      continue;
    }
    if (!Call(library, PLUGIN_MESSAGE, PLUGIN_INIT_SYS_MESSAGE))
    {
      problems_.push_back(library.name + ": system init message failed (string resource not loaded)");
      Close(library);
      continue;
    }
    library.state = Library::State::Ready;
    if (Call(library, PLUGIN_INIT, 0))
      library.state = Library::State::Started;
    else
    {
      library.state = Library::State::StartFailed;
      problems_.push_back(library.name + ": start failed");
    }
  }
  // Close nulls handle, so this drops exactly the libraries closed above. StartFailed ones stay.
  libraries_.erase(std::remove_if(libraries_.begin() + first, libraries_.end(),
                                  [](const std::unique_ptr<Library>& l) { return l->handle == nullptr; }),
                   libraries_.end());
}

// Every started library gets PLUGIN_ENDACTIVITY before any gets PLUGIN_END. All are then closed in
// the reverse of their opening order.
void Loader::End()
{
  for (auto& library : libraries_)
    if (library->state == Library::State::Started || library->state == Library::State::StartFailed)
      Call(*library, PLUGIN_MESSAGE, PLUGIN_ENDACTIVITY);
  for (auto& library : libraries_)
    if (library->state == Library::State::Started || library->state == Library::State::StartFailed)
    {
      Call(*library, PLUGIN_END, 0);
      library->state = Library::State::Ended;
    }
  for (auto it = libraries_.rbegin(); it != libraries_.rend(); ++it)
    Close(**it);
  libraries_.clear();
}

// During main, the scope makes CurrentLibrary answer this library, so registrations made inside
// the call are attributed to it. The scope has ended before the observer runs. message travels as
// pointer-sized data only for PLUGIN_MESSAGE.
LONG Loader::Call(Library& library, LONG action, LONG message)
{
  LONG result;
  {
    LibraryScope scope(&library);
    result = library.main(action, action == PLUGIN_MESSAGE ? (void*)(intptr_t)message : nullptr, nullptr, nullptr);
  }
  if (observer_)
    observer_(library, action, message, result);
  return result;
}

bool Loader::Open(const std::string& path)
{
  // Decided from the file before the dynamic loader maps it or runs its start-up code: a truncated library would
  // fault when the pages past its end are read, and one that is no plug-in would run for nothing.
  std::string refusal;
  if (!LibraryFileCanBeOpened(path, &refusal))
  {
    problems_.push_back(FileName(path) + ": " + refusal);
    return false;
  }
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call. RTLD_LOCAL keeps this
  // library's symbols from binding later libraries.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
  {
    const char* reason = dlerror();
    problems_.push_back(FileName(path) + ": cannot open: " + (reason ? reason : "unknown reason"));
    return false;
  }
  // dladdr on plugin_main gives the load base that LibraryOfAddress later matches.
  auto main = reinterpret_cast<PluginMainFunction>(dlsym(handle, "plugin_main"));
  Dl_info info;
  if (!main || !dladdr(reinterpret_cast<void*>(main), &info))
  {
    problems_.push_back(FileName(path) + ": no plugin_main");
    dlclose(handle);
    return false;
  }
  std::unique_ptr<Library> library(new Library());
  // "/p/foo.so" gives the name "foo"; FindLibrary and registrations use this name.
  library->name = WithoutExtension(FileName(path));
  library->path = path;
  library->folder = Directory(path);
  library->handle = handle;
  library->base = info.dli_fbase;
  library->main = main;
  {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.loaded.push_back(library.get());
  }
  libraries_.push_back(std::move(library));
  return true;
}

// Returns at once for an already closed library, so End can run after StartLibraries closed some.
void Loader::Close(Library& library)
{
  if (!library.handle)
    return;
  // Listeners are copied under the lock and called without it, so a listener may add or remove
  // listeners or look up libraries without deadlock. They run before dlclose, while the library's
  // code is still mapped.
  std::vector<std::pair<int, CloseListener>> listeners;
  {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    listeners = r.closeListeners;
  }
  for (const auto& listener : listeners)
    listener.second(library);
  {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The library leaves the look-up list before its code is unmapped, so LibraryOfAddress cannot
    // return a closed library.
    r.loaded.erase(std::remove(r.loaded.begin(), r.loaded.end(), &library), r.loaded.end());
  }
  dlclose(library.handle);
  library.handle = nullptr;
  library.main = nullptr;
}
} // namespace plugins
} // namespace host
