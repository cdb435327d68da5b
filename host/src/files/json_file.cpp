// Reading JSON files with errors that name the file and the place.
#include "files/json_file.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <type_traits>

#include "files/file_io.h"
#include "host_memory.h"
#include "host_stop.h"

namespace host
{
namespace files
{
const char* const kReadingStopped = "stopped while it was read";

namespace
{
// The shape check asks for a stop once per this many bytes.
const size_t kStopTestBytes = 1 << 16;

// Line and column (both from 1) of a byte offset.
void LineAndColumn(const std::string& text, size_t offset, size_t& line, size_t& column)
{
  line = 1;
  column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i)
  {
    if (text[i] == '\n')
    {
      ++line;
      column = 1;
    }
    else
      ++column;
  }
}

// The parser's reason after its position text ("parse error at line 2, column 3: <reason>").
std::string Reason(const nlohmann::json::parse_error& e)
{
  std::string what = e.what();
  size_t column = what.find("column ");
  size_t colon = what.find(": ", column == std::string::npos ? 0 : column);
  return colon == std::string::npos ? what : what.substr(colon + 2);
}
std::string LineAndColumnText(const std::string& text, size_t offset)
{
  size_t line, column;
  LineAndColumn(text, offset, line, column);
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Whether a number token overflows a double (the parser would throw without a position).
bool Overflows(const std::string& text, size_t begin, size_t end)
{
  std::string token = text.substr(begin, end - begin);
  errno = 0;
  double value = std::strtod(token.c_str(), nullptr);
  return errno == ERANGE && std::isinf(value);
}

// What the parser does not check by itself, found in one pass over the text outside strings: nesting deeper
// than kMaxJsonDepth (readers recurse on it) and numbers beyond a double. False with the offset and the reason.
bool CheckShape(const std::string& text, StopTest stop, size_t& offset, std::string& reason)
{
  size_t depth = 0;
  for (size_t i = 0, nextStopTest = kStopTestBytes; i < text.size(); ++i)
  {
    if (i >= nextStopTest)
    {
      if (stop == StopTest::Answer && host::StopRequested())
      {
        offset = i;
        reason = kReadingStopped;
        return false;
      }
      nextStopTest = i + kStopTestBytes;
    }
    char c = text[i];
    if (c == '"')
    {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\')
          ++i;
    }
    else if (c == '[' || c == '{')
    {
      if (++depth > kMaxJsonDepth)
      {
        offset = i;
        reason = "lists and objects are nested more than " + std::to_string(kMaxJsonDepth) + " deep";
        return false;
      }
    }
    else if (c == ']' || c == '}')
      depth = depth > 0 ? depth - 1 : 0;
    else if (c == '-' || (c >= '0' && c <= '9'))
    {
      size_t end = i;
      while (end < text.size() && (std::isdigit((unsigned char)text[end]) || std::strchr("+-.eE", text[end])))
        ++end;
      if (Overflows(text, i, end))
      {
        offset = i;
        reason = "the number " + text.substr(i, std::min<size_t>(end - i, 40)) + " is too large";
        return false;
      }
      i = end - 1;
    }
  }
  return true;
}

// Taking a large document apart needs memory of its own (its destructor keeps a list of the values still to
// free), so one left half-built when memory ran out is set aside, never destroyed; the run ends soon after.
template <class JsonType>
void SetAside(JsonType&& document)
{
  const int kSlots = 8;
  static typename std::aligned_storage<sizeof(JsonType), alignof(JsonType)>::type slots[kSlots];
  static int used = 0;
  if (used < kSlots)
    new (&slots[used++]) JsonType(std::move(document)); // moving takes no memory
}

// The document builder, asking at every list, object, number and text whether to stop: a stop ends the parse,
// which then fails.
template <class JsonType>
class StoppableBuilder : public nlohmann::detail::json_sax_dom_parser<JsonType>
{
  using Base = nlohmann::detail::json_sax_dom_parser<JsonType>;

public:
  StoppableBuilder(JsonType& document, StopTest stop) : Base(document, true), stop_(stop) {}
  bool start_object(std::size_t size) { return GoOn() && Base::start_object(size); }
  bool start_array(std::size_t size) { return GoOn() && Base::start_array(size); }
  bool number_float(typename JsonType::number_float_t value, const typename JsonType::string_t& text)
  {
    return GoOn() && Base::number_float(value, text);
  }
  bool number_integer(typename JsonType::number_integer_t value) { return GoOn() && Base::number_integer(value); }
  bool number_unsigned(typename JsonType::number_unsigned_t value) { return GoOn() && Base::number_unsigned(value); }
  bool string(typename JsonType::string_t& value) { return GoOn() && Base::string(value); }

private:
  bool GoOn() const { return stop_ == StopTest::None || !host::StopRequested(); }

  StopTest stop_;
};

template <class JsonType>
bool ReadJson(const std::string& path, JsonType& document, Error* error, StopTest stop)
{
  std::string text;
  if (!ReadRegularFile(path, text, error))
    return false;
  size_t offset = 0;
  std::string reason;
  if (!CheckShape(text, stop, offset, reason))
    return Fail(error, path, reason == kReadingStopped ? "" : LineAndColumnText(text, offset), reason);
  try
  {
    // Parsed into the caller's document itself, so that no half-built copy is destroyed while unwinding.
    document = JsonType();
    StoppableBuilder<JsonType> builder(document, stop);
    // A stopped parse leaves its part of the document to the caller, who releases documents from their leaves up.
    if (!JsonType::sax_parse(text, &builder))
      return Fail(error, path, "", kReadingStopped);
  }
  catch (const nlohmann::json::parse_error& e)
  {
    document = JsonType();
    return Fail(error, path, LineAndColumnText(text, e.byte > 0 ? e.byte - 1 : 0), Reason(e));
  }
  catch (const nlohmann::json::exception& e)
  {
    document = JsonType();
    return Fail(error, path, "", e.what());
  }
  catch (const std::bad_alloc&)
  {
    SetAside(std::move(document));
    document = JsonType();
    host::memory::NoteRefusedAllocation();
    return Fail(error, path, "", "memory ran out while it was read");
  }
  return true;
}
} // namespace

bool ReadJsonFile(const std::string& path, nlohmann::json& document, Error* error, StopTest stop)
{
  return ReadJson(path, document, error, stop);
}

bool ReadJsonFile(const std::string& path, nlohmann::ordered_json& document, Error* error, StopTest stop)
{
  return ReadJson(path, document, error, stop);
}

namespace
{
const size_t kInlineWidth = 100;

// Binary values of these subtypes are NumberRows.
const std::uint8_t kRealRows = 'R';
const std::uint8_t kIntegerRows = 'I';
// A row is its length, then its numbers, each a cell of 8 bytes.
const size_t kCellBytes = 8;

bool IsScalar(const nlohmann::ordered_json& j)
{
  return !j.is_array() && !j.is_object() && !j.is_binary();
}

// Arrays of scalars and objects of scalars or such arrays fit on one line.
bool IsFlat(const nlohmann::ordered_json& j)
{
  if (IsScalar(j))
    return true;
  for (const auto& element : j)
    if (!IsScalar(element) && !(j.is_object() && element.is_array() && IsFlat(element)))
      return false;
  return true;
}

// A scalar as nlohmann's dump writes it. Numbers, nearly all of a large scene, are formatted straight into out: a
// real by the routine dump uses (the shortest text that reads back as the same double, in dump's own layout, which
// std::to_chars's shortest form differs from in the last digit of about one value in 150), integers by to_chars.
void AppendScalar(const nlohmann::ordered_json& j, std::string& out)
{
  char buffer[64];
  char* end = buffer;
  if (j.is_number_float())
  {
    double value = j.get<double>();
    if (!std::isfinite(value))
    {
      out += "null";
      return;
    }
    end = nlohmann::detail::to_chars(buffer, buffer + sizeof(buffer), value);
  }
  else if (j.is_number_unsigned())
    end = std::to_chars(buffer, buffer + sizeof(buffer), j.get<std::uint64_t>()).ptr;
  else if (j.is_number_integer())
    end = std::to_chars(buffer, buffer + sizeof(buffer), j.get<std::int64_t>()).ptr;
  else
  {
    out += j.dump();
    return;
  }
  out.append(buffer, (size_t)(end - buffer));
}

void AppendKey(const std::string& key, std::string& out)
{
  out += nlohmann::ordered_json(key).dump();
  out += ": ";
}

void AppendInline(const nlohmann::ordered_json& j, std::string& out)
{
  if (IsScalar(j))
    return AppendScalar(j, out);
  out += j.is_array() ? '[' : '{';
  bool first = true;
  for (auto it = j.begin(); it != j.end(); ++it)
  {
    if (!first)
      out += ", ";
    first = false;
    if (j.is_object())
      AppendKey(it.key(), out);
    AppendInline(*it, out);
  }
  out += j.is_array() ? ']' : '}';
}

// Appends j on one line when it is flat (an object only within kInlineWidth); true when it did.
bool AppendOnOneLine(const nlohmann::ordered_json& j, std::string& out)
{
  if (!IsScalar(j) && !j.empty() && !IsFlat(j))
    return false;
  size_t start = out.size();
  AppendInline(j, out);
  if (j.is_object() && out.size() - start > kInlineWidth)
  {
    out.resize(start);
    return false;
  }
  return true;
}

template <class T>
T Cell(const std::uint8_t* at)
{
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

// A real as RealToJson and dump write it: the shortest text, or "nan", "inf", "-inf" as texts.
void AppendReal(double value, std::string& out)
{
  char buffer[64];
  if (std::isnan(value))
    out += "\"nan\"";
  else if (std::isinf(value))
    out += value > 0 ? "\"inf\"" : "\"-inf\"";
  else
    out.append(buffer, (size_t)(nlohmann::detail::to_chars(buffer, buffer + sizeof(buffer), value) - buffer));
}

// Text being made: kept whole, or written to a file in blocks as it grows, so that a large document never sits
// whole in memory (nor is copied as a string grows).
class TextOut
{
public:
  explicit TextOut(std::FILE* file = nullptr, const ParallelRunner& parallel = ParallelRunner())
    : runner(parallel), file_(file)
  {
    if (file_)
      text.reserve(2 * kSpillBytes);
  }
  // Called between entries: writes what is held once it passes a block.
  void Spill()
  {
    if (file_ && text.size() >= kSpillBytes)
      Write();
  }
  // Writes the rest; false when any write failed.
  bool Finish()
  {
    Write();
    return ok_;
  }
  std::string text;
  ParallelRunner runner;

private:
  static constexpr size_t kSpillBytes = size_t(1) << 20;
  void Write()
  {
    ok_ = ok_ && std::fwrite(text.data(), 1, text.size(), file_) == text.size();
    text.clear();
  }
  std::FILE* file_;
  bool ok_ = true;
};

// The rows of a NumberRows block from byte at to end, each on a line at indent after a ",\n" (but the first).
void AppendRowRange(const nlohmann::ordered_json::binary_t& rows, size_t at, size_t end, const std::string& indent,
                    std::string& out)
{
  char buffer[32];
  while (at < end)
  {
    if (at > 0)
      out += ",\n";
    out += indent;
    out += '[';
    std::uint64_t count = Cell<std::uint64_t>(rows.data() + at);
    at += kCellBytes;
    for (std::uint64_t k = 0; k < count; ++k, at += kCellBytes)
    {
      if (k > 0)
        out += ", ";
      if (rows.subtype() == kRealRows)
        AppendReal(Cell<double>(rows.data() + at), out);
      else
        out.append(
          buffer,
          (size_t)(std::to_chars(buffer, buffer + sizeof(buffer), Cell<long long>(rows.data() + at)).ptr - buffer));
    }
    out += ']';
  }
}

// Where each block of kRowsPerBlock rows starts, and the end.
std::vector<size_t> RowBlockStarts(const nlohmann::ordered_json::binary_t& rows, size_t rowsPerBlock)
{
  std::vector<size_t> starts;
  size_t row = 0;
  for (size_t at = 0; at < rows.size(); ++row)
  {
    if (row % rowsPerBlock == 0)
      starts.push_back(at);
    at += (Cell<std::uint64_t>(rows.data() + at) + 1) * kCellBytes;
  }
  starts.push_back(rows.size());
  return starts;
}

// NumberRows: one row a line, as a list of lists of numbers is laid out. Number formatting is most of a large
// scene's writing time: with a runner, blocks of rows are formatted on its threads and written in order.
void AppendRows(const nlohmann::ordered_json::binary_t& rows, const std::string& indent, TextOut& out)
{
  const size_t kRowsPerBlock = 8192;
  const size_t kBlocksAtOnce = 16;
  std::string inner = indent + "  ";
  out.text += "[\n";
  std::vector<size_t> starts = RowBlockStarts(rows, kRowsPerBlock);
  std::vector<std::string> blocks(std::min(kBlocksAtOnce, starts.size() - 1));
  for (size_t first = 0; first + 1 < starts.size(); first += blocks.size())
  {
    size_t n = std::min(blocks.size(), starts.size() - 1 - first);
    auto format = [&](int b) {
      blocks[(size_t)b].clear();
      AppendRowRange(rows, starts[first + (size_t)b], starts[first + (size_t)b + 1], inner, blocks[(size_t)b]);
    };
    if (out.runner && n > 1)
      out.runner((int)n, format);
    else
      for (size_t b = 0; b < n; ++b)
        format((int)b);
    for (size_t b = 0; b < n; ++b)
    {
      out.text += blocks[b];
      out.Spill();
    }
  }
  out.text += "\n" + indent + "]";
}

void Append(const nlohmann::ordered_json& j, const std::string& indent, TextOut& out)
{
  if (j.is_binary())
    return AppendRows(j.get_binary(), indent, out);
  // A scalar stays on its line however long it is (a long name, a long text).
  if (AppendOnOneLine(j, out.text))
    return;
  std::string inner = indent + "  ";
  out.text += j.is_array() ? "[\n" : "{\n";
  bool first = true;
  for (auto it = j.begin(); it != j.end(); ++it)
  {
    out.text += first ? "" : ",\n";
    first = false;
    out.text += inner;
    if (j.is_object())
      AppendKey(it.key(), out.text);
    Append(*it, inner, out);
    out.Spill();
  }
  out.text += "\n" + indent + (j.is_array() ? "]" : "}");
}
} // namespace

std::string ReadableText(const nlohmann::ordered_json& document)
{
  TextOut out;
  Append(document, "", out);
  return out.text + "\n";
}

bool WriteReadableText(const std::string& path, const nlohmann::ordered_json& document, Error* error,
                       const ParallelRunner& runner)
{
  return WriteThroughTemporary(
    path,
    [&](const std::string& temporary) {
      std::FILE* file = std::fopen(temporary.c_str(), "wb");
      if (!file)
        return false;
      TextOut out(file, runner);
      Append(document, "", out);
      out.text += "\n";
      bool ok = out.Finish();
      return std::fclose(file) == 0 && ok;
    },
    error);
}

NumberRows::NumberRows(Kind kind, size_t expectedCells) : kind_(kind)
{
  bytes_.reserve(expectedCells * kCellBytes);
}

template <class T>
void NumberRows::Add(std::initializer_list<T> values)
{
  size_t at = bytes_.size();
  bytes_.resize(at + (values.size() + 1) * kCellBytes);
  std::uint64_t count = values.size();
  std::memcpy(&bytes_[at], &count, kCellBytes);
  for (const T& value : values)
    std::memcpy(&bytes_[at += kCellBytes], &value, kCellBytes);
}

void NumberRows::AddRow(std::initializer_list<double> reals)
{
  Add(reals);
}

void NumberRows::AddRow(std::initializer_list<long long> integers)
{
  Add(integers);
}

nlohmann::ordered_json NumberRows::Take()
{
  if (bytes_.empty())
    return nlohmann::ordered_json::array();
  return nlohmann::ordered_json::binary(std::move(bytes_), kind_ == kReals ? kRealRows : kIntegerRows);
}

bool WriteTextFile(const std::string& path, const std::string& text, Error* error)
{
  return WriteThroughTemporary(
    path,
    [&](const std::string& temporary) {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << text;
      return out.flush() && out.good();
    },
    error);
}

std::string Place(const std::string& parent, size_t index)
{
  return parent + "/" + std::to_string(index);
}

std::string Place(const std::string& parent, const std::string& key)
{
  // JSON pointer escaping keeps the place readable and exact.
  std::string escaped;
  for (char c : key)
  {
    if (c == '~')
      escaped += "~0";
    else if (c == '/')
      escaped += "~1";
    else
      escaped += c;
  }
  return parent + "/" + escaped;
}
} // namespace files
} // namespace host
