// A 64-bit ELF library of this machine read through its file, never mapped: its headers and the tables they name.
#pragma once
#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host
{
namespace plugins
{
struct ElfFile
{
  int fd = -1;
  uint64_t size = 0;
  Elf64_Ehdr header = {};
  std::vector<Elf64_Phdr> programs;

  // length bytes from offset into out; FALSE when they do not all lie within the file.
  bool Read(uint64_t offset, void* out, size_t length) const;
  // length bytes from a virtual address into out, as a loadable segment maps them; FALSE unless one segment holds
  // them all among its file bytes.
  bool ReadMapped(uint64_t address, void* out, size_t length) const;
};

// Whether the dynamic segment's symbol table defines a function of that name that the dynamic loader finds: looked
// up through the library's hash table (the GNU one where there is one) as the dynamic loader looks it up.
bool DefinesFunction(const ElfFile& file, const std::string& name);
} // namespace plugins
} // namespace host
