// A cursor move on a 200 x 200 grid with the picker kept against one that is built again for every move (what
// the fingerprints save), and a collapse (UV step, weld and commit with undo) against cloning the same mesh once
// (the least a change of every record costs). Prints both ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "api.h"
#include "meshes.h"
#include "pointpicker.h"
#include "ratio_reporter.h"
#include "tessanetool.h"

namespace
{
const int kCells = 200;

// A document in points mode with the grid (UVs = positions / cells) filling a 600 x 600 view.
struct Fixture
{
  BaseDocument* doc = BaseDocument::Alloc();
  PolygonObject* grid = meshtest::MakeObject(meshtest::Grid(kCells, kCells, false, 0.0, 1)).release();
  BaseDraw* bd = nullptr;
  BaseContainer settings;

  Fixture()
  {
    UVWTag* uvw = static_cast<UVWTag*>(grid->MakeVariableTag(Tuvw, grid->GetPolygonCount()));
    const Vector* p = grid->GetPointR();
    for (LONG i = 0; i < grid->GetPolygonCount(); ++i)
    {
      const CPolygon& q = grid->GetPolygonR()[i];
      uvw->Set(i, UVWStruct(p[q.a] / kCells, p[q.b] / kCells, p[q.c] / kCells, p[q.d] / kCells));
    }
    doc->InsertObject(grid, nullptr, nullptr);
    doc->SetActiveObject(grid);
    doc->SetMode(Mpoints);
    bd = doc->GetActiveBaseDraw();
    bd->SetFrame(600, 600);
    Matrix camera;
    camera.off = Vector(kCells / 2.0, kCells / 2.0, -10.0);
    bd->SetCamera(camera, CAMERA_PARALLEL, 600.0 / kCells);
  }
};

Fixture& Shared()
{
  static Fixture* fixture = new Fixture();
  return *fixture;
}

void CursorMoves(benchmark::State& state, bool rebuildEachMove)
{
  Fixture& f = Shared();
  PointPicker picker;
  PointHit hit;
  Real x = 0.0;
  for (auto _ : state)
  {
    if (rebuildEachMove)
      picker.Release();
    picker.Prepare(f.doc, f.bd, f.settings, nullptr);
    x = x >= 599.0 ? 0.0 : x + 1.0;
    picker.Pick(nullptr, x, 300.0, &hit);
    benchmark::DoNotOptimize(hit.record.i);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_CursorMoveKeptPicker(benchmark::State& state)
{
  CursorMoves(state, false);
}
void BM_CursorMoveRebuiltPicker(benchmark::State& state)
{
  CursorMoves(state, true);
}

// Each collapse works on a fresh copy of the grid, made outside the timing.
void Collapses(benchmark::State& state, bool collapse)
{
  Fixture& f = Shared();
  LONG middle = (kCells / 2) * (kCells + 1) + kCells / 2;
  for (auto _ : state)
  {
    state.PauseTiming();
    BaseObject* copy = static_cast<BaseObject*>(f.grid->GetClone());
    f.doc->InsertObject(copy, nullptr, nullptr);
    state.ResumeTiming();
    if (collapse)
    {
      f.doc->StartUndo();
      benchmark::DoNotOptimize(CollapsePoint(f.doc, copy, middle, middle + 1, TRUE));
      f.doc->EndUndo();
    }
    else
    {
      Atom* again = copy->GetClone();
      benchmark::DoNotOptimize(again);
      BaseObject* free = static_cast<BaseObject*>(again);
      BaseObject::Free(free);
    }
    state.PauseTiming();
    if (collapse)
      f.doc->DoUndo(); // keeps the undo stack from growing with every run
    BaseObject::Free(copy);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Collapse(benchmark::State& state)
{
  Collapses(state, true);
}
void BM_CloneOfTheMesh(benchmark::State& state)
{
  Collapses(state, false);
}

BENCHMARK(BM_CursorMoveKeptPicker);
BENCHMARK(BM_CursorMoveRebuiltPicker);
BENCHMARK(BM_Collapse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloneOfTheMesh)->Unit(benchmark::kMillisecond);

void PrintRatio(const RatioReporter& reporter, const char* what, const char* a, const char* b)
{
  auto x = reporter.rates.find(a), y = reporter.rates.find(b);
  if (x != reporter.rates.end() && y != reporter.rates.end() && y->second > 0.0)
    std::printf("%s: %.1f against %.1f per second, ratio %.2f\n", what, x->second, y->second, x->second / y->second);
}
} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatio(reporter, "cursor moves, kept picker against a rebuild per move", "BM_CursorMoveKeptPicker",
             "BM_CursorMoveRebuiltPicker");
  PrintRatio(reporter, "collapses against clones of the mesh", "BM_Collapse", "BM_CloneOfTheMesh");
  benchmark::Shutdown();
  return 0;
}
