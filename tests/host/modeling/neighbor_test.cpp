// Neighbor: point lists, edge numbering, faces across sides, selections, odd meshes and failed allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "api_neighbor.h"
#include "meshes.h"
#include "ge_memory.h"
#include "host_memory.h"

namespace mem = host::memory;

namespace
{
// Clears injected allocation failures on scope exit, so an ASSERT that leaves the test early still
// leaves later allocations working.
struct FailureGuard
{
  ~FailureGuard() { mem::ClearFailures(); }
};

// Maps k 0..3 to a..d; for a triangle c equals d, so its side 2 (c to d) has equal ends and counts
// as no side.
LONG Corner(const CPolygon& p, int k)
{
  return k == 0 ? p.a : (k == 1 ? p.b : (k == 2 ? p.c : p.d));
}

// The adjacency worked out by brute force over every pair of polygons, following the documented order.
struct BruteAdjacency
{
  // For each point, the used polygons that touch it, in ascending polygon order and each at most
  // once.
  std::vector<std::vector<LONG>> pointPolys;
  // Per polygon and side: the polygon across that side and the side's edge number, both -1 where
  // there is none.
  std::vector<PolyInfo> info;
  LONG edgeCount = 0;

  // Works in quadratic time by comparing every pair of used polygons. `used` says which polygons
  // take part; unused ones keep all -1 entries.
  BruteAdjacency(LONG pcnt, const std::vector<CPolygon>& polys, const std::vector<bool>& used)
  {
    LONG vcnt = static_cast<LONG>(polys.size());
    pointPolys.assign(pcnt, {});
    for (LONG p = 0; p < pcnt; ++p)
      for (LONG v = 0; v < vcnt; ++v)
        if (used[v])
          for (int k = 0; k < 4; ++k)
            if (Corner(polys[v], k) == p)
            {
              pointPolys[p].push_back(v);
              // Stops at the first matching corner, so a polygon with a repeated corner, such as
              // (0, 1, 1, 2), lists point 1 only once.
              break;
            }
    info.resize(vcnt);
    std::map<std::pair<LONG, LONG>, LONG> edges;
    for (LONG v = 0; v < vcnt; ++v)
      for (int s = 0; s < 4; ++s)
      {
        // Both entries are set to -1 before the `used` check, so an unselected polygon reports no
        // face and no edge on every side.
        info[v].face[s] = -1;
        info[v].edge[s] = -1;
        if (!used[v])
          continue;
        // `(s + 1) & 3` wraps side 3 back to corner a. A triangle's side 2 runs from c to d, which
        // are equal, so it is skipped at the next check.
        LONG p = Corner(polys[v], s), q = Corner(polys[v], (s + 1) & 3);
        if (p == q)
          continue;
        // The key is unordered, so flipped neighbours walking the same side as (1, 2) and (2, 1)
        // share one edge.
        auto key = std::make_pair(std::min(p, q), std::max(p, q));
        auto it = edges.find(key);
        // Numbers edges in first-seen order, by polygon and then by side. For example, the cube's
        // polygon 0 takes edges 0..3 and polygon 1 takes 4..7.
        if (it == edges.end())
          it = edges.insert({key, edgeCount++}).first;
        info[v].edge[s] = it->second;
        // The face is the lowest-numbered other used polygon with this edge in either direction.
        // Where three polygons meet on one edge, each polygon gets only the first other one found.
        for (LONG u = 0; u < vcnt && info[v].face[s] < 0; ++u)
          if (u != v && used[u])
            for (int t = 0; t < 4; ++t)
            {
              LONG x = Corner(polys[u], t), y = Corner(polys[u], (t + 1) & 3);
              if (x != y && std::min(x, y) == key.first && std::max(x, y) == key.second)
              {
                info[v].face[s] = u;
                break;
              }
            }
      }
  }
};

// A null selection means every polygon is used; otherwise only the selected ones are. Selected
// indices past the polygon count are never read, because `used` is sized by the polygon count.
void ExpectMatchesBruteForce(LONG pcnt, const std::vector<CPolygon>& polys, const BaseSelect* selection)
{
  std::vector<bool> used(polys.size(), selection == nullptr);
  if (selection)
    for (size_t v = 0; v < polys.size(); ++v)
      used[v] = selection->IsSelected(static_cast<LONG>(v));
  BruteAdjacency brute(pcnt, polys, used);

  Neighbor n;
  ASSERT_TRUE(n.Init(pcnt, polys.data(), static_cast<LONG>(polys.size()), selection));
  EXPECT_EQ(n.GetEdgeCount(), brute.edgeCount);
  for (LONG p = 0; p < pcnt; ++p)
  {
    LONG* list = nullptr;
    LONG count = -1;
    n.GetPointPolys(p, &list, &count);
    // The count is asserted before the list is read, so a short list is never indexed past its
    // end.
    ASSERT_EQ(count, static_cast<LONG>(brute.pointPolys[p].size())) << "point " << p;
    for (LONG i = 0; i < count; ++i)
      EXPECT_EQ(list[i], brute.pointPolys[p][i]) << "point " << p;
  }
  for (size_t v = 0; v < polys.size(); ++v)
  {
    const PolyInfo* info = n.GetPolyInfo(static_cast<LONG>(v));
    ASSERT_NE(info, nullptr);
    for (int s = 0; s < 4; ++s)
    {
      EXPECT_EQ(info->face[s], brute.info[v].face[s]) << "polygon " << v << " side " << s;
      EXPECT_EQ(info->edge[s], brute.info[v].edge[s]) << "polygon " << v << " side " << s;
    }
  }
}

std::vector<CPolygon> Cube()
{
  return meshtest::CubeQuads();
}
std::vector<CPolygon> Grid(LONG w, LONG h)
{
  return meshtest::GridQuads(w, h);
}
} // namespace

TEST(Neighbor, CubeIsClosedWithTwelveEdges)
{
  std::vector<CPolygon> cube = Cube();
  Neighbor n;
  ASSERT_TRUE(n.Init(8, cube.data(), 6, nullptr));
  EXPECT_EQ(n.GetEdgeCount(), 12);
  for (LONG v = 0; v < 6; ++v)
    for (int s = 0; s < 4; ++s)
      EXPECT_GE(n.GetPolyInfo(v)->face[s], 0);
  // First-seen numbering: the bottom face gets edges 0..3, the top face 4..7.
  const PolyInfo* bottom = n.GetPolyInfo(0);
  EXPECT_EQ(bottom->edge[0], 0);
  EXPECT_EQ(bottom->edge[3], 3);
  EXPECT_EQ(n.GetPolyInfo(1)->edge[0], 4);
  EXPECT_EQ(bottom->face[0], 2); // side 0-1 is shared with polygon 2
  EXPECT_EQ(n.GetNeighbor(1, 0, 0), 2);
  EXPECT_EQ(n.GetNeighbor(0, 2, 0), -1); // not a side
  LONG* list;
  LONG count;
  n.GetPointPolys(0, &list, &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 2);
  EXPECT_EQ(list[2], 5);
  ExpectMatchesBruteForce(8, cube, nullptr);
}

TEST(Neighbor, MeshesAgreeWithBruteForce)
{
  struct Case
  {
    const char* name;
    LONG pcnt;
    std::vector<CPolygon> polys;
  };
  std::vector<Case> cases = {
    {"grid", 20, Grid(4, 3)},
    {"triangle fan",
     6,
     {CPolygon(0, 1, 2), CPolygon(0, 2, 3), CPolygon(0, 3, 4), CPolygon(0, 4, 5), CPolygon(0, 5, 1)}},
    {"mixed with open sides", 7, {CPolygon(0, 1, 4, 3), CPolygon(1, 2, 5), CPolygon(1, 5, 4), CPolygon(3, 4, 6)}},
    {"three polygons on one edge", 6, {CPolygon(0, 1, 2), CPolygon(1, 0, 3), CPolygon(0, 1, 4, 5)}},
    {"repeated corner", 5, {CPolygon(0, 1, 1, 2), CPolygon(2, 1, 3), CPolygon(0, 0, 0, 0)}},
    {"flipped neighbours", 6, {CPolygon(0, 1, 2, 3), CPolygon(1, 4, 5, 2), CPolygon(2, 5, 4, 1)}},
    {"unused points", 12, {CPolygon(7, 3, 10), CPolygon(3, 7, 1)}},
  };
  // A fixed seed keeps the random cases the same on every run. With only 12 points, repeated
  // corners and shared sides are common, and about one polygon in three is a triangle (`g() % 3`
  // is 0).
  std::mt19937 g(9);
  for (int r = 0; r < 20; ++r)
  {
    Case c{"random", 12, {}};
    std::uniform_int_distribution<LONG> point(0, 11);
    for (int i = 0; i < 25; ++i)
      c.polys.push_back(g() % 3 ? CPolygon(point(g), point(g), point(g), point(g))
                                : CPolygon(point(g), point(g), point(g)));
    cases.push_back(c);
  }
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    ExpectMatchesBruteForce(c.pcnt, c.polys, nullptr);
  }
}

TEST(Neighbor, SelectionRestrictsTheAdjacency)
{
  std::vector<CPolygon> grid = Grid(4, 4);
  BaseSelect* sel = BaseSelect::Alloc();
  ASSERT_NE(sel, nullptr);
  sel->SelectAll(0, 5);
  sel->Select(9);
  sel->Select(15);
  ExpectMatchesBruteForce(25, grid, sel);

  Neighbor n;
  ASSERT_TRUE(n.Init(25, grid.data(), 16, sel));
  const PolyInfo* unused = n.GetPolyInfo(6);
  ASSERT_NE(unused, nullptr);
  for (int s = 0; s < 4; ++s)
  {
    EXPECT_EQ(unused->face[s], -1);
    EXPECT_EQ(unused->edge[s], -1);
  }
  // In the 4 x 4 grid, polygon 5's right side borders polygon 6 and its side 2 borders polygon 9
  // (5 + 4).
  EXPECT_EQ(n.GetPolyInfo(5)->face[1], -1); // polygon 6 is across, but not selected
  EXPECT_EQ(n.GetPolyInfo(5)->face[2], 9);

  // A selection reaching past the polygons is clipped.
  sel->SelectAll(10, 40);
  ExpectMatchesBruteForce(25, grid, sel);
  BaseSelect::Free(sel);
}

TEST(Neighbor, EmptyAndDegenerateInput)
{
  Neighbor n;
  EXPECT_TRUE(n.Init(0, nullptr, 0, nullptr));
  EXPECT_EQ(n.GetEdgeCount(), 0);
  EXPECT_EQ(n.GetPolyInfo(0), nullptr);
  // `list` starts as a non-null dummy and `count` as 7, so the checks show that both are
  // overwritten for an empty result.
  LONG* list = reinterpret_cast<LONG*>(&n);
  LONG count = 7;
  n.GetPointPolys(0, &list, &count);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(count, 0);

  // Points but no polygons.
  EXPECT_TRUE(n.Init(5, nullptr, 0, nullptr));
  n.GetPointPolys(4, &list, &count);
  EXPECT_EQ(count, 0);

  // Refused: negative counts, missing polygons.
  EXPECT_FALSE(n.Init(-1, nullptr, 0, nullptr));
  // A positive polygon count with no polygon array is refused.
  EXPECT_FALSE(n.Init(3, nullptr, 2, nullptr));

  // Corners outside the points are not listed, and break nothing.
  std::vector<CPolygon> bad = {CPolygon(0, 1, 9), CPolygon(1, 0, 2)};
  EXPECT_TRUE(n.Init(3, bad.data(), 2, nullptr));
  n.GetPointPolys(1, &list, &count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(n.GetPolyInfo(0)->face[0], 1);
  n.GetPointPolys(9, &list, &count);
  EXPECT_EQ(count, 0);
  n.GetPointPolys(-1, &list, &count);
  EXPECT_EQ(count, 0);
}

TEST(Neighbor, AllocationFailuresAreReportedAndLeakNothing)
{
  FailureGuard guard;
  std::vector<CPolygon> cube = Cube();
  mem::Watch watch;
  {
    Neighbor n;
    // Counts the requests one successful Init makes; the loop then fails each of them in turn.
    VLONG before = mem::AllocationCount();
    ASSERT_TRUE(n.Init(8, cube.data(), 6, nullptr));
    VLONG requests = mem::AllocationCount() - before;
    ASSERT_GE(requests, 1);
    for (VLONG k = 1; k <= requests; ++k)
    {
      mem::FailNthAllocation(k);
      EXPECT_FALSE(n.Init(8, cube.data(), 6, nullptr)) << "failing request " << k;
      mem::ClearFailures();
      // After a failed Init the object reports empty, even though the earlier Init had succeeded.
      EXPECT_EQ(n.GetPolyInfo(0), nullptr);
      EXPECT_EQ(n.GetEdgeCount(), 0);
    }
    // A final successful Init shows the same object is usable again after the failures.
    ASSERT_TRUE(n.Init(8, cube.data(), 6, nullptr));
    EXPECT_EQ(n.GetEdgeCount(), 12);
  }
  // The watch outlives the inner block, so the Neighbor's destructor has run before leaks are
  // counted.
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}
