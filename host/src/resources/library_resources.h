// What the host keeps of one plug-in's resources (res/ beside its library).
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <nlohmann/json.hpp>
#include "api_description.h"
#include "host_resources.h"

namespace host
{
namespace resources
{
struct LibraryResources
{
  std::mutex lock; // resources are read on first use, possibly from several threads
  bool stringsLoaded = false;
  std::map<LONG, std::string> strings;

  bool dialogsRead = false;
  Error dialogError; // why the dialog files could not be read, once tried (empty reason when they could)
  std::vector<DialogResource> dialogs;

  // Description files read so far, by resource name; a failed read keeps its message.
  struct DescriptionFile
  {
    std::vector<std::unique_ptr<DescEntry>> entries;
    Error error;
  };
  std::map<std::string, DescriptionFile> descriptions;
};

// Reads a string resource file; false with a message naming the file and the place when it is malformed.
bool ReadStringFile(const std::string& path, std::map<LONG, std::string>& strings, Error* error);
// Reads one dialog resource file.
bool ReadDialogFile(const std::string& path, DialogResource& dialog, Error* error);

// Reads one description resource file.
bool ReadDescriptionFile(const std::string& path, std::vector<std::unique_ptr<DescEntry>>& entries, Error* error);
// The description resource name registered for a plug-in ID and the library that registered it.
bool FindDescriptionSource(LONG id, std::string& name, plugins::Library*& library);

// Readers of parsed resource documents; they throw host::files::FormatError.
LONG ReadId(const nlohmann::json& value, const std::string& place);
std::string ReadText(const nlohmann::json& value, const std::string& place);
// A list of [value, "label"] pairs.
std::vector<std::pair<LONG, std::string>> ReadEntries(const nlohmann::json& value, const std::string& place);
// Throws when the object has a key that is not among the allowed ones (typos are caught, not ignored).
void CheckKeys(const nlohmann::json& object, const std::string& place, const std::vector<std::string>& allowed);
// The .json files of a folder, sorted by name (none when the folder does not exist).
std::vector<std::string> JsonFilesIn(const std::string& folder);
} // namespace resources
} // namespace host
