// Primitive scaling: derivatives of the box by the size values and a small linear solve per axis.
#include "scaleprimitive.h"

#include <cmath>
#include "globoperation.h"

namespace
{
// Below this determinant the two-value least squares is skipped, and those values keep their
// input.
const Real kSingularLimit = 1e-16;

Vector AbsVector(const Vector& v)
{
  return Vector(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}

// 0 picks v1, 1 picks v2, and any other index picks v3.
const Vector& Column(const Matrix& m, int i)
{
  return i == 0 ? m.v1 : (i == 1 ? m.v2 : m.v3);
}

// Entry (row, column) of the rotation part of m.
Real Entry(const Matrix& m, int row, int column)
{
  return Column(m, column)[row];
}

// The rotation part of a × b (b applied first).
Matrix Product(const Matrix& a, const Matrix& b)
{
  return Matrix(Vector(), b.v1 ^ a, b.v2 ^ a, b.v3 ^ a);
}

Matrix ScaledRows(const Vector& s)
{
  // A diagonal matrix; with a corner's signs it flips N's axes toward that corner.
  return Matrix(Vector(), Vector(s.x, 0, 0), Vector(0, s.y, 0), Vector(0, 0, s.z));
}

// The extent of start half size r of an object at N' along W's axes, scaled by the factors.
Vector TargetExtents(const Vector& r, const Matrix& Np, const Vector& f)
{
  Vector e;
  // The half extent along W axis row is the sum of r_j·|Np axis j[row]|; e.g. r (1,2,3) with
  // identity axes and f (2,1,1) gives (2,2,3).
  for (int row = 0; row < 3; ++row)
    e[row] = r.x * std::fabs(Np.v1[row]) + r.y * std::fabs(Np.v2[row]) + r.z * std::fabs(Np.v3[row]);
  return e ^ f;
}
} // namespace

void InitPrimitiveSolver(PrimitiveSolverState& state, BaseObject* op, const Matrix& frame, LONG dominant,
                         LONG secondary)
{
  state.N = frame;
  // Only the axes matter for extents and corners, so the offset is cleared.
  state.N.off = Vector();
  state.A = Matrix(Vector(), AbsVector(state.N.v1), AbsVector(state.N.v2), AbsVector(state.N.v3));
  state.dominant = dominant;
  state.secondary = secondary;
  state.object = op;
  // Releasing the previous wrapper first keeps the state at one hold when it is set up again.
  Release(state.wrapper);
  state.wrapper = CreateParamWrapper(op);
  // A wrapper with no values leaves count as it was (0 for a new state), so ScaleApply skips
  // solving.
  if (state.wrapper && state.wrapper->Count() >= 1)
  {
    state.count = LMin(state.wrapper->Count(), kMaxWrappedValues);
    state.D = MeasureSizeDerivatives(op);
    state.wrapper->Get(state.p0);
  }
}

void SolvePrimitiveParameters(const PrimitiveSolverState& state, LONG k, Real v[3])
{
  const Matrix& D = state.D;
  // The half size is taken as linear in the values: r = D·v.
  Vector r = D.v1 * v[0] + D.v2 * v[1] + D.v3 * v[2];
  // The corner furthest along axis k.
  Real best = 0.0;
  Bool found = FALSE;
  Vector sigma, w;
  for (int sz = -1; sz <= 1; sz += 2)
    for (int sy = -1; sy <= 1; sy += 2)
      for (int sx = -1; sx <= 1; sx += 2)
      {
        // Each corner is turned into W coordinates; the one with the largest positive coordinate k
        // wins, and with none positive nothing changes.
        Vector c = Vector(sx * r.x, sy * r.y, sz * r.z) ^ state.N;
        if (c[k] > best)
        {
          best = c[k];
          sigma = Vector(sx, sy, sz);
          w = c;
          found = TRUE;
        }
      }
  if (!found)
    return;
  // K = A·D gives how the extent along each W axis grows with each value; J = N·diag(sigma)·D
  // gives how the chosen corner moves.
  Matrix K = Product(state.A, D);
  Matrix J = Product(Product(state.N, ScaledRows(sigma)), D);
  int o = k == 0 ? 1 : 0;
  Real rows[3][3], rhs[3];
  for (int c = 0; c < 3; ++c)
  {
    rows[0][c] = Entry(K, k, c);
    rows[1][c] = Entry(J, o, c);
    rows[2][c] = Entry(J, 2, c);
  }
  // Row 0 asks the extent along k to reach t[k]; rows 1 and 2 ask the corner's coordinates o and z
  // to stay where they are.
  rhs[0] = state.t[k];
  rhs[1] = w[o];
  rhs[2] = w.z;
  // Pivot: the largest driving coefficient, the later column on a tie.
  int q = 0;
  for (int c = 1; c < 3; ++c)
    if (rows[0][c] >= rows[0][q])
      q = c;
  // No value can grow the extent along k: the values stay.
  if (!(rows[0][q] > 0.0))
    return;
  // a and b are the other two columns in order; u1 is the one with the larger driving coefficient
  // (a on a tie), e.g. row 0 (0.5, 2, 2) gives q 2, a 0, b 1, u1 1, u2 0.
  int a = q == 0 ? 1 : 0, b = q == 2 ? 1 : 2;
  int u1 = rows[0][b] > rows[0][a] ? b : a, u2 = u1 == a ? b : a;
  // Column q is eliminated from rows 1 and 2 using row 0, leaving them in p[u1] and p[u2] only.
  for (int i = 1; i < 3; ++i)
  {
    Real f = rows[i][q] / rows[0][q];
    for (int c = 0; c < 3; ++c)
      rows[i][c] -= f * rows[0][c];
    rhs[i] -= f * rhs[0];
  }
  Real p[3] = {v[0], v[1], v[2]};
  // With one value, D's other columns are zero, so the pivot is column 0 whenever the solve goes
  // on, and the two unused values are zeroed.
  if (state.count < 2)
  {
    p[u1] = p[u2] = 0.0;
  }
  else
  {
    // Least squares of the two eliminated rows in p[u1], p[u2].
    Real m11 = rows[1][u1], m12 = rows[1][u2], m21 = rows[2][u1], m22 = rows[2][u2];
    // These are the normal equations G·(p[u1], p[u2]) = Mᵀ·rhs of the 2×2 block M, solved by
    // Cramer's rule; with fewer than three values g22 is set to 1.
    Real g11 = m11 * m11 + m21 * m21, g12 = m11 * m12 + m21 * m22, g22 = m12 * m12 + m22 * m22;
    if (state.count < 3)
      g22 = 1.0;
    Real det = g11 * g22 - g12 * g12;
    if (det >= kSingularLimit)
    {
      Real h1 = m11 * rhs[1] + m21 * rhs[2], h2 = m12 * rhs[1] + m22 * rhs[2];
      p[u1] = (g22 * h1 - g12 * h2) / det;
      p[u2] = (g11 * h2 - g12 * h1) / det;
    }
  }
  // Back-substitution makes row 0 exact: the extent along k reaches t[k] whatever the least
  // squares gave.
  p[q] = (rhs[0] - rows[0][u1] * p[u1] - rows[0][u2] * p[u2]) / rows[0][q];
  for (int i = 0; i < 3; ++i)
    v[i] = p[i];
}

ScalePrimitive* CreateScalePrimitive(const ObjInfo* record)
{
  ScalePrimitive* op = gNew ScalePrimitive();
  if (!op)
    return nullptr;
  // Half size, matrix and parameters are captured at the drag start, and every step works from
  // them.
  op->startHalfSize = record->object->GetRad();
  op->savedMatrix = record->globalMatrix;
  op->savedContainer = record->object->GetData();
  return op;
}

void ScalePrimitive::ScaleApply(ObjInfo* record, const Vector& factors, const Matrix& W, GlobOperation* box,
                                const DragContext&)
{
  BaseObject* object = record->object;
  Matrix Np = !W * savedMatrix;
  Vector t = TargetExtents(startHalfSize, Np, factors);
  // The axes keep their orientation in the W frame and only the origin is scaled; the sizes carry
  // the rest.
  Np.off = Np.off ^ factors;
  if (!firstStepDone)
  {
    GlobScaleOperation* scale = dynamic_cast<GlobScaleOperation*>(box);
    // The solver is set up once, from the first step's frame; a box that is not a scale operation
    // gives dominant 0 and no secondary.
    InitPrimitiveSolver(solver, object, Np, scale ? scale->dominant : 0, scale ? scale->secondary : -1);
    firstStepDone = 1;
  }
  SetGlobalMatrixKeepChildren(object, W * Np);
  Real v[3] = {0.0, 0.0, 0.0};
  if (solver.count > 0)
  {
    // Each step solves from the values at the first step, so steps do not accumulate.
    for (int i = 0; i < 3; ++i)
      v[i] = solver.p0[i];
    solver.t = t;
    // The secondary axis is solved first, and only when it is 0 or 1; the dominant solve starts
    // from its result and goes last.
    if (solver.secondary == 0 || solver.secondary == 1)
      SolvePrimitiveParameters(solver, solver.secondary, v);
    SolvePrimitiveParameters(solver, solver.dominant, v);
  }
  // Restoring the drag-start parameters resets whatever the wrapper does not write before the
  // solved values go in.
  object->SetData(savedContainer, TRUE);
  if (solver.count > 0)
    solver.wrapper->Set(v);
  object->Message(MSG_DESCRIPTION_VALIDATE);
}
