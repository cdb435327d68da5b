// The cellular shaders' parameters in the node's container: defaults, info texts, enabling, render-time read.
#include "api_basecontainer.h"
#include "api_shader.h"
#include "cellparams.h"

namespace
{
// In object or world space the displayed repeat lengths are multiplied by this factor.
const Real kObjectWorldSizeFactor = 100.0;
const char* const kSecondsSuffix = " s";

void SetPeriods(BaseContainer& data)
{
  for (LONG id : {CELL_PERIOD_X, CELL_PERIOD_Y, CELL_PERIOD_Z, CELL_PERIOD_T})
    data.SetLong(id, kCellMaxPeriod);
}
} // namespace

// The size starts at kCellSizeInit (1). A container that lacks the entry reads
// kCellSizeReadDefault (0.2) instead.
void SetCellNoiseDefaults(BaseContainer& data)
{
  data.SetLong(CELL_METRIC, kCellMetricDefault);
  data.SetReal(CELL_EXPONENT, kCellExponentDefault);
  data.SetLong(CELL_SPACE, kCellSpaceDefault);
  data.SetVector(CELL_SCALE, Vector(kCellScaleDefault));
  data.SetReal(CELL_SIZE, kCellSizeInit);
  data.SetReal(CELL_BUMP_STRENGTH, kCellBumpStrengthDefault);
  data.SetReal(CELL_BORDER_WIDTH, kCellBorderWidthDefault);
  data.SetBool(CELL_FRACTAL, kCellFractalDefault);
  data.SetReal(CELL_LACUNARITY, kCellLacunarityDefault);
  data.SetReal(CELL_ROUGHNESS, kCellRoughnessDefault);
  data.SetReal(CELL_OCTAVES, kCellOctavesDefault);
  data.SetReal(CELL_CLIP_LOW, kCellClipLowDefault);
  data.SetReal(CELL_CLIP_HIGH, kCellClipHighDefault);
  data.SetReal(CELL_OFFSET, kCellOffsetDefault);
  data.SetLong(CELL_COMBINATION, kCellCombinationDefault);
  data.SetReal(CELL_C1, kCellC1Default);
  data.SetReal(CELL_C2, kCellC2Default);
  data.SetReal(CELL_C3, kCellC3Default);
  SetPeriods(data);
  data.SetBool(CELL_ANIMATE, kCellAnimateDefault);
  data.SetReal(CELL_SPEED, kCellSpeedDefault);
  data.SetTime(CELL_TIME_OFFSET, BaseTime());
  data.SetVector(CELL_VELOCITY, Vector());
  data.SetReal(CELL_BORDER_SOFTNESS, kCellBorderSoftnessDefault);
  data.SetVector(CELL_BORDER_COLOR, Vector());
  data.SetVector(CELL_COLOR1, Vector());
  data.SetVector(CELL_COLOR2, Vector(kCellColor2Default));
}

// Each repeat length is period × scale on that axis × size, multiplied by 100 in object or world
// space. For example, period 4, scale 1, size 0.2 in object space gives 4 × 1 × 0.2 × 100 = 80.
// The periods are read here without the clamp that ReadCellNoiseParams applies.
void UpdateCellInfoTexts(BaseContainer& data)
{
  Real sizeFactor = data.GetReal(CELL_SIZE, kCellSizeReadDefault);
  LONG space = data.GetLong(CELL_SPACE, kCellSpaceDefault);
  if (space == CELL_SPACE_OBJECT || space == CELL_SPACE_WORLD)
    sizeFactor *= kObjectWorldSizeFactor;
  Vector scale = data.GetVector(CELL_SCALE, Vector(kCellScaleDefault));
  data.SetString(CELL_REPEAT_X, FloatToString(data.GetLong(CELL_PERIOD_X, kCellMaxPeriod) * scale.x * sizeFactor));
  data.SetString(CELL_REPEAT_Y, FloatToString(data.GetLong(CELL_PERIOD_Y, kCellMaxPeriod) * scale.y * sizeFactor));
  data.SetString(CELL_REPEAT_Z, FloatToString(data.GetLong(CELL_PERIOD_Z, kCellMaxPeriod) * scale.z * sizeFactor));
  // The time repeat is the time period divided by the speed: period 10 at speed 2 shows "5 s".
  // Missing entries read as 0 here, not as the Init values.
  Real repeatTime = data.GetLong(CELL_PERIOD_T, kCellRepeatTimePeriodReadDefault) *
                    (1.0 / data.GetReal(CELL_SPEED, kCellRepeatSpeedReadDefault));
  data.SetString(CELL_REPEAT_T, FloatToString(repeatTime) + String(kSecondsSuffix));
}

// Returning TRUE means the id was handled and its state is in enabled. The repeat texts are always
// disabled, and the other listed IDs follow their controlling switch. These reads pass no default
// value.
Bool CellParamEnabled(LONG id, const BaseContainer& data, Bool& enabled)
{
  switch (id)
  {
    case CELL_LACUNARITY:
    case CELL_ROUGHNESS:
    case CELL_OCTAVES: enabled = data.GetBool(CELL_FRACTAL); return TRUE;
    case CELL_REPEAT_X:
    case CELL_REPEAT_Y:
    case CELL_REPEAT_Z:
    case CELL_REPEAT_T: enabled = FALSE; return TRUE;
    case CELL_PERIOD_T:
    case CELL_SPEED:
    case CELL_TIME_OFFSET: enabled = data.GetBool(CELL_ANIMATE); return TRUE;
    case CELL_CUSTOM_GROUP:
    case CELL_C1:
    case CELL_C2:
    case CELL_C3:
    case CELL_CUSTOM_GROUP_END: enabled = data.GetLong(CELL_COMBINATION) == CELL_COMBINATION_CUSTOM; return TRUE;
    case CELL_EXPONENT: enabled = data.GetLong(CELL_METRIC) == CELL_METRIC_MINKOWSKI; return TRUE;
    default: return FALSE;
  }
}

// A colour is converted only when the document profile and the linear-workflow setting disagree.
// An sRGB document rendered linear is converted to linear; a linear document without a linear
// workflow is converted to sRGB. Every other combination returns the colour unchanged.
Vector ConvertCellColor(const Vector& color, const InitRenderStruct& irs)
{
  if (irs.documentColorProfile == DOCUMENT_COLORPROFILE_SRGB && irs.linearWorkflow)
    return TransformColor(color, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR);
  if (irs.documentColorProfile == DOCUMENT_COLORPROFILE_LINEAR && !irs.linearWorkflow)
    return TransformColor(color, COLORSPACETRANSFORMATION_LINEAR_TO_SRGB);
  return color;
}

// The exponent is read and clamped only for Minkowski; for the other metrics domain.exponent keeps
// the value it already had. The periods are clamped into 1..kCellMaxPeriod, so a stored 0 becomes
// 1.
void ReadCellNoiseParams(const BaseContainer& data, const InitRenderStruct& irs, CellNoiseParams& params,
                         CellDomain& domain)
{
  LONG metric = data.GetLong(CELL_METRIC, kCellMetricDefault);
  domain.metric = MetricFromParameter(metric);
  if (metric == CELL_METRIC_MINKOWSKI)
    domain.exponent = ClampMinkowskiExponent(data.GetReal(CELL_EXPONENT, kCellExponentDefault));
  domain.periodX = ClampCellPeriod(data.GetLong(CELL_PERIOD_X, kCellMaxPeriod));
  domain.periodY = ClampCellPeriod(data.GetLong(CELL_PERIOD_Y, kCellMaxPeriod));
  domain.periodZ = ClampCellPeriod(data.GetLong(CELL_PERIOD_Z, kCellMaxPeriod));
  domain.periodT = ClampCellPeriod(data.GetLong(CELL_PERIOD_T, kCellMaxPeriod));

  // Preset combinations supply fixed coefficients, and any unknown value reads as F1. Only the
  // custom choice makes CombinationCoefficients return FALSE, and then c1 to c3 come from the
  // container.
  if (!CombinationCoefficients(data.GetLong(CELL_COMBINATION, kCellCombinationDefault), params.c1, params.c2,
                               params.c3))
  {
    params.c1 = data.GetReal(CELL_C1, kCellC1Default);
    params.c2 = data.GetReal(CELL_C2, kCellC2Default);
    params.c3 = data.GetReal(CELL_C3, kCellC3Default);
  }
  params.space = data.GetLong(CELL_SPACE, kCellSpaceDefault);
  Vector scale = data.GetVector(CELL_SCALE, Vector(kCellScaleDefault));
  // ClampDivisor keeps these divisions finite. A scale of 0 becomes 1e-6, giving an inverse of
  // 1e6, and a non-finite scale becomes 1.
  params.inverseScale = Vector(1.0 / ClampDivisor(scale.x), 1.0 / ClampDivisor(scale.y), 1.0 / ClampDivisor(scale.z));
  params.inverseSize = 1.0 / ClampDivisor(data.GetReal(CELL_SIZE, kCellSizeReadDefault));
  params.bumpStrength = data.GetReal(CELL_BUMP_STRENGTH, kCellBumpStrengthDefault);
  params.animate = data.GetBool(CELL_ANIMATE, kCellAnimateDefault);
  params.speed = data.GetReal(CELL_SPEED, kCellSpeedDefault);
  params.timeOffset = data.GetTime(CELL_TIME_OFFSET).Get();
  params.velocity = data.GetVector(CELL_VELOCITY);
  params.fractal = data.GetBool(CELL_FRACTAL, kCellFractalDefault);
  // Lacunarity and octaves are clamped before ComputeOctaveWeights reads them. When fractal is
  // off, the weights are left as they already were.
  params.lacunarity = ClampLacunarity(data.GetReal(CELL_LACUNARITY, kCellLacunarityDefault));
  params.roughness = data.GetReal(CELL_ROUGHNESS, kCellRoughnessDefault);
  params.octaves = ClampOctaves(data.GetReal(CELL_OCTAVES, kCellOctavesDefault));
  if (params.fractal)
    ComputeOctaveWeights(params);
  params.offset = data.GetReal(CELL_OFFSET, kCellOffsetDefault);
  params.clipHigh = data.GetReal(CELL_CLIP_HIGH, kCellClipHighDefault);
  params.clipLow = data.GetReal(CELL_CLIP_LOW, kCellClipLowDefault);
  params.borderSoftness = data.GetReal(CELL_BORDER_SOFTNESS, kCellBorderSoftnessDefault);
  params.borderWidth = data.GetReal(CELL_BORDER_WIDTH, kCellBorderWidthDefault);
  // Each colour goes through the render's colour conversion, so the shader works in the render's
  // colour space.
  params.borderColor = ConvertCellColor(data.GetVector(CELL_BORDER_COLOR), irs);
  params.color1 = ConvertCellColor(data.GetVector(CELL_COLOR1), irs);
  params.color2 = ConvertCellColor(data.GetVector(CELL_COLOR2, Vector(kCellColor2Default)), irs);
}
