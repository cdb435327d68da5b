// Picking: the points of displayed meshes near a pixel, optionally only the visible ones (a depth buffer of
// the listed objects' triangles), and the objects under a pixel nearest first. Every tie has a fixed order.
#include "host_memory.h"
#include "api_viewportselect.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "api_basedocument.h"
#include "api_basedraw.h"
#include "api_baselist.h"
#include "api_evaluation.h"
#include "picking/displayed_mesh.h"
#include "picking/pick_index.h"
#include "host_evaluation.h"

using host::services::Covers;
using host::services::DepthAt;
using host::services::DisplayedMesh;
using host::services::PickIndex;
using host::services::Projector;
using host::services::ProjectTriangles;
using host::services::ScreenTriangle;

namespace
{
// The largest width or height that Prepare accepts for the screen the index covers.
const LONG kMaxSide = 8192;
// The depth meaning "covers nothing": measure only ever lowers it, so a value still equal to it
// means no hit.
const Real kNoDepth = 1e300;
} // namespace

// Inherits PickIndex's constructor and adds nothing of its own.
struct ViewportSelect::Index : PickIndex
{
  using PickIndex::PickIndex;
};

ViewportSelect::~ViewportSelect() = default;

ViewportSelect* ViewportSelect::Alloc()
{
  return new ViewportSelect();
}

void ViewportSelect::Free(ViewportSelect*& vs)
{
  delete vs;
  vs = nullptr;
}

// A null op gives an empty list, so Prepare still builds an index, one holding no points.
Bool ViewportSelect::Init(LONG w, LONG h, BaseDraw* bd, BaseObject* op, LONG mode, Bool onlyvisible, LONG flags)
{
  std::vector<BaseObject*> objects;
  if (op)
    objects.push_back(op);
  return Prepare(w, h, bd, objects, mode, onlyvisible, flags);
}

// Only atoms that are BaseObjects are kept, in array order; a kept object's position in that list
// is the object number the index reports.
Bool ViewportSelect::Init(LONG w, LONG h, BaseDraw* bd, AtomArray* ar, LONG mode, Bool onlyvisible, LONG flags)
{
  std::vector<BaseObject*> objects;
  for (LONG i = 0; ar && i < ar->GetCount(); ++i)
  {
    Atom* atom = ar->GetIndex(i);
    if (atom && atom->IsInstanceOf(Obase))
      objects.push_back(static_cast<BaseObject*>(atom));
  }
  return Prepare(w, h, bd, objects, mode, onlyvisible, flags);
}

Bool ViewportSelect::Prepare(LONG w, LONG h, BaseDraw* bd, const std::vector<BaseObject*>& objects, LONG mode,
                             Bool onlyvisible, LONG flags)
{
  // State is cleared before the checks, so a refused call leaves no index and every later query
  // returns null.
  objects_.clear();
  index_.reset();
  results_.clear();
  if (!bd || mode != VIEWPORTSELECT_POINTS || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
    return FALSE;
  try
  {
    objects_ = objects;
    // Objects that are not point objects keep their slot with a null mesh, so positions in meshes,
    // mgs and objects_ stay aligned.
    std::vector<const PointObject*> meshes(objects_.size(), nullptr);
    std::vector<Matrix> mgs(objects_.size());
    for (size_t k = 0; k < objects_.size(); ++k)
      if (objects_[k]->IsInstanceOf(Opoint))
      {
        meshes[k] = DisplayedMesh(static_cast<PointObject*>(objects_[k]), flags);
        mgs[k] = objects_[k]->GetMg();
      }
    index_.reset(new Index(Projector(*bd)));
    index_->Build(meshes, mgs, w, h, onlyvisible != FALSE);
  }
  catch (const std::bad_alloc&)
  {
    // On a refused allocation the half-built index and the object list are both dropped, leaving
    // the same state as a refused call.
    host::memory::NoteRefusedAllocation();
    objects_.clear();
    index_.reset();
    return FALSE;
  }
  return TRUE;
}

namespace
{
// The cells holding pixels within rad of (x, y) on a w x h screen (first > last when none).
void CellRange(LONG centre, LONG rad, LONG size, LONG& first, LONG& last)
{
  // Clamped to 0..size-1 in 64-bit arithmetic so that centre plus rad cannot overflow; centre 2,
  // rad 5 and size 100 give 0..7, while centre -10 and rad 3 give 0..-7, which is empty.
  first = (LONG)std::max<long long>((long long)centre - rad, 0);
  last = (LONG)std::min<long long>((long long)centre + rad, size - 1);
}
} // namespace

ViewportPixel* ViewportSelect::GetNearestPoint(BaseObject* op, LONG& x, LONG& y, LONG maxrad)
{
  results_.clear();
  if (!index_)
    return nullptr;
  Index& index = *index_;
  // A negative maxrad counts as 0, so only points falling in pixel (x, y) itself can match.
  LONG rad = std::max<LONG>(maxrad, 0);
  long long reach = (long long)rad * rad;
  LONG x0, x1, y0, y1;
  CellRange(x, rad, index.Width(), x0, x1);
  CellRange(y, rad, index.Height(), y0, y1);
  if (x0 > x1 || y0 > y1)
    return nullptr;
  LONG best = -1, bestObject = -1, bestX = 0, bestY = 0;
  long long bestDistance = 0;
  // Every cell touching the clipped square is scanned; the distance test below trims the square's
  // corners down to the circle.
  for (LONG row = index.CellRow(y0); row <= index.CellRow(y1); ++row)
    for (LONG column = index.CellColumn(x0); column <= index.CellColumn(x1); ++column)
    {
      // CellBegin, the non-const call that can run the tile's depth test, comes before CellEnd,
      // which reads the kept count that test leaves.
      const LONG* begin = index.CellBegin(column, row);
      for (const LONG *at = begin, *end = index.CellEnd(column, row); at != end; ++at)
      {
        LONG object = index.ObjectOf(*at);
        if (op && objects_[(size_t)object] != op)
          continue;
        const Vector& s = index.Screen(*at);
        // Distance is measured from the pixel the point falls in, not from its exact position: s.x
        // = 10.7 counts as column 10, and that pixel is what x and y receive.
        LONG px = (LONG)std::floor(s.x), py = (LONG)std::floor(s.y);
        long long dx = (long long)px - x, dy = (long long)py - y;
        long long d = dx * dx + dy * dy;
        if (d > reach)
          continue;
        // Ties go to the nearer depth, then the lower global id: the earlier object, then the lower index.
        Real depth = s.z, bestDepth = best < 0 ? 0.0 : index.Screen(best).z;
        bool better = best < 0 || d < bestDistance ||
                      (d == bestDistance && (depth < bestDepth || (depth == bestDepth && *at < best)));
        if (better)
        {
          best = *at;
          bestObject = object;
          bestDistance = d;
          bestX = px;
          bestY = py;
        }
      }
    }
  if (best < 0)
    return nullptr;
  // The hit is reported as its object, its index within that object and its depth; x and y are
  // moved to the hit's pixel.
  results_.push_back(
    ViewportPixel{objects_[(size_t)bestObject], index.IndexOf(best, bestObject), index.Screen(best).z, nullptr});
  x = bestX;
  y = bestY;
  // The pointer stays valid only until the next query clears results_.
  return &results_[0];
}

ViewportPixel* ViewportSelect::GetPixelInfoPoint(LONG x, LONG y)
{
  results_.clear();
  if (!index_ || x < 0 || y < 0 || x >= index_->Width() || y >= index_->Height())
    return nullptr;
  Index& index = *index_;
  std::vector<LONG> here;
  // A single pixel lies in a single cell, so only that cell's points need scanning.
  LONG column = index.CellColumn(x), row = index.CellRow(y);
  const LONG* begin = index.CellBegin(column, row);
  for (const LONG *at = begin, *end = index.CellEnd(column, row); at != end; ++at)
  {
    const Vector& s = index.Screen(*at);
    if ((LONG)std::floor(s.x) == x && (LONG)std::floor(s.y) == y)
      here.push_back(*at);
  }
  // The comparator already orders every pair, by depth and then by global id, so the result is
  // nearest first and then earliest object and lowest index.
  std::stable_sort(here.begin(), here.end(), [&](LONG a, LONG b) {
    Real da = index.Screen(a).z, db = index.Screen(b).z;
    return da != db ? da < db : a < b;
  });
  for (LONG id : here)
  {
    LONG object = index.ObjectOf(id);
    results_.push_back(ViewportPixel{objects_[(size_t)object], index.IndexOf(id, object), index.Screen(id).z, nullptr});
  }
  // The next links are set only after every push_back, since growing results_ could move the
  // elements and leave earlier links dangling.
  for (size_t i = 0; i + 1 < results_.size(); ++i)
    results_[i].next = &results_[i + 1];
  return results_.empty() ? nullptr : &results_[0];
}

// Works straight from the document's shown meshes, projecting them again; it uses no index built
// by Prepare.
Bool ViewportSelect::PickObject(BaseDraw* bd, BaseDocument* doc, LONG x, LONG y, LONG rad, AtomArray* list)
{
  if (!bd || !doc || !list)
    return FALSE;
  Projector view(*bd);
  rad = std::max<LONG>(rad, 0);
  auto inReach = [&](LONG qx, LONG qy) {
    long long dx = (long long)qx - x, dy = (long long)qy - y;
    return dx * dx + dy * dy <= (long long)rad * rad;
  };
  // The nearest depth at which a shown mesh covers a pixel within reach: its triangles, or its points when it
  // has no polygons (lines, point objects).
  auto measure = [&](const PointObject* mesh, const Matrix& mg, Real& depth) {
    if (mesh->IsInstanceOf(Opolygon) && static_cast<const PolygonObject*>(mesh)->GetPolygonCount() > 0)
    {
      std::vector<ScreenTriangle> triangles;
      ProjectTriangles(static_cast<const PolygonObject*>(mesh), mg, view, 0, triangles);
      // Each triangle is tested at the centre of every pixel in the (2·rad+1)-square around (x,
      // y), so the cost grows with the triangle count times that area.
      for (const ScreenTriangle& t : triangles)
        for (LONG qy = y - rad; qy <= y + rad; ++qy)
          for (LONG qx = x - rad; qx <= x + rad; ++qx)
            if (inReach(qx, qy) && Covers(t, qx + 0.5, qy + 0.5))
              depth = std::min(depth, DepthAt(t, qx + 0.5, qy + 0.5, !view.Parallel()));
      return;
    }
    // Meshes without polygons count a point when the pixel it projects into lies within reach and
    // the point lies in front of the view.
    for (LONG i = 0; i < mesh->GetPointCount(); ++i)
    {
      Vector s = view.Project(mg * mesh->GetPointR()[i]);
      if (view.InFront(s.z) && inReach((LONG)std::floor(s.x), (LONG)std::floor(s.y)))
        depth = std::min(depth, s.z);
    }
  };
  struct Hit
  {
    BaseObject* op;
    Real depth;
  };
  // One hit per scene object, in the tree order of what the views show.
  std::vector<Hit> hits;
  host::VisitResults(doc->GetFirstObject(), Matrix(), [&](const host::Result& shown) {
    if (!shown.object->IsInstanceOf(Opoint))
      return;
    Real depth = kNoDepth;
    measure(static_cast<const PointObject*>(shown.object), shown.mg, depth);
    // An object with no coverage within reach is left out of the list.
    if (depth == kNoDepth)
      return;
    // Several shown results can share one owner; each owner keeps a single hit holding the nearest
    // depth among them.
    for (Hit& h : hits)
      if (h.op == shown.owner)
      {
        h.depth = std::min(h.depth, depth);
        return;
      }
    hits.push_back(Hit{shown.owner, depth});
  });
  // The stable sort keeps tree order among hits of equal depth.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.depth < b.depth; });
  for (const Hit& h : hits)
    list->Append(h.op);
  // Returns TRUE even when nothing is hit; the hits are appended after whatever the list already
  // holds.
  return TRUE;
}
