// Rayleigh and Mie single scattering: phases, densities, closed-form optical depth and the in-scattering integral.
#include "scattering.h"

#include <algorithm>
#include <cmath>

namespace
{
const Real kMinRadiusKm = 1e-9; // a start point at the very centre

// Distances of the two crossings of the sphere of radius S around the centre by o + t v; false when it misses.
bool CrossSphere(const Vector& o, const Vector& v, const Vector& centre, Real S, Real& entry, Real& exit)
{
  Vector d = o - centre;
  Real b = d * v;
  Real disc = b * b - d * d + S * S;
  if (disc < 0.0)
    return false;
  Real q = std::sqrt(disc);
  exit = q - b;
  entry = -q - b;
  return true;
}

Real Component(const Vector& v, int k)
{
  return k == 0 ? v.x : (k == 1 ? v.y : v.z);
}

// exp(-depth) per channel; no light passes a depth that is not a finite number.
Vector Attenuation(const Vector& depth)
{
  Vector t;
  for (int k = 0; k < 3; ++k)
  {
    Real d = Component(depth, k);
    Real value = std::isfinite(d) ? std::exp(-d) : 0.0;
    (k == 0 ? t.x : (k == 1 ? t.y : t.z)) = value;
  }
  return t;
}

Vector InScatterAtPoint(const AtmosphereIntegrator& atm, const Vector& o, const Vector& v, const Vector& p,
                        LightGatherer& lights)
{
  return lights.Gather(atm, p, -v) ^ Transmittance(atm, o, v, 0.0, (p - o) * v);
}
} // namespace

Real RayleighPhase(Real c)
{
  return kRayleighPhase * (1.0 + c * c);
}

Real CornetteShanksPhase(Real c)
{
  return 0.4224 * (1.0 + c * c) / (2.5776 * std::pow(1.5776 - 1.52 * c, 1.5)) * kMiePhaseNorm;
}

Vector PhaseScatter(const AtmosphereIntegrator& atm, const Vector& p, const Vector& v, const Vector& l)
{
  Real altitude = (Len(p - atm.centre) - atm.radiusUnits) * atm.kmPerUnit;
  Real c = l * v;
  Vector result;
  for (LONG i = 0; i < atm.componentCount; ++i)
  {
    const ScatteringComponent& comp = atm.components[i];
    Real phase = comp.phaseType == 0 ? RayleighPhase(c) : CornetteShanksPhase(c);
    Real density = std::exp(std::min(altitude * comp.negativeInverseHeight, 0.0));
    result += comp.scattering * (density * phase);
  }
  return result;
}

Real ExponentialOpticalDepth(Real H, Real r, Real mu, Real L, Real R)
{
  r = std::max(r, kMinRadiusKm);
  // The closed form takes the path's radius as a parabola in the distance, exact where the path is level and
  // short by L^2 / 2r straight down; a path that descends all the way is measured upwards from its lower end.
  Real endRadius = std::sqrt(std::max(r * r + 2.0 * r * mu * L + L * L, 0.0));
  Real endMu = endRadius > 0.0 ? (r * mu + L) / endRadius : 0.0;
  if (mu < 0.0 && endMu <= 0.0)
  {
    r = std::max(endRadius, kMinRadiusKm);
    mu = -endMu;
  }
  Real s = std::sqrt(0.5 / H * r);
  Real x0 = mu * s;
  Real x1 = (L / r + mu) * s;
  Real sign0 = x0 < 0.0 ? -1.0 : 1.0;
  Real sign1 = x1 < 0.0 ? -1.0 : 1.0;
  // The surface factor's exponent joins the other exponents, so that large ones cancel before exp overflows.
  Real surface = std::min((R - r) / H, 0.0);
  Real q0 = sign0 / (std::sqrt(1.52 * x0 * x0 + 4.0) + 2.3193 * std::fabs(x0)) * std::exp(surface);
  if (sign1 > sign0)
    q0 += std::exp(x0 * x0 + surface);
  Real q1 = sign1 / (std::sqrt(1.52 * x1 * x1 + 4.0) + 2.3193 * std::fabs(x1)) *
            std::exp(-(L / (2.0 * r) + mu) * (L / H) + surface);
  return (q0 - q1) * std::sqrt(6.2831 * H * r);
}

Vector Transmittance(const AtmosphereIntegrator& atm, const Vector& o, const Vector& v, Real t0, Real t1)
{
  Vector depth;
  for (LONG i = 0; i < atm.componentCount; ++i)
  {
    const ScatteringComponent& comp = atm.components[i];
    Real S = comp.cutOff * atm.unitsPerKm + atm.radiusUnits;
    Real entry, exit;
    if (!CrossSphere(o, v, atm.centre, S, entry, exit) || t0 >= exit || entry >= t1)
      continue;
    Real s = std::max(entry, t0), e = std::min(exit, t1);
    Vector w = o + v * s - atm.centre;
    Real r = Len(w);
    Real mu = r > 0.0 ? (w / r) * v : 0.0;
    Real C = ExponentialOpticalDepth(comp.scaleHeight, r * atm.kmPerUnit, mu, (e - s) * atm.kmPerUnit, atm.radiusKm);
    depth += (comp.scattering + comp.absorption) * C;
  }
  return Attenuation(depth);
}

Vector IntegrateInScatter(const AtmosphereIntegrator& atm, const Vector& o, const Vector& v, Real t0, Real t1, LONG n,
                          LightGatherer& lights)
{
  n = std::max(n, kMinSteps);
  Real h = (t1 - t0) / n;
  Vector first = InScatterAtPoint(atm, o, v, o + v * (t0 + 0.5 * h), lights);
  Vector previous = first, current = first, second;
  Vector sum;
  for (LONG i = 1; i < n; ++i)
  {
    current = InScatterAtPoint(atm, o, v, o + v * (t0 + (i + 0.5) * h), lights);
    if (i == 1)
      second = current;
    sum += (previous + current) * 0.5;
    if (i < n - 1)
      previous = current;
  }
  // The half intervals at both ends, with the values at t0 and t1 extrapolated linearly.
  sum += (first * 2.0 - (second - first) * 0.5) * 0.25;
  sum += (current * 2.0 - (previous - current) * 0.5) * 0.25;
  return sum * h;
}

void ScatterAlongRay(const AtmosphereIntegrator& atm, const Vector& o, const Vector& v, Real hitDistance,
                     LightGatherer& lights, Vector& color, Vector& transparency)
{
  Real S = atm.shellHeight * atm.unitsPerKm + atm.radiusUnits;
  Real entry, exit;
  Vector inScattered;
  if (CrossSphere(o, v, atm.centre, S, entry, exit) && exit > 0.0 && entry < hitDistance)
    inScattered = IntegrateInScatter(atm, o, v, std::max(entry, 0.0), std::min(exit, hitDistance), atm.steps, lights) *
                  atm.kmPerUnit;
  color = inScattered * atm.intensity;
  transparency = Transmittance(atm, o, v, 0.0, hitDistance);
}
