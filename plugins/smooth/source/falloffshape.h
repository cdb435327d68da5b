// The cone falloff's geometry: two solids of revolution about local z (outer and inner body), each a cone
// between two ends whose larger end is a whole sphere and whose smaller end is closed by a spherical cap.
#pragma once
#include "geometryhelpers.h"
#include "ge_math.h"
#include "ge_types.h"

class BaseDraw;

const LONG kProfilePointCapacity = 36;
// A missing hit.
const Real kNoHit = GeometryHelpers::kNoHit;

// One end of a body in the (r, z) half-plane (points hold x = r, y = 0, z).
struct ShapeProfile
{
  Real angle = 0.0;
  Real centreZ = 0.0;
  Real tangentZ = 0.0;
  Real tangentR = 0.0;
  Real radius = 0.0;
  Vector points[kProfilePointCapacity];
  LONG count = 0;
  Bool valid = FALSE;
};

struct FalloffShape
{
  ShapeProfile profile0;
  ShapeProfile profile1;
  ShapeProfile* primary = nullptr; // the profile carrying the whole sphere; none before the first build
  Real bottom = 0.0;
  Real top = 0.0;
  Real bottomRadius = 0.0;
  Real topRadius = 0.0;
  ULONG fingerprint = 0;
  // A new shape is always built once, whatever its fingerprint happens to be.
  Bool built = FALSE;

  FalloffShape() = default;
  FalloffShape(const FalloffShape&) = delete;
  FalloffShape& operator=(const FalloffShape&) = delete;
};

// A point of the (r, z) half-plane.
struct AxisPoint
{
  Real r;
  Real z;
};

// Finds theta with h sin(theta) + r cos(theta) = R; FALSE (theta untouched or 0) when it cannot.
Bool SolveCommonTangent(Real R, Real r, Real h, Real& angle);
void SampleArc(ShapeProfile& profile);
void TangentProfile(ShapeProfile& profile, Real R, Real r, Real h);
void CapProfile(ShapeProfile& profile, const ShapeProfile& from, Real rim, Real h);
// Sets the four values (bottom as a position, below the origin when negative) and rebuilds when they changed.
void SetFalloffShape(FalloffShape& shape, Real bottom, Real top, Real bottomRadius, Real topRadius);
void RebuildFalloffShape(FalloffShape& shape);

AxisPoint AxisReference(const FalloffShape& inner, AxisPoint q);
Real HitDistance(const FalloffShape& body, AxisPoint origin, AxisPoint direction);
// 1 on the inner surface, 0 on the outer, linear between along the ray from the axis reference; finite always.
Real ConeFalloffValue(const FalloffShape& outer, const FalloffShape& inner, AxisPoint q);
// The falloff value of a local point: blur below 1e-6 samples once, else the mean of five samples.
Real SampleConeFalloff(const FalloffShape& outer, const FalloffShape& inner, Real blur, Bool clamp, const Vector& p);

// Draws one body through matrix m (axes already scaled) in the given colour.
void DrawFalloffShape(const FalloffShape& shape, BaseDraw* bd, const Matrix& m, const Vector& color);
