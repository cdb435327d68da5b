// The 3D and 4D cell searches: F1..F3 and the identity of the nearest feature point.
#include "cellnoise.h"

#include <cmath>

#include "api_random.h"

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

// A distance in two steps: the metric's key, combined from one term per axis in the order Distance adds
// them, and the root that turns the key into the distance (Distance<M> is Root(Combine(Term...)) bit for
// bit). Keys grow with every axis term and the root grows with the key, so a key bound rejects a point or
// a cell before its distance is taken.
template <LONG M>
inline Real Term(Real d, Real p)
{
  if constexpr (M == kCellMetricMaximum || M == kCellMetricSum)
    return std::fabs(d);
  else if constexpr (M == kCellMetricMinkowski)
    return std::pow(std::fabs(d), p);
  else
    return d * d;
}

template <LONG M>
inline Real Combine(Real key, Real term)
{
  if constexpr (M == kCellMetricMaximum)
    return std::fmax(key, term);
  else
    return key + term;
}

template <LONG M>
inline Real Root(Real key, Real p)
{
  if constexpr (M == kCellMetricMinkowski)
    return std::pow(key, 1.0 / p);
  else if constexpr (M == kCellMetricEuclidean)
    return std::sqrt(key);
  else
    return key;
}

// The power function is not guaranteed monotone to the last bit: Minkowski keys are compared with this much
// room, far above its rounding and far below any difference that matters. Keys this small, or exponents
// this large, are not bounded at all.
const Real kMinkowskiKeyMargin = 1.0 + 1e-9;
const Real kSmallestBoundedKey = 1e-290;
const Real kLargestBoundedExponent = 1000.0;

template <LONG M>
struct NearestThree
{
  Real F1 = kCellFarDistance, F2 = kCellFarDistance, F3 = kCellFarDistance;
  Real K1 = HUGE_VAL, K2 = HUGE_VAL, K3 = HUGE_VAL; // keys of the three
  Real bound = HUGE_VAL;                            // a key above this one gives a distance not below F3
  LONG id = 0;
  bool boundedExponent = true;

  explicit NearestThree(Real p) : boundedExponent(M != kCellMetricMinkowski || p <= kLargestBoundedExponent) {}

  // A point with this key (or a cell whose nearest possible key this is) cannot be inserted.
  inline bool Rejects(Real key) const
  {
    if constexpr (M == kCellMetricMinkowski)
      return key > bound;
    else
      return key >= K3;
  }

  // Strict comparisons: of two equal distances the earlier point stays nearer.
  inline void Insert(Real e, Real key, LONG identity)
  {
    if (e < F1)
    {
      F3 = F2;
      K3 = K2;
      F2 = F1;
      K2 = K1;
      F1 = e;
      K1 = key;
      id = identity;
    }
    else if (e < F2)
    {
      F3 = F2;
      K3 = K2;
      F2 = e;
      K2 = key;
    }
    else if (e < F3)
    {
      F3 = e;
      K3 = key;
    }
    else
      return;
    if constexpr (M == kCellMetricMinkowski)
      bound = boundedExponent && K3 >= kSmallestBoundedKey ? K3 * kMinkowskiKeyMargin : HUGE_VAL;
  }
};

template <LONG M>
inline void Finish(const NearestThree<M>& n, LONG metric, Real p, Real sumDivisor, WorleyFeatures& f)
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

inline LONG OffsetOn(const CellOffset3& o, int axis)
{
  return axis == 0 ? o.dx : axis == 1 ? o.dy : o.dz;
}
inline LONG OffsetOn(const CellOffset4& o, int axis)
{
  return axis == 0 ? o.dx : axis == 1 ? o.dy : axis == 2 ? o.dz : o.dw;
}

// What the search needs of one axis for the offsets -1, 0, +1 (index offset + 1): the wrapped cell, the
// key term of the nearest point a neighbour cell can hold (its gap along the axis; no point of the cell lies
// closer, also after rounding), and the key term of the neighbour cell's centre.
template <LONG M>
struct AxisTable
{
  LONG wrapped[3];
  Real gapTerm[3];
  Real centreTerm[3];

  void Fill(LONG cell, Real fraction, LONG period, Real p)
  {
    LONG home = WrapCell(cell, period);
    wrapped[0] = home == 0 ? period - 1 : home - 1;
    wrapped[1] = home;
    wrapped[2] = home + 1 == period ? 0 : home + 1;
    gapTerm[0] = Term<M>(fraction, p);
    gapTerm[1] = 0.0;
    gapTerm[2] = Term<M>(1.0 - fraction, p);
    for (int o = -1; o <= 1; ++o)
      centreTerm[o + 1] = Term<M>(o + 0.5 - fraction, p);
  }
};

// The search over the neighbour cells of one point in Axes dimensions (3: x, y, z; 4: x, y, z, t), with
// PointsPerCell feature points each. A cell is skipped as the centre-distance rule says; a cell, or a point,
// whose key bound shows it cannot come nearer than F3 is passed over without changing anything, so the
// result is that of visiting it.
template <LONG M, int Axes, int PointsPerCell, class Offset, int Cells>
void Search(const Real (&coordinates)[Axes], const LONG (&periods)[Axes], const Offset (&offsets)[Cells], Real p,
            Real sumDivisor, LONG metric, WorleyFeatures& features)
{
  AxisTable<M> axes[Axes];
  Real fractions[Axes];
  for (int a = 0; a < Axes; ++a)
  {
    LONG cell;
    SplitCoordinate(coordinates[a], periods[a], cell, fractions[a]);
    axes[a].Fill(cell, fractions[a], periods[a], p);
  }
  const Real halfDiameter = 0.5 * CellDiameter<M>(Axes, p);
  Random rng;
  NearestThree<M> n(p);
  for (int i = 0; i < Cells; ++i)
  {
    const Offset& o = offsets[i];
    if (i > 0)
    {
      Real gap = axes[0].gapTerm[OffsetOn(o, 0) + 1];
      Real centre = axes[0].centreTerm[OffsetOn(o, 0) + 1];
      for (int a = 1; a < Axes; ++a)
      {
        gap = Combine<M>(gap, axes[a].gapTerm[OffsetOn(o, a) + 1]);
        centre = Combine<M>(centre, axes[a].centreTerm[OffsetOn(o, a) + 1]);
      }
      if (n.Rejects(gap) || Root<M>(centre, p) >= n.F3 + halfDiameter)
        continue;
    }
    LONG s = P(axes[0].wrapped[OffsetOn(o, 0) + 1] +
               P(axes[1].wrapped[OffsetOn(o, 1) + 1] + cellPermutation[axes[2].wrapped[OffsetOn(o, 2) + 1]]));
    if constexpr (Axes == 4)
      s = P(axes[3].wrapped[OffsetOn(o, 3) + 1] + s);
    rng.Init((ULONG)s);
    for (LONG k = 0; k < PointsPerCell; ++k)
    {
      Real key = 0.0;
      bool rejected = false;
      for (int a = 0; a < Axes; ++a)
      {
        Real r = rng.Get01();
        if (rejected)
          continue; // the draw still advances the generator
        Real term = Term<M>(OffsetOn(o, a) + r - fractions[a], p);
        key = a == 0 ? term : Combine<M>(key, term);
        // Only the power function is worth sparing per axis; the other metrics test the whole key.
        if constexpr (M == kCellMetricMinkowski)
          rejected = n.Rejects(key);
      }
      if (rejected || n.Rejects(key))
        continue;
      n.Insert(Root<M>(key, p), key, P(s + k));
    }
  }
  Finish(n, metric, p, sumDivisor, features);
}

template <LONG M>
void Search3D(const Vector& point, const CellDomain& domain, WorleyFeatures& features)
{
  const Real coordinates[3] = {point.x, point.y, point.z};
  const LONG periods[3] = {domain.periodX, domain.periodY, domain.periodZ};
  Search<M, 3, kPointsPerCell3>(coordinates, periods, cellNeighbours3, domain.exponent, kSumMetricDivisor3,
                                domain.metric, features);
}

template <LONG M>
void Search4D(const Vector& point, Real time, const CellDomain& domain, WorleyFeatures& features)
{
  const Real coordinates[4] = {point.x, point.y, point.z, time};
  const LONG periods[4] = {domain.periodX, domain.periodY, domain.periodZ, domain.periodT};
  Search<M, 4, kPointsPerCell4>(coordinates, periods, cellNeighbours4, domain.exponent, kSumMetricDivisor4,
                                domain.metric, features);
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
