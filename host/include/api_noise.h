// The host noise library: seeded scalar noise fields of several types over position and time, fractal sums with
// a fractional last octave, and the ridged multifractal.
#pragma once
#include "api_basecontainer.h"
#include "ge_hostalloc.h"
#include "ge_math.h"

// Noise types of the library's menu. Every type but the ridged multifractal samples through HostNoise::Noise.
enum
{
  NOISE_VALUE = 1,       // lattice value noise
  NOISE_CELLS = 2,       // Voronoi cell noise: the value of the nearest feature point's cell
  NOISE_BILLOW = 3,      // fractal sum of folded gradient noise (2|n| - 1) with the fBm weights
  NOISE_FBM = 8,         // fractional Brownian motion: gradient octaves with the fBm weights
  NOISE_GRADIENT = 13,   // gradient (Perlin) noise, octaves halving in size and weight
  NOISE_TURBULENCE = 21, // sum of |gradient noise| octaves halving in size and weight
  NOISE_NONE = 99,       // no noise: always 0
};

// Octave counts of InitFbm and Noise are limited to this.
const LONG NOISE_MAX_OCTAVES = 32;
// The host library's ID (as the interface numbers its libraries).
const LONG LIBRARY_NOISE = 1011190;

class HostNoise : public HostAllocated
{
public:
  // A noise object whose fields depend only on the seed; null when memory runs out.
  static HostNoise* Alloc(LONG seed);
  static void Free(HostNoise*& noise);

  // Sets up the fractal weights (octave i weighs lacunarity^(-h × i)) for up to maxOctaves octaves.
  // FALSE, leaving the previous set-up, for maxOctaves outside 0..NOISE_MAX_OCTAVES or a lacunarity or h
  // that is not a finite number (lacunarity also above 0).
  Bool InitFbm(LONG maxOctaves, Real lacunarity, Real h);

  // The noise of a type at p and time t, in 0..1 (0.5 the mean of signed types). octaves: whole octaves
  // plus a fractional last one blended in, at least one, at most the fBm maximum. absolute folds a signed
  // type's value (|n| in place of (n + 1) / 2) where HasAbsolute. mode, sampleRad, detailAtt and repeat are
  // the interface's anti-aliasing and tiling arguments; this host samples the plain field and ignores them.
  Real Noise(LONG type, LONG mode, const Vector& p, Real t = 0.0, Real octaves = 4.0, Bool absolute = FALSE,
             Real sampleRad = 0.25, Real detailAtt = 0.25, LONG repeat = 0) const;
  // Musgrave's ridged multifractal over gradient noise with the fBm weights, divided by its largest possible
  // value so that it lies in 0..1.
  Real RidgedMultifractal(const Vector& p, Real t, Real octaves, Real offset, Real gain, LONG repeat = 0) const;

  static Bool HasOctaves(LONG type);
  static Bool HasAbsolute(LONG type);
  // The menu of noise types: entry ID = type, String = label, in a fixed order (none first when included).
  static BaseContainer CreateMenuContainer(Bool includeNone);

private:
  HostNoise() = default;
  friend struct NoiseFields;

  static const LONG kTableSize = 256;
  LONG permutation_[kTableSize];
  LONG salt_[kTableSize];
  LONG maxOctaves_ = NOISE_MAX_OCTAVES;
  Real lacunarity_ = 2.0;
  Real weights_[NOISE_MAX_OCTAVES + 1];
};
