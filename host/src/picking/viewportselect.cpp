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

using host::services::Covers;
using host::services::CoverTest;
using host::services::DepthAt;
using host::services::DisplayedMesh;
using host::services::Projector;
using host::services::ProjectTriangles;
using host::services::ScreenTriangle;

namespace
{
const LONG kMaxSide = 8192;
const Real kNoDepth = 1e300;
// Pixel centres farther than this outside a triangle's bounds are never tested against it: far more than the
// rounding of the edge functions at screen scale, far less than the half pixel between centres and bounds.
const Real kBoundsMargin = 0.25;

// One triangle of a listed object: the object's position in the list and its three point indices.
struct TriangleRef
{
  LONG object;
  LONG corner[3];
};

// The screen positions of one listed object's displayed points, each projected once.
struct ProjectedMesh
{
  const PointObject* mesh = nullptr;
  Matrix mg;
  std::vector<Vector> screen;
};

// Room for count elements, with huge pages asked for before the first touch: a million points' records would
// otherwise take most of a build in page faults.
template <class Elements>
void ReserveUntouched(Elements& elements, size_t count)
{
  elements.reserve(count);
  host::memory::AdviseHugePages(elements.data(), elements.capacity() * sizeof(typename Elements::value_type));
}

ScreenTriangle OnScreen(const TriangleRef& ref, const std::vector<ProjectedMesh>& meshes)
{
  ScreenTriangle t;
  t.object = ref.object;
  const std::vector<Vector>& screen = meshes[(size_t)ref.object].screen;
  for (int k = 0; k < 3; ++k)
  {
    t.corner[k] = ref.corner[k];
    t.s[k] = screen[(size_t)ref.corner[k]];
  }
  return t;
}

// The first and last pixel index whose centre (index + 0.5) may lie within [lo, hi], clipped to 0..size - 1
// (first > last when none does). lo and hi are clamped first, so the conversions never overflow; a plain
// conversion with a correction instead of floor and ceil, since this runs for every triangle.
void CentresWithin(Real lo, Real hi, LONG size, LONG& first, LONG& last)
{
  Real from = std::max<Real>(lo - 0.5 - kBoundsMargin, -1.0), to = std::min<Real>(hi - 0.5 + kBoundsMargin, size);
  first = (LONG)from;
  if (first < from)
    ++first; // ceil
  last = (LONG)to;
  if (last > to)
    --last; // floor
  first = std::max<LONG>(first, 0);
  last = std::min<LONG>(last, size - 1);
}

// The nearest triangle under every pixel centre; on equal depth the triangle filled first keeps the pixel.
class DepthBuffer
{
public:
  bool Allocate(LONG w, LONG h)
  {
    w_ = w;
    h_ = h;
    try
    {
      ReserveUntouched(depth_, (size_t)w * (size_t)h);
      ReserveUntouched(owner_, (size_t)w * (size_t)h);
      depth_.assign((size_t)w * (size_t)h, kNoDepth);
      owner_.assign((size_t)w * (size_t)h, TriangleRef{-1, {-1, -1, -1}});
    }
    catch (const std::bad_alloc&)
    {
      host::memory::NoteRefusedAllocation();
      return false;
    }
    return true;
  }
  // Most triangles of a dense mesh cover no pixel centre: they are passed over before any other work.
  void Fill(const TriangleRef& ref, const std::vector<ProjectedMesh>& meshes, bool perspective)
  {
    const std::vector<Vector>& screen = meshes[(size_t)ref.object].screen;
    const Vector &a = screen[(size_t)ref.corner[0]], &b = screen[(size_t)ref.corner[1]],
                 &c = screen[(size_t)ref.corner[2]];
    Real minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    Real minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    if (!(maxX >= 0.0 && maxY >= 0.0 && minX < w_ && minY < h_))
      return;
    LONG x0, x1, y0, y1;
    CentresWithin(minX, maxX, w_, x0, x1);
    CentresWithin(minY, maxY, h_, y0, y1);
    if (x0 > x1 || y0 > y1)
      return;
    ScreenTriangle t = OnScreen(ref, meshes);
    CoverTest cover(t);
    if (cover.Empty())
      return;
    for (LONG y = y0; y <= y1; ++y)
      for (LONG x = x0; x <= x1; ++x)
      {
        Real cx = x + 0.5, cy = y + 0.5;
        if (!cover.Covers(cx, cy))
          continue;
        Real z = DepthAt(t, cx, cy, perspective);
        size_t at = (size_t)y * (size_t)w_ + (size_t)x;
        if (z < depth_[at])
        {
          depth_[at] = z;
          owner_[at] = ref;
        }
      }
  }
  const TriangleRef& Owner(LONG x, LONG y) const { return owner_[(size_t)y * (size_t)w_ + (size_t)x]; }

private:
  LONG w_ = 0, h_ = 0;
  std::vector<Real> depth_;
  std::vector<TriangleRef> owner_;
};

// Fills the buffer with the triangles of one listed mesh (quads split a-b-c, a-c-d), in polygon order; a
// triangle with a corner index out of range or behind a perspective camera is left out.
void FillTriangles(const PolygonObject* mesh, LONG object, const std::vector<ProjectedMesh>& meshes,
                   const Projector& view, DepthBuffer& buffer)
{
  const CPolygon* polys = mesh->GetPolygonR();
  const std::vector<Vector>& screen = meshes[(size_t)object].screen;
  LONG pcnt = (LONG)screen.size();
  for (LONG i = 0; i < mesh->GetPolygonCount(); ++i)
  {
    const CPolygon& c = polys[i];
    const LONG corners[2][3] = {{c.a, c.b, c.c}, {c.a, c.c, c.d}};
    for (int half = 0; half < (c.c == c.d ? 1 : 2); ++half)
    {
      TriangleRef ref{object, {corners[half][0], corners[half][1], corners[half][2]}};
      bool usable = true;
      for (int k = 0; k < 3 && usable; ++k)
        usable = ref.corner[k] >= 0 && ref.corner[k] < pcnt && view.InFront(screen[(size_t)ref.corner[k]].z);
      if (usable)
        buffer.Fill(ref, meshes, !view.Parallel());
    }
  }
}

// Leaves out the candidates hidden by the buffer's triangles: a point is hidden when the nearest triangle under
// its pixel is not one of its own and lies in front of it. A template only so that it can take the private
// candidate records.
template <class Candidates>
void KeepVisible(Candidates& candidates, const DepthBuffer& buffer, const std::vector<ProjectedMesh>& meshes,
                 const Projector& view, Real nearest, Real farthest)
{
  Real tolerance = 1e-4 * (farthest - nearest) + 1e-9;
  size_t kept = 0;
  for (size_t i = 0; i < candidates.size(); ++i)
  {
    const auto& c = candidates[i];
    const TriangleRef& owner = buffer.Owner(c.px, c.py);
    bool visible = owner.object < 0;
    if (!visible)
    {
      bool ownCorner = owner.object == c.object &&
                       (owner.corner[0] == c.index || owner.corner[1] == c.index || owner.corner[2] == c.index);
      visible = ownCorner || c.depth <= DepthAt(OnScreen(owner, meshes), c.sx, c.sy, !view.Parallel()) + tolerance;
    }
    if (visible)
      candidates[kept++] = c;
  }
  candidates.resize(kept);
}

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

Bool ViewportSelect::Init(LONG w, LONG h, BaseDraw* bd, BaseObject* op, LONG mode, Bool onlyvisible, LONG flags)
{
  std::vector<BaseObject*> objects;
  if (op)
    objects.push_back(op);
  return Prepare(w, h, bd, objects, mode, onlyvisible, flags);
}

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
  objects_.clear();
  candidates_.clear();
  results_.clear();
  if (!bd || mode != VIEWPORTSELECT_POINTS || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
    return FALSE;
  objects_ = objects;
  Projector view(*bd);
  std::vector<ProjectedMesh> meshes(objects_.size());
  Real nearest = kNoDepth, farthest = -kNoDepth;
  try
  {
    for (size_t k = 0; k < objects_.size(); ++k)
    {
      if (!objects_[k]->IsInstanceOf(Opoint))
        continue;
      ProjectedMesh& m = meshes[k];
      m.mesh = DisplayedMesh(static_cast<PointObject*>(objects_[k]), flags);
      m.mg = objects_[k]->GetMg();
      const Vector* p = m.mesh->GetPointR();
      LONG count = m.mesh->GetPointCount();
      ReserveUntouched(m.screen, (size_t)count);
      m.screen.resize((size_t)count);
      ReserveUntouched(candidates_, candidates_.size() + (size_t)count);
      for (LONG i = 0; i < count; ++i)
      {
        Vector s = m.screen[(size_t)i] = view.Project(m.mg * p[i]);
        if (!view.InFront(s.z) || !(s.x >= 0.0 && s.x < w && s.y >= 0.0 && s.y < h))
          continue;
        candidates_.push_back(Candidate{(LONG)k, i, (LONG)std::floor(s.x), (LONG)std::floor(s.y), s.x, s.y, s.z});
        nearest = std::min(nearest, s.z);
        farthest = std::max(farthest, s.z);
      }
    }
  }
  catch (const std::bad_alloc&)
  {
    candidates_.clear();
    return FALSE;
  }
  if (!onlyvisible || candidates_.empty())
    return TRUE;
  DepthBuffer buffer;
  if (!buffer.Allocate(w, h))
  {
    candidates_.clear();
    return FALSE;
  }
  for (size_t k = 0; k < meshes.size(); ++k)
    if (meshes[k].mesh && meshes[k].mesh->IsInstanceOf(Opolygon))
      FillTriangles(static_cast<const PolygonObject*>(meshes[k].mesh), (LONG)k, meshes, view, buffer);
  KeepVisible(candidates_, buffer, meshes, view, nearest, farthest);
  return TRUE;
}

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
  return &results_[0];
}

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
      for (const ScreenTriangle& t : triangles)
        for (LONG qy = y - rad; qy <= y + rad; ++qy)
          for (LONG qx = x - rad; qx <= x + rad; ++qx)
            if (inReach(qx, qy) && Covers(t, qx + 0.5, qy + 0.5))
              depth = std::min(depth, DepthAt(t, qx + 0.5, qy + 0.5, !view.Parallel()));
      return;
    }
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
    if (depth == kNoDepth)
      return;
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
  return TRUE;
}
