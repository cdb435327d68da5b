// A drag step's point operation on 200k selected points against a plain loop applying the same matrix, and the
// selection fingerprint that every refresh computes against the full box fit it saves. Prints both ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "api.h"
#include "globoperation.h"
#include "manipulator.h"
#include "objinfo.h"
#include "ratio_reporter.h"

namespace
{
const LONG kPointCount = 200000;

// A document in point mode with one active object whose points are all selected.
struct Fixture
{
  BaseDocument* doc = BaseDocument::Alloc();
  PolygonObject* op = PolygonObject::Alloc(kPointCount, 0);
  BaseContainer settings;
  ObjInfoList list;
  GlobOperation* move = CreateGlobOperation(KESTRIX_MODE_MOVE);
  DragContext context;

  Fixture()
  {
    Vector* p = op->GetPointW();
    for (LONG i = 0; i < kPointCount; ++i)
      p[i] = Vector(i % 447, i / 447, (i * 7) % 13);
    op->GetPointS()->SelectAll(0, kPointCount - 1);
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
    benchmark::DoNotOptimize(f.op->GetPointR()[kPointCount - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kPointCount);
}

// The same matrix applied by a loop over the saved points, without selection ranges or records.
void BM_PlainMatrixLoop(benchmark::State& state)
{
  Fixture& f = Shared();
  std::vector<Vector> saved(f.op->GetPointR(), f.op->GetPointR() + kPointCount);
  Matrix G0 = f.op->GetMg();
  Matrix M = !G0 * f.move->WorldMatrix() * G0;
  for (auto _ : state)
  {
    Vector* p = f.op->GetPointW();
    for (LONG i = 0; i < kPointCount; ++i)
      p[i] = M * saved[(size_t)i];
    benchmark::DoNotOptimize(p[kPointCount - 1]);
  }
  state.SetItemsProcessed(state.iterations() * kPointCount);
}

void BM_SelectionHash(benchmark::State& state)
{
  Fixture& f = Shared();
  for (auto _ : state)
    benchmark::DoNotOptimize(SelectionHash(f.doc, f.list));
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

BENCHMARK(BM_PointOperationApply);
BENCHMARK(BM_PlainMatrixLoop);
BENCHMARK(BM_SelectionHash);
BENCHMARK(BM_FitBox);

void PrintRatio(const RatioReporter& reporter, const char* what, const char* a, const char* b, const char* unit)
{
  auto x = reporter.rates.find(a), y = reporter.rates.find(b);
  if (x != reporter.rates.end() && y != reporter.rates.end() && y->second > 0.0)
    std::printf("%s: %.0f against %.0f %s per second, ratio %.2f\n", what, x->second, y->second, unit,
                x->second / y->second);
}
} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatio(reporter, "point operation against a plain loop", "BM_PointOperationApply", "BM_PlainMatrixLoop",
             "points");
  PrintRatio(reporter, "fingerprint against a full fit", "BM_SelectionHash", "BM_FitBox", "calls");
  benchmark::Shutdown();
  return 0;
}
