// Lights at a point of the ray-traced scene: shadow rays through see-through surfaces, for the renderer's own
// lighting and for materials asking through IlluminateSurfacePoint.
#pragma once
#include "raytrace.h"
#include "host_renderer.h"

namespace host
{
namespace render
{
class SceneIllumination : public LightTracer
{
public:
  explicit SceneIllumination(RayScene& rays) : rays_(rays) {}

  // The light that passes along a shadow ray from `from` in the unit direction dir up to maxDist: white when
  // nothing lies in between, black behind an opaque surface (or any surface unless seeThrough), else the product
  // of the see-through surfaces' CalcTransparency. sample gives the thread and scene of the calling sample.
  Vector Transmission(const VolumeData& sample, Vector from, const Vector& dir, Real maxDist, LONG raybits,
                      bool seeThrough) const;

  Bool Illuminate(const VolumeData& vd, const RayLight* rl, Vector* col, Vector* lightVector, const Vector& p,
                  const Vector& normal, const Vector& orign, LONG calcShadow, LONG raybits, Bool cosineCutoff) override;
  // The same, with the shadow ray starting from shadowFrom (a hit's own start, lifted off a smooth mesh) instead of p.
  Bool IlluminateHit(const VolumeData& vd, const RayLight* rl, Vector* col, Vector* lightVector, const Vector& p,
                     const Vector& shadowFrom, const Vector& normal, const Vector& orign, LONG calcShadow, LONG raybits,
                     Bool cosineCutoff);

private:
  RayScene& rays_;
};

// A distance beyond everything in the scene (rays towards distant lights, rays that leave the scene).
const Real kFarDistance = 1e30;
// See-through surfaces a ray passes before it counts as blocked.
const LONG kMaxSeeThrough = 32;
} // namespace render
} // namespace host
