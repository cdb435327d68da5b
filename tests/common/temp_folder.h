// A scratch folder for one test, removed with everything in it.
#pragma once
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// The names of the files in folder, hidden ones too, sorted (none when it cannot be listed).
inline std::vector<std::string> FileNamesIn(const std::string& folder)
{
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       ++it)
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
