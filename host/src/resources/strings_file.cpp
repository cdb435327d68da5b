// String resource files: res/strings.json, an object from decimal string IDs to texts.
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "files/json_file.h"
#include "host_loader.h"
#include "resources/library_resources.h"

namespace host
{
namespace resources
{
namespace
{
bool ParseId(const std::string& text, LONG& id)
{
  // Allows at most 11 characters, a minus sign and ten digits, starting with a digit or '-'. So "
  // 5" and "+5" fail before strtoll runs.
  if (text.empty() || text.size() > 11 || !(std::isdigit((unsigned char)text[0]) || text[0] == '-'))
    return false;
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text.c_str(), &end, 10);
  // end must reach the terminator, so "12a" and a lone "-" are refused. errno catches values
  // beyond long long.
  if (errno != 0 || *end != 0 || value < MINLONGl || value > MAXLONGl)
    return false;
  id = (LONG)value;
  return true;
}
} // namespace

bool ReadStringFile(const std::string& path, std::map<LONG, std::string>& strings, Error* error)
{
  nlohmann::json document;
  if (!host::files::ReadJsonFile(path, document, error))
    return false;
  return host::files::ReadChecked(path, error, [&] {
    if (!document.is_object())
      throw host::files::FormatError{"", "a string resource is an object from string IDs to texts"};
    std::map<LONG, std::string> read;
    for (auto it = document.begin(); it != document.end(); ++it)
    {
      std::string place = host::files::Place("", it.key());
      LONG id = 0;
      // Keys such as "5" and "05" both give ID 5, and the one read later replaces the other.
      if (!ParseId(it.key(), id))
        throw host::files::FormatError{place, "the string ID is not a whole number"};
      read[id] = ReadText(it.value(), place);
    }
    // The caller's map changes only after the whole object has been read without error.
    strings.swap(read);
  });
}

bool LoadStrings(plugins::Library& library, Error* error)
{
  LibraryResources& r = library.Resources();
  std::map<LONG, std::string> strings;
  // The file is read before the lock is taken. On failure the strings loaded before stay in place
  // and stringsLoaded is unchanged.
  if (!ReadStringFile(library.ResourceFolder() + "/strings.json", strings, error))
    return false;
  std::lock_guard<std::mutex> guard(r.lock);
  r.strings.swap(strings);
  r.stringsLoaded = true;
  return true;
}

bool StringsLoaded(plugins::Library& library)
{
  LibraryResources& r = library.Resources();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.stringsLoaded;
}

const std::string* FindString(plugins::Library& library, LONG id)
{
  LibraryResources& r = library.Resources();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.strings.find(id);
  // Returns nullptr when the library has no text for id.
  return it == r.strings.end() ? nullptr : &it->second;
}
} // namespace resources
} // namespace host
