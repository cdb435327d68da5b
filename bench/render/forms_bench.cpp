// 10,000 exact spheres against the same spheres as meshes (one UV sphere shape placed 10,000 times) in the same run:
// camera and shadow rays at 640 x 480 on 8 threads. Prints the time of the exact spheres over the meshes' (the
// exact forms stand in the ray tracer's acceleration structure, so the goal is at most 1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "api.h"
#include "host_renderer.h"
#include "meshes.h"

namespace
{
typedef std::chrono::steady_clock Clock;

const LONG kWidth = 640;
const LONG kHeight = 480;
const LONG kSide = 100;     // spheres along each side of the square they stand in
const Real kSpacing = 30.0; // between their centres
const Real kRadius = 10.0;
const int kRings = 12;    // the mesh's rows from pole to pole
const int kSegments = 24; // and around

class GreyChannel : public host::render::Channel
{
public:
  LONG GetRenderInfo() override { return 0; }
  Vector Sample(ChannelData*) override { return Vector(0.8); }
};

// The shared test sphere of unit radius with Phong normals (the unit directions of its corners).
host::render::MeshShape SphereMesh()
{
  const meshtest::Mesh sphere = meshtest::Sphere(kRings, kSegments, 0.0, 0);
  host::render::MeshShape shape;
  shape.points = sphere.points;
  shape.polygons = sphere.polygons;
  for (const CPolygon& p : sphere.polygons)
    for (LONG corner : {p.a, p.b, p.c, p.d})
      shape.normals.push_back(!sphere.points[(size_t)corner]);
  return shape;
}

// The spheres on a square of the XZ plane, seen from above one corner, under the default scene's sun.
host::render::Scene SceneOf(bool meshes)
{
  host::render::Scene scene = host::render::DefaultScene();
  scene.spheres.clear();
  scene.planes.clear();
  const Real half = 0.5 * kSpacing * (kSide - 1);
  scene.camera.mg = host::render::LookAt(Vector(-1.2 * half, 0.9 * half, -1.2 * half), Vector(0.0, 0.0, 0.0));
  scene.camera.fov = 1.0;
  if (meshes)
    scene.shapes.push_back(SphereMesh());
  for (LONG i = 0; i < kSide; ++i)
    for (LONG j = 0; j < kSide; ++j)
    {
      const Vector centre(kSpacing * i - half, 0.0, kSpacing * j - half);
      if (meshes)
      {
        host::render::Mesh placed;
        placed.shape = 0;
        placed.mg = Matrix(centre, Vector(kRadius, 0, 0), Vector(0, kRadius, 0), Vector(0, 0, kRadius));
        scene.meshes.push_back(placed);
      }
      else
      {
        host::render::Sphere sphere;
        sphere.mg.off = centre;
        sphere.radius = kRadius;
        scene.spheres.push_back(sphere);
      }
    }
  return scene;
}

std::map<std::string, double> seconds;

void BM_RenderSpheres(benchmark::State& state)
{
  const bool meshes = state.range(0) != 0;
  const host::render::Scene scene = SceneOf(meshes);
  host::render::Settings s;
  s.width = kWidth;
  s.height = kHeight;
  s.mode = host::render::Mode::RayTraced;
  s.threads = 8;
  GreyChannel channel;
  double best = 0.0;
  for (auto _ : state)
  {
    host::render::Frame frame;
    const Clock::time_point start = Clock::now();
    if (!host::render::Render(s, scene, channel, frame))
      state.SkipWithError("the render failed");
    const double taken = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(taken);
    best = best > 0.0 ? std::fmin(best, taken) : taken;
  }
  seconds[meshes ? "meshes" : "exact"] = best;
}
} // namespace

BENCHMARK(BM_RenderSpheres)
  ->Arg(0)
  ->Arg(1)
  ->ArgNames({"meshes"})
  ->UseManualTime()
  ->Iterations(3)
  ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (seconds.count("exact") && seconds.count("meshes"))
    std::printf("%d spheres at %dx%d, 8 threads, the fastest of 3 renders: exact %.0f ms, as meshes of %d triangles "
                "each %.0f ms (ratio exact / meshes %.2f, goal <= 1)\n",
                (int)(kSide * kSide), (int)kWidth, (int)kHeight, seconds["exact"] * 1e3, 2 * (kRings - 1) * kSegments,
                seconds["meshes"] * 1e3, seconds["exact"] / seconds["meshes"]);
  benchmark::Shutdown();
  return 0;
}
