// End to end: `plughost run` smoothing a noisy 512 x 512 grid read from OBJ (3 iterations, border kept) and
// writing the result, against the Eigen SimplicialLDLT program (smooth_eigen) doing the same steps with the same
// OBJ in and out. Each side runs twice, alternating, and keeps its faster run, so a burst of load on a shared
// machine does not decide the ratio. Prints both times, their ratio and the largest coordinate difference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "meshes.h"
#include "temp_folder.h"

namespace
{
typedef std::chrono::steady_clock Clock;
const int kGridCells = 511;
const int kIterations = 3;
const double kStrength = 1.0;
const int kRounds = 2;

std::string GridObj()
{
  meshtest::Mesh m = meshtest::Grid(kGridCells, kGridCells, false, 0.25, 3);
  std::string text;
  char line[128];
  for (const Vector& p : m.points)
  {
    std::snprintf(line, sizeof(line), "v %.17g %.17g %.17g\n", p.x, p.y, p.z);
    text += line;
  }
  for (const CPolygon& q : m.polygons)
  {
    std::snprintf(line, sizeof(line), "f %ld %ld %ld %ld\n", (long)q.a + 1, (long)q.b + 1, (long)q.c + 1,
                  (long)q.d + 1);
    text += line;
  }
  return text;
}

// A polygon object read from grid.obj under a smoothing deformer with the scheme.
std::string Scene(long scheme)
{
  std::ostringstream s;
  s << R"({"format": "plughost-scene", "version": 1, "objects": [{"type": "polygon", "name": "Grid", )"
    << R"("obj": "grid.obj", "children": [{"type": 1021149, "name": "Smooth", "data": [)"
    << R"({"id": 1000, "type": "real", "value": )" << kStrength << "}, "
    << R"({"id": 2000, "type": "long", "value": )" << kIterations << "}, "
    << R"({"id": 3000, "type": "long", "value": )" << scheme << "}, "
    << R"({"id": 4000, "type": "long", "value": 1}, {"id": 6000, "type": "long", "value": 0}]}]}]})";
  return s.str();
}

// Seconds the command took, or a negative value when it failed.
double TimedCommand(const std::string& command)
{
  Clock::time_point start = Clock::now();
  int status = std::system(command.c_str());
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return status == 0 ? seconds : -1.0;
}

std::vector<double> ObjCoordinates(const std::string& path)
{
  std::ifstream file(path);
  std::vector<double> values;
  std::string line;
  while (std::getline(file, line))
  {
    double x, y, z;
    if (line.rfind("v ", 0) == 0 && std::sscanf(line.c_str() + 2, "%lf %lf %lf", &x, &y, &z) == 3)
      values.insert(values.end(), {x, y, z});
  }
  return values;
}

double LargestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
  if (a.size() != b.size() || a.empty())
    return INFINITY;
  double largest = 0.0;
  for (size_t i = 0; i < a.size(); ++i)
    largest = std::fmax(largest, std::fabs(a[i] - b[i]));
  return largest;
}

void BM_SmoothingRun(benchmark::State& state)
{
  long scheme = (long)state.range(0);
  TempFolder folder;
  std::string input = folder.Write("in/grid.obj", GridObj());
  std::string scene = folder.Write("in/scene.json", Scene(scheme));
  std::string out = folder.path + "/out";
  std::string eigenOut = folder.path + "/eigen.obj";
  std::string plughost = std::string(PLUGHOST_PROGRAM) + " run " + scene + " --out " + out + " --plugins " +
                         PLUGHOST_PLUGIN_DIR + " > /dev/null";
  std::ostringstream eigen;
  eigen << SMOOTH_EIGEN_PROGRAM << " " << input << " " << eigenOut << " " << scheme << " " << kIterations << " "
        << kStrength;
  double ours = INFINITY, reference = INFINITY;
  for (auto _ : state)
  {
    for (int round = 0; round < kRounds; ++round)
    {
      double r = TimedCommand(eigen.str()), o = TimedCommand(plughost);
      if (r < 0 || o < 0)
      {
        state.SkipWithError("a run failed");
        return;
      }
      reference = std::fmin(reference, r);
      ours = std::fmin(ours, o);
    }
    state.SetIterationTime(ours);
  }
  double difference = LargestDifference(ObjCoordinates(out + "/Grid.obj"), ObjCoordinates(eigenOut));
  state.counters["run_ms"] = ours * 1e3;
  state.counters["eigen_ms"] = reference * 1e3;
  state.counters["ratio"] = ours / reference;
  state.counters["difference"] = difference;
  std::printf("grid512 scheme %ld end to end: plughost run %.0f ms, Eigen SimplicialLDLT program %.0f ms, ratio %.2f, "
              "largest difference %.3g\n",
              scheme, ours * 1e3, reference * 1e3, ours / reference, difference);
}
} // namespace

BENCHMARK(BM_SmoothingRun)
  ->ArgName("scheme")
  ->Arg(3001)
  ->Arg(3003)
  ->Arg(3005)
  ->UseManualTime()
  ->Iterations(1)
  ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
