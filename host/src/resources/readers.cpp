// Small readers shared by the resource file formats.
#include <dirent.h>

#include <algorithm>

#include "files/json_file.h"
#include "resources/library_resources.h"

namespace host
{
namespace resources
{
using host::files::FormatError;
using host::files::Place;

LONG ReadId(const nlohmann::json& value, const std::string& place)
{
  // Accepts only JSON integers from MINLONGl to MAXLONGl, so 2.0 and "7" are refused at place.
  if (!value.is_number_integer() || value.get<long long>() < MINLONGl || value.get<long long>() > MAXLONGl)
    throw FormatError{place, "expected a whole number within 32 bits"};
  return (LONG)value.get<long long>();
}

std::string ReadText(const nlohmann::json& value, const std::string& place)
{
  if (!value.is_string())
    throw FormatError{place, "expected a text"};
  return value.get<std::string>();
}

std::vector<std::pair<LONG, std::string>> ReadEntries(const nlohmann::json& value, const std::string& place)
{
  if (!value.is_array())
    throw FormatError{place, "expected a list of [value, \"label\"] pairs"};
  std::vector<std::pair<LONG, std::string>> entries;
  // Each element must be a two-item array with the value first. The place passed down names the
  // element and its item, so an error points at, for example, the second item of the fourth pair.
  for (size_t i = 0; i < value.size(); ++i)
  {
    const nlohmann::json& pair = value[i];
    std::string at = Place(place, i);
    if (!pair.is_array() || pair.size() != 2)
      throw FormatError{at, "expected a [value, \"label\"] pair"};
    LONG id = ReadId(pair[0], Place(at, 0));
    // Searches the pairs read so far in a linear pass. The first repeated value throws, and the
    // file's order is kept.
    for (const auto& entry : entries)
      if (entry.first == id)
        throw FormatError{at, "the value " + std::to_string(id) + " is listed twice"};
    entries.emplace_back(id, ReadText(pair[1], Place(at, 1)));
  }
  return entries;
}

void CheckKeys(const nlohmann::json& object, const std::string& place, const std::vector<std::string>& allowed)
{
  if (!object.is_object())
    throw FormatError{place, "expected an object"};
  // Every key must appear in allowed, and the first unknown one throws at its own place. Keys that
  // are absent are not checked.
  for (auto it = object.begin(); it != object.end(); ++it)
    if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
      throw FormatError{Place(place, it.key()), "unknown key \"" + it.key() + "\""};
}

std::vector<std::string> JsonFilesIn(const std::string& folder)
{
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder.c_str()))
  {
    while (dirent* entry = readdir(dir))
    {
      std::string name = entry->d_name;
      // The name needs more than five characters, so an entry named just ".json" is skipped. The
      // match is case-sensitive.
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0)
        files.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  // Full paths come back sorted, giving a fixed order whatever order readdir returns. A folder
  // that cannot be opened gives an empty list.
  std::sort(files.begin(), files.end());
  return files;
}
} // namespace resources
} // namespace host
