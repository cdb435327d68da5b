// The smoothing operator and its iterations against the dense reference: each scheme, fixed and outside
// points, what must not move and what must, breaks, vertex maps and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "api_output.h"
#include "ge_memory.h"
#include "meshes.h"
#include "mydirectsolverwrapper.h"
#include "oracle.h"
#include "smoothoperator.h"
#include "host_output.h"
#include "host_memory.h"
#include "host_threads.h"

using namespace meshtest;
namespace mem = host::memory;
using host::output::Capture;
using host::output::Channel;

namespace
{
double LargestDistance(const std::vector<Vector>& a, const std::vector<Vector>& b)
{
  double largest = 0.0;
  for (size_t i = 0; i < a.size(); ++i)
    largest = std::fmax(largest, Len(a[i] - b[i]));
  return largest;
}

// What one caller does: prepare with the scheme's triangulation, run, release.
struct RunSettings
{
  LONG scheme = SMOOTH_SCHEME_UNIFORM;
  Real strength = 1.0;
  LONG iterations = 1;
  Bool squared = FALSE;
  Bool keepBorder = TRUE;
  LONG rings = 2;
  const std::vector<float>* weights = nullptr;
};

std::vector<Vector> RunOn(const Mesh& m, const RunSettings& r, BaseThread* thread = nullptr)
{
  ObjectPtr op = MakeObject(m);
  SmoothSystem s;
  SReal* weights = r.weights ? HostWeights(*r.weights) : nullptr;
  EXPECT_TRUE(PrepareSmoothSystem(&s, op.get(), weights, SchemeNeedsTriangles(r.scheme), r.keepBorder, r.rings));
  RunSmoothingIterations(&s, nullptr, r.strength, r.scheme, r.iterations, thread, r.squared);
  ReleaseSmoothSystem(&s);
  return PointsOf(op.get());
}

// The mesh the oracle sees: quads split as the preparation splits them for the cotangent schemes.
Mesh AsPrepared(const Mesh& m, LONG scheme)
{
  if (!SchemeNeedsTriangles(scheme))
    return m;
  Mesh split = m;
  split.polygons.clear();
  for (const CPolygon& p : m.polygons)
  {
    if (p.c == p.d)
    {
      split.polygons.push_back(p);
      continue;
    }
    CPolygon first, second;
    SplitQuadByNormals(p, m.points.data(), first, second);
    split.polygons.push_back(first);
    split.polygons.push_back(second);
  }
  return split;
}

std::vector<Vector> OracleRun(const Mesh& m, const RunSettings& r)
{
  return oracle::SmoothPoints(AsPrepared(m, r.scheme), r.weights, r.keepBorder, r.rings, r.scheme, r.strength,
                              r.iterations, r.squared);
}

// Row r of a matrix as column -> summed value.
std::map<LONG, double> RowOf(const SparseMatrix& m, LONG r)
{
  std::map<LONG, double> row;
  for (LONG k = m.rowStarts.data[r]; k < m.rowStarts.data[r + 1]; ++k)
    row[m.columnIndices.data[k]] += m.values.data[k];
  return row;
}

const LONG kSchemes[] = {SMOOTH_SCHEME_UNIFORM, SMOOTH_SCHEME_INVERSE_LENGTH, SMOOTH_SCHEME_COTANGENT_AREA,
                         SMOOTH_SCHEME_AREA_OVER_LENGTH, SMOOTH_SCHEME_COTANGENT_SUM};
} // namespace

TEST(SmoothOperator, CotangentsAndMixedAreasMatchAngles)
{
  const std::vector<std::vector<Vector>> triangles = {
    {{0, 0, 0}, {1, 0, 0}, {0.5, std::sqrt(0.75), 0}}, // equilateral
    {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},                 // right angle at a
    {{0, 0, 0}, {4, 0, 0}, {1, 0.5, 0.2}},             // obtuse at c
    {{0, 0, 0}, {1, 0.2, 0.1}, {0.3, 1.1, -0.4}},      // acute, not planar to an axis
    {{2, 1, 0}, {0, 0, 0}, {0.2, 1.5, 0}},             // obtuse at a
  };
  for (const std::vector<Vector>& t : triangles)
  {
    Real cot[3], area[3];
    CotangentWeights(t[0], t[1], t[2], cot, area);
    for (int k = 0; k < 3; ++k)
    {
      EXPECT_NEAR(cot[k], oracle::Cot(oracle::Angle(t[k], t[(k + 1) % 3], t[(k + 2) % 3])), 1e-12);
      EXPECT_NEAR(area[k], oracle::MixedArea(t.data(), k), 1e-12);
    }
    double total = area[0] + area[1] + area[2];
    EXPECT_NEAR(total, 0.5 * Len((t[1] - t[0]) % (t[2] - t[0])), 1e-12); // the areas tile the triangle
  }
  const std::vector<std::vector<Vector>> degenerate = {
    {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, // collinear
    {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, // two corners in one place
    {{0, 0, 0}, {1, 0, 0}, {0.5, 1e-6, 0}},
  };
  for (const std::vector<Vector>& t : degenerate)
  {
    Real cot[3], area[3];
    CotangentWeights(t[0], t[1], t[2], cot, area);
    for (int k = 0; k < 3; ++k)
    {
      EXPECT_EQ(cot[k], 1.0);
      EXPECT_EQ(area[k], 1.0);
    }
  }
}

TEST(SmoothOperator, UniformRowOfAnInteriorGridPointAndItsSystemRow)
{
  Mesh m = Grid(4, 4, false, 0.0, 1);
  ObjectPtr op = MakeObject(m);
  SmoothSystem s;
  ASSERT_TRUE(PrepareSmoothSystem(&s, op.get(), nullptr, FALSE, FALSE, 1));
  SparseMatrix L;
  ASSERT_TRUE(BuildSmoothingOperator(&s, SMOOTH_SCHEME_UNIFORM, L));
  const LONG center = 12, neighbours[4] = {7, 11, 13, 17};
  std::map<LONG, double> row = RowOf(L, center);
  EXPECT_EQ(row.size(), 5u);
  EXPECT_EQ(row[center], 1.0);
  for (LONG n : neighbours)
    EXPECT_EQ(row[n], -0.25);

  SparseMatrix A;
  ContainerArray<Real> b;
  const Real* xs = &op->GetPointW()[0].x;
  ASSERT_TRUE(AssembleSmoothingSystem(&s, -1.0, L, xs, 3, A, b));
  LONG m12 = s.marks.data[center];
  std::map<LONG, double> systemRow = RowOf(A, m12);
  EXPECT_EQ(systemRow.size(), 5u);
  EXPECT_EQ(systemRow[m12], 2.0);
  for (LONG n : neighbours)
    EXPECT_EQ(systemRow[s.marks.data[n]], -0.25);
  EXPECT_EQ(b.data[m12], m.points[center].x);
}

TEST(SmoothOperator, EverySchemeMatchesTheDenseReference)
{
  Mesh quads = Grid(6, 5, false, 0.15, 21);
  Mesh triangles = Grid(5, 4, true, 0.15, 22);
  Mesh sphere = Sphere(6, 9, 0.08, 23);
  Mesh collapsed = Grid(4, 4, false, 0.1, 24);
  collapsed.polygons[5].b = collapsed.polygons[5].a; // one side of polygon 5 shrinks to a point
  collapsed.points.push_back(Vector(7, 7, 7));
  LONG lone = (LONG)collapsed.points.size() - 1;
  collapsed.polygons.push_back(CPolygon(lone, lone, lone, lone)); // a polygon of a single point
  std::vector<float> someWeights(quads.points.size(), 0.0f);
  for (int i : {9, 10, 16, 17, 23})
    someWeights[i] = 0.5f + 0.1f * (float)(i % 3);
  // Two rings of zero weight around corner cell 0: that cell stays outside the working selection while
  // the other 29 keep the polygons uncompacted.
  std::vector<float> mostWeights(quads.points.size(), 1.0f);
  for (int y = 0; y <= 2; ++y)
    for (int x = 0; x <= 2; ++x)
      mostWeights[y * 7 + x] = 0.0f;

  struct Case
  {
    const char* name;
    const Mesh* mesh;
    RunSettings run;
  };
  std::vector<Case> cases;
  for (LONG scheme : kSchemes)
    for (Bool squared : {FALSE, TRUE})
    {
      RunSettings r;
      r.scheme = scheme;
      r.strength = squared ? 0.8 : 1.7;
      r.iterations = squared ? 1 : 2;
      r.squared = squared;
      cases.push_back({"quads", &quads, r});
      cases.push_back({"triangles", &triangles, r});
      r.keepBorder = FALSE;
      cases.push_back({"sphere", &sphere, r});
      cases.push_back({"collapsed sides", &collapsed, r});
      r.keepBorder = TRUE;
      r.weights = &someWeights;
      cases.push_back({"weighted region (compacted)", &quads, r});
      r.weights = &mostWeights;
      cases.push_back({"weighted most (not compacted)", &quads, r});
    }
  for (const Case& c : cases)
  {
    std::vector<Vector> result = RunOn(*c.mesh, c.run);
    std::vector<Vector> expected = OracleRun(*c.mesh, c.run);
    EXPECT_LE(LargestDistance(result, expected), 1e-9)
      << c.name << " scheme " << c.run.scheme << " squared " << c.run.squared;
    EXPECT_GT(LargestDistance(result, c.mesh->points), 1e-5) << c.name << " scheme " << c.run.scheme;
  }
}

TEST(SmoothOperator, FixedAndOutsidePointsStayBitIdentical)
{
  Mesh m = Grid(7, 6, false, 0.2, 31);
  std::vector<float> weights(m.points.size(), 0.0f);
  for (int i : {18, 19, 26, 27})
    weights[i] = 1.0f;
  for (LONG scheme : kSchemes)
  {
    RunSettings r;
    r.scheme = scheme;
    r.weights = &weights;
    r.strength = 3.0;
    r.squared = scheme == SMOOTH_SCHEME_INVERSE_LENGTH;
    std::vector<Vector> result = RunOn(m, r);
    oracle::Roles roles = oracle::FindRoles(AsPrepared(m, scheme), &weights, TRUE, 2);
    int moved = 0;
    for (size_t i = 0; i < m.points.size(); ++i)
    {
      if (roles.marks[i] < 0)
        EXPECT_EQ(result[i], m.points[i]) << "point " << i << " scheme " << scheme;
      else
        moved += result[i] != m.points[i];
    }
    EXPECT_EQ(moved, 4) << scheme;
  }
}

TEST(SmoothOperator, RegularFlatGridStaysPut)
{
  // Every scheme's operator vanishes on a regular flat grid. (The squared operator does not: it reaches
  // the rows of the fixed rim, which are not balanced.)
  Mesh m = Grid(6, 6, false, 0.0, 1);
  for (LONG scheme : kSchemes)
  {
    RunSettings r;
    r.scheme = scheme;
    r.strength = 5.0;
    r.iterations = 3;
    EXPECT_LE(LargestDistance(RunOn(m, r), m.points), 1e-12) << scheme;
  }
  // The companion that must move: one interior point lifted off the plane is pulled back towards it, by as
  // much as the dense reference says.
  Mesh lifted = m;
  const size_t point = 3 * 7 + 3; // grid point (3, 3)
  lifted.points[point].z = 0.5;
  for (LONG scheme : kSchemes)
  {
    RunSettings r;
    r.scheme = scheme;
    r.strength = 5.0;
    r.iterations = 3;
    std::vector<Vector> result = RunOn(lifted, r);
    EXPECT_LT(result[point].z, 0.45) << scheme;
    EXPECT_LE(LargestDistance(result, OracleRun(lifted, r)), 1e-8) << scheme;
  }
}

TEST(SmoothOperator, NothingMovesWithoutStrengthIterationsOrAKnownScheme)
{
  Mesh m = Grid(5, 4, false, 0.2, 32);
  struct Case
  {
    LONG scheme;
    Real strength;
    LONG iterations;
  };
  const Case cases[] = {
    {SMOOTH_SCHEME_UNIFORM, 0.0, 1},
    {SMOOTH_SCHEME_COTANGENT_AREA, 0.0, 3},
    {SMOOTH_SCHEME_AREA_OVER_LENGTH, 0.0, 2},
    {SMOOTH_SCHEME_UNIFORM, 2.0, 0},
    {SMOOTH_SCHEME_UNIFORM, 2.0, -1},
    {3000, 2.0, 1},
    {3006, 2.0, 1},
    {0, 2.0, 1},
  };
  for (const Case& c : cases)
  {
    RunSettings r;
    r.scheme = c.scheme;
    r.strength = c.strength;
    r.iterations = c.iterations;
    std::vector<Vector> result = RunOn(m, r);
    for (size_t i = 0; i < m.points.size(); ++i)
      ASSERT_EQ(result[i], m.points[i]) << "scheme " << c.scheme << " point " << i;
  }
}

TEST(SmoothOperator, TranslationMovesTheResultAlong)
{
  Mesh m = Sphere(7, 10, 0.1, 33);
  Mesh moved = m;
  const Vector shift(5.0, -3.0, 2.0);
  for (Vector& p : moved.points)
    p += shift;
  for (LONG scheme : kSchemes)
  {
    RunSettings r;
    r.scheme = scheme;
    r.strength = 2.0;
    r.iterations = 2;
    r.squared = scheme == SMOOTH_SCHEME_UNIFORM;
    std::vector<Vector> a = RunOn(m, r), b = RunOn(moved, r);
    // The companion that must move: the run changes the mesh, or the comparison below would show nothing.
    EXPECT_GT(LargestDistance(b, moved.points), 1e-3) << scheme;
    for (Vector& p : a)
      p += shift;
    EXPECT_LE(LargestDistance(a, b), 1e-10) << scheme;
  }
}

TEST(SmoothOperator, BreakKeepsExactlyTheIterationsDone)
{
  Mesh m = Grid(6, 5, false, 0.2, 34);
  for (LONG breakAt : {1, 2, 4})
  {
    RunSettings r;
    r.scheme = SMOOTH_SCHEME_INVERSE_LENGTH;
    r.strength = 4.0;
    r.iterations = 5;
    BaseThread thread;
    host::ThreadAccess::BreakAtTest(thread, breakAt);
    std::vector<Vector> broken = RunOn(m, r, &thread);
    EXPECT_EQ(host::ThreadAccess::GetTestCount(thread), breakAt);

    // The same steps one at a time: one iteration of a fifth of the strength each.
    ObjectPtr op = MakeObject(m);
    SmoothSystem s;
    ASSERT_TRUE(PrepareSmoothSystem(&s, op.get(), nullptr, FALSE, TRUE, 2));
    for (LONG k = 0; k < breakAt; ++k)
      RunSmoothingIterations(&s, nullptr, r.strength / r.iterations, r.scheme, 1, nullptr, FALSE);
    EXPECT_EQ(PointsOf(op.get()), broken) << breakAt;
  }
  BaseThread never;
  RunSettings r;
  r.iterations = 3;
  RunOn(m, r, &never);
  EXPECT_EQ(host::ThreadAccess::GetTestCount(never), 3);
}

TEST(SmoothOperator, VertexMapValuesAreSmoothedOverThePositions)
{
  Mesh m = Grid(6, 5, false, 0.15, 35);
  std::vector<float> weights(m.points.size(), 0.0f);
  for (int i : {15, 16, 17, 22, 23})
    weights[i] = 0.9f;
  std::mt19937 rng(36);
  std::uniform_real_distribution<float> value(0.0f, 1.0f);
  std::vector<SReal> map(m.points.size());
  for (SReal& v : map)
    v = value(rng);
  for (LONG scheme : {SMOOTH_SCHEME_UNIFORM, SMOOTH_SCHEME_COTANGENT_SUM})
  {
    ObjectPtr op = MakeObject(m);
    SmoothSystem s;
    ASSERT_TRUE(PrepareSmoothSystem(&s, op.get(), HostWeights(weights), SchemeNeedsTriangles(scheme), TRUE, 1));
    std::vector<SReal> values = map;
    RunSmoothingIterations(&s, values.data(), 2.5, scheme, 2, nullptr, FALSE);
    EXPECT_EQ(PointsOf(op.get()), m.points); // positions untouched

    Mesh prepared = AsPrepared(m, scheme);
    std::vector<double> expected(map.begin(), map.end());
    oracle::Smooth(prepared, expected, 1, &weights, true, 1, scheme, 2.5, 2, false);
    oracle::Roles roles = oracle::FindRoles(prepared, &weights, true, 1);
    for (size_t i = 0; i < map.size(); ++i)
    {
      if (roles.marks[i] < 0)
        EXPECT_EQ(values[i], map[i]) << i;
      else
      {
        // The values are narrowed to 32 bits after each iteration.
        EXPECT_NEAR(values[i], expected[i], 1e-6) << i;
        EXPECT_NE(values[i], map[i]) << i;
      }
    }
  }
}

TEST(SmoothOperator, FailedSolveKeepsThePositions)
{
  // A NaN strength fills the systems with NaN: SuperLU finds no pivot and reports a singular matrix.
  Mesh m = Grid(3, 3, false, 0.2, 37);
  RunSettings r;
  r.strength = std::numeric_limits<Real>::quiet_NaN();
  r.iterations = 2;
  Capture debug(Channel::Debug);
  std::vector<Vector> result = RunOn(m, r);
  EXPECT_EQ(result, m.points);
  EXPECT_EQ(debug.Lines(), std::vector<std::string>{"SuperLU Error: Matrix is singular"});
}

TEST(SmoothOperator, AnIterationWhoseResultIsNotFiniteKeepsThePositions)
{
  // A strength near the largest double makes the solution overflow; no point may come back as inf or NaN.
  Mesh m = Grid(5, 5, false, 0.2, 39);
  for (LONG scheme : {SMOOTH_SCHEME_UNIFORM, SMOOTH_SCHEME_COTANGENT_AREA})
  {
    RunSettings r;
    r.scheme = scheme;
    r.strength = 1e308;
    std::vector<Vector> result = RunOn(m, r);
    EXPECT_EQ(result, m.points) << "scheme " << scheme;
  }
}

TEST(SmoothOperator, AllocationFailuresLeaveWholeIterationsAndNoLeaks)
{
  Mesh m = Grid(5, 4, false, 0.2, 38);
  for (LONG scheme : {SMOOTH_SCHEME_UNIFORM, SMOOTH_SCHEME_COTANGENT_AREA})
    for (Bool squared : {FALSE, TRUE})
    {
      RunSettings r;
      r.scheme = scheme;
      r.squared = squared;
      r.iterations = 2;
      r.strength = 1.5;
      std::vector<Vector> afterTwo = RunOn(m, r);
      RunSettings one = r;
      one.iterations = 1;
      one.strength = r.strength / 2;
      std::vector<Vector> afterOne = RunOn(m, one);
      int failures = 0;
      for (VLONG n = 1;; ++n)
      {
        ObjectPtr op = MakeObject(m);
        SmoothSystem s;
        ASSERT_TRUE(PrepareSmoothSystem(&s, op.get(), nullptr, SchemeNeedsTriangles(scheme), TRUE, 2));
        mem::Watch watch;
        VLONG before = mem::AllocationCount();
        mem::FailNthAllocation(n);
        testing::internal::CaptureStderr();
        RunSmoothingIterations(&s, nullptr, r.strength, scheme, r.iterations, nullptr, squared);
        testing::internal::GetCapturedStderr();
        mem::ClearFailures();
        VLONG requests = mem::AllocationCount() - before;
        EXPECT_EQ(watch.LeakedBlocks(), 0) << n;
        std::vector<Vector> result = PointsOf(op.get());
        if (requests < n)
        {
          EXPECT_EQ(result, afterTwo);
          break;
        }
        ++failures;
        EXPECT_TRUE(result == m.points || result == afterOne) << "failing allocation " << n;
      }
      EXPECT_GE(failures, 10);
    }
}

namespace
{
// The run as it was first built: every coordinate of every iteration assembled and solved on its own.
std::vector<Vector> PerCoordinateRun(const Mesh& m, const RunSettings& r)
{
  ObjectPtr op = MakeObject(m);
  SmoothSystem s;
  EXPECT_TRUE(PrepareSmoothSystem(&s, op.get(), nullptr, SchemeNeedsTriangles(r.scheme), r.keepBorder, r.rings));
  Real step = -(r.strength / r.iterations);
  LONG n = s.unknownCount;
  for (LONG iteration = 0; iteration < r.iterations; ++iteration)
  {
    SparseMatrix L, single;
    EXPECT_TRUE(r.squared ? BuildSmoothingOperator(&s, r.scheme, single) && SparseMatrix::Multiply(single, single, L)
                          : BuildSmoothingOperator(&s, r.scheme, L));
    std::vector<Real> x((size_t)n * 3);
    for (LONG k = 0; k < 3; ++k)
    {
      SparseMatrix A;
      ContainerArray<Real> b;
      EXPECT_TRUE(AssembleSmoothingSystem(&s, step, L, &s.points[0].x + k, 3, A, b));
      A.SortAllRows();
      EXPECT_TRUE(SolveSparseMatrix(A, b.data, &x[(size_t)k * n], TRUE));
    }
    for (LONG i = 0; i < s.pointCount; ++i)
      if (s.marks.data[i] >= 0)
        for (LONG k = 0; k < 3; ++k)
          s.points[i][k] = x[(size_t)k * n + s.marks.data[i]];
  }
  ReleaseSmoothSystem(&s);
  return PointsOf(op.get());
}
} // namespace

TEST(SmoothOperator, OneFactorisationPerIterationGivesThePerCoordinateSolves)
{
  // The benchmark's meshes at a test's size. Uniform weights keep the matrix from one iteration to the
  // next (its factors are kept); the other schemes change it every iteration.
  const Mesh meshes[] = {Grid(30, 24, false, 0.25, 3), Sphere(20, 24, 0.02, 4)};
  for (const Mesh& m : meshes)
    for (LONG scheme : kSchemes)
      for (Bool squared : {FALSE, TRUE})
      {
        RunSettings r;
        r.scheme = scheme;
        r.squared = squared;
        r.iterations = 3;
        r.strength = SmoothingStrength(0.7, scheme, squared);
        // Equal to rounding: the kept factors lie in a work space of their own, where some BLAS kernels
        // take another order of sums for arrays at other alignments.
        EXPECT_LE(LargestDistance(RunOn(m, r), PerCoordinateRun(m, r)), 1e-10)
          << "scheme " << scheme << " squared " << squared;
      }
}
