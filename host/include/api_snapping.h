// Snapping of world points to the vertices that the view shows, switched by the document's settings.
#pragma once
#include "ge_hostalloc.h"
#include "ge_math.h"

class AtomArray;
class BaseDocument;
class BaseDraw;
class BaseObject;

// The document's snapping settings, in its container (host numbers): on or off (default off) and the reach in
// pixels (default 10).
enum
{
  SNAPSETTINGS_ENABLED = 1019500,
  SNAPSETTINGS_RADIUS = 1019501,
};

const LONG kSnapDefaultRadius = 10;

// What a snap found: the offset from the asked point to the vertex, the vertex's object and index.
struct SnapResult
{
  Vector delta;
  BaseObject* target = nullptr;
  LONG component = -1;
};

// Whether snapping is on for doc.
Bool IsSnapEnabled(BaseDocument* doc);

class SnapCore : public HostAllocated
{
public:
  static SnapCore* Alloc();
  static void Free(SnapCore*& snap);

  // Prepares snapping in a view of doc to the vertices of the displayed meshes of its point objects (generated
  // ones included), leaving out the objects of exclude. The base point of the operation is kept for the caller;
  // vertex snapping does not use it. FALSE without a document or view.
  Bool Init(BaseDocument* doc, BaseDraw* bd, AtomArray* exclude = nullptr, const Vector& basePoint = Vector());
  // Snaps world point p to the vertex nearest to it on screen within the document's radius (distance between
  // exact screen positions, inclusive); ties go to the nearer depth, then the earlier object in tree order, then
  // the lower index. TRUE with the offset when snapping is on and a vertex lies within reach.
  Bool Snap(const Vector& p, SnapResult& result);
  const Vector& GetBasePoint() const { return basePoint_; }

private:
  SnapCore() = default;
  BaseDocument* doc_ = nullptr;
  BaseDraw* bd_ = nullptr;
  AtomArray* exclude_ = nullptr;
  Vector basePoint_;
};
