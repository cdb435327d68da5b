// The smoothing deformer in a scene, through the loaded plug-in: smoothing on evaluation against the dense
// reference, the weights (restriction, own falloff, linked falloffs), CheckDirty, and the mended failures.
#include <gtest/gtest.h>

#include "plugin_fixture.h"
#include "oracle.h"
#include "host_memory.h"
#include "host_evaluation.h"
#include "host_threads.h"

using namespace smoothtest;

namespace
{
// Scales the strength per scheme the way the oracle expects it: 3002 multiplies by 100, 3003 by
// 20, every other scheme by 1, and squared squares the result. For example 0.01 with 3002 gives
// 1.0, and 0.8 with 3001 squared gives 0.64.
Real EffectiveStrength(Real strength, LONG scheme, bool squared)
{
  Real s = strength * (scheme == 3002 ? 100.0 : scheme == 3003 ? 20.0 : 1.0);
  return squared ? s * s : s;
}

// Overwrites the five smoothing parameters on the deformer's own container under IDs 1000 to 6000;
// ID 5000 is not touched here.
void SetParameters(BaseObject* op, Real strength, LONG iterations, LONG scheme, bool keepBorder, bool squared)
{
  BaseContainer* bc = op->GetDataInstance();
  bc->SetReal(1000, strength);
  bc->SetLong(2000, iterations);
  bc->SetLong(3000, scheme);
  bc->SetBool(4000, keepBorder);
  bc->SetBool(6000, squared);
}

// Points roughness: summed squared distance of each interior point from its neighbours' mean.
double Roughness(const meshtest::Mesh& m, const std::vector<Vector>& points)
{
  // Neighbour sums and counts per point, indexed like points, so every polygon corner must be a
  // valid index into points.
  std::vector<Vector> sum(points.size());
  std::vector<int> count(points.size(), 0);
  // Each polygon visits its own edge sides, so an edge shared by two polygons adds each end to the
  // other twice. In a quad grid an interior point therefore reaches a count of 8, while a border
  // point stays below it and is left out.
  for (const CPolygon& p : m.polygons)
    for (int s : oracle::EdgeSides(p))
    {
      int a = oracle::Corner(p, s), b = oracle::Corner(p, s + 1);
      sum[a] += points[b];
      sum[b] += points[a];
      ++count[a];
      ++count[b];
    }
  double r = 0.0;
  for (size_t i = 0; i < points.size(); ++i)
    if (count[i] >= 8)
      r += LenSquare(points[i] - sum[i] / count[i]);
  return r;
}

Matrix At(const Vector& off)
{
  // A default Matrix with only its offset set, used to place objects by translation alone.
  Matrix m;
  m.off = off;
  return m;
}

// The host's sphere falloff at a point, for an object at c with an axis-aligned size s.
Real SphereValue(const Vector& p, const Vector& c, const Vector& s)
{
  // Each axis is divided by its own size, so the value falls linearly to 0 on the ellipsoid of
  // radii s. For example, with s = (4, 4, 4), a point 2 along x from c gives 1 - 0.5 = 0.5, and
  // anything beyond the surface is clamped to 0.
  Vector q = p - c;
  return ClampValue(1.0 - Len(Vector(q.x / s.x, q.y / s.y, q.z / s.z)), 0.0, 1.0);
}

void UseSphere(BaseObject* op, const Vector& size)
{
  // Turns the object's falloff into the host's sphere with the given size; the object must own a
  // falloff for this to have an effect.
  op->GetDataInstance()->SetLong(FALLOFF_MODE, FALLOFF_SHAPE_SPHERE);
  op->GetDataInstance()->SetVector(FALLOFF_SIZE, size);
}

void LinkFalloffs(BaseObject* deformer, const std::vector<BaseObject*>& objects)
{
  // Builds a fresh list each call, so any earlier 5002 list on the deformer is replaced rather
  // than extended.
  InExcludeData list;
  for (BaseObject* op : objects)
    list.InsertObject(op, 1);
  deformer->GetDataInstance()->SetData(5002, GeData(CUSTOMDATATYPE_INEXCLUDE_LIST, list));
}
} // namespace

TEST(SmoothDeformer, SmoothsANoisyMeshOnEvaluationWithEachScheme)
{
  struct Case
  {
    LONG scheme;
    bool triangles;
    Real strength;
    LONG iterations;
    bool keepBorder;
    bool squared;
  };
  // Each row pairs a scheme with a strength and iteration count suited to it; the last row repeats
  // 3001 with the squared operator.
  const Case cases[] = {{3001, false, 0.5, 1, true, false},  {3002, false, 0.01, 2, true, false},
                        {3003, true, 0.02, 1, false, false}, {3004, false, 6.0, 3, true, false},
                        {3005, true, 0.3, 1, true, false},   {3001, false, 1.0, 1, true, true}};
  for (const Case& c : cases)
  {
    LoadedSmooth plugin;
    // The noise seed depends on the scheme, so each case smooths a differently perturbed grid.
    meshtest::Mesh mesh = meshtest::Grid(6, 5, c.triangles, 0.15, 7u + (unsigned)c.scheme);
    PolygonObject* op = plugin.Insert(mesh, "Noisy");
    // The oracle works on local points, so moving the object must not change the smoothed result.
    op->SetMl(At(Vector(3, -2, 1)));
    BaseObject* deformer = plugin.Deformer(op);
    ASSERT_NE(deformer, nullptr);
    SetParameters(deformer, c.strength, c.iterations, c.scheme, c.keepBorder, c.squared);

    ASSERT_TRUE(host::Evaluate(plugin.doc));
    std::vector<Vector> result = Deformed(op);
    // The 2 is the ring count, as the fixed-points test tells apart 2 from 1.
    std::vector<Vector> expected =
      oracle::SmoothPoints(mesh, nullptr, c.keepBorder, 2, (int)c.scheme,
                           EffectiveStrength(c.strength, c.scheme, c.squared), (int)c.iterations, c.squared);
    EXPECT_LT(MaxDistance(result, expected), 1e-8) << "scheme " << c.scheme;
    // Besides matching the oracle, smoothing must cut the roughness of the noisy grid by at least
    // a fifth.
    EXPECT_LT(Roughness(mesh, result), 0.8 * Roughness(mesh, mesh.points)) << "scheme " << c.scheme;
    // The deformed cache is compared, while the object's own point array must stay as inserted.
    EXPECT_EQ(PointsOf(op), mesh.points); // the object keeps its own points
  }
}

TEST(SmoothDeformer, LeavesASplineParentAlone)
{
  LoadedSmooth plugin;
  SplineObject* spline = SplineObject::Alloc(5, SPLINETYPE_LINEAR);
  ASSERT_NE(spline, nullptr);
  // A zigzag, so smoothing would visibly move the middle points if it were applied.
  for (LONG i = 0; i < 5; ++i)
    spline->GetPointW()[i] = Vector(i, (i % 2) * 0.7, 0);
  plugin.doc->InsertObject(spline, nullptr, nullptr);
  std::vector<Vector> before = PointsOf(spline);
  ASSERT_NE(plugin.Deformer(spline), nullptr);
  // The companion that must move: the same deformer under a polygon object in the same document.
  meshtest::Mesh mesh = meshtest::Grid(4, 4, false, 0.2, 17u);
  PolygonObject* op = plugin.Insert(mesh, "Mesh");
  ASSERT_NE(plugin.Deformer(op), nullptr);
  ASSERT_TRUE(host::Evaluate(plugin.doc));
  EXPECT_EQ(Deformed(spline), before);
  EXPECT_GT(MaxDistance(Deformed(op), mesh.points), 1e-3);
}

TEST(SmoothDeformer, FixedPointsGrowTwoRingsAroundTheRestrictedRegion)
{
  LoadedSmooth plugin;
  meshtest::Mesh mesh = meshtest::Grid(8, 8, false, 0.2, 41u);
  PolygonObject* op = plugin.Insert(mesh, "Mesh");
  BaseObject* deformer = plugin.Deformer(op, "Region");
  SetParameters(deformer, 0.8, 1, 3001, false, true); // the second ring counts with the squared operator
  // A vertex map named as the deformer restricts it: weight 1 on the left columns, 0 on the right.
  VariableTag* map = op->MakeVariableTag(Tvertexmap, op->GetPointCount());
  map->SetName(String("Region"));
  std::vector<float> weights(mesh.points.size());
  for (size_t i = 0; i < weights.size(); ++i)
    weights[i] = (i % 9) < 4 ? 1.0f : 0.0f;
  SReal* values = static_cast<SReal*>(map->GetDataAddressW());
  for (size_t i = 0; i < weights.size(); ++i)
    values[i] = weights[i];
  ASSERT_TRUE(host::Evaluate(plugin.doc));
  const Real strength = EffectiveStrength(0.8, 3001, true);
  std::vector<Vector> twoRings = oracle::SmoothPoints(mesh, &weights, false, 2, 3001, strength, 1, true);
  std::vector<Vector> oneRing = oracle::SmoothPoints(mesh, &weights, false, 1, 3001, strength, 1, true);
  // Guards the test itself: if one and two rings gave the same points, the next check could not
  // tell them apart.
  ASSERT_GT(MaxDistance(twoRings, oneRing), 1e-6); // the fixture tells the ring counts apart
  EXPECT_LT(MaxDistance(Deformed(op), twoRings), 1e-8);
}

TEST(SmoothDeformer, WeightsAreRestrictionTimesOwnFalloffTimesTheSumOfLinkedFalloffs)
{
  LoadedSmooth plugin;
  meshtest::Mesh mesh = meshtest::Grid(8, 8, false, 0.2, 99u);
  PolygonObject* op = plugin.Insert(mesh, "Mesh");
  op->SetMl(At(Vector(-1, 0.5, 0)));
  BaseObject* deformer = plugin.Deformer(op);
  deformer->SetMl(At(Vector(4, 4, 0)));
  SetParameters(deformer, 0.6, 1, 3001, true, false);

  // Restriction: a vertex map assigned to the deformer by a restriction tag.
  VariableTag* map = op->MakeVariableTag(Tvertexmap, op->GetPointCount());
  map->SetName(String("Region"));
  SReal* restriction = static_cast<SReal*>(map->GetDataAddressW());
  for (LONG i = 0; i < op->GetPointCount(); ++i)
    restriction[i] = (SReal)(0.2 + 0.8 * ((i * 7) % 10) / 9.0);
  BaseTag* tag = op->MakeTag(Trestriction);
  tag->GetDataInstance()->SetLink(RESTRICTIONTAG_MODIFIER, deformer);
  tag->GetDataInstance()->SetString(RESTRICTIONTAG_MAPNAME, String("Region"));

  // Own falloff: a sphere around the deformer. Linked: two other falloff owners, one under a moved parent.
  UseSphere(deformer, Vector(5, 5, 50));
  BaseObject* parent = BaseObject::Alloc(Onull);
  parent->SetMl(At(Vector(1, 0, 0)));
  plugin.doc->InsertObject(parent, nullptr, nullptr);
  BaseObject* first = plugin.Deformer(parent, "First");
  first->SetMl(At(Vector(1, 3, 0)));
  UseSphere(first, Vector(4, 4, 4));
  BaseObject* second = plugin.Deformer(nullptr, "Second");
  second->SetMl(At(Vector(6, 6, 0)));
  UseSphere(second, Vector(5, 3, 4));
  // Linked first, so the list must tolerate entries with no falloff.
  BaseObject* plain = BaseObject::Alloc(Onull); // owns no falloff: skipped
  plugin.doc->InsertObject(plain, nullptr, nullptr);
  LinkFalloffs(deformer, {plain, first, second});

  ASSERT_TRUE(host::Evaluate(plugin.doc));

  std::vector<float> weights(mesh.points.size());
  Matrix mg = op->GetMg();
  for (size_t i = 0; i < weights.size(); ++i)
  {
    Vector p = mg * mesh.points[i];
    float w = restriction[i];
    // The own sphere's world centre: the deformer at local (4, 4, 0) under the object at (-1, 0.5,
    // 0) gives (3, 4.5, 0).
    w = (float)(w * SphereValue(p, Vector(3, 4.5, 0), Vector(5, 5, 50)));
    // The linked values are summed, not multiplied, so the sum can exceed 1. The first sphere sits
    // at (1, 3, 0) under its parent at (1, 0, 0), giving (2, 3, 0).
    Real sum = SphereValue(p, Vector(2, 3, 0), Vector(4, 4, 4)) + SphereValue(p, Vector(6, 6, 0), Vector(5, 3, 4));
    weights[i] = (float)(w * sum);
  }
  // 0.6 is passed unscaled, since 3001 without squaring has a factor of 1.
  std::vector<Vector> expected = oracle::SmoothPoints(mesh, &weights, true, 2, 3001, 0.6, 1, false);
  std::vector<Vector> result = Deformed(op);
  EXPECT_LT(MaxDistance(result, expected), 1e-8);
  // Some points moved and some, outside every sphere, did not.
  LONG moved = 0, kept = 0;
  for (size_t i = 0; i < result.size(); ++i)
    (result[i] == mesh.points[i] ? kept : moved) += 1;
  EXPECT_GT(moved, 5);
  EXPECT_GT(kept, 5);
}

TEST(SmoothDeformer, LinkedEntriesWithoutFalloffsLeaveEveryPointWhereItIs)
{
  LoadedSmooth plugin;
  meshtest::Mesh mesh = meshtest::Grid(4, 4, false, 0.2, 3u);
  PolygonObject* op = plugin.Insert(mesh, "Mesh");
  BaseObject* deformer = plugin.Deformer(op);
  BaseObject* plain = BaseObject::Alloc(Onull);
  plugin.doc->InsertObject(plain, nullptr, nullptr);
  LinkFalloffs(deformer, {plain});
  ASSERT_TRUE(host::Evaluate(plugin.doc));
  // With the only linked entry lacking a falloff the sum is 0, so every weight is 0 and nothing
  // moves.
  EXPECT_EQ(Deformed(op), mesh.points);
}

TEST(SmoothDeformer, CheckDirtyMarksTheDeformerOnlyWhenItsFalloffsChanged)
{
  LoadedSmooth plugin;
  PolygonObject* op = plugin.Insert(meshtest::Grid(3, 3, false, 0.1, 5u), "Mesh");
  BaseObject* deformer = plugin.Deformer(op);
  BaseObject* parent = BaseObject::Alloc(Onull);
  plugin.doc->InsertObject(parent, nullptr, nullptr);
  BaseObject* linked = plugin.Deformer(parent, "Linked");
  UseSphere(linked, Vector(2, 2, 2));
  BaseObject* unrelated = BaseObject::Alloc(Onull);
  plugin.doc->InsertObject(unrelated, nullptr, nullptr);
  LinkFalloffs(deformer, {linked});
  ASSERT_TRUE(host::Evaluate(plugin.doc));

  struct Step
  {
    const char* what;
    void (*apply)(BaseObject*, BaseObject*, BaseObject*);
    bool marks;
  };
  // Steps run in order on the same scene, so each one changes the state left by the previous one.
  const Step steps[] = {
    {"nothing", [](BaseObject*, BaseObject*, BaseObject*) {}, false},
    {"unrelated moved", [](BaseObject*, BaseObject*, BaseObject* u) { u->SetMl(At(Vector(0, 9, 0))); }, false},
    {"linked moved", [](BaseObject*, BaseObject* l, BaseObject*) { l->SetMl(At(Vector(1, 0, 0))); }, true},
    {"linked parent moved", [](BaseObject* p, BaseObject*, BaseObject*) { p->SetMl(At(Vector(0, 1, 0))); }, true},
    {"linked data", [](BaseObject*, BaseObject* l, BaseObject*) { l->GetDataInstance()->SetReal(FALLOFF_SCALE, 2); },
     true},
  };
  for (const Step& s : steps)
  {
    // The data dirty count before the step; a mark shows up as any change in it.
    LONG before = deformer->GetDirty(DIRTYFLAGS_DATA);
    s.apply(parent, linked, unrelated);
    deformer->GetNodeData<ObjectData>()->CheckDirty(deformer, plugin.doc);
    EXPECT_EQ(deformer->GetDirty(DIRTYFLAGS_DATA) != before, s.marks) << s.what;
    // A second check without change marks nothing.
    before = deformer->GetDirty(DIRTYFLAGS_DATA);
    // Rechecks with nothing changed, so a repeated mark cannot hide behind the first one.
    deformer->GetNodeData<ObjectData>()->CheckDirty(deformer, plugin.doc);
    EXPECT_EQ(deformer->GetDirty(DIRTYFLAGS_DATA), before) << s.what;
  }
}

TEST(SmoothDeformer, WeightsThatCannotBeMadeSmoothNothing)
{
  // The first allocation of the modify call is the weight array of the own falloff, then of the linked
  // falloffs: when it fails the object keeps its points instead of being smoothed whole.
  for (bool linked : {false, true})
  {
    LoadedSmooth plugin;
    meshtest::Mesh mesh = meshtest::Grid(5, 5, false, 0.2, 11u);
    PolygonObject* op = plugin.Insert(mesh, "Mesh");
    BaseObject* deformer = plugin.Deformer(op);
    if (linked)
    {
      BaseObject* other = plugin.Deformer(nullptr, "Other");
      UseSphere(other, Vector(50, 50, 50));
      LinkFalloffs(deformer, {other});
    }
    else
      UseSphere(deformer, Vector(50, 50, 50));
    ASSERT_TRUE(deformer->GetNodeData<ObjectData>()->Execute(deformer, plugin.doc, nullptr, 0, 0) == 0);
    // Allocations are tracked from here, so leaks in the failing call are counted.
    host::memory::Watch watch;
    host::memory::FailNthAllocation(1);
    // The call still returns true on the failed allocation, and the points must stay as they were.
    ASSERT_TRUE(deformer->GetNodeData<ObjectData>()->ModifyObject(deformer, plugin.doc, op, op->GetMg(),
                                                                  deformer->GetMg(), 1.0, 0, nullptr));
    // Later allocations must succeed again, or the second modify call would fail too.
    host::memory::ClearFailures();
    EXPECT_EQ(PointsOf(op), mesh.points) << (linked ? "linked" : "own");
    EXPECT_EQ(watch.LeakedBlocks(), 0);
    // Without the failure the same call smooths.
    ASSERT_TRUE(deformer->GetNodeData<ObjectData>()->ModifyObject(deformer, plugin.doc, op, op->GetMg(),
                                                                  deformer->GetMg(), 1.0, 0, nullptr));
    EXPECT_NE(PointsOf(op), mesh.points);
  }
}

TEST(SmoothDeformer, AScriptedBreakStopsAfterTheFirstIteration)
{
  LoadedSmooth plugin;
  meshtest::Mesh mesh = meshtest::Grid(5, 5, false, 0.2, 13u);
  PolygonObject* op = plugin.Insert(mesh, "Mesh");
  BaseObject* deformer = plugin.Deformer(op);
  SetParameters(deformer, 0.5, 4, 3001, true, false);
  BaseThread thread;
  // The thread reports a break at its first test, which is expected to come after the first
  // iteration.
  host::ThreadAccess::BreakAtTest(thread, 1);
  ObjectData* data = deformer->GetNodeData<ObjectData>();
  ASSERT_TRUE(data->ModifyObject(deformer, plugin.doc, op, op->GetMg(), deformer->GetMg(), 1.0, 0, &thread));
  EXPECT_EQ(host::ThreadAccess::GetTestCount(thread), 1);
  // One of four steps was made: the first step of a four-step run.
  meshtest::Mesh oneStep = mesh;
  std::vector<Vector> full = oracle::SmoothPoints(mesh, nullptr, true, 2, 3001, 0.5, 4, false);
  // One step of a four-step run equals a single iteration at a quarter of the strength, as these
  // oracle calls show.
  oneStep.points = oracle::SmoothPoints(mesh, nullptr, true, 2, 3001, 0.5 / 4.0, 1, false);
  EXPECT_LT(MaxDistance(PointsOf(op), oneStep.points), 1e-8);
  // Proves the run stopped early instead of finishing all four iterations.
  EXPECT_GT(MaxDistance(PointsOf(op), full), 1e-4);
}
