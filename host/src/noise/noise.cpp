// The host noise library: gradient noise from libnoise, value and cell noise of our own, all seeded through a
// permutation drawn from the host's random generator, animated by cross-fading seeded slices over time.
#include "api_noise.h"

#include <libnoise/noisegen.h>

#include <algorithm>
#include <cmath>

#include "api_random.h"
#include "ge_string.h"

namespace
{
// Coordinates beyond this wrap, as libnoise's lattice is indexed by 32-bit integers.
const Real kWrapRange = 1073741824.0;

// libnoise's gradient noise reaches about ±1.5 at rare peaks; values are kept within ±1 (0.6% of samples
// are clamped, the standard deviation is 0.41).
Real ClampUnit(Real v)
{
  return std::max(-1.0, std::min(1.0, v));
}

Real Quintic(Real f)
{
  return f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
}

Real Lerp(Real a, Real b, Real s)
{
  return a + (b - a) * s;
}

Real SafeCoordinate(Real v)
{
  if (!std::isfinite(v))
    return 0.0;
  if (v >= kWrapRange || v <= -kWrapRange)
    return std::fmod(v, kWrapRange);
  return v;
}

Vector SafePosition(const Vector& p)
{
  return Vector(SafeCoordinate(p.x), SafeCoordinate(p.y), SafeCoordinate(p.z));
}

// An integer hash of a lattice point and a field seed (unsigned arithmetic, so it wraps alike everywhere).
ULONG HashLattice(LONG x, LONG y, LONG z, LONG seed)
{
  ULONG h = (ULONG)seed * 0x27D4EB2Du;
  h ^= (ULONG)x * 0x85EBCA6Bu;
  h = (h << 13) | (h >> 19);
  h ^= (ULONG)y * 0xC2B2AE35u;
  h = (h << 13) | (h >> 19);
  h ^= (ULONG)z * 0x165667B1u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// A value in [-1, 1] from a hash.
Real HashToSigned(ULONG h)
{
  return (Real)(h & 0xFFFFFFu) / 8388607.5 - 1.0;
}

Real HashToUnit(ULONG h)
{
  return (Real)(h & 0xFFFFFFu) / 16777216.0;
}

LONG FloorToLong(Real v)
{
  return (LONG)std::floor(v);
}

// Lattice value noise with quintic interpolation, in [-1, 1].
Real ValueNoise(const Vector& p, LONG seed)
{
  LONG ix = FloorToLong(p.x), iy = FloorToLong(p.y), iz = FloorToLong(p.z);
  Real sx = Quintic(p.x - ix), sy = Quintic(p.y - iy), sz = Quintic(p.z - iz);
  Real c[2][2][2];
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int d = 0; d < 2; ++d)
        c[a][b][d] = HashToSigned(HashLattice(ix + a, iy + b, iz + d, seed));
  Real x00 = Lerp(c[0][0][0], c[1][0][0], sx), x10 = Lerp(c[0][1][0], c[1][1][0], sx);
  Real x01 = Lerp(c[0][0][1], c[1][0][1], sx), x11 = Lerp(c[0][1][1], c[1][1][1], sx);
  return Lerp(Lerp(x00, x10, sy), Lerp(x01, x11, sy), sz);
}

// Voronoi cell noise: one feature point per unit cell; the value of the cell whose point is nearest (the
// first in x, y, z order on a tie), in [-1, 1].
Real CellNoise(const Vector& p, LONG seed)
{
  LONG ix = FloorToLong(p.x), iy = FloorToLong(p.y), iz = FloorToLong(p.z);
  Real best = 1e300;
  ULONG bestHash = 0;
  for (LONG dx = -1; dx <= 1; ++dx)
    for (LONG dy = -1; dy <= 1; ++dy)
      for (LONG dz = -1; dz <= 1; ++dz)
      {
        LONG cx = ix + dx, cy = iy + dy, cz = iz + dz;
        ULONG h = HashLattice(cx, cy, cz, seed);
        Vector feature(cx + HashToUnit(h), cy + HashToUnit(h * 0x9E3779B1u + 1u),
                       cz + HashToUnit(h * 0x85EBCA77u + 2u));
        Real d = LenSquare(feature - p);
        if (d < best)
        {
          best = d;
          bestHash = h;
        }
      }
  return HashToSigned(bestHash * 0xC2B2AE3Du + 3u);
}

Real GradientNoise(const Vector& p, LONG seed)
{
  return ClampUnit(noise::GradientCoherentNoise3D(p.x, p.y, p.z, seed, noise::QUALITY_BEST));
}

typedef Real (*Basis)(const Vector& p, LONG seed);

Basis BasisOf(LONG type)
{
  switch (type)
  {
    case NOISE_VALUE: return &ValueNoise;
    case NOISE_CELLS: return &CellNoise;
    default: return &GradientNoise;
  }
}

struct TypeInfo
{
  LONG type;
  const char* label;
  bool octaves;
  bool absolute;
};

// The menu order.
const TypeInfo kTypes[] = {
  {NOISE_NONE, "None", false, false},
  {NOISE_GRADIENT, "Gradient", true, true},
  {NOISE_VALUE, "Value", true, true},
  {NOISE_CELLS, "Cells", false, true},
  {NOISE_FBM, "fBm", true, true},
  {NOISE_BILLOW, "Billow", true, false},
  {NOISE_TURBULENCE, "Turbulence", true, false},
};

const TypeInfo* FindType(LONG type)
{
  for (const TypeInfo& info : kTypes)
    if (info.type == type)
      return &info;
  return nullptr;
}

// Octave weights of the types with fixed fractal settings: each octave half the size and half the weight.
const Real kFixedLacunarity = 2.0;

const Real* FixedWeights()
{
  static const struct Table
  {
    Real w[NOISE_MAX_OCTAVES + 1];
    Table()
    {
      for (LONG i = 0; i <= NOISE_MAX_OCTAVES; ++i)
        w[i] = std::ldexp(1.0, -i);
    }
  } table;
  return table.w;
}
} // namespace

// Samples of one noise object: the seed of each time slice and octave, and the fractal sums.
struct NoiseFields
{
  const HostNoise& n;

  // The field seed of a time slice and an octave, through the permutation and the drawn salts.
  LONG FieldSeed(LONG slice, LONG octave) const
  {
    const LONG mask = HostNoise::kTableSize - 1;
    LONG index = n.permutation_[(n.permutation_[slice & mask] + octave) & mask];
    return n.salt_[index] ^ (LONG)((ULONG)(slice >> 8) * 0x9E3779B1u);
  }

  // The basis at time t: the two seeded slices around t cross-faded with a quintic step.
  Real Animated(Basis basis, const Vector& p, Real t, LONG octave) const
  {
    if (!std::isfinite(t))
      t = 0.0;
    t = SafeCoordinate(t);
    Real base = std::floor(t);
    LONG slice = (LONG)base;
    Real s = Quintic(t - base);
    Real a = basis(p, FieldSeed(slice, octave));
    if (s <= 0.0)
      return a;
    return Lerp(a, basis(p, FieldSeed(slice + 1, octave)), s);
  }

  // Whole octaves and the weight of the fractional last one, limited to 1..limit.
  static void SplitOctaves(Real octaves, LONG limit, LONG& whole, Real& fraction)
  {
    Real o = std::isfinite(octaves) ? octaves : 1.0;
    o = std::max(1.0, std::min((Real)std::max(limit, (LONG)1), o));
    whole = (LONG)std::floor(o);
    fraction = o - whole;
  }

  // Weighted mean of the shaped basis over the octaves: sum of w_i × shape(B(p × lacunarity^i)) / sum of w_i.
  template <class Shape>
  Real FractalMean(Basis basis, const Vector& p, Real t, Real octaves, const Real* weights, Real lacunarity,
                   Shape shape) const
  {
    LONG whole;
    Real fraction;
    SplitOctaves(octaves, n.maxOctaves_, whole, fraction);
    Real sum = 0.0, total = 0.0, frequency = 1.0;
    for (LONG i = 0; i <= whole && i <= NOISE_MAX_OCTAVES; ++i)
    {
      Real w = weights[i] * (i < whole ? 1.0 : fraction);
      if (w == 0.0)
        break;
      sum += w * shape(Animated(basis, SafePosition(p * frequency), t, i));
      total += w;
      frequency *= lacunarity;
    }
    return total > 0.0 ? sum / total : 0.0;
  }
};

HostNoise* HostNoise::Alloc(LONG seed)
{
  HostNoise* noise = gNew HostNoise;
  if (!noise)
    return nullptr;
  Random rng;
  rng.Init((ULONG)seed);
  for (LONG i = 0; i < kTableSize; ++i)
    noise->permutation_[i] = i;
  for (LONG i = kTableSize - 1; i > 0; --i)
  {
    LONG j = std::min(i, (LONG)(rng.Get01() * (i + 1)));
    std::swap(noise->permutation_[i], noise->permutation_[j]);
  }
  for (LONG i = 0; i < kTableSize; ++i)
  {
    rng.Get01();
    noise->salt_[i] = (LONG)rng.GetState();
  }
  noise->InitFbm(NOISE_MAX_OCTAVES, 2.0, 1.0);
  return noise;
}

void HostNoise::Free(HostNoise*& noise)
{
  gDelete(noise);
}

Bool HostNoise::InitFbm(LONG maxOctaves, Real lacunarity, Real h)
{
  if (maxOctaves < 0 || maxOctaves > NOISE_MAX_OCTAVES || !std::isfinite(lacunarity) || lacunarity <= 0.0 ||
      !std::isfinite(h))
    return FALSE;
  maxOctaves_ = maxOctaves;
  lacunarity_ = lacunarity;
  for (LONG i = 0; i <= NOISE_MAX_OCTAVES; ++i)
  {
    Real w = std::pow(lacunarity, -h * i);
    weights_[i] = std::isfinite(w) ? w : 0.0;
  }
  return TRUE;
}

Real HostNoise::Noise(LONG type, LONG, const Vector& p, Real t, Real octaves, Bool absolute, Real, Real, LONG) const
{
  const TypeInfo* info = FindType(type);
  if (!info || type == NOISE_NONE)
    return 0.0;
  NoiseFields fields{*this};
  Vector q = SafePosition(p);
  Basis basis = BasisOf(type);
  const Real* fixed = FixedWeights();
  auto identity = [](Real v) { return v; };
  Real n = 0.0;
  switch (type)
  {
    case NOISE_TURBULENCE:
      return fields.FractalMean(basis, q, t, octaves, fixed, kFixedLacunarity, [](Real v) { return std::fabs(v); });
    case NOISE_BILLOW:
    {
      Real b = fields.FractalMean(basis, q, t, octaves, weights_, lacunarity_,
                                  [](Real v) { return 2.0 * std::fabs(v) - 1.0; });
      return 0.5 + 0.5 * b;
    }
    case NOISE_FBM: n = fields.FractalMean(basis, q, t, octaves, weights_, lacunarity_, identity); break;
    case NOISE_CELLS: n = fields.Animated(basis, q, t, 0); break;
    default: n = fields.FractalMean(basis, q, t, octaves, fixed, kFixedLacunarity, identity); break;
  }
  if (absolute && info->absolute)
    return std::fabs(n);
  return 0.5 + 0.5 * n;
}

Real HostNoise::RidgedMultifractal(const Vector& p, Real t, Real octaves, Real offset, Real gain, LONG) const
{
  if (!std::isfinite(offset) || !std::isfinite(gain))
    return 0.0;
  NoiseFields fields{*this};
  LONG whole;
  Real fraction;
  NoiseFields::SplitOctaves(octaves, maxOctaves_, whole, fraction);
  Vector q = SafePosition(p);
  Real peak = std::max(offset * offset, (1.0 - offset) * (1.0 - offset));
  Real result = 0.0, bound = 0.0, weight = 1.0, frequency = 1.0;
  for (LONG i = 0; i <= whole && i <= NOISE_MAX_OCTAVES; ++i)
  {
    Real w = weights_[i] * (i < whole ? 1.0 : fraction);
    if (w == 0.0)
      break;
    Real signal = offset - std::fabs(fields.Animated(&GradientNoise, SafePosition(q * frequency), t, i));
    signal *= signal * weight;
    weight = std::max(0.0, std::min(1.0, signal * gain));
    result += signal * w;
    bound += peak * w;
    frequency *= lacunarity_;
  }
  return bound > 0.0 ? result / bound : 0.0;
}

Bool HostNoise::HasOctaves(LONG type)
{
  const TypeInfo* info = FindType(type);
  return info && info->octaves;
}

Bool HostNoise::HasAbsolute(LONG type)
{
  const TypeInfo* info = FindType(type);
  return info && info->absolute;
}

BaseContainer HostNoise::CreateMenuContainer(Bool includeNone)
{
  BaseContainer menu;
  for (const TypeInfo& info : kTypes)
    if (includeNone || info.type != NOISE_NONE)
      menu.SetString(info.type, String(info.label));
  return menu;
}
