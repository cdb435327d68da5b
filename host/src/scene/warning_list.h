// Warnings of reading a scene file, summarised by kind.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "host_error.h"

namespace host
{
namespace scene
{
enum class WarningKind
{
  UnknownId,  // an ID the node's description does not name
  Conversion, // a number of another kind taken as its parameter's type
  Clamp,      // a value brought within its range
  Angle,      // an angle far beyond a turn, as degrees would be
  ObjFile     // what an OBJ file holds that is not read
};

// A scene that repeats one mistake thousands of times gets the first few warnings of each kind and one line with
// the count of the rest, so what a user reads stays short and the run is not spent printing.
class WarningList
{
public:
  static const size_t kShownPerKind = 5;

  void Add(WarningKind kind, const Error& warning);
  // The warnings kept, in the order they came, then one line per kind that had more: "<file>: 49995 more warnings
  // like these: IDs that are not parameters of their node".
  std::vector<Error> Summary() const;

private:
  std::vector<Error> shown_;
  std::map<WarningKind, size_t> counts_;
  std::map<WarningKind, std::string> files_;
};
} // namespace scene
} // namespace host
