// ParticleVolume: the atmosphere's parameters and derived values, its render set-up per thread and the three
// calculations (a clear surface, attenuated shadow rays, in-scattered light along camera rays).
#include "atmosphere.h"

#include <algorithm>
#include <cmath>

namespace
{
// Shadows are on and see-through, so the shadow ray passes transparent objects such as this
// atmosphere's.
const LONG kIlluminateShadowFlags = ILLUMINATE_SHADOW_ON | ILLUMINATE_SHADOW_SEETHROUGH;
// A light whose colour stays below this in all three channels is skipped before the phase function
// is evaluated.
const Real kBlackLight = 1e-6;
const Vector kDefaultScattering(5.8, 13.5, 33.1);

// The id of a field within a scattering block, e.g. ATMOSPHERE_MIE 3000 plus
// ATMOSPHERE_BLOCK_HEIGHT 2 gives 3002.
LONG BlockId(LONG base, LONG offset)
{
  return base + offset;
}

// The host's render lights seen through the selection: every light when none is selected.
class SceneLights : public LightGatherer
{
public:
  explicit SceneLights(VolumeData* vd) : vd_(vd) {}
  Vector Gather(const AtmosphereIntegrator& atm, const Vector& p, const Vector& v) override
  {
    Vector result;
    // vd->op is saved once and put back after each illumination call, so the caller's sample sees
    // it unchanged.
    RayObject* saved = vd_->op;
    // Every render light is visited, last first; the selection, when not empty, is searched
    // linearly for each one.
    for (LONG i = vd_->GetLightCount() - 1; i >= 0; --i)
    {
      const RayLight* light = vd_->GetLight(i);
      if (atm.lightCount > 0 &&
          std::find(atm.lights, atm.lights + atm.lightCount, light) == atm.lights + atm.lightCount)
        continue;
      // Cleared so that the shadow ray meets the atmosphere's own object like any other.
      vd_->op = nullptr;
      Vector color, lightVector;
      Bool lit = vd_->IlluminateSurfacePoint(light, &color, &lightVector, p, Vector(), Vector(), Vector(), Vector(),
                                             kIlluminateShadowFlags, RAYBIT_VOLUMETRIC, FALSE);
      vd_->op = saved;
      if (!lit ||
          (std::fabs(color.x) < kBlackLight && std::fabs(color.y) < kBlackLight && std::fabs(color.z) < kBlackLight))
        continue;
      // ^ multiplies per channel: the light's colour weighted by the scattering towards v of light
      // arriving along -lightVector.
      result += color ^ PhaseScatter(atm, p, v, -lightVector);
    }
    return result;
  }

private:
  VolumeData* vd_;
};

// Adds the next component of a scattering block; a block without strength, or with a scale height that is not
// above 0, adds none.
void AddComponent(const BaseContainer& bc, LONG base, Real density, AtmosphereIntegrator& atm)
{
  // A negated comparison rejects NaN as well as zero or negative strengths.
  Real strength = bc.GetReal(BlockId(base, ATMOSPHERE_BLOCK_STRENGTH), 1.0);
  if (!(strength > 0.0))
    return;
  Real H = bc.GetReal(BlockId(base, ATMOSPHERE_BLOCK_HEIGHT), 8.0);
  if (!(H > 0.0) || !std::isfinite(H))
    return;
  // The factor turns thousandths per km into per km; strength 1 and density 1 make the Rayleigh
  // default 5.8 become 0.0058.
  Real k = strength * density * 0.001;
  // componentCount grows by one per accepted block, and the two calls in BuildAtmosphereIntegrator
  // give at most two components.
  ScatteringComponent& comp = atm.components[atm.componentCount++];
  comp.scaleHeight = H;
  comp.negativeInverseHeight = -1.0 / H;
  comp.phaseType = bc.GetLong(BlockId(base, ATMOSPHERE_BLOCK_PHASE), 0);
  comp.scattering = bc.GetVector(BlockId(base, ATMOSPHERE_BLOCK_SCATTERING), kDefaultScattering) * k;
  comp.absorption = bc.GetVector(BlockId(base, ATMOSPHERE_BLOCK_ABSORPTION)) * k;
  // Beyond five scale heights the component is cut off; the Rayleigh default H = 8 gives 40 km.
  comp.cutOff = 5.0 * H;
}
} // namespace

void UpdateAtmosphereDerived(BaseContainer& bc)
{
  // With the defaults k = 100 / 6360, about 0.0157 units per km, so the Rayleigh height of 8 km
  // becomes about 0.126 units.
  Real k = bc.GetReal(ATMOSPHERE_RADIUS_UNITS) / bc.GetReal(ATMOSPHERE_RADIUS_KM);
  bc.SetReal(ATMOSPHERE_UNITS_PER_KM, k);
  bc.SetReal(ATMOSPHERE_KM_PER_UNIT, 1.0 / k);
  bc.SetReal(BlockId(ATMOSPHERE_RAYLEIGH, ATMOSPHERE_BLOCK_HEIGHT_UNITS),
             k * bc.GetReal(BlockId(ATMOSPHERE_RAYLEIGH, ATMOSPHERE_BLOCK_HEIGHT)));
  bc.SetReal(BlockId(ATMOSPHERE_MIE, ATMOSPHERE_BLOCK_HEIGHT_UNITS),
             k * bc.GetReal(BlockId(ATMOSPHERE_MIE, ATMOSPHERE_BLOCK_HEIGHT)));
}

void SetAtmosphereDefaults(BaseContainer& bc)
{
  bc.SetReal(ATMOSPHERE_RADIUS_UNITS, 100.0);
  bc.SetReal(ATMOSPHERE_RADIUS_KM, 6360.0);
  bc.SetVector(ATMOSPHERE_CENTRE, Vector());
  bc.SetReal(ATMOSPHERE_DENSITY, 1.0);
  bc.SetReal(ATMOSPHERE_INTENSITY, 10.0);
  bc.SetLong(ATMOSPHERE_STORED, 4);
  bc.SetLong(ATMOSPHERE_STEPS, 8);
  bc.SetBool(ATMOSPHERE_FLAG, TRUE);
  bc.SetBool(BlockId(ATMOSPHERE_RAYLEIGH, ATMOSPHERE_BLOCK_ENABLED), TRUE);
  bc.SetReal(BlockId(ATMOSPHERE_RAYLEIGH, ATMOSPHERE_BLOCK_HEIGHT), 8.0);
  bc.SetReal(BlockId(ATMOSPHERE_RAYLEIGH, ATMOSPHERE_BLOCK_STRENGTH), 1.0);
  bc.SetVector(BlockId(ATMOSPHERE_RAYLEIGH, ATMOSPHERE_BLOCK_SCATTERING), kDefaultScattering);
  bc.SetLong(BlockId(ATMOSPHERE_RAYLEIGH, ATMOSPHERE_BLOCK_PHASE), 0);
  bc.SetBool(BlockId(ATMOSPHERE_MIE, ATMOSPHERE_BLOCK_ENABLED), TRUE);
  bc.SetReal(BlockId(ATMOSPHERE_MIE, ATMOSPHERE_BLOCK_HEIGHT), 1.2);
  bc.SetReal(BlockId(ATMOSPHERE_MIE, ATMOSPHERE_BLOCK_STRENGTH), 1.0);
  bc.SetVector(BlockId(ATMOSPHERE_MIE, ATMOSPHERE_BLOCK_SCATTERING), Vector(20.0));
  bc.SetLong(BlockId(ATMOSPHERE_MIE, ATMOSPHERE_BLOCK_PHASE), 1);
  bc.SetVector(BlockId(ATMOSPHERE_MIE, ATMOSPHERE_BLOCK_ABSORPTION), Vector(2.0));
  // Derived values are written last, from the values just set.
  UpdateAtmosphereDerived(bc);
}

Bool BuildAtmosphereIntegrator(const BaseContainer& bc, const RayLight* const* lights, LONG lightCount,
                               AtmosphereIntegrator& atm)
{
  // A fresh integrator, so no component, count or height of an earlier build carries over.
  atm = AtmosphereIntegrator();
  atm.radiusUnits = bc.GetReal(ATMOSPHERE_RADIUS_UNITS, 100.0);
  atm.radiusKm = bc.GetReal(ATMOSPHERE_RADIUS_KM, 6360.0);
  // Radii that are not above 0 make every length conversion divide by zero.
  if (!(atm.radiusUnits > 0.0) || !(atm.radiusKm > 0.0) || !std::isfinite(atm.radiusUnits) ||
      !std::isfinite(atm.radiusKm))
    return FALSE;
  atm.kmPerUnit = atm.radiusKm / atm.radiusUnits;
  atm.unitsPerKm = atm.radiusUnits / atm.radiusKm;
  atm.centre = atm.centreParameter = bc.GetVector(ATMOSPHERE_CENTRE);
  atm.intensity = bc.GetReal(ATMOSPHERE_INTENSITY, 1.0);
  // The step count is raised to at least kMinSteps, whatever the container holds.
  atm.steps = std::max(bc.GetLong(ATMOSPHERE_STEPS, 10), kMinSteps);
  atm.lights = lights;
  atm.lightCount = lightCount;
  Real density = bc.GetReal(ATMOSPHERE_DENSITY, 1.0);
  AddComponent(bc, ATMOSPHERE_RAYLEIGH, density, atm);
  AddComponent(bc, ATMOSPHERE_MIE, density, atm);
  // The shell height is the largest cutoff; the defaults give Rayleigh 40 and Mie 6, hence 40 km,
  // and 0 when no block was added.
  for (LONG i = 0; i < atm.componentCount; ++i)
    atm.shellHeight = std::max(atm.shellHeight, atm.components[i].cutOff);
  return TRUE;
}

NodeData* ParticleVolume::Alloc()
{
  ParticleVolume* data = gNew ParticleVolume;
  if (data)
  {
    data->integrators_.Free();
    data->lights_.Free();
  }
  return data;
}

Bool ParticleVolume::Init(GeListNode* node)
{
  BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  if (!bc)
    return FALSE;
  SetAtmosphereDefaults(*bc);
  return TRUE;
}

Bool ParticleVolume::Message(GeListNode* node, LONG type, void* data)
{
  if (type == MSG_DESCRIPTION_VALIDATE)
  {
    // After an edit is validated, the read-only values are recomputed from the new radii and
    // heights.
    if (BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance())
      UpdateAtmosphereDerived(*bc);
    return TRUE;
  }
  return MaterialData::Message(node, type, data);
}

Bool ParticleVolume::GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                                  const BaseContainer* itemdesc)
{
  LONG param = id[0].id;
  if (param == ATMOSPHERE_RADIUS_KM)
    return TRUE;
  if (param == ATMOSPHERE_KM_PER_UNIT || param == ATMOSPHERE_UNITS_PER_KM)
    return FALSE;
  // Block fields are told apart by the last digit; param >= 2000 keeps the base parameters out,
  // e.g. 3002 (height) is enabled and 3003 (height in units) is disabled.
  if (param >= ATMOSPHERE_RAYLEIGH && param % 10 == ATMOSPHERE_BLOCK_HEIGHT)
    return TRUE;
  if (param >= ATMOSPHERE_RAYLEIGH && param % 10 == ATMOSPHERE_BLOCK_HEIGHT_UNITS)
    return FALSE;
  return MaterialData::GetDEnabling(node, id, t_data, flags, itemdesc);
}

LONG ParticleVolume::GetRenderInfo(BaseMaterial*)
{
  return VOLUMEINFO_VOLUMETRIC | VOLUMEINFO_TRANSPARENCY;
}

void ParticleVolume::SelectLights(const BaseContainer& bc, const InitRenderStruct& irs)
{
  // Emptied on each render, so a missing list or volume data leaves it empty, and Gather then uses
  // every light.
  lights_.Clear();
  const InExcludeData* list =
    static_cast<const InExcludeData*>(bc.GetCustomDataType(ATMOSPHERE_LIGHTS, CUSTOMDATATYPE_INEXCLUDE_LIST));
  if (!list || !irs.vd)
    return;
  AtomArray* objects = AtomArray::Alloc();
  if (!objects)
    return;
  list->GetObjects(irs.doc, *objects);
  for (LONG i = 0; i < irs.vd->GetLightCount(); ++i)
  {
    const RayLight* light = irs.vd->GetLight(i);
    // A render light counts only when its scene object is among the list's objects in the render's
    // document.
    if (light && light->link && objects->Find(light->link) >= 0)
      lights_.Append(light); // a light that does not fit is left out
  }
  AtomArray::Free(objects);
}

INITRENDERRESULT ParticleVolume::InitRender(BaseMaterial* mat, const InitRenderStruct& irs)
{
  const BaseContainer* bc = mat->GetDataInstance();
  if (!bc)
    return INITRENDERRESULT_UNKNOWNERROR;
  // Previews come without volume data: one thread.
  LONG n = irs.vd ? std::max(irs.vd->GetCPUCount(), (LONG)1) : 1;
  SelectLights(*bc, irs);
  AtmosphereIntegrator atm;
  if (!BuildAtmosphereIntegrator(*bc, lights_.data, lights_.count, atm))
    return INITRENDERRESULT_UNKNOWNERROR;
  for (LONG i = 0; i < n; ++i)
    integrators_.Append(atm);
  // Appends that fail leave fewer than n copies, which is reported as out of memory.
  return integrators_.count == n ? INITRENDERRESULT_OK : INITRENDERRESULT_OUTOFMEMORY;
}

void ParticleVolume::FreeRender(BaseMaterial*)
{
  integrators_.Free();
  lights_.Free();
}

AtmosphereIntegrator& ParticleVolume::ThreadIntegrator(VolumeData* vd, AtmosphereIntegrator& spare)
{
  // The thread's number indexes its own copy, so threads never share mutable integrator state.
  LONG index = vd->GetCPUNum();
  // A thread the host did not announce works on its own copy rather than on another thread's.
  AtmosphereIntegrator* atm = &spare;
  if (index >= 0 && index < integrators_.count)
    atm = &integrators_[index];
  else if (integrators_.count > 0)
    spare = integrators_[0];
  return *atm;
}

void ParticleVolume::SetCentre(const VolumeData* vd, AtmosphereIntegrator& atm)
{
  // The centre parameter is taken in the render object's space; without an object it is used as a
  // world position.
  atm.centre = vd->op ? vd->op->mg * atm.centreParameter : atm.centreParameter;
}

void ParticleVolume::CalcSurface(BaseMaterial*, VolumeData* vd)
{
  // The surface lets all light through, so the volume calls decide what the ray sees.
  vd->trans = Vector(1.0);
}

void ParticleVolume::CalcTransparency(BaseMaterial*, VolumeData* vd)
{
  // Without integrators, because InitRender failed or never ran, or without a ray, vd is left as
  // it is.
  if (integrators_.count == 0 || !vd->ray)
    return;
  AtmosphereIntegrator spare;
  // A shadow ray of this thread's own in-scattering may cross another object wearing this material: the
  // integration under way keeps its planet's centre.
  AtmosphereIntegrator& atm = ThreadIntegrator(vd, spare);
  // This call may run inside the same thread's ScatterAlongRay, so the centre is restored
  // afterwards for the integration under way.
  const Vector integrating = atm.centre;
  SetCentre(vd, atm);
  // Transmittance over the ray segment from 0 to the hit distance becomes the transparency.
  vd->trans = Transmittance(atm, vd->ray->p, vd->ray->v, 0.0, vd->dist);
  atm.centre = integrating;
}

void ParticleVolume::CalcVolumetric(BaseMaterial*, VolumeData* vd)
{
  if (integrators_.count == 0 || !vd->ray)
    return;
  AtmosphereIntegrator spare;
  AtmosphereIntegrator& atm = ThreadIntegrator(vd, spare);
  // The centre follows the object being rendered before light is gathered along the camera ray.
  SetCentre(vd, atm);
  SceneLights lights(vd);
  // Colour and transparency are written to vd, with the lights evaluated from this sample's volume
  // data.
  ScatterAlongRay(atm, vd->ray->p, vd->ray->v, vd->dist, lights, vd->col, vd->trans);
}
