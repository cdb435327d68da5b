// The transform tool on a 1000 x 1000 grid (a million quads) with every point selected: a drag step's point
// operation against a plain loop applying the same matrix, a box fit against a plain loop bounding every point
// in the box's frame, and the selection fingerprint that every refresh computes against the fit it saves.
// Prints the three ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "api.h"
#include "globoperation.h"
#include "manipulator.h"
#include "meshes.h"
#include "objinfo.h"
#include "ratio_reporter.h"

namespace
{
const int kCells = 1000;

// A document in point mode with one active grid whose points are all selected, and a move under way.
struct Fixture
{
  BaseDocument* doc = BaseDocument::Alloc();
  PolygonObject* op = nullptr;
  LONG pointCount = 0;
  BaseContainer settings;
  ObjInfoList list;
  GlobOperation* move = CreateGlobOperation(KESTRIX_MODE_MOVE);
  DragContext context;

  Fixture()
    : op(static_cast<PolygonObject*>(meshtest::MakeObject(meshtest::Grid(kCells, kCells, false, 0.2, 5)).release()))
  {
    pointCount = op->GetPointCount();
    op->SetMl(Matrix(Vector(4, -2, 7), Vector(0, 0, 2), Vector(0, 1, 0), Vector(-1, 0, 0)));
    op->GetPointS()->SelectAll(0, pointCount - 1);
    doc->InsertObject(op, nullptr, nullptr);
    doc->SetActiveObject(op);
    doc->SetMode(Mpoints);
    BuildObjectList(doc, nullptr, &settings, list, TRUE);
    PrepareObjInfo(list[0], doc, nullptr, &settings);
    context.doc = doc;
    context.mode = Mpoints;
    list[0]->SetOperation(move->CreateOpOperation(context, list[0]));
    move->SetFrame(Matrix(Vector(1, 2, 3), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1)));
    move->current = Vector(12.5, -3.25, 0);
    Manipulator box;
    BoxHandle handle;
    move->Apply(context, &box, handle);
  }
  ~Fixture()
  {
    list.Clear();
    Release(move);
    BaseDocument::Free(doc);
  }
};

Fixture& Shared()
{
  static Fixture* fixture = new Fixture();
  return *fixture;
}

void BM_PointOperationApply(benchmark::State& state)
{
  Fixture& f = Shared();
  ObjInfo* record = f.list[0];
  for (auto _ : state)
  {
    record->operation->Apply(record, f.move, f.context);
    benchmark::DoNotOptimize(f.op->GetPointR()[f.pointCount - 1]);
  }
  state.SetItemsProcessed(state.iterations());
}

// The same matrix applied by a loop over the saved points, without selection ranges or records.
void BM_PlainMatrixLoop(benchmark::State& state)
{
  Fixture& f = Shared();
  std::vector<Vector> saved(f.op->GetPointR(), f.op->GetPointR() + f.pointCount);
  Matrix G0 = f.op->GetMg();
  Matrix M = !G0 * f.move->WorldMatrix() * G0;
  for (auto _ : state)
  {
    Vector* p = f.op->GetPointW();
    for (LONG i = 0; i < f.pointCount; ++i)
      p[i] = M * saved[(size_t)i];
    benchmark::DoNotOptimize(p[f.pointCount - 1]);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FitBox(benchmark::State& state)
{
  Fixture& f = Shared();
  Manipulator box;
  for (auto _ : state)
    benchmark::DoNotOptimize(box.FitBox(f.doc, nullptr, &f.settings, f.list, TRUE));
  state.SetItemsProcessed(state.iterations());
}

// The least a fit does: every point through the object's matrix, bounded.
void BM_PlainBoundsLoop(benchmark::State& state)
{
  Fixture& f = Shared();
  for (auto _ : state)
  {
    Matrix T = f.op->GetMg();
    const Vector* p = f.op->GetPointR();
    Vector lo(1e308), hi(-1e308);
    for (LONG i = 0; i < f.pointCount; ++i)
    {
      Vector q = T * p[i];
      lo = Vector(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
      hi = Vector(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
    }
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SelectionHash(benchmark::State& state)
{
  Fixture& f = Shared();
  for (auto _ : state)
    benchmark::DoNotOptimize(SelectionHash(f.doc, f.list));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_PointOperationApply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMatrixLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBoundsLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionHash);

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("a million quads, %d points selected\n", Shared().pointCount);
  reporter.PrintTimeRatio("drag step against a plain matrix loop", "BM_PointOperationApply", "BM_PlainMatrixLoop");
  reporter.PrintTimeRatio("box fit against a plain bounds loop", "BM_FitBox", "BM_PlainBoundsLoop");
  auto hash = reporter.rates.find("BM_SelectionHash"), fit = reporter.rates.find("BM_FitBox");
  if (hash != reporter.rates.end() && fit != reporter.rates.end() && hash->second > 0.0 && fit->second > 0.0)
    std::printf("fingerprint against a full fit: %.0f ns against %.2f ms\n", 1e9 / hash->second, 1e3 / fit->second);
  benchmark::Shutdown();
  return 0;
}
