// Cellular (Worley) noise: distances to the nearest feature points of a periodic grid of cells.
#pragma once
#include "cellpermutation.h"
#include "ge_math.h"

// Distance metrics of CellDomain::metric (the description's metric values are CELL_METRIC_* in cellparams.h);
// any other value acts as Euclidean.
enum
{
  kCellMetricEuclidean = 0,
  kCellMetricMaximum = 1,
  kCellMetricSum = 2,
  kCellMetricMinkowski = 3,
};

// Periods are whole numbers of cells in 1..kCellMaxPeriod: the wrapped z cell indexes the table directly.
const LONG kCellMaxPeriod = kCellPermutationSize;
// Start value of F1..F3, above any distance inside the searched cells.
const Real kCellFarDistance = 100000.0;

struct CellDomain
{
  LONG metric;
  LONG periodX;
  LONG periodY;
  LONG periodZ;
  LONG periodT;
  Real exponent; // Minkowski p, metric 3 only

  CellDomain()
    : metric(kCellMetricEuclidean), periodX(kCellMaxPeriod), periodY(kCellMaxPeriod), periodZ(kCellMaxPeriod),
      periodT(kCellMaxPeriod), exponent(1.0)
  {
  }
};

struct WorleyFeatures
{
  Real id1; // identity of the nearest point, k / 1024
  Real F1;
  Real F2;
  Real F3;
};

struct CellOffset3
{
  LONG dx, dy, dz;
};
struct CellOffset4
{
  LONG dx, dy, dz, dw;
};

// Centre, faces, edges, corners: near cells first so that pruning bites early.
extern const CellOffset3 cellNeighbours3[27];
// The 27 offsets with dw = 0, then with dw = +1, then with dw = -1.
extern const CellOffset4 cellNeighbours4[81];

Real CellDistance(Real dx, Real dy, Real dz, LONG metric, Real p);
Real CellDistance(Real dx, Real dy, Real dz, Real dw, LONG metric, Real p);

// Floor modulo into 0..period-1.
LONG WrapCell(LONG n, LONG period);

// Both searches share this signature so a shader can choose one per render. CellSearch3D ignores time.
typedef void (*CellSearchFunction)(const Vector& point, Real time, const CellDomain& domain, WorleyFeatures& features);
void CellSearch3D(const Vector& point, Real time, const CellDomain& domain, WorleyFeatures& features);
void CellSearch4D(const Vector& point, Real time, const CellDomain& domain, WorleyFeatures& features);
