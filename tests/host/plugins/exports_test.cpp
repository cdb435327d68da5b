// Every plug-in library exports plugin_main and nothing else: read from the ELF dynamic symbol table.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "elf_symbols.h"

// The reader itself: it sees what a library defines and skips what it only uses.
TEST(PluginExports, ReaderSeesDefinedAndSkipsUndefinedSymbols)
{
  std::set<std::string> names;
  std::string error;
  ASSERT_TRUE(DynamicSymbols(PLUGHOST_BINARY_DIR "/lib/libplughost.so", SymbolSide::Defined, names, error)) << error;
  EXPECT_TRUE(names.count("_Z10GeDebugOutPKcz")) << "the host defines GeDebugOut";
  EXPECT_FALSE(names.count("dlopen")) << "the host only uses dlopen";
  EXPECT_FALSE(names.count("plugin_main"));

  EXPECT_FALSE(DynamicSymbols(PLUGHOST_SOURCE_DIR "/CMakeLists.txt", SymbolSide::Defined, names, error));
}

TEST(PluginExports, EveryPluginLibraryExportsOnlyPluginMain)
{
  std::vector<std::string> libraries;
  FindSharedObjects(PLUGHOST_PLUGIN_DIR, libraries);
  FindSharedObjects(PLUGHOST_TEST_PLUGIN_DIR, libraries);
  ASSERT_GE(libraries.size(), 2u) << "at least the test plug-ins are built";
  for (const std::string& path : libraries)
  {
    std::set<std::string> names;
    std::string error;
    ASSERT_TRUE(DynamicSymbols(path, SymbolSide::Defined, names, error)) << error;
    EXPECT_EQ(names, std::set<std::string>{"plugin_main"}) << path;
  }
}
