// The cone falloff's geometry: building the two profiles of a body, finding the reference point and the
// ray hits, the falloff value, and drawing the outlines.
#include "falloffshape.h"

#include <algorithm>
#include <cmath>
#include "api_basedraw.h"
#include "changefingerprint.h"
#include "geometryhelpers.h"

namespace
{
// Upper bound on each Newton step in SolveCommonTangent. Only positive steps are capped; a
// negative step is taken in full.
const Real kEighthPi = 0.39269908169872414;
// Relative tolerance for the final residual of the tangent equation, scaled by c + b before the
// test.
const Real kSingleMillionth = 9.999999974752427e-7;
// A fixed number of Newton iterations, with no early exit. The residual is checked only after the
// last one.
const LONG kTangentSteps = 10;

// The geometry helpers work in 2D, so an axis point becomes (r, z) with r as the x coordinate.
Vector2D Plane(AxisPoint p)
{
  return Vector2D(p.r, p.z);
}

// First hit of a ray with a circle centred on the axis.
void HitCircle(AxisPoint o, AxisPoint d, Real centreZ, Real radius, Real& first, Real& second)
{
  GeometryHelpers::IntersectRayCircle2D(Plane(o), Plane(d), Vector2D(0.0, centreZ), radius, first, second);
}

// Profiles are built with z measured from their own end towards the other one. This maps them to
// object z. For bottom -1 and top 1 (sign 1), bottom z becomes z - 1 and top z becomes 1 - z, so a
// top tangentZ of 0.3 ends at 0.7.
void PlaceProfile(ShapeProfile& p, Real sign, Real base, bool fromTop)
{
  // The bottom profile is measured upwards from bottom, the top one downwards from top.
  Real s = fromTop ? -sign : sign;
  p.tangentZ = s * p.tangentZ + base;
  p.centreZ = s * p.centreZ + base;
  for (LONG k = 0; k < p.count; ++k)
    p.points[k].z = s * p.points[k].z + base;
}
} // namespace

// Newton's method on d = c sin(theta) + b cos(theta) - 1, which is h sin + r cos = R divided by R,
// starting at theta 0. For R 1, r 0.5, h 1: d = -0.5 and the derivative is 1, so the step is 0.5,
// which is capped to 0.3927.
Bool SolveCommonTangent(Real R, Real r, Real h, Real& angle)
{
  // Fails when both radii are not positive or the height is not positive. The angle is then left
  // as it was.
  if ((R <= 0.0 && r <= 0.0) || h <= 0.0)
    return FALSE;
  // d stays outside the loop so that the residual of the last iteration is the one tested.
  Real c = h / R, b = r / R, theta = 0.0, d = 0.0;
  for (LONG i = 0; i < kTangentSteps; ++i)
  {
    d = c * std::sin(theta) + b * std::cos(theta) - 1.0;
    Real step = -(d / (c * std::cos(theta) - b * std::sin(theta)));
    theta += std::min(step, kEighthPi);
  }
  // A residual that is not a number (a zero derivative on the way) fails like no convergence.
  if (!(std::fabs(d) <= (c + b) * kSingleMillionth) || !std::isfinite(theta))
  {
    angle = 0.0;
    return FALSE;
  }
  angle = theta;
  return TRUE;
}

// Samples the arc of radius p.radius around (0, centreZ), from p.angle down to -pi/2, which is the
// point on the axis. The count grows with the swept angle, min 3 and max kProfilePointCapacity. At
// angle 0.3927: (0.25 + 1) * 9 = 11.25, giving 11 points.
void SampleArc(ShapeProfile& p)
{
  // A count of 0 is how AxisReference, HitDistance and DrawFalloffShape recognise an unusable
  // profile.
  if (!p.valid)
  {
    p.count = 0;
    return;
  }
  Real wanted = std::max(3.0, ((p.angle + p.angle) / pi + 1.0) * 0.5 * 18.0);
  LONG n = (LONG)std::min<Real>(std::trunc(wanted), kProfilePointCapacity);
  p.count = n;
  // The step is negative and n is at least 3, so there is no division by zero. The last point
  // lands exactly at -pi/2, on the axis at centreZ - radius.
  Real step = (-pi * 0.5 - p.angle) / (n - 1);
  for (LONG k = 0; k < n; ++k)
  {
    Real t = p.angle + k * step;
    p.points[k] = Vector(std::cos(t) * p.radius, 0.0, std::sin(t) * p.radius + p.centreZ);
  }
}

// Builds the larger end as a whole sphere of radius R centred at local z 0. The tangent point
// (tangentR, tangentZ) sits at the solved angle, where the cone side touches the sphere.
void TangentProfile(ShapeProfile& p, Real R, Real r, Real h)
{
  Bool ok = SolveCommonTangent(R, r, h, p.angle);
  p.radius = R;
  p.valid = ok;
  p.centreZ = 0.0;
  p.tangentZ = std::sin(p.angle) * R;
  p.tangentR = std::cos(p.angle) * R;
  SampleArc(p);
}

// Builds the smaller end's cap. The cone side runs from the larger end's tangent point up to the
// rim at height h, and phi is that side's angle from vertical. The cap sphere's centre sits on the
// axis at rim * tan(phi), so the arc starts exactly at (rim, 0). For a 0.8, rim 0.5, c 0.4: dist
// 0.5, phi = acos(0.8), centreZ 0.375, radius 0.625.
void CapProfile(ShapeProfile& p, const ShapeProfile& from, Real rim, Real h)
{
  Real a = from.tangentR, c = h - from.tangentZ;
  Bool ok = FALSE;
  if (!((a <= 0.0 && rim <= 0.0) || c <= 0.0))
  {
    Real dist = std::sqrt((a - rim) * (a - rim) + c * c);
    Real phi = pi * 0.5;
    if (dist != 0.0)
    {
      Real q = (1.0 / dist) * c;
      // Clamping q keeps acos inside its domain against rounding.
      phi = q >= 1.0 ? 0.0 : (q <= -1.0 ? pi : std::acos(q));
    }
    p.angle = -phi;
    ok = TRUE;
  }
  // The cap is unusable whenever the sphere side it hangs from is.
  p.valid = ok && from.valid;
  p.tangentR = rim;
  p.tangentZ = 0.0;
  p.centreZ = std::tan(std::fabs(p.angle)) * rim;
  p.radius = std::sqrt(p.centreZ * p.centreZ + rim * rim);
  SampleArc(p);
}

void SetFalloffShape(FalloffShape& shape, Real bottom, Real top, Real bottomRadius, Real topRadius)
{
  shape.bottom = bottom;
  shape.top = top;
  shape.bottomRadius = bottomRadius;
  shape.topRadius = topRadius;
  RebuildFalloffShape(shape);
}

void RebuildFalloffShape(FalloffShape& s)
{
  ULONG crc = kFingerprintStart;
  crc = Crc32UpdateReal(crc, s.bottomRadius);
  crc = Crc32UpdateReal(crc, s.topRadius);
  crc = Crc32UpdateReal(crc, s.bottom);
  crc = Crc32UpdateReal(crc, s.top);
  // The rebuild is skipped when the four inputs hash to the stored fingerprint, so rereading
  // parameters every evaluation is cheap.
  if (s.built && crc == s.fingerprint)
    return;
  s.fingerprint = crc;
  s.built = TRUE;

  // The profiles are built for a positive height; PlaceProfile restores the orientation through
  // sign.
  Real h = std::fabs(s.top - s.bottom);
  // The end with the larger radius carries the whole sphere. With equal radii the bottom end does.
  if (s.bottomRadius < s.topRadius)
  {
    s.primary = &s.profile1;
    TangentProfile(s.profile1, s.topRadius, s.bottomRadius, h);
    CapProfile(s.profile0, s.profile1, s.bottomRadius, h);
  }
  else
  {
    s.primary = &s.profile0;
    TangentProfile(s.profile0, s.bottomRadius, s.topRadius, h);
    CapProfile(s.profile1, s.profile0, s.topRadius, h);
  }
  Real sign = s.top - s.bottom < 0.0 ? -1.0 : 1.0;
  PlaceProfile(s.profile0, sign, s.bottom, false);
  PlaceProfile(s.profile1, sign, s.top, true);
}

// Picks the axis point from which a ray through q is cast. Points in a sphere's sector beyond its
// tangent circle use that sphere's centre. Between the two sectors, the reference is where the
// normal to the cone side through q meets the axis.
AxisPoint AxisReference(const FalloffShape& in, AxisPoint q)
{
  const ShapeProfile& p0 = in.profile0;
  const ShapeProfile& p1 = in.profile1;
  // Without both profiles only the primary sphere's centre is available.
  if (p0.count == 0 || p1.count == 0)
    return AxisPoint{0.0, in.primary ? in.primary->centreZ : 0.0};
  Real c0 = p0.centreZ, c1 = p1.centreZ;
  Real sign = c1 - c0 < 0.0 ? -1.0 : 1.0;
  Real dist0 = std::hypot(q.r, q.z - c0);
  // A point on a cap's centre is its own sector's reference.
  if (dist0 == 0.0)
    return AxisPoint{0.0, c0};
  // q is in the bottom cap's sector when its direction from c0, scaled to that sphere's radius,
  // reaches farther than the tangent point along the axis.
  if ((p0.tangentZ - c0) * sign > ((q.z - c0) / dist0) * p0.radius * sign)
    return AxisPoint{0.0, c0};
  Real dist1 = std::hypot(q.r, q.z - c1);
  if (dist1 == 0.0)
    return AxisPoint{0.0, c1};
  if (((q.z - c1) / dist1) * p1.radius * sign > (p1.tangentZ - c1) * sign)
    return AxisPoint{0.0, c1};
  // Radii whose tangent points share a height give no cone side to project onto.
  Real dz = p1.tangentZ - p0.tangentZ;
  if (dz == 0.0)
    return AxisPoint{0.0, c0};
  return AxisPoint{0.0, q.z + q.r * (p1.tangentR - p0.tangentR) / dz};
}

// Nearest ray parameter at which o + t v meets the body's outline: the bottom sphere part, the top
// sphere part or the cone side. Where there is none of these, the result is kNoHit. With a missing
// profile, only the primary sphere is tested.
Real HitDistance(const FalloffShape& body, AxisPoint o, AxisPoint v)
{
  const ShapeProfile& p0 = body.profile0;
  const ShapeProfile& p1 = body.profile1;
  if (p0.count == 0 || p1.count == 0)
  {
    if (!body.primary)
      return kNoHit;
    Real first, second;
    HitCircle(o, v, body.primary->centreZ, body.primary->radius, first, second);
    return first;
  }
  Real sign = p1.tangentZ - p0.tangentZ < 0.0 ? -1.0 : 1.0;

  Real t1, t2, bottom = kNoHit, top = kNoHit, cone = kNoHit;
  HitCircle(o, v, p0.centreZ, p0.radius, t1, t2);
  // A sphere hit counts only on its cap side of the tangent height. The nearer parameter is tried
  // first.
  if (t1 < kNoHit && sign * p0.tangentZ > o.z + t1 * v.z)
    bottom = t1;
  else if (t2 < kNoHit && o.z + t2 * v.z < sign * p0.tangentZ)
    bottom = t2;

  HitCircle(o, v, p1.centreZ, p1.radius, t1, t2);
  if (t1 < kNoHit && o.z + t1 * v.z > sign * p1.tangentZ)
    top = t1;
  else if (t2 < kNoHit && o.z + t2 * v.z > sign * p1.tangentZ)
    top = t2;

  Real rayT, lineT;
  Vector2D lineStart(p0.tangentR, p0.tangentZ);
  Vector2D lineDir(p1.tangentR - p0.tangentR, p1.tangentZ - p0.tangentZ);
  // The small tolerance on lineT keeps hits exactly at the tangent points on the cone side.
  if (GeometryHelpers::IntersectLines2D(Plane(o), Plane(v), lineStart, lineDir, rayT, lineT) && lineT <= 1.000001 &&
      lineT >= -1e-6)
    cone = rayT;
  return std::min(bottom, std::min(top, cone));
}

// q sits at ray parameter 1 on the ray from the inner reference, so the value is (tOuter - 1) /
// (tOuter - tInner). For tInner 0.5 and tOuter 2 that is 0.667. Deep inside the inner body it
// exceeds 1, and beyond the outer body it is negative.
Real ConeFalloffValue(const FalloffShape& outer, const FalloffShape& inner, AxisPoint q)
{
  AxisPoint a = AxisReference(inner, q);
  AxisPoint d{q.r - a.r, q.z - a.z};
  // The point sits at ray parameter 1; when it is the reference point itself, look outwards from the axis
  // with the point at parameter 0.
  Real at = 1.0;
  if (d.r == 0.0 && d.z == 0.0)
  {
    d = AxisPoint{1.0, 0.0};
    at = 0.0;
  }
  Real tInner = HitDistance(inner, a, d);
  Real tOuter = HitDistance(outer, a, d);
  Real value;
  // Coinciding surfaces give a hard step instead of a division by zero.
  if (tOuter == tInner)
    value = tInner > at ? 1.0 : (tInner < at ? 0.0 : 0.5);
  else
    value = (tOuter - at) / (tOuter - tInner);
  if (at == 0.0)
    value = ClampValue(value, 0.0, 1.0);
  return std::isfinite(value) ? value : 0.0;
}

// r is kept at least 0.001 so a point never lies on the axis itself. A single sample is returned
// unclamped. Blurred samples go up, out, in, down and at the centre; fabs mirrors the inward
// sample across the axis. Each blurred value is clamped to 0..1, or only floored at 0 when clamp
// is off.
Real SampleConeFalloff(const FalloffShape& outer, const FalloffShape& inner, Real blur, Bool clamp, const Vector& p)
{
  Real r = std::sqrt(p.x * p.x + p.y * p.y);
  Real z = p.z;
  if (r < 0.001)
    r = 0.001;
  if (blur < 1e-6)
    return ConeFalloffValue(outer, inner, AxisPoint{r, z});
  Real b = blur;
  const AxisPoint samples[5] = {
    {std::fabs(r), z + b}, {std::fabs(r + b), z}, {std::fabs(r - b), z}, {std::fabs(r), z - b}, {r, z}};
  Real sum = 0.0;
  for (const AxisPoint& s : samples)
  {
    Real v = ConeFalloffValue(outer, inner, s);
    sum += clamp ? ClampValue(v, 0.0, 1.0) : std::max(v, 0.0);
  }
  return sum / 5.0;
}

namespace
{
// A matrix that turns the x axis to angle quarter * 90 degrees about z.
Matrix HalfPlane(LONG quarter)
{
  // Quarter turns about z, so that one profile drawing appears in four half-planes.
  static const Vector dirs[4] = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, -1, 0)};
  const Vector& x = dirs[quarter];
  return Matrix(Vector(), x, Vector(-x.y, x.x, 0.0), Vector(0, 0, 1));
}

// The third axis is the circle plane's normal, scaled like the other two.
Matrix AxisCircle(Real z, Real radius, const Vector& a, const Vector& b)
{
  return Matrix(Vector(0.0, 0.0, z), a * radius, b * radius, (a % b) * radius);
}

void Strip(BaseDraw* bd, const ShapeProfile& p, const Vector& color)
{
  bd->LineStripBegin();
  for (LONG k = 0; k < p.count; ++k)
    bd->LineStrip(p.points[k], color, 0);
  bd->LineStripEnd();
}
} // namespace

// When the primary end's tangent could not be solved, the body is drawn as three orthogonal
// circles around the primary centre. Otherwise the primary sphere's equator and the other end's
// rim circle are drawn. Then, in four half-planes, both arcs are drawn, along with the line
// between their first points, which is the cone side.
void DrawFalloffShape(const FalloffShape& s, BaseDraw* bd, const Matrix& m, const Vector& color)
{
  const Vector x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  bd->SetMatrix_Matrix(nullptr, m);
  bd->SetPen(color);
  if (s.primary && !s.primary->valid)
  {
    Real r = s.primary->tangentR, cz = s.primary->centreZ;
    bd->Circle3D(AxisCircle(cz, r, x, y));
    bd->Circle3D(AxisCircle(cz, r, z, y));
    bd->Circle3D(AxisCircle(cz, r, z, x));
    return;
  }
  for (const ShapeProfile* p : {&s.profile0, &s.profile1})
  {
    if (p->count == 0)
      continue;
    if (p == s.primary)
      bd->Circle3D(AxisCircle(p->centreZ, p->radius, x, y));
    else
      bd->Circle3D(AxisCircle(p->tangentZ, p->tangentR, x, y));
  }
  for (LONG quarter = 0; quarter < 4; ++quarter)
  {
    bd->SetMatrix_Matrix(nullptr, m * HalfPlane(quarter));
    Strip(bd, s.profile0, color);
    Strip(bd, s.profile1, color);
    if (s.profile0.count > 0 && s.profile1.count > 0)
      bd->DrawLine(s.profile0.points[0], s.profile1.points[0], 0);
  }
}
