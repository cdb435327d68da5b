// The fuzzers' one scratch file: the readers take paths, so each input is written there first.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

inline const std::string& ScratchFile(const char* suffix)
{
  static std::string path = [suffix] {
    std::string pattern = std::string("/tmp/plughost_fuzz_XXXXXX") + suffix;
    int fd = mkstemps(&pattern[0], (int)std::string(suffix).size());
    if (fd >= 0)
      close(fd);
    return pattern;
  }();
  return path;
}

inline const std::string& WriteScratch(const uint8_t* data, size_t size, const char* suffix)
{
  const std::string& path = ScratchFile(suffix);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
    .write(reinterpret_cast<const char*>(data), (std::streamsize)size);
  return path;
}
