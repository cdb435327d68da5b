// Samples per second of every noise type and the ridged multifractal at 1 and 8 octaves, beside libnoise's
// bare gradient noise as the reference; prints each one's cost relative to the reference at the end. Samples are
// taken between two time slices, so each octave costs two bases.
#include <benchmark/benchmark.h>

#include <libnoise/noisegen.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "api.h"

namespace
{
const int kPointCount = 4096;
const LONG kRidged = 4000;

const std::vector<Vector>& Points()
{
  static const std::vector<Vector> points = [] {
    Random rng;
    rng.Init(2024);
    std::vector<Vector> p;
    for (int i = 0; i < kPointCount; ++i)
      p.push_back(Vector(rng.Get11() * 50.0, rng.Get11() * 50.0, rng.Get11() * 50.0));
    return p;
  }();
  return points;
}

std::map<std::string, double>& NanosPerSample()
{
  static std::map<std::string, double> times;
  return times;
}

void Record(benchmark::State& state)
{
  state.SetItemsProcessed(state.iterations() * kPointCount);
}

void BM_Reference(benchmark::State& state)
{
  Real sum = 0.0;
  for (auto _ : state)
    for (const Vector& p : Points())
      sum += noise::GradientCoherentNoise3D(p.x, p.y, p.z, 1, noise::QUALITY_BEST);
  benchmark::DoNotOptimize(sum);
  Record(state);
}

void BM_Noise(benchmark::State& state)
{
  LONG type = (LONG)state.range(0);
  Real octaves = (Real)state.range(1);
  HostNoise* n = HostNoise::Alloc(12345);
  n->InitFbm(8, 2.0, 1.0);
  Real sum = 0.0;
  for (auto _ : state)
    for (const Vector& p : Points())
      sum += type == kRidged ? n->RidgedMultifractal(p, 0.5, octaves, 1.0, 2.0) : n->Noise(type, 0, p, 0.5, octaves);
  benchmark::DoNotOptimize(sum);
  HostNoise::Free(n);
  Record(state);
}

void Types(benchmark::internal::Benchmark* b)
{
  for (LONG type : {(LONG)NOISE_GRADIENT, (LONG)NOISE_VALUE, (LONG)NOISE_CELLS, (LONG)NOISE_FBM, (LONG)NOISE_BILLOW,
                    (LONG)NOISE_TURBULENCE, kRidged})
    for (LONG octaves : {1, 8})
      b->Args({type, octaves});
}
} // namespace

BENCHMARK(BM_Reference);
BENCHMARK(BM_Noise)->Apply(Types);

// Reports each run and keeps its time per sample for the closing ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    for (const Run& run : runs)
      NanosPerSample()[run.benchmark_name()] = run.GetAdjustedRealTime() / kPointCount;
    ConsoleReporter::ReportRuns(runs);
  }
};

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& times = NanosPerSample();
  auto ref = times.find("BM_Reference");
  if (ref != times.end() && ref->second > 0.0)
    for (const auto& [name, ns] : times)
      std::printf("%-24s %8.1f ns/sample  %6.2f x the bare gradient noise\n", name.c_str(), ns, ns / ref->second);
  return 0;
}
