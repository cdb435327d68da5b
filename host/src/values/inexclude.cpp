// The include/exclude list custom data type.
#include "api_inexclude.h"

#include "api_baselist.h"
#include "host_values.h"

namespace
{
// The creator handed to the registry; CreateCustomData calls it for CUSTOMDATATYPE_INEXCLUDE_LIST.
CustomDataType* CreateInExclude()
{
  return new InExcludeData();
}

// Known from the start, so containers and scene files can create lists by ID.
const Bool registered = host::values::RegisterCustomDataType(CUSTOMDATATYPE_INEXCLUDE_LIST, CreateInExclude);
} // namespace

CustomDataType* InExcludeData::Clone() const
{
  InExcludeData* copy = new InExcludeData();
  if (copy)
    copy->entries_ = entries_;
  return copy;
}

// Equal only when the other value is also an include/exclude list with the same entries in the
// same order, each with an equal link and equal flags.
Bool InExcludeData::IsEqual(const CustomDataType& other) const
{
  const InExcludeData* o = dynamic_cast<const InExcludeData*>(&other);
  if (!o || o->entries_.size() != entries_.size())
    return FALSE;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!(entries_[i].first == o->entries_[i].first) || entries_[i].second != o->entries_[i].second)
      return FALSE;
  return TRUE;
}

BaseList2D* InExcludeData::ObjectFromIndex(const BaseDocument* doc, LONG i) const
{
  (void)registered;
  return i >= 0 && i < GetObjectCount() ? entries_[(size_t)i].first.GetLink(doc) : nullptr;
}

Bool InExcludeData::InsertObject(BaseList2D* op, LONG flags)
{
  if (!op)
    return FALSE;
  // An object already in the list is refused, so each object appears at most once.
  for (const auto& entry : entries_)
    if (entry.first.ForceGetLink() == op)
      return FALSE;
  BaseLink link;
  link.SetLink(op);
  entries_.emplace_back(link, flags);
  return TRUE;
}

Bool InExcludeData::DeleteObject(LONG i)
{
  if (i < 0 || i >= GetObjectCount())
    return FALSE;
  entries_.erase(entries_.begin() + i);
  return TRUE;
}

LONG InExcludeData::GetObjectIndex(const BaseDocument* doc, BaseList2D* op) const
{
  if (!op)
    return -1;
  // Goes through ObjectFromIndex, so an entry can match only when it resolves in doc; the first
  // match wins.
  for (LONG i = 0; i < GetObjectCount(); ++i)
    if (ObjectFromIndex(doc, i) == op)
      return i;
  return -1;
}

// Appends to out without clearing it. Entries that give null are skipped, so positions in out need
// not match list indices.
void InExcludeData::GetObjects(const BaseDocument* doc, AtomArray& out) const
{
  for (LONG i = 0; i < GetObjectCount(); ++i)
    if (BaseList2D* node = ObjectFromIndex(doc, i))
      out.Append(node);
}
