// Wire snapshots (DrawDocument and Rasterize) of 900 copies of a sphere, as clones (each a generator with a mesh of
// its own) and as instances of one, beside two references in the same run: the same polygons merged into one
// polygon object, and the ray-traced render of the clones on one thread. Printed: time per picture and the bytes
// the display list holds, with their ratios. Copies should cost what their polygons cost (time ratio near 1) and
// hold one sphere's wire where the merged mesh holds all of them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "api.h"
#include "api_primitives.h"
#include "host_draw.h"
#include "host_evaluation.h"
#include "host_renderer.h"
#include "ratio_reporter.h"

namespace
{
const LONG kRows = 30; // kRows x kRows copies
const LONG kWidth = 800;
const LONG kHeight = 600;
const Real kRadius = 8.0;
const Real kSpacing = 20.0;

enum Kind
{
  kClones = 0,
  kInstances = 1,
  kMerged = 2,
};
const char* const kKindNames[] = {"clones", "instances", "merged"};

Vector PlaceOf(LONG i)
{
  return Vector(kSpacing * (i % kRows), kSpacing * (i / kRows), 0.0);
}

BaseObject* AddAt(BaseDocument* doc, BaseObject* op, const Vector& at)
{
  op->SetMl(Matrix(at, Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
  doc->InsertObject(op, nullptr, nullptr);
  return op;
}

// The sphere's evaluated mesh copied to every place, as one polygon object.
PolygonObject* MergedSpheres(const PolygonObject* sphere)
{
  const LONG points = sphere->GetPointCount(), polygons = sphere->GetPolygonCount();
  PolygonObject* merged = PolygonObject::Alloc(points * kRows * kRows, polygons * kRows * kRows);
  for (LONG copy = 0; copy < kRows * kRows; ++copy)
  {
    for (LONG i = 0; i < points; ++i)
      merged->GetPointW()[copy * points + i] = sphere->GetPointR()[i] + PlaceOf(copy);
    for (LONG i = 0; i < polygons; ++i)
    {
      CPolygon c = sphere->GetPolygonR()[i];
      const LONG base = copy * points;
      merged->GetPolygonW()[copy * polygons + i] = CPolygon(c.a + base, c.b + base, c.c + base, c.d + base);
    }
  }
  return merged;
}

// A document of the kind's copies, evaluated; the caller frees it.
BaseDocument* CopiesDocument(Kind kind)
{
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* sphere = AddAt(doc, BaseObject::Alloc(Osphere), PlaceOf(0));
  sphere->GetDataInstance()->SetReal(PRIMITIVE_SPHERE_RADIUS, kRadius);
  host::Evaluate(doc);
  if (kind == kMerged)
  {
    PolygonObject* merged = MergedSpheres(static_cast<const PolygonObject*>(sphere->GetCache()));
    sphere->Remove();
    BaseObject::Free(sphere);
    AddAt(doc, merged, Vector());
  }
  for (LONG i = 1; kind != kMerged && i < kRows * kRows; ++i)
  {
    BaseObject* copy =
      kind == kClones ? static_cast<BaseObject*>(sphere->GetClone(0, nullptr)) : BaseObject::Alloc(Oinstance);
    if (kind == kInstances)
      copy->GetDataInstance()->SetLink(INSTANCEOBJECT_LINK, sphere);
    AddAt(doc, copy, PlaceOf(i));
  }
  host::Evaluate(doc);
  return doc;
}

// Bytes of the display list: its records and, once each, the shared wires' points and edges.
double DisplayListBytes(const BaseDraw& bd)
{
  std::set<const host::draw::Wire*> wires;
  double bytes = 0.0;
  for (const host::draw::DrawRecord& r : host::DrawAccess::GetDisplayList(bd))
  {
    bytes += sizeof(r) + r.points.size() * sizeof(Vector);
    if (r.wire && wires.insert(r.wire.get()).second)
      bytes += r.wire->points.size() * sizeof(Vector) + r.wire->edges.size() * sizeof(r.wire->edges[0]);
  }
  return bytes;
}

std::map<std::string, double> listBytes;

void BM_Snapshot(benchmark::State& state)
{
  const Kind kind = (Kind)state.range(0);
  BaseDocument* doc = CopiesDocument(kind);
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  double bytes = 0.0;
  for (auto _ : state)
  {
    BaseDraw bd;
    bd.SetFrame(kWidth, kHeight);
    host::draw::FrameObjects(bd, doc, nullptr, Vector(0, 0, 1));
    host::draw::DrawDocument(doc, &bd);
    if (!host::draw::Rasterize(bd, bitmap))
      state.SkipWithError("the picture could not be made");
    bytes = DisplayListBytes(bd);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["list_MB"] = bytes / 1e6;
  listBytes[kKindNames[kind]] = bytes;
  BaseBitmap::Free(bitmap);
  BaseDocument::Free(doc);
}

// The clones ray traced on one thread (the spheres by their exact form, as plughost renders them).
void BM_RenderClones(benchmark::State& state)
{
  BaseDocument* doc = CopiesDocument(kClones);
  host::render::Settings settings;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.mode = host::render::Mode::RayTraced;
  settings.threads = 1;
  for (auto _ : state)
  {
    host::render::Frame frame;
    std::string error;
    if (host::render::RenderDocument(settings, host::render::DocumentView(), doc, frame, host::render::Progress(),
                                     &error) != 0)
      state.SkipWithError(error.c_str());
  }
  state.SetItemsProcessed(state.iterations());
  BaseDocument::Free(doc);
}
} // namespace

// Wall time: the render works on a thread of its own.
BENCHMARK(BM_Snapshot)
  ->Arg(kClones)
  ->Arg(kInstances)
  ->Arg(kMerged)
  ->ArgNames({"kind"})
  ->UseRealTime()
  ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderClones)->UseRealTime()->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTimeRatio("900 clones against the same polygons in one mesh", "BM_Snapshot/kind:0/real_time",
                          "BM_Snapshot/kind:2/real_time");
  reporter.PrintTimeRatio("900 instances against the same polygons in one mesh", "BM_Snapshot/kind:1/real_time",
                          "BM_Snapshot/kind:2/real_time");
  reporter.PrintTimeRatio("snapshot of 900 clones against their render on one thread", "BM_Snapshot/kind:0/real_time",
                          "BM_RenderClones/iterations:2/real_time");
  for (const char* kind : {"clones", "instances"})
    if (listBytes.count(kind) && listBytes.count("merged") && listBytes["merged"] > 0.0)
      std::printf("display list of 900 %s: %.3f MB against %.3f MB for one mesh of their polygons, ratio %.2f\n", kind,
                  listBytes[kind] / 1e6, listBytes["merged"] / 1e6, listBytes[kind] / listBytes["merged"]);
  benchmark::Shutdown();
  return 0;
}
