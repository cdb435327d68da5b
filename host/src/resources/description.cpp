// Descriptions: parameters in order, as a flat list with group links; loaded from description resources.
#include "api_description.h"

#include <map>
#include "api_output.h"
#include "host_loader.h"
#include "host_nodetypes.h"
#include "resources/library_resources.h"
#include "host_output.h"
#include "host_resources.h"

namespace host
{
namespace resources
{
namespace
{
// The parsed entries of a description resource of a library, read once; null when the file is missing or
// malformed, and the reason goes to the console the first time.
const std::vector<std::unique_ptr<DescEntry>>* DescriptionEntries(plugins::Library& library, const std::string& name)
{
  // The lock is held through the read. The first request for a name stores its entry even when
  // reading fails, so a bad file is read and reported only once. Later calls find the cached error
  // and return null.
  LibraryResources& r = library.Resources();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.descriptions.find(name);
  if (it == r.descriptions.end())
  {
    LibraryResources::DescriptionFile& file = r.descriptions[name];
    if (!ReadDescriptionFile(library.ResourceFolder() + "/description/" + name + ".json", file.entries, &file.error))
      host::output::Write(host::output::Channel::Console, library.name + ": " + file.error.Text());
    it = r.descriptions.find(name);
  }
  // A non-empty reason marks the cached file as failed.
  return it->second.error.reason.empty() ? &it->second.entries : nullptr;
}
} // namespace

// Copies every DESC_DEFAULT of the node type's description into the node's container. False when
// allocation fails, the node is null or no description loads; the description is freed in every
// case.
bool WriteDescriptionDefaults(GeListNode* node)
{
  Description* description = Description::Alloc();
  bool loaded = description && node && description->LoadDescription(node->GetType());
  if (loaded)
    WriteDefaults(*description, *static_cast<BaseList2D*>(node)->GetDataInstance());
  Description::Free(description);
  return loaded;
}

namespace
{
std::map<LONG, HostDescriptionFiller>& HostDescriptions()
{
  // The map is created on first use and never destroyed, so static initialisers in other files can
  // register into it whatever their order of initialisation.
  static auto* fillers = new std::map<LONG, HostDescriptionFiller>(); // filled by static initialisers
  return *fillers;
}

bool FillHostDescription(LONG type, Description& description)
{
  auto it = HostDescriptions().find(type);
  // A filler can decline by returning false; LoadDescription then falls back to the library's
  // resource file.
  return it != HostDescriptions().end() && it->second(type, description);
}
} // namespace

void RegisterHostDescription(LONG type, HostDescriptionFiller filler)
{
  // Registering a type again replaces its earlier filler.
  HostDescriptions()[type] = filler;
}

namespace
{
// Plug-in nodes get their description's defaults before Init.
const bool kWritesNodeDefaults = (nodes::SetDescriptionDefaultsWriter(WriteDescriptionDefaults), true);
} // namespace

void WriteDefaults(const Description& description, BaseContainer& data)
{
  Description& d = const_cast<Description&>(description);
  void* handle = d.BrowseInit();
  const BaseContainer* bc = nullptr;
  DescID id, group;
  while (d.GetNext(handle, &bc, id, group))
    if (const GeData* value = bc->GetDataPointer(DESC_DEFAULT))
      data.SetData(id[0].id, *value);
  d.BrowseFree(handle);
}
} // namespace resources
} // namespace host

Description* Description::Alloc()
{
  return new Description();
}

void Description::Free(Description*& description)
{
  delete description;
  description = nullptr;
}

Bool Description::LoadDescription(LONG id)
{
  if (host::resources::FillHostDescription(id, *this))
    return TRUE;
  std::string name;
  host::plugins::Library* library = nullptr;
  if (!host::resources::FindDescriptionSource(id, name, library) || !library)
    return FALSE;
  const auto* entries = host::resources::DescriptionEntries(*library, name);
  if (!entries)
    return FALSE;
  // Entries go through SetParameter, so the group rules and tree order apply to loaded resources
  // too.
  for (const auto& entry : *entries)
    SetParameter(entry->id, entry->bc, entry->group);
  return TRUE;
}

DescEntry* Description::Find(const DescID& id) const
{
  for (const auto& entry : entries_)
    if (entry->id == id)
      return entry.get();
  return nullptr;
}

BaseContainer* Description::GetParameterI(const DescID& id, AtomArray*)
{
  DescEntry* entry = Find(id);
  return entry ? &entry->bc : nullptr;
}

const BaseContainer* Description::GetParameter(const DescID& id, AtomArray*) const
{
  DescEntry* entry = Find(id);
  return entry ? &entry->bc : nullptr;
}

Bool Description::SetParameter(const DescID& id, const BaseContainer& param, const DescID& group)
{
  // A group that is named must already be in the list; otherwise the parameter is refused.
  if (group.GetDepth() > 0 && !Find(group))
    return FALSE;
  // For an id already present only the container is replaced; its group and position stay.
  if (DescEntry* existing = Find(id))
  {
    existing->bc = param;
    return TRUE;
  }
  std::unique_ptr<DescEntry> entry(new DescEntry());
  entry->id = id;
  entry->group = group;
  entry->bc = param;
  // Members follow their group and the group's earlier members, so browsing stays in tree order.
  size_t at = entries_.size();
  if (group.GetDepth() > 0)
  {
    // Example: with [G, a in G, b in G, H], adding c in G starts at index 1, skips a and b, and
    // inserts at 3, giving [G, a, b, c, H]. Members of subgroups of G are skipped too, since
    // IsInside looks through ancestors.
    at = IndexOf(Find(group)) + 1;
    while (at < entries_.size() && IsInside(*entries_[at], group))
      ++at;
  }
  entries_.insert(entries_.begin() + (long)at, std::move(entry));
  return TRUE;
}

bool Description::IsInside(const DescEntry& entry, const DescID& group) const
{
  // Walks up through the enclosing groups, stopping at the top level or at a group missing from
  // the list.
  for (const DescEntry* e = &entry; e->group.GetDepth() > 0; e = Find(e->group))
  {
    if (e->group == group)
      return true;
    if (!Find(e->group))
      break;
  }
  return false;
}

size_t Description::IndexOf(const DescEntry* entry) const
{
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].get() == entry)
      return i;
  // A missing entry yields size, so a search starting after it finds nothing.
  return entries_.size();
}

void* Description::BrowseInit()
{
  // The handle is a heap cursor into entries_ that must be released with BrowseFree; GetNext
  // returns the entries in stored, tree order.
  return new size_t(0);
}

Bool Description::GetNext(void* handle, const BaseContainer** bc, DescID& id, DescID& group)
{
  size_t& next = *static_cast<size_t*>(handle);
  if (next >= entries_.size())
    return FALSE;
  const DescEntry& entry = *entries_[next++];
  if (bc)
    *bc = &entry.bc;
  id = entry.id;
  group = entry.group;
  return TRUE;
}

void Description::BrowseFree(void*& handle)
{
  delete static_cast<size_t*>(handle);
  handle = nullptr;
}

DescEntry* Description::NextInGroup(size_t from, const DescID& group) const
{
  // First entry at or after from whose group is exactly group; members of the top level have an
  // empty group id.
  for (size_t i = from; i < entries_.size(); ++i)
    if (entries_[i]->group == group)
      return entries_[i].get();
  return nullptr;
}

DescEntry* Description::GetFirst(const AtomArray&)
{
  return NextInGroup(0, DescID());
}

DescEntry* Description::GetNext(DescEntry* entry)
{
  // The next sibling is the next later entry sharing this entry's group; GetDown instead looks for
  // the first entry whose group is this entry's id.
  return entry ? NextInGroup(IndexOf(entry) + 1, entry->group) : nullptr;
}

DescEntry* Description::GetDown(DescEntry* entry)
{
  return entry ? NextInGroup(IndexOf(entry) + 1, entry->id) : nullptr;
}

void Description::GetDescEntry(DescEntry* entry, const BaseContainer** bc, DescID& id)
{
  if (!entry)
    return;
  if (bc)
    *bc = &entry->bc;
  id = entry->id;
}
