// Host strings, file names and times.
#include "ge_string.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <climits>

void String::GetCString(char* buffer, LONG size) const
{
  // Copies at most size-1 bytes and always terminates the buffer; a null buffer or a size below 1
  // writes nothing.
  if (!buffer || size < 1)
    return;
  size_t n = text_.size() < (size_t)(size - 1) ? text_.size() : (size_t)(size - 1);
  std::memcpy(buffer, text_.data(), n);
  buffer[n] = 0;
}

String String::SubStr(LONG start, LONG count) const
{
  if (start < 0)
  {
    // A negative start shortens count by the part before 0: start -2 with count 5 becomes start 0
    // with count 3.
    count += start;
    start = 0;
  }
  if (count <= 0 || start >= GetLength())
    return String();
  // substr stops at the end of the text, so a count past it is cut.
  return String(text_.substr((size_t)start, (size_t)count));
}

Bool String::FindFirst(const String& what, LONG* pos, LONG start) const
{
  if (start < 0)
    start = 0;
  // A start past the end finds nothing rather than throwing; a start exactly at the end matches
  // only an empty what.
  size_t at = start > GetLength() ? std::string::npos : text_.find(what.text_, (size_t)start);
  if (pos)
    *pos = at == std::string::npos ? -1 : (LONG)at;
  return at == std::string::npos ? FALSE : TRUE;
}

String LongToString(LONG value)
{
  return String(std::to_string(value));
}

String RealToString(Real value)
{
  char buffer[64];
  // Tries 1 to 17 significant digits and keeps the first that reads back as the same double; 0.1
  // stops at 1 digit. NaN stops at once, and 17 digits are enough for any double.
  for (int digits = 1; digits <= 17; ++digits)
  {
    std::snprintf(buffer, sizeof(buffer), "%.*g", digits, value);
    if (std::strtod(buffer, nullptr) == value || std::isnan(value))
      break;
  }
  return String(buffer);
}

void Filename::AddLast(const String& part)
{
  std::string path = path_.Std();
  std::string add = part.Std();
  if (add.empty())
    return;
  // Adds a separator only when neither side has one; an empty path takes part as it is.
  if (!path.empty() && path.back() != '/' && add.front() != '/')
    path += '/';
  path_ = String(path + add);
}

Filename Filename::GetFile() const
{
  std::string path = path_.Std();
  size_t slash = path.find_last_of('/');
  return Filename(String(slash == std::string::npos ? path : path.substr(slash + 1)));
}

Filename Filename::GetDirectory() const
{
  std::string path = path_.Std();
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return Filename();
  // A file at the root keeps "/" as its directory; a bare name has no directory.
  return Filename(String(slash == 0 ? std::string("/") : path.substr(0, slash)));
}

String Filename::GetSuffix() const
{
  std::string file = GetFile().GetString().Std();
  size_t dot = file.find_last_of('.');
  // A leading dot, as in ".profile", is not a suffix.
  return dot == std::string::npos || dot == 0 ? String() : String(file.substr(dot + 1));
}

void Filename::SetSuffix(const String& suffix)
{
  std::string path = path_.Std();
  size_t slash = path.find_last_of('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of('.');
  // Only a dot after the first character of the last component is cut, so "a.b/c" becomes
  // "a.b/c.txt" and "a/x.old" becomes "a/x.txt".
  if (dot != std::string::npos && dot > start)
    path.erase(dot);
  path_ = String(path + "." + suffix.Std());
}

LONG BaseTime::GetFrame(Real fps) const
{
  // The 1e-6 bias keeps rounding error from dropping a time just below a frame boundary, e.g.
  // 2.9999999 frames, to the previous frame. NaN and infinity give 0, and the result saturates to
  // 32 bits.
  Real frame = std::floor(Get() * fps + 1e-6);
  if (!std::isfinite(frame))
    return 0;
  if (frame >= (Real)INT32_MAX)
    return INT32_MAX;
  if (frame <= (Real)INT32_MIN)
    return INT32_MIN;
  return (LONG)frame;
}
