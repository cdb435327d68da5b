// A post effect's pass over a 1920 x 1080 frame (the colour-map effect of the loaded plug-in, mapping each pixel's
// value) on one thread against eight, by the wall clock. Prints both times and their ratio.
#include <benchmark/benchmark.h>

#include <string>

#include "api.h"
#include "host_loader.h"
#include "host_renderer.h"
#include "ratio_reporter.h"

namespace
{
const LONG kColourMap = 1024853;
const LONG kValueOnly = 1001;
const LONG kWidth = 1920;
const LONG kHeight = 1080;

struct Fixture
{
  host::plugins::Loader loader;
  BaseVideoPost* effect = nullptr;
  host::render::Frame source;

  Fixture()
  {
    loader.StartLibraries({std::string(PLUGHOST_PLUGIN_DIR) + "/Ambrel/Ambrel.so"});
    effect = BaseVideoPost::Alloc(kColourMap);
    if (effect)
      effect->GetDataInstance()->SetBool(kValueOnly, TRUE);
    source.width = kWidth;
    source.height = kHeight;
    source.pixels.resize((size_t)kWidth * kHeight);
    for (LONG y = 0; y < kHeight; ++y)
      for (LONG x = 0; x < kWidth; ++x)
        source.pixels[(size_t)y * kWidth + x] = Vector(x / 400.0, y / 300.0, (x + y) / 900.0);
  }
};

Fixture* fixture = nullptr;

Fixture& Shared()
{
  if (!fixture)
    fixture = new Fixture();
  return *fixture;
}

void BM_ColourMap(benchmark::State& state)
{
  Fixture& f = Shared();
  if (!f.effect)
    state.SkipWithError("the post effect could not be made");
  host::render::Frame frame = f.source;
  for (auto _ : state)
  {
    state.PauseTiming();
    frame.pixels = f.source.pixels;
    state.ResumeTiming();
    benchmark::DoNotOptimize(host::render::RunPostEffects({f.effect}, nullptr, frame, (LONG)state.range(0)));
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ColourMap)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTimeRatio("the colour map over a full-HD frame on one thread against eight", "BM_ColourMap/1/real_time",
                          "BM_ColourMap/8/real_time");
  benchmark::Shutdown();
  // The effect holds the plug-in's code: freed before the library closes.
  if (fixture)
  {
    BaseVideoPost::Free(fixture->effect);
    fixture->loader.End();
  }
  return 0;
}
