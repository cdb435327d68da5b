// A spline's line object: exact for linear and Bezier splines, intermediate points by mode, segments kept.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "api.h"
#include "host_nodes.h"

namespace
{
// Deleter for the line objects that GetLineObject hands back, so each test frees them even when an
// ASSERT returns early.
struct LineFree
{
  void operator()(LineObject* l) const
  {
    // Copied into a BaseObject* variable so that Free is given a pointer of its own parameter
    // type; the unique_ptr's stored pointer is left as it is.
    BaseObject* op = l;
    BaseObject::Free(op);
  }
};
typedef std::unique_ptr<LineObject, LineFree> LinePtr;
struct SplineFree
{
  void operator()(SplineObject* s) const
  {
    BaseObject* op = s;
    BaseObject::Free(op);
  }
};
typedef std::unique_ptr<SplineObject, SplineFree> SplinePtr;

// Builds a spline from points and segment records, stores the interpolation mode, the sub count
// (default 8) and the angle (default 5 degrees), then sends MSG_UPDATE so the spline takes in the
// new data.
SplinePtr MakeSpline(LONG type, const std::vector<Vector>& points, const std::vector<Segment>& segments, LONG mode,
                     LONG sub = 8, Real angle = Rad(5.0))
{
  SplinePtr sp(SplineObject::Alloc((LONG)points.size(), type));
  // ResizeObject also sets the segment count, so an empty segment list leaves the spline with no
  // segment records at all, the case tested after the loop below.
  sp->ResizeObject((LONG)points.size(), (LONG)segments.size());
  for (size_t i = 0; i < points.size(); ++i)
    sp->GetPointW()[i] = points[i];
  for (size_t i = 0; i < segments.size(); ++i)
    sp->GetSegmentW()[i] = segments[i];
  BaseContainer* bc = sp->GetDataInstance();
  bc->SetLong(SPLINEOBJECT_INTERPOLATION, mode);
  bc->SetLong(SPLINEOBJECT_SUB, sub);
  bc->SetReal(SPLINEOBJECT_ANGLE, angle);
  // The cache test further down relies on this message: a point write that is followed by
  // MSG_UPDATE is what makes the line cache get rebuilt.
  sp->Message(MSG_UPDATE);
  return sp;
}

// De Casteljau: an independent evaluation of a cubic Bezier.
Vector Casteljau(Vector a, Vector b, Vector c, Vector d, Real t)
{
  // mix(x, y) moves from x towards y by the fraction t. Three rounds of mixing reduce the four
  // control points to one point on the curve; for example, with t = 0.5 and a flat span from 0 to
  // 3, the result is 1.5.
  auto mix = [t](const Vector& x, const Vector& y) { return x + (y - x) * t; };
  Vector ab = mix(a, b), bc = mix(b, c), cd = mix(c, d);
  return mix(mix(ab, bc), mix(bc, cd));
}

// The quarter circles of a Bezier circle of radius 100 (4 points, closed).
SplinePtr BezierCircle(LONG mode, LONG sub = 8, Real angle = Rad(5.0))
{
  // Every handle of the circle is k long and lies along the circle's tangent at its point.
  const Real k = 100.0 * 0.5522847498;
  SplinePtr sp =
    MakeSpline(SPLINETYPE_BEZIER, {Vector(100, 0, 0), Vector(0, 100, 0), Vector(-100, 0, 0), Vector(0, -100, 0)},
               {{4, TRUE}}, mode, sub, angle);
  // The tangents can only be written once MakeSpline has created the points. Each point's left and
  // right handles are opposite, so the curve passes smoothly through it, and a second MSG_UPDATE
  // follows. For example, span 0 runs (100,0,0), (100,k,0), (k,100,0), (0,100,0).
  Tangent* t = sp->GetTangentW();
  t[0].vl = Vector(0, -k, 0), t[0].vr = Vector(0, k, 0);
  t[1].vl = Vector(k, 0, 0), t[1].vr = Vector(-k, 0, 0);
  t[2].vl = Vector(0, k, 0), t[2].vr = Vector(0, -k, 0);
  t[3].vl = Vector(-k, 0, 0), t[3].vr = Vector(k, 0, 0);
  sp->Message(MSG_UPDATE);
  return sp;
}
} // namespace

// MakeSpline never sets tangents, so the Bezier run below has zero handles on every span.
TEST(SplineLine, LinearSplinesKeepTheirPointsAndSegments)
{
  // Bezier spans whose handles are zero are straight too: a line object merged back into a Bezier spline (as nested
  // spline connectors do) keeps its points instead of gaining intermediate ones at every level.
  std::vector<Vector> pts = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(4, 0, 0), Vector(5, 0, 0)};
  for (LONG type : {SPLINETYPE_LINEAR, SPLINETYPE_BEZIER})
    for (LONG mode :
         {SPLINEOBJECT_INTERPOLATION_NONE, SPLINEOBJECT_INTERPOLATION_NATURAL, SPLINEOBJECT_INTERPOLATION_ADAPTIVE})
    {
      SCOPED_TRACE(type);
      // The two records, 3 closed and 2 open, cover all 5 points.
      SplinePtr sp = MakeSpline(type, pts, {{3, TRUE}, {2, FALSE}}, mode);
      LinePtr line(sp->GetLineObject(nullptr, 1.0));
      ASSERT_NE(line, nullptr);
      ASSERT_EQ(line->GetPointCount(), 5) << mode;
      for (LONG i = 0; i < 5; ++i)
        EXPECT_EQ(line->GetPointR()[i], pts[(size_t)i]);
      ASSERT_EQ(line->GetSegmentCount(), 2);
      EXPECT_EQ(line->GetSegmentR()[0].cnt, 3);
      EXPECT_TRUE(line->GetSegmentR()[0].closed);
      EXPECT_FALSE(line->GetSegmentR()[1].closed);
    }
  // Without segment records: one segment, closed by the spline's closed flag.
  SplinePtr sp = MakeSpline(SPLINETYPE_LINEAR, pts, {}, SPLINEOBJECT_INTERPOLATION_NONE);
  // The closed flag is set without a further MSG_UPDATE, so the expectation below needs
  // GetLineObject to read the flag at the moment it builds the line.
  sp->GetDataInstance()->SetBool(SPLINEOBJECT_CLOSED, TRUE);
  LinePtr line(sp->GetLineObject(nullptr, 1.0));
  ASSERT_EQ(line->GetSegmentCount(), 1);
  EXPECT_EQ(line->GetSegmentR()[0].cnt, 5);
  EXPECT_TRUE(line->GetSegmentR()[0].closed);
}

TEST(SplineLine, BezierPointsLieOnTheCurveAndClosedSegmentsWrap)
{
  const Real k = 100.0 * 0.5522847498;
  struct Case
  {
    LONG mode;
    LONG expected; // points of the closed circle's line
  };
  // With sub 3, natural mode splits every span at t = 1/4, 2/4 and 3/4. That gives 4 points per
  // span (the start point plus 3 new ones), and 4 spans give 16 points, because the closed circle
  // also splits its wrapping span.
  for (const Case& c : {Case{SPLINEOBJECT_INTERPOLATION_NONE, 4}, Case{SPLINEOBJECT_INTERPOLATION_NATURAL, 4 * 4}})
  {
    SplinePtr sp = BezierCircle(c.mode, 3);
    LinePtr line(sp->GetLineObject(nullptr, 1.0));
    ASSERT_EQ(line->GetPointCount(), c.expected);
    EXPECT_TRUE(line->GetSegmentR()[0].closed);
    if (c.mode == SPLINEOBJECT_INTERPOLATION_NATURAL)
    {
      // The last span runs from point 3 back to point 0 (wrapped).
      Vector expect = Casteljau(Vector(0, -100, 0), Vector(k, -100, 0), Vector(100, -k, 0), Vector(100, 0, 0), 0.75);
      // Span i fills indices 4i to 4i+3, so index 15 is the third intermediate point of the last
      // span (t = 0.75) and index 1 is the first of span 0 (t = 0.25).
      EXPECT_LT(Len(line->GetPointR()[15] - expect), 1e-9);
      expect = Casteljau(Vector(100, 0, 0), Vector(100, k, 0), Vector(k, 100, 0), Vector(0, 100, 0), 0.25);
      EXPECT_LT(Len(line->GetPointR()[1] - expect), 1e-9);
    }
  }
}

TEST(SplineLine, OnlyTheBezierSpansWithAHandleGainIntermediatePoints)
{
  // Three spans; only the middle one has a handle (its end's left one), so only it is split.
  for (LONG mode : {SPLINEOBJECT_INTERPOLATION_NATURAL, SPLINEOBJECT_INTERPOLATION_ADAPTIVE})
  {
    SplinePtr sp =
      MakeSpline(SPLINETYPE_BEZIER, {Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0)}, {}, mode, 3);
    // Written after MakeSpline's update with no further MSG_UPDATE, so the line must pick up the
    // handle when it is built. The handle lifts only the span from point 1 to point 2.
    sp->GetTangentW()[2].vl = Vector(0, 1, 0);
    LinePtr line(sp->GetLineObject(nullptr, 1.0));
    ASSERT_NE(line, nullptr);
    const Vector* p = line->GetPointR();
    LONG n = line->GetPointCount();
    ASSERT_GT(n, 4) << mode;
    EXPECT_EQ(p[0], Vector(0, 0, 0));
    EXPECT_EQ(p[1], Vector(1, 0, 0)) << "the first span adds nothing";
    // Since the last span adds no points, n-2 is still point 2, and every index from 2 to n-3 is
    // an intermediate point of the middle span.
    EXPECT_EQ(p[n - 2], Vector(2, 0, 0)) << "nor does the last";
    EXPECT_EQ(p[n - 1], Vector(3, 0, 0));
    for (LONG i = 2; i < n - 2; ++i)
      EXPECT_GT(p[i].y, 0.0) << "the middle span bends towards its handle";
  }
}

TEST(SplineLine, AdaptivePointsTurnByAtMostTheAngleAndUniformPointsAreEvenlySpaced)
{
  SplinePtr sp = BezierCircle(SPLINEOBJECT_INTERPOLATION_ADAPTIVE, 8, Rad(10.0));
  LinePtr line(sp->GetLineObject(nullptr, 1.0));
  LONG n = line->GetPointCount();
  // No turn may exceed 10 degrees and a full circle turns 360, so the closed line needs at least
  // 36 points.
  ASSERT_GT(n, 36 - 1);
  const Vector* p = line->GetPointR();
  for (LONG i = 0; i < n; ++i)
  {
    Vector d1 = p[(i + 1) % n] - p[i], d2 = p[(i + 2) % n] - p[(i + 1) % n];
    // The cosine is clamped to [-1, 1] so that rounding cannot push it outside acos's domain and
    // give NaN. The indices wrap modulo n because the segment is closed.
    Real turn = std::acos(std::max(-1.0, std::min(1.0, (d1 * d2) / (Len(d1) * Len(d2)))));
    EXPECT_LE(turn, Rad(10.0) + 1e-9) << i;
    EXPECT_NEAR(Len(p[i]), 100.0, 0.1) << "on the circle";
  }

  sp = BezierCircle(SPLINEOBJECT_INTERPOLATION_UNIFORM, 4);
  line.reset(sp->GetLineObject(nullptr, 1.0));
  // Uniform mode with sub 4 gives each of the 4 spans its start point plus 4 more, 20 in all,
  // spaced so that every chord matches the first within 0.05.
  ASSERT_EQ(line->GetPointCount(), 4 * 5);
  p = line->GetPointR();
  for (LONG i = 0; i < 20; ++i)
    EXPECT_NEAR(Len(p[(i + 1) % 20] - p[i]), Len(p[1] - p[0]), 0.05) << i;
}

TEST(SplineLine, TheLineCacheIsRebuiltOnlyWhenTheSplineChanges)
{
  SplinePtr sp = MakeSpline(SPLINETYPE_LINEAR, {Vector(), Vector(1, 0, 0)}, {}, SPLINEOBJECT_INTERPOLATION_NONE);
  // The cache is not built by the spline's own MSG_UPDATE, only by UpdateLineCache.
  EXPECT_EQ(sp->GetLineCache(), nullptr);
  ASSERT_TRUE(host::ObjectAccess::UpdateLineCache(sp.get()));
  LineObject* first = sp->GetLineCache();
  LONG cacheDirty = sp->GetDirty(DIRTYFLAGS_CACHE);
  ASSERT_TRUE(host::ObjectAccess::UpdateLineCache(sp.get()));
  // An update with no change keeps both the same cache object and the same cache dirty count.
  EXPECT_EQ(sp->GetLineCache(), first);
  EXPECT_EQ(sp->GetDirty(DIRTYFLAGS_CACHE), cacheDirty);
  sp->GetPointW()[1] = Vector(2, 0, 0);
  sp->Message(MSG_UPDATE);
  ASSERT_TRUE(host::ObjectAccess::UpdateLineCache(sp.get()));
  EXPECT_EQ(sp->GetLineCache()->GetPointR()[1], Vector(2, 0, 0));
  EXPECT_GT(sp->GetDirty(DIRTYFLAGS_CACHE), cacheDirty);
}

TEST(SplineLine, SegmentRecordsPastThePointsAreCut)
{
  SplinePtr sp = MakeSpline(SPLINETYPE_LINEAR, {Vector(), Vector(1, 0, 0), Vector(2, 0, 0)}, {{2, FALSE}, {1, FALSE}},
                            SPLINEOBJECT_INTERPOLATION_NONE);
  // The second record now claims 50 points although only 1 is left after the first record's 2; the
  // line cuts it to 3 - 2 = 1.
  sp->GetSegmentW()[1].cnt = 50;
  LinePtr line(sp->GetLineObject(nullptr, 1.0));
  ASSERT_EQ(line->GetPointCount(), 3);
  EXPECT_EQ(line->GetSegmentR()[1].cnt, 1);
}
