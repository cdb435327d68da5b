// Camera rays per second at 1920 x 1080 against a polygon sphere of about 1,000,000 triangles traced through the
// mesh scene, beside the analytic sphere of the same size in the same run, and the time the mesh scene takes to
// build before the first sample.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "api.h"
#include "host_renderer.h"

namespace
{
typedef std::chrono::steady_clock Clock;

const LONG kWidth = 1920;
const LONG kHeight = 1080;
const LONG kRings = 500;     // rows of quads from pole to pole
const LONG kSegments = 1000; // quads around; 2 × 500 × 1000 triangles

class GreyChannel : public host::render::Channel
{
public:
  LONG GetRenderInfo() override { return 0; }
  Vector Sample(ChannelData*) override { return Vector(0.8); }
};

// The default scene's sphere as a latitude-longitude mesh with Phong normals (the unit directions).
host::render::MeshShape SphereMesh(Real radius)
{
  host::render::MeshShape shape;
  for (LONG r = 0; r <= kRings; ++r)
    for (LONG s = 0; s < kSegments; ++s)
    {
      Real theta = pi * r / kRings, phi = pi2 * s / kSegments;
      shape.points.push_back(Vector(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)) *
                             radius);
    }
  for (LONG r = 0; r < kRings; ++r)
    for (LONG s = 0; s < kSegments; ++s)
    {
      LONG a = r * kSegments + s, b = r * kSegments + (s + 1) % kSegments;
      CPolygon p(a, b, b + kSegments, a + kSegments);
      shape.polygons.push_back(p);
      for (LONG corner : {p.a, p.b, p.c, p.d})
        shape.normals.push_back(!shape.points[(size_t)corner]);
    }
  return shape;
}

host::render::Scene SceneOf(bool mesh)
{
  host::render::Scene scene = host::render::DefaultScene();
  if (mesh)
  {
    host::render::Mesh placed;
    placed.mg = scene.spheres[0].mg;
    scene.shapes.push_back(SphereMesh(scene.spheres[0].radius));
    scene.meshes.push_back(placed);
    scene.spheres.clear();
  }
  return scene;
}

std::map<std::string, double> seconds;

// One frame; the mesh scene's build is timed up to the preparation call before the first sample.
void BM_RenderSphere(benchmark::State& state)
{
  const bool mesh = state.range(0) != 0;
  host::render::Scene scene = SceneOf(mesh);
  host::render::Settings s;
  s.width = kWidth;
  s.height = kHeight;
  s.mode = host::render::Mode::RayTraced;
  s.threads = 8;
  GreyChannel channel;
  double total = 0.0, build = 0.0;
  for (auto _ : state)
  {
    host::render::Frame frame;
    Clock::time_point start = Clock::now();
    auto prepared = [&](VolumeData*) -> LONG {
      build = std::chrono::duration<double>(Clock::now() - start).count();
      return 0;
    };
    if (host::render::RenderPrepared(s, scene, channel, frame, host::render::Progress(), prepared) != 0)
      state.SkipWithError("the render failed");
    total = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(total);
  }
  const std::string name = mesh ? "mesh" : "analytic";
  seconds[name] = total - build;
  seconds[name + "/build"] = build;
}
} // namespace

BENCHMARK(BM_RenderSphere)
  ->Arg(0)
  ->Arg(1)
  ->ArgNames({"mesh"})
  ->UseManualTime()
  ->Iterations(1)
  ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (seconds.count("mesh") && seconds.count("analytic"))
  {
    const double rays = (double)kWidth * kHeight;
    std::printf("camera rays per second at %dx%d, 8 threads: analytic sphere %.3g, mesh sphere of %d triangles "
                "%.3g (ratio %.2f); mesh scene build %.0f ms\n",
                (int)kWidth, (int)kHeight, rays / seconds["analytic"], (int)(2 * kRings * kSegments),
                rays / seconds["mesh"], seconds["analytic"] / seconds["mesh"], seconds["mesh/build"] * 1e3);
  }
  benchmark::Shutdown();
  return 0;
}
