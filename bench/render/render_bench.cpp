// 1920 x 1080 renders of a cellular shader in both render modes on 1 and 8 threads, and the machine's own limit
// in the same run: 8 independent single-thread renders at once. Prints the speed-up of 8 threads over one
// against that limit (the fastest of --benchmark_repetitions runs each), whether the 8-thread picture equals the
// single-thread one bit for bit, and the machine's load average, since other work on the machine skews both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "api.h"
#include "cellparams.h"
#include "cellshaders.h"
#include "host_loader.h"
#include "host_renderer.h"
#include "host_registry.h"

namespace
{
typedef std::chrono::steady_clock Clock;

const LONG kWidth = 1920;
const LONG kHeight = 1080;
const LONG kThreads = 8;

// A fractal cellular shader of the plug-in, sampled in UVW space.
BaseShader* MakeShader()
{
  BaseShader* shader = BaseShader::Alloc(ID_GRADSHADER);
  if (!shader)
    return nullptr;
  BaseContainer* bc = shader->GetDataInstance();
  bc->SetLong(CELL_SPACE, CELL_SPACE_UVW);
  bc->SetBool(CELL_FRACTAL, TRUE);
  bc->SetReal(CELL_OCTAVES, 3.0);
  return shader;
}

host::render::Settings SettingsOf(host::render::Mode mode, LONG threads)
{
  host::render::Settings s;
  s.width = kWidth;
  s.height = kHeight;
  s.mode = mode;
  s.threads = threads;
  s.tiles = 8;
  return s;
}

double RenderSeconds(BaseShader* shader, host::render::Mode mode, LONG threads, host::render::Frame& frame)
{
  Clock::time_point start = Clock::now();
  host::render::RenderShader(SettingsOf(mode, threads), host::render::DefaultScene(), shader, nullptr, frame);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::map<std::string, double> seconds;
std::map<std::string, bool> identical;

// The fastest run of each measurement: the one the rest of the machine disturbed least.
void KeepFastest(const std::string& key, double t)
{
  auto it = seconds.find(key);
  seconds[key] = it == seconds.end() ? t : std::min(it->second, t);
}

double OneMinuteLoad()
{
  double load[1] = {-1.0};
  return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

const char* ModeName(host::render::Mode mode)
{
  return mode == host::render::Mode::UvPlane ? "uv" : "raytraced";
}

// One frame on the given number of render threads.
void BM_Render(benchmark::State& state)
{
  host::render::Mode mode = (host::render::Mode)state.range(0);
  LONG threads = (LONG)state.range(1);
  BaseShader* shader = MakeShader();
  if (!shader)
  {
    state.SkipWithError("the cellular shader is not registered");
    return;
  }
  host::render::Frame frame, single;
  double t = 0.0;
  for (auto _ : state)
  {
    t = RenderSeconds(shader, mode, threads, frame);
    state.SetIterationTime(t);
  }
  KeepFastest(std::string(ModeName(mode)) + "/" + std::to_string(threads), t);
  if (threads > 1)
  {
    RenderSeconds(shader, mode, 1, single);
    identical[ModeName(mode)] = single.pixels == frame.pixels;
  }
  BaseShader::Free(shader);
}

// kThreads single-thread frames rendered at once, each with its own shader: what the machine gives 8 threads
// that share nothing of the renderer.
void BM_IndependentRenders(benchmark::State& state)
{
  host::render::Mode mode = (host::render::Mode)state.range(0);
  std::vector<BaseShader*> shaders;
  for (LONG i = 0; i < kThreads; ++i)
    shaders.push_back(MakeShader());
  double t = 0.0;
  for (auto _ : state)
  {
    Clock::time_point start = Clock::now();
    std::vector<std::thread> renders;
    for (LONG i = 0; i < kThreads; ++i)
      renders.emplace_back([&, i] {
        host::render::Frame frame;
        RenderSeconds(shaders[i], mode, 1, frame);
      });
    for (std::thread& r : renders)
      r.join();
    t = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(t);
  }
  KeepFastest(std::string(ModeName(mode)) + "/independent", t);
  for (BaseShader* shader : shaders)
    BaseShader::Free(shader);
}

void Modes(benchmark::internal::Benchmark* b, bool withThreads)
{
  for (int mode : {(int)host::render::Mode::UvPlane, (int)host::render::Mode::RayTraced})
    if (withThreads)
      for (int threads : {1, (int)kThreads})
        b->Args({mode, threads});
    else
      b->Args({mode});
}
} // namespace

BENCHMARK(BM_Render)
  ->Apply([](benchmark::internal::Benchmark* b) { Modes(b, true); })
  ->ArgNames({"mode", "threads"})
  ->UseManualTime()
  ->Iterations(1)
  ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndependentRenders)
  ->Apply([](benchmark::internal::Benchmark* b) { Modes(b, false); })
  ->ArgNames({"mode"})
  ->UseManualTime()
  ->Iterations(1)
  ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  host::plugins::FolderContext context("Brindel", PLUGHOST_SOURCE_DIR "/plugins/Brindel");
  if (!PluginMessage(PLUGIN_INIT_SYS_MESSAGE, nullptr) || !PluginStart())
    std::fprintf(stderr, "the cellular shaders did not register; the render benchmarks are skipped\n");
  const double loadBefore = OneMinuteLoad();
  benchmark::RunSpecifiedBenchmarks();
  const double loadAfter = OneMinuteLoad();
  for (const char* mode : {"uv", "raytraced"})
  {
    std::string m = mode;
    if (!seconds.count(m + "/1") || !seconds.count(m + "/8") || !seconds.count(m + "/independent"))
      continue;
    double one = seconds[m + "/1"], eight = seconds[m + "/8"], limit = kThreads * one / seconds[m + "/independent"];
    std::printf("%s %dx%d: 1 thread %.0f ms, %d threads %.0f ms, speed-up %.2f; %d independent single-thread "
                "renders reach %.2f; ratio %.2f; picture %s\n",
                mode, (int)kWidth, (int)kHeight, one * 1e3, (int)kThreads, eight * 1e3, one / eight, (int)kThreads,
                limit, one / eight / limit, identical[m] ? "bit-identical" : "DIFFERENT");
  }
  std::printf("load average (1 minute) %.2f before the runs, %.2f after\n", loadBefore, loadAfter);
  host::plugins::Clear();
  benchmark::Shutdown();
  return 0;
}
