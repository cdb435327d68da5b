// BaseContainer: ID -> value entries in insertion order.
#include "api_basecontainer.h"

namespace
{
// The static gives GetData a valid reference to return for missing IDs.
const GeData& NilValue()
{
  static const GeData nil;
  return nil;
}
} // namespace

// The index is not copied but cleared, and the next write rebuilds it when needed. Self-assignment
// changes nothing.
BaseContainer& BaseContainer::operator=(const BaseContainer& other)
{
  if (this != &other)
  {
    id_ = other.id_;
    entries_ = other.entries_;
    index_.clear();
    Touch();
  }
  return *this;
}

BaseContainer* BaseContainer::Alloc(LONG id)
{
  return new BaseContainer(id);
}

// The caller's pointer is reset to null.
void BaseContainer::Free(BaseContainer*& bc)
{
  delete bc;
  bc = nullptr;
}

namespace
{
// Containers with fewer entries are searched linearly, and no index is built for them.
const size_t kIndexedSize = 32;
} // namespace

// Called before writes. The map from ID to position is rebuilt only when there are at least 32
// entries and the index is incomplete. Example: 40 entries and an empty index give a 40-entry map,
// which SetData then keeps complete on appends.
void BaseContainer::IndexForWriting()
{
  if (entries_.size() < kIndexedSize || index_.size() == entries_.size())
    return;
  index_.clear();
  for (size_t i = 0; i < entries_.size(); ++i)
    index_[entries_[i].first] = (LONG)i;
}

LONG BaseContainer::FindIndex(LONG id) const
{
  // The index is trusted only while it covers every entry. After RemoveIndex clears it, reads scan
  // linearly until the next write rebuilds it.
  if (!index_.empty() && index_.size() == entries_.size())
  {
    auto it = index_.find(id);
    return it == index_.end() ? NOTOK : it->second;
  }
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].first == id)
      return (LONG)i;
  return NOTOK;
}

const GeData* BaseContainer::GetDataPointer(LONG id) const
{
  LONG i = FindIndex(id);
  return i >= 0 ? &entries_[(size_t)i].second : nullptr;
}

// Never returns a null reference: a missing ID gives the shared empty value.
const GeData& BaseContainer::GetData(LONG id) const
{
  const GeData* d = GetDataPointer(id);
  return d ? *d : NilValue();
}

// Numeric getters fall back to the default unless the entry is a number.
Bool BaseContainer::GetBool(LONG id, Bool def) const
{
  const GeData* d = GetDataPointer(id);
  if (!d || (d->GetType() != DA_LONG && d->GetType() != DA_LLONG && d->GetType() != DA_REAL))
    return def;
  // A REAL or LLONG entry is converted to a truth value by GeData.
  return d->GetBool() ? TRUE : FALSE;
}

LONG BaseContainer::GetLong(LONG id, LONG def) const
{
  const GeData* d = GetDataPointer(id);
  if (!d || (d->GetType() != DA_LONG && d->GetType() != DA_LLONG && d->GetType() != DA_REAL))
    return def;
  return d->GetLong();
}

LLONG BaseContainer::GetLLong(LONG id, LLONG def) const
{
  const GeData* d = GetDataPointer(id);
  if (!d || (d->GetType() != DA_LONG && d->GetType() != DA_LLONG && d->GetType() != DA_REAL))
    return def;
  return d->GetLLong();
}

Real BaseContainer::GetReal(LONG id, Real def) const
{
  const GeData* d = GetDataPointer(id);
  if (!d || (d->GetType() != DA_LONG && d->GetType() != DA_LLONG && d->GetType() != DA_REAL))
    return def;
  return d->GetReal();
}

Vector BaseContainer::GetVector(LONG id, const Vector& def) const
{
  const GeData* d = GetDataPointer(id);
  // Vector, Matrix, Time and Void getters need the exact type, or they return def.
  return d && d->GetType() == DA_VECTOR ? d->GetVector() : def;
}

Matrix BaseContainer::GetMatrix(LONG id, const Matrix& def) const
{
  const GeData* d = GetDataPointer(id);
  return d && d->GetType() == DA_MATRIX ? d->GetMatrix() : def;
}

String BaseContainer::GetString(LONG id, const String& def) const
{
  const GeData* d = GetDataPointer(id);
  // String and Filename entries are read interchangeably.
  return d && (d->GetType() == DA_STRING || d->GetType() == DA_FILENAME) ? d->GetString() : def;
}

Filename BaseContainer::GetFilename(LONG id, const Filename& def) const
{
  const GeData* d = GetDataPointer(id);
  return d && (d->GetType() == DA_STRING || d->GetType() == DA_FILENAME) ? d->GetFilename() : def;
}

BaseTime BaseContainer::GetTime(LONG id, const BaseTime& def) const
{
  const GeData* d = GetDataPointer(id);
  return d && d->GetType() == DA_TIME ? d->GetTime() : def;
}

// Returns a copy. A missing ID gives an empty container.
BaseContainer BaseContainer::GetContainer(LONG id) const
{
  const BaseContainer* c = GetContainerInstance(id);
  return c ? *c : BaseContainer();
}

// The pointer points into an entry. A later SetData that appends may move it.
BaseContainer* BaseContainer::GetContainerInstance(LONG id)
{
  const GeData* d = GetDataPointer(id);
  return d ? d->GetContainer() : nullptr;
}

const BaseContainer* BaseContainer::GetContainerInstance(LONG id) const
{
  const GeData* d = GetDataPointer(id);
  return d ? d->GetContainer() : nullptr;
}

BaseList2D* BaseContainer::GetLink(LONG id, const BaseDocument* doc, LONG instanceOf) const
{
  const GeData* d = GetDataPointer(id);
  return d ? d->GetLink(doc, instanceOf) : nullptr;
}

BaseLink* BaseContainer::GetBaseLink(LONG id) const
{
  const GeData* d = GetDataPointer(id);
  return d ? d->GetBaseLink() : nullptr;
}

CustomDataType* BaseContainer::GetCustomDataType(LONG id, LONG typeId) const
{
  const GeData* d = GetDataPointer(id);
  return d ? d->GetCustomDataType(typeId) : nullptr;
}

void* BaseContainer::GetVoid(LONG id, void* def) const
{
  const GeData* d = GetDataPointer(id);
  return d && d->GetType() == DA_VOID ? d->GetVoid() : def;
}

void BaseContainer::SetLink(LONG id, Atom* node)
{
  GeData d;
  d.SetBaseList2D(node);
  SetData(id, d);
}

void BaseContainer::SetVoid(LONG id, void* v)
{
  GeData d;
  d.SetVoid(v);
  SetData(id, d);
}

// IndexForWriting runs before the lookup so that a large container searches through a complete
// index.
GeData* BaseContainer::SetData(LONG id, const GeData& value)
{
  Touch();
  IndexForWriting();
  LONG i = FindIndex(id);
  if (i >= 0)
  {
    GeData copy = value; // value may be this very entry or live inside it
    entries_[(size_t)i].second = copy;
    return &entries_[(size_t)i].second;
  }
  GeData copy = value; // value may live inside an entry that push_back moves
  // A new ID extends the index only while the index is complete. At 31 entries the index stays
  // empty, and the next write builds it for 32.
  bool indexed = !index_.empty() && index_.size() == entries_.size();
  entries_.emplace_back(id, copy);
  if (indexed)
    index_[id] = (LONG)entries_.size() - 1;
  return &entries_.back().second;
}

// A missing ID gives NOTOK from FindIndex, which RemoveIndex rejects as below 0.
Bool BaseContainer::RemoveData(LONG id)
{
  return RemoveIndex(FindIndex(id));
}

Bool BaseContainer::RemoveIndex(LONG index)
{
  if (index < 0 || index >= (LONG)entries_.size())
    return FALSE;
  // Later entries shift down by one, so the index is dropped rather than patched.
  entries_.erase(entries_.begin() + index);
  index_.clear();
  Touch();
  return TRUE;
}

void BaseContainer::FlushAll()
{
  entries_.clear();
  index_.clear();
  Touch();
}

// Returning NOTOK past the end is what index loops, such as the one in InitDefaultSettings, stop
// on.
LONG BaseContainer::GetIndexId(LONG index) const
{
  return index >= 0 && index < (LONG)entries_.size() ? entries_[(size_t)index].first : NOTOK;
}

GeData* BaseContainer::GetIndexData(LONG index)
{
  return index >= 0 && index < (LONG)entries_.size() ? &entries_[(size_t)index].second : nullptr;
}

const GeData* BaseContainer::GetIndexData(LONG index) const
{
  return index >= 0 && index < (LONG)entries_.size() ? &entries_[(size_t)index].second : nullptr;
}

// The flags and extra arguments are ignored. The whole container, including its ID, is copied.
void BaseContainer::CopyTo(BaseContainer* dst, LONG, void*) const
{
  if (dst)
    *dst = *this;
}

BaseContainer* BaseContainer::GetClone(LONG, void*) const
{
  return new BaseContainer(*this);
}

// Matching IDs are overwritten and new ones are appended in src order. Example: {1:a, 2:b} merged
// with {2:c, 3:d} gives {1:a, 2:c, 3:d}.
void BaseContainer::MergeContainer(const BaseContainer& src)
{
  if (&src == this)
    return;
  for (const auto& entry : src.entries_)
    SetData(entry.first, entry.second);
}

// The comparison depends on order: the same entries in a different order compare unequal. The
// index is not compared.
bool operator==(const BaseContainer& a, const BaseContainer& b)
{
  return a.id_ == b.id_ && a.entries_ == b.entries_;
}
