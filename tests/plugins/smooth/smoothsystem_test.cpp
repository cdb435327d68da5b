// Preparing the smoothing system: point roles, weight rings, compaction, edge numbering, quad splits and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "ge_memory.h"
#include "meshes.h"
#include "oracle.h"
#include "smoothsystem.h"
#include "host_memory.h"

using namespace meshtest;
namespace mem = host::memory;

namespace
{
// Copies the system's marks into a vector so that EXPECT_EQ can compare them directly with the
// oracle's marks and print both on a mismatch.
std::vector<LONG> Marks(const SmoothSystem& s)
{
  return std::vector<LONG>(s.marks.data, s.marks.data + s.marks.count);
}

// The oracle's roles for the same mesh, weights, border flag and ring count, with their marks
// widened to LONG so they compare equal element by element with Marks().
std::vector<LONG> OracleMarks(const Mesh& m, const std::vector<float>* weights, bool keepBorder, int rings)
{
  oracle::Roles roles = oracle::FindRoles(m, weights, keepBorder, rings);
  return std::vector<LONG>(roles.marks.begin(), roles.marks.end());
}

// A strip of cells quads in a row: points 0..cells along y = 0, cells + 1 .. along y = 1.
Mesh Strip(int cells)
{
  return Grid(cells, 1, false, 0.0, 1);
}
} // namespace

// Without weights, the roles come only from the border flag. Worked count: a 3 by 3 quad grid has
// 16 points, 12 on the rim and 4 inside, so keeping the border fixes 12. The 4 by 2 triangle grid
// has 15 points with 3 inside, which also gives 12.
TEST(SmoothPreparation, PointRolesWithoutWeights)
{
  struct Case
  {
    const char* name;
    Mesh mesh;
    bool keepBorder;
    int fixed;
  };
  Mesh withLonePoint = Grid(3, 3, false, 0.1, 2);
  withLonePoint.points.push_back(Vector(9, 9, 9)); // on no polygon
  const Case cases[] = {
    {"open grid keeps its rim", Grid(3, 3, false, 0.1, 2), true, 12},
    {"open grid all free", Grid(3, 3, false, 0.1, 2), false, 0},
    {"closed sphere has no border", Sphere(6, 8, 0.05, 3), true, 0},
    {"lone point stays outside", withLonePoint, true, 12},
    {"triangle grid keeps its rim", Grid(4, 2, true, 0.1, 4), true, 12},
  };
  for (const Case& c : cases)
  {
    ObjectPtr op = MakeObject(c.mesh);
    SmoothSystem s;
    // Preparation runs with no weights, no triangulation and two rings; only the border flag
    // differs between the cases.
    ASSERT_TRUE(PrepareSmoothSystem(&s, op.get(), nullptr, FALSE, c.keepBorder, 2)) << c.name;
    std::vector<LONG> marks = Marks(s);
    EXPECT_EQ(marks, OracleMarks(c.mesh, nullptr, c.keepBorder, 2)) << c.name;
    EXPECT_EQ(std::count(marks.begin(), marks.end(), SMOOTH_MARK_FIXED), c.fixed) << c.name;
    EXPECT_EQ(s.polygonCount, (LONG)c.mesh.polygons.size()) << c.name;
    // Comparing pointers shows that the system reads the object's own polygon array when nothing
    // has been compacted.
    EXPECT_EQ(s.polygons, op->GetPolygonR()) << c.name; // no compaction without weights or triangles
  }
}

// Point 40 of the 9-point-wide grid is row 4, column 4, an interior point; point 0 is a corner.
// Ring counts of 0 and -3 test clamping, and an empty heavy list leaves no point free.
TEST(SmoothPreparation, WeightsGrowRingsOfFixedPoints)
{
  Mesh m = Grid(8, 7, false, 0.1, 5);
  struct Case
  {
    std::vector<int> heavy; // points weighing 1; the rest 0
    int rings;
    bool keepBorder;
  };
  const Case cases[] = {
    {{40}, 1, false},        {{40}, 2, false}, {{40}, 3, true},   {{0}, 2, true},
    {{40, 41, 12}, 2, true}, {{40}, 0, false}, {{40}, -3, false}, {{}, 2, true},
  };
  for (const Case& c : cases)
  {
    std::vector<float> weights(m.points.size(), 0.0f);
    for (int i : c.heavy)
      weights[i] = 1.0f;
    ObjectPtr op = MakeObject(m);
    SmoothSystem s;
    ASSERT_TRUE(PrepareSmoothSystem(&s, op.get(), HostWeights(weights), FALSE, c.keepBorder, c.rings));
    EXPECT_EQ(Marks(s), OracleMarks(m, &weights, c.keepBorder, c.rings)) << "rings " << c.rings;
    // Any ring count below 1 is stored as 1.
    EXPECT_EQ(s.rings, c.rings < 1 ? 1 : c.rings);
    // The weights are kept one per point, whatever the ring count.
    EXPECT_EQ(s.weights.count, (LONG)m.points.size());
  }
}

TEST(SmoothPreparation, WeightThresholdComparesTheWidenedWeight)
{
  // The 32-bit weight is widened and compared with the 64-bit 0.001: the float nearest to 0.001 lies just
  // above it and frees its point; the float below it does not.
  Mesh m = Grid(2, 2, false, 0.0, 6);
  struct Case
  {
    float centre;
    bool frees;
  };
  const Case cases[] = {
    {0.001f, true}, {std::nextafter(0.001f, 0.0f), false}, {0.0f, false}, {-1.0f, false}, {0.5f, true},
  };
  for (const Case& c : cases)
  {
    // Every point except the centre gets the float just below 0.001, so only the centre can become
    // free. In the 2 by 2 grid of 9 points, the centre is point 4.
    std::vector<float> weights(m.points.size(), std::nextafter(0.001f, 0.0f));
    weights[4] = c.centre;
    ObjectPtr op = MakeObject(m);
    SmoothSystem s;
    ASSERT_TRUE(PrepareSmoothSystem(&s, op.get(), HostWeights(weights), FALSE, TRUE, 2));
    if (c.frees)
    {
      // When the centre is free it is the only unknown, numbered 0, and all four quads stay in use
      // because each one touches it.
      EXPECT_EQ(s.unknownCount, 1) << c.centre;
      EXPECT_EQ(s.marks.data[4], 0);
      EXPECT_EQ(s.polygonCount, 4);
    }
    else
    {
      // Nothing free: nothing is selected, no point becomes fixed, every polygon is compacted away.
      EXPECT_EQ(s.unknownCount, 0) << c.centre;
      EXPECT_EQ(Marks(s), std::vector<LONG>(m.points.size(), SMOOTH_MARK_OUTSIDE));
      EXPECT_EQ(s.polygonCount, 0);
      EXPECT_EQ(s.edgeCount, 0);
    }
  }
}

// The strip has 101 points per row, so 101 + x is the upper point of column x. Freeing columns
// 0..73 selects 74 of 100 polygons, which is below three quarters, so the polygons are compacted.
// Freeing columns 0..74 selects 75, exactly three quarters, so all 100 stay uncompacted.
TEST(SmoothPreparation, CompactionBelowThreeQuartersOfThePolygons)
{
  // 100 quads in a row; freeing the points of columns 0..k selects polygons 0..k with one ring.
  Mesh m = Strip(100);
  struct Case
  {
    int lastFreeColumn;
    LONG polygonsInUse;
  };
  const Case cases[] = {{73, 74}, {74, 100}, {10, 11}};
  for (const Case& c : cases)
  {
    std::vector<float> weights(m.points.size(), 0.0f);
    for (int x = 0; x <= c.lastFreeColumn; ++x)
      weights[x] = weights[101 + x] = 1.0f;
    ObjectPtr op = MakeObject(m);
    SmoothSystem s;
    ASSERT_TRUE(PrepareSmoothSystem(&s, op.get(), HostWeights(weights), FALSE, FALSE, 1));
    EXPECT_EQ(s.polygonCount, c.polygonsInUse) << c.lastFreeColumn;
    // The polygon pointer is the object's own array only when there was no compaction.
    EXPECT_EQ(s.polygons == op->GetPolygonR(), c.polygonsInUse == 100) << c.lastFreeColumn;
    // Polygons not selected take no edge.
    LONG sides = 0;
    for (LONG p = 0; p < s.polygonCount; ++p)
      for (int side = 0; side < 4; ++side)
        sides += s.polygonEdges.data[p].edge[side] >= 0;
    // Sides are counted rather than edges: each selected quad gives four sides, including sides
    // shared with its neighbour.
    EXPECT_EQ(sides, 4 * (c.lastFreeColumn + 1));
  }
}

TEST(SmoothPreparation, EdgesAreNumberedOnceAndOwnedByTheirFirstPolygon)
{
  struct Case
  {
    const char* name;
    Mesh mesh;
    Bool triangulate;
  };
  Mesh mixed;
  mixed.points = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0), Vector(2, 0, 0)};
  mixed.polygons = {CPolygon(1, 4, 2), CPolygon(0, 1, 2, 3)}; // the shared edge 1-2 belongs to the triangle
  Mesh collapsed;
  collapsed.points = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
  collapsed.polygons = {CPolygon(0, 0, 1, 2), CPolygon(0, 2, 3, 3)}; // side 0 of the first is a single point
  const Case cases[] = {
    {"quad grid", Grid(5, 4, false, 0.2, 7), FALSE},
    {"triangle grid", Grid(4, 3, true, 0.2, 8), FALSE},
    {"split quads", Grid(4, 3, false, 0.2, 9), TRUE},
    {"sphere", Sphere(5, 7, 0.1, 10), FALSE},
    {"triangle and quad", mixed, FALSE},
    {"collapsed side", collapsed, FALSE},
  };
  for (const Case& c : cases)
  {
    ObjectPtr op = MakeObject(c.mesh);
    SmoothSystem s;
    // No weights and no fixed border, so every polygon is in use and the walk below visits them
    // all.
    ASSERT_TRUE(PrepareSmoothSystem(&s, op.get(), nullptr, c.triangulate, FALSE, 1)) << c.name;
    // Walk the polygons in use in order: the first side to meet a pair owns a new index, later ones reuse it.
    std::map<oracle::Edge, LONG> seen;
    for (LONG p = 0; p < s.polygonCount; ++p)
    {
      const CPolygon& polygon = s.polygons[p];
      // Any side missing from the oracle's list, such as a collapsed side or a triangle's repeated
      // last corner, must have edge -1 and no owner.
      std::vector<int> sides = oracle::EdgeSides(polygon);
      for (int side = 0; side < 4; ++side)
      {
        const PolygonEdges& e = s.polygonEdges.data[p];
        if (std::find(sides.begin(), sides.end(), side) == sides.end())
        {
          EXPECT_EQ(e.edge[side], -1) << c.name << " polygon " << p << " side " << side;
          EXPECT_FALSE(IsOwnedSide(e, side));
          continue;
        }
        oracle::Edge key = oracle::KeyOf(oracle::Corner(polygon, side), oracle::Corner(polygon, side + 1));
        auto found = seen.find(key);
        if (found == seen.end())
        {
          // A first meeting takes the next index, which is the number of distinct pairs seen so
          // far. This keeps the numbering dense from 0 in polygon order.
          EXPECT_EQ(e.edge[side], (LONG)seen.size()) << c.name;
          EXPECT_TRUE(IsOwnedSide(e, side)) << c.name;
          seen[key] = e.edge[side];
        }
        else
        {
          EXPECT_EQ(e.edge[side], found->second) << c.name;
          EXPECT_FALSE(IsOwnedSide(e, side)) << c.name;
        }
      }
    }
    // The edge count must equal the number of distinct corner pairs, so no edge is counted twice.
    EXPECT_EQ(s.edgeCount, (LONG)seen.size()) << c.name;
  }
}

TEST(SmoothPreparation, TrianglesSplitQuadsInSelectionOrder)
{
  Mesh m = Grid(3, 2, false, 0.2, 11);
  ObjectPtr op = MakeObject(m);
  SmoothSystem s;
  ASSERT_TRUE(PrepareSmoothSystem(&s, op.get(), nullptr, TRUE, TRUE, 2));
  // Each of the 6 quads becomes two triangles, and each pair is placed at 2q and 2q + 1 in the
  // quads' order.
  ASSERT_EQ(s.polygonCount, 12);
  for (size_t q = 0; q < m.polygons.size(); ++q)
  {
    CPolygon first, second;
    SplitQuadByNormals(m.polygons[q], m.points.data(), first, second);
    EXPECT_EQ(s.polygons[2 * q], first);
    EXPECT_EQ(s.polygons[2 * q + 1], second);
    EXPECT_TRUE(IsTrianglePolygon(first));
  }
  // The 4 by 3 points give 3 horizontal edges in each of 3 rows, 4 vertical edges in each of 2
  // gaps, and one diagonal in each of the 6 quads.
  EXPECT_EQ(s.edgeCount, 9 + 8 + 6); // horizontal, vertical and one diagonal per quad
}

TEST(SmoothPreparation, QuadSplitFollowsNormalsThenTriangleQuality)
{
  struct Case
  {
    const char* name;
    std::vector<Vector> corners;
    bool diagonalAC;
  };
  const Case cases[] = {
    {"square: equal qualities take b-d", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false},
    {"fold at c: better quality on b-d", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.8}, {0, 1, 0}}, false},
    {"fold at b: better quality on a-c", {{0, 0, 0}, {1, 0, 0.8}, {1, 1, 0}, {0, 1, 0}}, true},
    {"dot products 4 and 3: the smaller one's split", {{0, 0, 0}, {1, 0, 0}, {2, 2, 0}, {0, 1, 0}}, false},
    {"dot products 3 and 4: the smaller one's split", {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {2, 2, 0}}, true},
    {"opposite dot products summing to 0", {{0, 0, 0}, {3, 0, 0}, {1, 1, 0}, {0, 2, 0}}, false},
    {"negative sum counts as close", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1.5, 0.5, 0}}, true},
    {"all on one line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, false},
  };
  // Corners 0..3 stand for a..d. An a-c split yields (0,1,2) and (2,3,0); a b-d split yields
  // (0,1,3) and (1,2,3).
  const CPolygon quad(0, 1, 2, 3);
  for (const Case& c : cases)
  {
    CPolygon first, second;
    SplitQuadByNormals(quad, c.corners.data(), first, second);
    if (c.diagonalAC)
    {
      EXPECT_EQ(first, CPolygon(0, 1, 2)) << c.name;
      EXPECT_EQ(second, CPolygon(2, 3, 0)) << c.name;
    }
    else
    {
      EXPECT_EQ(first, CPolygon(0, 1, 3)) << c.name;
      EXPECT_EQ(second, CPolygon(1, 2, 3)) << c.name;
    }
  }
}

TEST(SmoothPreparation, RefusesMissingObjectsAndCorruptPolygons)
{
  mem::Watch watch;
  {
    SmoothSystem s;
    std::vector<float> weights(4, 1.0f);
    // A null object is refused. The weight block handed over must still be released, which the
    // Watch checks once the scope ends.
    EXPECT_FALSE(PrepareSmoothSystem(&s, nullptr, HostWeights(weights), FALSE, TRUE, 1)); // weights released
    // Grid(1, 1) has 4 points, so 4 is one past the end, -1 is negative and 1000 is far out of
    // range.
    for (LONG bad : {4, -1, 1000})
    {
      Mesh m = Grid(1, 1, false, 0.0, 12);
      m.polygons.push_back(CPolygon(0, 1, bad));
      ObjectPtr op = MakeObject(m);
      SmoothSystem corrupt;
      EXPECT_FALSE(PrepareSmoothSystem(&corrupt, op.get(), HostWeights(weights), TRUE, TRUE, 2)) << bad;
      // After a refusal, the counts are left at zero.
      EXPECT_EQ(corrupt.unknownCount, 0);
      EXPECT_EQ(corrupt.polygonCount, 0);
    }
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(SmoothPreparation, AllocationFailuresFailThePreparationWithoutLeaks)
{
  Mesh m = Grid(6, 5, false, 0.2, 13);
  std::vector<float> weights(m.points.size(), 0.0f);
  weights[10] = weights[20] = 1.0f;
  for (Bool triangulate : {FALSE, TRUE})
  {
    ObjectPtr reference = MakeObject(m);
    SmoothSystem expected;
    ASSERT_TRUE(PrepareSmoothSystem(&expected, reference.get(), HostWeights(weights), triangulate, TRUE, 2));
    int failures = 0;
    // Allocation n fails on attempt n. The loop goes on until the preparation makes fewer requests
    // than n, which means no failure was injected.
    for (VLONG n = 1;; ++n)
    {
      ObjectPtr op = MakeObject(m);
      // A new weight block is made for each attempt, because the preparation takes ownership of
      // the block it is given.
      SReal* block = HostWeights(weights);
      mem::Watch watch;
      VLONG before = mem::AllocationCount();
      Bool ok;
      {
        SmoothSystem s;
        mem::FailNthAllocation(n);
        ok = PrepareSmoothSystem(&s, op.get(), block, triangulate, TRUE, 2);
        mem::ClearFailures();
        if (ok)
        {
          // Only a failed growth of the edge table may be survived, and then nothing differs.
          EXPECT_EQ(Marks(s), Marks(expected)) << n;
          EXPECT_EQ(s.edgeCount, expected.edgeCount) << n;
        }
        else
        {
          EXPECT_EQ(s.unknownCount, 0);
          ++failures;
        }
      }
      VLONG requests = mem::AllocationCount() - before;
      // The block was allocated before the Watch began and is freed along with the system, so the
      // balance is one block fewer, and this holds on both success and failure.
      EXPECT_EQ(watch.LeakedBlocks(), -1); // only the handed-over weights went, with the record
      if (requests < n)
      {
        // Once no allocation has failed, the preparation has to succeed.
        EXPECT_TRUE(ok);
        break;
      }
    }
    EXPECT_GE(failures, 5); // marks, growth copy, selection, compaction, edge records, edge table
  }
}
