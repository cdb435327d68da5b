// Samples per second of the pruned cell search against an unpruned search of the same cells, and of the two
// cellular shaders' Output at 1 and 8 octaves. Prints the speed-up of the pruning at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "c4d.h"
#include "c4d_random.h"
#include "cellnoise.h"
#include "cellshaders.h"
#include "host_loader.h"

namespace
{
const int kPointCount = 4096;

std::vector<Vector> MakePoints()
{
  Random rng;
  rng.Init(2024);
  std::vector<Vector> points;
  for (int i = 0; i < kPointCount; ++i)
  {
    Real x = rng.Get11() * 50.0, y = rng.Get11() * 50.0, z = rng.Get11() * 50.0;
    points.push_back(Vector(x, y, z));
  }
  return points;
}

const std::vector<Vector>& Points()
{
  static const std::vector<Vector> points = MakePoints();
  return points;
}

// Every feature point of the 27 cells, no pruning: the baseline the pruned search is measured against.
void UnprunedSearch3D(const Vector& point, Real, const CellDomain& domain, WorleyFeatures& out)
{
  LONG c[3];
  Real f[3];
  const Real coords[3] = {point.x, point.y, point.z};
  for (int a = 0; a < 3; ++a)
  {
    c[a] = (LONG)std::floor(coords[a]);
    f[a] = coords[a] - c[a];
  }
  Real F1 = kCellFarDistance, F2 = kCellFarDistance, F3 = kCellFarDistance;
  LONG id = 0;
  Random rng;
  for (const CellOffset3& o : cellNeighbours3)
  {
    LONG wx = WrapCell(c[0] + o.dx, domain.periodX), wy = WrapCell(c[1] + o.dy, domain.periodY);
    LONG wz = WrapCell(c[2] + o.dz, domain.periodZ);
    LONG s = cellPermutation[(wx + cellPermutation[(wy + cellPermutation[wz]) & 1023]) & 1023];
    rng.Init(s);
    for (LONG k = 0; k < 3; ++k)
    {
      Real r1 = rng.Get01(), r2 = rng.Get01(), r3 = rng.Get01();
      Real e = CellDistance(o.dx + r1 - f[0], o.dy + r2 - f[1], o.dz + r3 - f[2], domain.metric, domain.exponent);
      if (e < F1)
      {
        F3 = F2;
        F2 = F1;
        F1 = e;
        id = cellPermutation[(s + k) & 1023];
      }
      else if (e < F2)
      {
        F3 = F2;
        F2 = e;
      }
      else if (e < F3)
        F3 = e;
    }
  }
  out.id1 = id / 1024.0;
  out.F1 = F1;
  out.F2 = F2;
  out.F3 = F3;
}

void RunSearch(benchmark::State& state, CellSearchFunction search)
{
  CellDomain domain;
  domain.metric = (LONG)state.range(0);
  domain.exponent = 1.5;
  const std::vector<Vector>& points = Points();
  size_t i = 0;
  WorleyFeatures f;
  for (auto _ : state)
  {
    search(points[i], 0.25, domain, f);
    benchmark::DoNotOptimize(f);
    i = (i + 1) % points.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_CellSearch3D(benchmark::State& state) { RunSearch(state, CellSearch3D); }
void BM_UnprunedSearch3D(benchmark::State& state) { RunSearch(state, UnprunedSearch3D); }
void BM_CellSearch4D(benchmark::State& state) { RunSearch(state, CellSearch4D); }
BENCHMARK(BM_CellSearch3D)->DenseRange(0, 3)->ArgName("metric");
BENCHMARK(BM_UnprunedSearch3D)->DenseRange(0, 3)->ArgName("metric");
BENCHMARK(BM_CellSearch4D)->Arg(0)->ArgName("metric");

// A shader of the plug-in, fractal with the given octave count, ready to sample in UVW space.
struct ShaderUnderTest
{
  BaseShader* shader = nullptr;
  ShaderUnderTest(LONG type, Real octaves)
  {
    shader = BaseShader::Alloc(type);
    if (!shader)
      return;
    BaseContainer* bc = shader->GetDataInstance();
    bc->SetLong(CELL_SPACE, CELL_SPACE_UVW);
    bc->SetBool(CELL_FRACTAL, octaves > 1.0);
    bc->SetReal(CELL_OCTAVES, octaves);
    shader->InitRender(InitRenderStruct());
  }
  ~ShaderUnderTest()
  {
    if (shader)
      shader->FreeRender();
    BaseShader::Free(shader);
  }
};

void RunOutput(benchmark::State& state, LONG type)
{
  ShaderUnderTest sut(type, (Real)state.range(0));
  if (!sut.shader)
  {
    state.SkipWithError("the shader is not registered");
    return;
  }
  const std::vector<Vector>& points = Points();
  size_t i = 0;
  ChannelData cd;
  cd.d = Vector(1e-4, 1e-4, 0.0); // fine enough that all 8 octaves count
  for (auto _ : state)
  {
    cd.p = points[i] * 0.02;
    Vector c = sut.shader->Sample(&cd);
    benchmark::DoNotOptimize(c);
    i = (i + 1) % points.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_GradShaderOutput(benchmark::State& state) { RunOutput(state, ID_GRADSHADER); }
void BM_SolidShaderOutput(benchmark::State& state) { RunOutput(state, ID_SOLIDSHADER); }
BENCHMARK(BM_GradShaderOutput)->Arg(1)->Arg(8)->ArgName("octaves");
BENCHMARK(BM_SolidShaderOutput)->Arg(1)->Arg(8)->ArgName("octaves");

// Keeps the samples per second of each run to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    for (const Run& run : runs)
    {
      auto it = run.counters.find("items_per_second");
      if (it != run.counters.end())
        rates[run.benchmark_name()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};
} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  // The plug-in's code is linked in; its resources are found through a folder context.
  host::plugins::FolderContext context("Brindel", PLUGHOST_SOURCE_DIR "/plugins/Brindel");
  if (!PluginMessage(C4DPL_INIT_SYS_MESSAGE, nullptr) || !PluginStart())
    std::fprintf(stderr, "the cellular shaders did not register; their benchmarks are skipped\n");
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int metric = 0; metric <= 3; ++metric)
  {
    std::string suffix = "/metric:" + std::to_string(metric);
    auto pruned = reporter.rates.find("BM_CellSearch3D" + suffix);
    auto brute = reporter.rates.find("BM_UnprunedSearch3D" + suffix);
    if (pruned != reporter.rates.end() && brute != reporter.rates.end() && brute->second > 0.0)
      std::printf("metric %d: pruned search %.0f samples/s, unpruned %.0f samples/s, ratio %.2f\n", metric,
                  pruned->second, brute->second, pruned->second / brute->second);
  }
  for (const char* shader : {"BM_GradShaderOutput", "BM_SolidShaderOutput"})
  {
    auto one = reporter.rates.find(std::string(shader) + "/octaves:1");
    auto eight = reporter.rates.find(std::string(shader) + "/octaves:8");
    if (one != reporter.rates.end() && eight != reporter.rates.end())
      std::printf("%s: %.0f samples/s at 1 octave, %.0f at 8 octaves\n", shader, one->second, eight->second);
  }
  host::plugins::Clear();
  benchmark::Shutdown();
  return 0;
}
