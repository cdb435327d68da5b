// Single scattering in a planet's atmosphere: the density components, the render-time integrator and the
// closed-form attenuation, independent of the host's render calls.
#pragma once
#include "api.h"

// Cornette-Shanks asymmetry 0.76, written out in its constants.
const Real kRayleighPhase = 0.05968310365946075; // 3 / (16 pi)
const Real kMiePhaseNorm = 0.1193662073189215;   // 3 / (8 pi)
const LONG kMaxComponents = 2;
const LONG kMinSteps = 2;

// One density component of the medium: density exp(-h / H) at altitude h.
struct ScatteringComponent
{
  Real scaleHeight = 8.0;           // H, km
  Real negativeInverseHeight = 0.0; // -1 / H
  LONG phaseType = 0;               // 0 Rayleigh, else Cornette-Shanks
  Vector scattering;                // per km
  Vector absorption;                // per km
  Real cutOff = 0.0;                // 5 H, km above the surface
};

// The render-time state; one copy per render thread, of which only the world centre changes.
struct AtmosphereIntegrator
{
  Real radiusUnits = 100.0;
  Real radiusKm = 6360.0;
  Real kmPerUnit = 63.6;
  Real unitsPerKm = 1.0 / 63.6;
  Vector centre;
  Vector centreParameter;
  ScatteringComponent components[kMaxComponents];
  LONG componentCount = 0;
  Real shellHeight = 0.0;
  Real intensity = 1.0;
  LONG steps = 10;
  const RayLight* const* lights = nullptr; // selected render lights (none: every light)
  LONG lightCount = 0;
};

// The light arriving at a point of the medium from every selected light, times the medium's phase there.
class LightGatherer
{
public:
  virtual ~LightGatherer() {}
  // p is the sample point, v the unit direction towards the viewer.
  virtual Vector Gather(const AtmosphereIntegrator& atm, const Vector& p, const Vector& v) = 0;
};

Real RayleighPhase(Real c);
Real CornetteShanksPhase(Real c);
// Scattered light per unit of incoming light at p, seen along v (unit, towards the viewer), for light travelling
// along l (unit).
Vector PhaseScatter(const AtmosphereIntegrator& atm, const Vector& p, const Vector& v, const Vector& l);
// Optical depth per unit density coefficient along a straight segment, in closed form: scale height H, the
// start's distance r from the centre, the cosine mu between the outward radius and the segment, length L (all
// km), planet radius R. Can be infinite where the segment passes deep below the surface.
Real ExponentialOpticalDepth(Real H, Real r, Real mu, Real L, Real R);
// exp(-optical depth) per channel over o + t v, t in t0..t1 (scene units); 0 where the depth is not finite.
Vector Transmittance(const AtmosphereIntegrator& atm, const Vector& o, const Vector& v, Real t0, Real t1);
// The in-scattered light along o + t v over t0..t1 with n samples at the midpoints (at least kMinSteps), in
// scene-unit length.
Vector IntegrateInScatter(const AtmosphereIntegrator& atm, const Vector& o, const Vector& v, Real t0, Real t1, LONG n,
                          LightGatherer& lights);
// The whole volume calculation of a ray from o along v ending at hitDistance: the in-scattered colour (times the
// intensity) and the ray's transparency.
void ScatterAlongRay(const AtmosphereIntegrator& atm, const Vector& o, const Vector& v, Real hitDistance,
                     LightGatherer& lights, Vector& color, Vector& transparency);
