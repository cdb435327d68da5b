// Why a host file could not be read or written: the file, the place in it and the reason, filled by one helper.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace host
{
struct Error
{
  std::string file;   // the file concerned; empty when the failure concerns no file
  std::string place;  // a JSON pointer ("/objects/0/name", "/" for the whole document), "line L, column C" or empty
  std::string reason; // what is wrong, in the user's words

  // "<file>: at <pointer>: <reason>", "<file>: line L, column C: <reason>", "<file>: <reason>" or "<reason>".
  std::string Text() const;
};

// Fills *error when error is given and returns false, so a reader fails with one line:
//   return host::Fail(error, path, "/objects/0", "expected a list");
bool Fail(Error* error, const std::string& file, const std::string& place, const std::string& reason);

// The system's reason for an errno value in a message's words ("no space left on device"); empty for 0.
std::string SystemReason(int errorNumber);
// The name among names nearest to a mistyped one (at most about half of it wrong, case aside), or empty when none is
// near.
std::string NearestName(const std::string& name, const std::vector<std::string>& names);
// " (did you mean \"children\"?)" for the nearest name, or empty: an ending for "unknown ..." messages.
std::string DidYouMean(const std::string& name, const std::vector<std::string>& names);

inline std::ostream& operator<<(std::ostream& out, const Error& error)
{
  return out << error.Text();
}
} // namespace host
