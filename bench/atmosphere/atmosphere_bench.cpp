// Samples (camera rays) per second of the atmosphere's volume calculation at 8, 32 and 64 steps with one and two
// lights, each light attenuated in closed form as the host's shadow ray through the shell would be, against a
// plain ray march with marched attenuation (64 steps, 16 per light path). Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "atmosphere.h"
#include "api_random.h"
#include "ratio_reporter.h"
#include "scattering.h"

namespace
{
const int kRayCount = 1024;
const int kMarchSteps = 64;
const int kLightSteps = 16;

AtmosphereIntegrator MakeIntegrator(LONG steps)
{
  BaseContainer bc;
  SetAtmosphereDefaults(bc);
  bc.SetLong(ATMOSPHERE_STEPS, steps);
  AtmosphereIntegrator atm;
  BuildAtmosphereIntegrator(bc, nullptr, 0, atm);
  return atm;
}

// Rays from space through the limb and down to the planet, from a fixed seed.
struct BenchRay
{
  Vector o, v;
};
const std::vector<BenchRay>& Rays()
{
  static const std::vector<BenchRay> rays = [] {
    Random rng;
    rng.Init(11);
    std::vector<BenchRay> out;
    for (int i = 0; i < kRayCount; ++i)
    {
      Vector target(rng.Get11() * 100.0, rng.Get11() * 100.0, 0.0);
      Vector o(0.0, 0.0, -400.0);
      out.push_back({o, !(target - o)});
    }
    return out;
  }();
  return rays;
}

const Vector kLightDirs[2] = {!Vector(-1.0, -0.2, 0.3), !Vector(0.7, -0.5, 0.2)};

// Each light reaches p attenuated along the path to the shell's edge, in closed form.
class ClosedFormLights : public LightGatherer
{
public:
  explicit ClosedFormLights(int count) : count_(count) {}
  Vector Gather(const AtmosphereIntegrator& atm, const Vector& p, const Vector& v) override
  {
    Vector sum;
    for (int i = 0; i < count_; ++i)
      sum += Transmittance(atm, p, -kLightDirs[i], 0.0, 1e30) ^ PhaseScatter(atm, p, v, kLightDirs[i]);
    return sum;
  }

private:
  int count_;
};

Vector Extinction(const AtmosphereIntegrator& atm, const Vector& p)
{
  Real altitude = (Len(p - atm.centre) - atm.radiusUnits) * atm.kmPerUnit;
  Vector e;
  for (LONG i = 0; i < atm.componentCount; ++i)
    e += (atm.components[i].scattering + atm.components[i].absorption) *
         std::exp(std::min(altitude * atm.components[i].negativeInverseHeight, 0.0));
  return e;
}

Vector Exp(const Vector& d)
{
  return Vector(std::exp(-d.x), std::exp(-d.y), std::exp(-d.z));
}

// The reference: a ray march whose attenuation, towards the viewer and towards each light, is marched too.
Vector MarchedInScatter(const AtmosphereIntegrator& atm, const BenchRay& ray, int lights)
{
  Real S = atm.shellHeight * atm.unitsPerKm + atm.radiusUnits;
  Vector d = ray.o - atm.centre;
  Real b = d * ray.v, disc = b * b - d * d + S * S;
  if (disc < 0.0)
    return Vector();
  Real q = std::sqrt(disc), t0 = std::max(-q - b, 0.0), t1 = q - b;
  Real h = (t1 - t0) / kMarchSteps;
  Vector depth, sum;
  for (int i = 0; i < kMarchSteps; ++i)
  {
    Vector p = ray.o + ray.v * (t0 + (i + 0.5) * h);
    depth += Extinction(atm, p) * (h * atm.kmPerUnit);
    Vector light;
    for (int l = 0; l < lights; ++l)
    {
      Vector toLight = -kLightDirs[l];
      Vector w = p - atm.centre;
      Real lb = w * toLight, exit = -lb + std::sqrt(std::max(lb * lb - w * w + S * S, 0.0));
      Real lh = exit / kLightSteps;
      Vector lightDepth;
      for (int j = 0; j < kLightSteps; ++j)
        lightDepth += Extinction(atm, p + toLight * ((j + 0.5) * lh)) * (lh * atm.kmPerUnit);
      light += Exp(lightDepth) ^ PhaseScatter(atm, p, -ray.v, kLightDirs[l]);
    }
    sum += light ^ Exp(depth);
  }
  return sum * (h * atm.kmPerUnit * atm.intensity);
}

void BM_ClosedForm(benchmark::State& state)
{
  AtmosphereIntegrator atm = MakeIntegrator((LONG)state.range(0));
  ClosedFormLights lights((int)state.range(1));
  const std::vector<BenchRay>& rays = Rays();
  size_t i = 0;
  Vector color, trans;
  for (auto _ : state)
  {
    ScatterAlongRay(atm, rays[i].o, rays[i].v, 1e30, lights, color, trans);
    benchmark::DoNotOptimize(color);
    i = (i + 1) % rays.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RayMarch(benchmark::State& state)
{
  AtmosphereIntegrator atm = MakeIntegrator(kMarchSteps);
  const std::vector<BenchRay>& rays = Rays();
  size_t i = 0;
  for (auto _ : state)
  {
    Vector color = MarchedInScatter(atm, rays[i], (int)state.range(0));
    benchmark::DoNotOptimize(color);
    i = (i + 1) % rays.size();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ClosedForm)->ArgsProduct({{8, 32, 64}, {1, 2}})->ArgNames({"steps", "lights"});
BENCHMARK(BM_RayMarch)->Arg(1)->Arg(2)->ArgName("lights");
} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int lights : {1, 2})
  {
    auto march = reporter.rates.find("BM_RayMarch/lights:" + std::to_string(lights));
    for (int steps : {8, 32, 64})
    {
      auto closed =
        reporter.rates.find("BM_ClosedForm/steps:" + std::to_string(steps) + "/lights:" + std::to_string(lights));
      if (closed != reporter.rates.end() && march != reporter.rates.end() && march->second > 0.0)
        std::printf("%d light(s), %d steps: %.0f rays/s, marched reference %.0f rays/s, ratio %.2f\n", lights, steps,
                    closed->second, march->second, closed->second / march->second);
    }
  }
  return 0;
}
