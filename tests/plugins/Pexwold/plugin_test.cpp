// The Pexwold plug-in library through plugin_main: the merged spline's points, segments and tangents for spline and
// line children at any depth, disabled children, each mode's settings, lines mode against spline mode, the cache
// kept until a child changes, and memory running out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api.h"
#include "api_evaluation.h"
#include "host_loader.h"
#include "host_memory.h"
#include "host_evaluation.h"
#include "host_document.h"

namespace
{
const LONG kConnector = 1015653;
const LONG kModeLines = 10002, kModeSplines = 10001;

struct LoadedPexwold
{
  host::plugins::Loader loader;
  BaseDocument* doc = nullptr;
  LoadedPexwold()
  {
    loader.StartLibraries({std::string(PLUGHOST_PLUGIN_DIR) + "/Pexwold/Pexwold.so"});
    doc = BaseDocument::Alloc();
    host::document::SetActiveDocument(doc);
  }
  ~LoadedPexwold()
  {
    host::document::SetActiveDocument(nullptr);
    BaseDocument::Free(doc);
    loader.End();
  }
  // Inserts op as the last child of parent (of the document without one).
  template <class T>
  T* Add(T* op, const char* name, BaseObject* parent = nullptr, const Matrix& ml = Matrix())
  {
    op->SetName(String(name));
    op->SetMl(ml);
    BaseObject* last = parent ? parent->GetDownLast() : doc->GetFirstObject();
    while (!parent && last && last->GetNext())
      last = last->GetNext();
    doc->InsertObject(op, parent, last);
    return op;
  }
  BaseObject* Connector(LONG mode)
  {
    BaseObject* gen = Add(BaseObject::Alloc(kConnector), "Connector", nullptr,
                          Matrix(Vector(7, -3, 2), Vector(0, 0, 2), Vector(0, 1, 0), Vector(-1, 0, 0)));
    gen->GetDataInstance()->SetLong(10000, mode);
    return gen;
  }
  SplineObject* Output(BaseObject* gen)
  {
    EXPECT_TRUE(host::Evaluate(doc));
    BaseObject* cache = gen->GetCache();
    EXPECT_TRUE(cache && cache->IsInstanceOf(Ospline));
    return static_cast<SplineObject*>(cache);
  }
};

struct SplineSpec
{
  std::vector<Vector> points;
  LONG type;
  std::vector<Segment> segments;
  std::vector<Tangent> tangents;
};

SplineObject* MakeSpline(const SplineSpec& s)
{
  SplineObject* spline = SplineObject::Alloc(0, s.type);
  EXPECT_TRUE(spline->ResizeObject((LONG)s.points.size(), (LONG)s.segments.size()));
  for (size_t i = 0; i < s.points.size(); ++i)
    spline->GetPointW()[i] = s.points[i];
  for (size_t i = 0; i < s.segments.size(); ++i)
    spline->GetSegmentW()[i] = s.segments[i];
  for (size_t i = 0; i < s.tangents.size(); ++i)
    spline->GetTangentW()[i] = s.tangents[i];
  spline->GetDataInstance()->SetLong(SPLINEOBJECT_TYPE, s.type);
  spline->Message(MSG_UPDATE);
  return spline;
}

// Where a point of op lands in the connector's space, from the global matrices of the scene itself.
Vector InConnector(BaseObject* gen, BaseObject* op, const Vector& p)
{
  return !gen->GetMg() * (op->GetMg() * p);
}
Vector TurnedInConnector(BaseObject* gen, BaseObject* op, const Vector& v)
{
  return (v ^ op->GetMg()) ^ !gen->GetMg();
}

void ExpectNear(const Vector& a, const Vector& b, const std::string& what)
{
  EXPECT_NEAR(a.x, b.x, 1e-9) << what;
  EXPECT_NEAR(a.y, b.y, 1e-9) << what;
  EXPECT_NEAR(a.z, b.z, 1e-9) << what;
}

std::vector<std::pair<LONG, bool>> Segments(const SplineObject* s)
{
  std::vector<std::pair<LONG, bool>> out;
  for (LONG i = 0; i < s->GetSegmentCount(); ++i)
    out.push_back({s->GetSegmentR()[i].cnt, s->GetSegmentR()[i].closed != FALSE});
  return out;
}

const Matrix kTurnedZ(Vector(40, 10, -5), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1)); // 90° about Z
} // namespace

TEST(PexwoldSplines, PointsSegmentsAndTangentsOfSplinesAtAnyDepth)
{
  LoadedPexwold plugin;
  BaseObject* gen = plugin.Connector(kModeSplines);
  // A: Bezier, 4 points, one closed record, turned 90° about Z; B: linear, 3 points, one open record; under A a
  // null holding C: Bezier, 5 points, no records, closed by its parameter; then D: three records.
  SplineObject* a = plugin.Add(MakeSpline({{Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 10, 0), Vector(0, 10, 0)},
                                           SPLINETYPE_BEZIER,
                                           {{4, TRUE}},
                                           {{Vector(-1, 0, 0), Vector(2, 0, 0)},
                                            {Vector(0, -1, 0), Vector(0, 3, 0)},
                                            {Vector(1, 0, 0), Vector(-4, 0, 0)},
                                            {Vector(0, 1, 0), Vector(0, -5, 1)}}}),
                               "A", gen, kTurnedZ);
  SplineObject* b =
    plugin.Add(MakeSpline({{Vector(1, 2, 3), Vector(4, 5, 6), Vector(7, 8, 9)}, SPLINETYPE_LINEAR, {{3, FALSE}}, {}}),
               "B", gen, Matrix(Vector(0, 0, 100), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
  BaseObject* holder = plugin.Add(BaseObject::Alloc(Onull), "Holder", a,
                                  Matrix(Vector(5, 5, 5), Vector(2, 0, 0), Vector(0, 2, 0), Vector(0, 0, 2)));
  SplineSpec cSpec{{Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 1, 0), Vector(3, 0, 0), Vector(4, 0, 1)},
                   SPLINETYPE_BEZIER,
                   {},
                   {{Vector(0, 0, -1), Vector(0, 0, 1)}, {}, {Vector(-1, 0, 0), Vector(1, 0, 0)}, {}, {}}};
  SplineObject* c = plugin.Add(MakeSpline(cSpec), "C", holder);
  c->GetDataInstance()->SetBool(SPLINEOBJECT_CLOSED, TRUE);
  SplineObject* d = plugin.Add(
    MakeSpline({{Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(3, 0, 0), Vector(4, 0, 0), Vector(5, 0, 0)},
                SPLINETYPE_LINEAR,
                {{2, FALSE}, {3, TRUE}, {1, FALSE}},
                {}}),
    "D", gen);

  SplineObject* out = plugin.Output(gen);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->GetPointCount(), 4 + 5 + 3 + 6);
  // Depth first: A, then C below A, then B, then D.
  EXPECT_EQ(Segments(out),
            (std::vector<std::pair<LONG, bool>>{{4, true}, {5, true}, {3, false}, {2, false}, {3, true}, {1, false}}));
  std::vector<std::pair<SplineObject*, LONG>> order = {{a, 0}, {c, 4}, {b, 9}, {d, 12}};
  for (auto& [child, first] : order)
    for (LONG i = 0; i < child->GetPointCount(); ++i)
      ExpectNear(out->GetPointR()[first + i], InConnector(gen, child, child->GetPointR()[i]),
                 child->GetName().Std() + " point " + std::to_string(i));
  // Bezier tangents turn with their spline (A's by 90° about Z) and are never moved; linear ones are zero.
  ASSERT_EQ(out->GetTangentCount(), out->GetPointCount());
  for (auto& [child, first] : order)
    for (LONG i = 0; i < child->GetPointCount(); ++i)
    {
      const Tangent& t = out->GetTangentR()[first + i];
      Tangent want;
      if (child->GetTangentCount() > 0)
        want = Tangent{TurnedInConnector(gen, child, child->GetTangentR()[i].vl),
                       TurnedInConnector(gen, child, child->GetTangentR()[i].vr)};
      std::string what = child->GetName().Std() + " tangent " + std::to_string(i);
      ExpectNear(t.vl, want.vl, what);
      ExpectNear(t.vr, want.vr, what);
    }
  ExpectNear(out->GetTangentR()[0].vr, Vector(0, 2, 0), "A's first right tangent, turned by hand");
  // The output is named and set up like the connector.
  EXPECT_EQ(out->GetName(), gen->GetName());
  EXPECT_EQ(out->GetDataInstance()->GetLong(1000), 4);
  EXPECT_EQ(out->GetDataInstance()->GetLong(1001), 3);
  EXPECT_EQ(out->GetDataInstance()->GetLong(1003), 8);
}

TEST(PexwoldSplines, DisabledSplinesAreLeftOutButTheirChildrenCount)
{
  LoadedPexwold plugin;
  BaseObject* gen = plugin.Connector(kModeSplines);
  const Matrix lift(Vector(0, 50, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
  SplineObject* off = plugin.Add(
    MakeSpline({{Vector(1, 1, 1), Vector(2, 2, 2), Vector(3, 3, 3)}, SPLINETYPE_LINEAR, {}, {}}), "Off", gen, lift);
  off->SetDeformMode(FALSE);
  SplineObject* inner =
    plugin.Add(MakeSpline({{Vector(0, 0, 0), Vector(5, 0, 0)}, SPLINETYPE_LINEAR, {}, {}}), "Inner", off, kTurnedZ);
  SplineObject* out = plugin.Output(gen);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->GetPointCount(), 2);
  EXPECT_EQ(Segments(out), (std::vector<std::pair<LONG, bool>>{{2, false}}));
  for (LONG i = 0; i < 2; ++i)
    ExpectNear(out->GetPointR()[i], InConnector(gen, inner, inner->GetPointR()[i]), "inner point");
  // A connector whose only splines are disabled gives an empty spline.
  inner->SetDeformMode(FALSE);
  out = plugin.Output(gen);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetPointCount(), 0);
  EXPECT_EQ(out->GetSegmentCount(), 0);
}

TEST(PexwoldSplines, CurvedSplinesWithoutTangentsGetSmoothOnesOnlyForTheirPoints)
{
  LoadedPexwold plugin;
  BaseObject* gen = plugin.Connector(kModeSplines);
  const Tangent given{Vector(0, -3, 0), Vector(0, 3, 0)};
  SplineObject* bez = plugin.Add(
    MakeSpline({{Vector(0, 0, 0), Vector(10, 0, 0), Vector(20, 0, 0)}, SPLINETYPE_BEZIER, {}, {given, given, given}}),
    "Bezier", gen);
  // A cubic spline of four points (two segments' worth in one open record) after the Bezier one, and last.
  SplineObject* cubic = plugin.Add(
    MakeSpline({{Vector(0, 0, 0), Vector(3, 0, 0), Vector(3, 6, 0), Vector(9, 6, 0)}, SPLINETYPE_CUBIC, {}, {}}),
    "Cubic", gen);
  SplineObject* out = plugin.Output(gen);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->GetPointCount(), 7);
  for (LONG i = 0; i < 3; ++i)
    ExpectNear(out->GetTangentR()[i].vr, TurnedInConnector(gen, bez, given.vr), "the Bezier spline's own tangent");
  // Catmull-Rom through the cubic's points, a third of the tangent as each handle, one-sided at the open ends.
  const Vector p[4] = {cubic->GetPointR()[0], cubic->GetPointR()[1], cubic->GetPointR()[2], cubic->GetPointR()[3]};
  const Vector m[4] = {p[1] - p[0], (p[2] - p[0]) * 0.5, (p[3] - p[1]) * 0.5, p[3] - p[2]};
  for (LONG i = 0; i < 4; ++i)
  {
    ExpectNear(out->GetTangentR()[3 + i].vr, TurnedInConnector(gen, cubic, m[i] / 3.0),
               "cubic right " + std::to_string(i));
    ExpectNear(out->GetTangentR()[3 + i].vl, -TurnedInConnector(gen, cubic, m[i] / 3.0),
               "cubic left " + std::to_string(i));
  }
  EXPECT_EQ(out->GetPointS()->GetCount(), 0);

  // With a linear output every tangent is zero.
  gen->GetDataInstance()->SetLong(1000, SPLINETYPE_LINEAR);
  out = plugin.Output(gen);
  ASSERT_NE(out, nullptr);
  for (LONG i = 0; i < out->GetPointCount(); ++i)
  {
    ExpectNear(out->GetTangentR()[i].vl, Vector(), "linear output");
    ExpectNear(out->GetTangentR()[i].vr, Vector(), "linear output");
  }
}

TEST(PexwoldLines, LineObjectsAndSplinesAsLinesMakeALinearSpline)
{
  LoadedPexwold plugin;
  BaseObject* gen = plugin.Connector(kModeLines);
  gen->GetDataInstance()->SetLong(1000, SPLINETYPE_BEZIER);
  gen->GetDataInstance()->SetLong(1001, SPLINEOBJECT_INTERPOLATION_ADAPTIVE);
  gen->GetDataInstance()->SetBool(1002, TRUE);
  gen->GetDataInstance()->SetLong(820, 77);
  // A Bezier spline (5 points, no records, closed) and a line object without records under it.
  SplineObject* curve =
    plugin.Add(MakeSpline({{Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 10, 0), Vector(0, 10, 0), Vector(-5, 5, 0)},
                           SPLINETYPE_BEZIER,
                           {},
                           {{}, {Vector(0, -4, 0), Vector(0, 4, 0)}, {}, {}, {}}}),
               "Curve", gen, kTurnedZ);
  curve->GetDataInstance()->SetBool(SPLINEOBJECT_CLOSED, TRUE);
  LineObject* line = plugin.Add(LineObject::Alloc(3, 0), "Line", curve);
  line->GetPointW()[1] = Vector(1, 2, 3);
  line->GetPointW()[2] = Vector(4, 0, 0);
  line->Message(MSG_UPDATE);

  SplineObject* out = plugin.Output(gen);
  ASSERT_NE(out, nullptr);
  const LineObject* curveLine = curve->GetLineCache();
  ASSERT_NE(curveLine, nullptr);
  LONG n = curveLine->GetPointCount();
  ASSERT_GT(n, 5);
  ASSERT_EQ(out->GetPointCount(), n + 3);
  EXPECT_EQ(Segments(out), (std::vector<std::pair<LONG, bool>>{{n, true}, {3, false}}));
  for (LONG i = 0; i < n; ++i)
    ExpectNear(out->GetPointR()[i], InConnector(gen, curve, curveLine->GetPointR()[i]), "curve line point");
  for (LONG i = 0; i < 3; ++i)
    ExpectNear(out->GetPointR()[n + i], InConnector(gen, line, line->GetPointR()[i]), "line point");
  // Linear without intermediate points, whatever the connector holds; the closed flag and 820 are passed on.
  const BaseContainer* bc = out->GetDataInstance();
  EXPECT_EQ(bc->GetLong(1000), 0);
  EXPECT_EQ(bc->GetLong(1001), 0);
  EXPECT_TRUE(bc->GetBool(1002));
  EXPECT_EQ(bc->GetLong(820), 77);
  for (LONG i = 0; i < out->GetTangentCount(); ++i)
    ExpectNear(out->GetTangentR()[i].vr, Vector(), "no tangent in lines mode");

  // Without a mode entry the connector works in lines mode.
  gen->GetDataInstance()->RemoveData(10000);
  out = plugin.Output(gen);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetPointCount(), n + 3);
}

TEST(PexwoldLines, LinesModeDrawsWhatSplineModeDraws)
{
  LoadedPexwold plugin;
  BaseObject* lines = plugin.Connector(kModeLines);
  BaseObject* splines = plugin.Connector(kModeSplines);
  for (BaseObject* gen : {lines, splines})
  {
    // Bezier children with the connector's own settings (adaptive, 5 degrees), one closed and turned, one open.
    SplineObject* a =
      plugin.Add(MakeSpline({{Vector(0, 0, 0), Vector(100, 0, 0), Vector(100, 100, 0), Vector(0, 100, 0)},
                             SPLINETYPE_BEZIER,
                             {{4, TRUE}},
                             {{Vector(0, -40, 0), Vector(0, 40, 0)},
                              {Vector(-40, 0, 0), Vector(40, 0, 0)},
                              {Vector(0, -40, 0), Vector(0, 40, 0)},
                              {Vector(40, 0, 0), Vector(-40, 0, 0)}}}),
                 "A", gen, kTurnedZ);
    SplineObject* b =
      plugin.Add(MakeSpline({{Vector(0, 0, 0), Vector(50, 80, 0), Vector(120, 0, 30)},
                             SPLINETYPE_BEZIER,
                             {},
                             {{Vector(), Vector(0, 60, 0)}, {Vector(-30, 0, 0), Vector(30, 0, 0)}, {}}}),
                 "B", a);
    for (SplineObject* s : {a, b})
    {
      s->GetDataInstance()->SetLong(1001, 3);
      s->GetDataInstance()->SetReal(1004, 0.08726646259971647);
    }
  }
  ASSERT_TRUE(host::Evaluate(plugin.doc));
  ASSERT_TRUE(lines->GetCache() && splines->GetCache());
  const LineObject* drawnLines = static_cast<SplineObject*>(lines->GetCache())->GetLineCache();
  const LineObject* drawnSplines = static_cast<SplineObject*>(splines->GetCache())->GetLineCache();
  ASSERT_TRUE(drawnLines && drawnSplines);
  ASSERT_EQ(drawnLines->GetPointCount(), drawnSplines->GetPointCount());
  ASSERT_GT(drawnLines->GetPointCount(), 20);
  for (LONG i = 0; i < drawnLines->GetPointCount(); ++i)
    ExpectNear(drawnLines->GetPointR()[i], drawnSplines->GetPointR()[i], "drawn point " + std::to_string(i));
  ASSERT_EQ(drawnLines->GetSegmentCount(), drawnSplines->GetSegmentCount());
  for (LONG i = 0; i < drawnLines->GetSegmentCount(); ++i)
  {
    EXPECT_EQ(drawnLines->GetSegmentR()[i].cnt, drawnSplines->GetSegmentR()[i].cnt);
    EXPECT_EQ(drawnLines->GetSegmentR()[i].closed, drawnSplines->GetSegmentR()[i].closed);
  }
}

TEST(PexwoldCache, KeptUntilAChildChangesAndAnEmptySplineWithoutChildren)
{
  LoadedPexwold plugin;
  BaseObject* gen = plugin.Connector(kModeSplines);
  SplineObject* a =
    plugin.Add(MakeSpline({{Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)}, SPLINETYPE_LINEAR, {}, {}}), "A", gen);
  SplineObject* first = plugin.Output(gen);
  ASSERT_NE(first, nullptr);
  LONG builds = host::CacheBuilds();
  EXPECT_EQ(plugin.Output(gen), first);
  EXPECT_EQ(host::CacheBuilds(), builds);
  EXPECT_TRUE(a->GetBit(BIT_CONTROLOBJECT));

  a->GetPointW()[2] = Vector(9, 9, 9);
  a->Message(MSG_UPDATE);
  SplineObject* second = plugin.Output(gen);
  ASSERT_NE(second, nullptr);
  EXPECT_GT(host::CacheBuilds(), builds);
  ExpectNear(second->GetPointR()[2], InConnector(gen, a, Vector(9, 9, 9)), "moved point");

  BaseObject* child = a;
  BaseObject::Free(child);
  SplineObject* empty = plugin.Output(gen);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetPointCount(), 0);
  EXPECT_EQ(empty->GetDataInstance()->GetLong(1000), 4);
}

TEST(PexwoldCache, RunningOutOfMemoryGivesNothingOrTheWholeSplineAndLeaksNothing)
{
  host::memory::Watch watch;
  {
    LoadedPexwold plugin;
    BaseObject* gen = plugin.Connector(kModeSplines);
    SplineObject* a =
      plugin.Add(MakeSpline({{Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)}, SPLINETYPE_CUBIC, {}, {}}), "A", gen);
    plugin.Add(MakeSpline({{Vector(0, 0, 0), Vector(2, 0, 0)}, SPLINETYPE_LINEAR, {{2, TRUE}}, {}}), "B", a);
    for (LONG mode : {kModeSplines, kModeLines})
      for (VLONG n = 1;; ++n)
      {
        gen->GetDataInstance()->SetLong(10000, mode);
        gen->GetDataInstance()->SetLong(1003, (LONG)n); // a change, so that the pass rebuilds
        VLONG refused = host::memory::RefusedAllocations();
        host::memory::FailNthAllocation(n);
        host::Evaluate(plugin.doc);
        host::memory::ClearFailures();
        if (host::memory::RefusedAllocations() == refused)
          break;
        BaseObject* cache = gen->GetCache();
        if (cache && mode == kModeSplines)
        {
          EXPECT_EQ(static_cast<SplineObject*>(cache)->GetPointCount(), 5) << n;
        }
      }
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(PexwoldSplines, NestedConnectorsBuildEachLevelOnceAndKeepThePointCount)
{
  // A chain of connectors around one spline, in both modes: each level is built once per evaluation and merges the
  // level below once (its inputs are taken, not collected again), so the work grows with the depth, not with
  // two to its power.
  const LONG kDepth = 16;
  for (LONG mode : {kModeLines, kModeSplines})
  {
    SCOPED_TRACE(mode);
    LoadedPexwold plugin;
    BaseObject* parent = nullptr;
    BaseObject* top = nullptr;
    for (LONG level = 0; level < kDepth; ++level)
    {
      BaseObject* gen = plugin.Add(BaseObject::Alloc(kConnector), "Level", parent);
      gen->GetDataInstance()->SetLong(10000, mode);
      top = top ? top : gen;
      parent = gen;
    }
    plugin.Add(MakeSpline({{Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 10, 0)}, SPLINETYPE_LINEAR, {}, {}}), "S",
               parent);
    LONG callsBefore = host::GeneratorCalls();
    SplineObject* out = plugin.Output(top);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(host::GeneratorCalls() - callsBefore, kDepth);
    EXPECT_EQ(out->GetPointCount(), 3);
  }
}

TEST(PexwoldSplines, NestedConnectorsInAlternatingModesCostLinearlyInTheDepth)
{
  // With the connector's own settings (Bezier, adaptive): a lines level takes the line object of the spline level
  // below, and the spline level above merges that line back into a Bezier spline of zero tangents. Its straight
  // spans gain no points, so every level holds the three points of the spline at the bottom; the points made (each
  // level's spline and line object) grow with the depth. Shallow depths first: were the points multiplied per
  // level, the deep ones would run out of memory.
  struct Work
  {
    LONG depth;
    LONG pointsMade;
  };
  std::vector<Work> measured;
  for (LONG depth : {6, 24, 120})
  {
    SCOPED_TRACE(depth);
    LoadedPexwold plugin;
    BaseObject* parent = nullptr;
    for (LONG level = 0; level < depth; ++level)
    {
      BaseObject* gen = plugin.Add(BaseObject::Alloc(kConnector), "Level", parent);
      gen->GetDataInstance()->SetLong(10000, level % 2 ? kModeLines : kModeSplines);
      parent = gen;
    }
    plugin.Add(MakeSpline({{Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 10, 0)}, SPLINETYPE_LINEAR, {}, {}}), "S",
               parent);
    ASSERT_TRUE(host::Evaluate(plugin.doc));
    LONG pointsMade = 0;
    LONG level = 0;
    for (BaseObject* gen = plugin.doc->GetFirstObject(); gen && gen->GetType() == kConnector; gen = gen->GetDown())
    {
      auto* out = static_cast<SplineObject*>(gen->GetCache());
      ASSERT_TRUE(out && out->GetLineCache()) << level;
      ASSERT_EQ(out->GetPointCount(), 3) << level;
      ASSERT_EQ(out->GetLineCache()->GetPointCount(), 3) << level;
      pointsMade += out->GetPointCount() + out->GetLineCache()->GetPointCount();
      ++level;
    }
    EXPECT_EQ(level, depth);
    measured.push_back({depth, pointsMade});
  }
  EXPECT_EQ(measured[2].pointsMade * measured[1].depth, measured[1].pointsMade * measured[2].depth)
    << "120 levels make five times the points of 24";
}
