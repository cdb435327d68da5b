// Formatting, printing, tag look-ups and small helpers of the author library.
#include "debugdump.h"
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include "api_output.h"

namespace
{
// Tag type and container IDs read by GetPhongSettings.
const LONG kPhongTagType = 5612;
const LONG kPhongAngleLimit = 1001;
const LONG kPhongAngle = 1002;
const LONG kPhongEdgeBreak = 1003;
// Bit of GetAllBits that FindActiveTag takes as active.
const LONG kActiveBit = 2;
const LONG kTagCloneFlags = 400;
// ResolveRelativePath returns paths of this many characters or more unchanged.
const size_t kPathTextLimit = 260;

// vsnprintf cuts the output at kFormatBufferSize - 1 characters and always terminates it; a null
// format gives an empty string.
String FormatToString(const char* format, va_list args)
{
  char buffer[kFormatBufferSize];
  buffer[0] = 0;
  if (format)
    std::vsnprintf(buffer, sizeof(buffer), format, args);
  String result;
  result.SetCString(buffer);
  return result;
}

// Writes s into a zero-filled buffer of bufferSize bytes and keeps the text up to its first zero,
// so the padding never reaches the result.
std::string CutCString(const String& s, LONG bufferSize)
{
  std::string buffer((size_t)bufferSize, '\0');
  s.GetCString(&buffer[0], bufferSize);
  return std::string(buffer.c_str());
}

// Length of a printf conversion spec for one string ("%-12.3s"), 0 when it is anything else.
size_t StringConversionLength(const std::string& format, size_t at)
{
  size_t i = at + 1;
  while (i < format.size() && std::strchr("-+ #0", format[i]))
    ++i;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9')
    ++i;
  if (i < format.size() && format[i] == '.')
  {
    ++i;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9')
      ++i;
  }
  // Flags, width and precision are skipped before the 's' is required. For example, "%-12.3s" at 0
  // reaches 's' at 6 and gives 7, while "%d" gives 0.
  return (i < format.size() && format[i] == 's') ? i - at + 1 : 0;
}

// Only %s conversions are filled, one argument each, in order. %% becomes one percent sign. Any
// other percent, or a %s past the last argument, is copied as plain text.
void PrintFormatTexts(const String& format, const String* const* args, int argCount)
{
  std::string f = CutCString(format, kPrintFormatBufferSize);
  std::string out;
  int next = 0;
  for (size_t i = 0; i < f.size();)
  {
    if (f[i] != '%')
    {
      out.push_back(f[i++]);
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == '%')
    {
      out.push_back('%');
      i += 2;
      continue;
    }
    size_t length = StringConversionLength(f, i);
    if (length == 0 || next >= argCount)
    {
      out.push_back(f[i++]); // not a conversion this function fills: plain text
      continue;
    }
    std::string spec = f.substr(i, length);
    std::string text = CutCString(*args[next++], kPrintFormatBufferSize);
    // A first call with no buffer measures the piece, so a width such as %40s or a long argument
    // is never cut.
    int needed = std::snprintf(nullptr, 0, spec.c_str(), text.c_str());
    if (needed > 0)
    {
      // One more byte for the terminator that snprintf writes; append stops at it.
      std::string piece((size_t)needed + 1, '\0');
      std::snprintf(&piece[0], piece.size(), spec.c_str(), text.c_str());
      out.append(piece.c_str());
    }
    i += length;
  }
  // Goes to standard output with a newline and a flush, not to the host console.
  std::printf("%s", out.c_str());
  std::printf("\n");
  std::fflush(stdout);
}

BaseTag* NextTag(const BaseTag* tag)
{
  return static_cast<BaseTag*>(tag->GetNext());
}
} // namespace

String StringPrintf(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  String result = FormatToString(format, args);
  va_end(args);
  return result;
}

String StringPrintfEncoded(const char* format, LONG encoding, ...)
{
  va_list args;
  va_start(args, encoding);
  String result = FormatToString(format, args);
  va_end(args);
  return result;
}

String UIntToString(ULONG value)
{
  return StringPrintf("%u", value);
}

// "0x" and the address in hex; %p would add its own "0x" on this runtime.
String PointerToString(const void* pointer)
{
  return StringPrintf("0x%llx", (unsigned long long)(uintptr_t)pointer);
}

String HexToString(ULONG value)
{
  return StringPrintf("%x", value);
}

void ConsolePrintf(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  String text = FormatToString(format, args);
  va_end(args);
  GePrint(text);
}

void PrintString(const String& text)
{
  std::string s = CutCString(text, kPrintStringBufferSize);
  std::printf("%s", s.c_str());
  std::printf("\n");
  std::fflush(stdout);
}

void PrintFormat(String format, const String& a1)
{
  const String* args[] = {&a1};
  PrintFormatTexts(format, args, 1);
}

void PrintFormat(String format, const String& a1, const String& a2)
{
  const String* args[] = {&a1, &a2};
  PrintFormatTexts(format, args, 2);
}

void PrintFormat(String format, const String& a1, const String& a2, const String& a3)
{
  const String* args[] = {&a1, &a2, &a3};
  PrintFormatTexts(format, args, 3);
}

void PrintFormat(String format, const String& a1, const String& a2, const String& a3, const String& a4)
{
  const String* args[] = {&a1, &a2, &a3, &a4};
  PrintFormatTexts(format, args, 4);
}

// Returns -1 for a null buffer or format, a size of 0 or less, or text that did not fit. Otherwise
// it returns the characters written, without the terminator.
LONG SafeSnprintf(char* buffer, LONG size, const char* format, ...)
{
  if (!buffer || size <= 0 || !format)
    return -1;
  va_list args;
  va_start(args, format);
  int written = std::vsnprintf(buffer, (size_t)size, format, args);
  va_end(args);
  if (written < 0 || written >= size)
    return -1; // cut (and terminated) by vsnprintf
  return written;
}

BaseTag* FindTagByName(const String& name, const BaseObject* op, LONG type)
{
  // An empty name, a negative type or no object finds nothing.
  if (!name.Content() || type < 0 || !op)
    return nullptr;
  // Gives the first tag in list order that is of the type and whose name matches exactly.
  for (BaseTag* tag = op->GetFirstTag(); tag; tag = NextTag(tag))
    if (tag->IsInstanceOf(type) && tag->GetName() == name)
      return tag;
  return nullptr;
}

BaseTag* FindActiveTag(const BaseObject* op, LONG type)
{
  if (!op)
    return nullptr;
  for (BaseTag* tag = op->GetFirstTag(); tag; tag = NextTag(tag))
    if (tag->IsInstanceOf(type) && (tag->GetAllBits() & kActiveBit))
      return tag;
  return nullptr;
}

LONG CountTagsOfType(const BaseObject* op, LONG type)
{
  LONG count = 0;
  if (op)
    for (BaseTag* tag = op->GetFirstTag(); tag; tag = NextTag(tag))
      if (tag->IsInstanceOf(type))
        ++count;
  return count;
}

// Returns -1 for a missing object or at the first clone that fails. Tags cloned before that stay
// on target.
LONG CopyTagsOfType(const BaseObject* source, BaseObject* target, LONG type)
{
  if (!source || !target)
    return -1;
  for (BaseTag* tag = source->GetFirstTag(); tag; tag = NextTag(tag))
  {
    if (!tag->IsInstanceOf(type))
      continue;
    BaseTag* clone = static_cast<BaseTag*>(tag->GetClone(kTagCloneFlags, nullptr));
    if (!clone)
      return -1;
    target->InsertTag(clone, nullptr);
  }
  return 0;
}

GeListNode* FindNextOfType(GeListNode* node, LONG type)
{
  for (; node; node = node->GetNext())
    if (node->IsInstanceOf(type))
      return node;
  return nullptr;
}

GeListNode* FindPrevOfType(GeListNode* node, LONG type)
{
  for (; node; node = node->GetPred())
    if (node->IsInstanceOf(type))
      return node;
  return nullptr;
}

void GetPhongSettings(const BaseObject* op, LONG* present, LONG* angleLimit, Real* angle, LONG* edgeBreak)
{
  // Only the first tag of kPhongTagType is read.
  BaseTag* phong = op ? op->GetTag(kPhongTagType, 0) : nullptr;
  // Without the tag only present is written, and the other outputs keep whatever the caller put in
  // them.
  if (!phong)
  {
    if (present)
      *present = 0;
    return;
  }
  const BaseContainer* data = phong->GetDataInstance();
  if (present)
    *present = 1;
  if (angleLimit)
    *angleLimit = data->GetLong(kPhongAngleLimit, 0);
  // The angle is pi when the container lacks the entry.
  if (angle)
    *angle = data->GetReal(kPhongAngle, pi);
  if (edgeBreak)
    *edgeBreak = data->GetLong(kPhongEdgeBreak, 0);
}

LONG CStringLength(const char* text)
{
  return text ? (LONG)std::strlen(text) : 0;
}

// An n of 0 or 1 leaves the buffer as it is.
void ReverseChars(char* buffer, LONG n)
{
  if (!buffer)
    return;
  for (LONG i = 0, j = n - 1; i < j; ++i, --j)
  {
    char c = buffer[i];
    buffer[i] = buffer[j];
    buffer[j] = c;
  }
}

// count is handed to GetRange as the element limit, which bounds the writes into bytes. Bits
// already set stay set.
void SelectionToByteFlags(UCHAR* bytes, LONG count, UCHAR value, const BaseSelect* bs)
{
  if (!bytes || !bs || count <= 0)
    return;
  LONG first, last;
  for (LONG seg = 0; bs->GetRange(seg, count, &first, &last); ++seg)
    for (LONG i = first; i <= last; ++i)
      bytes[i] |= value;
}

// Empty texts and texts of kPathTextLimit characters or more come back unchanged. Otherwise the
// absolute form is built: if it equals the text, the path was already absolute and is returned as
// is, else file is appended to base.
Filename ResolveRelativePath(const Filename& base, const Filename& file)
{
  std::string text = file.GetString().Std();
  if (text.empty() || text.size() >= kPathTextLimit)
    return file;
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(text), error);
  // A failed conversion also leaves file unchanged.
  if (error || full.string() == text)
    return file;
  return base + file;
}
