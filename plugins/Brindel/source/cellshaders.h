// The two cellular shaders: GradShader (weighted distances) and SolidShader (flat cells with borders).
#pragma once
#include "api_shader.h"
#include "cellparams.h"
#include "cellsample.h"

const LONG ID_BRINDEL_DESCRIPTION = 1011218;
const LONG ID_GRADSHADER = 1011219;
const LONG ID_SOLIDSHADER = 1011220;

// What a render fills in InitRender and every Output reads.
struct CellRenderState
{
  CellNoiseParams params;
  CellDomain domain;
  Vector mean;
  CellSearchFunction search = CellSearch3D;
};

// Parameter handling shared by both shaders.
class CellShaderBase : public ShaderData
{
public:
  Bool Init(GeListNode* node) override;
  Bool Message(GeListNode* node, LONG type, void* data) override;
  Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
  Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                    const BaseContainer* itemdesc) override;
  LONG GetRenderInfo(BaseShader* sh) override;
  INITRENDERRESULT InitRender(BaseShader* sh, const InitRenderStruct& irs) override;
  void FreeRender(BaseShader* sh) override;

  const CellRenderState& State() const { return state_; }

protected:
  explicit CellShaderBase(LONG descriptionId) : descriptionId_(descriptionId) {}
  // Hides the class's own parameters that its description shows only for some settings.
  virtual void HideParameters(const BaseContainer& data, Description* description);
  // The colour of the octave sum at a cell-space point with a zero footprint at time 0, for the mean colour.
  virtual Vector MeanSampleColor(const Vector& point) const = 0;

  CellRenderState state_;

private:
  LONG descriptionId_;
};

class GradShader : public CellShaderBase
{
public:
  static NodeData* Alloc();
  Vector Output(BaseShader* sh, ChannelData* cd) override;

protected:
  GradShader() : CellShaderBase(ID_GRADSHADER) {}
  void HideParameters(const BaseContainer& data, Description* description) override;
  Vector MeanSampleColor(const Vector& point) const override;
  Vector ColorAt(const CellSample& sample) const;
};

class SolidShader : public CellShaderBase
{
public:
  static NodeData* Alloc();
  Vector Output(BaseShader* sh, ChannelData* cd) override;

protected:
  SolidShader() : CellShaderBase(ID_SOLIDSHADER) {}
  Vector MeanSampleColor(const Vector& point) const override;
  // borderFade 1 removes the border (footprints too large to show it).
  Vector ColorAt(const CellSample& sample, Real borderFade) const;
};
