// Object records: one per selected object and descendant, with the points the current document mode selects.
#pragma once
#include "api.h"
#include "dynamicArray.h"

class OpOperation;

// Allocation tag of every record.
const char* const kObjInfoTagFile = "objinfo.h";
const LONG kObjInfoTagLine = 15;

struct ObjInfo : public HostAllocated
{
  LONG refCount = 0;
  BaseSelect* pointSelection = nullptr; // the points to work on: ownedSelection or the object's own
  const Vector* points = nullptr;
  PointObject* pointObject = nullptr;
  PolygonObject* polygonObject = nullptr;
  BaseObject* object = nullptr;
  Matrix globalMatrix;
  LONG type = 0;
  BaseSelect* ownedSelection = nullptr;
  OpOperation* operation = nullptr;
  Bool prepared = FALSE;

  // A new record with a count of 0, or null when memory runs out.
  static ObjInfo* Alloc();
  // Replaces the record's operation (the previous one is destroyed).
  void SetOperation(OpOperation* op);
};

// Destroys the record's operation and owned selection, then the record.
void ReleaseObjInfo(ObjInfo* record);

// A list of shared records: appending takes a hold, clearing and destruction give every hold up.
class ObjInfoList
{
public:
  ObjInfoList() = default;
  ~ObjInfoList() { Clear(); }
  ObjInfoList(const ObjInfoList&) = delete;
  ObjInfoList& operator=(const ObjInfoList&) = delete;

  LONG GetCount() const { return items_.count; }
  ObjInfo* operator[](LONG i) const { return items_.data[i]; }
  // FALSE when the list cannot grow (the record is then not held).
  Bool Append(ObjInfo* record);
  Bool Reserve(LONG capacity) { return items_.SetCapacity(items_.count, capacity); }
  void Clear();

private:
  DynamicArray<ObjInfo*> items_;
};

// Refills list with a record for every active object and, with descendants set, every descendant of one,
// depth first, parents before children; objects that do not take part in the document mode are skipped.
// FALSE (list empty) when memory runs out.
Bool BuildObjectList(BaseDocument* doc, BaseDraw* view, BaseContainer* settings, ObjInfoList& list, Bool descendants);
Bool CollectObjInfos(BaseDocument* doc, BaseDraw* view, BaseContainer* settings, ObjInfo* parent, BaseObject* op,
                     ObjInfoList& list, Bool descendants);
// Fills the record for op; TRUE when op takes part in the document mode.
Bool FillObjInfo(ObjInfo* record, BaseObject* op, BaseDocument* doc);
// Makes the record's point selection (once); TRUE when the record has something to work on.
Bool PrepareObjInfo(ObjInfo* record, BaseDocument* doc, BaseDraw* view, BaseContainer* settings);

// Sets op's global matrix while its direct children keep theirs. FALSE (nothing moved) when the children's
// matrices cannot be saved.
Bool SetGlobalMatrixKeepChildren(BaseObject* op, const Matrix& m);
