// Laplace operator by weight scheme, assembly of the per-coordinate systems and the implicit iterations.
#include "smoothoperator.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "geometryinlines.h"
#include "mydirectsolverwrapper.h"

namespace
{
// SmoothingStrength multiplies the strength by these for the inverse-length and cotangent-area
// schemes; the other three schemes take it as given.
const Real kInverseLengthStrengthScale = 100.0;
const Real kCotangentAreaStrengthScale = 20.0;
// Lower bound on the squared cross products in CotangentWeights. A triangle at or below it, or
// with a NaN form, gets cotangents and areas of 1.
const Real kDegenerateTriangleLimit = 1e-9;
const Bool kSolverPivotFlag = TRUE;

static_assert(sizeof(Vector) == 3 * sizeof(Real), "points are read as three consecutive coordinates");

// The per-polygon accumulators fill both arrays; each operator side then gets the W of its edge
// divided by the D of each end.
struct OperatorSums
{
  ContainerArray<Real> pointSums;   // D: normaliser of each row of L
  ContainerArray<Real> edgeWeights; // W: one per edge index
};

// A non-negative mark is the point's row among the unknowns (used as b[m] and x[m]). Outside
// points take no part in the operator, and fixed ones only feed the right-hand side.
Bool IsOutside(const LONG* marks, LONG point)
{
  return marks[point] == SMOOTH_MARK_OUTSIDE;
}

Bool IsTouching(const CPolygon& polygon, const LONG* marks)
{
  return !IsOutside(marks, polygon.a) || !IsOutside(marks, polygon.b) || !IsOutside(marks, polygon.c) ||
         !IsOutside(marks, polygon.d);
}

// A polygon whose sides carry no edge (outside the working selection, or all its sides collapsed)
// belongs to no edge and adds nothing.
Bool CarriesEdges(const PolygonEdges& edges)
{
  return edges.edge[0] >= 0 || edges.edge[1] >= 0 || edges.edge[2] >= 0 || edges.edge[3] >= 0;
}

// An owned side between two points that take part: the only sides that make entries in L.
Bool IsOperatorSide(const SmoothSystem* system, LONG p, LONG side)
{
  if (!IsOwnedSide(system->polygonEdges.data[p], side))
    return FALSE;
  const CPolygon& polygon = system->polygons[p];
  const LONG* marks = system->marks.data;
  return !IsOutside(marks, PolygonCorner(polygon, side)) && !IsOutside(marks, PolygonCorner(polygon, side + 1));
}

Real SideLength(const Vector* points, const CPolygon& polygon, LONG side)
{
  // The side runs from corner side to corner side + 1. Coincident corners give length 0, which
  // makes the inverse-length W infinite, so AddEdgeHalf drops that side.
  return Len(points[PolygonCorner(polygon, side + 1)] - points[PolygonCorner(polygon, side)]);
}

// D counts owned sides. For example, a point with four owned sides, all of them operator sides,
// gets -0.25 towards each neighbour and +1 on its diagonal.
void AccumulateUniform(const SmoothSystem* system, LONG p, OperatorSums& sums)
{
  const CPolygon& polygon = system->polygons[p];
  const PolygonEdges& edges = system->polygonEdges.data[p];
  for (LONG side = 0; side < 4; ++side)
  {
    if (!IsOwnedSide(edges, side))
      continue;
    sums.edgeWeights.data[edges.edge[side]] += 1.0;
    sums.pointSums.data[PolygonCorner(polygon, side)] += 1.0;
    sums.pointSums.data[PolygonCorner(polygon, side + 1)] += 1.0;
  }
}

// Each owned side adds 1 / length to W and its length to D at both ends: a side of length 2 adds
// 0.5 to W and 2 to each end's D.
void AccumulateInverseLength(const SmoothSystem* system, LONG p, OperatorSums& sums)
{
  const CPolygon& polygon = system->polygons[p];
  const PolygonEdges& edges = system->polygonEdges.data[p];
  for (LONG side = 0; side < 4; ++side)
  {
    if (!IsOwnedSide(edges, side))
      continue;
    Real length = SideLength(system->points, polygon, side);
    sums.edgeWeights.data[edges.edge[side]] += 1.0 / length;
    sums.pointSums.data[PolygonCorner(polygon, side)] += length;
    sums.pointSums.data[PolygonCorner(polygon, side + 1)] += length;
  }
}

// Sides (a, b), (b, c), (d, a) take the cotangents of the angles opposite them in triangle (a, b, c).
// sumScheme: D collects each side's cotangent at its ends; else D collects twice the mixed areas.
void AccumulateCotangents(const SmoothSystem* system, LONG p, OperatorSums& sums, Bool sumScheme)
{
  const CPolygon& polygon = system->polygons[p];
  const PolygonEdges& edges = system->polygonEdges.data[p];
  const Vector* P = system->points;
  Real cot[3], area[3];
  CotangentWeights(P[polygon.a], P[polygon.b], P[polygon.c], cot, area);
  // Only triangle (a, b, c) is measured and side 2 is never visited. cot[0], cot[1] and cot[2] are
  // the angles at a, b and c, so side (a, b) takes cot[2], side (b, c) takes cot[0], and side (d,
  // a) takes cot[1], the angle opposite it when d is c.
  const LONG sides[3] = {0, 1, 3};
  const Real sideCotangents[3] = {cot[2], cot[0], cot[1]};
  Real* D = sums.pointSums.data;
  for (LONG k = 0; k < 3; ++k)
  {
    LONG side = sides[k];
    if (edges.edge[side] < 0)
      continue;
    // Every polygon whose side maps to this edge index adds its cotangent, without the ownership
    // test, so an edge between two triangles ends with the sum of both opposite cotangents.
    sums.edgeWeights.data[edges.edge[side]] += sideCotangents[k];
    if (sumScheme)
    {
      D[PolygonCorner(polygon, side)] += sideCotangents[k];
      D[PolygonCorner(polygon, side + 1)] += sideCotangents[k];
    }
  }
  // When d equals c, c receives area[2] twice, so each corner's D is twice its mixed area.
  if (!sumScheme)
  {
    D[polygon.a] += 2.0 * area[0];
    D[polygon.b] += 2.0 * area[1];
    D[polygon.c] += area[2];
    D[polygon.d] += area[2];
  }
}

void AccumulateAreaOverLength(const SmoothSystem* system, LONG p, OperatorSums& sums)
{
  const CPolygon& polygon = system->polygons[p];
  const PolygonEdges& edges = system->polygonEdges.data[p];
  const Vector* P = system->points;
  // One area per polygon, triangle or quad, is shared by all its sides as area / length; D sums
  // the lengths and is scaled later.
  Real area = IsTrianglePolygon(polygon) ? TriangleArea(P[polygon.a], P[polygon.b], P[polygon.c])
                                         : QuadArea(P[polygon.a], P[polygon.b], P[polygon.c], P[polygon.d]);
  for (LONG side = 0; side < 4; ++side)
  {
    if (edges.edge[side] < 0)
      continue;
    Real length = SideLength(P, polygon, side);
    sums.edgeWeights.data[edges.edge[side]] += area / length;
    sums.pointSums.data[PolygonCorner(polygon, side)] += length;
    sums.pointSums.data[PolygonCorner(polygon, side + 1)] += length;
  }
}

void Accumulate(const SmoothSystem* system, LONG scheme, LONG p, OperatorSums& sums)
{
  switch (scheme)
  {
    case SMOOTH_SCHEME_UNIFORM: AccumulateUniform(system, p, sums); break;
    case SMOOTH_SCHEME_INVERSE_LENGTH: AccumulateInverseLength(system, p, sums); break;
    case SMOOTH_SCHEME_COTANGENT_AREA: AccumulateCotangents(system, p, sums, FALSE); break;
    case SMOOTH_SCHEME_AREA_OVER_LENGTH: AccumulateAreaOverLength(system, p, sums); break;
    case SMOOTH_SCHEME_COTANGENT_SUM: AccumulateCotangents(system, p, sums, TRUE); break;
    default: break;
  }
}

// Area over length: each row's sum of side lengths is scaled by twice its neighbour count.
void ScaleAreaOverLengthSums(const SparseMatrix& L, ContainerArray<Real>& pointSums)
{
  for (LONG i = 0; i < pointSums.count; ++i)
  {
    // This runs after the diagonal slots are counted, so slots is one more than the operator sides
    // at the point: four sides give five slots and D times 8.
    LONG slots = L.GetCountedSlots(i);
    if (slots >= 2)
      pointSums.data[i] *= (Real)(SReal)(2 * (slots - 1));
  }
}

// One half of an edge: row from gets -W/D towards to and +W/D on its diagonal. Coincident points or a
// vanishing cotangent sum make W/D non-finite; such a half is left out rather than poisoning the solve.
void AddEdgeHalf(SparseMatrix& L, LONG from, LONG to, Real weight, Real pointSum)
{
  // Each half puts -value and +value in the same row, so every row of L sums to zero and a
  // constant field is left unchanged. For example, W 0.5 with D 4 gives -0.125 towards to and
  // +0.125 on the diagonal.
  Real value = weight / pointSum;
  if (!std::isfinite(value))
    return;
  L.AddEntry(from, to, -value);
  L.AddEntry(from, from, value);
}

Bool HasConsistentArrays(const SmoothSystem* system)
{
  // Requires one mark per point, polygon and edge arrays when there are polygons, and weights
  // either absent or one per point; absent weights count as 1.
  if (!system || system->marks.count != system->pointCount || !system->marks.IsValid())
    return FALSE;
  if (system->polygonCount > 0 && (!system->polygons || system->polygonEdges.count < system->polygonCount))
    return FALSE;
  if (system->weights.count != 0 && system->weights.count != system->pointCount)
    return FALSE;
  return system->points != nullptr || system->pointCount == 0;
}

// b of point i's row: its value, plus s v times the value of every fixed neighbour, in slot order.
Real RightHandSideOfRow(const SmoothSystem* system, Real step, const SparseMatrix& L, const Real* source, LONG stride,
                        LONG i)
{
  const LONG* marks = system->marks.data;
  // A weight of 0 makes s zero, so the row becomes the identity and the point stays put. The fixed
  // neighbour's term, -s v x on the left, is moved to this side as +s v x.
  const SReal* weights = system->weights.count > 0 ? system->weights.data : nullptr;
  Real value = source[(VLONG)i * stride];
  Real s = (weights ? (Real)weights[i] : 1.0) * step;
  for (LONG slot = L.rowStarts.data[i]; slot < L.rowStarts.data[i + 1]; ++slot)
  {
    LONG e = L.columnIndices.data[slot];
    if (e >= 0 && marks[e] == SMOOTH_MARK_FIXED)
      value += s * L.values.data[slot] * source[(VLONG)e * stride];
  }
  return value;
}

Bool BuildIterationOperator(const SmoothSystem* system, LONG scheme, Bool squared, SparseMatrix& L)
{
  // The squared operator is L times L, whose rows reach two rings of neighbours; it goes through
  // the same assembly and step.
  if (!squared)
    return BuildSmoothingOperator(system, scheme, L);
  SparseMatrix single;
  return BuildSmoothingOperator(system, scheme, single) && SparseMatrix::Multiply(single, single, L);
}

// The factors of the last system factorised, kept with the matrix they came from.
struct KeptFactors
{
  // Owns the arrays of the matrix last factorised, taken over from A, so a later A can be compared
  // with it.
  SparseMatrix matrix;
  SparseFactors factors;
};

Bool IsSameMatrix(const SparseMatrix& a, const SparseMatrix& b)
{
  if (a.columns != b.columns || a.rowStarts.count != b.rowStarts.count || a.values.count != b.values.count ||
      a.columnIndices.count != b.columnIndices.count)
    return FALSE;
  // A byte comparison, so a difference as small as 0.0 against -0.0 only costs a new
  // factorisation.
  return std::memcmp(a.rowStarts.data, b.rowStarts.data, (size_t)a.rowStarts.count * sizeof(LONG)) == 0 &&
         std::memcmp(a.columnIndices.data, b.columnIndices.data, (size_t)a.columnIndices.count * sizeof(LONG)) == 0 &&
         std::memcmp(a.values.data, b.values.data, (size_t)a.values.count * sizeof(Real)) == 0;
}

// Factors for A: the kept ones when A is bit for bit the matrix they came from, else A's own.
Bool FactoriseUnlessKept(SparseMatrix& A, KeptFactors& kept)
{
  // Within one RunSmoothingIterations call, a vertex map run (the points never move) or the
  // uniform scheme (connectivity only) builds the same A every iteration and factorises once.
  if (kept.factors.IsFactorised() && IsSameMatrix(A, kept.matrix))
    return TRUE;
  kept.matrix.Free();
  if (!kept.factors.Factorise(A, kSolverPivotFlag))
    return FALSE;
  // A's arrays move into kept.matrix and A receives the freed ones, so A must not be used after
  // this call.
  std::swap(kept.matrix.columns, A.columns);
  std::swap(kept.matrix.values, A.values);
  std::swap(kept.matrix.columnIndices, A.columnIndices);
  std::swap(kept.matrix.rowStarts, A.rowStarts);
  return TRUE;
}

// Fills column k of x (n values from k * n) with coordinate k's right-hand side; the first coordinate
// also makes A, which is the same for all of them.
Bool AssembleCoordinate(SmoothSystem* system, const Real* source, LONG stride, Real step, const SparseMatrix& L, LONG k,
                        SparseMatrix& A, ContainerArray<Real>& b, ContainerArray<Real>& x)
{
  if (k == 0)
  {
    // A depends on L, the step, the weights and the marks, not on the source values. So only the
    // first coordinate builds it, and later coordinates refill b.
    if (!AssembleSmoothingSystem(system, step, L, source, stride, A, b))
      return FALSE;
    A.SortAllRows();
  }
  else if (!AssembleSmoothingRightHandSide(system, step, L, source, stride, b))
    return FALSE;
  LONG n = system->unknownCount;
  // Column k of x starts at k * n: with three coordinates and n = 100, z occupies 200 to 299.
  if (n > 0)
    std::memcpy(x.data + (VLONG)k * n, b.data, (size_t)n * sizeof(Real));
  return TRUE;
}

// Solves every coordinate with one factorisation, then writes all of them back: an iteration applies
// fully or not at all.
Bool RunOneIteration(SmoothSystem* system, SReal* values, LONG scheme, Bool squared, Real step, KeptFactors& kept)
{
  SparseMatrix L;
  // L is rebuilt from the current points each iteration, so the geometric weights follow the mesh
  // as it smooths.
  if (!BuildIterationOperator(system, scheme, squared, L))
    return FALSE;
  LONG n = system->unknownCount;
  LONG coordinates = values ? 1 : 3;
  if (n > MAXLONGl / 3)
    return FALSE;
  ContainerArray<Real> b, x;
  if (!b.Resize(n) || !b.IsValid() || !x.Resize(n * coordinates) || !x.IsValid())
    return FALSE;

  DynamicArray<Real> widened;
  // Vertex map values are single precision; they are widened so the assembly reads one Real array
  // with stride 1.
  if (values)
  {
    if (!widened.SetCount(system->pointCount, 0.0, TRUE))
      return FALSE;
    for (LONG i = 0; i < system->pointCount; ++i)
      widened.data[i] = (Real)values[i];
  }
  SparseMatrix A;
  for (LONG k = 0; k < coordinates; ++k)
  {
    // Points are read as a flat Real array, where coordinate k of point i sits at 3 * i + k.
    const Real* source = values ? widened.data : reinterpret_cast<const Real*>(system->points) + k;
    if (!AssembleCoordinate(system, source, values ? 1 : 3, step, L, k, A, b, x))
      return FALSE;
  }
  if (!FactoriseUnlessKept(A, kept) || !kept.factors.Solve(x.data, coordinates))
    return FALSE;

  // A solution that overflowed is no smoothing: the iteration fails and the values stay as they were.
  const Real limit = values ? (Real)std::numeric_limits<SReal>::max() : std::numeric_limits<Real>::max();
  // The negated test also rejects NaN, which fails every comparison.
  for (VLONG i = 0; i < (VLONG)n * coordinates; ++i)
    if (!(std::fabs(x.data[i]) <= limit))
      return FALSE;

  const LONG* marks = system->marks.data;
  for (LONG i = 0; i < system->pointCount; ++i)
  {
    LONG m = marks[i];
    if (m < 0)
      continue;
    if (values)
      values[i] = (SReal)x.data[m];
    else
      for (LONG k = 0; k < 3; ++k)
        system->points[i][k] = x.data[(VLONG)k * n + m];
  }
  return TRUE;
}
} // namespace

Bool IsSmoothingScheme(LONG scheme)
{
  return scheme >= SMOOTH_SCHEME_UNIFORM && scheme <= SMOOTH_SCHEME_COTANGENT_SUM;
}

Real SmoothingStrength(Real strength, LONG scheme, Bool squared)
{
  // Example: strength 10 with the inverse-length scheme gives 1000, and squared gives 1000000.
  Real s = strength;
  if (scheme == SMOOTH_SCHEME_INVERSE_LENGTH)
    s *= kInverseLengthStrengthScale;
  else if (scheme == SMOOTH_SCHEME_COTANGENT_AREA)
    s *= kCotangentAreaStrengthScale;
  return squared ? s * s : s;
}

void CotangentWeights(const Vector& a, const Vector& b, const Vector& c, Real cotangents[3], Real areas[3])
{
  // u, v and w are the sides a to b, a to c and b to c. A corner's cotangent is the dot product of
  // its two sides over the length of their cross product.
  Vector u = b - a, w = c - b, v = c - a;
  Real uu = u * u, ww = w * w, vv = v * v;
  Real wu = w * u, vu = v * u, wv = w * v;
  // Three forms of the squared cross product.
  Real E = uu * ww - wu * wu;
  Real H = vv * uu - vu * vu;
  Real J = vv * ww - wv * wv;
  if (!(E > kDegenerateTriangleLimit) || !(H > kDegenerateTriangleLimit) || !(J > kDegenerateTriangleLimit))
  {
    for (LONG i = 0; i < 3; ++i)
      cotangents[i] = areas[i] = 1.0;
    return;
  }
  // cot[0] is the angle at a (u, v), cot[1] at b (-u, w), and cot[2] at c (v, w); each root is the
  // matching cross product's length.
  cotangents[0] = vu / std::sqrt(H);
  cotangents[1] = -wu / std::sqrt(E);
  cotangents[2] = wv / std::sqrt(J);
  // A negative cotangent marks an obtuse angle, at most one per triangle. The obtuse corner then
  // gets half the area and the others a quarter each.
  LONG obtuse = -1;
  for (LONG i = 0; i < 3; ++i)
    if (cotangents[i] < 0.0)
      obtuse = i;
  if (obtuse >= 0)
  {
    Real twiceArea = Len(v % u);
    for (LONG i = 0; i < 3; ++i)
      areas[i] = twiceArea * (i == obtuse ? 0.25 : 0.125);
    return;
  }
  // Non-obtuse triangles use Voronoi areas: at a, the squared length of ab times cot c plus that
  // of ac times cot b, over 8.
  areas[0] = (uu * cotangents[2] + vv * cotangents[1]) * 0.125;
  areas[1] = (ww * cotangents[0] + uu * cotangents[2]) * 0.125;
  areas[2] = (ww * cotangents[0] + vv * cotangents[1]) * 0.125;
}

Bool BuildSmoothingOperator(const SmoothSystem* system, LONG scheme, SparseMatrix& L)
{
  // The first pass counts one slot per operator side at each end and gathers W and D; the second
  // writes the halves into the rows laid out by FinaliseRows.
  if (!IsSmoothingScheme(scheme) || !HasConsistentArrays(system))
    return FALSE;
  const LONG* marks = system->marks.data;
  OperatorSums sums;
  if (!L.Reset(system->pointCount, system->pointCount) || !sums.pointSums.Resize(system->pointCount) ||
      !sums.pointSums.IsValid() || !sums.edgeWeights.Resize(system->edgeCount) || !sums.edgeWeights.IsValid())
    return FALSE;
  sums.pointSums.Fill(0, system->pointCount - 1, 0.0);
  sums.edgeWeights.Fill(0, system->edgeCount - 1, 0.0);

  for (LONG p = 0; p < system->polygonCount; ++p)
  {
    if (!IsTouching(system->polygons[p], marks) || !CarriesEdges(system->polygonEdges.data[p]))
      continue;
    for (LONG side = 0; side < 4; ++side)
      if (IsOperatorSide(system, p, side))
      {
        L.CountSlot(PolygonCorner(system->polygons[p], side));
        L.CountSlot(PolygonCorner(system->polygons[p], side + 1));
      }
    Accumulate(system, scheme, p, sums);
  }
  // Every row with a neighbour gets one extra slot for the diagonal; rows without neighbours stay
  // empty.
  for (LONG i = 0; i < system->pointCount; ++i)
    if (L.GetCountedSlots(i) > 0)
      L.CountSlot(i);
  if (scheme == SMOOTH_SCHEME_AREA_OVER_LENGTH)
    ScaleAreaOverLengthSums(L, sums.pointSums);
  if (!L.FinaliseRows())
    return FALSE;

  const Real* W = sums.edgeWeights.data;
  const Real* D = sums.pointSums.data;
  for (LONG p = 0; p < system->polygonCount; ++p)
    for (LONG side = 0; side < 4; ++side)
    {
      if (!IsOperatorSide(system, p, side))
        continue;
      LONG a = PolygonCorner(system->polygons[p], side);
      LONG b = PolygonCorner(system->polygons[p], side + 1);
      Real weight = W[system->polygonEdges.data[p].edge[side]];
      AddEdgeHalf(L, a, b, weight, D[a]);
      AddEdgeHalf(L, b, a, weight, D[b]);
    }
  return TRUE;
}

Bool AssembleSmoothingSystem(const SmoothSystem* system, Real step, const SparseMatrix& L, const Real* source,
                             LONG stride, SparseMatrix& A, ContainerArray<Real>& b)
{
  if (!HasConsistentArrays(system) || L.GetRowCount() != system->pointCount)
    return FALSE;
  // A has rows for the unknowns only: row m comes from the point i whose mark is m.
  LONG n = system->unknownCount;
  const LONG* marks = system->marks.data;
  if (!A.Reset(n, n) || !b.Resize(n) || !b.IsValid())
    return FALSE;
  b.Fill(0, n - 1, 0.0);

  // Free slots of L (column -1) are never used as an index.
  for (LONG i = 0; i < system->pointCount; ++i)
  {
    LONG m = marks[i];
    if (m < 0)
      continue;
    Bool diagonal = FALSE;
    // This count mirrors the entry loop below: one slot per unknown neighbour, diagonal included,
    // plus a diagonal when L's row had none.
    for (LONG slot = L.rowStarts.data[i]; slot < L.rowStarts.data[i + 1]; ++slot)
    {
      LONG e = L.columnIndices.data[slot];
      if (e < 0)
        continue;
      diagonal = diagonal || e == i;
      if (marks[e] >= 0)
        A.CountSlot(m);
    }
    if (!diagonal)
      A.CountSlot(m);
  }
  if (!A.FinaliseRows())
    return FALSE;

  const SReal* weights = system->weights.count > 0 ? system->weights.data : nullptr;
  for (LONG i = 0; i < system->pointCount; ++i)
  {
    LONG m = marks[i];
    if (m < 0)
      continue;
    b.data[m] = RightHandSideOfRow(system, step, L, source, stride, i);
    Real s = (weights ? (Real)weights[i] : 1.0) * step;
    Bool diagonal = FALSE;
    for (LONG slot = L.rowStarts.data[i]; slot < L.rowStarts.data[i + 1]; ++slot)
    {
      LONG e = L.columnIndices.data[slot];
      if (e < 0)
        continue;
      Real v = L.values.data[slot];
      LONG me = marks[e];
      if (me == SMOOTH_MARK_OUTSIDE || me == SMOOTH_MARK_FIXED)
        continue;
      if (e == i)
      {
        // Example with step -5 and weight 1, a uniform point with four unknown neighbours: the
        // diagonal is 1 + 5 * 1 = 6 and each neighbour is -1.25, and 6 - 4 * 1.25 = 1.
        A.AddEntry(m, m, 1.0 - s * v);
        diagonal = TRUE;
      }
      else if (me >= 0)
        A.AddEntry(m, me, -s * v);
    }
    // A point without any operator entry has no neighbour to move towards: it keeps its value.
    if (!diagonal)
      A.AddEntry(m, m, 1.0);
  }
  return TRUE;
}

Bool AssembleSmoothingRightHandSide(const SmoothSystem* system, Real step, const SparseMatrix& L, const Real* source,
                                    LONG stride, ContainerArray<Real>& b)
{
  if (!HasConsistentArrays(system) || L.GetRowCount() != system->pointCount)
    return FALSE;
  if (!b.Resize(system->unknownCount) || !b.IsValid())
    return FALSE;
  const LONG* marks = system->marks.data;
  // Only b is rewritten; the A from the first coordinate stays valid because the source values do
  // not enter it.
  for (LONG i = 0; i < system->pointCount; ++i)
    if (marks[i] >= 0)
      b.data[marks[i]] = RightHandSideOfRow(system, step, L, source, stride, i);
  return TRUE;
}

void RunSmoothingIterations(SmoothSystem* system, SReal* values, Real strength, LONG scheme, LONG iterations,
                            BaseThread* thread, Bool squared)
{
  if (iterations < 1 || !IsSmoothingScheme(scheme) || !HasConsistentArrays(system))
    return;
  // The strength is split evenly, so 1000 over 4 iterations is a step of -250 each. The step is
  // negative so that A = I - s L adds to the diagonal.
  Real step = -(strength / iterations);
  KeptFactors kept;
  for (LONG iteration = 0; iteration < iterations; ++iteration)
  {
    // A failed iteration stops the run with earlier iterations left applied; the break test comes
    // only after a full iteration.
    if (!RunOneIteration(system, values, scheme, squared, step, kept))
      return;
    if (BaseThread::TestBreak(thread))
      return;
  }
}
