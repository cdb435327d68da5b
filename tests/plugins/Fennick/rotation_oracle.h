// An independent rotation for the duplicate generator's tests: a left-handed turn about a unit axis by Rodrigues'
// formula, and the axis that each axis code stands for.
#pragma once
#include <cmath>

#include "api.h"

namespace fennick_test
{
// The unit axis of an axis code: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z, anything else +Y.
inline Vector AxisOfCode(LONG code)
{
  switch (code)
  {
    case 0: return Vector(1, 0, 0);
    case 1: return Vector(-1, 0, 0);
    case 3: return Vector(0, -1, 0);
    case 4: return Vector(0, 0, 1);
    case 5: return Vector(0, 0, -1);
    default: return Vector(0, 1, 0);
  }
}

// v turned by angle about the unit axis k, clockwise when looking down k in a right-handed frame (the host's
// frame is left-handed, where this is the positive turn).
inline Vector Turn(const Vector& v, const Vector& k, Real angle)
{
  Real c = std::cos(angle), s = std::sin(angle);
  return v * c + (v % k) * s + k * ((k * v) * (1.0 - c));
}

inline Matrix TurnMatrix(const Matrix& m, const Vector& k, Real angle)
{
  return Matrix(Turn(m.off, k, angle), Turn(m.v1, k, angle), Turn(m.v2, k, angle), Turn(m.v3, k, angle));
}

inline bool Near(const Vector& a, const Vector& b, Real tol = 1e-9)
{
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

inline bool Near(const Matrix& a, const Matrix& b, Real tol = 1e-9)
{
  return Near(a.off, b.off, tol) && Near(a.v1, b.v1, tol) && Near(a.v2, b.v2, tol) && Near(a.v3, b.v3, tol);
}
} // namespace fennick_test
