// Parameters of the cellular shaders: container IDs, the render-time parameter block and its defaults.
#pragma once
#include "cellnoise.h"

// Container IDs (shared description "Brindel").
enum
{
  CELL_METRIC = 1000,
  CELL_METRIC_EUCLIDEAN = 1001,
  CELL_METRIC_MAXIMUM = 1002,
  CELL_METRIC_SUM = 1003,
  CELL_METRIC_MINKOWSKI = 1004,
  CELL_BORDER_WIDTH = 1100,
  CELL_FRACTAL = 1200,
  CELL_LACUNARITY = 1300,
  CELL_ROUGHNESS = 1400,
  CELL_OCTAVES = 1500,
  CELL_CLIP_LOW = 1600,
  CELL_CLIP_HIGH = 1700,
  CELL_OFFSET = 1800,
  CELL_COMBINATION = 1900,
  CELL_COMBINATION_F1 = 1901,
  CELL_COMBINATION_F2 = 1902,
  CELL_COMBINATION_F3 = 1903,
  CELL_COMBINATION_F2_F1 = 1904,
  CELL_COMBINATION_F3_F2 = 1905,
  CELL_COMBINATION_F3_F1 = 1906,
  CELL_COMBINATION_F1F2_MEAN = 1907,
  CELL_COMBINATION_F1F3_MEAN = 1908,
  CELL_COMBINATION_SHARP = 1909,
  CELL_COMBINATION_2F2_F3 = 1910,
  CELL_COMBINATION_CUSTOM = 1999,
  CELL_SPACE = 2000,
  CELL_SPACE_TEXTURE = 2001,
  CELL_SPACE_OBJECT = 2002,
  CELL_SPACE_WORLD = 2003,
  CELL_SPACE_UVW = 2004,
  CELL_PERIOD_X = 2300,
  CELL_REPEAT_X = 2301,
  CELL_PERIOD_Y = 2400,
  CELL_REPEAT_Y = 2401,
  CELL_PERIOD_Z = 2500,
  CELL_REPEAT_Z = 2501,
  CELL_PERIOD_T = 2600,
  CELL_REPEAT_T = 2601,
  CELL_SCALE = 3000,
  CELL_SIZE = 3001,
  CELL_ANIMATE = 3100,
  CELL_SPEED = 3200,
  CELL_TIME_OFFSET = 3300,
  CELL_VELOCITY = 3400,
  CELL_BUMP_STRENGTH = 4000,
  CELL_CUSTOM_GROUP = 5000,
  CELL_C1 = 5001,
  CELL_C2 = 5002,
  CELL_C3 = 5003,
  CELL_CUSTOM_GROUP_END = 5100,
  CELL_COLOR1 = 6001,
  CELL_COLOR2 = 6002,
  CELL_BORDER_SOFTNESS = 7000,
  CELL_BORDER_COLOR = 8000,
  CELL_EXPONENT = 9000,
};

// Init values (Init, the parameter block's constructor) and read defaults (the reads of a container without
// the entry). One name where both are the same value; the size has two, as stored scenes without the entry
// read 0.2 while a new shader starts at 1.
const LONG kCellMetricDefault = CELL_METRIC_EUCLIDEAN;
const Real kCellExponentDefault = 1.0;
const LONG kCellSpaceDefault = CELL_SPACE_TEXTURE;
const Real kCellScaleDefault = 1.0; // each axis
const Real kCellSizeInit = 1.0;
const Real kCellSizeReadDefault = 0.2;
const Real kCellBumpStrengthDefault = 1.0;
const Real kCellBorderWidthDefault = 0.01;
const Bool kCellFractalDefault = FALSE;
const Real kCellLacunarityDefault = 2.0;
const Real kCellRoughnessDefault = 1.0;
const Real kCellOctavesDefault = 3.0;
const Real kCellClipLowDefault = 0.0;
const Real kCellClipHighDefault = 1.0;
const Real kCellOffsetDefault = 0.0;
const LONG kCellCombinationDefault = CELL_COMBINATION_F1;
const Real kCellC1Default = 1.0;
const Real kCellC2Default = 0.0;
const Real kCellC3Default = 0.0;
const Bool kCellAnimateDefault = FALSE;
const Real kCellSpeedDefault = 1.0;
const Real kCellBorderSoftnessDefault = 0.01;
const Real kCellColor2Default = 1.0; // white; colour 1, the border colour, velocity and time offset start at 0
// The repeat texts read the time period and the speed with 0 for a missing entry.
const LONG kCellRepeatTimePeriodReadDefault = 0;
const Real kCellRepeatSpeedReadDefault = 0.0;

const LONG kCellOctaveWeightCount = 20;

struct CellNoiseParams
{
  Bool fractal;
  Real lacunarity;
  Real roughness;
  Real octaves;
  Real weights[kCellOctaveWeightCount];
  Real offset;
  Real clipLow;
  Real clipHigh;
  LONG space;
  Vector inverseScale;
  Real inverseSize;
  Real bumpStrength;
  Real c1, c2, c3;
  Real speed;
  Real timeOffset;
  Bool animate;
  Vector velocity;
  Real borderSoftness;
  Real borderWidth;
  Vector borderColor;
  Vector color1;
  Vector color2;

  CellNoiseParams();
};

// w[i] = 1 / lacunarity^(i * H), kept finite.
void ComputeOctaveWeights(CellNoiseParams& params);

// Coefficients of F1, F2, F3 for a combination value; FALSE for the custom choice 1999.
Bool CombinationCoefficients(LONG combination, Real& c1, Real& c2, Real& c3);

// Metric of CellDomain for the description's metric value; unknown values read as Euclidean.
LONG MetricFromParameter(LONG value);

// Clamps that keep the algorithm defined for any stored value.
LONG ClampCellPeriod(LONG period);
Real ClampOctaves(Real octaves);
Real ClampLacunarity(Real lacunarity);
Real ClampMinkowskiExponent(Real exponent);
Real ClampDivisor(Real value); // keeps a scale or size away from zero

class BaseContainer;
struct InitRenderStruct;

// Writes the Init value of every parameter.
void SetCellNoiseDefaults(BaseContainer& data);
// Rewrites the read-only repeat texts 2301, 2401, 2501 and 2601 from the periods, scale, size and speed.
void UpdateCellInfoTexts(BaseContainer& data);
// Whether the parameter id is enabled; FALSE when the cellular shaders leave the answer to the host.
Bool CellParamEnabled(LONG id, const BaseContainer& data, Bool& enabled);
// Fills the parameter block and the domain from the container, clamped where the algorithm needs it.
void ReadCellNoiseParams(const BaseContainer& data, const InitRenderStruct& irs, CellNoiseParams& params,
                         CellDomain& domain);
// The render's colour transformation of a colour parameter.
Vector ConvertCellColor(const Vector& color, const InitRenderStruct& irs);
