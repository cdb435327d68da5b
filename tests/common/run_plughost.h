// Runs the plughost program as a user would, capturing its exit status and both output streams.
#pragma once
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_folder.h"
#include "read_file.h"

struct PlughostResult
{
  int status;
  std::string out;
  std::string err;
};

// Needs PLUGHOST_PROGRAM (the program's path) and PLUGHOST_TEST_PLUGIN_DIR, defined by the test's build.
const std::string kTestPlugins = std::string("--plugins ") + PLUGHOST_TEST_PLUGIN_DIR;

// Runs plughost with the arguments, in folder when one is given (so messages name files as a user typed them).
inline PlughostResult RunPlughost(const std::string& arguments, const std::string& folder = "")
{
  TempFolder capture;
  std::string command = (folder.empty() ? "" : "cd " + folder + " && ") + std::string(PLUGHOST_PROGRAM) + " " +
                        arguments + " >" + capture.path + "/out 2>" + capture.path + "/err";
  int raw = std::system(command.c_str());
  return PlughostResult{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(capture.path + "/out"),
                        ReadFile(capture.path + "/err")};
}
