// Polyline frames: built from a direction, carried along by the rotation between consecutive steps.
#include "lorvishframes.h"

namespace
{
// Squared lengths at or below this count as zero.
const Real kZeroSquared = 1e-18;
// A direction this close to the z axis (squared xy length) takes the fixed x and y axes.
const Real kAxisSquared = 1e-9;

Vector Normalised(const Vector& v)
{
  Real len = Len(v);
  return len > 0.0 ? v / len : Vector();
}

// The rotation-only transpose of an orthonormal matrix.
Matrix Transposed(const Matrix& m)
{
  return Matrix(Vector(), Vector(m.v1.x, m.v2.x, m.v3.x), Vector(m.v1.y, m.v2.y, m.v3.y),
                Vector(m.v1.z, m.v2.z, m.v3.z));
}
} // namespace

Matrix FrameFromDirection(const Vector& d)
{
  if (LenSquare(d) <= kZeroSquared)
    return Matrix(Vector(), Vector(), Vector(), Vector());
  Vector k = d / Len(d);
  Vector first, second;
  if (k.x * k.x + k.y * k.y > kAxisSquared)
  {
    second = Normalised(Cross(k, Vector(0.0, 0.0, 1.0)));
    first = Normalised(Cross(second, k));
  }
  else
  {
    first = Vector(1.0, 0.0, 0.0);
    second = Vector(0.0, 1.0, 0.0);
  }
  return Matrix(Vector(), first, second, k);
}

void TransportFrame(const Vector& prev, const Vector& cur, const Vector& next, Matrix& frame, Real& step)
{
  if (LenSquare(frame.v3) < kZeroSquared)
    frame = FrameFromDirection(cur - prev);
  Vector d1 = cur - prev, d2 = next - cur, c = Cross(d1, d2);
  step = Len(d1);
  if (Len(d1) < kFrameEpsilon || Len(d2) < kFrameEpsilon || Len(c) < kFrameEpsilon)
    return;
  Vector g = d1 / Len(d1), h = d2 / Len(d2), k = c / Len(c);
  Matrix a(Vector(), k, Cross(g, k), g);
  Matrix b(Vector(), k, Cross(h, k), h);
  frame = b * Transposed(a) * frame;
}
