// Smoothing runs of the plug-in on noisy grids up to 512 x 512 and a noisy sphere, against a reference run in
// the same process: the same steps with one Eigen SimplicialLDLT factorisation per iteration solving the three
// coordinates. Prints each run's time, the reference's, their ratio and the largest difference of the results.
#include <benchmark/benchmark.h>

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCholesky>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "eigen_reference.h"
#include "meshes.h"
#include "smoothoperator.h"

namespace
{
typedef std::chrono::steady_clock Clock;
using eigenref::EigenMatrix;
using eigenref::SymmetrisingScales;
using eigenref::ToEigen;

// Measures wall time on the steady clock from start until now, returned as seconds in a double.
double Seconds(Clock::time_point start)
{
  return std::chrono::duration<double>(Clock::now() - start).count();
}

enum MeshKind
{
  kGrid128,
  kGrid256,
  kGrid512,
  kSphere,
};

// Builds each mesh the first time it is asked for and keeps it in these statics, so every
// benchmark case of one kind smooths the same noisy points; kind must be 0 to 3 because it indexes
// both arrays directly, and any value other than the three grids gets the sphere.
const meshtest::Mesh& MeshOf(int kind)
{
  static meshtest::Mesh meshes[4];
  static bool made[4] = {false, false, false, false};
  if (!made[kind])
  {
    switch (kind)
    {
      case kGrid128: meshes[kind] = meshtest::Grid(127, 127, false, 0.25, 1); break;
      case kGrid256: meshes[kind] = meshtest::Grid(255, 255, false, 0.25, 2); break;
      case kGrid512: meshes[kind] = meshtest::Grid(511, 511, false, 0.25, 3); break;
      default: meshes[kind] = meshtest::Sphere(256, 256, 0.02, 4); break;
    }
    made[kind] = true;
  }
  return meshes[kind];
}

const char* MeshName(int kind)
{
  // Names are in MeshKind order, so kind indexes them directly.
  const char* names[] = {"grid128", "grid256", "grid512", "sphere256"};
  return names[kind];
}

// Times are in seconds. run is set once per plug-in run. The reference's phases are added up over
// its iterations with +=, so they give the total cost of all iterations.
struct RunTimes
{
  double run = 0;                           // the plug-in's RunSmoothingIterations, preparation excluded
  double prepare = 0, op = 0, assembly = 0; // the reference's own phases, our code
  double ldlt = 0;                          // the reference's factorisations and solves
  double difference = 0;                    // largest coordinate difference of the two results
  double residual = 0;                      // normwise relative residual of the reference's last solves
  long unknowns = 0, nonZeros = 0;
};

// Computes max|a·x − b| / (‖a‖·max|x| + max|b|). ‖a‖ is the largest sum of absolute values over
// the outer vectors of the transpose.
double RelativeResidual(const EigenMatrix& a, const Eigen::VectorXd& x, const Eigen::VectorXd& b)
{
  double normA = 0.0;
  EigenMatrix at = a.transpose();
  for (Eigen::Index j = 0; j < at.outerSize(); ++j)
  {
    double row = 0.0;
    for (EigenMatrix::InnerIterator it(at, j); it; ++it)
      row += std::fabs(it.value());
    normA = std::fmax(normA, row);
  }
  double r = (a * x - b).cwiseAbs().maxCoeff();
  return r / (normA * x.cwiseAbs().maxCoeff() + b.cwiseAbs().maxCoeff());
}

// Both runs prepare their system through this one call, so they start from the same unknowns. The
// last argument is 2 for the squared operator and 1 otherwise.
bool Prepare(meshtest::ObjectPtr& op, LONG scheme, Bool squared, SmoothSystem& system)
{
  return PrepareSmoothSystem(&system, op.get(), nullptr, SchemeNeedsTriangles(scheme), TRUE, squared ? 2 : 1);
}

// The plug-in's run as a caller makes it.
bool TimedPluginRun(meshtest::ObjectPtr& op, LONG scheme, LONG iterations, Bool squared, RunTimes& t)
{
  SmoothSystem system;
  if (!Prepare(op, scheme, squared, system))
    return false;
  // The clock starts after preparation, so t.run covers the iterations only. The reference times
  // its preparation separately and leaves it out of its total.
  Clock::time_point start = Clock::now();
  RunSmoothingIterations(&system, nullptr, SmoothingStrength(1.0, scheme, squared), scheme, iterations, nullptr,
                         squared);
  t.run = Seconds(start);
  ReleaseSmoothSystem(&system);
  return true;
}

// The reference: the same steps (our operator and assembly) with one SimplicialLDLT factorisation of the
// symmetrised matrix per iteration and the three coordinates solved with it.
bool TimedReferenceRun(meshtest::ObjectPtr& op, LONG scheme, LONG iterations, Bool squared, RunTimes& t)
{
  // The strength is spread over the iterations with a negative sign. For example, a strength s
  // with 3 iterations gives a step of −s/3 each time.
  Real step = -(SmoothingStrength(1.0, scheme, squared) / iterations);
  Clock::time_point start = Clock::now();
  SmoothSystem system;
  if (!Prepare(op, scheme, squared, system))
    return false;
  t.prepare += Seconds(start);
  LONG n = system.unknownCount;
  t.unknowns = n;
  for (LONG iteration = 0; iteration < iterations; ++iteration)
  {
    start = Clock::now();
    SparseMatrix L, single;
    // For the squared operator, the single operator is built and then multiplied by itself. Either
    // failure ends the run as failed.
    if (squared ? !(BuildSmoothingOperator(&system, scheme, single) && SparseMatrix::Multiply(single, single, L))
                : !BuildSmoothingOperator(&system, scheme, L))
      return false;
    t.op += Seconds(start);
    start = Clock::now();
    SparseMatrix A;
    ContainerArray<Real> b[3];
    // The matrix comes out once, with the x right-hand side. y and z only need their right-hand
    // sides. The stride of 3 walks one component through the interleaved Vector array.
    if (!AssembleSmoothingSystem(&system, step, L, &system.points[0].x, 3, A, b[0]) ||
        !AssembleSmoothingRightHandSide(&system, step, L, &system.points[0].y, 3, b[1]) ||
        !AssembleSmoothingRightHandSide(&system, step, L, &system.points[0].z, 3, b[2]))
      return false;
    A.SortAllRows();
    t.assembly += Seconds(start);
    // The entry at index n of rowStarts is the end offset of the last row, which is the count of
    // stored entries.
    t.nonZeros = A.rowStarts.data[n];

    EigenMatrix a = ToEigen(A);
    // Scaling the rows by these factors makes the matrix symmetric so LDLT can factor it. Because
    // b is scaled the same way at the solve, x is unchanged.
    std::vector<double> scale = SymmetrisingScales(a);
    Eigen::Map<const Eigen::VectorXd> scales(scale.data(), (Eigen::Index)scale.size());
    EigenMatrix symmetric = scales.asDiagonal() * a;
    Eigen::VectorXd solutions[3];
    start = Clock::now();
    // One factorisation is shared by the three coordinate solves.
    Eigen::SimplicialLDLT<EigenMatrix, Eigen::Lower, Eigen::AMDOrdering<int>> ldlt;
    ldlt.compute(symmetric);
    for (int k = 0; k < 3; ++k)
      solutions[k] = ldlt.solve(Eigen::Map<const Eigen::VectorXd>(b[k].data, n).cwiseProduct(scales));
    t.ldlt += Seconds(start);
    // The residual is checked against the unscaled a and b. The largest over all iterations and
    // coordinates is kept.
    for (int k = 0; k < 3; ++k)
      t.residual =
        std::fmax(t.residual, RelativeResidual(a, solutions[k], Eigen::Map<const Eigen::VectorXd>(b[k].data, n)));
    // marks maps a point to its unknown. Points with a negative mark keep their position.
    for (LONG i = 0; i < system.pointCount; ++i)
      if (system.marks.data[i] >= 0)
        for (LONG k = 0; k < 3; ++k)
          system.points[i][k] = solutions[k][system.marks.data[i]];
  }
  ReleaseSmoothSystem(&system);
  return true;
}

void BM_Smoothing(benchmark::State& state)
{
  int kind = (int)state.range(0);
  LONG scheme = (LONG)state.range(1);
  LONG iterations = (LONG)state.range(2);
  Bool squared = (Bool)state.range(3);
  const meshtest::Mesh& mesh = MeshOf(kind);
  RunTimes t;
  for (auto _ : state)
  {
    // Two separate objects from the same cached mesh let both runs start from identical points
    // without disturbing each other.
    meshtest::ObjectPtr ours = meshtest::MakeObject(mesh);
    meshtest::ObjectPtr reference = meshtest::MakeObject(mesh);
    RunTimes run;
    if (!TimedPluginRun(ours, scheme, iterations, squared, run) ||
        !TimedReferenceRun(reference, scheme, iterations, squared, run))
    {
      state.SkipWithError("smoothing run failed");
      return;
    }
    // With manual time, only the plug-in's run is reported as the iteration time. The reference's
    // time goes into counters.
    state.SetIterationTime(run.run);
    std::vector<Vector> a = meshtest::PointsOf(ours.get()), b = meshtest::PointsOf(reference.get());
    for (size_t i = 0; i < a.size(); ++i)
      for (int k = 0; k < 3; ++k)
        run.difference = std::fmax(run.difference, std::fabs(a[i][k] - b[i][k]));
    // Keeps the figures of the last benchmark iteration for the counters below.
    t = run;
  }
  // The reference total leaves out preparation, just as t.run does.
  double reference = t.op + t.assembly + t.ldlt;
  state.SetLabel(MeshName(kind));
  state.counters["points"] = (double)mesh.points.size();
  state.counters["unknowns"] = (double)t.unknowns;
  state.counters["nnz"] = (double)t.nonZeros;
  state.counters["run_ms"] = t.run * 1e3;
  state.counters["ref_ms"] = reference * 1e3;
  state.counters["ref_operator_ms"] = t.op * 1e3;
  state.counters["ref_assembly_ms"] = t.assembly * 1e3;
  state.counters["ref_LDLT_ms"] = t.ldlt * 1e3;
  state.counters["ratioLDLT"] = t.run / reference;
  state.counters["difference"] = t.difference;
  state.counters["residualLDLT"] = t.residual;
  std::printf("%s scheme %ld%s, %ld iterations: run %.0f ms, SimplicialLDLT run %.0f ms, ratio %.2f\n", MeshName(kind),
              (long)scheme, squared ? " squared" : "", (long)iterations, t.run * 1e3, reference * 1e3,
              t.run / reference);
}

// Three iterations of every mesh with the uniform and both cotangent schemes; the squared operator on the
// smaller meshes.
void Arguments(benchmark::internal::Benchmark* b)
{
  // This gives 4 meshes × 3 schemes unsquared, plus the 3 squared schemes on the 128 grid and on
  // the sphere: 18 cases.
  for (int kind : {kGrid128, kGrid256, kGrid512, kSphere})
    for (int scheme : {SMOOTH_SCHEME_UNIFORM, SMOOTH_SCHEME_COTANGENT_AREA, SMOOTH_SCHEME_COTANGENT_SUM})
      for (int squared : {0, 1})
        if (!squared || kind == kGrid128 || kind == kSphere)
          b->Args({kind, scheme, 3, squared});
  b->ArgNames({"mesh", "scheme", "iterations", "squared"});
}
} // namespace

// Each case runs once, because a run already smooths both copies with several solver iterations.
BENCHMARK(BM_Smoothing)->Apply(Arguments)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
