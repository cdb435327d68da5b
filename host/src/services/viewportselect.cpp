// Picking: the points of displayed meshes near a pixel, optionally only the visible ones (a depth buffer of
// the listed objects' triangles), and the objects under a pixel nearest first. Every tie has a fixed order.
#include "api_viewportselect.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "api_basedocument.h"
#include "api_basedraw.h"
#include "api_baselist.h"
#include "api_evaluation.h"
#include "services/displayed_mesh.h"

using host::services::Covers;
using host::services::DepthAt;
using host::services::DisplayedMesh;
using host::services::Projector;
using host::services::ProjectTriangles;
using host::services::ScreenTriangle;

namespace
{
// The largest width or height Prepare accepts, which bounds the depth buffer at 8192 × 8192 cells.
const LONG kMaxSide = 8192;
// The depth of a pixel no triangle covers. PickObject compares against it exactly to tell whether
// a mesh was hit at all.
const Real kNoDepth = 1e300;

// The nearest triangle under every pixel centre.
class DepthBuffer
{
public:
  // Returns false only if the two per-pixel arrays cannot be allocated. Triangles are filled in
  // list order with a strict less-than, so at equal depth the earlier triangle keeps the pixel.
  // Each owner_ cell holds an index into triangles, or -1 where none covers the pixel.
  bool Build(LONG w, LONG h, const std::vector<ScreenTriangle>& triangles, bool perspective)
  {
    w_ = w;
    try
    {
      depth_.assign((size_t)w * (size_t)h, 1e300);
      owner_.assign((size_t)w * (size_t)h, -1);
    }
    catch (const std::bad_alloc&)
    {
      return false;
    }
    for (size_t i = 0; i < triangles.size(); ++i)
      Fill(triangles[i], (LONG)i, w, h, perspective);
    return true;
  }
  // Precondition: 0 ≤ x < w and 0 ≤ y < h. Prepare's candidates meet it, because it keeps only
  // points inside the picture.
  LONG Owner(LONG x, LONG y) const { return owner_[(size_t)y * (size_t)w_ + (size_t)x]; }

private:
  void Fill(const ScreenTriangle& t, LONG index, LONG w, LONG h, bool perspective)
  {
    Real minX = std::min({t.s[0].x, t.s[1].x, t.s[2].x}), maxX = std::max({t.s[0].x, t.s[1].x, t.s[2].x});
    Real minY = std::min({t.s[0].y, t.s[1].y, t.s[2].y}), maxY = std::max({t.s[0].y, t.s[1].y, t.s[2].y});
    // The negated form also skips triangles whose corners are NaN, since every comparison with NaN
    // is false.
    if (!(maxX >= 0.0 && maxY >= 0.0 && minX < w && minY < h))
      return;
    // The box is clamped to the picture, and only pixel centres at +0.5 are tested. For example,
    // minX 3.7 gives x0 = floor(3.2) = 3, whose centre 3.5 lies left of the triangle and fails
    // Covers.
    LONG x0 = std::max<LONG>(0, (LONG)std::floor(minX - 0.5)), x1 = std::min<LONG>(w - 1, (LONG)std::ceil(maxX));
    LONG y0 = std::max<LONG>(0, (LONG)std::floor(minY - 0.5)), y1 = std::min<LONG>(h - 1, (LONG)std::ceil(maxY));
    for (LONG y = y0; y <= y1; ++y)
      for (LONG x = x0; x <= x1; ++x)
      {
        Real cx = x + 0.5, cy = y + 0.5;
        if (!Covers(t, cx, cy))
          continue;
        Real z = DepthAt(t, cx, cy, perspective);
        size_t at = (size_t)y * (size_t)w_ + (size_t)x;
        if (z < depth_[at])
        {
          depth_[at] = z;
          owner_[at] = index;
        }
      }
  }
  LONG w_ = 0;
  std::vector<Real> depth_;
  std::vector<LONG> owner_;
};

} // namespace

ViewportSelect* ViewportSelect::Alloc()
{
  return new ViewportSelect();
}

void ViewportSelect::Free(ViewportSelect*& vs)
{
  delete vs;
  vs = nullptr;
}

// A null op gives an empty list, so Prepare succeeds with no candidates.
Bool ViewportSelect::Init(LONG w, LONG h, BaseDraw* bd, BaseObject* op, LONG mode, Bool onlyvisible, LONG flags)
{
  std::vector<BaseObject*> objects;
  if (op)
    objects.push_back(op);
  return Prepare(w, h, bd, objects, mode, onlyvisible, flags);
}

// Nulls and atoms that are not objects are dropped. Candidate and triangle object indices refer to
// this filtered list.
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

// State is cleared first, so a failed call leaves no candidates or results from an earlier one.
// Only point mode is served; any other mode returns FALSE.
Bool ViewportSelect::Prepare(LONG w, LONG h, BaseDraw* bd, const std::vector<BaseObject*>& objects, LONG mode,
                             Bool onlyvisible, LONG flags)
{
  objects_.clear();
  candidates_.clear();
  results_.clear();
  if (!bd || mode != VIEWPORTSELECT_POINTS || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
    return FALSE;
  objects_ = objects;
  Projector view(*bd);
  std::vector<ScreenTriangle> triangles;
  Real nearest = 1e300, farthest = -1e300;
  for (size_t k = 0; k < objects_.size(); ++k)
  {
    if (!objects_[k]->IsInstanceOf(Opoint))
      continue;
    const PointObject* mesh = DisplayedMesh(static_cast<PointObject*>(objects_[k]), flags);
    Matrix mg = objects_[k]->GetMg();
    const Vector* p = mesh->GetPointR();
    for (LONG i = 0; i < mesh->GetPointCount(); ++i)
    {
      Vector s = view.Project(mg * p[i]);
      // Points behind the camera or outside the picture are dropped. px and py are the pixel
      // holding the point, so s.x = 10.9 gives px = 10.
      if (!view.InFront(s.z) || !(s.x >= 0.0 && s.x < w && s.y >= 0.0 && s.y < h))
        continue;
      candidates_.push_back(Candidate{(LONG)k, i, (LONG)std::floor(s.x), (LONG)std::floor(s.y), s.x, s.y, s.z});
      nearest = std::min(nearest, s.z);
      farthest = std::max(farthest, s.z);
    }
    // Triangles are collected only when visibility matters, each tagged with k so Prepare can tell
    // whether it belongs to the point's own object.
    if (onlyvisible && mesh->IsInstanceOf(Opolygon))
      ProjectTriangles(static_cast<const PolygonObject*>(mesh), mg, view, (LONG)k, triangles);
  }
  // Without a visibility test, or with no candidates, every collected point is kept.
  if (!onlyvisible || candidates_.empty())
    return TRUE;
  DepthBuffer buffer;
  if (!buffer.Build(w, h, triangles, !view.Parallel()))
    return FALSE;
  // A point is hidden when the nearest triangle under its pixel is not one of its own and lies in front of it.
  Real tolerance = 1e-4 * (farthest - nearest) + 1e-9;
  // The tolerance grows with the candidates' depth range, so rounding between a point and the
  // faces around it does not hide the point. Depths from 10 to 110 give 1e-4 × 100 + 1e-9 ≈ 0.01.
  std::vector<Candidate> visible;
  for (const Candidate& c : candidates_)
  {
    // A pixel no triangle covers cannot hide the point.
    LONG owner = buffer.Owner(c.px, c.py);
    if (owner < 0)
    {
      visible.push_back(c);
      continue;
    }
    const ScreenTriangle& t = triangles[(size_t)owner];
    bool ownCorner =
      t.object == c.object && (t.corner[0] == c.index || t.corner[1] == c.index || t.corner[2] == c.index);
    // A triangle with this very point as a corner never hides it. Otherwise the triangle's depth
    // is taken at the point's exact screen position, not at the pixel centre.
    if (ownCorner || c.depth <= DepthAt(t, c.sx, c.sy, !view.Parallel()) + tolerance)
      visible.push_back(c);
  }
  candidates_.swap(visible);
  return TRUE;
}

// Picks the nearest candidate by squared pixel distance within maxrad, with a negative maxrad
// counting as 0. Ties go to smaller depth, then lower object index, then lower point index, so the
// result does not depend on candidate order. On success x and y move to the chosen pixel.
ViewportPixel* ViewportSelect::GetNearestPoint(BaseObject* op, LONG& x, LONG& y, LONG maxrad)
{
  const Candidate* best = nullptr;
  long long bestDistance = 0;
  long long reach = (long long)std::max<LONG>(maxrad, 0) * std::max<LONG>(maxrad, 0);
  for (const Candidate& c : candidates_)
  {
    if (op && objects_[(size_t)c.object] != op)
      continue;
    long long dx = (long long)c.px - x, dy = (long long)c.py - y;
    long long d = dx * dx + dy * dy;
    if (d > reach)
      continue;
    bool better =
      !best || d < bestDistance ||
      (d == bestDistance &&
       (c.depth < best->depth ||
        (c.depth == best->depth && (c.object < best->object || (c.object == best->object && c.index < best->index)))));
    if (better)
    {
      best = &c;
      bestDistance = d;
    }
  }
  results_.clear();
  if (!best)
    return nullptr;
  results_.push_back(ViewportPixel{objects_[(size_t)best->object], best->index, best->depth, nullptr});
  x = best->px;
  y = best->py;
  // The pointer points into results_ and stays valid only until the next call that clears
  // results_.
  return &results_[0];
}

// Collects the candidates lying in exactly this pixel, nearest first, linked through next in that
// order. The links are set only after every push_back, because growing results_ moves its earlier
// elements.
ViewportPixel* ViewportSelect::GetPixelInfoPoint(LONG x, LONG y)
{
  std::vector<const Candidate*> here;
  for (const Candidate& c : candidates_)
    if (c.px == x && c.py == y)
      here.push_back(&c);
  std::stable_sort(here.begin(), here.end(), [](const Candidate* a, const Candidate* b) {
    if (a->depth != b->depth)
      return a->depth < b->depth;
    return a->object != b->object ? a->object < b->object : a->index < b->index;
  });
  results_.clear();
  for (const Candidate* c : here)
    results_.push_back(ViewportPixel{objects_[(size_t)c->object], c->index, c->depth, nullptr});
  for (size_t i = 0; i + 1 < results_.size(); ++i)
    results_[i].next = &results_[i + 1];
  return results_.empty() ? nullptr : &results_[0];
}

// Lists the objects whose shown meshes cover some pixel within rad of (x, y), nearest first. The
// stable sort keeps tree order among equal depths.
Bool ViewportSelect::PickObject(BaseDraw* bd, BaseDocument* doc, LONG x, LONG y, LONG rad, AtomArray* list)
{
  if (!bd || !doc || !list)
    return FALSE;
  Projector view(*bd);
  rad = std::max<LONG>(rad, 0);
  // The reach is a circle in whole pixels. rad 1 takes the centre pixel and its four edge
  // neighbours, but not the diagonals, since 1 + 1 = 2 > 1.
  auto inReach = [&](LONG qx, LONG qy) {
    long long dx = (long long)qx - x, dy = (long long)qy - y;
    return dx * dx + dy * dy <= (long long)rad * rad;
  };
  // The nearest depth at which a shown mesh covers a pixel within reach: its triangles, or its points when it
  // has no polygons (lines, point objects).
  auto measure = [&](const PointObject* mesh, const Matrix& mg, Real& depth) {
    // For each triangle this tests every pixel of the (2·rad+1)² square around (x, y), so the work
    // grows with both the triangle count and rad².
    if (mesh->IsInstanceOf(Opolygon) && static_cast<const PolygonObject*>(mesh)->GetPolygonCount() > 0)
    {
      std::vector<ScreenTriangle> triangles;
      ProjectTriangles(static_cast<const PolygonObject*>(mesh), mg, view, 0, triangles);
      for (const ScreenTriangle& t : triangles)
        for (LONG qy = y - rad; qy <= y + rad; ++qy)
          for (LONG qx = x - rad; qx <= x + rad; ++qx)
            if (inReach(qx, qy) && Covers(t, qx + 0.5, qy + 0.5))
              depth = std::min(depth, DepthAt(t, qx + 0.5, qy + 0.5, !view.Parallel()));
      return;
    }
    // A point counts by the pixel that holds it, so with rad 0 it must lie in pixel (x, y) itself.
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
    // No pixel within reach was covered, so this shown mesh adds no hit.
    if (depth == kNoDepth)
      return;
    // Several shown results can share one owner. Each owner keeps a single hit holding its
    // smallest depth.
    for (Hit& h : hits)
      if (h.op == shown.owner)
      {
        h.depth = std::min(h.depth, depth);
        return;
      }
    hits.push_back(Hit{shown.owner, depth});
  });
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.depth < b.depth; });
  for (const Hit& h : hits)
    list->Append(h.op);
  // Returns TRUE even when nothing is hit. Hits are appended to list, which is never cleared here.
  return TRUE;
}
