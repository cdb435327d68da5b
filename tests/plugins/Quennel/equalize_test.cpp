// The equalize-UV-areas command through the loaded plug-in: every island gets the selection's ratio of UV
// area to surface area about its own centre (checked against a union-find of the islands), measuring through
// a UV copy tag, the tag it picks, one undo group, its printed lines, and failures that change nothing.
#include <gtest/gtest.h>

#include "quennel_fixture.h"
#include "uv_islands_oracle.h"
#include "host_memory.h"
#include "host_output.h"
#include "host_evaluation.h"
#include "host_ui.h"
#include "host_document.h"
#include "host_undo.h"

using namespace quenneltest;
namespace oracle = islandoracle;

namespace
{
// Inserts the chart's mesh under the given name, then gives it a UVW tag with one record per entry
// of c.uvs, copied in order, so record i is the UV of polygon i; MSG_UPDATE is sent only after
// every record is written.
PolygonObject* InsertCharted(LoadedQuennel& q, const oracle::ChartedMesh& c, const char* name)
{
  PolygonObject* op = q.Insert(meshtest::MakeObject(c.mesh).release(), name);
  UVWTag* uvw = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, (LONG)c.uvs.size()));
  for (size_t i = 0; i < c.uvs.size(); ++i)
    uvw->Set((LONG)i, c.uvs[i]);
  op->Message(MSG_UPDATE);
  return op;
}

// Per-island totals, indexed by island number; island maps each polygon index to its island, and
// count is one past the largest island number.
struct Measured
{
  std::vector<int> island;
  std::vector<double> uvArea, surfaceArea;
  std::vector<Vector> centre;
  int count = 0;
};

// Sums each polygon's UV area, 3D surface area and UV centre into its island. For example, island
// {0, 2, 1, 2} gives count 3. It expects island and uvs to hold at least one entry per polygon of
// op.
Measured Measure(const PolygonObject* op, const std::vector<UVWStruct>& uvs, const std::vector<int>& island)
{
  Measured m;
  m.island = island;
  for (int k : island)
    m.count = std::max(m.count, k + 1);
  m.uvArea.assign((size_t)m.count, 0.0);
  m.surfaceArea.assign((size_t)m.count, 0.0);
  m.centre.assign((size_t)m.count, Vector());
  std::vector<int> polygons((size_t)m.count, 0);
  std::vector<Vector> points = PointsOf(op);
  for (LONG i = 0; i < op->GetPolygonCount(); ++i)
  {
    // Polygon i picks both its island and its UV record by the same index, so uvs must be in
    // polygon order.
    size_t k = (size_t)island[(size_t)i];
    const CPolygon& p = op->GetPolygonR()[i];
    m.uvArea[k] += oracle::UVArea(p, uvs[(size_t)i]);
    m.surfaceArea[k] += oracle::SurfaceArea(p, points);
    m.centre[k] += oracle::UVCentre(p, uvs[(size_t)i]);
    polygons[k] += 1;
  }
  // An island's centre is the plain mean of its polygons' UV centres, not weighted by area. The
  // same rule is used before and after the command, so comparing the two centres is consistent.
  for (size_t k = 0; k < (size_t)m.count; ++k)
    m.centre[k] = m.centre[k] / (double)polygons[k];
  return m;
}

double Sum(const std::vector<double>& v)
{
  double s = 0.0;
  for (double x : v)
    s += x;
  return s;
}

// Runs the registered equalize command on the whole document and turns the host's integer result
// into a bool.
bool RunEqualize(LoadedQuennel& q)
{
  return host::commands::Run(kEqualize, q.doc) != FALSE;
}
} // namespace

TEST(EqualizeUVAreas, EveryIslandGetsTheSelectionsRatioAboutItsOwnCentre)
{
  struct Case
  {
    int cellsX, cellsY;
    bool triangles;
    int charts;
    unsigned seed;
  };
  // Each case differs in grid size, triangle or quad cells, chart count and seed; the second
  // object below always uses a 7 x 6 quad grid with 2 charts.
  const Case cases[] = {{12, 9, false, 4, 1}, {10, 10, true, 3, 2}, {16, 5, false, 7, 3}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.seed);
    LoadedQuennel q;
    oracle::ChartedMesh a = oracle::Charted(c.cellsX, c.cellsY, c.triangles, c.charts, c.seed);
    oracle::ChartedMesh b = oracle::Charted(7, 6, false, 2, c.seed + 100);
    PolygonObject* first = InsertCharted(q, a, "First");
    PolygonObject* second = InsertCharted(q, b, "Second");
    // Both objects are selected, so their islands share one target ratio instead of each object
    // being equalized alone.
    q.doc->SetActiveObject(first, SELECTION_NEW);
    q.doc->SetActiveObject(second, SELECTION_ADD);

    Measured before[2] = {Measure(first, a.uvs, oracle::Islands(a.mesh.polygons, a.uvs)),
                          Measure(second, b.uvs, oracle::Islands(b.mesh.polygons, b.uvs))};
    // At least five islands in the first object, so the run has more than a trivial case to
    // equalize.
    ASSERT_GT(before[0].count, 4);
    // The target is the total UV area over the total surface area of the whole selection. For
    // example, UV areas 0.3 and 0.1 over surfaces 2 and 2 give 0.1.
    const double ratio =
      (Sum(before[0].uvArea) + Sum(before[1].uvArea)) / (Sum(before[0].surfaceArea) + Sum(before[1].surfaceArea));

    host::output::Capture out(host::output::Channel::Stdout);
    host::output::Capture debug(host::output::Channel::Debug);
    ASSERT_TRUE(RunEqualize(q));
    // One stdout line per island over both objects; the debug channel has one more line, the
    // totals line that comes before the per-island lines.
    EXPECT_EQ(out.Lines().size(), (size_t)(before[0].count + before[1].count));
    EXPECT_EQ(debug.Lines().size(), (size_t)(before[0].count + before[1].count + 1));

    const PolygonObject* objects[2] = {first, second};
    const std::vector<UVWStruct>* original[2] = {&a.uvs, &b.uvs};
    for (int o = 0; o < 2; ++o)
    {
      std::vector<UVWStruct> now = UVsOf(UVWOf(objects[o]));
      // The new UVs are measured with the island table found before the run, so island k is
      // compared with its own earlier sums.
      Measured after = Measure(objects[o], now, before[o].island);
      for (int k = 0; k < after.count; ++k)
      {
        // The tolerance is relative, 1e-9 of the ratio, because the ratio's size depends on the
        // random charts.
        EXPECT_NEAR(after.uvArea[(size_t)k] / after.surfaceArea[(size_t)k], ratio, 1e-9 * ratio) << o << "/" << k;
        EXPECT_NEAR(Len(after.centre[(size_t)k] - before[o].centre[(size_t)k]), 0.0, 1e-12);
      }
      // Shape: each corner keeps its direction from the centre, scaled by its island's one factor.
      for (size_t i = 0; i < now.size(); ++i)
      {
        size_t k = (size_t)before[o].island[i];
        // A uniform factor s scales area by s squared, so s = sqrt(target area / current area).
        // For example, surface 2, UV area 0.05 and ratio 0.1 give sqrt(0.2 / 0.05) = 2.
        double s = std::sqrt(ratio * before[o].surfaceArea[k] / before[o].uvArea[k]);
        for (int corner = 0; corner < 4; ++corner)
        {
          Vector was = oracle::CornerUV((*original[o])[i], corner) - before[o].centre[k];
          Vector is = oracle::CornerUV(now[i], corner) - before[o].centre[k];
          EXPECT_NEAR(Len(is - was * s), 0.0, 1e-12);
        }
      }
    }
  }
}

TEST(EqualizeUVAreas, TwoIslandsOfOneObjectSharingPointsIn3D)
{
  LoadedQuennel q;
  // A 1 x 1 and a 1 x 4 quad sharing an edge in 3D; their UVs are split there, each square of area 0.1.
  PolygonObject* op = q.Insert(PolygonObject::Alloc(6, 2), "Pair");
  const Vector points[6] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0),
                            Vector(0, 1, 0), Vector(1, 5, 0), Vector(0, 5, 0)};
  for (LONG i = 0; i < 6; ++i)
    op->GetPointW()[i] = points[i];
  op->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
  op->GetPolygonW()[1] = CPolygon(3, 2, 4, 5);
  UVWTag* uvw = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, 2));
  const Real s = std::sqrt(0.1);
  for (LONG i = 0; i < 2; ++i)
  {
    // The squares start at u = 0.1 and u = 0.6 with side about 0.316, so they do not touch in UV
    // although the quads share points 2 and 3.
    Vector o(0.1 + 0.5 * i, 0.1, 0.0);
    uvw->Set(i, UVWStruct(o, o + Vector(s, 0, 0), o + Vector(s, s, 0), o + Vector(0, s, 0)));
  }
  q.doc->SetActiveObject(op);
  ASSERT_TRUE(RunEqualize(q));
  // R = 0.2 / 5 = 0.04: sqrt(0.04 / 0.1) and sqrt(0.16 / 0.1).
  const Real expected[2] = {0.6324555320336759, 1.2649110640673518};
  for (LONG i = 0; i < 2; ++i)
  {
    UVWStruct u = uvw->GetSlow(i);
    // Scaling about the centre multiplies every edge vector by the island's factor, so both edges
    // from corner a grow from s to s times that factor.
    EXPECT_NEAR(Len(u.b - u.a), s * expected[i], 1e-12);
    EXPECT_NEAR(Len(u.d - u.a), s * expected[i], 1e-12);
  }
}

TEST(EqualizeUVAreas, ASingleIslandKeepsItsSize)
{
  LoadedQuennel q;
  // A single chart gives one island, whose own ratio already equals the selection's, so its factor
  // is 1 and every record stays in place.
  oracle::ChartedMesh c = oracle::Charted(5, 4, false, 1, 9);
  PolygonObject* op = InsertCharted(q, c, "Single");
  q.doc->SetActiveObject(op);
  ASSERT_TRUE(RunEqualize(q));
  std::vector<UVWStruct> now = UVsOf(UVWOf(op));
  for (size_t i = 0; i < now.size(); ++i)
    EXPECT_NEAR(Len(now[i].c - c.uvs[i].c), 0.0, 1e-12);
}

TEST(EqualizeUVAreas, IslandsWithoutAreaKeepTheirSizeAndNothingBecomesNaN)
{
  LoadedQuennel q;
  PolygonObject* cube = q.Insert(MakeCube(), "Cube");
  UVWTag* uvw = UVWOf(cube);
  // Face 1 collapsed to a point in UV, face 2 to a line.
  Vector p(0.5, 0.5, 0);
  // Every corner at one point gives zero UV area.
  uvw->Set(1, UVWStruct(p, p, p, p));
  // All four corners lie on one line in u, so this face also has zero UV area although its corners
  // differ.
  uvw->Set(2, UVWStruct(p, p + Vector(0.1, 0, 0), p + Vector(0.2, 0, 0), p + Vector(0.1, 0, 0)));
  std::vector<UVWStruct> before = UVsOf(uvw);
  q.doc->SetActiveObject(cube);
  ASSERT_TRUE(RunEqualize(q));
  std::vector<UVWStruct> now = UVsOf(uvw);
  // The zero-area faces keep their records; comparing corners a and c is enough to show neither
  // moved nor scaled.
  for (LONG f : {1, 2})
    EXPECT_TRUE(now[(size_t)f].a == before[(size_t)f].a && now[(size_t)f].c == before[(size_t)f].c) << f;
  // The sum of all eight coordinates is non-finite if any one of them is NaN or infinite, so one
  // check covers the whole record.
  for (const UVWStruct& u : now)
    EXPECT_TRUE(std::isfinite(u.a.x + u.a.y + u.b.x + u.b.y + u.c.x + u.c.y + u.d.x + u.d.y));

  // Flat in 3D as well: no surface area at all.
  for (LONG i = 0; i < 8; ++i)
    cube->GetPointW()[i] = Vector();
  // With every point at the origin the total surface area is zero, and each island must keep its
  // UVs.
  before = UVsOf(uvw);
  ASSERT_TRUE(RunEqualize(q));
  now = UVsOf(uvw);
  for (size_t i = 0; i < now.size(); ++i)
    EXPECT_TRUE(now[i].a == before[i].a && now[i].c == before[i].c) << i;
}

TEST(EqualizeUVAreas, ThroughTheCopyTagTheLinkedTagChangesOnceInEitherOrder)
{
  // The reference: the source alone.
  std::vector<UVWStruct> reference;
  {
    LoadedQuennel q;
    PolygonObject* cube = q.Insert(MakeCube(), "Cube");
    q.doc->SetActiveObject(cube);
    ASSERT_TRUE(RunEqualize(q));
    reference = UVsOf(UVWOf(cube));
  }
  for (bool hostFirst : {true, false})
  {
    SCOPED_TRACE(hostFirst);
    LoadedQuennel q;
    SyncedScene s(q);
    s.Rebuild();
    ASSERT_TRUE(host::Evaluate(q.doc));
    // Moving the host to the top of the document changes the order in which the command meets host
    // and source; both orders must give the same result.
    if (hostFirst)
    {
      s.host->Remove();
      q.doc->InsertObject(s.host, nullptr, nullptr);
    }
    q.doc->SetActiveObject(s.host, SELECTION_NEW);
    q.doc->SetActiveObject(s.source, SELECTION_ADD);
    host::output::Capture out(host::output::Channel::Stdout);
    ASSERT_TRUE(RunEqualize(q));
    // Six lines means the cube's islands were counted once, although the host and the source are
    // both selected.
    EXPECT_EQ(out.Lines().size(), 6u);
    // The linked UVW tag gets exactly one undo entry; a second pass would also scale the records
    // twice and miss the reference.
    EXPECT_EQ(host::undo::LastGroupSize(*host::DocumentAccess::GetUndoStack(q.doc)), 1);
    std::vector<UVWStruct> now = UVsOf(s.UVW());
    for (size_t i = 0; i < now.size(); ++i)
      for (int k = 0; k < 4; ++k)
      {
        Vector d = oracle::CornerUV(now[i], k) - oracle::CornerUV(reference[i], k);
        EXPECT_NEAR(d.x, 0.0, 1e-12);
        EXPECT_NEAR(d.y, 0.0, 1e-12);
      }
    // The host follows on the next evaluation.
    ASSERT_TRUE(host::Evaluate(q.doc));
    // After the next evaluation the host's tag reports no error, so the edited source UVs are
    // accepted.
    EXPECT_EQ(Text(s.Status()), "No Error");
  }
}

// A scaled host or frame changes the copy's local size, not its UV areas: mixed with an object measured directly,
// every island still ends with the common ratio (each face has surface area 1, so its UV area is the ratio).
TEST(EqualizeUVAreas, AScaledHostOrFrameMeasuresTheSameUVAreasAsTheObjectMeasuredDirectly)
{
  struct Case
  {
    Real hostScale;
    Real frameDepthScale;
  };
  const Case cases[] = {{2.0, 1.0}, {1.0, 3.0}, {0.5, 4.0}};
  // The UV square sides of the selected cube's six faces; otherSides gives the other cube six
  // equal faces.
  const std::vector<Real> cubeSides = {0.2, 0.1, 0.15, 0.25, 0.12, 0.3};
  const std::vector<Real> otherSides = {0.3, 0.3, 0.3, 0.3, 0.3, 0.3};
  // With 12 faces of surface area 1, the ratio is the sum of side squared over 12: (0.2394 + 0.54)
  // / 12 = 0.06495.
  Real ratio = 0.0;
  for (Real side : cubeSides)
    ratio += side * side / 12.0;
  for (Real side : otherSides)
    ratio += side * side / 12.0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "host scale " << c.hostScale << ", frame depth scale " << c.frameDepthScale);
    LoadedQuennel q;
    SyncedScene s(q);
    PolygonObject* other = q.Insert(MakeCube(otherSides), "Other");
    // The host is scaled uniformly, and the frame below is stretched only along its depth axis.
    s.host->SetMl(Matrix(Vector(), Vector(c.hostScale, 0, 0), Vector(0, c.hostScale, 0), Vector(0, 0, c.hostScale)));
    s.frame->SetMl(Matrix(Vector(), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, c.frameDepthScale)));
    s.Rebuild();
    ASSERT_TRUE(host::Evaluate(q.doc));
    q.doc->SetActiveObject(s.host, SELECTION_NEW);
    q.doc->SetActiveObject(other, SELECTION_ADD);
    ASSERT_TRUE(RunEqualize(q));
    // The copy's edits land on the source's UVW tag, so the source is checked alongside the
    // directly selected cube.
    for (const PolygonObject* op : {s.source, other})
    {
      std::vector<UVWStruct> now = UVsOf(UVWOf(op));
      for (LONG f = 0; f < 6; ++f)
        EXPECT_NEAR(oracle::UVArea(op->GetPolygonR()[f], now[(size_t)f]), ratio, 1e-12)
          << Text(op->GetName()) << " face " << f;
    }
  }
}

TEST(EqualizeUVAreas, TheActiveUVWTagOrElseTheFirstIsChanged)
{
  for (bool secondActive : {true, false})
  {
    SCOPED_TRACE(secondActive);
    LoadedQuennel q;
    PolygonObject* cube = q.Insert(MakeCube(), "Cube");
    UVWTag* first = UVWOf(cube);
    // The clone has the same records and is inserted right after the first tag, so only BIT_ACTIVE
    // tells the two apart.
    UVWTag* second = static_cast<UVWTag*>(first->GetClone());
    cube->InsertTag(second, first);
    if (secondActive)
      second->SetBit(BIT_ACTIVE);
    std::vector<UVWStruct> original = UVsOf(first);
    q.doc->SetActiveObject(cube);
    ASSERT_TRUE(RunEqualize(q));
    UVWTag* changed = secondActive ? second : first;
    UVWTag* kept = secondActive ? first : second;
    // Face 1's corner c moves in the changed tag and stays put in the other.
    EXPECT_FALSE(UVsOf(changed)[1].c == original[1].c);
    EXPECT_TRUE(UVsOf(kept)[1].c == original[1].c);
  }
}

TEST(EqualizeUVAreas, OneUndoGroupRestoresEveryTag)
{
  LoadedQuennel q;
  PolygonObject* a = q.Insert(MakeCube(), "A");
  // Different side lengths give B islands with their own factors, so both tags change.
  PolygonObject* b = q.Insert(MakeCube({0.3, 0.3, 0.1, 0.1, 0.2, 0.05}), "B");
  q.doc->SetActiveObject(a, SELECTION_NEW);
  q.doc->SetActiveObject(b, SELECTION_ADD);
  std::vector<UVWStruct> ua = UVsOf(UVWOf(a)), ub = UVsOf(UVWOf(b));
  // The run must add exactly one document event.
  LONG events = host::document::EventCount();
  ASSERT_TRUE(RunEqualize(q));
  EXPECT_EQ(host::document::EventCount(), events + 1);
  // One undo group holding two entries, one per changed UVW tag, so a single DoUndo restores both
  // objects.
  EXPECT_EQ(host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(q.doc)), 1);
  EXPECT_EQ(host::undo::LastGroupSize(*host::DocumentAccess::GetUndoStack(q.doc)), 2);
  ASSERT_TRUE(q.doc->DoUndo());
  std::vector<UVWStruct> ra = UVsOf(UVWOf(a)), rb = UVsOf(UVWOf(b));
  for (size_t i = 0; i < 6; ++i)
  {
    EXPECT_TRUE(ra[i].a == ua[i].a && ra[i].b == ua[i].b && ra[i].c == ua[i].c && ra[i].d == ua[i].d);
    EXPECT_TRUE(rb[i].a == ub[i].a && rb[i].b == ub[i].b && rb[i].c == ub[i].c && rb[i].d == ub[i].d);
  }
}

TEST(EqualizeUVAreas, PrintsEachIslandAndTheTotals)
{
  LoadedQuennel q;
  // Five sides of 0.1 and one of 0.2: UV area 0.05 + 0.04 = 0.09 over surface 6 gives ratio 0.015.
  PolygonObject* cube = q.Insert(MakeCube({0.1, 0.1, 0.1, 0.1, 0.1, 0.2}), "Cube");
  q.doc->SetActiveObject(cube);
  host::output::Capture out(host::output::Channel::Stdout);
  host::output::Capture debug(host::output::Channel::Debug);
  ASSERT_TRUE(RunEqualize(q));
  std::vector<std::string> lines = out.Lines();
  ASSERT_EQ(lines.size(), 6u);
  // For each island, the line holds its UV area, its surface area and a third figure equal to
  // their quotient times 1e10; 0.01 / 1 prints 100000000.
  EXPECT_EQ(lines[0], "Cube comp 0:  area uv/poly = 0.010000/1.000000 = 100000000.000000");
  EXPECT_EQ(lines[5], "Cube comp 5:  area uv/poly = 0.040000/1.000000 = 400000000.000000");
  std::vector<std::string> d = debug.Lines();
  ASSERT_EQ(d.size(), 7u);
  EXPECT_EQ(d[0], "total uv/poly = 0.090000/6.000000 = 150000000.000000");
  // sqrt(0.015 / 0.01) and sqrt(0.015 / 0.04); the first island's centre is its square's.
  EXPECT_EQ(d[1], "comp 0: scale = 1.224745, center = 0.100000,0.100000,0.000000");
  // sqrt(0.375) = 0.61237, so only the start of the line is compared.
  EXPECT_EQ(d[6].substr(0, 21), "comp 5: scale = 0.612");
}

TEST(EqualizeUVAreas, EveryFailingAllocationLeavesNothingBehindOnceUndone)
{
  // Pass n makes the n-th allocation fail. The loop stops at the first n the command never
  // reaches, so every allocation the command makes fails once.
  for (VLONG n = 1;; ++n)
  {
    SCOPED_TRACE(n);
    LoadedQuennel q;
    SyncedScene s(q);
    s.Rebuild();
    ASSERT_TRUE(host::Evaluate(q.doc));
    PolygonObject* other = q.Insert(MakeCube(), "Other");
    q.doc->SetActiveObject(s.host, SELECTION_NEW);
    q.doc->SetActiveObject(other, SELECTION_ADD);
    std::vector<UVWStruct> uvs = UVsOf(s.UVW()), otherUVs = UVsOf(UVWOf(other));
    host::memory::Watch watch;
    VLONG before = host::memory::AllocationCount();
    // The count is read before the failure is armed, so the difference after the run counts only
    // the command's own allocations.
    host::memory::FailNthAllocation(n);
    bool ok = RunEqualize(q);
    // Reset to 0 before undoing and reading the tags, which allocate too.
    host::memory::FailNthAllocation(0);
    // The failure took place only if the run made at least n allocations; then the command must
    // report failure.
    bool failureHit = host::memory::AllocationCount() - before >= n;
    EXPECT_EQ(ok, !failureHit);
    // Undoing every group removes whatever the command recorded before it failed, so all records
    // must match the copies taken before the run.
    while (host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(q.doc)) > 0)
      q.doc->DoUndo();
    EXPECT_EQ(watch.LeakedBlocks(), 0);
    std::vector<UVWStruct> now = UVsOf(s.UVW()), otherNow = UVsOf(UVWOf(other));
    for (size_t i = 0; i < 6; ++i)
    {
      EXPECT_TRUE(now[i].a == uvs[i].a && now[i].c == uvs[i].c) << i;
      EXPECT_TRUE(otherNow[i].a == otherUVs[i].a && otherNow[i].c == otherUVs[i].c) << i;
    }
    // A run that never reached allocation n has tried every failure point, so the loop ends.
    if (!failureHit)
      break;
  }
}
