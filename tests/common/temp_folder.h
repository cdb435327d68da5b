// A scratch folder for one test, removed with everything in it.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

struct TempFolder
{
  std::string path;
  TempFolder()
  {
    char pattern[] = "/tmp/plughost_test_XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempFolder()
  {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  // Writes a file (and its folders) under the scratch folder; returns its full path.
  std::string Write(const std::string& relative, const std::string& content = "")
  {
    std::filesystem::path full = std::filesystem::path(path) / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
    return full.string();
  }
};
