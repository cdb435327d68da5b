// The planet atmosphere material: parameters, derived values and the render calls of ParticleVolume.
#pragma once
#include "api.h"
#include "dynamicArray.h"
#include "scattering.h"

const LONG ID_PARTICLEVOLUME = 1024852;

enum
{
  ATMOSPHERE_RADIUS_UNITS = 1000,
  ATMOSPHERE_RADIUS_KM = 1001,
  ATMOSPHERE_KM_PER_UNIT = 1002,
  ATMOSPHERE_UNITS_PER_KM = 1003,
  ATMOSPHERE_CENTRE = 1004,
  ATMOSPHERE_DENSITY = 1005,
  ATMOSPHERE_INTENSITY = 1006,
  ATMOSPHERE_STORED = 1007,
  ATMOSPHERE_STEPS = 1008,
  ATMOSPHERE_LIGHTS = 1010,
  ATMOSPHERE_FLAG = 1013,

  // A scattering block from its base (RAYLEIGH or MIE) on.
  ATMOSPHERE_RAYLEIGH = 2000,
  ATMOSPHERE_MIE = 3000,
  ATMOSPHERE_BLOCK_ENABLED = 1,      // Bool, not read
  ATMOSPHERE_BLOCK_HEIGHT = 2,       // Real, km
  ATMOSPHERE_BLOCK_HEIGHT_UNITS = 3, // Real, read-only
  ATMOSPHERE_BLOCK_STRENGTH = 4,
  ATMOSPHERE_BLOCK_SCATTERING = 5, // Vector, thousandths per km
  ATMOSPHERE_BLOCK_PHASE = 6,
  ATMOSPHERE_BLOCK_ABSORPTION = 7, // Vector, thousandths per km
};

// Writes the read-only values: units per km, km per unit and the scale heights in scene units.
void UpdateAtmosphereDerived(BaseContainer& bc);
// Writes the parameters' Init values and the derived ones.
void SetAtmosphereDefaults(BaseContainer& bc);
// The integrator of a render from the container, with the selected lights; FALSE for a planet radius that is not
// above 0 (in scene units or km).
Bool BuildAtmosphereIntegrator(const BaseContainer& bc, const RayLight* const* lights, LONG lightCount,
                               AtmosphereIntegrator& atm);

class ParticleVolume : public MaterialData
{
public:
  static NodeData* Alloc();

  Bool Init(GeListNode* node) override;
  Bool Message(GeListNode* node, LONG type, void* data) override;
  Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                    const BaseContainer* itemdesc) override;
  LONG GetRenderInfo(BaseMaterial* mat) override;
  INITRENDERRESULT InitRender(BaseMaterial* mat, const InitRenderStruct& irs) override;
  void FreeRender(BaseMaterial* mat) override;
  void CalcSurface(BaseMaterial* mat, VolumeData* vd) override;
  void CalcTransparency(BaseMaterial* mat, VolumeData* vd) override;
  void CalcVolumetric(BaseMaterial* mat, VolumeData* vd) override;

  LONG IntegratorCount() const { return integrators_.count; }
  LONG SelectedLightCount() const { return lights_.count; }

private:
  void SelectLights(const BaseContainer& bc, const InitRenderStruct& irs);
  // The calling thread's integrator (spare, a copy, for a thread the host did not announce).
  AtmosphereIntegrator& ThreadIntegrator(VolumeData* vd, AtmosphereIntegrator& spare);
  // The planet centre in world space for this sample: the render object's matrix applied to the parameter.
  static void SetCentre(const VolumeData* vd, AtmosphereIntegrator& atm);

  DynamicArray<AtmosphereIntegrator> integrators_;
  DynamicArray<const RayLight*> lights_;
};
