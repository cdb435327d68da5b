// What the UV copy tag does on every evaluation: detect changes on both sides and copy geometry,
// selections and hidden states to the other side; and the split-mesh reader shared with the equalize command.
#pragma once
#include "api.h"
#include "uvcopytag.h"

// Which way a change travels.
enum
{
  SYNC_NOTHING = 0,
  SYNC_HOST_TO_SOURCE = 1,
  SYNC_SOURCE_TO_HOST = 2,
  SYNC_BOTH_CHANGED = 3,
};

// A UVW tag's polygons split along their UV seams: one point (u, v, w) per distinct UV. Owns its arrays.
struct TagSplitMesh
{
  CPolygon* polygons = nullptr;
  Vector* points = nullptr;
  LONG polygonCount = 0;
  LONG pointCount = 0;

  TagSplitMesh() {}
  ~TagSplitMesh() { Free(); }
  TagSplitMesh(const TagSplitMesh&) = delete;
  TagSplitMesh& operator=(const TagSplitMesh&) = delete;
  void Free();
};

struct ChangeFingerprints
{
  ULONG host = 0xFFFFFFFFu;
  ULONG uvw = 0xFFFFFFFFu;
  ULONG frame = 0xFFFFFFFFu;
};

// One evaluation of the tag on op; returns the status code.
LONG SyncUVCopyTag(UVCopyTag* data, BaseTag* tag, BaseDocument* doc, BaseObject* op);

ChangeFingerprints ComputeChangeFingerprints(const PolygonObject* host, const PolygonObject* source,
                                             const UVWTag* uvwTag, const BaseObject* frame);
LONG CompareSelectionSlot(const BaseSelect* hostSelection, const BaseSelect* sourceSelection,
                          const SelectionStateSlot& slot);
// Copies point states through polygon corners: a point is selected on the target when it is corner k of
// polygon i there and corner k of polygon i is selected on the other side.
void CopySelectionStates(LONG direction, BaseSelect* hostSelection, BaseSelect* sourceSelection,
                         const PolygonObject* host, const PolygonObject* source);

// Host points through m become the UVs (w = 0) of the same polygon and corner.
Bool WriteUVsFromObject(UVWTag* uvwTag, const PolygonObject* host, const Matrix& m);
// The host becomes the UVW tag's split mesh, its points placed by m.
Bool RebuildObjectFromUVs(PolygonObject* host, const UVWTag* uvwTag, const Matrix& m);
// The split mesh of the polygons of the object the tag sits on.
Bool BuildTagSplitMesh(const UVWTag* uvwTag, TagSplitMesh* mesh);
