// Finding a function among a library's dynamic symbols from its file, as the dynamic loader finds it once the
// library is loaded: through the dynamic segment's hash table, the GNU one where there is one.
#include "plugins/elf_file.h"

namespace host
{
namespace plugins
{
namespace
{
// The dynamic segment's entries a look-up needs, as virtual addresses and sizes.
struct DynamicTables
{
  uint64_t strings = 0, stringBytes = 0, symbols = 0, symbolBytes = sizeof(Elf64_Sym), gnuHash = 0, hash = 0;
};

bool ReadDynamicTables(const ElfFile& file, DynamicTables& tables)
{
  for (const Elf64_Phdr& program : file.programs)
  {
    if (program.p_type != PT_DYNAMIC)
      continue;
    for (uint64_t at = 0; at + sizeof(Elf64_Dyn) <= program.p_filesz; at += sizeof(Elf64_Dyn))
    {
      Elf64_Dyn entry;
      if (!file.Read(program.p_offset + at, &entry, sizeof(entry)) || entry.d_tag == DT_NULL)
        break;
      switch (entry.d_tag)
      {
        case DT_STRTAB: tables.strings = entry.d_un.d_ptr; break;
        case DT_STRSZ: tables.stringBytes = entry.d_un.d_val; break;
        case DT_SYMTAB: tables.symbols = entry.d_un.d_ptr; break;
        case DT_SYMENT: tables.symbolBytes = entry.d_un.d_val; break;
        case DT_GNU_HASH: tables.gnuHash = entry.d_un.d_ptr; break;
        case DT_HASH: tables.hash = entry.d_un.d_ptr; break;
        default: break;
      }
    }
    return tables.strings != 0 && tables.symbols != 0 && tables.symbolBytes == sizeof(Elf64_Sym);
  }
  return false; // no dynamic segment: nothing for the dynamic loader to look up
}

uint32_t GnuHash(const std::string& name)
{
  uint32_t h = 5381;
  for (unsigned char c : name)
    h = h * 33 + c;
  return h;
}

uint32_t SysvHash(const std::string& name)
{
  uint32_t h = 0;
  for (unsigned char c : name)
  {
    h = (h << 4) + c;
    uint32_t high = h & 0xf0000000u;
    if (high)
      h ^= high >> 24;
    h &= ~high;
  }
  return h;
}

// Symbol index names name and defines a function the dynamic loader would hand out for it.
bool IsFunctionNamed(const ElfFile& file, const DynamicTables& tables, uint64_t index, const std::string& name)
{
  Elf64_Sym symbol;
  if (index > (UINT64_MAX - tables.symbols) / sizeof(symbol) ||
      !file.ReadMapped(tables.symbols + index * sizeof(symbol), &symbol, sizeof(symbol)))
    return false;
  const unsigned binding = ELF64_ST_BIND(symbol.st_info), type = ELF64_ST_TYPE(symbol.st_info);
  if (symbol.st_shndx == SHN_UNDEF || symbol.st_value == 0 ||
      (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) ||
      (type != STT_FUNC && type != STT_GNU_IFUNC))
    return false;
  // The name and its terminating NUL lie within the string table.
  const size_t length = name.size() + 1;
  if (symbol.st_name >= tables.stringBytes || length > tables.stringBytes - symbol.st_name)
    return false;
  std::string stored(length, '\0');
  return file.ReadMapped(tables.strings + symbol.st_name, &stored[0], length) &&
         stored.compare(0, name.size(), name) == 0 && stored.back() == '\0';
}

// The GNU hash table: a Bloom filter, buckets of first indices and chains of hashes whose lowest bit ends a chain.
bool FoundThroughGnuHash(const ElfFile& file, const DynamicTables& tables, const std::string& name)
{
  uint32_t head[4]; // buckets, first hashed symbol, Bloom words, Bloom shift
  if (!file.ReadMapped(tables.gnuHash, head, sizeof(head)) || head[0] == 0 || head[2] == 0)
    return false;
  const uint32_t bucketCount = head[0], firstSymbol = head[1], bloomWords = head[2], bloomShift = head[3];
  const uint32_t h = GnuHash(name);
  const uint64_t bloom = tables.gnuHash + sizeof(head);
  uint64_t word;
  // The dynamic loader masks the word index with the count less one (a power of two), as here.
  if (!file.ReadMapped(bloom + ((h / 64) & (bloomWords - 1)) * sizeof(word), &word, sizeof(word)))
    return false;
  const uint64_t bits = (uint64_t(1) << (h % 64)) | (uint64_t(1) << ((h >> bloomShift) % 64));
  if ((word & bits) != bits)
    return false;
  const uint64_t buckets = bloom + (uint64_t)bloomWords * sizeof(word);
  const uint64_t chains = buckets + (uint64_t)bucketCount * sizeof(uint32_t);
  uint32_t index;
  if (!file.ReadMapped(buckets + (h % bucketCount) * sizeof(index), &index, sizeof(index)) || index < firstSymbol)
    return false;
  // Every step reads further into the chains, so a chain without its end stops at its segment's end.
  for (;; ++index)
  {
    uint32_t chained;
    if (!file.ReadMapped(chains + (uint64_t)(index - firstSymbol) * sizeof(chained), &chained, sizeof(chained)))
      return false;
    if ((chained | 1) == (h | 1) && IsFunctionNamed(file, tables, index, name))
      return true;
    if (chained & 1)
      return false;
  }
}

// The older hash table: buckets and chains of symbol indices, at most as many steps as it has chain entries.
bool FoundThroughHash(const ElfFile& file, const DynamicTables& tables, const std::string& name)
{
  uint32_t head[2]; // buckets, chain entries (one per symbol)
  if (!file.ReadMapped(tables.hash, head, sizeof(head)) || head[0] == 0)
    return false;
  const uint64_t buckets = tables.hash + sizeof(head), chains = buckets + (uint64_t)head[0] * sizeof(uint32_t);
  uint32_t index;
  if (!file.ReadMapped(buckets + (SysvHash(name) % head[0]) * sizeof(index), &index, sizeof(index)))
    return false;
  for (uint32_t steps = 0; index != STN_UNDEF && index < head[1] && steps < head[1]; ++steps)
  {
    if (IsFunctionNamed(file, tables, index, name))
      return true;
    if (!file.ReadMapped(chains + (uint64_t)index * sizeof(index), &index, sizeof(index)))
      return false;
  }
  return false;
}
} // namespace

bool DefinesFunction(const ElfFile& file, const std::string& name)
{
  DynamicTables tables;
  if (!ReadDynamicTables(file, tables))
    return false;
  if (tables.gnuHash)
    return FoundThroughGnuHash(file, tables, name);
  return tables.hash && FoundThroughHash(file, tables, name);
}
} // namespace plugins
} // namespace host
