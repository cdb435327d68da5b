// The parameter block of the cellular shaders and the clamps applied when it is read.
#include "cellparams.h"

#include <cmath>
#include <limits>

namespace
{
const Real kMinLacunarity = 0.01;
const Real kMaxLacunarity = 1e6; // lacunarity^20 stays finite
const Real kMinExponent = 0.1;
const Real kMinDivisor = 1e-6;
const Real kMaxOctaves = kCellOctaveWeightCount - 1; // octave i reads w[i]; w has 20 entries
// The octave sums add up to all 20 weights (each times a value of at most 1): capped so that the sum stays
// finite, which leaves every weight that settings within the description's ranges give as it is.
const Real kMaxWeight = std::numeric_limits<Real>::max() / kCellOctaveWeightCount;

struct Combination
{
  LONG value;
  Real c1, c2, c3;
};
const Combination kCombinations[] = {
  {CELL_COMBINATION_F1, 1.0, 0.0, 0.0},        {CELL_COMBINATION_F2, 0.0, 1.0, 0.0},
  {CELL_COMBINATION_F3, 0.0, 0.0, 1.0},        {CELL_COMBINATION_F2_F1, -2.0, 2.0, 0.0},
  {CELL_COMBINATION_F3_F2, 0.0, -2.0, 2.0},    {CELL_COMBINATION_F3_F1, -2.0, 0.0, 2.0},
  {CELL_COMBINATION_F1F2_MEAN, 0.5, 0.5, 0.0}, {CELL_COMBINATION_F1F3_MEAN, 0.5, 0.0, 0.5},
  {CELL_COMBINATION_SHARP, 1.7, -0.3, -0.3},   {CELL_COMBINATION_2F2_F3, 0.0, 2.0, -1.0},
};
} // namespace

CellNoiseParams::CellNoiseParams()
  : fractal(kCellFractalDefault), lacunarity(kCellLacunarityDefault), roughness(kCellRoughnessDefault),
    octaves(kCellOctavesDefault), weights(), offset(kCellOffsetDefault), clipLow(kCellClipLowDefault),
    clipHigh(kCellClipHighDefault), space(kCellSpaceDefault), inverseScale(1.0 / kCellScaleDefault),
    inverseSize(1.0 / kCellSizeInit), bumpStrength(kCellBumpStrengthDefault), c1(kCellC1Default), c2(kCellC2Default),
    c3(kCellC3Default), speed(kCellSpeedDefault), timeOffset(0.0), animate(kCellAnimateDefault), velocity(),
    borderSoftness(kCellBorderSoftnessDefault), borderWidth(kCellBorderWidthDefault), borderColor(), color1(),
    color2(kCellColor2Default)
{
  ComputeOctaveWeights(*this);
}

void ComputeOctaveWeights(CellNoiseParams& params)
{
  for (LONG i = 0; i < kCellOctaveWeightCount; ++i)
  {
    Real w = 1.0 / std::pow(params.lacunarity, i * params.roughness);
    params.weights[i] = std::isfinite(w) ? w : kMaxWeight;
    if (params.weights[i] > kMaxWeight)
      params.weights[i] = kMaxWeight;
  }
}

Bool CombinationCoefficients(LONG combination, Real& c1, Real& c2, Real& c3)
{
  if (combination == CELL_COMBINATION_CUSTOM)
    return FALSE;
  const Combination* found = &kCombinations[0]; // every unknown value reads as F1
  for (const Combination& c : kCombinations)
    if (c.value == combination)
      found = &c;
  c1 = found->c1;
  c2 = found->c2;
  c3 = found->c3;
  return TRUE;
}

LONG MetricFromParameter(LONG value)
{
  switch (value)
  {
    case CELL_METRIC_MAXIMUM: return kCellMetricMaximum;
    case CELL_METRIC_SUM: return kCellMetricSum;
    case CELL_METRIC_MINKOWSKI: return kCellMetricMinkowski;
    default: return kCellMetricEuclidean;
  }
}

LONG ClampCellPeriod(LONG period)
{
  return period < 1 ? 1 : (period > kCellMaxPeriod ? kCellMaxPeriod : period);
}

Real ClampOctaves(Real octaves)
{
  if (!(octaves >= 0.0)) // negative or NaN
    return 0.0;
  return octaves >= kCellOctaveWeightCount ? kMaxOctaves : octaves;
}

Real ClampLacunarity(Real lacunarity)
{
  if (!(lacunarity >= kMinLacunarity))
    return kMinLacunarity;
  return lacunarity < kMaxLacunarity ? lacunarity : kMaxLacunarity;
}

Real ClampMinkowskiExponent(Real exponent)
{
  if (!(exponent >= kMinExponent))
    return kMinExponent;
  return exponent;
}

Real ClampDivisor(Real value)
{
  if (!std::isfinite(value))
    return 1.0;
  if (std::fabs(value) < kMinDivisor)
    return value < 0.0 ? -kMinDivisor : kMinDivisor;
  return value;
}
