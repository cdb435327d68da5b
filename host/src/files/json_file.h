// Reading JSON files with errors that name the file and the place.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "host_error.h"

namespace host
{
namespace files
{
// Lists and objects nest at most this deep in a host file; readers walk them recursively.
const size_t kMaxJsonDepth = 256;

// The reason a reader fails with when a stop was requested (host::StopRequested) while it read.
extern const char* const kReadingStopped;

// Whether a parse gives up when a stop is requested: files a user gives, of any size, do; the host's own resources
// are read whole, so that a plug-in is never half loaded.
enum class StopTest
{
  None,
  Answer
};

// Parses a whole file (a regular file only). On failure: false, and error holds the file, "line L, column C" and the
// reason (or that the file cannot be read, or kReadingStopped when the parse answered a stop).
bool ReadJsonFile(const std::string& path, nlohmann::json& document, Error* error, StopTest stop = StopTest::None);
// The same, keeping the order of object keys.
bool ReadJsonFile(const std::string& path, nlohmann::ordered_json& document, Error* error,
                  StopTest stop = StopTest::None);

// Empties a document without taking memory: destroying a large one whole gathers its values into a new list
// first, which fails when memory ran out and then ends the program from a destructor. Documents that
// ReadJsonFile gave (at most kMaxJsonDepth deep) only.
void ReleaseJson(nlohmann::json& document) noexcept;
void ReleaseJson(nlohmann::ordered_json& document) noexcept;

// Releases a document so when the scope ends, however it ends; declared after the document.
template <class JsonType>
class ReleasedAtEnd
{
public:
  explicit ReleasedAtEnd(JsonType& document) : document_(document) {}
  ~ReleasedAtEnd() { ReleaseJson(document_); }
  ReleasedAtEnd(const ReleasedAtEnd&) = delete;
  ReleasedAtEnd& operator=(const ReleasedAtEnd&) = delete;

private:
  JsonType& document_;
};

// Readable text of a document: one key per line, but lists of numbers and small flat objects (up to 100
// characters) on one line, so meshes stay compact.
std::string ReadableText(const nlohmann::ordered_json& document);

// A list of rows of numbers (a mesh's points, polygons, texture coordinates) packed into one block of the document
// rather than a value per number, which a million-polygon mesh would spend most of its writing time making and
// freeing. ReadableText writes it exactly as the list of lists of JSON numbers it stands for (reals as the library
// writes them; NaN and infinities as the texts "nan", "inf", "-inf"). For writing only: no reader takes it.
class NumberRows
{
public:
  enum Kind
  {
    kReals,
    kIntegers
  };
  explicit NumberRows(Kind kind, size_t expectedCells = 0);
  void AddRow(std::initializer_list<double> reals);
  void AddRow(std::initializer_list<long long> integers);
  // The rows as a value of the document; an empty list when there are none.
  nlohmann::ordered_json Take();

private:
  template <class T>
  void Add(std::initializer_list<T> values);
  Kind kind_;
  std::vector<std::uint8_t> bytes_;
};

// Runs work(0) .. work(count - 1), each once, on any threads, and returns when all are done.
using ParallelRunner = std::function<void(int count, const std::function<void(int)>& work)>;

// Writes the readable text of a document to a file through a temporary name, in blocks as it is made (NumberRows
// formatted on the runner's threads when one is given); false with a message when it cannot.
bool WriteReadableText(const std::string& path, const nlohmann::ordered_json& document, Error* error,
                       const ParallelRunner& runner = ParallelRunner());

// Writes text to a file as a whole, through a temporary name; false with a message when it cannot.
bool WriteTextFile(const std::string& path, const std::string& text, Error* error);

// Thrown by readers of a parsed document: place is a JSON pointer ("/objects/0/name").
struct FormatError
{
  std::string place;
  std::string reason;
};

// Runs read(), a reader of a parsed document of the file path; a FormatError it throws fills error with the
// file and the place, and gives false.
template <class Read>
bool ReadChecked(const std::string& path, Error* error, Read&& read)
{
  try
  {
    read();
  }
  catch (const FormatError& e)
  {
    return Fail(error, path, e.place.empty() ? "/" : e.place, e.reason);
  }
  return true;
}

// Child place: Place("/objects", 3) is "/objects/3", Place("/objects/3", "name") "/objects/3/name".
std::string Place(const std::string& parent, size_t index);
std::string Place(const std::string& parent, const std::string& key);
} // namespace files
} // namespace host
