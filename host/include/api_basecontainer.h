// BaseContainer: ID -> value entries in insertion order.
#pragma once
#include <unordered_map>
#include <utility>
#include <vector>
#include "api_gedata.h"

#define NOTOK (-1)

class BaseContainer
{
public:
  BaseContainer() {}
  explicit BaseContainer(LONG id) : id_(id) {}
  BaseContainer(const BaseContainer& other) : id_(other.id_), entries_(other.entries_) {}
  // Assignment replaces the entries and counts as a change of this container.
  BaseContainer& operator=(const BaseContainer& other);

  static BaseContainer* Alloc(LONG id = 0);
  static void Free(BaseContainer*& bc);

  LONG GetId() const { return id_; }
  void SetId(LONG id) { id_ = id; }
  // Grows with every change; never shrinks.
  LONG GetDirty() const { return dirty_; }
  LONG GetEntryCount() const { return (LONG)entries_.size(); }

  Bool GetBool(LONG id, Bool def = FALSE) const;
  LONG GetLong(LONG id, LONG def = 0) const;
  LLONG GetLLong(LONG id, LLONG def = 0) const;
  Real GetReal(LONG id, Real def = 0.0) const;
  Vector GetVector(LONG id, const Vector& def = Vector()) const;
  Matrix GetMatrix(LONG id, const Matrix& def = Matrix()) const;
  String GetString(LONG id, const String& def = String()) const;
  Filename GetFilename(LONG id, const Filename& def = Filename()) const;
  BaseTime GetTime(LONG id, const BaseTime& def = BaseTime()) const;
  // A copy of the sub-container (empty when missing).
  BaseContainer GetContainer(LONG id) const;
  // The stored sub-container itself, or null.
  BaseContainer* GetContainerInstance(LONG id);
  const BaseContainer* GetContainerInstance(LONG id) const;
  BaseList2D* GetLink(LONG id, const BaseDocument* doc, LONG instanceOf = 0) const;
  BaseLink* GetBaseLink(LONG id) const;
  CustomDataType* GetCustomDataType(LONG id, LONG typeId) const;
  void* GetVoid(LONG id, void* def = nullptr) const;
  // The value, or a nil value when missing.
  const GeData& GetData(LONG id) const;
  // The stored value itself, or null; writing through it counts as no change.
  const GeData* GetDataPointer(LONG id) const;
  Bool HasEntry(LONG id) const { return FindIndex(id) >= 0; }

  void SetBool(LONG id, Bool v) { SetData(id, GeData((LONG)(v ? TRUE : FALSE))); }
  void SetLong(LONG id, LONG v) { SetData(id, GeData(v)); }
  void SetLLong(LONG id, LLONG v) { SetData(id, GeData(v)); }
  void SetReal(LONG id, Real v) { SetData(id, GeData(v)); }
  void SetVector(LONG id, const Vector& v) { SetData(id, GeData(v)); }
  void SetMatrix(LONG id, const Matrix& v) { SetData(id, GeData(v)); }
  void SetString(LONG id, const String& v) { SetData(id, GeData(v)); }
  void SetFilename(LONG id, const Filename& v) { SetData(id, GeData(v)); }
  void SetTime(LONG id, const BaseTime& v) { SetData(id, GeData(v)); }
  void SetContainer(LONG id, const BaseContainer& v) { SetData(id, GeData(v)); }
  void SetLink(LONG id, Atom* node);
  void SetVoid(LONG id, void* v);
  // Stores a copy of the value: an existing ID keeps its place, a new one is appended. Returns the stored value.
  GeData* SetData(LONG id, const GeData& value);

  Bool RemoveData(LONG id);
  Bool RemoveIndex(LONG index);
  void FlushAll();

  // Entry ID at index, NOTOK (-1) past the end.
  LONG GetIndexId(LONG index) const;
  GeData* GetIndexData(LONG index);
  const GeData* GetIndexData(LONG index) const;
  // Position of the ID, NOTOK when missing.
  LONG FindIndex(LONG id) const;

  // dst gets this container's ID and entries.
  void CopyTo(BaseContainer* dst, LONG flags = 0, void* trans = nullptr) const;
  BaseContainer* GetClone(LONG flags = 0, void* trans = nullptr) const;
  // Sets every entry of src here (existing IDs keep their place).
  void MergeContainer(const BaseContainer& src);

  friend bool operator==(const BaseContainer& a, const BaseContainer& b);
  friend bool operator!=(const BaseContainer& a, const BaseContainer& b) { return !(a == b); }

private:
  void Touch() { ++dirty_; }
  // Large containers find IDs through index_, so filling one stays linear; it is built only by writers (readers
  // on several threads never change it) and is either empty or exact.
  void IndexForWriting();
  LONG id_ = 0;
  LONG dirty_ = 0;
  std::vector<std::pair<LONG, GeData>> entries_;
  std::unordered_map<LONG, LONG> index_;
};
