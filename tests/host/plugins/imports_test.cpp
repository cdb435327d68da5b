// Plug-in libraries call the host only through the plug-in interface: nothing they import lies in namespace host
// (the host's own side, declared in host_*.h), and no plug-in code includes a host_*.h header.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "elf_symbols.h"

namespace
{
// The host entries that the interface's inline routines call with the calling module's address (api_resource.h);
// a plug-in imports them by design.
const char* const kInterfaceHostEntries[] = {
  "host::resources::InitStringsFrom(",
  "host::resources::LoadStringFrom(",
  "host::resources::PluginPathFrom(",
};

std::string Demangled(const std::string& mangled)
{
  int status = 0;
  char* text = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  if (status != 0 || !text)
    return mangled;
  std::string name = text;
  std::free(text);
  return name;
}

bool IsInterfaceHostEntry(const std::string& name)
{
  for (const char* entry : kInterfaceHostEntries)
    if (name.rfind(entry, 0) == 0)
      return true;
  return false;
}

// A symbol of the host's own side: anything that names namespace host, but the interface's entries.
bool IsHostSide(const std::string& name)
{
  return name.find("host::") != std::string::npos && !IsInterfaceHostEntry(name);
}

std::vector<std::string> HostSideImports(const std::string& library)
{
  std::set<std::string> imported;
  std::string error;
  EXPECT_TRUE(DynamicSymbols(library, SymbolSide::Imported, imported, error)) << error;
  std::vector<std::string> found;
  for (const std::string& symbol : imported)
    if (IsHostSide(Demangled(symbol)))
      found.push_back(Demangled(symbol));
  return found;
}

std::string Trimmed(const std::string& line)
{
  size_t first = line.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : line.substr(first);
}

// Lines outside every brace that are more than includes, comments, forward declarations, constants (which a library
// never imports) and namespace host.
std::vector<std::string> DeclarationsOutsideNamespaceHost(const std::string& path)
{
  std::ifstream in(path);
  std::vector<std::string> outside;
  int depth = 0;
  for (std::string line; std::getline(in, line);)
  {
    std::string text = Trimmed(line);
    bool plain = text.empty() || text[0] == '#' || text.rfind("//", 0) == 0 || text == "namespace host" ||
                 text[0] == '{' || text[0] == '}' || text == "enum" ||
                 ((text.rfind("class ", 0) == 0 || text.rfind("struct ", 0) == 0) && text.back() == ';' &&
                  text.find(' ', text.find(' ') + 1) == std::string::npos);
    if (depth == 0 && !plain)
      outside.push_back(text);
    for (char c : text.substr(0, text.find("//")))
      depth += c == '{' ? 1 : c == '}' ? -1 : 0;
  }
  return outside;
}

std::vector<std::string> PluginLibraries()
{
  std::vector<std::string> libraries;
  FindSharedObjects(PLUGHOST_PLUGIN_DIR, libraries);
  FindSharedObjects(PLUGHOST_TEST_PLUGIN_DIR, libraries);
  return libraries;
}
} // namespace

// The reader itself: it sees what a library takes from others and skips what it gives.
TEST(PluginImports, ReaderSeesImportedAndSkipsDefinedSymbols)
{
  std::set<std::string> names;
  std::string error;
  ASSERT_TRUE(DynamicSymbols(PLUGHOST_BINARY_DIR "/lib/libplughost.so", SymbolSide::Imported, names, error)) << error;
  EXPECT_TRUE(names.count("dlopen")) << "the host uses dlopen";
  EXPECT_FALSE(names.count("_Z10GeDebugOutPKcz")) << "the host defines GeDebugOut";
  EXPECT_FALSE(names.count(""));
}

// The rule itself on names as the demangler gives them.
TEST(PluginImports, HostSideNamesAreEverythingInNamespaceHostButTheInterfaceEntries)
{
  EXPECT_TRUE(IsHostSide("host::undo::StartUndo(host::undo::UndoStack&)"));
  EXPECT_TRUE(IsHostSide("BaseDraw::Begin(host::draw::RecordKind)"));
  EXPECT_FALSE(IsHostSide("host::resources::LoadStringFrom(void const*, int)"));
  EXPECT_FALSE(IsHostSide("BaseDocument::StartUndo()"));
  EXPECT_FALSE(IsHostSide("GeDebugOut(char const*, ...)"));
}

TEST(PluginImports, EveryPluginLibraryImportsOnlyThePluginInterface)
{
  std::vector<std::string> libraries = PluginLibraries();
  ASSERT_GE(libraries.size(), 2u) << "at least the test plug-ins are built";
  for (const std::string& library : libraries)
    for (const std::string& name : HostSideImports(library))
      ADD_FAILURE() << library << " imports " << name;
}

// So that whatever a library could import from the host's own side is seen as such by its name.
TEST(PluginImports, HostHeadersDeclareEverythingCallableInNamespaceHost)
{
  int headers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(PLUGHOST_SOURCE_DIR "/host/include"))
  {
    std::string name = entry.path().filename().string();
    if (name.rfind("host_", 0) != 0)
      continue;
    ++headers;
    for (const std::string& line : DeclarationsOutsideNamespaceHost(entry.path().string()))
      ADD_FAILURE() << name << ": " << line;
  }
  EXPECT_GT(headers, 0);
}

TEST(PluginImports, NoPluginCodeIncludesAHostHeader)
{
  const char* const folders[] = {"plugins", "libs", "_lib_Varnel", "host/framework", "tests/plugins/testplugin"};
  for (const char* folder : folders)
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(PLUGHOST_SOURCE_DIR "/") + folder))
    {
      std::string extension = entry.path().extension().string();
      if (extension != ".cpp" && extension != ".h")
        continue;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);)
        if (Trimmed(line).rfind("#include \"host_", 0) == 0)
          ADD_FAILURE() << entry.path().string() << ": " << line;
    }
}
