// Smoothing runs timed per phase (prepare, operator, assembly, solve) on noisy grids and a noisy sphere,
// with the same systems solved again by Eigen's SparseLU and SimplicialLDLT as a reference: the counters
// give each phase's time, our solve time over the reference's, and the largest difference of the results.
#include <benchmark/benchmark.h>

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseLU>
#include <chrono>
#include <cmath>
#include <queue>
#include <vector>

#include "meshes.h"
#include "mydirectsolverwrapper.h"
#include "smoothoperator.h"

namespace
{
typedef std::chrono::steady_clock Clock;
typedef Eigen::SparseMatrix<double, Eigen::ColMajor, int> EigenMatrix;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

enum MeshKind
{
  kGrid128,
  kGrid256,
  kGrid512,
  kSphere,
};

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
  const char* names[] = {"grid128", "grid256", "grid512", "sphere256"};
  return names[kind];
}

EigenMatrix ToEigen(const SparseMatrix& A)
{
  std::vector<Eigen::Triplet<double>> entries;
  for (LONG r = 0; r < A.GetRowCount(); ++r)
    for (LONG k = A.rowStarts.data[r]; k < A.rowStarts.data[r + 1]; ++k)
      entries.emplace_back(r, A.columnIndices.data[k], A.values.data[k]);
  EigenMatrix m(A.GetRowCount(), A.columns);
  m.setFromTriplets(entries.begin(), entries.end());
  m.makeCompressed();
  return m;
}

// Row scales s with diag(s) A symmetric: A = I + S_i D_i^-1 K (K symmetric) gives s_j / s_i = A_ij / A_ji,
// carried along the matrix's pattern from each component's first row.
std::vector<double> SymmetrisingScales(const EigenMatrix& A)
{
  EigenMatrix At = A.transpose();
  int n = (int)A.rows();
  std::vector<double> scale(n, 0.0);
  for (int root = 0; root < n; ++root)
  {
    if (scale[root] != 0.0)
      continue;
    scale[root] = 1.0;
    std::queue<int> open;
    open.push(root);
    while (!open.empty())
    {
      int i = open.front();
      open.pop();
      // Column i of At is row i of A: entries A_ij; column i of A holds A_ji.
      for (EigenMatrix::InnerIterator ij(At, i); ij; ++ij)
      {
        int j = (int)ij.row();
        if (j == i || scale[j] != 0.0)
          continue;
        double aji = A.coeff(j, i);
        if (std::fabs(ij.value()) < 1e-300 || std::fabs(aji) < 1e-300)
          continue;
        scale[j] = scale[i] * ij.value() / aji;
        open.push(j);
      }
    }
  }
  return scale;
}

struct PhaseTimes
{
  double prepare = 0, op = 0, assembly = 0, solve = 0, lu = 0, ldlt = 0;
  double luDifference = 0, ldltDifference = 0;
  // Normwise relative residuals |A x - b| / (|A| |x| + |b|) of our solutions and of SparseLU's.
  double residual = 0, luResidual = 0;
  long unknowns = 0, nonZeros = 0;
};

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

double LargestDifference(const Eigen::VectorXd& reference, const Real* x)
{
  double largest = 0.0;
  for (Eigen::Index i = 0; i < reference.size(); ++i)
    largest = std::fmax(largest, std::fabs(reference[i] - x[i]));
  return largest;
}

void SolveWithEigen(const SparseMatrix& A, const ContainerArray<Real>& b, const Real* x, PhaseTimes& t)
{
  EigenMatrix a = ToEigen(A);
  Eigen::VectorXd rhs = Eigen::Map<const Eigen::VectorXd>(b.data, b.count);
  Eigen::VectorXd ours = Eigen::Map<const Eigen::VectorXd>(x, b.count);
  t.residual = std::fmax(t.residual, RelativeResidual(a, ours, rhs));

  Clock::time_point start = Clock::now();
  Eigen::SparseLU<EigenMatrix, Eigen::COLAMDOrdering<int>> lu;
  lu.analyzePattern(a);
  lu.factorize(a);
  Eigen::VectorXd luSolution = lu.solve(rhs);
  t.lu += Seconds(start);
  t.luDifference = std::fmax(t.luDifference, LargestDifference(luSolution, x));
  t.luResidual = std::fmax(t.luResidual, RelativeResidual(a, luSolution, rhs));

  std::vector<double> scale = SymmetrisingScales(a);
  EigenMatrix symmetric = Eigen::Map<const Eigen::VectorXd>(scale.data(), (Eigen::Index)scale.size()).asDiagonal() * a;
  Eigen::VectorXd scaledRhs = rhs.cwiseProduct(Eigen::Map<const Eigen::VectorXd>(scale.data(), (Eigen::Index)scale.size()));
  start = Clock::now();
  Eigen::SimplicialLDLT<EigenMatrix, Eigen::Lower, Eigen::AMDOrdering<int>> ldlt;
  ldlt.compute(symmetric);
  Eigen::VectorXd ldltSolution = ldlt.solve(scaledRhs);
  t.ldlt += Seconds(start);
  t.ldltDifference = std::fmax(t.ldltDifference, LargestDifference(ldltSolution, x));
}

// One smoothing run as RunSmoothingIterations does it, with each phase timed and each solve repeated by Eigen.
bool TimedRun(meshtest::ObjectPtr& op, LONG scheme, LONG iterations, Bool squared, PhaseTimes& t)
{
  Real strength = SmoothingStrength(1.0, scheme, squared);
  Clock::time_point start = Clock::now();
  SmoothSystem system;
  if (!PrepareSmoothSystem(&system, op.get(), nullptr, SchemeNeedsTriangles(scheme), TRUE, squared ? 2 : 1))
    return false;
  t.prepare += Seconds(start);
  LONG n = system.unknownCount;
  t.unknowns = n;
  Real step = -(strength / iterations);
  for (LONG iteration = 0; iteration < iterations; ++iteration)
  {
    start = Clock::now();
    SparseMatrix L, single;
    if (squared ? !(BuildSmoothingOperator(&system, scheme, single) && SparseMatrix::Multiply(single, single, L))
                : !BuildSmoothingOperator(&system, scheme, L))
      return false;
    t.op += Seconds(start);
    std::vector<Real> solutions((size_t)n * 3);
    for (LONG k = 0; k < 3; ++k)
    {
      start = Clock::now();
      SparseMatrix A;
      ContainerArray<Real> b;
      if (!AssembleSmoothingSystem(&system, step, L, &system.points[0].x + k, 3, A, b))
        return false;
      A.SortAllRows();
      t.assembly += Seconds(start);
      t.nonZeros = A.rowStarts.data[n];
      start = Clock::now();
      if (!SolveSparseMatrix(A, b.data, &solutions[(size_t)k * n], TRUE))
        return false;
      t.solve += Seconds(start);
      SolveWithEigen(A, b, &solutions[(size_t)k * n], t);
    }
    for (LONG i = 0; i < system.pointCount; ++i)
      if (system.marks.data[i] >= 0)
        for (LONG k = 0; k < 3; ++k)
          system.points[i][k] = solutions[(size_t)k * n + system.marks.data[i]];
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
  PhaseTimes t;
  for (auto _ : state)
  {
    meshtest::ObjectPtr op = meshtest::MakeObject(mesh);
    PhaseTimes run;
    if (!TimedRun(op, scheme, iterations, squared, run))
    {
      state.SkipWithError("smoothing run failed");
      return;
    }
    state.SetIterationTime(run.prepare + run.op + run.assembly + run.solve);
    t = run;
  }
  state.SetLabel(MeshName(kind));
  state.counters["points"] = (double)mesh.points.size();
  state.counters["unknowns"] = (double)t.unknowns;
  state.counters["nnz"] = (double)t.nonZeros;
  state.counters["prepare_ms"] = t.prepare * 1e3;
  state.counters["operator_ms"] = t.op * 1e3;
  state.counters["assembly_ms"] = t.assembly * 1e3;
  state.counters["solve_ms"] = t.solve * 1e3;
  state.counters["eigenLU_ms"] = t.lu * 1e3;
  state.counters["eigenLDLT_ms"] = t.ldlt * 1e3;
  state.counters["ratioLU"] = t.solve / t.lu;
  state.counters["ratioLDLT"] = t.solve / t.ldlt;
  state.counters["diffLU"] = t.luDifference;
  state.counters["diffLDLT"] = t.ldltDifference;
  state.counters["residual"] = t.residual;
  state.counters["residualLU"] = t.luResidual;
}

void Arguments(benchmark::internal::Benchmark* b)
{
  for (int kind : {kGrid128, kGrid256, kGrid512, kSphere})
    for (int scheme : {SMOOTH_SCHEME_UNIFORM, SMOOTH_SCHEME_COTANGENT_AREA})
      for (int iterations : {1, 4})
        for (int squared : {0, 1})
          b->Args({kind, scheme, iterations, squared});
  b->ArgNames({"mesh", "scheme", "iterations", "squared"});
}
} // namespace

BENCHMARK(BM_Smoothing)->Apply(Arguments)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
