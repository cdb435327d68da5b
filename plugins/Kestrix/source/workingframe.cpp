// The working frame of a drag: which box face plane the drag runs in, and the ray-plane arithmetic.
#include "workingframe.h"

#include <cmath>

namespace
{
const Real kAllowedRatio = 1e-4;
const Real kFacingLimit = 0.9;
const Real kParallelLimit = 1e-12;
const Real kShortAxisLimit = 0.001;

// Normalised v, or the zero vector for a zero v.
Vector Normalised(const Vector& v)
{
  Real length = Len(v);
  return length > 0.0 ? v / length : Vector();
}

const Vector& Axis(const Matrix& m, LONG i)
{
  return i == 0 ? m.v1 : (i == 1 ? m.v2 : m.v3);
}

// t of the ray's meeting with the plane where coordinate axis equals value; infinite when parallel.
Real PlaneHit(const Vector& o, const Vector& r, int axis, Real value)
{
  if (r[axis] * r[axis] < kParallelLimit)
    return HUGE_VAL;
  return (value - o[axis]) / r[axis];
}
} // namespace

LONG PickBoxAxis(const Matrix& box, const Vector& direction, const Bool allowed[3])
{
  LONG best = -1;
  Real bestValue = -1.0;
  for (LONG i = 0; i < 3; ++i)
  {
    if (!allowed[i])
      continue;
    Real d = Axis(box, i) * direction;
    if (d * d >= bestValue)
    {
      bestValue = d * d;
      best = i;
    }
  }
  return best;
}

Matrix ComputeWorkingFrame(const Matrix& box, const Vector& halfSize, const Matrix& C, Bool skip)
{
  Real largest = VectorMax(halfSize);
  Bool allowed[3];
  for (int i = 0; i < 3; ++i)
    allowed[i] = (!skip || (largest > 0.0 && halfSize[i] / largest > kAllowedRatio)) && LenSquare(Axis(box, i)) > 0.0;
  Matrix W;
  LONG i0 = PickBoxAxis(box, C.v1, allowed);
  if (i0 < 0)
    return W;
  W.v1 = Axis(box, i0);
  if (W.v1 * C.v1 < 0.0)
    W.v1 = -W.v1;
  allowed[i0] = FALSE;
  LONG i1 = PickBoxAxis(box, C.v2, allowed);
  if (i1 >= 0)
  {
    W.v2 = Axis(box, i1);
    if (W.v2 * C.v2 < 0.0)
      W.v2 = -W.v2;
  }
  // A box frame that lost axes (an object's matrix without an inverse) may have none left across W.x.
  if (i1 < 0 || LenSquare(W.v1 % W.v2) == 0.0)
  {
    W.v2 = Vector(-W.v1.y, W.v1.x, 0.0);
    if (LenSquare(W.v2) < kShortAxisLimit)
      W.v2 = Vector(W.v1.z, 0.0, -W.v1.x);
  }
  W.v3 = W.v1 % W.v2;
  if (W.v3 * C.v3 < 0.0)
    W.v3 = -W.v3;
  return W;
}

Matrix HandleReferenceFrame(const Matrix& camera, const Vector& handlePosition, const Vector& anchor)
{
  Matrix C = camera;
  Vector d = Normalised(handlePosition - anchor);
  C.v1 = d;
  if (std::fabs(C.v3 * d) < kFacingLimit)
  {
    C.v2 = Normalised(C.v3 % d);
    C.v3 = Normalised(d % C.v2);
  }
  else
  {
    C.v3 = Normalised(d % C.v2);
    C.v2 = Normalised(C.v3 % d);
  }
  return C;
}

void BeginDragFrame(GlobOperation* op, const DragContext& context, Manipulator* box, const BoxHandle& handle,
                    const Matrix& camera)
{
  Vector anchor = op->Anchor(context, box, handle);
  Matrix C = camera;
  if (handle.kind != HANDLE_CORNER && op->PlaneFromHandle())
    C = HandleReferenceFrame(camera, handle.position, anchor);
  Matrix W = ComputeWorkingFrame(box->matrix, box->halfSize, C, op->SkipDegenerateAxes());
  W.off = anchor;
  op->SetFrame(W);
  op->start = op->Winv * handle.position;
  op->planeOffset = op->start.z;
  op->start.z = 0.0;
  op->current = op->raw = op->start;
}

Vector DragPlanePoint(const GlobOperation* op, const Vector& origin, const Vector& direction)
{
  Vector o = op->Winv * origin;
  Vector r = direction ^ op->Winv;
  Vector p = op->start;
  Real t = PlaneHit(o, r, 2, op->planeOffset);
  if (t < 1e308)
    p = o + r * t;
  else if ((t = PlaneHit(o, r, 1, op->start.y)) < 1e308)
    p = o + r * t;
  p.z = 0.0;
  return p;
}
