// GradShader and SolidShader: parameters, description, render set-up with the mean colour, and Output.
#include "cellshaders.h"

#include "api_description.h"

namespace
{
const LONG kMeanColorSamples = 100;
const Real kAntiAliasStart = 0.05; // footprint where the fade to the mean colour begins
const Real kAntiAliasEnd = 3.0;    // minus the channel's blur scale
const Real kBorderFadeStart = 0.03;
const Real kBorderFadeSpan = 5.0;
const Real kSolidBumpFactor = 0.3;

Vector Mix(const CellNoiseParams& params, Real v)
{
  return params.color1 * (1.0 - v) + params.color2 * v;
}

// The fade ends earlier as the channel's blur scale grows. For example, scale 1 moves the end from
// 3 to 2.
Real AntiAliasFade(const CellSample& sample, const ChannelData* cd)
{
  return SmoothFade(VectorMax(sample.footprint), kAntiAliasStart, kAntiAliasEnd - cd->scale);
}
} // namespace

Bool CellShaderBase::Init(GeListNode* node)
{
  BaseContainer* data = static_cast<BaseList2D*>(node)->GetDataInstance();
  // Defaults are set before the info texts, because those texts are derived from the container's
  // values.
  SetCellNoiseDefaults(*data);
  UpdateCellInfoTexts(*data);
  return TRUE;
}

Bool CellShaderBase::Message(GeListNode* node, LONG type, void* data)
{
  if (type == MSG_DESCRIPTION_VALIDATE)
    UpdateCellInfoTexts(*static_cast<BaseList2D*>(node)->GetDataInstance());
  return ShaderData::Message(node, type, data);
}

Bool CellShaderBase::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
  // A description that cannot be loaded fails the call before anything is hidden.
  if (!description->LoadDescription(descriptionId_))
    return FALSE;
  flags |= DESCFLAGS_DESC_LOADED;
  HideParameters(*static_cast<BaseList2D*>(node)->GetDataInstance(), description);
  return ShaderData::GetDDescription(node, description, flags);
}

void CellShaderBase::HideParameters(const BaseContainer& data, Description* description)
{
  if (data.GetLong(CELL_METRIC) == CELL_METRIC_MINKOWSKI)
    return;
  if (BaseContainer* param = description->GetParameterI(DescLevel(CELL_EXPONENT), nullptr))
    param->SetBool(DESC_HIDE, TRUE);
}

Bool CellShaderBase::GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                                  const BaseContainer* itemdesc)
{
  Bool enabled = TRUE;
  // CellParamEnabled decides the parameters it knows about. Every other id goes to the base class.
  if (CellParamEnabled(id[0].id, *static_cast<BaseList2D*>(node)->GetDataInstance(), enabled))
    return enabled;
  return ShaderData::GetDEnabling(node, id, t_data, flags, itemdesc);
}

LONG CellShaderBase::GetRenderInfo(BaseShader*)
{
  return SHADERINFO_BUMP_SUPPORT;
}

INITRENDERRESULT CellShaderBase::InitRender(BaseShader* sh, const InitRenderStruct& irs)
{
  ReadCellNoiseParams(*sh->GetDataInstance(), irs, state_.params, state_.domain);
  // The 4D search is used when animated, because the animated sample time then varies with cd->t.
  state_.search = state_.params.animate ? CellSearch4D : CellSearch3D;
  Random rng;
  Vector sum;
  for (LONG i = 0; i < kMeanColorSamples; ++i)
  {
    Real r1 = rng.Get01(), r2 = rng.Get01(), r3 = rng.Get01();
    sum += MeanSampleColor(Vector(r3, r2, r1));
  }
  // 0.01 is 1 / kMeanColorSamples at 100; the two must change together.
  state_.mean = sum * 0.01;
  return INITRENDERRESULT_OK;
}

void CellShaderBase::FreeRender(BaseShader*) {}

NodeData* GradShader::Alloc()
{
  return gNew GradShader;
}

void GradShader::HideParameters(const BaseContainer& data, Description* description)
{
  CellShaderBase::HideParameters(data, description);
  if (data.GetLong(CELL_COMBINATION) == CELL_COMBINATION_CUSTOM)
    return;
  if (BaseContainer* param = description->GetParameterI(DescLevel(CELL_CUSTOM_GROUP_END), nullptr))
    param->SetBool(DESC_HIDE, TRUE);
}

Vector GradShader::ColorAt(const CellSample& sample) const
{
  const CellRenderState& s = state_;
  return Mix(s.params, GradOctaveSum(s.params, s.domain, s.search, sample.point, sample.footprint, sample.time));
}

Vector GradShader::MeanSampleColor(const Vector& point) const
{
  CellSample sample{point, Vector(), Vector(), Vector(), 0.0, 0.0};
  return ColorAt(sample);
}

Vector GradShader::Output(BaseShader*, ChannelData* cd)
{
  CellSample sample;
  MapSamplePoint(state_.params, cd, sample);
  Real e = AntiAliasFade(sample, cd);
  ApplyBumpOffset(cd, sample.bumpScale, sample);
  // e 1 gives only the mean colour, and e 0 gives only the computed cell colour.
  return state_.mean * e + ColorAt(sample) * (1.0 - e);
}

NodeData* SolidShader::Alloc()
{
  return gNew SolidShader;
}

Vector SolidShader::ColorAt(const CellSample& sample, Real borderFade) const
{
  const CellRenderState& s = state_;
  Real border = 0.0;
  Real v = SolidOctaveSum(s.params, s.domain, s.search, sample.point, sample.footprint, sample.time, border);
  // Example: border 0.4 with borderFade 0.5 mixes 20 % border colour into the cell colour.
  Real k = border * (1.0 - borderFade);
  return Mix(s.params, v) * (1.0 - k) + s.params.borderColor * k;
}

Vector SolidShader::MeanSampleColor(const Vector& point) const
{
  CellSample sample{point, Vector(), Vector(), Vector(), 0.0, 0.0};
  // At zero footprint the border counts in full, so the mean colour includes the borders.
  return ColorAt(sample, 0.0);
}

Vector SolidShader::Output(BaseShader*, ChannelData* cd)
{
  const CellNoiseParams& params = state_.params;
  CellSample sample;
  MapSamplePoint(params, cd, sample);
  Real a = VectorMax(sample.footprint);
  Real e = AntiAliasFade(sample, cd);
  Real borderEnd =
    (params.borderSoftness + params.borderWidth) * (kAntiAliasEnd - cd->scale) * kBorderFadeSpan + kBorderFadeStart;
  Real f = SmoothFade(a, kBorderFadeStart, borderEnd);
  // Solid cells shift by only 0.3 of the bump scale that GradShader uses.
  ApplyBumpOffset(cd, sample.bumpScale * kSolidBumpFactor, sample);
  return state_.mean * e + ColorAt(sample, f) * (1.0 - e);
}
