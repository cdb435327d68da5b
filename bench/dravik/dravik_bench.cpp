// A paste of 100,000 polygons (a 400 x 250 grid with UVs, a vertex map and polygon and point selections) into
// a 1000 x 1000 grid (a million quads) with its undo step, against a clone of the target (which the undo step
// alone costs once). Prints both times and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "api.h"
#include "fresh_copy_steps.h"
#include "meshes.h"
#include "pastepolygons.h"
#include "ratio_reporter.h"

namespace
{
const int kTargetCells = 1000;
const int kPieceCellsX = 400, kPieceCellsY = 250;

PolygonObject* Grid(int cellsX, int cellsY, unsigned seed)
{
  return static_cast<PolygonObject*>(meshtest::MakeObject(meshtest::Grid(cellsX, cellsY, false, 0.2, seed)).release());
}

void AddUVs(PolygonObject* op)
{
  UVWTag* uvw = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, op->GetPolygonCount()));
  const Vector* p = op->GetPointR();
  for (LONG i = 0; i < op->GetPolygonCount(); ++i)
  {
    const CPolygon& q = op->GetPolygonR()[i];
    uvw->Set(i, UVWStruct(p[q.a] * 0.001, p[q.b] * 0.001, p[q.c] * 0.001, p[q.d] * 0.001));
  }
}

// The copied piece: UVs, a weight per point, every other polygon row selected, a band of points selected.
PolygonObject* Piece()
{
  PolygonObject* op = Grid(kPieceCellsX, kPieceCellsY, 9);
  op->SetMl(Matrix(Vector(3, 1, -2), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
  AddUVs(op);
  VariableTag* map = op->MakeVariableTag(Tvertexmap, op->GetPointCount());
  SReal* w = static_cast<SReal*>(map->GetDataAddressW());
  for (LONG i = 0; i < op->GetPointCount(); ++i)
    w[i] = (SReal)(i % 101) / 100.0f;
  for (LONG row = 0; row < kPieceCellsY; row += 2)
    op->GetPolygonS()->SelectAll(row * kPieceCellsX, row * kPieceCellsX + kPieceCellsX - 1);
  op->GetPointS()->SelectAll(1000, 50000);
  return op;
}

struct Fixture
{
  BaseDocument* doc = BaseDocument::Alloc();
  PolygonObject* target = Grid(kTargetCells, kTargetCells, 5);
  PieceArray pieces;

  Fixture()
  {
    AddUVs(target);
    doc->InsertObject(target, nullptr, nullptr);
    pieces.Append(Piece());
  }
};

Fixture& Shared()
{
  static Fixture* fixture = new Fixture();
  return *fixture;
}

// A paste of the pieces into a fresh copy of the target (with its undo step), or a clone of that copy.
void Pastes(benchmark::State& state, bool paste)
{
  Fixture& f = Shared();
  FreshCopyStep pasteInto = [&f](BaseDocument* doc, BaseObject* copy) {
    benchmark::DoNotOptimize(PasteInto(f.pieces, copy, doc, TRUE));
  };
  TimeStepsOnFreshCopies(state, f.doc, f.target, paste ? pasteInto : FreshCopyStep());
}

void BM_Paste100kPolygons(benchmark::State& state)
{
  Pastes(state, true);
}
void BM_CloneOfTheTarget(benchmark::State& state)
{
  Pastes(state, false);
}

BENCHMARK(BM_Paste100kPolygons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloneOfTheTarget)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTimeRatio("paste of 100,000 polygons into a million quads against a clone of the target",
                          "BM_Paste100kPolygons", "BM_CloneOfTheTarget");
  benchmark::Shutdown();
  return 0;
}
