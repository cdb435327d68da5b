// A scratch folder for one test, removed with everything in it.
#pragma once
#include <stdlib.h>

#include <cstdlib>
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
  ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
  // Writes a file (and its folders) under the scratch folder; returns its full path.
  std::string Write(const std::string& relative, const std::string& content = "")
  {
    std::string full = path + "/" + relative;
    std::system(("mkdir -p \"$(dirname '" + full + "')\"").c_str());
    std::ofstream(full, std::ios::binary) << content;
    return full;
  }
};
