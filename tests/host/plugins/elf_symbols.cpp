// Reading the dynamic symbols of built libraries from their ELF dynamic symbol tables.
#include "elf_symbols.h"

#include <elf.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
// Copies sizeof(T) bytes at offset into out, or returns false when they do not all lie inside
// bytes.
template <class T>
bool ReadAt(const std::vector<char>& bytes, size_t offset, T& out)
{
  // The first test keeps bytes.size() - offset from wrapping. With 10 bytes, offset 8 and a 4-byte
  // T, only 2 bytes remain, so the read fails.
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
    return false;
  std::copy(bytes.begin() + offset, bytes.begin() + offset + sizeof(T), reinterpret_cast<char*>(&out));
  return true;
}

bool OnSide(const Elf64_Sym& symbol, SymbolSide side)
{
  // Symbols without a name (index 0 in the string table) belong to neither side.
  if (symbol.st_name == 0)
    return false;
  if (side == SymbolSide::Imported)
    return symbol.st_shndx == SHN_UNDEF;
  // Local defined symbols are left out; only global and weak bindings count as given.
  int binding = ELF64_ST_BIND(symbol.st_info);
  return symbol.st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK);
}
} // namespace

bool DynamicSymbols(const std::string& path, SymbolSide side, std::set<std::string>& names, std::string& error)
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
  // An e_shnum of zero yields no sections and ends in the "no dynamic symbol table" error.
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
    // Entry 0 is the reserved null symbol. A 240-byte table of 24-byte entries yields entries 1 to
    // 9.
    for (size_t i = 1; i < section.sh_size / section.sh_entsize; ++i)
    {
      Elf64_Sym symbol;
      if (!ReadAt(bytes, section.sh_offset + i * section.sh_entsize, symbol) || symbol.st_name >= strings.sh_size)
      {
        error = path + ": symbol table cut short";
        return false;
      }
      if (!OnSide(symbol, side))
        continue;
      const char* name = bytes.data() + strings.sh_offset + symbol.st_name;
      // strnlen stops at the end of the string table, so an unterminated name is cut there.
      names.insert(std::string(name, strnlen(name, strings.sh_size - symbol.st_name)));
    }
    // Only the first SHT_DYNSYM section is read, and success does not depend on any name having
    // been added.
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
    // stat follows symbolic links, so linked folders are searched too; entries it cannot stat are
    // skipped.
    if (stat(path.c_str(), &st) != 0)
      continue;
    if (S_ISDIR(st.st_mode))
      FindSharedObjects(path, found);
    else if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
      found.push_back(path);
  }
  closedir(dir);
}
