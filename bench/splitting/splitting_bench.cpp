// Splitting one large face into triangles: a comb, a star of random radii (both simple and concave) and random
// points in random order (sides crossing everywhere), each against a convex face of as many corners, which is
// cut as its fan after one look at every corner. The fitted growth of each shows how the split scales.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "api.h"
#include "host_polygons.h"
#include "meshes.h"
#include "ratio_reporter.h"

namespace
{
const double kPi = 3.14159265358979323846;

// n corners at even angles and radii drawn from 0.5 .. 1, or all at radius 1 (convex).
std::vector<Vector> Star(int n, bool randomRadii)
{
  std::mt19937 random(51);
  std::uniform_real_distribution<double> radius(0.5, 1.0);
  std::vector<Vector> corners;
  for (int k = 0; k < n; ++k)
  {
    const double r = randomRadii ? radius(random) : 1.0, angle = 2.0 * kPi * k / n;
    corners.push_back(Vector(r * std::cos(angle), r * std::sin(angle), 0));
  }
  return corners;
}

std::vector<Vector> RandomPoints(int n)
{
  std::mt19937 random(51);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Vector> corners;
  for (int k = 0; k < n; ++k)
  {
    const double x = unit(random);
    corners.push_back(Vector(x, unit(random), 0));
  }
  return corners;
}

void Split(benchmark::State& state, const std::vector<Vector>& corners)
{
  for (auto _ : state)
    benchmark::DoNotOptimize(host::nodes::TriangulatePolygon(corners).data());
  state.SetComplexityN((int64_t)corners.size());
  state.SetItemsProcessed(state.iterations());
}

void BM_SplitComb(benchmark::State& state)
{
  Split(state, meshtest::CombOutline((int)state.range(0) / 4));
}
void BM_SplitRandomStar(benchmark::State& state)
{
  Split(state, Star((int)state.range(0), true));
}
void BM_SplitRandomPoints(benchmark::State& state)
{
  Split(state, RandomPoints((int)state.range(0)));
}
void BM_SplitConvex(benchmark::State& state)
{
  Split(state, Star((int)state.range(0), false));
}

const int kFewest = 2500, kMost = 40000;
BENCHMARK(BM_SplitComb)->RangeMultiplier(2)->Range(kFewest, kMost)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SplitRandomStar)->RangeMultiplier(2)->Range(kFewest, kMost)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SplitRandomPoints)->RangeMultiplier(2)->Range(kFewest, kMost)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SplitConvex)->RangeMultiplier(2)->Range(kFewest, kMost)->Unit(benchmark::kMillisecond)->Complexity();
} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* face : {"BM_SplitComb", "BM_SplitRandomStar", "BM_SplitRandomPoints"})
  {
    const std::string measured = std::string(face) + "/" + std::to_string(kMost);
    const std::string what = std::string(face + 8) + " of " + std::to_string(kMost) + " corners against a convex face";
    reporter.PrintTimeRatio(what.c_str(), measured.c_str(), ("BM_SplitConvex/" + std::to_string(kMost)).c_str());
  }
  benchmark::Shutdown();
  return 0;
}
