// What large hostile scenes cost, each beside a reference in the same run: a container of many entries loaded
// against parsing its file alone, many objects of one name run against as many distinct names, the deepest
// allowed hierarchy loaded and saved against the same objects side by side. Each pair prints its ratio, and
// the fitted growth shows each stays linear.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "api.h"
#include "commands.h"
#include "host_scene.h"
#include "temp_folder.h"

namespace
{
// Nested, level i sits at JSON depth 3 + 2i counting the scene object and its objects array, so
// the 120th level (i = 119) reaches depth 241.
const int kDeepest = 120; // the readers refuse nesting past 256 levels of JSON, two per object level

// Body of a one-triangle polygon, spliced inside an object's braces after its name.
const char* kTriangle = R"("points": [[0,0,0], [1,0,0], [0,1,0]], "polygons": [[0,1,2]])";

std::string SceneOf(const std::string& objects)
{
  return R"({"format": "plughost-scene", "version": 1, "objects": [)" + objects + "]}";
}

// One null object whose data array holds count long entries; for count 2 the array is [{"id": 0,
// ...}, {"id": 1, ...}], with the comma only before the second.
std::string ManyEntries(int count)
{
  std::string data;
  for (int i = 0; i < count; ++i)
    data += std::string(i ? ", " : "") + R"({"id": )" + std::to_string(i) + R"(, "type": "long", "value": 1})";
  return SceneOf(R"({"type": "null", "data": [)" + data + "]}");
}

// With oneName every object is named "Cube"; otherwise they are "Cube0", "Cube1" and so on, each
// with the same triangle.
std::string ManyObjects(int count, bool oneName)
{
  std::string objects;
  for (int i = 0; i < count; ++i)
    objects += std::string(i ? ", " : "") + R"({"type": "polygon", "name": "Cube)" +
               (oneName ? std::string() : std::to_string(i)) + R"(", )" + kTriangle + "}";
  return SceneOf(objects);
}

// Nested, each level but the last opens a children array that holds the next level, and the
// closing loop adds count - 1 "]}" pairs; for 3 that gives Level0 [Level1 [Level2] ]. Flat, the
// same count of objects follow one another, each closed at once.
std::string Hierarchy(int count, bool nested)
{
  std::string objects;
  for (int i = 0; i < count; ++i)
  {
    objects += std::string(i && !nested ? ", " : "") + R"({"type": "null", "name": "Level)" + std::to_string(i) + "\"";
    if (nested && i + 1 < count)
      objects += R"(, "children": [)";
    else
      objects += "}";
  }
  if (nested)
    for (int i = 0; i + 1 < count; ++i)
      objects += "]}";
  return SceneOf(objects);
}

// Scene files are written once per size and kept for the run.
const std::string& SceneFile(const std::string& name, const std::string& text)
{
  static TempFolder folder;
  static std::map<std::string, std::string> written;
  auto it = written.find(name);
  if (it == written.end())
    it = written.emplace(name, folder.Write(name + ".json", text)).first;
  return it->second;
}

std::string ReadText(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each iteration loads into a fresh document and frees it whether or not the load succeeded, so no
// iteration loads on top of earlier objects.
void Load(benchmark::State& state, const std::string& path)
{
  for (auto _ : state)
  {
    BaseDocument* doc = BaseDocument::Alloc();
    host::Error error;
    if (!host::scene::Load(path, doc, &error))
      state.SkipWithError(error.Text().c_str());
    BaseDocument::Free(doc);
  }
}

void BM_LoadManyEntries(benchmark::State& state)
{
  int n = (int)state.range(0);
  Load(state, SceneFile("entries" + std::to_string(n), ManyEntries(n)));
  // Gives Complexity() the size to fit the measured times against.
  state.SetComplexityN(n);
}

// The reference: the same file read and parsed, with nothing built from it.
void BM_ParseManyEntries(benchmark::State& state)
{
  int n = (int)state.range(0);
  const std::string& path = SceneFile("entries" + std::to_string(n), ManyEntries(n));
  for (auto _ : state)
    benchmark::DoNotOptimize(nlohmann::json::parse(ReadText(path)));
  state.SetComplexityN(n);
}

// The "same" and "distinct" prefixes keep the two name variants in separate files of equal size.
void Run(benchmark::State& state, bool oneName)
{
  int n = (int)state.range(0);
  const std::string& path = SceneFile((oneName ? "same" : "distinct") + std::to_string(n), ManyObjects(n, oneName));
  plughost::Options options;
  options.pluginFolder = PLUGHOST_PLUGIN_DIR;
  for (auto _ : state)
  {
    // A new folder per iteration gives each run an empty output path; creating and removing it is
    // inside the timed region.
    TempFolder out;
    std::fflush(stdout);
    if (plughost::RunScene(options, path, out.path + "/out") != plughost::kOk)
      state.SkipWithError("the run failed");
  }
  state.SetComplexityN(n);
}

void BM_RunObjectsOfOneName(benchmark::State& state)
{
  Run(state, true);
}
void BM_RunObjectsOfDistinctNames(benchmark::State& state)
{
  Run(state, false);
}

void RoundTrip(benchmark::State& state, bool nested)
{
  // Both variants hold kDeepest objects, so their ratio reflects only the nesting.
  const std::string& path = SceneFile(nested ? "deep" : "flat", Hierarchy(kDeepest, nested));
  TempFolder out;
  for (auto _ : state)
  {
    BaseDocument* doc = BaseDocument::Alloc();
    host::Error error;
    // If the load fails, the save is skipped and the load's error is reported.
    if (!host::scene::Load(path, doc, &error) || !host::scene::Save(doc, out.path + "/scene.json", &error))
      state.SkipWithError(error.Text().c_str());
    BaseDocument::Free(doc);
  }
}

void BM_RoundTripDeepestHierarchy(benchmark::State& state)
{
  RoundTrip(state, true);
}
void BM_RoundTripSameObjectsSideBySide(benchmark::State& state)
{
  RoundTrip(state, false);
}

// Multiplier 4 from 1 << 12 to 1 << 18 gives 4096, 16384, 65536 and 262144 entries.
BENCHMARK(BM_LoadManyEntries)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ParseManyEntries)
  ->RangeMultiplier(4)
  ->Range(1 << 12, 1 << 18)
  ->Unit(benchmark::kMillisecond)
  ->Complexity();
// Here the sizes are 256, 1024 and 4096 objects.
BENCHMARK(BM_RunObjectsOfOneName)
  ->RangeMultiplier(4)
  ->Range(1 << 8, 1 << 12)
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime()
  ->Complexity();
BENCHMARK(BM_RunObjectsOfDistinctNames)
  ->RangeMultiplier(4)
  ->Range(1 << 8, 1 << 12)
  ->Unit(benchmark::kMillisecond)
  ->UseRealTime()
  ->Complexity();
// No range and no complexity fit: the hierarchy is always kDeepest levels.
BENCHMARK(BM_RoundTripDeepestHierarchy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTripSameObjectsSideBySide)->Unit(benchmark::kMillisecond);

// Keeps the time of the largest size of each benchmark, to print each pair's ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
  // Only plain iteration runs without errors are kept, which leaves out the aggregates that
  // Complexity() adds. Later sizes overwrite earlier ones, so the largest size is what remains.
  // "BM_LoadManyEntries/262144" gives the family "BM_LoadManyEntries" and the size "262144".
  void ReportRuns(const std::vector<Run>& runs) override
  {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
      {
        std::string name = run.benchmark_name();
        std::string family = name.substr(0, name.find('/'));
        // Adjusted time is in the benchmark's own unit, milliseconds for all of these, which
        // matches the "ms" printed.
        seconds_[family] = run.GetAdjustedRealTime();
        sizes_[family] = name.find('/') == std::string::npos ? std::string() : name.substr(name.find('/') + 1);
      }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatio(const std::string& what, const std::string& measured, const std::string& reference)
  {
    // Prints nothing when either family has no kept run, for example when it was filtered out, or
    // when the reference time is zero.
    if (!seconds_.count(measured) || !seconds_.count(reference) || seconds_[reference] <= 0.0)
      return;
    std::printf("%s%s: %.1f ms against %.1f ms, ratio %.2f\n", what.c_str(),
                sizes_[measured].empty() ? "" : (" (" + sizes_[measured] + ")").c_str(), seconds_[measured],
                seconds_[reference], seconds_[measured] / seconds_[reference]);
  }

private:
  std::map<std::string, double> seconds_;
  std::map<std::string, std::string> sizes_;
};
} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Ratios are printed only after every benchmark has run and been recorded by the reporter.
  reporter.PrintRatio("container entries, scene load against parsing alone", "BM_LoadManyEntries",
                      "BM_ParseManyEntries");
  reporter.PrintRatio("objects of one name against distinct names, whole run", "BM_RunObjectsOfOneName",
                      "BM_RunObjectsOfDistinctNames");
  reporter.PrintRatio("hierarchy " + std::to_string(kDeepest) + " deep against side by side, load and save",
                      "BM_RoundTripDeepestHierarchy", "BM_RoundTripSameObjectsSideBySide");
  benchmark::Shutdown();
  return 0;
}
