// Samples per second of the pruned cell searches against plain searches of every cell in 3D and 4D for every
// metric (Minkowski with p = 1.5), and of the two cellular shaders' Output at 1 and 8 octaves. Prints the
// speed-up of the pruning at the end, with whether both searches give identical results on the benchmark's points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "api.h"
#include "api_random.h"
#include "cellnoise.h"
#include "cellshaders.h"
#include "host_loader.h"
#include "ratio_reporter.h"
#include "host_registry.h"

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

// Every feature point of every neighbour cell, no pruning: the plain searches the pruned ones are measured
// against, in 3D (27 cells, 3 points each) and 4D (81 cells, 4 points each).
template <int Axes>
void PlainSearch(const Vector& point, Real time, const CellDomain& domain, WorleyFeatures& out)
{
  const Real coords[4] = {point.x, point.y, point.z, time};
  const LONG periods[4] = {domain.periodX, domain.periodY, domain.periodZ, domain.periodT};
  LONG c[4];
  Real f[4];
  for (int a = 0; a < Axes; ++a)
  {
    c[a] = (LONG)std::floor(coords[a]);
    f[a] = coords[a] - c[a];
  }
  Real F1 = kCellFarDistance, F2 = kCellFarDistance, F3 = kCellFarDistance;
  LONG id = 0;
  Random rng;
  const int cells = Axes == 3 ? 27 : 81;
  for (int i = 0; i < cells; ++i)
  {
    const CellOffset4& o = cellNeighbours4[i];
    const LONG offset[4] = {o.dx, o.dy, o.dz, o.dw};
    LONG w[4];
    for (int a = 0; a < Axes; ++a)
      w[a] = WrapCell(c[a] + offset[a], periods[a]);
    LONG s = cellPermutation[(w[0] + cellPermutation[(w[1] + cellPermutation[w[2]]) & 1023]) & 1023];
    if (Axes == 4)
      s = cellPermutation[(w[3] + s) & 1023];
    rng.Init(s);
    for (LONG k = 0; k < Axes; ++k)
    {
      Real d[4];
      for (int a = 0; a < Axes; ++a)
        d[a] = offset[a] + rng.Get01() - f[a];
      Real e = Axes == 3 ? CellDistance(d[0], d[1], d[2], domain.metric, domain.exponent)
                         : CellDistance(d[0], d[1], d[2], d[3], domain.metric, domain.exponent);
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
  // The searches' finishing: sums scaled, Minkowski below 1 raised.
  Real F[3] = {F1, F2, F3};
  for (Real& v : F)
  {
    if (domain.metric == kCellMetricSum)
      v = Axes == 3 ? v / 1.4 : v * 0.5;
    else if (domain.metric == kCellMetricMinkowski && domain.exponent < 1.0)
      v = domain.exponent * std::pow(v, domain.exponent);
  }
  out.id1 = id / 1024.0;
  out.F1 = F[0];
  out.F2 = F[1];
  out.F3 = F[2];
}

const Real kBenchExponent = 1.5;

CellDomain DomainOf(LONG metric)
{
  CellDomain domain;
  domain.metric = metric;
  domain.exponent = kBenchExponent;
  return domain;
}

// The pruned and the plain search agree bit for bit on every benchmark point (time: the point's x / 7).
bool SameResults(CellSearchFunction pruned, CellSearchFunction plain, LONG metric)
{
  CellDomain domain = DomainOf(metric);
  for (const Vector& p : Points())
  {
    WorleyFeatures a, b;
    pruned(p, p.x / 7.0, domain, a);
    plain(p, p.x / 7.0, domain, b);
    if (a.F1 != b.F1 || a.F2 != b.F2 || a.F3 != b.F3 || a.id1 != b.id1)
      return false;
  }
  return true;
}

void RunSearch(benchmark::State& state, CellSearchFunction search)
{
  CellDomain domain = DomainOf((LONG)state.range(0));
  const std::vector<Vector>& points = Points();
  size_t i = 0;
  WorleyFeatures f;
  for (auto _ : state)
  {
    search(points[i], points[i].x / 7.0, domain, f);
    benchmark::DoNotOptimize(f);
    i = (i + 1) % points.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_CellSearch3D(benchmark::State& state)
{
  RunSearch(state, CellSearch3D);
}
void BM_PlainSearch3D(benchmark::State& state)
{
  RunSearch(state, PlainSearch<3>);
}
void BM_CellSearch4D(benchmark::State& state)
{
  RunSearch(state, CellSearch4D);
}
void BM_PlainSearch4D(benchmark::State& state)
{
  RunSearch(state, PlainSearch<4>);
}
BENCHMARK(BM_CellSearch3D)->DenseRange(0, 3)->ArgName("metric");
BENCHMARK(BM_PlainSearch3D)->DenseRange(0, 3)->ArgName("metric");
BENCHMARK(BM_CellSearch4D)->DenseRange(0, 3)->ArgName("metric");
BENCHMARK(BM_PlainSearch4D)->DenseRange(0, 3)->ArgName("metric");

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

void BM_GradShaderOutput(benchmark::State& state)
{
  RunOutput(state, ID_GRADSHADER);
}
void BM_SolidShaderOutput(benchmark::State& state)
{
  RunOutput(state, ID_SOLIDSHADER);
}
BENCHMARK(BM_GradShaderOutput)->Arg(1)->Arg(8)->ArgName("octaves");
BENCHMARK(BM_SolidShaderOutput)->Arg(1)->Arg(8)->ArgName("octaves");

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  // The plug-in's code is linked in; its resources are found through a folder context.
  host::plugins::FolderContext context("Brindel", PLUGHOST_SOURCE_DIR "/plugins/Brindel");
  if (!PluginMessage(PLUGIN_INIT_SYS_MESSAGE, nullptr) || !PluginStart())
    std::fprintf(stderr, "the cellular shaders did not register; their benchmarks are skipped\n");
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int axes : {3, 4})
    for (int metric = 0; metric <= 3; ++metric)
    {
      std::string suffix = std::to_string(axes) + "D/metric:" + std::to_string(metric);
      auto pruned = reporter.rates.find("BM_CellSearch" + suffix);
      auto plain = reporter.rates.find("BM_PlainSearch" + suffix);
      if (pruned == reporter.rates.end() || plain == reporter.rates.end() || plain->second <= 0.0)
        continue;
      bool same = axes == 3 ? SameResults(CellSearch3D, PlainSearch<3>, metric)
                            : SameResults(CellSearch4D, PlainSearch<4>, metric);
      std::printf("%dD metric %d: pruned search %.0f samples/s, plain %.0f samples/s, speed-up %.2f, results %s\n",
                  axes, metric, pruned->second, plain->second, pruned->second / plain->second,
                  same ? "identical" : "DIFFERENT");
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
