// A 1,000 x 1,000-quad OBJ file (about 55 MB): the host's whole read into a polygon object, its write of the grid
// without and with a Phong tag, and the whole `plughost run` of a scene that reads it and writes it back (OBJ and
// scene.json), each beside tinyobjloader's parse of the same file in the same run. Prints each time against the
// parse's and the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <tiny_obj_loader.h>

#include "api.h"
#include "host_scene.h"
#include "meshes.h"
#include "ratio_reporter.h"
#include "temp_folder.h"

namespace
{
const int kGridCells = 1000;

// The grid as a modelling program would write it: six significant digits, faces by point numbers.
std::string GridObj()
{
  meshtest::Mesh m = meshtest::Grid(kGridCells, kGridCells, false, 0.25, 3);
  std::string text;
  text.reserve(60u << 20);
  char line[128];
  for (const Vector& p : m.points)
    text.append(line, (size_t)std::snprintf(line, sizeof(line), "v %.6g %.6g %.6g\n", p.x, p.y, p.z));
  for (const CPolygon& q : m.polygons)
    text.append(line, (size_t)std::snprintf(line, sizeof(line), "f %ld %ld %ld %ld\n", (long)q.a + 1, (long)q.b + 1,
                                            (long)q.c + 1, (long)q.d + 1));
  return text;
}

struct Files
{
  TempFolder folder;
  std::string obj;
  std::string scene;
  Files()
  {
    obj = folder.Write("in/grid.obj", GridObj());
    scene = folder.Write("in/scene.json", R"({"format": "plughost-scene", "version": 1, "objects": [
      {"type": "polygon", "name": "Grid", "obj": "grid.obj"}]})");
  }
};

const Files& TheFiles()
{
  static Files files;
  return files;
}

void BM_TinyObjParse(benchmark::State& state)
{
  const std::string& path = TheFiles().obj;
  for (auto _ : state)
  {
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    config.vertex_color = false;
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(path, config) || reader.GetShapes().empty())
      state.SkipWithError("tinyobjloader could not parse the file");
    benchmark::DoNotOptimize(reader.GetAttrib().vertices.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ReadObj(benchmark::State& state)
{
  const std::string& path = TheFiles().obj;
  for (auto _ : state)
  {
    host::Error error;
    PolygonObject* op = host::scene::ReadObj(path, &error);
    if (!op || op->GetPolygonCount() != kGridCells * kGridCells)
      state.SkipWithError(error.Text().c_str());
    BaseObject* o = op;
    BaseObject::Free(o);
  }
  state.SetItemsProcessed(state.iterations());
}

// The grid as a polygon object, with a Phong tag whose breaks cut it into bands of ten rows when smoothed.
PolygonObject* GridObject(bool smoothed)
{
  meshtest::Mesh m = meshtest::Grid(kGridCells, kGridCells, false, 0.25, 3);
  PolygonObject* op = PolygonObject::Alloc((LONG)m.points.size(), (LONG)m.polygons.size());
  if (!op)
    return nullptr;
  std::copy(m.points.begin(), m.points.end(), op->GetPointW());
  std::copy(m.polygons.begin(), m.polygons.end(), op->GetPolygonW());
  if (smoothed && op->MakeTag(Tphong))
    for (LONG row = 10; row < kGridCells; row += 10)
      for (LONG column = 0; column < kGridCells; ++column)
        op->GetPhongBreak()->Select(4 * (row * kGridCells + column));
  return op;
}

void WriteGrid(benchmark::State& state, bool smoothed)
{
  PolygonObject* op = GridObject(smoothed);
  TempFolder folder;
  for (auto _ : state)
  {
    host::Error error;
    if (!op || !host::scene::WriteObj(op, Matrix(), folder.path + "/grid.obj", &error))
      state.SkipWithError(error.Text().c_str());
  }
  state.SetItemsProcessed(state.iterations());
  BaseObject* o = op;
  BaseObject::Free(o);
}

void BM_WriteObj(benchmark::State& state)
{
  WriteGrid(state, false);
}

void BM_WriteObjWithPhongTag(benchmark::State& state)
{
  WriteGrid(state, true);
}

void BM_PlughostRunReadAndWrite(benchmark::State& state)
{
  const Files& files = TheFiles();
  std::string command = std::string(PLUGHOST_PROGRAM) + " run " + files.scene + " --out " + files.folder.path +
                        "/out --plugins " + PLUGHOST_PLUGIN_DIR + " > /dev/null";
  for (auto _ : state)
  {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
      state.SkipWithError("plughost run failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations());
}
} // namespace

// Each a few whole runs: one takes seconds.
BENCHMARK(BM_TinyObjParse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadObj)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WriteObj)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WriteObjWithPhongTag)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlughostRunReadAndWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTimeRatio("whole read into a polygon object against tinyobjloader's parse",
                          "BM_ReadObj/iterations:3/real_time", "BM_TinyObjParse/iterations:3/real_time");
  reporter.PrintTimeRatio("write of the grid against tinyobjloader's parse", "BM_WriteObj/iterations:3/real_time",
                          "BM_TinyObjParse/iterations:3/real_time");
  reporter.PrintTimeRatio("write of the grid with a Phong tag against its write without",
                          "BM_WriteObjWithPhongTag/iterations:3/real_time", "BM_WriteObj/iterations:3/real_time");
  reporter.PrintTimeRatio("plughost run, read and write, against tinyobjloader's parse",
                          "BM_PlughostRunReadAndWrite/iterations:3/manual_time",
                          "BM_TinyObjParse/iterations:3/real_time");
  benchmark::Shutdown();
  return 0;
}
