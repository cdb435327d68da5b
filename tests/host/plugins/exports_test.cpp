// Every plug-in library exports plugin_main and nothing else: read from the ELF dynamic symbol table.
#include <elf.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
template <class T>
bool ReadAt(const std::vector<char>& bytes, size_t offset, T& out)
{
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
    return false;
  std::copy(bytes.begin() + offset, bytes.begin() + offset + sizeof(T), reinterpret_cast<char*>(&out));
  return true;
}

// Names of the global and weak symbols that a 64-bit ELF file defines in its dynamic symbol table.
bool DefinedDynamicSymbols(const std::string& path, std::set<std::string>& names, std::string& error)
{
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Elf64_Ehdr header;
  if (!ReadAt(bytes, 0, header) || std::string(reinterpret_cast<char*>(header.e_ident), 4) != ELFMAG ||
      header.e_ident[EI_CLASS] != ELFCLASS64)
  {
    error = path + ": not a 64-bit ELF file";
    return false;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (size_t i = 0; i < sections.size(); ++i)
    if (!ReadAt(bytes, header.e_shoff + i * header.e_shentsize, sections[i]))
    {
      error = path + ": section table cut short";
      return false;
    }
  for (const Elf64_Shdr& section : sections)
  {
    if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size() || section.sh_entsize == 0)
      continue;
    const Elf64_Shdr& strings = sections[section.sh_link];
    for (size_t i = 1; i < section.sh_size / section.sh_entsize; ++i)
    {
      Elf64_Sym symbol;
      if (!ReadAt(bytes, section.sh_offset + i * section.sh_entsize, symbol) || symbol.st_name >= strings.sh_size)
      {
        error = path + ": symbol table cut short";
        return false;
      }
      int binding = ELF64_ST_BIND(symbol.st_info);
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
        continue;
      const char* name = bytes.data() + strings.sh_offset + symbol.st_name;
      names.insert(std::string(name, strnlen(name, strings.sh_size - symbol.st_name)));
    }
    return true;
  }
  error = path + ": no dynamic symbol table";
  return false;
}

void FindSharedObjects(const std::string& folder, std::vector<std::string>& found)
{
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return;
  while (dirent* entry = readdir(dir))
  {
    std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    std::string path = folder + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
      continue;
    if (S_ISDIR(st.st_mode))
      FindSharedObjects(path, found);
    else if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
      found.push_back(path);
  }
  closedir(dir);
}
} // namespace

// The reader itself: it sees what a library defines and skips what it only uses.
TEST(PluginExports, ReaderSeesDefinedAndSkipsUndefinedSymbols)
{
  std::set<std::string> names;
  std::string error;
  ASSERT_TRUE(DefinedDynamicSymbols(PLUGHOST_BINARY_DIR "/lib/libplughost.so", names, error)) << error;
  EXPECT_TRUE(names.count("_Z10GeDebugOutPKcz")) << "the host defines GeDebugOut";
  EXPECT_FALSE(names.count("dlopen")) << "the host only uses dlopen";
  EXPECT_FALSE(names.count("plugin_main"));

  EXPECT_FALSE(DefinedDynamicSymbols(PLUGHOST_SOURCE_DIR "/CMakeLists.txt", names, error));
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
    ASSERT_TRUE(DefinedDynamicSymbols(path, names, error)) << error;
    EXPECT_EQ(names, std::set<std::string>{"plugin_main"}) << path;
  }
}
