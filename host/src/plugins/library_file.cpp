// Checks an ELF library against its own headers before it is mapped: built for this machine, every file range they
// name within the file, and plugin_main among its dynamic symbols.
#include "plugins/library_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "plugins/elf_file.h"

// The ELF header of the library this code is linked into (set by the static linker): the machine, word size and
// byte order that this host's libraries are built for.
extern "C" const Elf64_Ehdr __ehdr_start __attribute__((visibility("hidden")));

namespace host
{
namespace plugins
{
namespace
{
const char* const kPluginEntry = "plugin_main";

// Closes the file however the check ends.
struct OpenFile
{
  int fd;
  explicit OpenFile(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile()
  {
    if (fd >= 0)
      close(fd);
  }
};

// Whether offset + length stays within size, without overflow.
bool Within(uint64_t offset, uint64_t length, uint64_t size)
{
  return offset <= size && length <= size - offset;
}

bool Fail(std::string* reason, const std::string& text)
{
  if (reason)
    *reason = text;
  return false;
}

struct MachineName
{
  Elf64_Half machine;
  const char* name;
};
const MachineName kMachineNames[] = {
  {EM_X86_64, "x86-64"},    {EM_386, "x86"},
  {EM_AARCH64, "AArch64"},  {EM_ARM, "ARM"},
  {EM_RISCV, "RISC-V"},     {EM_PPC64, "PowerPC 64"},
  {EM_PPC, "PowerPC"},      {EM_S390, "IBM Z"},
  {EM_MIPS, "MIPS"},        {EM_LOONGARCH, "LoongArch"},
  {EM_SPARCV9, "SPARC 64"}, {EM_SPARC, "SPARC"},
  {EM_IA_64, "IA-64"},      {EM_ALPHA, "Alpha"},
  {EM_68K, "m68k"},         {EM_SH, "SuperH"},
};

// "AArch64", "x86, 32-bit", "PowerPC 64, big-endian": the machine, with the word size and byte order where they are
// not this host's.
std::string TargetName(Elf64_Half machine, unsigned char wordClass, unsigned char byteOrder)
{
  std::string name = "machine " + std::to_string(machine);
  for (const MachineName& known : kMachineNames)
    if (known.machine == machine)
      name = known.name;
  if (wordClass != __ehdr_start.e_ident[EI_CLASS])
    name += wordClass == ELFCLASS32 ? ", 32-bit" : ", of another word size";
  if (byteOrder != __ehdr_start.e_ident[EI_DATA])
    name += byteOrder == ELFDATA2MSB   ? ", big-endian"
            : byteOrder == ELFDATA2LSB ? ", little-endian"
                                       : ", of another byte order";
  return name;
}

// The machine field, which lies at one place for every word size, in the file's byte order.
Elf64_Half FileMachine(const unsigned char* start, unsigned char byteOrder)
{
  const unsigned char* field = start + offsetof(Elf64_Ehdr, e_machine);
  return byteOrder == ELFDATA2MSB ? Elf64_Half(field[0] << 8 | field[1]) : Elf64_Half(field[1] << 8 | field[0]);
}

// FALSE with the reason when the file was built for another machine, word size or byte order than this host.
bool BuiltForThisHost(const unsigned char* start, std::string* reason)
{
  const unsigned char wordClass = start[EI_CLASS], byteOrder = start[EI_DATA];
  const Elf64_Half machine = FileMachine(start, byteOrder);
  if (machine == __ehdr_start.e_machine && wordClass == __ehdr_start.e_ident[EI_CLASS] &&
      byteOrder == __ehdr_start.e_ident[EI_DATA])
    return true;
  return Fail(
    reason,
    "cannot open: built for another processor (" + TargetName(machine, wordClass, byteOrder) + "); this host loads " +
      TargetName(__ehdr_start.e_machine, __ehdr_start.e_ident[EI_CLASS], __ehdr_start.e_ident[EI_DATA]) + " libraries");
}

// A table of count entries of entrySize bytes at offset, read whole; FALSE when it does not lie within the file.
template <class Entry>
bool ReadTable(const ElfFile& file, uint64_t offset, uint64_t count, uint64_t entrySize, std::vector<Entry>& table)
{
  if (count == 0)
    return true;
  if (entrySize != sizeof(Entry) || !Within(offset, count * sizeof(Entry), file.size))
    return false;
  table.resize(count);
  return file.Read(offset, table.data(), count * sizeof(Entry));
}

// Every file range the headers name lies within the file; the program headers are kept in file.programs.
bool HeadersFit(ElfFile& file, std::string* reason)
{
  const std::string truncated = "cannot open: its ELF headers describe bytes past its end (" +
                                std::to_string(file.size) + " bytes): the library is truncated or damaged";
  if (!file.Read(0, &file.header, sizeof(file.header)))
    return Fail(reason, truncated);
  const Elf64_Ehdr& header = file.header;
  if (!ReadTable(file, header.e_phoff, header.e_phnum, header.e_phentsize, file.programs))
    return Fail(reason, truncated);
  for (const Elf64_Phdr& program : file.programs)
    if (!Within(program.p_offset, program.p_filesz, file.size))
      return Fail(reason, truncated);
  if (header.e_shoff == 0)
    return true;
  // With more sections than the header's 16 bits hold, the count stands in the first section's size.
  std::vector<Elf64_Shdr> sections;
  uint64_t sectionCount = header.e_shnum == 0 ? 1 : header.e_shnum;
  if (!ReadTable(file, header.e_shoff, sectionCount, header.e_shentsize, sections))
    return Fail(reason, truncated);
  for (const Elf64_Shdr& section : sections)
    if (section.sh_type != SHT_NOBITS && !Within(section.sh_offset, section.sh_size, file.size))
      return Fail(reason, truncated);
  return true;
}
} // namespace

bool ElfFile::Read(uint64_t offset, void* out, size_t length) const
{
  if (!Within(offset, length, size))
    return false;
  char* to = static_cast<char*>(out);
  while (length > 0)
  {
    ssize_t got = pread(fd, to, length, (off_t)offset);
    if (got <= 0)
      return false;
    to += got;
    offset += (uint64_t)got;
    length -= (size_t)got;
  }
  return true;
}

bool ElfFile::ReadMapped(uint64_t address, void* out, size_t length) const
{
  for (const Elf64_Phdr& program : programs)
    if (program.p_type == PT_LOAD && address >= program.p_vaddr &&
        Within(address - program.p_vaddr, length, program.p_filesz))
      return Read(program.p_offset + (address - program.p_vaddr), out, length);
  return false;
}

bool LibraryFileCanBeOpened(const std::string& path, std::string* reason)
{
  OpenFile opened(path);
  struct stat st;
  if (opened.fd < 0 || fstat(opened.fd, &st) != 0)
    return true; // the dynamic loader says why it cannot open it
  ElfFile file;
  file.fd = opened.fd;
  file.size = (uint64_t)st.st_size;
  // The identity and the machine field, which every word size keeps at the same places.
  unsigned char start[offsetof(Elf64_Ehdr, e_machine) + sizeof(Elf64_Half)];
  if (!file.Read(0, start, sizeof(start)) || std::memcmp(start, ELFMAG, SELFMAG) != 0)
    return true;
  if (!BuiltForThisHost(start, reason) || !HeadersFit(file, reason))
    return false;
  if (!DefinesFunction(file, kPluginEntry))
    return Fail(reason, std::string("no ") + kPluginEntry);
  return true;
}
} // namespace plugins
} // namespace host
