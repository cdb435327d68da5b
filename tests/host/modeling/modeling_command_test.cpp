// The soft-tangents modelling command: hand-computed tangents, a Bezier spline that then follows the host's cubic
// spline through the same points, only selected points and only splines with tangents.
#include <gtest/gtest.h>

#include <vector>

#include "api.h"

namespace
{
// Writes the points and segment records, stores the type in the object's container and sends
// MSG_UPDATE so the object takes the new data; with no segments given, ResizeObject gets a segment
// count of 0.
SplineObject* MakeSpline(const std::vector<Vector>& points, LONG type, const std::vector<Segment>& segments = {})
{
  SplineObject* spline = SplineObject::Alloc(0, type);
  EXPECT_TRUE(spline->ResizeObject((LONG)points.size(), (LONG)segments.size()));
  for (size_t i = 0; i < points.size(); ++i)
    spline->GetPointW()[i] = points[i];
  for (size_t i = 0; i < segments.size(); ++i)
    spline->GetSegmentW()[i] = segments[i];
  spline->GetDataInstance()->SetLong(SPLINEOBJECT_TYPE, type);
  spline->Message(MSG_UPDATE);
  return spline;
}

// Point-selection mode makes the command act on the selected points; the result tells whether the
// command succeeded.
Bool SoftenSelected(SplineObject* spline)
{
  ModelingCommandData data;
  data.op = spline;
  data.mode = MODELINGCOMMANDMODE_POINTSELECTION;
  return SendModelingCommand(MCOMMAND_SPLINE_SOFTTANGENTS, data);
}

// BaseObject::Free is called here on a BaseObject* variable, so the spline is passed through one.
void Free(SplineObject* spline)
{
  BaseObject* op = spline;
  BaseObject::Free(op);
}
} // namespace

TEST(SoftTangents, HandComputedOpenAndClosedSegments)
{
  const std::vector<Vector> p = {Vector(0, 0, 0), Vector(3, 0, 0), Vector(3, 6, 0)};
  struct Case
  {
    bool closed;
    Vector right[3];
  };
  // With p0 = (0,0,0), p1 = (3,0,0) and p2 = (3,6,0), an inner point gets (next - previous) / 6,
  // so p1 gets (3,6,0) / 6 = (0.5,1,0); open ends get a third of their edge, (p1 - p0) / 3 =
  // (1,0,0) and (p2 - p1) / 3 = (0,2,0); when closed the ends wrap, giving (p1 - p2) / 6 =
  // (0,-1,0) and (p0 - p1) / 6 = (-0.5,0,0).
  const Case cases[] = {
    {false, {Vector(1, 0, 0), Vector(0.5, 1, 0), Vector(0, 2, 0)}},
    {true, {Vector(0, -1, 0), Vector(0.5, 1, 0), Vector(-0.5, 0, 0)}},
  };
  for (const Case& c : cases)
  {
    SplineObject* spline = MakeSpline(p, SPLINETYPE_BEZIER);
    spline->GetDataInstance()->SetBool(SPLINEOBJECT_CLOSED, c.closed);
    // Selects points 0 to 2 inclusive.
    spline->GetPointS()->SelectAll(0, 2);
    ASSERT_TRUE(SoftenSelected(spline));
    for (LONG i = 0; i < 3; ++i)
    {
      EXPECT_EQ(spline->GetTangentR()[i].vr, c.right[i]) << i << (c.closed ? " closed" : " open");
      // Left tangents mirror the right ones.
      EXPECT_EQ(spline->GetTangentR()[i].vl, -c.right[i]) << i;
    }
    Free(spline);
  }
}

TEST(SoftTangents, ABezierSplineThenFollowsTheCubicSplineThroughItsPoints)
{
  const std::vector<Vector> p = {Vector(0, 0, 0),   Vector(100, 40, 0), Vector(180, -20, 30), Vector(260, 90, -10),
                                 Vector(300, 0, 0), Vector(0, 200, 0),  Vector(50, 260, 20),  Vector(-40, 300, 0)};
  // An open segment of five points and a closed one of three cover all eight points.
  const std::vector<Segment> segments = {{5, FALSE}, {3, TRUE}};
  SplineObject* cubic = MakeSpline(p, SPLINETYPE_CUBIC, segments);
  SplineObject* bezier = MakeSpline(p, SPLINETYPE_BEZIER, segments);
  for (SplineObject* s : {cubic, bezier})
  {
    // Both splines must share interpolation and subdivision so their line objects sample the same
    // places.
    s->GetDataInstance()->SetLong(SPLINEOBJECT_INTERPOLATION, SPLINEOBJECT_INTERPOLATION_NATURAL);
    s->GetDataInstance()->SetLong(SPLINEOBJECT_SUB, 6);
  }
  bezier->GetPointS()->SelectAll(0, 7);
  ASSERT_TRUE(SoftenSelected(bezier));
  LineObject* a = cubic->GetLineObject(nullptr, 1.0);
  LineObject* b = bezier->GetLineObject(nullptr, 1.0);
  ASSERT_EQ(a->GetPointCount(), b->GetPointCount());
  // Requires more than the eight control points, so curve points between them are compared too.
  ASSERT_GT(a->GetPointCount(), 8);
  for (LONG i = 0; i < a->GetPointCount(); ++i)
  {
    EXPECT_NEAR(a->GetPointR()[i].x, b->GetPointR()[i].x, 1e-9) << i;
    EXPECT_NEAR(a->GetPointR()[i].y, b->GetPointR()[i].y, 1e-9) << i;
    EXPECT_NEAR(a->GetPointR()[i].z, b->GetPointR()[i].z, 1e-9) << i;
  }
  // The line objects returned by GetLineObject are freed by the test.
  for (LineObject* line : {a, b})
  {
    BaseObject* op = line;
    BaseObject::Free(op);
  }
  Free(cubic);
  Free(bezier);
}

TEST(SoftTangents, OnlySelectedPointsInsideSegmentsChangeAndOtherObjectsAreRefused)
{
  const std::vector<Vector> p = {Vector(0, 0, 0), Vector(10, 0, 0), Vector(20, 5, 0), Vector(30, 0, 0),
                                 Vector(40, 0, 0)};
  // The records cover four of the five points.
  SplineObject* spline = MakeSpline(p, SPLINETYPE_BEZIER, {{4, FALSE}});
  // Marker tangents on every point reveal which ones the command rewrote.
  const Tangent marker{Vector(7, 7, 7), Vector(-7, -7, -7)};
  for (LONG i = 0; i < 5; ++i)
    spline->GetTangentW()[i] = marker;
  spline->GetPointS()->SelectAll(1, 2);
  // Points 1, 2 and 4 are selected; point 4 lies outside the only segment, which covers four
  // points, so only 1 and 2 change.
  spline->GetPointS()->Select(4);
  LONG dirty = spline->GetDirty(DIRTYFLAGS_DATA);
  ASSERT_TRUE(SoftenSelected(spline));
  // The data dirty count must rise after a change.
  EXPECT_GT(spline->GetDirty(DIRTYFLAGS_DATA), dirty);
  const bool changed[5] = {false, true, true, false, false};
  for (LONG i = 0; i < 5; ++i)
    EXPECT_EQ(spline->GetTangentR()[i].vr == marker.vr, !changed[i]) << i;

  // Another command or mode, no object, a polygon object, a spline without tangents: refused, nothing changes.
  ModelingCommandData data;
  data.op = spline;
  // Uses a command id other than MCOMMAND_SPLINE_SOFTTANGENTS.
  EXPECT_FALSE(SendModelingCommand(100, data));
  data.mode = 0;
  EXPECT_FALSE(SendModelingCommand(MCOMMAND_SPLINE_SOFTTANGENTS, data));
  data.mode = MODELINGCOMMANDMODE_POINTSELECTION;
  data.op = nullptr;
  EXPECT_FALSE(SendModelingCommand(MCOMMAND_SPLINE_SOFTTANGENTS, data));
  PolygonObject* poly = PolygonObject::Alloc(3, 1);
  data.op = poly;
  EXPECT_FALSE(SendModelingCommand(MCOMMAND_SPLINE_SOFTTANGENTS, data));
  SplineObject* linear = MakeSpline(p, SPLINETYPE_LINEAR);
  linear->GetPointS()->SelectAll(0, 4);
  // A linear spline holds no tangents, so the command fails even with every point selected.
  EXPECT_EQ(linear->GetTangentCount(), 0);
  EXPECT_FALSE(SoftenSelected(linear));
  BaseObject* op = poly;
  BaseObject::Free(op);
  Free(linear);
  Free(spline);
}
