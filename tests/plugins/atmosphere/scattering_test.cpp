// The atmosphere's scattering core against independent references: phase values, the closed-form optical depth
// against a fine quadrature of the density, and the in-scattered light of a ray against a fine integration whose
// attenuation is also summed numerically.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "atmosphere.h"
#include "scattering.h"

namespace
{
const Real kR = 6360.0;

// Density exp(-altitude / H), 1 below the surface.
Real Density(Real radius, Real H)
{
  return std::exp(std::min(-(radius - kR) / H, 0.0));
}

// Midpoint quadrature of the density along the segment from radius r with cosine mu over length L (km).
Real QuadratureDepth(Real H, Real r, Real mu, Real L, int steps)
{
  Real h = L / steps, sum = 0.0;
  for (int i = 0; i < steps; ++i)
  {
    Real t = (i + 0.5) * h;
    // The point at t from the start, in the plane of the radius and the segment.
    Real x = r + mu * t, y = std::sqrt(std::max(1.0 - mu * mu, 0.0)) * t;
    sum += Density(std::sqrt(x * x + y * y), H);
  }
  return sum * h;
}

// An integrator of the material's defaults (planet of 100 units, 6360 km).
AtmosphereIntegrator DefaultIntegrator()
{
  BaseContainer bc;
  SetAtmosphereDefaults(bc);
  AtmosphereIntegrator atm;
  EXPECT_TRUE(BuildAtmosphereIntegrator(bc, nullptr, 0, atm));
  return atm;
}

// One unshadowed white sun shining along `dir`.
class Sun : public LightGatherer
{
public:
  explicit Sun(const Vector& dir) : dir_(dir) {}
  Vector Gather(const AtmosphereIntegrator& atm, const Vector& p, const Vector& v) override
  {
    return PhaseScatter(atm, p, v, dir_);
  }

private:
  Vector dir_;
};

// The in-scattered light of the ray by a fine midpoint integration: scattering at each point times the
// attenuation back to the origin, both from the densities alone (no closed form).
Vector ReferenceInScatter(const AtmosphereIntegrator& atm, const Vector& o, const Vector& v, Real t0, Real t1,
                          const Vector& sunDir, int steps)
{
  Real h = (t1 - t0) / steps;
  Vector depth, sum;
  // Attenuation from o to t0: the part of the ray before the segment, summed as finely.
  auto extinction = [&](const Vector& p) {
    Real radiusKm = Len(p - atm.centre) * atm.kmPerUnit;
    Vector e;
    for (LONG i = 0; i < atm.componentCount; ++i)
      e += (atm.components[i].scattering + atm.components[i].absorption) *
           Density(radiusKm, atm.components[i].scaleHeight);
    return e;
  };
  for (int i = 0; i < steps && t0 > 0.0; ++i)
    depth += extinction(o + v * (t0 * (i + 0.5) / steps)) * (t0 / steps * atm.kmPerUnit);
  for (int i = 0; i < steps; ++i)
  {
    Vector p = o + v * (t0 + (i + 0.5) * h);
    Vector half = extinction(p) * (0.5 * h * atm.kmPerUnit);
    depth += half;
    Vector t(std::exp(-depth.x), std::exp(-depth.y), std::exp(-depth.z));
    sum += PhaseScatter(atm, p, -v, sunDir) ^ t;
    depth += half;
  }
  return sum * (h * atm.kmPerUnit * atm.intensity);
}

Real RelativeError(const Vector& got, const Vector& want)
{
  Real worst = 0.0;
  for (int k = 0; k < 3; ++k)
    worst = std::max(worst, std::fabs(got[k] - want[k]) / std::fabs(want[k]));
  return worst;
}
} // namespace

TEST(AtmospherePhase, RayleighAndCornetteShanksValues)
{
  EXPECT_DOUBLE_EQ(RayleighPhase(0.0), 0.05968310365946075);
  EXPECT_DOUBLE_EQ(RayleighPhase(1.0), 2.0 * 0.05968310365946075);
  EXPECT_NEAR(RayleighPhase(-0.5), 3.0 / (16.0 * pi) * 1.25, 1e-15);
  const Real atOne = 0.4224 * 2.0 / (2.5776 * std::pow(0.0576, 1.5)) * 0.1193662073189215;
  EXPECT_NEAR(CornetteShanksPhase(1.0), atOne, 1e-12);
  EXPECT_NEAR(CornetteShanksPhase(1.0), 2.83, 0.01);
  // Henyey-Greenstein-like forward peak: much more light forwards than backwards.
  EXPECT_GT(CornetteShanksPhase(1.0), 100.0 * CornetteShanksPhase(-1.0));
  // Both phases integrate to 1 over the sphere (2 pi times the integral over c).
  for (Real (*phase)(Real) : {RayleighPhase, CornetteShanksPhase})
  {
    Real sum = 0.0;
    const int n = 200000;
    for (int i = 0; i < n; ++i)
      sum += phase(-1.0 + (i + 0.5) * 2.0 / n) * (2.0 / n);
    EXPECT_NEAR(sum * 2.0 * pi, 1.0, 0.02);
  }
}

TEST(AtmosphereOpticalDepth, MatchesAFineQuadratureOnRandomSegments)
{
  std::mt19937 rng(7);
  std::uniform_real_distribution<Real> unit(0.0, 1.0);
  int tested = 0;
  for (Real H : {8.0, 1.2})
    for (int i = 0; i < 200; ++i)
    {
      Real r = kR + unit(rng) * 5.0 * H;
      Real mu = -1.0 + 2.0 * unit(rng);
      Real L = unit(rng) * 400.0;
      // Segments that stay above the surface: below it the density is capped, which the closed form is not for.
      Real tClosest = std::clamp(-mu * r, 0.0, L);
      Real closest = std::sqrt(r * r + 2.0 * r * mu * tClosest + tClosest * tClosest);
      if (closest < kR)
        continue;
      Real want = QuadratureDepth(H, r, mu, L, 20000);
      Real got = ExponentialOpticalDepth(H, r, mu, L, kR);
      ASSERT_NEAR(got, want, 0.02 * want + 1e-9) << "H " << H << " r " << r << " mu " << mu << " L " << L;
      ++tested;
    }
  EXPECT_GT(tested, 200);
  // Straight up, and straight down (measured from the lower end): within half a percent.
  for (Real H : {8.0, 1.2})
    for (Real mu : {1.0, -1.0})
      for (Real altitude : {0.0, 2.0, 10.0})
      {
        Real r = kR + altitude + (mu < 0.0 ? 20.0 : 0.0);
        Real L = mu < 0.0 ? r - kR : 40.0;
        Real want = QuadratureDepth(H, r, mu, L, 20000);
        EXPECT_NEAR(ExponentialOpticalDepth(H, r, mu, L, kR), want, 0.005 * want) << H << " " << mu << " " << altitude;
      }
}

TEST(AtmosphereOpticalDepth, ShortScaleHeightsPastThePeriapsisStayFinite)
{
  // A 20 cm scale height, starting 722 scale heights up and grazing down to 2 above the ground: exp(x0^2) alone
  // overflows (x0^2 near 720), the joined exponent does not.
  const Real H = 0.0002, r = kR + 722.0 * H, periapsis = kR + 2.0 * H;
  const Real mu = -std::sqrt(1.0 - (periapsis / r) * (periapsis / r));
  const Real L = 2.0 * -mu * r;
  Real want = QuadratureDepth(H, r, mu, L, 200000);
  Real got = ExponentialOpticalDepth(H, r, mu, L, kR);
  ASSERT_TRUE(std::isfinite(got));
  EXPECT_NEAR(got, want, 0.02 * want);
  // At the planet's centre the start is clamped, not divided by.
  EXPECT_TRUE(std::isfinite(ExponentialOpticalDepth(8.0, 0.0, 0.3, 100.0, kR)));
}

TEST(AtmosphereTransmittance, ARayThatMissesTheShellIsUntouched)
{
  AtmosphereIntegrator atm = DefaultIntegrator();
  Sun sun(Vector(0.0, 0.0, 1.0));
  Vector color(7.0), trans;
  ScatterAlongRay(atm, Vector(0.0, 150.0, -500.0), Vector(0.0, 0.0, 1.0), 1e30, sun, color, trans);
  EXPECT_TRUE(color == Vector());
  EXPECT_TRUE(trans == Vector(1.0));
  // A depth that is not finite lets nothing through.
  atm.components[0].scattering = Vector(std::numeric_limits<Real>::infinity());
  Vector blocked = Transmittance(atm, Vector(0.0, 100.2, -500.0), Vector(0.0, 0.0, 1.0), 0.0, 1e30);
  EXPECT_EQ(blocked.x, 0.0);
}

TEST(AtmosphereInScatter, MatchesAFineIntegrationAndConvergesWithSteps)
{
  AtmosphereIntegrator atm = DefaultIntegrator();
  const Vector sunDir = !Vector(1.0, -0.3, 0.4);
  Sun sun(sunDir);
  struct Ray2
  {
    const char* name;
    Vector o, v;
    Real hit;
  } rays[] = {
    {"grazing the limb from space", Vector(0.0, 100.3, -300.0), !Vector(0.0, 0.0, 1.0), 1e30},
    {"down to the ground", Vector(0.0, 130.0, -60.0), !Vector(0.0, -0.5, 0.2), -1.0},
    {"from inside the shell", Vector(0.0, 100.05, 0.0), !Vector(0.3, 0.2, 1.0), 1e30},
  };
  for (Ray2& ray : rays)
  {
    if (ray.hit < 0.0)
    {
      // The distance to the planet's surface.
      Real b = ray.o * ray.v, c = ray.o * ray.o - 100.0 * 100.0;
      ray.hit = -b - std::sqrt(b * b - c);
    }
    Real S = atm.shellHeight * atm.unitsPerKm + atm.radiusUnits;
    Real b = ray.o * ray.v, q = std::sqrt(b * b - ray.o * ray.o + S * S);
    Real t0 = std::max(-q - b, 0.0), t1 = std::min(q - b, ray.hit);
    Vector want = ReferenceInScatter(atm, ray.o, ray.v, t0, t1, sunDir, 4096);
    atm.steps = 64;
    Vector color, trans;
    ScatterAlongRay(atm, ray.o, ray.v, ray.hit, sun, color, trans);
    EXPECT_LT(RelativeError(color, want), 0.03) << ray.name;
    // The sum's own error (the closed-form attenuation aside) shrinks as the steps grow.
    atm.steps = 4096;
    Vector fine;
    ScatterAlongRay(atm, ray.o, ray.v, ray.hit, sun, fine, trans);
    Real previous = 1e30;
    for (LONG steps : {8, 32, 64})
    {
      atm.steps = steps;
      ScatterAlongRay(atm, ray.o, ray.v, ray.hit, sun, color, trans);
      Real error = RelativeError(color, fine);
      EXPECT_LT(error, previous) << ray.name << " at " << steps << " steps";
      previous = error;
    }
    EXPECT_LT(previous, 0.01) << ray.name;
  }
}
