// Phong normals of a 1,000 x 1,000-quad grid cut into bands by breaks, without and with an angle limit, and of a
// sphere of a million polygons whose poles join a thousand triangles each: the present sorts beside the first
// version's hash maps in the same run. Prints each time against the reference's and the ratio, and each one's peak
// of heap memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "heap_peak.h"
#include "map_phong_normals.h"
#include "meshes.h"
#include "ratio_reporter.h"

namespace
{
const int kGridCells = 1000;
const int kBandRows = 10;
const int kSphereRings = 1000;
const int kSphereSegments = 1000;
const Real kAngleLimitDegrees = 30.0;

enum CaseKind
{
  kGrid,
  kGridLimited,
  kSphere,
  kCaseCount
};
const char* const kCaseNames[kCaseCount] = {"grid", "grid, angle limit", "sphere"};

// The grid as the OBJ benchmark writes it, with a break on the first side of every quad of every tenth row; the
// sphere without breaks.
struct Case
{
  explicit Case(int kind)
  {
    if (kind == kSphere)
    {
      mesh = meshtest::Sphere(kSphereRings, kSphereSegments, 0.001, 5);
      return;
    }
    mesh = meshtest::Grid(kGridCells, kGridCells, false, 0.25, 3);
    for (LONG row = kBandRows; row < kGridCells; row += kBandRows)
      for (LONG column = 0; column < kGridCells; ++column)
        breaks.Select(4 * (row * kGridCells + column));
    settings.breaks = &breaks;
    settings.limitAngle = kind == kGridLimited;
    settings.angle = Rad(kAngleLimitDegrees);
  }
  meshtest::Mesh mesh;
  BaseSelect breaks;
  host::render::PhongSettings settings;
};

const Case& TheCase(int kind)
{
  static const Case grid(kGrid), limited(kGridLimited), sphere(kSphere);
  const Case* cases[kCaseCount] = {&grid, &limited, &sphere};
  return *cases[kind];
}

typedef std::vector<Vector> (*Normals)(const std::vector<Vector>&, const std::vector<CPolygon>&,
                                       const host::render::PhongSettings&);

void Measure(benchmark::State& state, Normals normals)
{
  const Case& c = TheCase((int)state.range(0));
  // Both give the same bits; anything else makes the comparison void.
  if (normals != MapPhongNormals)
  {
    std::vector<Vector> mine = normals(c.mesh.points, c.mesh.polygons, c.settings);
    std::vector<Vector> reference = MapPhongNormals(c.mesh.points, c.mesh.polygons, c.settings);
    if (std::memcmp(mine.data(), reference.data(), mine.size() * sizeof(Vector)) != 0)
      state.SkipWithError("the normals differ from the reference's");
  }
  size_t peak = 0;
  for (auto _ : state)
  {
    const size_t before = HeapNow();
    ResetHeapPeak();
    std::vector<Vector> result = normals(c.mesh.points, c.mesh.polygons, c.settings);
    benchmark::DoNotOptimize(result.data());
    peak = std::max(peak, HeapPeak() - before);
  }
  state.SetLabel(kCaseNames[state.range(0)]);
  state.counters["peak_MiB"] = (double)peak / (1 << 20);
  state.SetItemsProcessed(state.iterations());
}

void BM_PhongNormals(benchmark::State& state)
{
  Measure(state, host::render::PhongNormals);
}

void BM_MapPhongNormals(benchmark::State& state)
{
  Measure(state, MapPhongNormals);
}
} // namespace

BENCHMARK(BM_MapPhongNormals)
  ->DenseRange(0, kCaseCount - 1)
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime()
  ->Iterations(3);
BENCHMARK(BM_PhongNormals)->DenseRange(0, kCaseCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int which = 0; which < kCaseCount; ++which)
  {
    const std::string suffix = "/" + std::to_string(which) + "/iterations:3/real_time";
    const std::string what = std::string("Phong normals of the ") + kCaseNames[which] + " against the hash maps'";
    reporter.PrintTimeRatio(what.c_str(), ("BM_PhongNormals" + suffix).c_str(),
                            ("BM_MapPhongNormals" + suffix).c_str());
  }
  benchmark::Shutdown();
  return 0;
}
