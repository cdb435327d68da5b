// An independent model of a cone falloff body: the convex hull of two discs centred on the axis (the whole
// sphere at the wider end and the cap's circle, which touches the common tangent at the rim); membership by
// the clearance from the hull, and hits by bisection.
#pragma once
#include <algorithm>
#include <cmath>

#include "ge_math.h"

namespace conetest
{
struct Disc
{
  Real z, radius;
};

// The two discs of a body from its parameters, derived from the common tangent through the rim.
struct BodyModel
{
  Disc sphere, cap;

  BodyModel(Real bottom, Real top, Real bottomRadius, Real topRadius)
  {
    bool sphereAtBottom = !(bottomRadius < topRadius);
    Real sz = sphereAtBottom ? bottom : top, R = sphereAtBottom ? bottomRadius : topRadius;
    Real rz = sphereAtBottom ? top : bottom, rho = sphereAtBottom ? topRadius : bottomRadius;
    sphere = Disc{sz, R};
    // Tangent point T on the sphere seen from the rim P = (rho, rz): the outer of the two tangents.
    Real pr = rho, pz = rz - sz, d = std::hypot(pr, pz);
    Real base = std::atan2(pz, pr), spread = std::acos(R / d);
    Real b1 = base + spread, b2 = base - spread;
    Real beta = std::cos(b1) > std::cos(b2) ? b1 : b2;
    Real tr = R * std::cos(beta), tz = sz + R * std::sin(beta);
    // Normal of the tangent line at P, followed to the axis.
    Real ur = rho - tr, uz = rz - tz;
    Real nr = -uz, nz = ur;
    Real s = -rho / nr;
    cap = Disc{rz + s * nz, std::fabs(s) * std::hypot(nr, nz)};
  }

  // Signed: negative inside the hull of the two discs.
  Real Clearance(Real r, Real z) const
  {
    Real lo = 0.0, hi = 1.0;
    auto f = [&](Real l) {
      Real cz = sphere.z + l * (cap.z - sphere.z), rad = sphere.radius + l * (cap.radius - sphere.radius);
      return std::hypot(r, z - cz) - rad;
    };
    for (int i = 0; i < 200; ++i)
    {
      Real m1 = lo + (hi - lo) / 3.0, m2 = hi - (hi - lo) / 3.0;
      if (f(m1) < f(m2))
        hi = m2;
      else
        lo = m1;
    }
    return std::min(f(0.5 * (lo + hi)), std::min(f(0.0), f(1.0)));
  }
  bool Inside(Real r, Real z) const { return Clearance(r, z) < 0.0; }

  // Exit parameter of the ray a + t d, a inside.
  template <class Point>
  Real Exit(Point a, Point d) const
  {
    Real hi = 1.0;
    while (Inside(a.r + hi * d.r, a.z + hi * d.z))
      hi *= 2.0;
    Real lo = 0.0;
    for (int i = 0; i < 200; ++i)
    {
      Real m = 0.5 * (lo + hi);
      (Inside(a.r + m * d.r, a.z + m * d.z) ? lo : hi) = m;
    }
    return 0.5 * (lo + hi);
  }
};

} // namespace conetest
