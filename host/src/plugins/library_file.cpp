// Checks a 64-bit ELF library against its own headers before it is mapped: every file range they name lies
// within the file.
#include "plugins/library_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace host
{
namespace plugins
{
namespace
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const unsigned char kNativeData = ELFDATA2LSB;
#else
const unsigned char kNativeData = ELFDATA2MSB;
#endif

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

bool ReadAt(int fd, uint64_t offset, void* out, size_t length)
{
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

// A table of count entries of entrySize bytes at offset, read whole; FALSE when it does not lie within size.
template <class Entry>
bool ReadTable(int fd, uint64_t size, uint64_t offset, uint64_t count, uint64_t entrySize, std::vector<Entry>& table)
{
  if (count == 0)
    return true;
  if (entrySize != sizeof(Entry) || !Within(offset, count * sizeof(Entry), size))
    return false;
  table.resize(count);
  return ReadAt(fd, offset, table.data(), count * sizeof(Entry));
}

bool Fail(std::string* reason, const std::string& text)
{
  if (reason)
    *reason = text;
  return false;
}

bool HeadersFit(int fd, uint64_t size, std::string* reason)
{
  const std::string truncated = "its ELF headers describe bytes past its end (" + std::to_string(size) +
                                " bytes): the library is truncated or damaged";
  Elf64_Ehdr header;
  if (size < sizeof(header) || !ReadAt(fd, 0, &header, sizeof(header)))
    return Fail(reason, truncated);
  std::vector<Elf64_Phdr> programs;
  if (!ReadTable(fd, size, header.e_phoff, header.e_phnum, header.e_phentsize, programs))
    return Fail(reason, truncated);
  for (const Elf64_Phdr& program : programs)
    if (!Within(program.p_offset, program.p_filesz, size))
      return Fail(reason, truncated);
  if (header.e_shoff == 0)
    return true;
  // With more sections than the header's 16 bits hold, the count stands in the first section's size.
  std::vector<Elf64_Shdr> sections;
  uint64_t sectionCount = header.e_shnum == 0 ? 1 : header.e_shnum;
  if (!ReadTable(fd, size, header.e_shoff, sectionCount, header.e_shentsize, sections))
    return Fail(reason, truncated);
  for (const Elf64_Shdr& section : sections)
    if (section.sh_type != SHT_NOBITS && !Within(section.sh_offset, section.sh_size, size))
      return Fail(reason, truncated);
  return true;
}
} // namespace

bool LibraryFileIsWhole(const std::string& path, std::string* reason)
{
  OpenFile file(path);
  struct stat st;
  if (file.fd < 0 || fstat(file.fd, &st) != 0)
    return true; // the dynamic loader says why it cannot open it
  unsigned char ident[EI_NIDENT];
  if ((uint64_t)st.st_size < sizeof(ident) || !ReadAt(file.fd, 0, ident, sizeof(ident)) ||
      std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_CLASS] != ELFCLASS64 || ident[EI_DATA] != kNativeData)
    return true;
  return HeadersFit(file.fd, (uint64_t)st.st_size, reason);
}
} // namespace plugins
} // namespace host
