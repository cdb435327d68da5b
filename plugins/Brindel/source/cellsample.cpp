// Per-sample work of the cellular shaders.
#include "cellsample.h"

#include <cmath>

#include "api_random.h"

namespace
{
// The channel bits of a texflag must equal this value exactly for ApplyBumpOffset to treat a
// sample as a bump sample.
const LONG kBumpChannelFlag = CHANNEL_BUMP << TEXFLAG_CHANNEL_SHIFT; // 0x180
const Real kPartialOctaveThreshold = 0.001;
const Real kBorderThreshold = 0.001;

Real Clamp01(Real v)
{
  return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}
Real MaxAbs(const Vector& v)
{
  return std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
}

Real SpaceFactor(LONG space)
{
  switch (space)
  {
    case CELL_SPACE_TEXTURE: return kCellTextureFactor;
    case CELL_SPACE_OBJECT:
    case CELL_SPACE_WORLD: return kCellObjectWorldFactor;
    case CELL_SPACE_UVW: return kCellUvwFactor;
    default: return 1.0;
  }
}

// Octaves 1.. at rising frequency, faded out as the footprint b * frequency nears one cell; the partial
// last octave weighs by the fractional octave count.
template <class ValueOf>
Real FractalSum(const CellNoiseParams& params, const CellDomain& domain, CellSearchFunction search, const Vector& x,
                Real b, Real time, Real first, ValueOf valueOf)
{
  const LONG n = (LONG)params.octaves;
  const Real frac = params.octaves - n;
  Random rng;
  Real t = params.lacunarity;
  Real sum = params.weights[0] * first;
  Real weightSum = params.weights[0];
  // Each octave's point gets three fresh random shifts so that its lattice does not line up with
  // the octave before it.
  Real r1 = rng.Get01(), r2 = rng.Get01(), r3 = rng.Get01();
  Vector q(t * x.x + r3, t * x.y + r2, t * x.z + r1);
  WorleyFeatures f;
  LONG i = 1;
  for (; i < n; ++i)
  {
    Real E = b * t;
    // Once one octave's footprint reaches a cell, every higher one does too. The loop stops there,
    // and the partial-octave test below fails for the same reason.
    if (E >= 1.0)
      break;
    search(q, time, domain, f);
    r1 = rng.Get01();
    r2 = rng.Get01();
    r3 = rng.Get01();
    t *= params.lacunarity;
    // q is kept one frequency ahead of the octave just summed, so after the loop it is already the
    // point the partial octave needs.
    q = Vector(t * x.x + r3, t * x.y + r2, t * x.z + r1);
    Real w = (1.0 - E) * params.weights[i];
    sum += w * valueOf(f);
    weightSum += w;
  }
  if (frac > kPartialOctaveThreshold && b * t < 1.0)
  {
    search(q, time, domain, f);
    Real k = (1.0 - b * t) * params.weights[i] * frac;
    return (sum + k * valueOf(f)) / (weightSum + k);
  }
  return sum / weightSum;
}
} // namespace

LONG EffectiveCellSpace(LONG space, const ChannelData* cd)
{
  const VolumeData* vd = cd->vd;
  // World space needs only volume data. Texture space also needs a texture tag, and object space
  // an object; without them the sample falls back to UVW.
  if (!vd || (space == CELL_SPACE_TEXTURE && !vd->tex) || (space == CELL_SPACE_OBJECT && !vd->op))
    return CELL_SPACE_UVW;
  return space;
}

void MapSamplePoint(const CellNoiseParams& params, const ChannelData* cd, CellSample& sample)
{
  const LONG space = EffectiveCellSpace(params.space, cd);
  if (space == CELL_SPACE_UVW)
  {
    sample.point = cd->p;
    sample.footprint = cd->d;
    sample.bump1 = Vector(1.0, 0.0, 0.0);
    sample.bump2 = Vector(0.0, 1.0, 0.0);
  }
  else
  {
    const VolumeData* vd = cd->vd;
    sample.point = vd->p;
    // The footprint is the distance to each of the three neighbour points along each axis.
    sample.footprint =
      Vector(Len(vd->p - vd->neighbour[0]), Len(vd->p - vd->neighbour[1]), Len(vd->p - vd->neighbour[2]));
    sample.bump1 = vd->bumpu;
    sample.bump2 = vd->bumpv;
    if (space == CELL_SPACE_TEXTURE || space == CELL_SPACE_OBJECT)
    {
      // An object flattened along an axis still has its surface points' coordinates along the axes it keeps.
      const Matrix m = space == CELL_SPACE_TEXTURE ? vd->tex->im : WorldToLocal(vd->op->mg).Inverse();
      sample.point = m * sample.point;
      // Footprint and bump directions are directions, so they take m without its offset.
      sample.footprint = sample.footprint ^ m;
      sample.bump1 = sample.bump1 ^ m;
      sample.bump2 = sample.bump2 ^ m;
    }
  }
  sample.bumpScale = params.bumpStrength * kCellBumpFactor;
  // The velocity shift comes before the scaling, so velocity is in units of the sample's space per
  // time unit.
  sample.point -= params.velocity * cd->t;
  const Vector factor = params.inverseScale * (SpaceFactor(space) * params.inverseSize);
  // Example: UVW space with size and scale 1 makes factor 10.5 on each axis, so UVW 0..1 spans
  // 10.5 cells.
  sample.point = sample.point ^ factor;
  sample.footprint = sample.footprint ^ factor;
  sample.bump1 = !sample.bump1;
  sample.bump2 = !sample.bump2;
  sample.time = params.animate ? params.speed * cd->t + params.timeOffset : 0.0;
}

void ApplyBumpOffset(const ChannelData* cd, Real scale, CellSample& sample)
{
  if ((cd->texflag & TEXFLAG_CHANNEL_MASK) != kBumpChannelFlag || !cd->vd)
    return;
  // Any sample kind other than the three named ones moves along +V.
  switch (TexflagBumpSample(cd->texflag))
  {
    case BUMP_SAMPLE_MINUS_U: sample.point -= sample.bump1 * scale; break;
    case BUMP_SAMPLE_PLUS_U: sample.point += sample.bump1 * scale; break;
    case BUMP_SAMPLE_MINUS_V: sample.point -= sample.bump2 * scale; break;
    default: sample.point += sample.bump2 * scale; break;
  }
}

Real CellOctaveValue(const CellNoiseParams& params, Real x)
{
  Real clipped;
  // Example: clip range 0.2..0.6 maps x 0.4 to 0.5, and offset 0.1 then gives 0.6. A reversed
  // range inverts the ramp. An empty range becomes a step at clipLow.
  if (params.clipLow != params.clipHigh)
    clipped = Clamp01((x - params.clipLow) / (params.clipHigh - params.clipLow));
  else
    clipped = x < params.clipLow ? 0.0 : 1.0;
  return Clamp01(clipped + params.offset);
}

Real SmoothFade(Real a, Real low, Real high)
{
  // When high is not above low, every a falls into one of these two tests, so the result is a step
  // at low. Example: low 0, high 1 and a 0.5 give s 0.5 and 0.5.
  if (a < low)
    return 0.0;
  if (a >= high)
    return 1.0;
  Real s = (a - low) / (high - low);
  return s * s * (3.0 - 2.0 * s);
}

Real GradOctaveSum(const CellNoiseParams& params, const CellDomain& domain, CellSearchFunction search,
                   const Vector& point, const Vector& footprint, Real time)
{
  auto valueOf = [&params](const WorleyFeatures& f) {
    return CellOctaveValue(params, params.c1 * f.F1 + params.c2 * f.F2 + params.c3 * f.F3);
  };
  WorleyFeatures f;
  search(point, time, domain, f);
  if (!params.fractal)
    return valueOf(f);
  // Gradients fade their octaves at twice the footprint that SolidOctaveSum uses.
  return FractalSum(params, domain, search, point, 2.0 * MaxAbs(footprint), time, valueOf(f), valueOf);
}

Real SolidOctaveSum(const CellNoiseParams& params, const CellDomain& domain, CellSearchFunction search,
                    const Vector& point, const Vector& footprint, Real time, Real& border)
{
  auto valueOf = [&params](const WorleyFeatures& f) { return CellOctaveValue(params, f.id1); };
  const Real a = MaxAbs(footprint);
  const Real fade = Clamp01(1.0 - a);
  WorleyFeatures f;
  search(point, time, domain, f);
  const Real gap = f.F2 - f.F1;
  Real o;
  // o is 0 on the border between the two nearest cells and 1 away from it. Example: width 0.05,
  // softness 0.1 and gap 0.1 give o 0.5. A footprint of 0.2 makes fade 0.8, so border is 0.4.
  if (params.borderSoftness != 0.0)
    o = Clamp01((gap - params.borderWidth) / params.borderSoftness);
  else
    o = gap < params.borderWidth ? 0.0 : 1.0;
  border = (1.0 - o) * fade;
  const Real first = valueOf(f);
  // Inside the border only the first octave counts.
  if (!params.fractal || !(o > kBorderThreshold))
    return first;
  return FractalSum(params, domain, search, point, a, time, first, valueOf);
}
