// Scene-file codecs of the host's own custom data types.
#include "c4d_inexclude.h"
#include "scene/scene_json.h"

namespace host
{
namespace scene
{
namespace
{
// The include/exclude list: one sub-container per live entry, with the link (1) and the flags (2).
// Entries whose node is gone are not written: they can never resolve again.
enum
{
  kEntryLink = 1,
  kEntryFlags = 2,
};

Bool InExcludeToContainer(const CustomDataType& value, BaseContainer& out)
{
  const InExcludeData& list = static_cast<const InExcludeData&>(value);
  for (LONG i = 0; i < list.GetObjectCount(); ++i)
  {
    BaseList2D* node = list.ObjectFromIndex(nullptr, i);
    if (!node)
      continue;
    BaseContainer entry;
    entry.SetLink(kEntryLink, node);
    entry.SetLong(kEntryFlags, list.GetFlags(i));
    out.SetContainer(out.GetEntryCount() + 1, entry);
  }
  return TRUE;
}

CustomDataType* InExcludeFromContainer(const BaseContainer& in)
{
  InExcludeData* list = new InExcludeData();
  if (!list)
    return nullptr;
  for (LONG i = 0; in.GetIndexId(i) != NOTOK; ++i)
  {
    const BaseContainer* entry = in.GetIndexData(i)->GetContainer();
    BaseList2D* node = entry ? entry->GetLink(kEntryLink, nullptr) : nullptr;
    if (!node || !list->InsertObject(node, entry->GetLong(kEntryFlags)))
    {
      delete list;
      return nullptr;
    }
  }
  return list;
}
} // namespace

void RegisterBuiltInCodecs(Codecs& codecs)
{
  std::lock_guard<std::mutex> guard(codecs.lock);
  codecs.byType[CUSTOMDATATYPE_INEXCLUDE_LIST] = CustomDataCodec{InExcludeToContainer, InExcludeFromContainer};
}
} // namespace scene
} // namespace host
