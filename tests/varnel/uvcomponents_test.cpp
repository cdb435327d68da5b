// UV components: islands against an independent union-find, vertex numbering and flags, quad splits, the report,
// write-back, component access, export and failed allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "api.h"
#include "ge_memory.h"
#include "meshes.h"
#include "uvcomponentsmesh.h"
#include "host_memory.h"

namespace mem = host::memory;

namespace
{
// Clears any armed allocation failure when the test leaves, even through a failed ASSERT.
struct FailureGuard
{
  ~FailureGuard() { mem::ClearFailures(); }
};

// Maps k to a corner: 0 gives a, 1 gives b, 2 gives c, and any other k gives d.
LONG CornerOf(const CPolygon& p, int k)
{
  return k == 0 ? p.a : (k == 1 ? p.b : (k == 2 ? p.c : p.d));
}

// A flat mesh with a UVW record per polygon.
struct Flat
{
  // The three vectors run in parallel: uvws[i] holds the UVWs of polygons[i], corner by corner.
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;
  std::vector<UVWStruct> uvws;

  // Takes both counts from the vector sizes. A null selection builds over every polygon, which is
  // how the random test compares it with an all-true oracle. Null marked and cut selections add no
  // marks or cuts.
  Bool Build(UVComponentsMesh* mesh, Bool innerFirst = FALSE, FlaggedSelection* report = nullptr,
             const BaseSelect* selection = nullptr, const BaseSelect* marked = nullptr,
             const BaseSelect* cut = nullptr) const
  {
    return BuildUVComponents(mesh, polygons.data(), points.data(), uvws.data(), selection, marked, cut,
                             (LONG)polygons.size(), (LONG)points.size(), innerFirst, report);
  }
};

// A w x h grid of unit quads whose UVs are the point positions / 10 (continuous everywhere).
Flat Grid(LONG w, LONG h)
{
  // Points are stored row by row, so point (x, y) has index y * (w + 1) + x. In a 2 x 2 grid that
  // gives 9 points, with point 4 at the centre.
  Flat f;
  for (LONG y = 0; y <= h; ++y)
    for (LONG x = 0; x <= w; ++x)
      f.points.push_back(Vector(x, y, 0));
  f.polygons = meshtest::GridQuads(w, h);
  for (const CPolygon& q : f.polygons)
  {
    // UVs come from the shared point positions, so both polygons on an edge agree exactly and the
    // whole grid is one island. w is 0.5 everywhere.
    auto uv = [&](LONG p) { return Vector(f.points[p].x / 10.0, f.points[p].y / 10.0, 0.5); };
    f.uvws.push_back(UVWStruct(uv(q.a), uv(q.b), uv(q.c), uv(q.d)));
  }
  return f;
}

// The caller owns the returned selection and usually wraps it in a SelectionPtr.
BaseSelect* NewSelection(std::initializer_list<LONG> indices)
{
  BaseSelect* bs = BaseSelect::Alloc();
  for (LONG i : indices)
    bs->Select(i);
  return bs;
}

struct SelectionDeleter
{
  void operator()(BaseSelect* bs) const { BaseSelect::Free(bs); }
};
using SelectionPtr = std::unique_ptr<BaseSelect, SelectionDeleter>;

// ---- independent oracle: union-find over polygons and corners across UV-matching shared edges ----

struct UnionFind
{
  // parent[i] == i marks a root. Find compresses paths as it climbs, and Join hangs the root of a
  // under the root of b.
  std::vector<int> parent;
  explicit UnionFind(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  int Find(int x) { return parent[x] == x ? x : parent[x] = Find(parent[x]); }
  void Join(int a, int b) { parent[Find(a)] = Find(b); }
};

// Returns the UVW stored for the corner of polygon that uses point, or a zero vector when point is
// not one of its corners.
Vector UVAtPoint(const Flat& f, LONG polygon, LONG point)
{
  const CPolygon& p = f.polygons[polygon];
  const UVWStruct& s = f.uvws[polygon];
  for (int k = 0; k < 4; ++k)
    if (CornerOf(p, k) == point)
      return k == 0 ? s.a : (k == 1 ? s.b : (k == 2 ? s.c : s.d));
  return Vector();
}

// Gives each corner a distinct slot, polygon * 4 + k, so corners can be joined in the union-find.
// Returns -1 when point is not a corner of the polygon.
int CornerSlot(const Flat& f, LONG polygon, LONG point)
{
  for (int k = 0; k < 4; ++k)
    if (CornerOf(f.polygons[polygon], k) == point)
      return (int)polygon * 4 + k;
  return -1;
}

struct Islands
{
  int components = 0;
  int vertices = 0;
};

// Islands of the selected polygons: polygons sharing an edge whose two ends carry the same UVs in both.
Islands OracleIslands(const Flat& f, const std::vector<bool>& selected)
{
  // Maps each undirected side, keyed as (smaller point, larger point), to the selected polygons
  // that use it. A polygon with c == d is a triangle with three sides, so its empty c-d side is
  // never entered.
  std::map<std::pair<LONG, LONG>, std::vector<LONG>> edges;
  for (LONG i = 0; i < (LONG)f.polygons.size(); ++i)
  {
    if (!selected[i])
      continue;
    const CPolygon& p = f.polygons[i];
    int sides = p.c == p.d ? 3 : 4;
    LONG corners[4] = {p.a, p.b, p.c, p.d};
    for (int k = 0; k < sides; ++k)
    {
      LONG x = corners[k], y = corners[(k + 1) % sides];
      edges[{std::min(x, y), std::max(x, y)}].push_back(i);
    }
  }
  UnionFind polys(f.polygons.size());
  UnionFind corners(f.polygons.size() * 4);
  for (auto& [key, users] : edges)
  {
    // Only a side used by exactly two selected polygons can join them. Border sides and sides
    // shared by three or more polygons never join anything.
    if (users.size() != 2)
      continue;
    LONG u = users[0], v = users[1];
    // The two polygons join only if the UVWs agree at both ends, with squared distance below
    // 1e-16. The comparison is per point, so the direction of each polygon's side does not matter,
    // and w takes part through LenSquare.
    bool match = LenSquare(UVAtPoint(f, u, key.first) - UVAtPoint(f, v, key.first)) < 1e-16 &&
                 LenSquare(UVAtPoint(f, u, key.second) - UVAtPoint(f, v, key.second)) < 1e-16;
    if (!match)
      continue;
    polys.Join(u, v);
    // Joining the corners at both ends means a point counts as one vertex across matching edges
    // and as separate vertices across a seam.
    corners.Join(CornerSlot(f, u, key.first), CornerSlot(f, v, key.first));
    corners.Join(CornerSlot(f, u, key.second), CornerSlot(f, v, key.second));
  }
  std::set<int> roots, cornerRoots;
  for (LONG i = 0; i < (LONG)f.polygons.size(); ++i)
  {
    if (!selected[i])
      continue;
    // Only selected polygons are counted. Unselected ones were never entered in the edge map, so
    // they stay apart.
    roots.insert(polys.Find(i));
    int n = f.polygons[i].c == f.polygons[i].d ? 3 : 4;
    for (int k = 0; k < n; ++k)
      cornerRoots.insert(corners.Find(i * 4 + k));
  }
  return {(int)roots.size(), (int)cornerRoots.size()};
}

// A closed fan of three triangles around point 0 (one inner vertex, three border vertices) in the given corner
// order, with UVs from the points.
Flat Fan(const std::vector<CPolygon>& polygons)
{
  Flat f;
  // Point 0 sits above the three rim points. Since its UV is x * 0.25 + 0.5, it maps to (0.5,
  // 0.5), which the export test later sees as (50, 50, 0).
  f.points = {Vector(0, 0, 1), Vector(1, 0, 0), Vector(-0.5, 0.8, 0), Vector(-0.5, -0.8, 0)};
  f.polygons = polygons;
  for (const CPolygon& p : f.polygons)
  {
    auto uv = [&](LONG i) { return Vector(f.points[i].x * 0.25 + 0.5, f.points[i].y * 0.25 + 0.5, 0); };
    f.uvws.push_back(UVWStruct(uv(p.a), uv(p.b), uv(p.c)));
  }
  return f;
}

// A jittered grid whose polygons carry one of a few UV charts, so seams run wherever the chart changes.
Flat RandomChartedGrid(std::mt19937& rng, bool triangles)
{
  // Builds a 7 by 6 grid from meshtest, split into triangles when asked and seeded from rng. Its
  // points and polygons are copied into the Flat.
  meshtest::Mesh m = meshtest::Grid(7, 6, triangles, 0.2, rng());
  Flat f;
  f.points = m.points;
  f.polygons = m.polygons;
  std::uniform_int_distribution<int> chart(0, 2);
  std::uniform_real_distribution<double> keep(0.0, 1.0);
  int current = chart(rng);
  for (const CPolygon& p : f.polygons)
  {
    // Each polygon switches to a freshly drawn chart with probability 0.35. Because each chart
    // shifts u by 20, neighbours on different charts disagree and a seam runs between them, while
    // neighbours on the same chart match exactly.
    if (keep(rng) < 0.35)
      current = chart(rng);
    auto uv = [&](LONG point) { return Vector(f.points[point].x + 20.0 * current, f.points[point].y, 0); };
    f.uvws.push_back(UVWStruct(uv(p.a), uv(p.b), uv(p.c), uv(p.d)));
  }
  return f;
}
} // namespace

TEST(UVComponents, IslandsMatchAnIndependentUnionFindOnRandomMeshesWithSeams)
{
  // A fixed seed makes every trial reproducible.
  std::mt19937 rng(24);
  for (int trial = 0; trial < 40; ++trial)
  {
    // The trial number picks the variant: odd trials use triangles, trials with trial % 4 of 2 or
    // 3 select about 70% of the polygons, and every third trial numbers inner vertices first. All
    // combinations get covered.
    Flat f = RandomChartedGrid(rng, trial % 2 == 1);
    std::vector<bool> selected(f.polygons.size(), true);
    SelectionPtr selection;
    if (trial % 4 >= 2)
    {
      selection.reset(BaseSelect::Alloc());
      std::bernoulli_distribution pick(0.7);
      for (size_t i = 0; i < f.polygons.size(); ++i)
      {
        selected[i] = pick(rng);
        if (selected[i])
          selection->Select((LONG)i);
      }
    }
    Islands expected = OracleIslands(f, selected);
    UVComponentsMesh mesh;
    // The inner-first numbering must not change the component or vertex counts.
    ASSERT_TRUE(f.Build(&mesh, trial % 3 == 0, nullptr, selection.get()));
    EXPECT_EQ(mesh.componentCount, expected.components) << "trial " << trial;
    EXPECT_EQ(mesh.vertexCount, expected.vertices) << "trial " << trial;

    // Every output triangle carries its source corners' points and UVs, and every selected polygon appears
    // as one triangle or two.
    std::map<LONG, int> pieces;
    for (LONG c = 0; c < mesh.componentCount; ++c)
    {
      UVComponent comp;
      ASSERT_TRUE(mesh.GetComponent(c, &comp));
      for (LONG t = 0; t < comp.polygonCount; ++t)
      {
        // polygonInfo packs the source polygon index and the quad-split code. The two masks take
        // them apart.
        LONG source = (LONG)(comp.polygonInfo[t] & kSourcePolygonMask);
        ++pieces[source];
        LONG corners[3] = {-1, -1, -1};
        // Gives the corner slots of the source polygon that this output triangle's three corners
        // came from.
        QuadSplitCorners(comp.polygonInfo[t] & kQuadSplitMask, corners);
        LONG local[3] = {comp.polygons[t].a, comp.polygons[t].b, comp.polygons[t].c};
        // Output triangles always repeat c in d.
        ASSERT_EQ(comp.polygons[t].c, comp.polygons[t].d);
        for (int k = 0; k < 3; ++k)
        {
          ASSERT_GE(local[k], 0);
          ASSERT_LT(local[k], comp.vertexCount);
          Vector uv = GetCornerVector(corners[k], f.uvws[source]);
          EXPECT_EQ(comp.uvs[local[k]].u, uv.x);
          EXPECT_EQ(comp.uvs[local[k]].v, uv.y);
          EXPECT_EQ(comp.points[local[k]], f.points[CornerOf(f.polygons[source], corners[k])]);
        }
      }
    }
    // Each selected quad must become exactly two triangles and each triangle exactly one.
    // Unselected polygons must not appear at all.
    for (size_t i = 0; i < f.polygons.size(); ++i)
      EXPECT_EQ(pieces[(LONG)i], selected[i] ? (f.polygons[i].IsTriangle() ? 1 : 2) : 0);
  }
}

TEST(UVComponents, PlaneOfFourQuadsNumbersItsCentreFirstWhenInnerFirst)
{
  // A 2 x 2 grid of matching quads is one island with 9 vertices and 8 triangles, each quad split
  // into two.
  Flat f = Grid(2, 2);
  UVComponentsMesh plain, inner;
  ASSERT_TRUE(f.Build(&plain, FALSE));
  ASSERT_TRUE(f.Build(&inner, TRUE));
  ASSERT_EQ(plain.componentCount, 1);
  EXPECT_EQ(plain.vertexCount, 9);
  EXPECT_EQ(plain.polygonCount, 8);
  // Offsets are cumulative, so component 0 spans triangles 0 to 7.
  EXPECT_EQ(plain.polygonOffsets[1], 8);

  // Vertex per point in each build; the centre (point 4) is the only inner vertex.
  std::map<LONG, LONG> plainIndex, innerIndex;
  for (LONG v = 0; v < 9; ++v)
  {
    // Vertex positions equal the grid points, so y * 3 + x recovers the point index of each
    // vertex.
    plainIndex[(LONG)(plain.points[v].y * 3 + plain.points[v].x)] = v;
    innerIndex[(LONG)(inner.points[v].y * 3 + inner.points[v].x)] = v;
  }
  // Inner-first numbering puts the centre at 0 with no flags set.
  EXPECT_EQ(innerIndex[4], 0);
  EXPECT_EQ(inner.vertexFlags[0], 0);
  std::vector<std::pair<LONG, LONG>> border; // (plain number, inner-first number)
  for (LONG point = 0; point < 9; ++point)
    if (point != 4)
      border.push_back({plainIndex[point], innerIndex[point]});
  // After sorting by the plain numbering, the border vertices are expected at 8, 7, ..., 1, the
  // reverse of their order in the plain build.
  std::sort(border.begin(), border.end());
  for (size_t i = 0; i < border.size(); ++i)
    EXPECT_EQ(border[i].second, 8 - (LONG)i) << "border vertex first numbered " << i;
  for (LONG v = 1; v < 9; ++v)
    EXPECT_EQ(inner.vertexFlags[v], kVertexBorder);
}

TEST(UVComponents, CutEdgesOnBothSidesSplitThePlane)
{
  Flat f = Grid(2, 2);
  // Quads 0 1 / 2 3: the middle vertical edges are side 1 of quads 0 and 2 and side 3 of quads 1 and 3.
  SelectionPtr cut(NewSelection({0 * 4 + 1, 1 * 4 + 3, 2 * 4 + 1, 3 * 4 + 3}));
  UVComponentsMesh mesh;
  ASSERT_TRUE(f.Build(&mesh, FALSE, nullptr, nullptr, nullptr, cut.get()));
  ASSERT_EQ(mesh.componentCount, 2);
  for (LONG c = 0; c < 2; ++c)
    EXPECT_EQ(mesh.vertexOffsets[c + 1] - mesh.vertexOffsets[c], 6);

  // Cut indices past 4 x polygon count are ignored.
  SelectionPtr wild(NewSelection({1000, 1 << 20}));
  ASSERT_TRUE(f.Build(&mesh, FALSE, nullptr, nullptr, nullptr, wild.get()));
  EXPECT_EQ(mesh.componentCount, 1);
}

// Two quads on the edge 1-4 (points 0 1 2 / 3 4 5): UVs match when u, v and w agree at each of its two points,
// whichever way the neighbour's side runs.
TEST(UVComponents, SharedEdgesJoinWhenTheirUVWsMatchPointByPoint)
{
  // Each row replaces the second quad and its UVWs. components is the island count expected.
  struct Case
  {
    const char* name;
    CPolygon second;
    Real secondW;
    bool swapSharedUVs;
    LONG components;
  } cases[] = {
    {"continuous", CPolygon(1, 2, 5, 4), 0.5, false, 1},
    {"w-only seam", CPolygon(1, 2, 5, 4), 0.75, false, 2},
    {"flipped winding: the side runs the same way", CPolygon(1, 4, 5, 2), 0.5, false, 1},
    {"flipped winding, UVs of its ends exchanged", CPolygon(1, 4, 5, 2), 0.5, true, 2},
  };
  for (const Case& c : cases)
  {
    Flat f = Grid(2, 1);
    f.polygons[1] = c.second;
    auto uvw = [&](LONG p) {
      // 5 - p swaps points 1 and 4, so each end of the shared edge carries the other end's UVW.
      LONG at = c.swapSharedUVs && (p == 1 || p == 4) ? 5 - p : p;
      // The first quad keeps w 0.5 from Grid, so a secondW of 0.75 makes a seam through w alone.
      return Vector(f.points[at].x / 10.0, f.points[at].y / 10.0, c.secondW);
    };
    f.uvws[1] = UVWStruct(uvw(c.second.a), uvw(c.second.b), uvw(c.second.c), uvw(c.second.d));
    UVComponentsMesh mesh;
    ASSERT_TRUE(f.Build(&mesh)) << c.name;
    EXPECT_EQ(mesh.componentCount, c.components) << c.name;
  }
}

TEST(UVComponents, MarkedEdgesFlagTheVerticesWhereTheirSideStarts)
{
  Flat f = Grid(2, 1);                            // points 0 1 2 / 3 4 5, quads (0 1 4 3) and (1 2 5 4)
  SelectionPtr marked(NewSelection({0 * 4 + 0})); // side a-b of quad 0 starts at point 0
  UVComponentsMesh mesh;
  ASSERT_TRUE(f.Build(&mesh, FALSE, nullptr, nullptr, marked.get()));
  for (LONG v = 0; v < mesh.vertexCount; ++v)
    EXPECT_EQ((mesh.vertexFlags[v] & kVertexMarkedEdge) != 0, mesh.points[v] == Vector(0, 0, 0)) << v;
}

TEST(UVComponents, ClosedCubeWithOneUVIsOneComponentWithoutBoundary)
{
  Flat f;
  // The bits of i give the x, y and z of each of the 8 cube corners.
  for (int i = 0; i < 8; ++i)
    f.points.push_back(Vector(i & 1, (i >> 1) & 1, (i >> 2) & 1));
  f.polygons = meshtest::CubeQuads();
  Vector same(0.5, 0.5, 0);
  // With the same UV at every corner, every edge matches, so the closed cube is one island with
  // one vertex per point. It has no border, and with nothing unselected it has no neighbours
  // either.
  f.uvws.assign(6, UVWStruct(same, same, same, same));
  FlaggedSelection report;
  ASSERT_TRUE(report.Init());
  UVComponentsMesh mesh;
  ASSERT_TRUE(f.Build(&mesh, FALSE, &report));
  EXPECT_EQ(mesh.componentCount, 1);
  EXPECT_EQ(mesh.vertexCount, 8);
  for (LONG v = 0; v < 8; ++v)
    EXPECT_EQ(mesh.vertexFlags[v] & (kVertexBorder | kVertexNeighboured), 0);
  EXPECT_TRUE(report.flags & kReportFewBoundaryVertices);
  EXPECT_EQ(report.polygons->GetCount(), 6);

  // A closed fan has exactly three boundary vertices: enough, nothing reported.
  report.Reset();
  UVComponentsMesh fan;
  ASSERT_TRUE(Fan({CPolygon(0, 1, 2), CPolygon(0, 2, 3), CPolygon(0, 3, 1)}).Build(&fan, FALSE, &report));
  EXPECT_EQ(report.flags, 0u);
  EXPECT_EQ(report.polygons->GetCount(), 0);
}

TEST(UVComponents, OneSelectedQuadStopsAtItsMatchingNeighbours)
{
  Flat f = Grid(3, 3);
  // The quad is surrounded by matching unselected quads, so its 4 vertices are flagged as
  // neighboured and none as border.
  SelectionPtr one(NewSelection({4})); // the middle quad
  UVComponentsMesh mesh;
  ASSERT_TRUE(f.Build(&mesh, FALSE, nullptr, one.get()));
  ASSERT_EQ(mesh.componentCount, 1);
  ASSERT_EQ(mesh.vertexCount, 4);
  for (LONG v = 0; v < 4; ++v)
    EXPECT_EQ(mesh.vertexFlags[v], kVertexNeighboured);
}

TEST(UVComponents, ReportStopsAtInvalidPolygonsAndEdgesOfThreePolygons)
{
  Flat bad = Grid(2, 1);
  // Adds point 6 and a third polygon that repeats point 3, which is reported as invalid at polygon
  // index 2.
  bad.points.resize(7, Vector());
  bad.polygons.push_back(CPolygon(3, 3, 5, 6));
  bad.uvws.push_back(UVWStruct());
  FlaggedSelection report;
  ASSERT_TRUE(report.Init());
  UVComponentsMesh mesh;
  EXPECT_TRUE(bad.Build(&mesh, FALSE, &report));
  EXPECT_EQ(report.flags, (ULONG)kReportInvalidPolygon);
  EXPECT_TRUE(report.polygons->IsSelected(2));
  EXPECT_EQ(report.polygons->GetCount(), 1);
  // With flags in the report, the build returns TRUE but builds nothing and leaves the polygon
  // array null.
  EXPECT_EQ(mesh.componentCount, 0);
  EXPECT_EQ(mesh.polygons, nullptr);
  // Without a report the corners are still checked: no build over them.
  EXPECT_FALSE(bad.Build(&mesh, FALSE, nullptr));
  EXPECT_EQ(mesh.componentCount, 0);

  // A fin: three triangles on the edge 0-1.
  Flat fin;
  // Three triangles share the edge 0-1. Their UVs (x, y + z) agree at both points of that edge.
  fin.points = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, -1, 0), Vector(0, 0, 1)};
  fin.polygons = {CPolygon(0, 1, 2), CPolygon(1, 0, 3), CPolygon(0, 1, 4)};
  for (const CPolygon& p : fin.polygons)
  {
    auto uv = [&](LONG i) { return Vector(fin.points[i].x, fin.points[i].y + fin.points[i].z, 0); };
    fin.uvws.push_back(UVWStruct(uv(p.a), uv(p.b), uv(p.c)));
  }
  report.Reset();
  EXPECT_TRUE(fin.Build(&mesh, FALSE, &report));
  EXPECT_EQ(report.flags, (ULONG)kReportNonManifoldEdge);
  EXPECT_EQ(report.polygons->GetCount(), 3);
  EXPECT_EQ(mesh.componentCount, 0);
  // Without a report the fin still builds, and every corner has a vertex.
  ASSERT_TRUE(fin.Build(&mesh, FALSE, nullptr));
  EXPECT_EQ(mesh.polygonCount, 3);
  for (LONG t = 0; t < mesh.polygonCount; ++t)
  {
    UVComponent comp;
    for (LONG c = 0; c < mesh.componentCount; ++c)
    {
      // Finds the component whose offset range holds triangle t.
      if (mesh.polygonOffsets[c] <= t && t < mesh.polygonOffsets[c + 1])
      {
        ASSERT_TRUE(mesh.GetComponent(c, &comp));
      }
    }
    // The component's polygons point into the mesh array, so subtracting the two pointers gives
    // the triangle's first index in that component.
    LONG local = t - (LONG)(comp.polygons - mesh.polygons);
    for (LONG k = 0; k < 3; ++k)
    {
      EXPECT_GE(CornerOf(comp.polygons[local], (int)k), 0);
      EXPECT_LT(CornerOf(comp.polygons[local], (int)k), comp.vertexCount);
    }
  }
}

TEST(UVComponents, FlaggedSelectionAccumulatesUntilReset)
{
  Flat bad = Grid(1, 1);
  // Point 9 does not exist in a 4-point grid, so the quad is invalid.
  bad.polygons[0].b = 9;
  FlaggedSelection report;
  ASSERT_TRUE(report.Init());
  UVComponentsMesh mesh;
  EXPECT_TRUE(bad.Build(&mesh, FALSE, &report));
  Flat good = Grid(1, 1);
  // Flags stay in the report from one build to the next, so even a valid mesh is stopped until
  // Reset.
  EXPECT_TRUE(good.Build(&mesh, FALSE, &report)); // earlier flags still stop it
  EXPECT_EQ(mesh.componentCount, 0);
  report.Reset();
  EXPECT_TRUE(good.Build(&mesh, FALSE, &report));
  EXPECT_EQ(mesh.componentCount, 1);
  EXPECT_EQ(report.polygons->GetCount(), 0);
}

namespace
{
struct QuadCase
{
  const char* name;
  Vector a, b, c, d;
  ULONG firstCode;
};
} // namespace

TEST(UVComponents, QuadDiagonalFollowsAreaThenQuality)
{
  const QuadCase cases[] = {
    // Equal areas, equal qualities: ties go to b-d.
    {"flat square", Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0), kSplitBDFirst},
    // Concave at d: the split through d (b-d) has the smaller total area.
    {"concave at d", Vector(0, 0, 0), Vector(2, 0, 0), Vector(2, 2, 0), Vector(1.5, 0.5, 0), kSplitBDFirst},
    // Concave at a: a-c is the smaller one.
    {"concave at a", Vector(1.5, 1.5, 0), Vector(2, 0, 0), Vector(2, 2, 0), Vector(0, 2, 0), kSplitACFirst},
    // A kite that is planar (equal areas) but long along b-d: a-c gives better triangles.
    {"kite", Vector(0, 0, 0), Vector(1, -0.2, 0), Vector(2, 0, 0), Vector(1, 0.2, 0), kSplitBDFirst},
    {"kite across", Vector(0, 0, 0), Vector(0.2, -1, 0), Vector(0.4, 0, 0), Vector(0.2, 1, 0), kSplitACFirst},
    // Areas 0.7 % apart, inside the 1 % band: the quality products decide against the smaller area.
    {"band, a-c better", Vector(5, -1.5, 0.5), Vector(-0.5, -1, 1), Vector(5, 3, 1), Vector(4, 3, 0.5), kSplitACFirst},
    {"band, b-d better", Vector(2.5, 3, 0), Vector(4, -4.5, -0.5), Vector(-2.5, -4.5, 1), Vector(-3.5, -4.5, -1),
     kSplitBDFirst},
  };
  // With every neighbour at -1 and every edge byte at 0, no neighbour rule applies and only area
  // and quality decide.
  PolyInfo open{{-1, -1, -1, -1}, {-1, -1, -1, -1}};
  UCHAR bytes[4] = {0, 0, 0, 0};
  for (const QuadCase& q : cases)
  {
    Vector points[4] = {q.a, q.b, q.c, q.d};
    CPolygon first, second;
    ULONG firstCode = 0, secondCode = 0;
    // TRUE means an acceptable split was found. A b-d split gives (a, b, d) and (b, c, d), an a-c
    // split gives (a, b, c) and (c, d, a), each with its third corner repeated.
    EXPECT_TRUE(ChooseQuadDiagonal(0, 1, 2, 3, &open, points, bytes, &first, &second, &firstCode, &secondCode));
    EXPECT_EQ(firstCode, q.firstCode) << q.name;
    if (q.firstCode == kSplitBDFirst)
    {
      EXPECT_EQ(first, CPolygon(0, 1, 3, 3)) << q.name;
      EXPECT_EQ(second, CPolygon(1, 2, 3, 3)) << q.name;
      EXPECT_EQ(secondCode, (ULONG)kSplitBDSecond);
    }
    else
    {
      EXPECT_EQ(first, CPolygon(0, 1, 2, 2)) << q.name;
      EXPECT_EQ(second, CPolygon(2, 3, 0, 0)) << q.name;
      EXPECT_EQ(secondCode, (ULONG)kSplitACSecond);
    }
  }
}

TEST(UVComponents, QuadDiagonalAvoidsCuttingOffACornerBetweenTwoSidesOfOneNeighbour)
{
  Vector concave[4] = {Vector(1.5, 1.5, 0), Vector(2, 0, 0), Vector(2, 2, 0), Vector(0, 2, 0)}; // prefers a-c
  // The first four bytes describe sides 0 to 3; only bytes[1] is varied below.
  UCHAR bytes[8] = {0x80, 0x80, 0x80, 0x80, 0, 0, 0, 0};
  CPolygon first, second;
  ULONG firstCode = 0, secondCode = 0;
  // Sides 0 and 1 (meeting at b) both border polygon 7: a-c would cut b off.
  PolyInfo atB{{7, 7, -1, -1}, {0, 1, 2, 3}};
  EXPECT_TRUE(ChooseQuadDiagonal(0, 1, 2, 3, &atB, concave, bytes, &first, &second, &firstCode, &secondCode));
  EXPECT_EQ(firstCode, (ULONG)kSplitBDFirst);
  // The same neighbour across a border edge, or across an edge to an unselected polygon, does not count.
  for (UCHAR edge : {UCHAR(0x20), UCHAR(0x40)})
  {
    bytes[1] = edge;
    EXPECT_TRUE(ChooseQuadDiagonal(0, 1, 2, 3, &atB, concave, bytes, &first, &second, &firstCode, &secondCode));
    EXPECT_EQ(firstCode, (ULONG)kSplitACFirst) << int(edge);
  }
  // Both splits cut off such a corner: b-d, reported as no acceptable split.
  bytes[1] = 0x80;
  Vector square[4] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
  // Sides 0 and 1 meet at b and sides 1 and 2 meet at c, all bordering polygon 7. An a-c split
  // cuts b off and a b-d split cuts c off, so FALSE comes back with b-d as the fallback.
  PolyInfo atA{{7, 7, 7, 5}, {0, 1, 2, 3}}; // sides at b and at c border polygon 7
  EXPECT_FALSE(ChooseQuadDiagonal(0, 1, 2, 3, &atA, square, bytes, &first, &second, &firstCode, &secondCode));
  EXPECT_EQ(firstCode, (ULONG)kSplitBDFirst);
}

TEST(UVComponents, SplitQuadsKeepTheirIndexAndCodesStoredSecondFirst)
{
  Flat f;
  // A flat unit square followed by a triangle. Its split ties, so it goes to b-d.
  f.points = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0), Vector(2, 0, 0)};
  f.polygons = {CPolygon(0, 1, 2, 3), CPolygon(1, 4, 2)};
  for (const CPolygon& p : f.polygons)
  {
    auto uv = [&](LONG i) { return f.points[i]; };
    f.uvws.push_back(UVWStruct(uv(p.a), uv(p.b), uv(p.c), uv(p.d)));
  }
  UVComponentsMesh mesh;
  ASSERT_TRUE(f.Build(&mesh));
  ASSERT_EQ(mesh.polygonCount, 3);
  // Both triangles of quad 0 keep source index 0, and its second triangle is stored before its
  // first. The triangle that follows carries index 1 with no split code.
  EXPECT_EQ(mesh.polygonInfo[0], 0u | kSplitBDSecond);
  EXPECT_EQ(mesh.polygonInfo[1], 0u | kSplitBDFirst);
  EXPECT_EQ(mesh.polygonInfo[2], 1u);
}

TEST(UVComponents, SliverTrianglesAndDegenerateQuadsAreReportedButBuilt)
{
  Flat f;
  // The three corners are collinear, so the triangle has zero area. It is flagged as degenerate
  // and still built.
  f.points = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(0, 1, 0)};
  f.polygons = {CPolygon(0, 1, 2)};
  f.uvws.push_back(UVWStruct(Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0)));
  FlaggedSelection report;
  ASSERT_TRUE(report.Init());
  UVComponentsMesh mesh;
  ASSERT_TRUE(f.Build(&mesh, FALSE, &report));
  EXPECT_EQ(mesh.polygonCount, 1);
  EXPECT_TRUE(report.flags & kReportDegenerate);
}

TEST(UVComponents, WritingBackUnchangedUVsLeavesTheTagIdentical)
{
  std::mt19937 rng(7);
  Flat f = RandomChartedGrid(rng, false);
  for (UVWStruct& s : f.uvws)
  {
    // Giving each corner its own w shows that write-back leaves w alone.
    s.a.z = 0.25, s.b.z = 0.5, s.c.z = 0.75, s.d.z = 1.0; // w is never written
  }
  f.polygons.push_back(CPolygon(0, 1, 9)); // a triangle too
  f.uvws.push_back(UVWStruct(Vector(0, 0, 3), Vector(1, 0, 3), Vector(1, 1, 3)));
  PolygonObject* op = PolygonObject::Alloc((LONG)f.points.size(), (LONG)f.polygons.size());
  std::copy(f.points.begin(), f.points.end(), op->GetPointW());
  std::copy(f.polygons.begin(), f.polygons.end(), op->GetPolygonW());
  UVWTag* tag = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, (LONG)f.polygons.size()));
  for (LONG i = 0; i < (LONG)f.uvws.size(); ++i)
    tag->Set(i, f.uvws[i]);

  UVComponentsMesh mesh;
  // Builds from the object and its tag directly, with inner-first numbering and no report.
  ASSERT_TRUE(BuildUVComponentsFromTag(&mesh, op, tag, nullptr, nullptr, nullptr, TRUE, nullptr));
  ASSERT_GT(mesh.componentCount, 1);
  // Scramble the tag's u and v, then write every component back.
  for (LONG i = 0; i < tag->GetDataCount(); ++i)
  {
    UVWStruct s = tag->GetSlow(i);
    // Overwrites some of the u and v values in every record, leaving w as it is.
    s.a.x = s.b.y = s.c.x = s.d.y = -7;
    tag->Set(i, s);
  }
  for (LONG c = 0; c < mesh.componentCount; ++c)
  {
    UVComponent comp;
    ASSERT_TRUE(mesh.GetComponent(c, &comp));
    // Writing every component back restores the records exactly, so each corner is reached by some
    // component.
    ASSERT_TRUE(StoreComponentUVsInTag(comp, tag));
  }
  for (LONG i = 0; i < tag->GetDataCount(); ++i)
  {
    UVWStruct s = tag->GetSlow(i);
    EXPECT_EQ(s.a, f.uvws[i].a) << i;
    EXPECT_EQ(s.b, f.uvws[i].b) << i;
    EXPECT_EQ(s.c, f.uvws[i].c) << i;
    EXPECT_EQ(s.d, f.uvws[i].d) << i;
  }

  // The array form writes each corner of each quad exactly once: moved UVs arrive whole.
  std::vector<UVWStruct> moved(f.uvws.size(),
                               UVWStruct(Vector(-1, -1, 9), Vector(-1, -1, 9), Vector(-1, -1, 9), Vector(-1, -1, 9)));
  for (LONG c = 0; c < mesh.componentCount; ++c)
  {
    UVComponent comp;
    ASSERT_TRUE(mesh.GetComponent(c, &comp));
    for (LONG v = 0; v < comp.vertexCount; ++v)
      comp.uvs[v].u += 100.0;
    // Each vertex's u was raised once by 100, and w stays at the fill value 9, so only u and v are
    // stored.
    StoreComponentUVs(comp, moved.data());
  }
  for (size_t i = 0; i < moved.size(); ++i)
  {
    EXPECT_EQ(moved[i].a, Vector(f.uvws[i].a.x + 100.0, f.uvws[i].a.y, 9)) << i;
    EXPECT_EQ(moved[i].c, Vector(f.uvws[i].c.x + 100.0, f.uvws[i].c.y, 9)) << i;
    EXPECT_EQ(moved[i].d, Vector(f.uvws[i].d.x + 100.0, f.uvws[i].d.y, 9)) << i;
  }
  // A default component with a null tag is refused.
  EXPECT_FALSE(StoreComponentUVsInTag(UVComponent(), nullptr));
  // The polygon object is released through BaseObject::Free.
  BaseObject* owner = op;
  BaseObject::Free(owner);
}

TEST(UVComponents, ComponentAccessRefusesIndicesOutsideTheMesh)
{
  Flat f = Grid(2, 2);
  UVComponentsMesh mesh;
  ASSERT_TRUE(f.Build(&mesh));
  UVComponent view;
  // The sentinel 42 shows that a refused index leaves the view untouched.
  view.polygonCount = 42;
  EXPECT_FALSE(mesh.GetComponent(mesh.componentCount, &view));
  EXPECT_FALSE(mesh.GetComponent(-1, &view));
  EXPECT_EQ(view.polygonCount, 42);
  EXPECT_EQ(view.polygons, nullptr);
  ASSERT_TRUE(mesh.GetComponent(0, &view));
  EXPECT_EQ(view.polygonCount, 8);
  // The centre point is the single inner vertex of the 2 x 2 plane.
  EXPECT_EQ(CountInnerVertices(view), 1);
  // Free returns 0 and empties the mesh, after which even component 0 is refused.
  EXPECT_EQ(mesh.Free(), 0);
  EXPECT_EQ(mesh.componentCount, 0);
  EXPECT_FALSE(mesh.GetComponent(0, &view));
}

TEST(UVComponents, SelectedIndicesPastThePolygonsSizeNothing)
{
  // The steps ignore selected indices past the polygon count: they must not size the index map or the edge
  // tables either (2^29 selected indices would overflow the eight slots per polygon).
  BaseSelect* sel = BaseSelect::Alloc();
  sel->Select(1);
  sel->Select(5);
  sel->Select(9);
  UVIndexMaps maps;
  // Of 1, 5 and 9, only 1 is below the count of 3. order lists it, position maps polygon 1 to slot
  // 0, and unselected polygons get -1.
  ASSERT_TRUE(BuildIndexMaps(&maps, sel, 3));
  ASSERT_EQ(maps.order.count, 1);
  EXPECT_EQ(maps.order[0], 1);
  EXPECT_EQ(maps.position[1], 0);
  EXPECT_EQ(maps.position[0], -1);
  CPolygon triangle(0, 1, 2, 2);
  sel->SelectAll(0, 536870911);
  FlaggedSelection report;
  ASSERT_TRUE(report.Init());
  // The huge selection changes nothing: the edge check passes and leaves no flags.
  EXPECT_TRUE(CheckPolygonEdges(3, &triangle, 1, sel, &report));
  EXPECT_EQ(report.flags, 0u);
  BaseSelect::Free(sel);
}

TEST(UVComponents, QuadSplitCodesOwnEachCornerOnce)
{
  LONG corners[3] = {9, 9, 9};
  // This code leaves the corners unchanged; the split code kSplitACSecond gives the second a-c
  // triangle's corners 2, 3 and 0.
  QuadSplitCorners(0xA0000000, corners);
  EXPECT_EQ(corners[0], 9);
  QuadSplitCorners(kSplitACSecond, corners);
  EXPECT_EQ(std::vector<LONG>(corners, corners + 3), (std::vector<LONG>{2, 3, 0}));

  UVCoordinate uv[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  // The w values 1 to 4 mark each slot, so the checks see which corners are written and that w
  // survives.
  UVWStruct record(Vector(0, 0, 1), Vector(0, 0, 2), Vector(0, 0, 3), Vector(0, 0, 4));
  UVWStruct untouched = record;
  WriteTriangleUVs(uv[0], uv[1], uv[2], uv[3], 0xA0000000, &record);
  EXPECT_EQ(record.a, untouched.a);
  EXPECT_EQ(record.d, untouched.d);
  // The first b-d triangle (a, b, d) takes the three UVs into a, b and d, leaving c as it was. The
  // second, (b, c, d), then writes the second UV, (3, 4), into c.
  WriteTriangleUVs(uv[0], uv[1], uv[2], uv[3], kSplitBDFirst, &record);
  EXPECT_EQ(record.a, Vector(1, 2, 1));
  EXPECT_EQ(record.b, Vector(3, 4, 2));
  EXPECT_EQ(record.c, Vector(0, 0, 3));
  EXPECT_EQ(record.d, Vector(5, 6, 4));
  WriteTriangleUVs(uv[0], uv[1], uv[2], uv[3], kSplitBDSecond, &record);
  EXPECT_EQ(record.c, Vector(3, 4, 3));
}

TEST(UVComponents, BoundsAndSelections)
{
  UVCoordinate uvs[2] = {{0.25, 0.5}, {0.75, 0.125}};
  UVComponent comp;
  comp.uvs = uvs;
  comp.vertexCount = 2;
  // The bounds are the minimum and maximum of u and v over the component's vertices.
  UVBounds b = GetUVBounds(comp);
  EXPECT_EQ(b.minU, 0.25);
  EXPECT_EQ(b.minV, 0.125);
  EXPECT_EQ(b.maxU, 0.75);
  EXPECT_EQ(b.maxV, 0.5);
  comp.vertexCount = 0;
  // With no vertices, minU keeps its starting value.
  EXPECT_EQ(GetUVBounds(comp).minU, 9.000000202358129e18);

  SelectionPtr a(NewSelection({1, 2, 3})), same(NewSelection({1, 2, 3})), longer(NewSelection({1, 2, 3, 4})),
    more(NewSelection({1, 2, 3, 7}));
  EXPECT_TRUE(SelectionsEqual(a.get(), same.get()));
  // longer differs in count and more in one index, so both compare unequal.
  EXPECT_FALSE(SelectionsEqual(a.get(), longer.get()));
  EXPECT_FALSE(SelectionsEqual(a.get(), more.get()));

  // Split bits are masked off, so source polygon 5 is selected once despite its two triangles.
  ULONG info[3] = {5, 5 | kSplitBDSecond, 2};
  comp.polygonInfo = info;
  comp.polygonCount = 3;
  SelectionPtr picked(BaseSelect::Alloc());
  SelectComponentPolygons(comp, picked.get());
  SelectionPtr expected(NewSelection({2, 5}));
  EXPECT_TRUE(SelectionsEqual(picked.get(), expected.get()));
}

TEST(UVComponents, ExportMakesOneFlatObjectPerComponent)
{
  // Inner-first numbering gives point 0, the fan's only inner vertex, the number 0.
  Flat f = Fan({CPolygon(0, 1, 2), CPolygon(0, 2, 3), CPolygon(0, 3, 1)});
  UVComponentsMesh mesh;
  ASSERT_TRUE(f.Build(&mesh, TRUE));
  ASSERT_EQ(mesh.componentCount, 1);
  ASSERT_EQ(mesh.vertexCount, 4);

  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* source = BaseObject::Alloc(Onull);
  source->SetName(String("fan"));
  ExportComponentsAsObjects(mesh, doc, source);
  PolygonObject* op = static_cast<PolygonObject*>(doc->GetFirstObject());
  ASSERT_NE(op, nullptr);
  // The object is named after the source object, followed by "-comp" and the component index.
  EXPECT_EQ(op->GetName(), String("fan-comp0"));
  EXPECT_EQ(op->GetNext(), nullptr);
  ASSERT_EQ(op->GetPointCount(), 4);
  EXPECT_EQ(op->GetPolygonCount(), 3);
  for (LONG j = 0; j < 4; ++j)
    EXPECT_EQ(op->GetPointR()[j], Vector(mesh.uvs[j].u * 100, mesh.uvs[j].v * 100, 0));
  EXPECT_EQ(op->GetPointR()[0], Vector(50, 50, 0));
  std::vector<std::string> names;
  for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
    if (t->GetType() == Tpointselection)
    {
      names.push_back(t->GetName().Std());
      BaseSelect* bs = static_cast<SelectionTag*>(t)->GetBaseSelect();
      if (t->GetName() == String("inner vertices"))
      {
        EXPECT_EQ(bs->GetCount(), 1);
        EXPECT_TRUE(bs->IsSelected(0));
      }
      if (t->GetName() == String("border vertices"))
      {
        EXPECT_EQ(bs->GetCount(), 3);
      }
    }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(
    names, (std::vector<std::string>{"border vertices", "inner vertices", "neighbored vertices", "selected vertices"}));

  // Not inner-first, numbered from a rim point: "inner vertices" still takes the vertices below the inner count,
  // here vertex 0, a border vertex.
  Flat rimFirst = Fan({CPolygon(1, 2, 0), CPolygon(2, 3, 0), CPolygon(3, 1, 0)});
  UVComponentsMesh plain;
  ASSERT_TRUE(rimFirst.Build(&plain, FALSE));
  ASSERT_EQ(plain.vertexCount, 4);
  ASSERT_EQ(plain.vertexFlags[0], kVertexBorder);
  BaseDocument* other = BaseDocument::Alloc();
  ExportComponentsAsObjects(plain, other, source);
  ASSERT_NE(other->GetFirstObject(), nullptr);
  for (BaseTag* t = other->GetFirstObject()->GetFirstTag(); t; t = t->GetNext())
    if (t->GetName() == String("inner vertices"))
    {
      BaseSelect* bs = static_cast<SelectionTag*>(t)->GetBaseSelect();
      EXPECT_EQ(bs->GetCount(), 1);
      EXPECT_TRUE(bs->IsSelected(0));
    }
  BaseDocument::Free(other);
  BaseObject::Free(source);
  BaseDocument::Free(doc);
}

TEST(UVComponents, FailedAllocationsLeakNothingAndReportFailure)
{
  FailureGuard guard;
  std::mt19937 rng(3);
  Flat f = RandomChartedGrid(rng, false);
  SelectionPtr cut(NewSelection({1, 6, 13}));
  SelectionPtr marked(NewSelection({2, 8}));
  SelectionPtr selection(BaseSelect::Alloc());
  selection->SelectAll(0, 30);
  bool succeeded = false;
  // Step n refuses the nth allocation. The loop stops at the first build that succeeds with no
  // refusal, that is, once n passes the number of allocations a build makes.
  for (VLONG n = 1; n < 400 && !succeeded; ++n)
  {
    // A fresh watch per step, with the report and mesh inside the inner block, so both are
    // destroyed before the leak check.
    mem::Watch watch;
    {
      FlaggedSelection report;
      ASSERT_TRUE(report.Init());
      UVComponentsMesh mesh;
      VLONG refusedBefore = mem::RefusedAllocations();
      mem::FailNthAllocation(n);
      Bool ok = f.Build(&mesh, TRUE, &report, selection.get(), marked.get(), cut.get());
      // Comparing refusal counts tells whether the armed failure was actually reached during this
      // build.
      bool refused = mem::RefusedAllocations() > refusedBefore;
      mem::ClearFailures();
      succeeded = ok && !refused;
      if (refused)
        EXPECT_FALSE(ok) << "failing allocation " << n;
      else
        EXPECT_GT(mesh.componentCount, 0);
    }
    EXPECT_EQ(watch.LeakedBlocks(), 0) << "failing allocation " << n;
  }
  EXPECT_TRUE(succeeded);

  // The export with failed allocations: what was made belongs to the document.
  UVComponentsMesh mesh;
  ASSERT_TRUE(f.Build(&mesh));
  // Each document is freed after the export, which must release everything the export made, even
  // when an allocation was refused midway.
  for (VLONG n = 1; n < 60; ++n)
  {
    mem::Watch watch;
    BaseDocument* doc = BaseDocument::Alloc();
    mem::FailNthAllocation(n);
    ExportComponentsAsObjects(mesh, doc, nullptr);
    mem::ClearFailures();
    BaseDocument::Free(doc);
    EXPECT_EQ(watch.LeakedBlocks(), 0) << "failing allocation " << n;
  }
}
