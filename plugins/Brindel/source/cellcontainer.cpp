// The cellular shaders' parameters in the node's container: defaults, info texts, enabling, render-time read.
#include "c4d_basecontainer.h"
#include "c4d_shader.h"
#include "cellparams.h"

namespace
{
const Real kObjectWorldSizeFactor = 100.0;
const char* const kSecondsSuffix = " s";

void SetPeriods(BaseContainer& data)
{
  for (LONG id : {CELL_PERIOD_X, CELL_PERIOD_Y, CELL_PERIOD_Z, CELL_PERIOD_T})
    data.SetLong(id, kCellMaxPeriod);
}
} // namespace

void SetCellNoiseDefaults(BaseContainer& data)
{
  data.SetLong(CELL_METRIC, CELL_METRIC_EUCLID);
  data.SetReal(CELL_EXPONENT, 1.0);
  data.SetLong(CELL_SPACE, CELL_SPACE_TEXTURE);
  data.SetVector(CELL_SCALE, Vector(1.0));
  data.SetReal(CELL_SIZE, 1.0);
  data.SetReal(CELL_BUMP_STRENGTH, 1.0);
  data.SetReal(CELL_BORDER_WIDTH, 0.01);
  data.SetBool(CELL_FRACTAL, FALSE);
  data.SetReal(CELL_LACUNARITY, 2.0);
  data.SetReal(CELL_ROUGHNESS, 1.0);
  data.SetReal(CELL_OCTAVES, 3.0);
  data.SetReal(CELL_CLIP_LOW, 0.0);
  data.SetReal(CELL_CLIP_HIGH, 1.0);
  data.SetReal(CELL_OFFSET, 0.0);
  data.SetLong(CELL_COMBINATION, CELL_COMBINATION_F1);
  data.SetReal(CELL_C1, 1.0);
  data.SetReal(CELL_C2, 0.0);
  data.SetReal(CELL_C3, 0.0);
  SetPeriods(data);
  data.SetBool(CELL_ANIMATE, FALSE);
  data.SetReal(CELL_SPEED, 1.0);
  data.SetTime(CELL_TIME_OFFSET, BaseTime());
  data.SetVector(CELL_VELOCITY, Vector());
  data.SetReal(CELL_BORDER_SOFTNESS, 0.01);
  data.SetVector(CELL_BORDER_COLOR, Vector());
  data.SetVector(CELL_COLOR1, Vector());
  data.SetVector(CELL_COLOR2, Vector(1.0));
}

void UpdateCellInfoTexts(BaseContainer& data)
{
  Real sizeFactor = data.GetReal(CELL_SIZE, 0.2);
  LONG space = data.GetLong(CELL_SPACE, CELL_SPACE_TEXTURE);
  if (space == CELL_SPACE_OBJECT || space == CELL_SPACE_WORLD)
    sizeFactor *= kObjectWorldSizeFactor;
  Vector scale = data.GetVector(CELL_SCALE, Vector(1.0));
  data.SetString(CELL_REPEAT_X, FloatToString(data.GetLong(CELL_PERIOD_X, kCellMaxPeriod) * scale.x * sizeFactor));
  data.SetString(CELL_REPEAT_Y, FloatToString(data.GetLong(CELL_PERIOD_Y, kCellMaxPeriod) * scale.y * sizeFactor));
  data.SetString(CELL_REPEAT_Z, FloatToString(data.GetLong(CELL_PERIOD_Z, kCellMaxPeriod) * scale.z * sizeFactor));
  Real repeatTime = data.GetLong(CELL_PERIOD_T, 0) * (1.0 / data.GetReal(CELL_SPEED, 0.0));
  data.SetString(CELL_REPEAT_T, FloatToString(repeatTime) + String(kSecondsSuffix));
}

Bool CellParamEnabled(LONG id, const BaseContainer& data, Bool& enabled)
{
  switch (id)
  {
    case CELL_LACUNARITY:
    case CELL_ROUGHNESS:
    case CELL_OCTAVES:
      enabled = data.GetBool(CELL_FRACTAL);
      return TRUE;
    case CELL_REPEAT_X:
    case CELL_REPEAT_Y:
    case CELL_REPEAT_Z:
    case CELL_REPEAT_T:
      enabled = FALSE;
      return TRUE;
    case CELL_PERIOD_T:
    case CELL_SPEED:
    case CELL_TIME_OFFSET:
      enabled = data.GetBool(CELL_ANIMATE);
      return TRUE;
    case CELL_CUSTOM_GROUP:
    case CELL_C1:
    case CELL_C2:
    case CELL_C3:
    case CELL_CUSTOM_GROUP_END:
      enabled = data.GetLong(CELL_COMBINATION) == CELL_COMBINATION_CUSTOM;
      return TRUE;
    case CELL_EXPONENT:
      enabled = data.GetLong(CELL_METRIC) == CELL_METRIC_MINK;
      return TRUE;
    default:
      return FALSE;
  }
}

Vector ConvertCellColor(const Vector& color, const InitRenderStruct& irs)
{
  if (irs.documentColorProfile == DOCUMENT_COLORPROFILE_SRGB && irs.linearWorkflow)
    return TransformColor(color, COLORSPACETRANSFORMATION_SRGB_TO_LINEAR);
  if (irs.documentColorProfile == DOCUMENT_COLORPROFILE_LINEAR && !irs.linearWorkflow)
    return TransformColor(color, COLORSPACETRANSFORMATION_LINEAR_TO_SRGB);
  return color;
}

void ReadCellNoiseParams(const BaseContainer& data, const InitRenderStruct& irs, CellNoiseParams& params,
                         CellDomain& domain)
{
  LONG metric = data.GetLong(CELL_METRIC, CELL_METRIC_EUCLID);
  domain.metric = MetricFromParameter(metric);
  if (metric == CELL_METRIC_MINK)
    domain.exponent = ClampMinkowskiExponent(data.GetReal(CELL_EXPONENT, 1.0));
  domain.periodX = ClampCellPeriod(data.GetLong(CELL_PERIOD_X, kCellMaxPeriod));
  domain.periodY = ClampCellPeriod(data.GetLong(CELL_PERIOD_Y, kCellMaxPeriod));
  domain.periodZ = ClampCellPeriod(data.GetLong(CELL_PERIOD_Z, kCellMaxPeriod));
  domain.periodT = ClampCellPeriod(data.GetLong(CELL_PERIOD_T, kCellMaxPeriod));

  if (!CombinationCoefficients(data.GetLong(CELL_COMBINATION, CELL_COMBINATION_F1), params.c1, params.c2, params.c3))
  {
    params.c1 = data.GetReal(CELL_C1, 1.0);
    params.c2 = data.GetReal(CELL_C2, 0.0);
    params.c3 = data.GetReal(CELL_C3, 0.0);
  }
  params.space = data.GetLong(CELL_SPACE, CELL_SPACE_TEXTURE);
  Vector scale = data.GetVector(CELL_SCALE, Vector(1.0));
  params.inverseScale =
    Vector(1.0 / ClampDivisor(scale.x), 1.0 / ClampDivisor(scale.y), 1.0 / ClampDivisor(scale.z));
  params.inverseSize = 1.0 / ClampDivisor(data.GetReal(CELL_SIZE, 0.2));
  params.bumpStrength = data.GetReal(CELL_BUMP_STRENGTH, 1.0);
  params.animate = data.GetBool(CELL_ANIMATE, FALSE);
  params.speed = data.GetReal(CELL_SPEED, 1.0);
  params.timeOffset = data.GetTime(CELL_TIME_OFFSET).Get();
  params.velocity = data.GetVector(CELL_VELOCITY);
  params.fractal = data.GetBool(CELL_FRACTAL, FALSE);
  params.lacunarity = ClampLacunarity(data.GetReal(CELL_LACUNARITY, 2.0));
  params.roughness = data.GetReal(CELL_ROUGHNESS, 1.0);
  params.octaves = ClampOctaves(data.GetReal(CELL_OCTAVES, 3.0));
  if (params.fractal)
    ComputeOctaveWeights(params);
  params.offset = data.GetReal(CELL_OFFSET, 0.0);
  params.clipHigh = data.GetReal(CELL_CLIP_HIGH, 1.0);
  params.clipLow = data.GetReal(CELL_CLIP_LOW, 0.0);
  params.borderSoftness = data.GetReal(CELL_BORDER_SOFTNESS, 0.01);
  params.borderWidth = data.GetReal(CELL_BORDER_WIDTH, 0.01);
  params.borderColor = ConvertCellColor(data.GetVector(CELL_BORDER_COLOR), irs);
  params.color1 = ConvertCellColor(data.GetVector(CELL_COLOR1), irs);
  params.color2 = ConvertCellColor(data.GetVector(CELL_COLOR2, Vector(1.0)), irs);
}
