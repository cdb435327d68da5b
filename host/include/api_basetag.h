// Tags: nodes attached to an object. Variable tags hold one data record per point, polygon or segment.
#pragma once
#include "api_baselist.h"
#include "api_baseselect.h"

class BaseObject;

// One polygon's texture coordinates, corner by corner (d unused by triangles).
struct UVWStruct
{
  Vector a, b, c, d;
  UVWStruct() {}
  UVWStruct(const Vector& ta, const Vector& tb, const Vector& tc, const Vector& td) : a(ta), b(tb), c(tc), d(td) {}
  UVWStruct(const Vector& ta, const Vector& tb, const Vector& tc) : a(ta), b(tb), c(tc), d(tc) {}
};

// One spline segment: its point count and closed flag.
struct Segment
{
  LONG cnt = 0;
  Bool closed = FALSE;
};

// The left and right tangent of one spline point, relative to the point.
struct Tangent
{
  Vector vl, vr;
};

// Phong tag entries.
enum
{
  PHONGTAG_PHONG_ANGLELIMIT = 1001,
  PHONGTAG_PHONG_ANGLE = 1002,
  PHONGTAG_PHONG_USEEDGES = 1003,
};

// Restriction tag entries: pair k links a modifier (RESTRICTIONTAG_MODIFIER + 2k) to the name of the vertex map
// of the tag's object that restricts it (RESTRICTIONTAG_MAPNAME + 2k).
enum
{
  RESTRICTIONTAG_MODIFIER = 1000,
  RESTRICTIONTAG_MAPNAME = 1001,
  RESTRICTIONTAG_PAIRS = 16,
};

class BaseTag : public BaseList2D
{
public:
  // A tag of a built-in or registered type, or null (unknown type or out of memory). Variable tags get 0 records.
  static BaseTag* Alloc(LONG type);
  static void Free(BaseTag*& tag);

  BaseTag* GetNext() const { return static_cast<BaseTag*>(GeListNode::GetNext()); }
  BaseTag* GetPred() const { return static_cast<BaseTag*>(GeListNode::GetPred()); }
  // The object the tag is attached to, or null.
  BaseObject* GetObject() const;
  // The registered info flags of a plug-in tag, 0 for built-in tags.
  LONG GetInfo() const;

protected:
  explicit BaseTag(LONG type) : BaseList2D(type) {}
  Atom* AllocEmpty() const override;
  friend struct NodeAccess;
};

class VariableTag : public BaseTag
{
public:
  // A variable tag of a built-in variable type with count zeroed records, or null.
  static VariableTag* Alloc(LONG type, LONG count);
  LONG GetDataCount() const { return count_; }
  // Bytes per record.
  LONG GetDataSize() const { return size_; }
  const void* GetDataAddressR() const { return data_; }
  void* GetDataAddressW() { return data_; }
  // Record size of a variable tag type, 0 for other types.
  static LONG RecordSize(LONG type);

  ~VariableTag() override;

protected:
  VariableTag(LONG type, LONG size) : BaseTag(type), size_(size) {}
  Bool CopyDataTo(Atom* dst, LONG flags, AliasTrans* trans) const override;
  friend struct NodeAccess;

private:
  friend struct host::TagAccess;
  // Sets the record count, keeping records and zeroing new ones; FALSE (unchanged) when memory runs out.
  Bool Resize(LONG count);

  void* data_ = nullptr;
  LONG count_ = 0;
  LONG size_;
};

class UVWTag : public VariableTag
{
public:
  static UVWTag* Alloc(LONG count);
  // Record i; out-of-range indices read as zero and are not written.
  void Get(LONG i, UVWStruct& res) const;
  UVWStruct GetSlow(LONG i) const
  {
    UVWStruct r;
    Get(i, r);
    return r;
  }
  void Set(LONG i, const UVWStruct& s);
  // Access through a data address (GetDataAddressR/W) without bounds checks, as the fast paths use it.
  static void Get(const void* handle, LONG i, UVWStruct& res) { res = static_cast<const UVWStruct*>(handle)[i]; }
  static void Set(void* handle, LONG i, const UVWStruct& s) { static_cast<UVWStruct*>(handle)[i] = s; }

protected:
  UVWTag() : VariableTag(Tuvw, (LONG)sizeof(UVWStruct)) {}
  friend struct NodeAccess;
};

// Point, polygon and edge selection tags.
class SelectionTag : public BaseTag
{
public:
  static SelectionTag* Alloc(LONG type);
  BaseSelect* GetBaseSelect() const { return select_; }
  LONG GetDirty(LONG flags) const override;
  ~SelectionTag() override;

protected:
  explicit SelectionTag(LONG type) : BaseTag(type) {}
  Bool CopyDataTo(Atom* dst, LONG flags, AliasTrans* trans) const override;
  friend struct NodeAccess;

private:
  BaseSelect* select_ = nullptr;
};
