// What the host keeps of one plug-in's resources (res/ beside its library).
#pragma once
#include <map>
#include <string>
#include "ge_types.h"

namespace host
{
namespace resources
{
struct LibraryResources
{
  bool stringsLoaded = false;
  std::map<LONG, std::string> strings;
};

// Reads a string resource file; false with a message naming the file and the place when it is malformed.
bool ReadStringFile(const std::string& path, std::map<LONG, std::string>& strings, std::string* error);
} // namespace resources
} // namespace host
