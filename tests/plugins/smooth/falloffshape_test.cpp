// The cone falloff's geometry against an independent model: a body is the convex hull of two discs centred
// on the axis (the whole sphere at the wider end and the cap's circle, which touches the common tangent at
// the rim), and hits are found by bisection on membership.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include "api_basedraw.h"
#include "falloffshape.h"
#include "cone_model.h"
#include "host_draw.h"

using conetest::BodyModel;

namespace
{
struct BodyParams
{
  Real bottomExtent, top, bottomRadius, topRadius;
};

const BodyParams kDefaultOuter{1.0, 1.0, 0.5, 0.25};
const BodyParams kDefaultInner{0.5, 0.5, 0.25, 0.125};

void Build(FalloffShape& s, const BodyParams& p)
{
  SetFalloffShape(s, -p.bottomExtent, p.top, p.bottomRadius, p.topRadius);
}

BodyModel Model(const BodyParams& p)
{
  return BodyModel(-p.bottomExtent, p.top, p.bottomRadius, p.topRadius);
}

struct Cone
{
  FalloffShape outer, inner;
  Cone(const BodyParams& o, const BodyParams& i)
  {
    Build(outer, o);
    Build(inner, i);
  }
};

// Directions in the (r, z) half-plane from an axis point, covering both caps and the cone side.
std::vector<AxisPoint> Directions()
{
  std::vector<AxisPoint> dirs;
  for (int k = 1; k < 24; ++k)
  {
    Real a = -pi * 0.5 + pi * k / 24.0;
    dirs.push_back(AxisPoint{std::cos(a), std::sin(a)});
  }
  return dirs;
}
} // namespace

TEST(FalloffShape, DefaultOuterBodyHasItsSphereBelowAndItsCapAbove)
{
  FalloffShape s;
  Build(s, kDefaultOuter);
  ASSERT_EQ(s.primary, &s.profile0);
  EXPECT_TRUE(s.profile0.valid);
  EXPECT_TRUE(s.profile1.valid);
  EXPECT_DOUBLE_EQ(s.profile0.centreZ, -1.0);
  EXPECT_DOUBLE_EQ(s.profile0.radius, 0.5);
  EXPECT_NEAR(s.profile1.tangentZ, 1.0, 1e-12);
  EXPECT_NEAR(s.profile1.tangentR, 0.25, 1e-12);

  BodyModel m = Model(kDefaultOuter);
  EXPECT_NEAR(s.profile1.centreZ, m.cap.z, 1e-6);
  EXPECT_NEAR(s.profile1.radius, m.cap.radius, 1e-6);
  // Every arc point lies on its circle and on the hull's outline; arcs end on the axis.
  for (const ShapeProfile* p : {&s.profile0, &s.profile1})
  {
    ASSERT_GE(p->count, 3);
    for (LONG k = 0; k < p->count; ++k)
    {
      EXPECT_NEAR(std::hypot(p->points[k].x, p->points[k].z - p->centreZ), p->radius, 1e-9);
      EXPECT_NEAR(m.Clearance(p->points[k].x, p->points[k].z), 0.0, 1e-6);
    }
    EXPECT_NEAR(p->points[p->count - 1].x, 0.0, 1e-9);
  }
  EXPECT_LT(s.profile0.points[s.profile0.count - 1].z, -1.0);
  EXPECT_GT(s.profile1.points[s.profile1.count - 1].z, 1.0);
}

TEST(FalloffShape, SwappedRadiiMoveTheSphereToTheTop)
{
  FalloffShape s;
  BodyParams p{1.0, 2.0, 0.25, 0.75};
  Build(s, p);
  ASSERT_EQ(s.primary, &s.profile1);
  EXPECT_DOUBLE_EQ(s.profile1.centreZ, 2.0);
  EXPECT_DOUBLE_EQ(s.profile1.radius, 0.75);
  EXPECT_NEAR(s.profile0.tangentZ, -1.0, 1e-12);
  BodyModel m = Model(p);
  EXPECT_NEAR(s.profile0.centreZ, m.cap.z, 1e-6);
  for (LONG k = 0; k < s.profile1.count; ++k)
    EXPECT_NEAR(m.Clearance(s.profile1.points[k].x, s.profile1.points[k].z), 0.0, 1e-6);
}

TEST(FalloffShape, HitDistanceIsTheExitOfTheBody)
{
  const BodyParams bodies[] = {kDefaultOuter, kDefaultInner, {1.0, 2.0, 0.25, 0.75}, {0.3, 1.5, 0.6, 0.6}};
  const Real axisZ[] = {-0.2, 0.0, 0.3};
  for (const BodyParams& p : bodies)
  {
    FalloffShape s;
    Build(s, p);
    BodyModel m = Model(p);
    for (Real z : axisZ)
      for (const AxisPoint& d : Directions())
        EXPECT_NEAR(HitDistance(s, AxisPoint{0.0, z}, d), m.Exit(AxisPoint{0.0, z}, d), 1e-6)
          << "body " << p.bottomExtent << " " << p.top << " dir " << d.r << "," << d.z;
  }
}

TEST(FalloffShape, ValueIsOneOnTheInnerSurfaceZeroOnTheOuterAndHalfBetween)
{
  Cone cone(kDefaultOuter, kDefaultInner);
  BodyModel inner = Model(kDefaultInner), outer = Model(kDefaultOuter);
  const AxisPoint starts[] = {{0.0, -0.5}, {0.0, 0.0}, {0.0, 0.45}};
  for (const AxisPoint& a0 : starts)
    for (const AxisPoint& d0 : Directions())
    {
      Real tIn = inner.Exit(a0, d0);
      AxisPoint onInner{a0.r + tIn * d0.r, a0.z + tIn * d0.z};
      EXPECT_NEAR(ConeFalloffValue(cone.outer, cone.inner, onInner), 1.0, 1e-6);

      // Along the reference ray of that surface point, the outer surface gives 0 and the midpoint 0.5.
      AxisPoint a = AxisReference(cone.inner, onInner);
      AxisPoint d{onInner.r - a.r, onInner.z - a.z};
      Real tOut = outer.Exit(a, d);
      AxisPoint onOuter{a.r + tOut * d.r, a.z + tOut * d.z};
      AxisPoint halfway{a.r + 0.5 * (1.0 + tOut) * d.r, a.z + 0.5 * (1.0 + tOut) * d.z};
      EXPECT_NEAR(ConeFalloffValue(cone.outer, cone.inner, onOuter), 0.0, 1e-6);
      EXPECT_NEAR(ConeFalloffValue(cone.outer, cone.inner, halfway), 0.5, 1e-6);
      // Unclamped: beyond the outer surface below 0, deep inside the inner body above 1.
      AxisPoint beyond{a.r + 1.5 * tOut * d.r, a.z + 1.5 * tOut * d.z};
      AxisPoint deep{a.r + 0.5 * d.r, a.z + 0.5 * d.z};
      EXPECT_LT(ConeFalloffValue(cone.outer, cone.inner, beyond), 0.0);
      EXPECT_GT(ConeFalloffValue(cone.outer, cone.inner, deep), 1.0);
    }
}

TEST(FalloffShape, SamplingUsesTheDistanceFromTheAxisAndAMinimumOfOneThousandth)
{
  Cone cone(kDefaultOuter, kDefaultInner);
  const Vector points[] = {Vector(0.3, 0.4, 0.1), Vector(-0.3, 0.4, 0.1), Vector(0.5, 0.0, 0.1), Vector(0, 0, 0.7)};
  const AxisPoint expected[] = {{0.5, 0.1}, {0.5, 0.1}, {0.5, 0.1}, {0.001, 0.7}};
  for (int i = 0; i < 4; ++i)
    EXPECT_DOUBLE_EQ(SampleConeFalloff(cone.outer, cone.inner, 0.0, TRUE, points[i]),
                     ConeFalloffValue(cone.outer, cone.inner, expected[i]));
}

TEST(FalloffShape, BlurAveragesFiveSamplesMirroredAcrossTheAxis)
{
  Cone cone(kDefaultOuter, kDefaultInner);
  struct Case
  {
    Vector p;
    Real blur;
    Bool clamp;
  };
  const Case cases[] = {{Vector(0.05, 0, 0.2), 0.2, TRUE},
                        {Vector(0.4, 0, -0.9), 0.2, TRUE},
                        {Vector(0.05, 0, 0.2), 0.2, FALSE},
                        {Vector(0.6, 0, 0.0), 0.1, FALSE}};
  for (const Case& c : cases)
  {
    Real r = c.p.x, z = c.p.z, b = c.blur;
    const AxisPoint at[5] = {{r, z + b}, {r + b, z}, {std::fabs(r - b), z}, {r, z - b}, {r, z}};
    Real sum = 0.0;
    for (const AxisPoint& q : at)
    {
      Real v = ConeFalloffValue(cone.outer, cone.inner, q);
      sum += c.clamp ? std::min(1.0, std::max(0.0, v)) : std::max(0.0, v);
    }
    EXPECT_NEAR(SampleConeFalloff(cone.outer, cone.inner, b, c.clamp, c.p), sum / 5.0, 1e-12);
  }
  // Below a millionth the blur is no blur.
  Vector p(0.3, 0, 0.2);
  EXPECT_DOUBLE_EQ(SampleConeFalloff(cone.outer, cone.inner, 9e-7, TRUE, p),
                   SampleConeFalloff(cone.outer, cone.inner, 0.0, TRUE, p));
}

TEST(FalloffShape, ABodyWithoutLengthActsAsASphereAroundItsEnd)
{
  FalloffShape s;
  Build(s, BodyParams{0.0, 0.0, 0.5, 0.25});
  ASSERT_NE(s.primary, nullptr);
  EXPECT_FALSE(s.primary->valid);
  EXPECT_EQ(s.profile0.count, 0);
  EXPECT_EQ(s.profile1.count, 0);
  // Rays from the sphere's centre leave it at its radius.
  for (const AxisPoint& d : Directions())
    EXPECT_NEAR(HitDistance(s, AxisPoint{0.0, 0.0}, d), 0.5, 1e-12);
  EXPECT_EQ(AxisReference(s, AxisPoint{0.3, 0.2}).z, 0.0);
}

TEST(FalloffShape, DegenerateRaysAndCoincidingBodiesGiveFiniteValuesInRange)
{
  // Points that are their own axis reference (on the axis beside the cone, or a cap's centre: what a blur
  // reaching the axis samples), and an inner body that coincides with the outer one.
  Cone cone(kDefaultOuter, kDefaultInner);
  Cone same(kDefaultOuter, kDefaultOuter);
  Cone sphere(BodyParams{0, 0, 0.5, 0.5}, BodyParams{0, 0, 0.5, 0.5});
  struct Case
  {
    const Cone* cone;
    AxisPoint q;
  };
  const Case cases[] = {{&cone, {0.0, 0.0}},
                        {&cone, {0.0, 0.1}},
                        {&cone, {0.0, cone.inner.profile0.centreZ}},
                        {&cone, {0.0, cone.inner.profile1.centreZ}},
                        {&same, {0.1, 0.0}},
                        {&same, {0.0, 0.0}},
                        {&same, {3.0, 0.0}},
                        {&same, {0.0, 1.2}},
                        {&sphere, {0.0, 0.0}},
                        {&sphere, {0.2, 0.1}}};
  for (const Case& c : cases)
  {
    if (c.cone == &cone)
    {
      ASSERT_TRUE(c.q.r == 0.0 && AxisReference(cone.inner, c.q).z == c.q.z);
    }
    Real v = ConeFalloffValue(c.cone->outer, c.cone->inner, c.q);
    EXPECT_TRUE(std::isfinite(v)) << c.q.r << "," << c.q.z;
    EXPECT_GE(v, 0.0) << c.q.r << "," << c.q.z;
    EXPECT_LE(v, 1.0) << c.q.r << "," << c.q.z;
  }
  // Inside both coinciding bodies counts as full weight, outside as none; the reference point is inside.
  EXPECT_EQ(ConeFalloffValue(same.outer, same.inner, AxisPoint{0.1, 0.0}), 1.0);
  EXPECT_EQ(ConeFalloffValue(same.outer, same.inner, AxisPoint{3.0, 0.0}), 0.0);
  EXPECT_EQ(ConeFalloffValue(cone.outer, cone.inner, AxisPoint{0.0, 0.0}), 1.0);
  // A blur of exactly the distance from the axis samples the axis itself.
  Real blurred = SampleConeFalloff(cone.outer, cone.inner, 0.2, FALSE, Vector(0.2, 0, 0));
  EXPECT_TRUE(std::isfinite(blurred));
}

TEST(FalloffShape, RebuildsOnlyWhenAParameterChanges)
{
  FalloffShape s;
  Build(s, kDefaultOuter);
  ULONG first = s.fingerprint;
  s.profile0.points[0].x = 42.0; // marks the built profile
  Build(s, kDefaultOuter);
  EXPECT_EQ(s.profile0.points[0].x, 42.0);
  EXPECT_EQ(s.fingerprint, first);
  Build(s, BodyParams{1.0, 1.0, 0.5, 0.3});
  EXPECT_NE(s.profile0.points[0].x, 42.0);
  EXPECT_NE(s.fingerprint, first);
}

TEST(FalloffShape, CommonTangentSolveAndItsFailures)
{
  // A rim inside the sphere has no common tangent: the solve does not converge and resets the angle.
  struct Case
  {
    Real R, r, h;
    bool ok;
    Real angleOnFailure;
  };
  const Case cases[] = {{0.5, 0.25, 2.0, true, 0},      {1.0, 1.0, 0.5, true, 0},     {0.5, 0.3, 0.6, true, 0},
                        {0.5, 0.001, 0.01, false, 0.0}, {0.5, 0.25, 0.0, false, 7.0}, {0.5, 0.25, -1.0, false, 7.0}};
  for (const Case& c : cases)
  {
    Real angle = 7.0;
    Bool ok = SolveCommonTangent(c.R, c.r, c.h, angle);
    EXPECT_EQ(ok != FALSE, c.ok) << c.R << " " << c.r << " " << c.h;
    if (c.ok)
      EXPECT_NEAR(c.h * std::sin(angle) + c.r * std::cos(angle), c.R, 1e-9);
    else
      EXPECT_EQ(angle, c.angleOnFailure);
  }
}

TEST(FalloffShape, DrawingTracesTheOutlineInFourHalfPlanes)
{
  FalloffShape s;
  Build(s, kDefaultOuter);
  BodyModel m = Model(kDefaultOuter);
  BaseDraw bd;
  Matrix scaled(Vector(1, 2, 3), Vector(2, 0, 0), Vector(0, 2, 0), Vector(0, 0, 2));
  DrawFalloffShape(s, &bd, scaled, Vector(1, 1, 0));
  LONG circles = 0, strips = 0, lines = 0;
  for (const auto& r : host::DrawAccess::GetDisplayList(bd))
  {
    EXPECT_EQ(r.color, Vector(1, 1, 0));
    switch (r.kind)
    {
      case host::draw::RecordKind::Circle: ++circles; break;
      case host::draw::RecordKind::LineStrip:
        ++strips;
        // Back in the shape's own space every strip point lies on the outline.
        for (const Vector& p : r.points)
        {
          Vector local = !scaled * (r.matrix * p);
          EXPECT_NEAR(m.Clearance(std::hypot(local.x, local.y), local.z), 0.0, 1e-6);
        }
        break;
      case host::draw::RecordKind::Line: ++lines; break;
      default: ADD_FAILURE();
    }
  }
  EXPECT_EQ(circles, 2);
  EXPECT_EQ(strips, 8);
  EXPECT_EQ(lines, 4);

  FalloffShape flat;
  Build(flat, BodyParams{0.0, 0.0, 0.5, 0.25});
  host::DrawAccess::ClearDisplayList(bd);
  DrawFalloffShape(flat, &bd, Matrix(), Vector(1, 0, 0));
  ASSERT_EQ(host::DrawAccess::GetDisplayList(bd).size(), 3u);
  for (const auto& r : host::DrawAccess::GetDisplayList(bd))
    EXPECT_NEAR(Len(r.shape.v1), 0.5, 1e-12);
}
