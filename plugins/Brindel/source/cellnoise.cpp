// The 3D and 4D cell searches: F1..F3 and the identity of the nearest feature point.
#include "cellnoise.h"

#include <cmath>

#include "c4d_random.h"

namespace
{
const LONG kPermutationMask = kCellPermutationSize - 1;
const LONG kPointsPerCell3 = 3;
const LONG kPointsPerCell4 = 4;
const Real kSumMetricDivisor3 = 1.4;
const Real kSumMetricDivisor4 = 2.0;
// Beyond this magnitude a coordinate is first reduced by whole periods, so its cell fits 32 bits.
const Real kLargeCoordinate = 1073741824.0;

inline LONG P(LONG i)
{
  return cellPermutation[i & kPermutationMask];
}

template <LONG M>
inline Real Distance(Real dx, Real dy, Real dz, Real dw, Real p)
{
  Real a = std::fabs(dx), b = std::fabs(dy), c = std::fabs(dz), d = std::fabs(dw);
  if constexpr (M == kCellMetricMaximum)
    return std::fmax(std::fmax(a, b), std::fmax(c, d));
  else if constexpr (M == kCellMetricSum)
    return a + b + c + d;
  else if constexpr (M == kCellMetricMinkowski)
    return std::pow(std::pow(a, p) + std::pow(b, p) + std::pow(c, p) + std::pow(d, p), 1.0 / p);
  else
    return std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
}

template <LONG M>
inline Real Distance(Real dx, Real dy, Real dz, Real p)
{
  Real a = std::fabs(dx), b = std::fabs(dy), c = std::fabs(dz);
  if constexpr (M == kCellMetricMaximum)
    return std::fmax(std::fmax(a, b), c);
  else if constexpr (M == kCellMetricSum)
    return a + b + c;
  else if constexpr (M == kCellMetricMinkowski)
    return std::pow(std::pow(a, p) + std::pow(b, p) + std::pow(c, p), 1.0 / p);
  else
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Widest distance across one cell in the metric, for 3 and 4 axes.
template <LONG M>
inline Real CellDiameter(int axes, Real p)
{
  if constexpr (M == kCellMetricMaximum)
    return 1.0;
  else if constexpr (M == kCellMetricSum)
    return axes == 3 ? 3.0 : 4.0;
  else if constexpr (M == kCellMetricMinkowski)
    return std::pow(axes == 3 ? 3.0 : 4.0, 1.0 / p);
  else
    return axes == 3 ? 1.732050807 : 2.0;
}

// Cell and fraction of one coordinate. A non-finite coordinate reads as 0; a huge one is reduced by whole
// periods first (exact in floating point, and the pattern repeats with the period anyway).
inline void SplitCoordinate(Real x, LONG period, LONG& cell, Real& fraction)
{
  if (!std::isfinite(x))
    x = 0.0;
  else if (std::fabs(x) >= kLargeCoordinate)
    x = std::fmod(x, (Real)period);
  Real c = std::floor(x);
  cell = (LONG)c;
  fraction = x - c;
}

// Cell and fraction of the three spatial axes.
struct SpatialCell
{
  LONG cx, cy, cz;
  Real fx, fy, fz;
  SpatialCell(const Vector& point, const CellDomain& domain)
  {
    SplitCoordinate(point.x, domain.periodX, cx, fx);
    SplitCoordinate(point.y, domain.periodY, cy, fy);
    SplitCoordinate(point.z, domain.periodZ, cz, fz);
  }
};

struct NearestThree
{
  Real F1 = kCellFarDistance, F2 = kCellFarDistance, F3 = kCellFarDistance;
  LONG id = 0;

  // Strict comparisons: of two equal distances the earlier point stays nearer.
  inline void Insert(Real e, LONG identity)
  {
    if (e < F1)
    {
      F3 = F2;
      F2 = F1;
      F1 = e;
      id = identity;
    }
    else if (e < F2)
    {
      F3 = F2;
      F2 = e;
    }
    else if (e < F3)
      F3 = e;
  }
};

inline void Finish(const NearestThree& n, LONG metric, Real p, Real sumDivisor, WorleyFeatures& f)
{
  f.id1 = n.id / (Real)kCellPermutationSize;
  f.F1 = n.F1;
  f.F2 = n.F2;
  f.F3 = n.F3;
  if (metric == kCellMetricSum)
  {
    f.F1 /= sumDivisor;
    f.F2 /= sumDivisor;
    f.F3 /= sumDivisor;
  }
  else if (metric == kCellMetricMinkowski && p < 1.0)
  {
    f.F1 = p * std::pow(f.F1, p);
    f.F2 = p * std::pow(f.F2, p);
    f.F3 = p * std::pow(f.F3, p);
  }
}

template <LONG M>
void Search3D(const Vector& point, const CellDomain& domain, WorleyFeatures& features)
{
  const SpatialCell c(point, domain);
  const LONG cx = c.cx, cy = c.cy, cz = c.cz;
  const Real fx = c.fx, fy = c.fy, fz = c.fz;
  const Real p = domain.exponent;
  const Real halfDiameter = 0.5 * CellDiameter<M>(3, p);
  Random rng;
  NearestThree n;
  for (int i = 0; i < 27; ++i)
  {
    const CellOffset3& o = cellNeighbours3[i];
    if (i > 0 && Distance<M>(o.dx + 0.5 - fx, o.dy + 0.5 - fy, o.dz + 0.5 - fz, p) >= n.F3 + halfDiameter)
      continue;
    LONG wx = WrapCell(cx + o.dx, domain.periodX);
    LONG wy = WrapCell(cy + o.dy, domain.periodY);
    LONG wz = WrapCell(cz + o.dz, domain.periodZ);
    LONG s = P(wx + P(wy + cellPermutation[wz]));
    rng.Init((ULONG)s);
    for (LONG k = 0; k < kPointsPerCell3; ++k)
    {
      Real r1 = rng.Get01();
      Real r2 = rng.Get01();
      Real r3 = rng.Get01();
      n.Insert(Distance<M>(o.dx + r1 - fx, o.dy + r2 - fy, o.dz + r3 - fz, p), P(s + k));
    }
  }
  Finish(n, domain.metric, p, kSumMetricDivisor3, features);
}

template <LONG M>
void Search4D(const Vector& point, Real time, const CellDomain& domain, WorleyFeatures& features)
{
  const SpatialCell c(point, domain);
  const LONG cx = c.cx, cy = c.cy, cz = c.cz;
  const Real fx = c.fx, fy = c.fy, fz = c.fz;
  LONG cw;
  Real fw;
  SplitCoordinate(time, domain.periodT, cw, fw);
  const Real p = domain.exponent;
  const Real halfDiameter = 0.5 * CellDiameter<M>(4, p);
  Random rng;
  NearestThree n;
  for (int i = 0; i < 81; ++i)
  {
    const CellOffset4& o = cellNeighbours4[i];
    if (i > 0 &&
        Distance<M>(o.dx + 0.5 - fx, o.dy + 0.5 - fy, o.dz + 0.5 - fz, o.dw + 0.5 - fw, p) >= n.F3 + halfDiameter)
      continue;
    LONG wx = WrapCell(cx + o.dx, domain.periodX);
    LONG wy = WrapCell(cy + o.dy, domain.periodY);
    LONG wz = WrapCell(cz + o.dz, domain.periodZ);
    LONG ww = WrapCell(cw + o.dw, domain.periodT);
    LONG s = P(ww + P(wx + P(wy + cellPermutation[wz])));
    rng.Init((ULONG)s);
    for (LONG k = 0; k < kPointsPerCell4; ++k)
    {
      Real r1 = rng.Get01();
      Real r2 = rng.Get01();
      Real r3 = rng.Get01();
      Real r4 = rng.Get01();
      n.Insert(Distance<M>(o.dx + r1 - fx, o.dy + r2 - fy, o.dz + r3 - fz, o.dw + r4 - fw, p), P(s + k));
    }
  }
  Finish(n, domain.metric, p, kSumMetricDivisor4, features);
}
} // namespace

Real CellDistance(Real dx, Real dy, Real dz, LONG metric, Real p)
{
  switch (metric)
  {
    case kCellMetricMaximum: return Distance<kCellMetricMaximum>(dx, dy, dz, p);
    case kCellMetricSum: return Distance<kCellMetricSum>(dx, dy, dz, p);
    case kCellMetricMinkowski: return Distance<kCellMetricMinkowski>(dx, dy, dz, p);
    default: return Distance<kCellMetricEuclidean>(dx, dy, dz, p);
  }
}

Real CellDistance(Real dx, Real dy, Real dz, Real dw, LONG metric, Real p)
{
  switch (metric)
  {
    case kCellMetricMaximum: return Distance<kCellMetricMaximum>(dx, dy, dz, dw, p);
    case kCellMetricSum: return Distance<kCellMetricSum>(dx, dy, dz, dw, p);
    case kCellMetricMinkowski: return Distance<kCellMetricMinkowski>(dx, dy, dz, dw, p);
    default: return Distance<kCellMetricEuclidean>(dx, dy, dz, dw, p);
  }
}

LONG WrapCell(LONG n, LONG period)
{
  if (n >= 0)
    return n % period;
  // 64 bits: n - period + 1 must not overflow for the lowest cells.
  LLONG wide = n;
  return (LONG)(wide - period * ((wide - period + 1) / period));
}

void CellSearch3D(const Vector& point, Real, const CellDomain& domain, WorleyFeatures& features)
{
  switch (domain.metric)
  {
    case kCellMetricMaximum: Search3D<kCellMetricMaximum>(point, domain, features); break;
    case kCellMetricSum: Search3D<kCellMetricSum>(point, domain, features); break;
    case kCellMetricMinkowski: Search3D<kCellMetricMinkowski>(point, domain, features); break;
    default: Search3D<kCellMetricEuclidean>(point, domain, features); break;
  }
}

void CellSearch4D(const Vector& point, Real time, const CellDomain& domain, WorleyFeatures& features)
{
  switch (domain.metric)
  {
    case kCellMetricMaximum: Search4D<kCellMetricMaximum>(point, time, domain, features); break;
    case kCellMetricSum: Search4D<kCellMetricSum>(point, time, domain, features); break;
    case kCellMetricMinkowski: Search4D<kCellMetricMinkowski>(point, time, domain, features); break;
    default: Search4D<kCellMetricEuclidean>(point, time, domain, features); break;
  }
}
