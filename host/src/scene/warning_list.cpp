// Warnings of reading a scene file: the first few of each kind as they came, then the count of the rest.
#include "scene/warning_list.h"

namespace host
{
namespace scene
{
namespace
{
const char* KindText(WarningKind kind)
{
  switch (kind)
  {
    case WarningKind::UnknownId: return "IDs that are not parameters of their node";
    case WarningKind::Conversion: return "numbers taken as their parameter's type";
    case WarningKind::Clamp: return "values outside their parameter's range";
    case WarningKind::Angle: return "angles far beyond a turn";
    case WarningKind::ObjFile: return "OBJ files holding records that are not read";
  }
  return "";
}
} // namespace

void WarningList::Add(WarningKind kind, const Error& warning)
{
  if (++counts_[kind] <= kShownPerKind)
    shown_.push_back(warning);
  files_[kind] = warning.file;
}

std::vector<Error> WarningList::Summary() const
{
  std::vector<Error> all = shown_;
  for (const auto& count : counts_)
    if (count.second > kShownPerKind)
      all.push_back(
        Error{files_.at(count.first), "",
              std::to_string(count.second - kShownPerKind) + " more warnings like these: " + KindText(count.first)});
  return all;
}
} // namespace scene
} // namespace host
