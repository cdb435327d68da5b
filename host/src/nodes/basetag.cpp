// Tags: plain, variable (one record per element), UVW and selection tags.
#include "api_basetag.h"

#include <cstring>
#include "api_baseobject.h"
#include "api_basematerial.h"
#include "api_subdivisionweighttag.h"
#include "node_access.h"
#include "host_nodes.h"

namespace
{
bool IsSelectionType(LONG type)
{
  return type == Tpointselection || type == Tpolygonselection || type == Tedgeselection;
}
} // namespace

// ---- BaseTag

BaseTag* BaseTag::Alloc(LONG type)
{
  // Record-sized types get a VariableTag with zero records. Selection types get a SelectionTag, a
  // few types get preset container values, and every other type falls through to the table lookup
  // with Tbase as base.
  if (VariableTag::RecordSize(type) > 0)
    return VariableTag::Alloc(type, 0);
  if (IsSelectionType(type))
    return SelectionTag::Alloc(type);
  if (type == Tphong)
  {
    BaseTag* tag = NodeAccess::New<BaseTag>(type);
    if (!tag)
      return nullptr;
    BaseContainer* bc = tag->GetDataInstance();
    bc->SetBool(PHONGTAG_PHONG_ANGLELIMIT, FALSE);
    // The 80-degree phong angle is stored in radians.
    bc->SetReal(PHONGTAG_PHONG_ANGLE, Rad(80.0));
    bc->SetBool(PHONGTAG_PHONG_USEEDGES, TRUE);
    return tag;
  }
  if (type == Trestriction)
    return NodeAccess::New<BaseTag>(type);
  if (type == Tsds)
    return SubdivisionWeightTag::Alloc();
  if (type == Ttexture)
  {
    BaseTag* tag = NodeAccess::New<BaseTag>(type);
    if (!tag)
      return nullptr;
    BaseContainer* bc = tag->GetDataInstance();
    bc->SetLong(TEXTURETAG_PROJECTION, TEXTURETAG_PROJECTION_UVW);
    bc->SetReal(TEXTURETAG_OFFSETX, 0.0);
    bc->SetReal(TEXTURETAG_OFFSETY, 0.0);
    bc->SetReal(TEXTURETAG_LENGTHX, 1.0);
    bc->SetReal(TEXTURETAG_LENGTHY, 1.0);
    // Vector(100.0) sets the size to 100 on each axis.
    bc->SetVector(TEXTURETAG_SIZE, Vector(100.0));
    return tag;
  }
  return NodeAccess::NewOfTableType<BaseTag>(type, Tbase);
}

void BaseTag::Free(BaseTag*& tag)
{
  NodeAccess::Destroy(tag);
  // Nulls the caller's pointer after destroying the tag.
  tag = nullptr;
}

BaseObject* BaseTag::GetObject() const
{
  GeListHead* head = GetListHead();
  // Null when the tag is in no list or its list's owner is not a BaseObject.
  return head ? dynamic_cast<BaseObject*>(head->GetOwner()) : nullptr;
}

LONG BaseTag::GetInfo() const
{
  std::optional<host::nodes::NodeType> nodeType = host::nodes::FindNodeType(GetType());
  // Info comes from the registered node type, and is 0 when the type is not registered.
  return nodeType ? nodeType->info : 0;
}

Atom* BaseTag::AllocEmpty() const
{
  // Builds a fresh tag through Alloc, so it gets a new tag's defaults and not this tag's data.
  return BaseTag::Alloc(GetType());
}

// ---- VariableTag

LONG VariableTag::RecordSize(LONG type)
{
  // Byte size of one record. A result of 0 marks a type that is not a variable tag, which both
  // Alloc methods use as their test.
  switch (type)
  {
    case Tpoint: return (LONG)sizeof(Vector);
    case Tpolygon: return (LONG)sizeof(CPolygon);
    case Tuvw: return (LONG)sizeof(UVWStruct);
    case Tsegment: return (LONG)sizeof(Segment);
    case Ttangent: return (LONG)sizeof(Tangent);
    case Tvertexmap: return (LONG)sizeof(SReal);
    default: return 0;
  }
}

VariableTag* VariableTag::Alloc(LONG type, LONG count)
{
  LONG size = RecordSize(type);
  if (size <= 0 || count < 0)
    return nullptr;
  // Tuvw is built as a UVWTag, which the static_cast in UVWTag::Alloc relies on.
  VariableTag* tag = type == Tuvw ? NodeAccess::New<UVWTag>() : NodeAccess::New<VariableTag>(type, size);
  if (!tag)
    return nullptr;
  // A failed resize destroys the new tag, so Alloc returns only null or a tag with count records.
  if (!tag->Resize(count))
  {
    NodeAccess::Destroy(tag);
    return nullptr;
  }
  return tag;
}

VariableTag::~VariableTag()
{
  GeFree(data_);
}

Bool VariableTag::Resize(LONG count)
{
  void* block = nullptr;
  // Prepare builds the new block without touching the tag, so a failure keeps the old records;
  // Commit then swaps the block in.
  if (!NodeAccess::PrepareRecords(this, count, block))
    return FALSE;
  NodeAccess::CommitRecords(this, count, block);
  return TRUE;
}

Bool NodeAccess::PrepareRecords(const VariableTag* tag, LONG count, void*& block)
{
  block = nullptr;
  if (count < 0)
    return FALSE;
  // A count of 0 gives a null block, and Commit then frees the old data.
  if (count == 0)
    return TRUE;
  VLONG bytes = (VLONG)count * tag->size_;
  block = GeAlloc(bytes);
  if (!block)
    return FALSE;
  // Copies min(count, old count) records and zeroes the rest. For example, with 12-byte records
  // going from 3 to 5, 36 bytes are copied and 24 zeroed.
  VLONG keep = (VLONG)(count < tag->count_ ? count : tag->count_) * tag->size_;
  if (keep > 0)
    std::memcpy(block, tag->data_, (size_t)keep);
  std::memset((char*)block + keep, 0, (size_t)(bytes - keep));
  return TRUE;
}

void NodeAccess::CommitRecords(VariableTag* tag, LONG count, void* block)
{
  GeFree(tag->data_);
  tag->data_ = block;
  tag->count_ = count;
  tag->SetDirty(DIRTYFLAGS_DATA);
}

void NodeAccess::ShrinkRecords(VariableTag* tag, LONG count)
{
  // Only shrinks. The buffer is kept with a lower count, a negative count is clamped to 0, and at
  // 0 the buffer is freed.
  if (count >= tag->count_)
    return;
  tag->count_ = count > 0 ? count : 0;
  if (tag->count_ == 0)
  {
    GeFree(tag->data_);
    tag->data_ = nullptr;
  }
  tag->SetDirty(DIRTYFLAGS_DATA);
}

Bool VariableTag::CopyDataTo(Atom* dst, LONG flags, AliasTrans* trans) const
{
  if (!BaseTag::CopyDataTo(dst, flags, trans))
    return FALSE;
  VariableTag* d = static_cast<VariableTag*>(dst);
  void* block = nullptr;
  // With no records the block stays null, and CommitRecords frees the destination's old data.
  if (count_ > 0)
  {
    block = GeAlloc((VLONG)count_ * size_);
    if (!block)
      return FALSE;
    std::memcpy(block, data_, (size_t)count_ * (size_t)size_);
  }
  NodeAccess::CommitRecords(d, count_, block);
  return TRUE;
}

// ---- UVWTag

UVWTag* UVWTag::Alloc(LONG count)
{
  return static_cast<UVWTag*>(VariableTag::Alloc(Tuvw, count));
}

void UVWTag::Get(LONG i, UVWStruct& res) const
{
  // An out-of-range index yields a default UVWStruct.
  if (i < 0 || i >= GetDataCount())
  {
    res = UVWStruct();
    return;
  }
  Get(GetDataAddressR(), i, res);
}

void UVWTag::Set(LONG i, const UVWStruct& s)
{
  // An out-of-range Set is ignored.
  if (i < 0 || i >= GetDataCount())
    return;
  Set(GetDataAddressW(), i, s);
}

// ---- SelectionTag

SelectionTag* SelectionTag::Alloc(LONG type)
{
  if (!IsSelectionType(type))
    return nullptr;
  SelectionTag* tag = NodeAccess::New<SelectionTag>(type);
  if (!tag)
    return nullptr;
  // Each selection tag owns its BaseSelect, and the tag is destroyed if that allocation fails.
  tag->select_ = BaseSelect::Alloc();
  if (!tag->select_)
  {
    NodeAccess::Destroy(tag);
    return nullptr;
  }
  return tag;
}

SelectionTag::~SelectionTag()
{
  BaseSelect::Free(select_);
}

LONG SelectionTag::GetDirty(LONG flags) const
{
  LONG dirty = BaseTag::GetDirty(flags);
  // Adds the selection's dirty count to the tag's own when data or select flags are asked for, so
  // a change to the ranges alone changes the result. The unsigned sum wraps rather than
  // overflowing.
  if ((flags & (DIRTYFLAGS_DATA | DIRTYFLAGS_SELECT)) && select_)
    dirty = (LONG)((ULONG)dirty + (ULONG)select_->GetDirty());
  return dirty;
}

Bool SelectionTag::CopyDataTo(Atom* dst, LONG flags, AliasTrans* trans) const
{
  if (!BaseTag::CopyDataTo(dst, flags, trans))
    return FALSE;
  // Copies the ranges into the destination's existing BaseSelect, and CopyTo returns FALSE if that
  // is null.
  return select_->CopyTo(static_cast<SelectionTag*>(dst)->select_);
}
