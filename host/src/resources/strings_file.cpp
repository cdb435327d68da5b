// String resource files: res/strings.json, an object from decimal string IDs to texts.
#include "resources/library_resources.h"

#include <cerrno>
#include <cctype>
#include <cstdlib>

#include "files/json_file.h"

namespace host
{
namespace resources
{
namespace
{
bool ParseId(const std::string& text, LONG& id)
{
  if (text.empty() || text.size() > 11)
    return false;
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || value < MINLONGl || value > MAXLONGl || !(std::isdigit((unsigned char)text[0]) || text[0] == '-'))
    return false;
  id = (LONG)value;
  return true;
}
} // namespace

bool ReadStringFile(const std::string& path, std::map<LONG, std::string>& strings, std::string* error)
{
  nlohmann::json document;
  if (!host::files::ReadJsonFile(path, document, error))
    return false;
  try
  {
    if (!document.is_object())
      throw host::files::FormatError{"", "a string resource is an object from string IDs to texts"};
    std::map<LONG, std::string> read;
    for (auto it = document.begin(); it != document.end(); ++it)
    {
      std::string place = host::files::Place("", it.key());
      LONG id = 0;
      if (!ParseId(it.key(), id))
        throw host::files::FormatError{place, "the string ID is not a whole number"};
      if (!it.value().is_string())
        throw host::files::FormatError{place, "the text is not a string"};
      read[id] = it.value().get<std::string>();
    }
    strings.swap(read);
  }
  catch (const host::files::FormatError& e)
  {
    if (error)
      *error = host::files::DescribeError(path, e);
    return false;
  }
  return true;
}
} // namespace resources
} // namespace host
