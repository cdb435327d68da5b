// Reading JSON files with errors that name the file and the place.
#pragma once
#include <string>
#include <nlohmann/json.hpp>

namespace host
{
namespace files
{
// Parses a whole file. On failure: false, and error says "<path>: line L, column C: <reason>" (or that
// the file cannot be read).
bool ReadJsonFile(const std::string& path, nlohmann::json& document, std::string* error);
// The same, keeping the order of object keys.
bool ReadJsonFile(const std::string& path, nlohmann::ordered_json& document, std::string* error);

// Readable text of a document: one key per line, but lists of numbers and small flat objects (up to 100
// characters) on one line, so meshes stay compact.
std::string ReadableText(const nlohmann::ordered_json& document);

// Writes text to a file as a whole; false with a message when it cannot.
bool WriteTextFile(const std::string& path, const std::string& text, std::string* error);

// Thrown by readers of a parsed document: place is a JSON pointer ("/objects/0/name").
struct FormatError
{
  std::string place;
  std::string reason;
};

// The text of a FormatError for a file: "<path>: at <place>: <reason>".
std::string DescribeError(const std::string& path, const FormatError& e);

// Child place: Place("/objects", 3) is "/objects/3", Place("/objects/3", "name") "/objects/3/name".
std::string Place(const std::string& parent, size_t index);
std::string Place(const std::string& parent, const std::string& key);
} // namespace files
} // namespace host
