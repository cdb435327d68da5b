// Shadow rays through see-through surfaces and the light at a point (IlluminateSurfacePoint).
#include "illumination.h"

#include <cmath>

#include "api_basematerial.h"
#include "host_renderer.h"

namespace host
{
namespace render
{
namespace
{
bool IsZero(const Vector& v)
{
  // Exact comparison: a vector with any nonzero component, however tiny, is not zero.
  return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}
bool IsBlack(const Vector& v)
{
  // Written as not greater than zero, so components that are negative or NaN count as black as
  // well.
  return !(v.x > 0.0) && !(v.y > 0.0) && !(v.z > 0.0);
}
} // namespace

Vector SceneIllumination::Transmission(const VolumeData& sample, Vector from, const Vector& dir, Real maxDist,
                                       LONG raybits, bool seeThrough) const
{
  // Starts as white and is multiplied by each see-through surface the ray crosses.
  Vector through(1.0);
  for (LONG layer = 0; layer < kMaxSeeThrough; ++layer)
  {
    Ray ray{from, dir};
    SurfaceHit hit;
    // Nothing more up to maxDist: the light arrives scaled by what has been gathered so far.
    if (!rays_.Intersect(ray, maxDist, hit))
      return through;
    const RenderTexture& shading = rays_.ShadingRenderTexture(hit.object);
    // Blocks when see-through is off, when the surface has no material, or when its material does
    // not report transparency.
    if (!seeThrough || !shading.material || !(shading.volumeInfo & VOLUMEINFO_TRANSPARENCY))
      return Vector();
    // A VolumeData for this hit, sharing the render context of the calling sample, so that the
    // material's CalcTransparency sees this hit's point, normals, UVW and object.
    VolumeData vd;
    host::VolumeDataAccess::ShareRender(vd, sample);
    vd.raybits = raybits;
    vd.ray = &ray;
    vd.dist = hit.dist;
    vd.p = hit.p;
    vd.n = hit.phong;
    vd.orign = hit.n;
    vd.uvw = hit.uvw;
    vd.polygon = hit.polygon;
    vd.op = rays_.Object(hit.object);
    vd.tex = rays_.ShadingTexture(hit.object);
    // Cleared before the call, so a material that sets nothing blocks the light.
    vd.trans = Vector();
    shading.material->CalcTransparency(&vd);
    through = through ^ vd.trans;
    if (IsBlack(through))
      return Vector();
    // Continues from just past the surface with the remaining distance; once no distance is left,
    // the light reaches the point.
    from = rays_.PastSurface(hit);
    maxDist -= hit.dist;
    if (!(maxDist > 0.0))
      return through;
  }
  // More than kMaxSeeThrough surfaces along the way counts as fully blocked.
  return Vector();
}

Bool SceneIllumination::Illuminate(const VolumeData& vd, const RayLight* rl, Vector* col, Vector* lightVector,
                                   const Vector& p, const Vector& normal, const Vector& orign, LONG calcShadow,
                                   LONG raybits, Bool cosineCutoff)
{
  return IlluminateHit(vd, rl, col, lightVector, p, p, normal, orign, calcShadow, raybits, cosineCutoff);
}

Bool SceneIllumination::IlluminateHit(const VolumeData& vd, const RayLight* rl, Vector* col, Vector* lightVector,
                                      const Vector& p, const Vector& shadowFrom, const Vector& normal,
                                      const Vector& orign, LONG calcShadow, LONG raybits, Bool cosineCutoff)
{
  if (!rl || !col || !lightVector)
    return FALSE;
  // Point lights are aimed at from p at their position and distance; other lights shine along
  // rl->dir from kFarDistance.
  Vector toLight = rl->point ? rl->p - p : -rl->dir;
  Real dist = rl->point ? Len(toLight) : kFarDistance;
  // A point light sitting exactly on p gives no direction, so nothing is lit.
  if (!(dist > 0.0) || IsZero(toLight))
    return FALSE;
  toLight = !toLight;
  Vector color = rl->color;
  if (!IsZero(normal))
  {
    // The Lambert cosine. With cutoff, light from behind returns FALSE; without it, the colour
    // drops to black but the call still succeeds.
    Real lambert = normal * toLight;
    if (cosineCutoff && lambert <= 0.0)
      return FALSE;
    color = color * (lambert > 0.0 ? lambert : 0.0);
  }
  // A shadow ray is traced only when the caller asks for shadows, the light casts them and some
  // light is left to block.
  if ((calcShadow & ILLUMINATE_SHADOW_ON) && rl->shadow && !IsBlack(color))
  {
    // Off the surface on the light's side by the point's own error; along the light without a surface normal.
    const Vector towards = shadowFrom == p ? toLight : (rl->point ? !(rl->p - shadowFrom) : toLight);
    const Real reach = shadowFrom == p ? dist : (rl->point ? Len(rl->p - shadowFrom) : kFarDistance);
    Real offset = rays_.SurfaceError(rays_.ObjectIndex(vd.op), shadowFrom);
    // The geometric normal is flipped to the light's side, so the start is lifted towards the
    // light and not into the surface.
    Vector away = IsZero(orign) ? towards : (orign * towards >= 0.0 ? orign : -orign);
    Vector start = shadowFrom + away * offset;
    // The reach is shortened by the offset, so the shadow ray still ends at the light.
    color = color ^
            Transmission(vd, start, towards, reach - offset, raybits, (calcShadow & ILLUMINATE_SHADOW_SEETHROUGH) != 0);
  }
  *col = color;
  *lightVector = toLight;
  return TRUE;
}
} // namespace render
} // namespace host

Bool VolumeData::IlluminateSurfacePoint(const RayLight* rl, Vector* col, Vector* light_vector, const Vector& p,
                                        const Vector& bumpn, const Vector& phongn, const Vector& orign, const Vector&,
                                        LONG calc_shadow, LONG raybits, Bool cosine_cutoff) const
{
  // Without a tracer there is no scene to light from, so the call fails.
  if (!tracer_)
    return FALSE;
  // The bump normal wins whenever it has length; otherwise the Phong normal is used.
  const Vector& normal = Len(bumpn) > 0.0 ? bumpn : phongn;
  return tracer_->Illuminate(*this, rl, col, light_vector, p, normal, orign, calc_shadow, raybits, cosine_cutoff);
}
