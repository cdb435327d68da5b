// The smoothing deformer under a 1000 x 1000 grid (a million quads) re-evaluated when only its strength changed,
// against the smoothing run alone (operator, factorisation and solves) on a system prepared once. Prints both
// times and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api.h"
#include "api_evaluation.h"
#include "host_loader.h"
#include "meshes.h"
#include "ratio_reporter.h"
#include "smooth.h"
#include "smoothoperator.h"
#include "host_evaluation.h"

namespace
{
const int kCells = 1000;
const Real kStrengths[2] = {100.0, 90.0};

meshtest::Mesh NoisyGrid()
{
  return meshtest::Grid(kCells, kCells, false, 0.25, 3);
}

struct Fixture
{
  host::plugins::Loader loader;
  BaseDocument* doc = nullptr;
  BaseObject* deformer = nullptr;
  bool ready = false;

  Fixture()
  {
    loader.StartLibraries({std::string(PLUGHOST_PLUGIN_DIR) + "/smooth/smooth.so"});
    doc = BaseDocument::Alloc();
    PolygonObject* grid = meshtest::MakeObject(NoisyGrid()).release();
    doc->InsertObject(grid, nullptr, nullptr);
    deformer = BaseObject::Alloc(ID_SMOOTH_DEFORMER);
    if (!deformer)
      return;
    doc->InsertObject(deformer, grid, nullptr);
    ready = host::Evaluate(doc) && grid->GetDeformCache();
  }
};

Fixture* fixture = nullptr;

Fixture& Shared()
{
  if (!fixture)
    fixture = new Fixture();
  return *fixture;
}

void BM_DeformerStrengthChanged(benchmark::State& state)
{
  Fixture& f = Shared();
  if (!f.ready)
    state.SkipWithError("the deformer did not evaluate");
  int turn = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    f.deformer->GetDataInstance()->SetReal(SMOOTH_STRENGTH, kStrengths[turn++ % 2]);
    f.deformer->SetDirty(DIRTYFLAGS_DATA);
    state.ResumeTiming();
    benchmark::DoNotOptimize(host::Evaluate(f.doc));
  }
  state.SetItemsProcessed(state.iterations());
}

// The same smoothing step (the deformer's settings) on a system prepared once; the points are put back
// outside the timing.
void BM_SmoothingRunAlone(benchmark::State& state)
{
  meshtest::ObjectPtr owned = meshtest::MakeObject(NoisyGrid());
  PolygonObject* grid = owned.get();
  std::vector<Vector> original(grid->GetPointR(), grid->GetPointR() + grid->GetPointCount());
  SmoothSystem system;
  if (!PrepareSmoothSystem(&system, grid, nullptr, FALSE, TRUE, 2))
    state.SkipWithError("the system could not be prepared");
  int turn = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    std::copy(original.begin(), original.end(), grid->GetPointW());
    Real strength = SmoothingStrength(kStrengths[turn++ % 2], SMOOTH_SCHEME_INVERSE_LENGTH, FALSE);
    state.ResumeTiming();
    RunSmoothingIterations(&system, nullptr, strength, SMOOTH_SCHEME_INVERSE_LENGTH, 1, nullptr, FALSE);
    benchmark::DoNotOptimize(grid->GetPointR()[0]);
  }
  ReleaseSmoothSystem(&system);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_DeformerStrengthChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothingRunAlone)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTimeRatio("a million quads, strength changed, against the smoothing run alone",
                          "BM_DeformerStrengthChanged", "BM_SmoothingRunAlone");
  benchmark::Shutdown();
  // The document's nodes hold the plug-in's code: freed before the library closes.
  if (fixture)
  {
    BaseDocument::Free(fixture->doc);
    fixture->loader.End();
  }
  return 0;
}
