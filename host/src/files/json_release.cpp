// Emptying parsed documents from their leaves up, so that no value is freed with children left to gather.
#include "files/json_file.h"

#include <iterator>

namespace host
{
namespace files
{
namespace
{
// Each list and object loses its last entry once that entry is empty: freeing an empty entry or a scalar takes no
// memory, and neither does shrinking its container.
template <class JsonType>
void EmptyFromTheLeaves(JsonType& value) noexcept
{
  if (value.is_array())
  {
    auto& items = value.template get_ref<typename JsonType::array_t&>();
    while (!items.empty())
    {
      EmptyFromTheLeaves(items.back());
      items.pop_back();
    }
  }
  else if (value.is_object())
  {
    auto& members = value.template get_ref<typename JsonType::object_t&>();
    while (!members.empty())
    {
      auto last = std::prev(members.end());
      EmptyFromTheLeaves(last->second);
      members.erase(last);
    }
  }
}
} // namespace

void ReleaseJson(nlohmann::json& document) noexcept
{
  EmptyFromTheLeaves(document);
}

void ReleaseJson(nlohmann::ordered_json& document) noexcept
{
  EmptyFromTheLeaves(document);
}
} // namespace files
} // namespace host
