// The tool's point picker: the host's viewport picking, rebuilt only when the view, the document mode, the
// only-visible setting or the active point objects changed.
#pragma once
#include "api.h"
#include "api_viewportselect.h"
#include "dynamicArray.h"
#include "tessanetool.h"

// One active point object as the picker saw it: its marker and its dirty count for matrix and data.
struct ObjectStamp
{
  ULONG marker[2];
  LONG dirty;
  friend bool operator==(const ObjectStamp& a, const ObjectStamp& b)
  {
    return a.marker[0] == b.marker[0] && a.marker[1] == b.marker[1] && a.dirty == b.dirty;
  }
};

const ULONG kNoHash = 0xFFFFFFFFu;
const LONG kStampDirtyFlags = DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA;
const LONG kCameraDirtyFlags = DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA;

// The change fingerprint of what the picker's build depends on in the view: the view (marker, data dirty
// count), its camera (the linked scene camera, else the editor camera: marker, matrix and data dirty count),
// the document mode and the view frame.
ULONG ViewStateHash(BaseDocument* doc, BaseDraw* bd);

// The stamp of one object; a missing object has all marker bits set and the count 0.
ObjectStamp StampOf(const BaseObject* op);

class PointPicker : public HostAllocated
{
public:
  PointPicker() = default;
  ~PointPicker() { Release(); }
  PointPicker(const PointPicker&) = delete;
  PointPicker& operator=(const PointPicker&) = delete;

  // Brings the picking up to date for the document's active objects in bd. rebuilt (when given) tells whether
  // the viewport picker was made again. FALSE when that failed; the next call then builds again.
  Bool Prepare(BaseDocument* doc, BaseDraw* bd, const BaseContainer& settings, Bool* rebuilt);
  // The nearest point at (x, y) truncated to pixels within the radius, of op only when op is given; hit is
  // cleared when there is none.
  void Pick(BaseObject* op, Real x, Real y, PointHit* hit);
  // Frees the viewport picker, the object array and the stamps; hashes start again with all bits set.
  void Release();

private:
  Bool FillObjects(BaseDocument* doc);
  Bool BuildStamps(DynamicArray<ObjectStamp>& stamps) const;
  Bool SameAsStored(ULONG viewHash, ULONG settingsHash, const DynamicArray<ObjectStamp>& stamps) const;
  Bool Rebuild(BaseDraw* bd, Bool onlyVisible);

  ViewportSelect* viewportSelect_ = nullptr;
  AtomArray* objects_ = nullptr;
  ULONG viewHash_ = kNoHash;
  ULONG settingsHash_ = kNoHash;
  DynamicArray<ObjectStamp> stamps_;
  LONG radius_ = kRadiusDefault;
};
