// Picking in a view, deterministic: points of the displayed meshes near a pixel (ViewportSelect), and the
// objects under a pixel, nearest first.
#pragma once
#include <memory>
#include <vector>
#include "ge_hostalloc.h"
#include "ge_math.h"

class AtomArray;
class BaseDocument;
class BaseDraw;
class BaseObject;

// One picked element: the object (as listed, not its deformed copy), the point index and the depth.
struct ViewportPixel
{
  BaseObject* op = nullptr;
  LONG i = -1;
  Real z = 0.0;
  ViewportPixel* next = nullptr;
};

// Picking modes of Init (document modes).
enum
{
  VIEWPORTSELECT_POINTS = 5,
};

class ViewportSelect : public HostAllocated
{
public:
  static ViewportSelect* Alloc();
  static void Free(ViewportSelect*& vs);

  // Prepares picking of the points of op (or of the point objects of ar, in their order) in a view of
  // w x h pixels. flags are the view's DISPLAYEDITSTATE bits: with DISPLAYEDITSTATE_DEFORM an object's points
  // are those of its deform cache when that has the same point and polygon counts. With onlyvisible, points
  // hidden behind the polygons of the listed objects are left out (a depth buffer of their triangles).
  // FALSE for a mode other than points, a missing view or a size outside 1..8192.
  Bool Init(LONG w, LONG h, BaseDraw* bd, BaseObject* op, LONG mode, Bool onlyvisible, LONG flags);
  Bool Init(LONG w, LONG h, BaseDraw* bd, AtomArray* ar, LONG mode, Bool onlyvisible, LONG flags);

  // The point nearest to pixel (x, y) within maxrad pixels (distance between pixel corners, inclusive), of op
  // only when op is given; ties go to the nearer depth, then the earlier object, then the lower index. x and y
  // become the point's pixel. Null when none lies within reach. The result lives until the next call.
  ViewportPixel* GetNearestPoint(BaseObject* op, LONG& x, LONG& y, LONG maxrad = 10);
  // The points on pixel (x, y), nearest first (linked through next), or null.
  ViewportPixel* GetPixelInfoPoint(LONG x, LONG y);

  // The objects of doc whose displayed polygons (or points, for objects without polygons) cover a pixel within
  // rad pixels of (x, y), nearest first, ties in tree order; appended to list. FALSE without a view or list.
  static Bool PickObject(BaseDraw* bd, BaseDocument* doc, LONG x, LONG y, LONG rad, AtomArray* list);

private:
  ViewportSelect() = default;
  ~ViewportSelect();
  struct Index;
  Bool Prepare(LONG w, LONG h, BaseDraw* bd, const std::vector<BaseObject*>& objects, LONG mode, Bool onlyvisible,
               LONG flags);
  std::vector<BaseObject*> objects_;
  std::unique_ptr<Index> index_;
  std::vector<ViewportPixel> results_;
};
