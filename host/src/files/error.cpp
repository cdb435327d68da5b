// The error record of host files and its text.
#include "host_error.h"

namespace host
{
std::string Error::Text() const
{
  std::string text = file.empty() ? "" : file + ": ";
  if (!place.empty())
    text += (place[0] == '/' ? "at " : "") + place + ": ";
  return text + reason;
}

bool Fail(Error* error, const std::string& file, const std::string& place, const std::string& reason)
{
  if (error)
    *error = Error{file, place, reason};
  return false;
}
} // namespace host
