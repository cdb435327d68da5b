// Inversion of a curve's cumulative distribution into 256 bins.
#include "stardistribution.h"

#include <cmath>

#include "api_splinedata.h"

namespace
{
const LONG kLast = kStarTableSize - 1;
const Real kStepArea = 0.5 / kStarTableSize; // cumulative area each inversion step may cover at most
const Real kBinScale = 0.9999 * kStarTableSize;
} // namespace

Bool BuildStarDistribution(const SplineData* curve, StarDistributionTable& table)
{
  table.Free();
  if (!curve)
    return table.SetCount(2, 1.0, TRUE);
  Real x[kStarTableSize], y[kStarTableSize], c[kStarTableSize];
  for (LONG i = 0; i < kStarTableSize; ++i)
  {
    x[i] = (Real)i / kLast;
    Real v = curve->GetPoint(x[i]).y;
    y[i] = v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; // NaN reads as 0
  }
  c[0] = 0.0;
  for (LONG i = 1; i < kStarTableSize; ++i)
    c[i] = c[i - 1] + (y[i - 1] + y[i]) * 0.5 / kLast;
  if (c[kLast] > 0.0)
    for (LONG i = 0; i < kStarTableSize; ++i)
      c[i] /= c[kLast];

  Real sum[kStarTableSize] = {}, count[kStarTableSize] = {};
  for (LONG i = 1; i < kStarTableSize; ++i)
  {
    Real d = c[i] - c[i - 1];
    LONG k = (LONG)std::ceil(std::fabs(d) / kStepArea);
    if (k < 1)
      k = 1;
    for (LONG j = 0; j < k; ++j)
    {
      Real a = (j + 0.5) / k;
      LONG bin = (LONG)((c[i - 1] + d * a) * kBinScale);
      bin = bin < 0 ? 0 : (bin > kLast ? kLast : bin);
      sum[bin] += x[i - 1] + (x[i] - x[i - 1]) * a;
      count[bin] += 1.0;
    }
  }
  if (!table.SetCount(kStarTableSize, 0.0, TRUE))
    return FALSE;
  // A bin that received no sample (only a curve that is zero everywhere leaves one) keeps 0.
  for (LONG b = 0; b < kStarTableSize; ++b)
    table.data[b] = count[b] > 0.0 ? sum[b] / count[b] : 0.0;
  return TRUE;
}
