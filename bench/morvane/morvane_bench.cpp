// Placing 100k points of the generator's rectangle on a 20k-polygon target through the UV grid, against a scan
// of every polygon for the one that contains each point. Both must give the same points; prints the speed-up.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "api.h"
#include "mapperlinks.h"
#include "meshes.h"
#include "morvane.h"
#include "placement.h"
#include "ratio_reporter.h"
#include "surfaceframes.h"

namespace
{
const LONG kPointCount = 100000;
const int kCells = 100; // 100 x 100 quads, each as two triangles: 20000 polygons

// A jittered grid whose UVs are its flat layout: the UV square is covered without gaps.
PolygonObject* Target()
{
  meshtest::Mesh m = meshtest::Grid(kCells, kCells, true, 0.3, 17);
  PolygonObject* op = PolygonObject::Alloc((LONG)m.points.size(), (LONG)m.polygons.size());
  UVWTag* uvw = UVWTag::Alloc((LONG)m.polygons.size());
  for (size_t i = 0; i < m.points.size(); ++i)
  {
    Vector p = m.points[i];
    // Border points stay on the border so that the layout fills the square.
    if (i % (kCells + 1) == 0 || i % (kCells + 1) == (size_t)kCells)
      p.x = std::round(p.x);
    if (i <= (size_t)kCells || i >= m.points.size() - kCells - 1)
      p.y = std::round(p.y);
    m.points[i] = p;
    op->GetPointW()[i] = Vector(p.x, p.y, p.z + 0.05 * p.x * p.y);
  }
  for (size_t i = 0; i < m.polygons.size(); ++i)
  {
    const CPolygon& q = m.polygons[i];
    op->GetPolygonW()[i] = q;
    auto uv = [&](LONG k) { return Vector(m.points[k].x / kCells, m.points[k].y / kCells, 0); };
    uvw->Set((LONG)i, UVWStruct(uv(q.a), uv(q.b), uv(q.c), uv(q.d)));
  }
  op->InsertTag(uvw);
  op->Message(MSG_UPDATE);
  return op;
}

struct Fixture
{
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* node = BaseObject::Alloc(Onull);
  AGenerator gen;
  PlacementContext ctx;
  std::vector<Vector> points;
  bool ready = false;

  Fixture()
  {
    doc->InsertObject(node, nullptr, nullptr);
    gen.Init(node);
    PolygonObject* target = Target();
    doc->InsertObject(target, node, nullptr);
    MapperHelp help;
    help.generatorMg = node->GetMg();
    help.doc = doc;
    ready = RebuildMapperLinks(&gen, node, help, target, nullptr, FALSE, TRUE, TRUE, FALSE) && gen.mappers &&
            ResolveMapperLink(gen.mappers, doc) &&
            BuildPlacementContext(ctx, TransformOf(&gen), gen.mappers, nullptr, node->GetDataInstance());
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> xy(-99.0, 99.0), z(-5.0, 5.0);
    for (LONG i = 0; i < kPointCount; ++i)
      points.push_back(Vector(xy(rng), xy(rng), z(rng)));
  }
  ~Fixture()
  {
    FreeMapperLinks(&gen);
    BaseDocument::Free(doc);
  }
};

Fixture& Shared()
{
  static Fixture* fixture = new Fixture();
  return *fixture;
}

// The reference: every polygon tested, the highest index that contains the point wins (as in the grid's lists),
// then the same interpolation of corners, normals and height scales.
Bool LocateByScan(PlacementContext& ctx, const Vector& p, Vector& out)
{
  Vector uv3 = ctx.rectToUV * Vector(p.x, p.y, 0.0);
  UVPoint uv;
  uv.u = uv3.x;
  uv.v = uv3.y;
  for (LONG i = ctx.polygonCount - 1; i >= 0; --i)
  {
    const CPolygon& poly = ctx.polygons[i];
    const UVCorners& c = ctx.uvCorners[i];
    Real w[4] = {0, 0, 0, 0};
    Bool triangle = poly.IsTriangle();
    Bool inside = triangle
                    ? BarycentricInTriangle(uv, CornerUV(c, TRUE, 0), CornerUV(c, TRUE, 1), CornerUV(c, TRUE, 2), w)
                    : WachspressInQuad(uv, CornerUV(c, FALSE, 0), CornerUV(c, FALSE, 1), CornerUV(c, FALSE, 2),
                                       CornerUV(c, FALSE, 3), w);
    if (!inside)
      continue;
    Vector normals[4];
    Real scales[4];
    CornerNormals(ctx, i, normals);
    CornerHeightScales(ctx, i, scales);
    Vector position, lift;
    for (LONG k = 0; k < (triangle ? 3 : 4); ++k)
    {
      position += w[k] * ctx.points[CornerPoint(poly, k)];
      lift += (w[k] * scales[k]) * normals[k];
    }
    out = position + p.z * lift;
    return TRUE;
  }
  return FALSE;
}

void BM_PlaceThroughGrid(benchmark::State& state)
{
  Fixture& f = Shared();
  if (!f.ready)
    state.SkipWithError("the placement context could not be built");
  for (auto _ : state)
    for (const Vector& p : f.points)
    {
      Vector out;
      Real weight;
      benchmark::DoNotOptimize(LocatePointOnSurface(f.ctx, p, out, weight));
      benchmark::DoNotOptimize(out);
    }
  state.SetItemsProcessed(state.iterations() * kPointCount);
}

void BM_PlaceByScanningEveryPolygon(benchmark::State& state)
{
  Fixture& f = Shared();
  if (!f.ready)
    state.SkipWithError("the placement context could not be built");
  for (auto _ : state)
    for (const Vector& p : f.points)
    {
      Vector out;
      benchmark::DoNotOptimize(LocateByScan(f.ctx, p, out));
      benchmark::DoNotOptimize(out);
    }
  state.SetItemsProcessed(state.iterations() * kPointCount);
}

BENCHMARK(BM_PlaceThroughGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaceByScanningEveryPolygon)->Unit(benchmark::kMillisecond)->Iterations(1);

// Both ways give the same point for every point.
bool SameResults()
{
  Fixture& f = Shared();
  if (!f.ready)
    return false;
  // Frames are cached after their first use (normals rounded to 16 bits): warm the cache so both read it.
  for (const Vector& p : f.points)
  {
    Vector out;
    Real weight;
    LocatePointOnSurface(f.ctx, p, out, weight);
  }
  LONG located = 0;
  for (const Vector& p : f.points)
  {
    Vector a, b;
    Real weight;
    Bool ga = LocatePointOnSurface(f.ctx, p, a, weight);
    Bool gb = LocateByScan(f.ctx, p, b);
    if (ga != gb || (ga && a != b))
    {
      std::printf("differs at (%g, %g, %g)\n", p.x, p.y, p.z);
      return false;
    }
    located += ga;
  }
  std::printf("%d of %d points placed, the same by both ways\n", located, kPointCount);
  return located > 0;
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  bool same = SameResults();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto grid = reporter.rates.find("BM_PlaceThroughGrid"),
       scan = reporter.rates.find("BM_PlaceByScanningEveryPolygon/iterations:1");
  if (grid != reporter.rates.end() && scan != reporter.rates.end() && scan->second > 0.0)
    std::printf("grid against a scan of all %d polygons: %.0f against %.0f points per second, speed-up %.1f\n",
                2 * kCells * kCells, grid->second, scan->second, grid->second / scan->second);
  benchmark::Shutdown();
  return same ? 0 : 1;
}
