// Test materials and a test post effect of the test plug-in: a fog volume with a filtering surface, a probe that
// shows the light reaching it, and a gain applied to every pixel. Each reports its render calls on the debug
// output as "<name>: <call> <node name>".
#include <cmath>

#include "api.h"
#include "testshaders.h"

namespace
{
void Report(const char* call, BaseList2D* node)
{
  char name[256];
  node->GetName().GetCString(name, sizeof(name));
  GeDebugOut("%s: %s %s", TESTPLUGIN_NAME, call, name);
}

// Emission e and extinction s per unit length: a segment of length L adds e L and lets exp(-s L) through.
class FogMaterial : public MaterialData
{
public:
  static NodeData* Alloc() { return gNew FogMaterial; }
  LONG GetRenderInfo(BaseMaterial*) override { return VOLUMEINFO_TRANSPARENCY | VOLUMEINFO_VOLUMETRIC; }
  INITRENDERRESULT InitRender(BaseMaterial* mat, const InitRenderStruct&) override
  {
    Report("initrender", mat);
    const BaseContainer* bc = mat->GetDataInstance();
    emission_ = bc->GetVector(TESTMATERIAL_EMISSION);
    extinction_ = bc->GetReal(TESTMATERIAL_EXTINCTION);
    filter_ = bc->GetVector(TESTMATERIAL_FILTER, Vector(1.0));
    return INITRENDERRESULT_OK;
  }
  void FreeRender(BaseMaterial* mat) override { Report("freerender", mat); }
  void CalcSurface(BaseMaterial*, VolumeData* vd) override { vd->trans = Vector(1.0); }
  void CalcTransparency(BaseMaterial*, VolumeData* vd) override { vd->trans = filter_; }
  void CalcVolumetric(BaseMaterial*, VolumeData* vd) override
  {
    vd->col = emission_ * vd->dist;
    vd->trans = Vector(std::exp(-extinction_ * vd->dist));
  }

private:
  Vector emission_, filter_;
  Real extinction_ = 0.0;
};

class ProbeMaterial : public MaterialData
{
public:
  static NodeData* Alloc() { return gNew ProbeMaterial; }
  INITRENDERRESULT InitRender(BaseMaterial* mat, const InitRenderStruct&) override
  {
    shadow_ = mat->GetDataInstance()->GetLong(TESTMATERIAL_SHADOW, ILLUMINATE_SHADOW_ON | ILLUMINATE_SHADOW_SEETHROUGH);
    return INITRENDERRESULT_OK;
  }
  void CalcSurface(BaseMaterial*, VolumeData* vd) override
  {
    for (LONG i = 0; i < vd->GetLightCount(); ++i)
    {
      Vector col, toLight;
      if (vd->IlluminateSurfacePoint(vd->GetLight(i), &col, &toLight, vd->p, vd->n, vd->n, vd->orign, vd->ray->v,
                                     shadow_, 0, TRUE))
        vd->col += col;
    }
  }

private:
  LONG shadow_ = 0;
};

class GainEffect : public VideoPostData
{
public:
  static NodeData* Alloc() { return gNew GainEffect; }
  LONG GetRenderInfo(BaseVideoPost*) override { return VIDEOPOSTINFO_EXECUTEPIXEL; }
  RENDERRESULT Execute(BaseVideoPost* node, VideoPostStruct* vps) override
  {
    Report(vps->open ? "open" : "close", node);
    if (vps->vp != VIDEOPOSTCALL_FRAMESEQUENCE || !vps->open)
      return RENDERRESULT_OK;
    factor_ = node->GetDataInstance()->GetReal(TESTPOSTEFFECT_FACTOR, 1.0);
    return node->GetDataInstance()->GetLong(TESTPOSTEFFECT_FAIL);
  }
  void ExecutePixel(BaseVideoPost*, PixelPost* pp) override
  {
    for (int k = 0; k < 3; ++k)
      pp->col[k] *= (SReal)factor_;
  }

private:
  Real factor_ = 1.0;
};
} // namespace

Bool RegisterTestMaterials()
{
  return RegisterMaterialPlugin(TESTMATERIAL_FOG, String("Test Fog"), 0, FogMaterial::Alloc, String(), 0) &&
         RegisterMaterialPlugin(TESTMATERIAL_PROBE, String("Test Probe"), 0, ProbeMaterial::Alloc, String(), 0) &&
         RegisterVideoPostPlugin(TESTPOSTEFFECT_GAIN, String("Test Gain"), VIDEOPOSTINFO_EXECUTEPIXEL,
                                 GainEffect::Alloc, String("VPtestgain"), 0, 0);
}
