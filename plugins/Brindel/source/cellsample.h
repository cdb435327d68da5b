// Per-sample work of the cellular shaders: mapping a render sample into cell space, clipping and octave sums.
#pragma once
#include "api_renderdata.h"
#include "cellparams.h"

// A render sample in cell space.
struct CellSample
{
  Vector point;
  Vector footprint;
  Vector bump1; // unit bump directions, zero when absent
  Vector bump2;
  Real bumpScale;
  Real time;
};

// Space factors: cells per unit of each space at size 1 and scale 1.
const Real kCellTextureFactor = 7.0;
const Real kCellObjectWorldFactor = 0.07;
const Real kCellUvwFactor = 10.5;
const Real kCellBumpFactor = 0.06;

// The space a sample is computed in: UVW when the sample lacks what the configured space needs.
LONG EffectiveCellSpace(LONG space, const ChannelData* cd);
void MapSamplePoint(const CellNoiseParams& params, const ChannelData* cd, CellSample& sample);

// Moves the point by one bump direction when the sample is a bump sample with volume data.
void ApplyBumpOffset(const ChannelData* cd, Real scale, CellSample& sample);

// clip(x) of the clip range, then offset, in 0..1.
Real CellOctaveValue(const CellNoiseParams& params, Real x);

// 0 below low, 1 at or above high, smooth in between.
Real SmoothFade(Real a, Real low, Real high);

// GradShader: weighted F1, F2, F3 summed over the octaves.
Real GradOctaveSum(const CellNoiseParams& params, const CellDomain& domain, CellSearchFunction search,
                   const Vector& point, const Vector& footprint, Real time);

// SolidShader: the nearest point's identity summed over the octaves; border factor in border.
Real SolidOctaveSum(const CellNoiseParams& params, const CellDomain& domain, CellSearchFunction search,
                    const Vector& point, const Vector& footprint, Real time, Real& border);
