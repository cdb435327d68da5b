// StarDistributionTable: the inverse cumulative distribution of a user curve, so that a uniform random number
// looked up in it follows the curve's density.
#pragma once
#include "dynamicArray.h"

class SplineData;

typedef DynamicArray<Real> StarDistributionTable;

const LONG kStarTableSize = 256;

// Fills the table from the curve (null: 2 entries of 1.0). FALSE when memory runs out (the table is empty then).
Bool BuildStarDistribution(const SplineData* curve, StarDistributionTable& table);

// The table's value for u in [0, 1): entry int(count * u * 0.9999); 1.0 for an empty table.
inline Real LookUpStar(const StarDistributionTable& table, Real u)
{
  if (table.count <= 0)
    return 1.0;
  LONG i = (LONG)(table.count * u * 0.9999);
  return table.data[i < 0 ? 0 : (i >= table.count ? table.count - 1 : i)];
}
