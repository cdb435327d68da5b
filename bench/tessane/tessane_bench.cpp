// A cursor move on a 200 x 200 grid with the picker kept against one that is built again for every move (what
// the fingerprints save), and a collapse (UV step, weld and commit with undo) against cloning the same mesh once
// (the least a change of every record costs), on that grid and on a million quads. Prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "api.h"
#include "api_viewportselect.h"
#include "fresh_copy_steps.h"
#include "meshes.h"
#include "pointpicker.h"
#include "ratio_reporter.h"
#include "tessanetool.h"

namespace
{
const int kCells = 200;

// A document in points mode with a grid of cells x cells quads filling a 600 x 600 view; with UVs, a UVW tag of
// positions / cells.
struct Fixture
{
  BaseDocument* doc = BaseDocument::Alloc();
  PolygonObject* grid = nullptr;
  BaseDraw* bd = nullptr;
  BaseContainer settings;

  Fixture(int cells, bool withUVs) : grid(meshtest::MakeObject(meshtest::Grid(cells, cells, false, 0.0, 1)).release())
  {
    if (withUVs)
      AddUVs(cells);
    doc->InsertObject(grid, nullptr, nullptr);
    doc->SetActiveObject(grid);
    doc->SetMode(Mpoints);
    bd = doc->GetActiveBaseDraw();
    bd->SetFrame(600, 600);
    Matrix camera;
    camera.off = Vector(cells / 2.0, cells / 2.0, -10.0);
    bd->SetCamera(camera, CAMERA_PARALLEL, 600.0 / cells);
  }
  void AddUVs(int cells)
  {
    UVWTag* uvw = static_cast<UVWTag*>(grid->MakeVariableTag(Tuvw, grid->GetPolygonCount()));
    const Vector* p = grid->GetPointR();
    for (LONG i = 0; i < grid->GetPolygonCount(); ++i)
    {
      const CPolygon& q = grid->GetPolygonR()[i];
      uvw->Set(i, UVWStruct(p[q.a] / cells, p[q.b] / cells, p[q.c] / cells, p[q.d] / cells));
    }
  }
};

Fixture& Shared()
{
  static Fixture* fixture = new Fixture(kCells, true);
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

// A collapse in the middle of a fresh copy of the grid (with its undo step), or a clone of that copy.
void Collapses(benchmark::State& state, Fixture& f, int cells, bool collapse)
{
  LONG middle = (cells / 2) * (cells + 1) + cells / 2;
  FreshCopyStep collapseMiddle = [middle](BaseDocument* doc, BaseObject* copy) {
    doc->StartUndo();
    benchmark::DoNotOptimize(CollapsePoint(doc, copy, middle, middle + 1, TRUE));
    doc->EndUndo();
  };
  TimeStepsOnFreshCopies(state, f.doc, f.grid, collapse ? collapseMiddle : FreshCopyStep());
}

void BM_Collapse(benchmark::State& state)
{
  Collapses(state, Shared(), kCells, true);
}
void BM_CloneOfTheMesh(benchmark::State& state)
{
  Collapses(state, Shared(), kCells, false);
}

// The host's picker with only visible points, built for a 1000 x 1000 grid (a million quads) filling a 600 x 600
// view, against the least any picker must do: project every point through the view's camera once.
const int kMillionCells = 1000;

Fixture& SharedMillion()
{
  static Fixture* fixture = new Fixture(kMillionCells, false);
  return *fixture;
}

void BM_PickerBuildMillionQuads(benchmark::State& state)
{
  Fixture& f = SharedMillion();
  for (auto _ : state)
  {
    ViewportSelect* vs = ViewportSelect::Alloc();
    benchmark::DoNotOptimize(vs->Init(600, 600, f.bd, f.grid, VIEWPORTSELECT_POINTS, TRUE, 0));
    ViewportSelect::Free(vs);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ProjectEveryPointMillionQuads(benchmark::State& state)
{
  Fixture& f = SharedMillion();
  const Vector* p = f.grid->GetPointR();
  LONG count = f.grid->GetPointCount();
  for (auto _ : state)
  {
    // The camera's inverse once, then each point as the view projects it (parallel).
    Matrix toCamera = !f.bd->GetMg() * f.grid->GetMg();
    Real zoom = f.bd->GetZoom(), cx = f.bd->GetWidth() * 0.5, cy = f.bd->GetHeight() * 0.5;
    Real sum = 0.0;
    for (LONG i = 0; i < count; ++i)
    {
      Vector c = toCamera * p[i];
      sum += (cx + c.x * zoom) + (cy - c.y * zoom) + c.z;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
}

// A collapse and a clone at a million quads with UVs: a weld in the middle of a 1000 x 1000 grid.
Fixture& SharedMillionWithUVs()
{
  static Fixture* fixture = new Fixture(kMillionCells, true);
  return *fixture;
}

void BM_CollapseMillionQuads(benchmark::State& state)
{
  Collapses(state, SharedMillionWithUVs(), kMillionCells, true);
}
void BM_CloneMillionQuads(benchmark::State& state)
{
  Collapses(state, SharedMillionWithUVs(), kMillionCells, false);
}

// Wall-clock time: the build runs on several threads, whose work the calling thread's processor time leaves out.
BENCHMARK(BM_PickerBuildMillionQuads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProjectEveryPointMillionQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CursorMoveKeptPicker);
BENCHMARK(BM_CursorMoveRebuiltPicker);
BENCHMARK(BM_Collapse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloneOfTheMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollapseMillionQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloneMillionQuads)->Unit(benchmark::kMillisecond);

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
  reporter.PrintTimeRatio("a million quads: a collapse against a clone of the mesh", "BM_CollapseMillionQuads",
                          "BM_CloneMillionQuads");
  reporter.PrintTimeRatio("a million quads: a picker build against a projection of every point",
                          "BM_PickerBuildMillionQuads/real_time", "BM_ProjectEveryPointMillionQuads");
  benchmark::Shutdown();
  return 0;
}
