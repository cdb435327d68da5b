// The UV mapping generator's rebuild after its child moved: a 999 x 999 grid (a million points) placed point by
// point onto a 100 x 100 target through its UVs, against a clone of the child (the least a rebuild that writes
// every point of a new cache costs), on the calling thread alone and with the host's workers. Prints the
// wall-clock times and their ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "api.h"
#include "api_evaluation.h"
#include "host_loader.h"
#include "meshes.h"
#include "ratio_reporter.h"
#include "host_evaluation.h"
#include "host_threads.h"

namespace
{
const LONG kGenerator = 1012265;
const int kTargetCells = 100;
const int kChildCells = 999;
const int kAllWorkers = 15;

// A 200 x 200 sheet with a gentle bump, UVs its flat layout, so the generator's rectangle covers it.
PolygonObject* Target()
{
  meshtest::Mesh m = meshtest::Grid(kTargetCells, kTargetCells, false, 0.0, 1);
  PolygonObject* op = PolygonObject::Alloc((LONG)m.points.size(), (LONG)m.polygons.size());
  UVWTag* uvw = UVWTag::Alloc((LONG)m.polygons.size());
  const Real scale = 200.0 / kTargetCells;
  for (size_t i = 0; i < m.points.size(); ++i)
  {
    const Vector& p = m.points[i];
    op->GetPointW()[i] = Vector((p.x - kTargetCells / 2) * scale, (p.y - kTargetCells / 2) * scale,
                                0.002 * (p.x - kTargetCells / 2) * (p.y - kTargetCells / 2));
  }
  for (size_t i = 0; i < m.polygons.size(); ++i)
  {
    const CPolygon& q = m.polygons[i];
    op->GetPolygonW()[i] = q;
    auto uv = [&](LONG k) { return Vector(m.points[k].x / kTargetCells, m.points[k].y / kTargetCells, 0); };
    uvw->Set((LONG)i, UVWStruct(uv(q.a), uv(q.b), uv(q.c), uv(q.d)));
  }
  op->InsertTag(uvw);
  op->SetName(String("Target"));
  op->Message(MSG_UPDATE);
  return op;
}

// The child: a grid of a million points inside the rectangle, lifted a little off the plane.
PolygonObject* Child()
{
  meshtest::Mesh m = meshtest::Grid(kChildCells, kChildCells, false, 0.1, 4);
  const Real scale = 180.0 / kChildCells;
  for (Vector& p : m.points)
    p = Vector((p.x - kChildCells / 2) * scale, (p.y - kChildCells / 2) * scale, p.z);
  PolygonObject* op = static_cast<PolygonObject*>(meshtest::MakeObject(m).release());
  op->SetName(String("Sheet"));
  op->Message(MSG_UPDATE);
  return op;
}

struct Fixture
{
  host::plugins::Loader loader;
  BaseDocument* doc = nullptr;
  BaseObject* gen = nullptr;
  PolygonObject* child = nullptr;
  bool ready = false;

  Fixture()
  {
    loader.StartLibraries({std::string(PLUGHOST_PLUGIN_DIR) + "/Morvane/Morvane.so"});
    doc = BaseDocument::Alloc();
    gen = BaseObject::Alloc(kGenerator);
    if (!gen)
      return;
    doc->InsertObject(gen, nullptr, nullptr);
    doc->InsertObject(Target(), gen, nullptr);
    child = Child();
    doc->InsertObject(child, gen, gen->GetDown());
    ready = host::Evaluate(doc) && host::Evaluate(doc) && Placed();
  }
  // The cache holds the sheet's clone with every point moved onto the bumped target.
  bool Placed() const
  {
    BaseObject* root = gen->GetCache();
    BaseObject* clone = root ? root->GetDown() : nullptr;
    if (!clone || !clone->IsInstanceOf(Opoint))
      return false;
    const PointObject* placed = static_cast<const PointObject*>(clone);
    if (placed->GetPointCount() != child->GetPointCount())
      return false;
    LONG moved = 0;
    for (LONG i = 0; i < placed->GetPointCount(); ++i)
      moved += placed->GetPointR()[i] != child->GetPointR()[i] ? 1 : 0;
    std::printf("%d of %d points moved by the placement\n", moved, placed->GetPointCount());
    return moved == placed->GetPointCount();
  }
};

Fixture* fixture = nullptr;

Fixture& Shared()
{
  if (!fixture)
    fixture = new Fixture();
  return *fixture;
}

// The argument is the number of the host's workers that help the calling thread.
void BM_RebuildMillionPlacedPoints(benchmark::State& state)
{
  Fixture& f = Shared();
  if (!f.ready)
    state.SkipWithError("the generator did not evaluate");
  host::threads::SetWorkerLimit((int)state.range(0));
  Real shift = 0.0;
  for (auto _ : state)
  {
    state.PauseTiming();
    shift = shift > 1.0 ? 0.0 : shift + 0.125;
    f.child->SetMl(Matrix(Vector(shift, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    state.ResumeTiming();
    benchmark::DoNotOptimize(host::Evaluate(f.doc));
  }
  host::threads::SetWorkerLimit(kAllWorkers);
  state.SetItemsProcessed(state.iterations());
}

void BM_CloneOfTheChild(benchmark::State& state)
{
  Fixture& f = Shared();
  for (auto _ : state)
  {
    BaseObject* copy = static_cast<BaseObject*>(f.child->GetClone());
    benchmark::DoNotOptimize(copy);
    BaseObject::Free(copy);
  }
  state.SetItemsProcessed(state.iterations());
}

// By the wall clock: the placement runs on the host's workers, whose time the calling thread's CPU time leaves out.
BENCHMARK(BM_RebuildMillionPlacedPoints)->Arg(0)->Arg(kAllWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CloneOfTheChild)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTimeRatio("rebuild placing a million points against a clone of the child",
                          "BM_RebuildMillionPlacedPoints/15/real_time", "BM_CloneOfTheChild/real_time");
  reporter.PrintTimeRatio("the same rebuild on the calling thread alone against it on the workers",
                          "BM_RebuildMillionPlacedPoints/0/real_time", "BM_RebuildMillionPlacedPoints/15/real_time");
  benchmark::Shutdown();
  // The document's nodes hold the plug-in's code: freed before the library closes.
  if (fixture)
  {
    BaseDocument::Free(fixture->doc);
    fixture->loader.End();
  }
  return 0;
}
