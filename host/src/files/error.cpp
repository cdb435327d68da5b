// The error record of host files and its text.
#include "host_error.h"

#include <cctype>
#include <cstring>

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

std::string SystemReason(int errorNumber)
{
  if (errorNumber == 0)
    return "";
  std::string why = std::strerror(errorNumber);
  if (!why.empty())
    why[0] = (char)std::tolower((unsigned char)why[0]);
  return why;
}
} // namespace host
