// Picking and snapping in a view: nearest points against a brute-force search with the documented ties, only
// visible points against hand-placed occluders, deform caches, objects under a pixel, vertex snapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "host_polygons.h"
#include "api.h"
#include "api_snapping.h"
#include "api_viewportselect.h"
#include "meshes.h"
#include "host_nodes.h"

namespace
{
const LONG kSide = 200;

struct PickScene
{
  BaseDocument* doc = BaseDocument::Alloc();
  BaseDraw bd;
  std::vector<PolygonObject*> objects;

  PickScene() { bd.SetFrame(kSide, kSide); }
  ~PickScene() { BaseDocument::Free(doc); }

  PolygonObject* Add(const meshtest::Mesh& m, const Vector& offset)
  {
    PolygonObject* op = meshtest::MakeObject(m).release();
    Matrix ml;
    ml.off = offset;
    op->SetMl(ml);
    doc->InsertObject(op, nullptr, objects.empty() ? nullptr : objects.back());
    objects.push_back(op);
    return op;
  }
  AtomArray* List() const
  {
    AtomArray* list = AtomArray::Alloc();
    for (PolygonObject* op : objects)
      list->Append(op);
    return list;
  }
};

// A parallel camera at z = -10 looking along +z, 20 pixels per unit: (x, y, z) shows at (100 + 20 x, 100 - 20 y).
void Parallel(BaseDraw& bd)
{
  Matrix camera;
  camera.off = Vector(0.0, 0.0, -10.0);
  bd.SetCamera(camera, CAMERA_PARALLEL, 20.0);
}

struct Expected
{
  bool found = false;
  LONG object = -1, index = -1, px = 0, py = 0;
};

// Every listed point on screen within the radius (integer distance between pixels), ordered by distance, depth,
// object and index; projected through the view's own WS.
Expected BruteForceNearest(PickScene& s, BaseObject* only, LONG x, LONG y, LONG radius)
{
  Expected best;
  std::tuple<long long, Real, LONG, LONG> bestKey;
  for (size_t k = 0; k < s.objects.size(); ++k)
  {
    PolygonObject* op = s.objects[k];
    if (only && op != only)
      continue;
    for (LONG i = 0; i < op->GetPointCount(); ++i)
    {
      Vector p = s.bd.WS(op->GetMg() * op->GetPointR()[i]);
      if (s.bd.GetProjection() == CAMERA_PERSPECTIVE && p.z <= 1e-3)
        continue;
      if (p.x < 0.0 || p.y < 0.0 || p.x >= kSide || p.y >= kSide)
        continue;
      LONG px = (LONG)std::floor(p.x), py = (LONG)std::floor(p.y);
      long long d = (long long)(px - x) * (px - x) + (long long)(py - y) * (py - y);
      if (d > (long long)radius * radius)
        continue;
      auto key = std::make_tuple(d, p.z, (LONG)k, i);
      if (!best.found || key < bestKey)
      {
        best = Expected{true, (LONG)k, i, px, py};
        bestKey = key;
      }
    }
  }
  return best;
}
} // namespace

TEST(Picking, TheNearestPointIsTheBruteForceAnswerWithDepthObjectAndIndexTies)
{
  for (LONG projection : {CAMERA_PARALLEL, CAMERA_PERSPECTIVE})
  {
    PickScene s;
    Matrix camera;
    camera.off = Vector(2.0, 2.0, -12.0);
    s.bd.SetCamera(camera, projection, projection == CAMERA_PARALLEL ? 25.0 : 300.0);
    s.Add(meshtest::Grid(6, 6, false, 0.2, 3), Vector(-1.0, -1.0, 0.0));
    // The same grid twice further back (a depth tie broken by depth) and once again at the same place (a tie
    // broken by object order); a dense grid with several points on one pixel (index ties).
    s.Add(meshtest::Grid(6, 6, false, 0.2, 3), Vector(-1.0, -1.0, 3.0));
    s.Add(meshtest::Grid(6, 6, false, 0.2, 3), Vector(-1.0, -1.0, 0.0));
    meshtest::Mesh dense = meshtest::Grid(40, 40, true, 0.0, 1);
    for (Vector& p : dense.points)
      p = p * 0.03;
    s.Add(dense, Vector(0.0, 0.0, 1.0));
    AtomArray* list = s.List();
    ViewportSelect* vs = ViewportSelect::Alloc();
    ASSERT_TRUE(vs->Init(kSide, kSide, &s.bd, list, VIEWPORTSELECT_POINTS, FALSE, DISPLAYEDITSTATE_DEFORM));
    LONG checked = 0;
    for (LONG radius : {0, 2, 7})
      for (BaseObject* only : {(BaseObject*)nullptr, (BaseObject*)s.objects[2]})
        for (LONG y = 0; y < kSide; y += 5)
          for (LONG x = 0; x < kSide; x += 5)
          {
            Expected e = BruteForceNearest(s, only, x, y, radius);
            LONG qx = x, qy = y;
            ViewportPixel* hit = vs->GetNearestPoint(only, qx, qy, radius);
            ASSERT_EQ(hit != nullptr, e.found) << x << ", " << y << " radius " << radius;
            if (!hit)
              continue;
            ++checked;
            ASSERT_EQ(hit->op, s.objects[(size_t)e.object]) << x << ", " << y << " radius " << radius;
            ASSERT_EQ(hit->i, e.index) << x << ", " << y << " radius " << radius;
            EXPECT_EQ(qx, e.px);
            EXPECT_EQ(qy, e.py);
          }
    EXPECT_GT(checked, 500) << checked;
    ViewportSelect::Free(vs);
    AtomArray::Free(list);
  }
}

TEST(Picking, OnlyVisiblePointsLeaveOutThoseBehindPolygons)
{
  PickScene s;
  Parallel(s.bd);
  PolygonObject* grid = s.Add(meshtest::Grid(4, 4, false, 0.0, 1), Vector(0.0, 0.0, 0.0));
  // A square in front of the grid covering x and y from 0.5 to 2.5: grid points (1..2, 1..2) lie behind it.
  meshtest::Mesh square;
  square.points = {Vector(0.5, 0.5, 0), Vector(2.5, 0.5, 0), Vector(2.5, 2.5, 0), Vector(0.5, 2.5, 0)};
  square.polygons = {CPolygon(0, 1, 2, 3)};
  PolygonObject* front = s.Add(square, Vector(0.0, 0.0, -1.0));
  AtomArray* list = s.List();
  for (Bool onlyVisible : {FALSE, TRUE})
  {
    ViewportSelect* vs = ViewportSelect::Alloc();
    ASSERT_TRUE(vs->Init(kSide, kSide, &s.bd, list, VIEWPORTSELECT_POINTS, onlyVisible, 0));
    for (LONG j = 0; j <= 4; ++j)
      for (LONG i = 0; i <= 4; ++i)
      {
        LONG x = 100 + 20 * i, y = 100 - 20 * j;
        ViewportPixel* hit = vs->GetNearestPoint(grid, x, y, 0);
        bool behind = i >= 1 && i <= 2 && j >= 1 && j <= 2;
        EXPECT_EQ(hit != nullptr, !(onlyVisible && behind)) << i << ", " << j << " only visible " << onlyVisible;
        if (hit)
        {
          EXPECT_EQ(hit->i, j * 5 + i);
        }
      }
    for (LONG corner = 0; corner < 4; ++corner)
    {
      Vector p = s.bd.WS(front->GetMg() * square.points[(size_t)corner]);
      LONG x = (LONG)std::floor(p.x), y = (LONG)std::floor(p.y);
      ViewportPixel* hit = vs->GetNearestPoint(front, x, y, 0);
      ASSERT_NE(hit, nullptr) << "corner " << corner;
      EXPECT_EQ(hit->i, corner);
    }
    ViewportSelect::Free(vs);
  }
  AtomArray::Free(list);
}

// A quadrangle concave at b, in front of two points: the one behind its notch stays visible, the one behind its
// body is hidden, since the picker splits it along b d, inside it, as it is drawn (a c runs across the notch). It
// lies within one tile of the depth test, in both windings.
TEST(Picking, OnlyVisiblePointsSeeThroughTheNotchOfAConcaveQuadrangle)
{
  for (bool reversed : {false, true})
  {
    PickScene s;
    Parallel(s.bd);
    meshtest::Mesh behind;
    behind.points = {Vector(0.0, -0.6, 0.0), Vector(0.0, 0.5, 0.0)};
    PolygonObject* points = s.Add(behind, Vector());
    meshtest::Mesh dart;
    dart.points = {Vector(1, -1, 0), Vector(0, 0, 0), Vector(-1, -1, 0), Vector(0, 1.5, 0)};
    dart.polygons = {reversed ? CPolygon(1, 0, 3, 2) : CPolygon(0, 1, 2, 3)};
    s.Add(dart, Vector(0.0, 0.0, -1.0));
    AtomArray* list = s.List();
    ViewportSelect* vs = ViewportSelect::Alloc();
    ASSERT_TRUE(vs->Init(kSide, kSide, &s.bd, list, VIEWPORTSELECT_POINTS, TRUE, 0));
    for (LONG i = 0; i < 2; ++i)
    {
      Vector p = s.bd.WS(behind.points[(size_t)i]);
      LONG x = (LONG)std::floor(p.x), y = (LONG)std::floor(p.y);
      ViewportPixel* hit = vs->GetNearestPoint(points, x, y, 0);
      EXPECT_EQ(hit != nullptr, i == 0) << "point " << i << (reversed ? ", reversed" : "");
    }
    ViewportSelect::Free(vs);
    AtomArray::Free(list);
  }
}

namespace
{
struct Triangle
{
  Vector s[3];
  LONG object;
  LONG corner[3];
};

Real EdgeFunction(const Vector& a, const Vector& b, Real x, Real y)
{
  return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// Every listed triangle (quads split a-b-c, a-c-d) with its corners projected through the view's own WS.
std::vector<Triangle> AllTriangles(PickScene& s)
{
  std::vector<Triangle> out;
  for (size_t k = 0; k < s.objects.size(); ++k)
  {
    PolygonObject* op = s.objects[k];
    for (LONG i = 0; i < op->GetPolygonCount(); ++i)
    {
      // Split as the host splits polygons everywhere (the grids' jitter makes a few quads concave).
      const CPolygon& c = op->GetPolygonR()[i];
      int corners[2][3];
      const int count = host::nodes::PolygonTriangles(op->GetPointR(), op->GetPointCount(), c, corners);
      for (int half = 0; half < count; ++half)
      {
        Triangle t{{},
                   (LONG)k,
                   {host::nodes::CornerPoint(c, corners[half][0]), host::nodes::CornerPoint(c, corners[half][1]),
                    host::nodes::CornerPoint(c, corners[half][2])}};
        bool front = true;
        for (int j = 0; j < 3; ++j)
        {
          t.s[j] = s.bd.WS(op->GetMg() * op->GetPointR()[t.corner[j]]);
          front = front && (s.bd.GetProjection() == CAMERA_PARALLEL || t.s[j].z > 1e-3);
        }
        if (front)
          out.push_back(t);
      }
    }
  }
  return out;
}

// The depth of a triangle's plane at (x, y), or nothing when (x, y) lies outside it (edges included).
bool DepthOn(const Triangle& t, Real x, Real y, bool perspective, Real& depth)
{
  Real area = EdgeFunction(t.s[0], t.s[1], t.s[2].x, t.s[2].y);
  if (area == 0.0)
    return false;
  Real w[3] = {EdgeFunction(t.s[1], t.s[2], x, y) / area, EdgeFunction(t.s[2], t.s[0], x, y) / area,
               EdgeFunction(t.s[0], t.s[1], x, y) / area};
  if (w[0] < 0.0 || w[1] < 0.0 || w[2] < 0.0)
    return false;
  depth = perspective ? 1.0 / (w[0] / t.s[0].z + w[1] / t.s[1].z + w[2] / t.s[2].z)
                      : w[0] * t.s[0].z + w[1] * t.s[1].z + w[2] * t.s[2].z;
  return true;
}

// One listed point on screen, projected through the view's own WS, and whether a depth test over every triangle
// keeps it.
struct ScreenPoint
{
  LONG object, index, px, py;
  Vector p;
  bool visible;
};

// Every point on screen, tested against every triangle: hidden when the nearest triangle under its pixel's centre
// (the first listed on equal depth) is not one of its own and lies in front of it at the point.
std::vector<ScreenPoint> BruteForceVisibility(PickScene& s)
{
  bool perspective = s.bd.GetProjection() == CAMERA_PERSPECTIVE;
  std::vector<Triangle> triangles = AllTriangles(s);
  std::vector<ScreenPoint> onScreen;
  Real nearest = 1e300, farthest = -1e300;
  for (size_t k = 0; k < s.objects.size(); ++k)
    for (LONG i = 0; i < s.objects[k]->GetPointCount(); ++i)
    {
      Vector p = s.bd.WS(s.objects[k]->GetMg() * s.objects[k]->GetPointR()[i]);
      if ((perspective && p.z <= 1e-3) || p.x < 0.0 || p.y < 0.0 || p.x >= kSide || p.y >= kSide)
        continue;
      onScreen.push_back(ScreenPoint{(LONG)k, i, (LONG)std::floor(p.x), (LONG)std::floor(p.y), p, true});
      nearest = std::min(nearest, p.z);
      farthest = std::max(farthest, p.z);
    }
  Real tolerance = 1e-4 * (farthest - nearest) + 1e-9;
  for (ScreenPoint& q : onScreen)
  {
    const Triangle* owner = nullptr;
    Real ownerDepth = 1e300, depth = 0.0;
    for (const Triangle& t : triangles)
      if (DepthOn(t, q.px + 0.5, q.py + 0.5, perspective, depth) && depth < ownerDepth)
      {
        owner = &t;
        ownerDepth = depth;
      }
    if (!owner || (owner->object == q.object &&
                   (owner->corner[0] == q.index || owner->corner[1] == q.index || owner->corner[2] == q.index)))
      continue;
    Real area = EdgeFunction(owner->s[0], owner->s[1], owner->s[2].x, owner->s[2].y);
    Real w[3] = {EdgeFunction(owner->s[1], owner->s[2], q.p.x, q.p.y) / area,
                 EdgeFunction(owner->s[2], owner->s[0], q.p.x, q.p.y) / area,
                 EdgeFunction(owner->s[0], owner->s[1], q.p.x, q.p.y) / area};
    Real inverse = w[0] / owner->s[0].z + w[1] / owner->s[1].z + w[2] / owner->s[2].z;
    Real at = perspective ? (inverse > 0.0 ? 1.0 / inverse : 1e300)
                          : w[0] * owner->s[0].z + w[1] * owner->s[1].z + w[2] * owner->s[2].z;
    q.visible = q.p.z <= at + tolerance;
  }
  return onScreen;
}

// Whether the picker lists the point on its pixel.
bool Listed(ViewportSelect* vs, const PickScene& s, const ScreenPoint& q)
{
  for (ViewportPixel* hit = vs->GetPixelInfoPoint(q.px, q.py); hit; hit = hit->next)
    if (hit->op == s.objects[(size_t)q.object] && hit->i == q.index)
      return true;
  return false;
}
} // namespace

// Every point on screen against the brute-force depth test, through the points listed on its pixel.
TEST(Picking, OnlyVisiblePointsAreThoseABruteForceDepthTestOverEveryTriangleKeeps)
{
  for (LONG projection : {CAMERA_PARALLEL, CAMERA_PERSPECTIVE})
  {
    PickScene s;
    // Turned about y, then tilted down about x, so that the fold hides some of both grids.
    Real cy = std::cos(0.4), sy = std::sin(0.4), cx = std::cos(0.5), sx = std::sin(0.5);
    Matrix camera(Vector(), Vector(cy, 0.0, -sy), Vector(sy * sx, cx, cy * sx), Vector(sy * cx, -sx, cy * cx));
    camera.off = Vector(3.0, 4.0, -9.0);
    s.bd.SetCamera(camera, projection, projection == CAMERA_PARALLEL ? 22.0 : 260.0);
    meshtest::Mesh folded = meshtest::Grid(12, 12, false, 0.3, 5);
    for (Vector& p : folded.points)
      p.z += std::sin(p.x * 1.3) * 1.5;
    s.Add(folded, Vector(-1.0, -1.0, 0.0));
    // A dense grid of triangles a pixel or two across, where the pixels a triangle is tested on matter.
    meshtest::Mesh dense = meshtest::Grid(48, 48, true, 0.3, 8);
    for (Vector& p : dense.points)
      p = Vector(p.x * 0.12, p.y * 0.12, p.z * 0.12 + std::cos(p.y * 0.5) * 0.8);
    s.Add(dense, Vector(0.5, 0.2, 0.3));
    AtomArray* list = s.List();
    ViewportSelect* vs = ViewportSelect::Alloc();
    ASSERT_TRUE(vs->Init(kSide, kSide, &s.bd, list, VIEWPORTSELECT_POINTS, TRUE, 0));
    LONG hidden = 0, shown = 0;
    for (const ScreenPoint& q : BruteForceVisibility(s))
    {
      ViewportPixel* hit = vs->GetPixelInfoPoint(q.px, q.py);
      bool picked = false;
      for (; hit; hit = hit->next)
        picked = picked || (hit->op == s.objects[(size_t)q.object] && hit->i == q.index);
      EXPECT_EQ(picked, q.visible) << "projection " << projection << " object " << q.object << " point " << q.index;
      (q.visible ? shown : hidden) += 1;
    }
    // Both answers occur, so the buffer is neither empty nor everything.
    EXPECT_GT(hidden, 20);
    EXPECT_GT(shown, 20);
    ViewportSelect::Free(vs);
    AtomArray::Free(list);
  }
}

// The picker tests a region of the view when a query first reaches it: answers along the regions' borders, points
// hidden by a triangle whose corners all lie in other regions and a quad across a border, in both query orders
// and with the depth test on and off, are those of a brute-force search over every point and triangle.
TEST(Picking, AnswersAtRegionBordersAndInAnyQueryOrderAreTheBruteForceAnswers)
{
  PickScene s;
  Parallel(s.bd);
  // A grid over the whole view, points about four pixels apart.
  meshtest::Mesh background = meshtest::Grid(50, 50, false, 0.2, 11);
  for (Vector& p : background.points)
    p = Vector(p.x * 0.2 - 5.0, p.y * 0.2 - 5.0, p.z * 0.2);
  s.Add(background, Vector());
  // A large triangle in front, its corners near three corners of the view, and a quad across a region border.
  meshtest::Mesh occluders;
  occluders.points = {Vector(-4.5, 4.5, -1.0),  Vector(4.5, 3.5, -1.0),   Vector(-3.0, -4.5, -1.0),
                      Vector(1.05, -1.0, -2.0), Vector(1.75, -1.0, -2.0), Vector(1.75, -1.8, -2.0),
                      Vector(1.05, -1.8, -2.0)};
  occluders.polygons = {CPolygon(0, 1, 2), CPolygon(3, 4, 5, 6)};
  s.Add(occluders, Vector());
  std::vector<ScreenPoint> points = BruteForceVisibility(s);
  const LONG borders[] = {0, 1, 31, 62, 63, 64, 65, 100, 127, 128, 129, 191, 192, 193, 199};
  AtomArray* list = s.List();
  LONG hidden = 0;
  for (const ScreenPoint& q : points)
    hidden += q.visible ? 0 : 1;
  EXPECT_GT(hidden, 100);
  for (Bool onlyVisible : {FALSE, TRUE})
    for (bool backwards : {false, true})
    {
      ViewportSelect* vs = ViewportSelect::Alloc();
      ASSERT_TRUE(vs->Init(kSide, kSide, &s.bd, list, VIEWPORTSELECT_POINTS, onlyVisible, 0));
      for (LONG step = 0; step < 15 * 15; ++step)
      {
        LONG at = backwards ? 15 * 15 - 1 - step : step;
        LONG x = borders[at % 15], y = borders[at / 15];
        for (LONG radius : {0, 3, 9})
        {
          const ScreenPoint* best = nullptr;
          std::tuple<long long, Real, LONG, LONG> bestKey;
          for (const ScreenPoint& q : points)
          {
            long long d = (long long)(q.px - x) * (q.px - x) + (long long)(q.py - y) * (q.py - y);
            auto key = std::make_tuple(d, q.p.z, q.object, q.index);
            if ((q.visible || !onlyVisible) && d <= (long long)radius * radius && (!best || key < bestKey))
            {
              best = &q;
              bestKey = key;
            }
          }
          LONG qx = x, qy = y;
          ViewportPixel* hit = vs->GetNearestPoint(nullptr, qx, qy, radius);
          ASSERT_EQ(hit != nullptr, best != nullptr) << x << ", " << y << " radius " << radius;
          if (hit)
          {
            EXPECT_EQ(hit->op, s.objects[(size_t)best->object]) << x << ", " << y << " radius " << radius;
            EXPECT_EQ(hit->i, best->index) << x << ", " << y << " radius " << radius;
          }
        }
        std::vector<std::tuple<Real, LONG, LONG>> expected, listed;
        for (const ScreenPoint& q : points)
          if ((q.visible || !onlyVisible) && q.px == x && q.py == y)
            expected.emplace_back(q.p.z, q.object, q.index);
        std::sort(expected.begin(), expected.end());
        for (ViewportPixel* hit = vs->GetPixelInfoPoint(x, y); hit; hit = hit->next)
          listed.emplace_back(hit->z, hit->op == s.objects[0] ? 0 : 1, hit->i);
        EXPECT_EQ(listed, expected) << x << ", " << y;
      }
      ViewportSelect::Free(vs);
    }
  AtomArray::Free(list);
  // Nothing listed: every query answers nothing, with the depth test on and off.
  AtomArray* none = AtomArray::Alloc();
  for (Bool onlyVisible : {FALSE, TRUE})
  {
    ViewportSelect* vs = ViewportSelect::Alloc();
    ASSERT_TRUE(vs->Init(kSide, kSide, &s.bd, none, VIEWPORTSELECT_POINTS, onlyVisible, 0));
    LONG x = 100, y = 100;
    EXPECT_EQ(vs->GetNearestPoint(nullptr, x, y, 9), nullptr);
    EXPECT_EQ(vs->GetPixelInfoPoint(x, y), nullptr);
    ViewportSelect::Free(vs);
  }
  AtomArray::Free(none);
}

// A mesh large enough to be indexed on several threads gives the brute-force answers: its points and polygons are
// cut into ranges, yet each pixel cell lists its points and each region its polygons in the listed order, so that
// of two triangles at equal depth under a pixel centre the first listed keeps it.
TEST(Picking, AMeshIndexedOnSeveralThreadsGivesTheBruteForceAnswersWithTheFirstListedTriangleKeepingTies)
{
  PickScene s;
  Matrix camera;
  camera.off = Vector(0.0, 0.0, -10.0);
  // 16 pixels per unit, so that the positions below are exact on screen: (x, y, z) shows at (100 + 16 x, 100 - 16 y)
  // at depth z + 10.
  const Real zoom = 16.0;
  s.bd.SetCamera(camera, CAMERA_PARALLEL, zoom);
  auto at = [&](Real px, Real py, Real depth) {
    return Vector((px - 100.0) / zoom, (100.0 - py) / zoom, depth - 10.0);
  };
  meshtest::Mesh m;
  // The first polygon, flat at depth 10 over the pixel centre (40.5, 40.5); the last, through that centre at depth
  // 10 as well, with its corner (40.75, 40.5) at depth 10.5: hidden when the first triangle keeps the pixel.
  m.points = {at(32.0, 32.0, 10.0),  at(64.0, 32.0, 10.0), at(32.0, 64.0, 10.0),
              at(40.75, 40.5, 10.5), at(40.25, 38.5, 9.5), at(40.25, 42.5, 9.5)};
  m.polygons.push_back(CPolygon(0, 1, 2));
  // Quads, one in fifty on screen at overlapping places and depths, the others off screen.
  const LONG kGroups = 16000;
  for (LONG g = 0; g < kGroups; ++g)
  {
    bool shown = g % 50 == 0;
    Real x = shown ? 100.0 + (Real)(g / 50 * 37 % 90) : -1000.0, y = shown ? 100.0 + (Real)(g / 50 * 53 % 90) : -1000.0;
    Real depth = 10.0 + (Real)(g / 50 * 7 % 5) * 0.1;
    LONG first = (LONG)m.points.size();
    for (const Vector& corner :
         {Vector(0.3, 0.2, 0.0), Vector(6.6, 1.1, 0.2), Vector(5.4, 7.3, 0.4), Vector(-1.2, 5.5, 0.1)})
      m.points.push_back(at(x + 3.0 * corner.x, y + 3.0 * corner.y, depth + corner.z));
    m.polygons.push_back(CPolygon(first, first + 1, first + 2, first + 3));
  }
  m.polygons.push_back(CPolygon(3, 4, 5));
  // The picker indexes 20,000 displayed points and more on several threads.
  ASSERT_GE(m.points.size(), 20000u);
  s.Add(m, Vector());
  AtomArray* list = s.List();
  ViewportSelect* vs = ViewportSelect::Alloc();
  ASSERT_TRUE(vs->Init(kSide, kSide, &s.bd, list, VIEWPORTSELECT_POINTS, TRUE, 0));
  LONG hidden = 0, shown = 0;
  for (const ScreenPoint& q : BruteForceVisibility(s))
  {
    EXPECT_EQ(Listed(vs, s, q), q.visible) << "point " << q.index;
    if (q.index == 3)
    {
      EXPECT_FALSE(q.visible); // the tie kept by the first triangle
    }
    (q.visible ? shown : hidden) += 1;
  }
  EXPECT_GT(hidden, 20);
  EXPECT_GT(shown, 200);
  ViewportSelect::Free(vs);
  AtomArray::Free(list);
}

TEST(Picking, PointsComeFromTheDeformCacheOnlyWhenItsCountsMatchAndTheViewShowsIt)
{
  PickScene s;
  Parallel(s.bd);
  PolygonObject* grid = s.Add(meshtest::Grid(2, 2, false, 0.0, 1), Vector(0.0, 0.0, 0.0));
  meshtest::Mesh moved = meshtest::Grid(2, 2, false, 0.0, 1);
  for (Vector& p : moved.points)
    p.x += 0.25; // 5 pixels right
  struct Case
  {
    bool sameCounts;
    LONG editState;
    bool deformedShown;
  } cases[] = {{true, DISPLAYEDITSTATE_DEFORM, true}, {false, DISPLAYEDITSTATE_DEFORM, false}, {true, 0, false}};
  for (const Case& c : cases)
  {
    meshtest::Mesh cache = moved;
    if (!c.sameCounts)
      cache.polygons.pop_back();
    host::ObjectAccess::SetDeformCache(grid, meshtest::MakeObject(cache).release());
    AtomArray* list = s.List();
    ViewportSelect* vs = ViewportSelect::Alloc();
    ASSERT_TRUE(vs->Init(kSide, kSide, &s.bd, list, VIEWPORTSELECT_POINTS, FALSE, c.editState));
    LONG x = 105, y = 100; // point 0 deformed
    ViewportPixel* atDeformed = vs->GetNearestPoint(nullptr, x, y, 0);
    x = 100;
    y = 100; // point 0 as modelled
    ViewportPixel* atModelled = vs->GetNearestPoint(nullptr, x, y, 0);
    EXPECT_EQ(atDeformed != nullptr, c.deformedShown);
    EXPECT_EQ(atModelled != nullptr, !c.deformedShown);
    ViewportSelect::Free(vs);
    AtomArray::Free(list);
  }
}

TEST(Picking, ObjectsUnderAPixelComeNearestFirstAndTiesInTreeOrder)
{
  PickScene s;
  Parallel(s.bd);
  meshtest::Mesh square;
  square.points = {Vector(-1, -1, 0), Vector(1, -1, 0), Vector(1, 1, 0), Vector(-1, 1, 0)};
  square.polygons = {CPolygon(0, 1, 2, 3)};
  PolygonObject* back = s.Add(square, Vector(0.0, 0.0, 2.0));
  PolygonObject* tieFirst = s.Add(square, Vector(0.5, 0.0, 0.0));
  PolygonObject* tieSecond = s.Add(square, Vector(-0.5, 0.0, 0.0));
  PolygonObject* front = s.Add(square, Vector(0.0, 0.0, -2.0));
  PolygonObject* aside = s.Add(square, Vector(4.0, 0.0, -5.0));
  AtomArray* list = AtomArray::Alloc();
  ASSERT_TRUE(ViewportSelect::PickObject(&s.bd, s.doc, 100, 100, 0, list));
  std::vector<Atom*> expected = {front, tieFirst, tieSecond, back};
  ASSERT_EQ(list->GetCount(), (LONG)expected.size());
  for (LONG i = 0; i < list->GetCount(); ++i)
    EXPECT_EQ(list->GetIndex(i), expected[(size_t)i]) << i;
  // The aside square starts at pixel 160: from pixel 153 a radius of 7 reaches it, one of 6 does not.
  list->Flush();
  ASSERT_TRUE(ViewportSelect::PickObject(&s.bd, s.doc, 153, 100, 6, list));
  EXPECT_EQ(list->GetCount(), 0);
  ASSERT_TRUE(ViewportSelect::PickObject(&s.bd, s.doc, 153, 100, 7, list));
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->GetIndex(0), aside);
  AtomArray::Free(list);
}

TEST(Snapping, TheOffsetReachesTheNearestShownVertexWithinTheRadiusWhenSwitchedOn)
{
  PickScene s;
  Parallel(s.bd);
  PolygonObject* grid = s.Add(meshtest::Grid(2, 2, false, 0.0, 1), Vector(0.0, 0.0, 0.0));
  PolygonObject* nearer = s.Add(meshtest::Grid(2, 2, false, 0.0, 1), Vector(0.0, 0.0, -1.0));
  SnapCore* snap = SnapCore::Alloc();
  ASSERT_TRUE(snap->Init(s.doc, &s.bd));
  SnapResult r;
  Vector p(1.3, 0.1, 0.0); // 6 pixels right of and 2 above point 1 at (1, 0)
  EXPECT_FALSE(IsSnapEnabled(s.doc));
  EXPECT_FALSE(snap->Snap(p, r));
  s.doc->GetDataInstance()->SetBool(SNAPSETTINGS_ENABLED, TRUE);
  ASSERT_TRUE(snap->Snap(p, r));
  // Both grids show point 1 at the same pixel: the nearer one wins.
  EXPECT_EQ(r.target, nearer);
  EXPECT_EQ(r.component, 1);
  EXPECT_NEAR(r.delta.x, -0.3, 1e-12);
  EXPECT_NEAR(r.delta.y, -0.1, 1e-12);
  EXPECT_NEAR(r.delta.z, -1.0, 1e-12);
  // The radius is inclusive: exactly 10 pixels snaps, 11 do not.
  Vector ten(1.5, 0.0, 0.0);
  EXPECT_TRUE(snap->Snap(ten, r));
  Vector beyond(1.25, 0.505, 0.0);
  EXPECT_FALSE(snap->Snap(beyond, r));
  s.doc->GetDataInstance()->SetLong(SNAPSETTINGS_RADIUS, 3);
  EXPECT_FALSE(snap->Snap(p, r));
  s.doc->GetDataInstance()->SetLong(SNAPSETTINGS_RADIUS, 10);
  // Excluded objects are not snapped to.
  AtomArray* exclude = AtomArray::Alloc();
  exclude->Append(nearer);
  ASSERT_TRUE(snap->Init(s.doc, &s.bd, exclude));
  ASSERT_TRUE(snap->Snap(p, r));
  EXPECT_EQ(r.target, grid);
  EXPECT_NEAR(r.delta.z, 0.0, 1e-12);
  AtomArray::Free(exclude);
  SnapCore::Free(snap);
}
