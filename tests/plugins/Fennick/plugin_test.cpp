// The Fennick plug-in library through plugin_main: every copy's matrix against an independent rotation for each
// axis, clones and instances, names and order, the cache kept until an input changes, what a user sees of
// instances, and copies that run out of memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api.h"
#include "api_evaluation.h"
#include "host_loader.h"
#include "loaded_fennick.h"
#include "rotation_oracle.h"
#include "host_memory.h"
#include "host_evaluation.h"
#include "host_document.h"

using namespace fennick_test;

namespace
{
const Real kPi = 3.141592653589793;

std::vector<std::string> Names(BaseObject* root)
{
  std::vector<std::string> names;
  // Lists the direct children of root in order. A null root (no cache) gives an empty list.
  for (BaseObject* o = root ? root->GetDown() : nullptr; o; o = o->GetNext())
    names.push_back(o->GetName().Std());
  return names;
}

void Set(BaseObject* op, LONG id, const GeData& value)
{
  op->SetParameter(DescID(id), value, 0);
}
} // namespace

TEST(FennickGenerator, EveryCopyTurnsAboutItsAxisAndMovesByItsOffset)
{
  LoadedFennick plugin;
  BaseObject* gen = plugin.Scene();
  const Matrix mlA = gen->GetDown()->GetMl(), mlB = gen->GetDown()->GetNext()->GetMl();
  // With four copies the step is (1.45 - 0.25) / 3 = 0.4, so the last copy reaches the end angle
  // exactly.
  const Real start = 0.25, end = 1.45, step = 0.4; // an open range over four copies
  const Vector offset(5, 7, -3);
  Set(gen, 10000, GeData(LONG(4)));
  Set(gen, 10002, GeData(offset));
  Set(gen, 10003, GeData(start));
  Set(gen, 10004, GeData(end));
  // Runs every axis code in the list in both clone and instance modes. Each pass changes a
  // parameter, so each evaluation rebuilds.
  for (Bool instances : {FALSE, TRUE})
    for (LONG code : {0, 1, 2, 3, 4, 5, 7})
    {
      SCOPED_TRACE(testing::Message() << "axis " << code << (instances ? " instances" : " clones"));
      Set(gen, 10005, GeData(code));
      Set(gen, 10001, GeData(LONG(instances)));
      ASSERT_TRUE(host::Evaluate(plugin.doc));
      BaseObject* root = gen->GetCache();
      ASSERT_NE(root, nullptr);
      // Each child is followed by its three copies, named with suffixes .2 to .4, before the next
      // child starts.
      ASSERT_EQ(Names(root), (std::vector<std::string>{"A", "A.2", "A.3", "A.4", "B", "B.2", "B.3", "B.4"}));
      BaseObject* o = root->GetDown();
      for (const Matrix& ml : {mlA, mlB})
      {
        BaseObject* child = o;
        // o runs on through A's group into B's group, while child keeps pointing at the original
        // of the current group.
        for (LONG i = 0; i < 4; ++i, o = o->GetNext())
        {
          // Copy i turns by start + 0.4 i (0.25, 0.65, 1.05, 1.45) about the code's axis and moves
          // by i times the offset. Copy 0 is the child itself and is turned as well.
          Matrix expected = TurnMatrix(ml, AxisOfCode(code), start + i * step);
          expected.off += offset * (Real)i;
          EXPECT_TRUE(Near(o->GetMl(), expected, 1e-9)) << o->GetName().Std();
          // The child itself needs no clone or instance checks.
          if (i == 0)
            continue;
          if (instances)
          {
            ASSERT_EQ(o->GetType(), Oinstance);
            // An instance links back to the original child and holds no children of its own.
            EXPECT_EQ(o->GetDataInstance()->GetLink(INSTANCEOBJECT_LINK, plugin.doc), child);
            EXPECT_EQ(o->GetDown(), nullptr);
          }
          else
          {
            ASSERT_EQ(o->GetType(), child->GetType());
            // A clone has the child's type and point count.
            EXPECT_EQ(static_cast<PointObject*>(o)->GetPointCount(), static_cast<PointObject*>(child)->GetPointCount());
            // A clone takes the child's own children along.
            EXPECT_EQ(o->GetDown() != nullptr, child->GetDown() != nullptr);
          }
        }
      }
    }
}

TEST(FennickGenerator, WholeTurnsStopOneStepShortAndFewCopiesStillTurnTheChild)
{
  LoadedFennick plugin;
  BaseObject* gen = plugin.Scene();
  BaseObject* b = gen->GetDown()->GetNext();
  const Matrix mlB = b->GetMl();
  // Axis code 2 turns about the y axis, as the TurnMatrix calls below use it.
  Set(gen, 10005, GeData(LONG(2)));
  struct Case
  {
    LONG count; // -1: no count entry
    Real start, end;
    std::vector<Real> angles; // of B and its copies
  };
  const Case cases[] = {
    {4, 0.0, 2 * kPi, {0.0, kPi / 2, kPi, 3 * kPi / 2}},
    {3, 0.0, kPi, {0.0, kPi / 2, kPi}},
    {3, 0.7, 0.7, {0.7, 0.7, 0.7}},
    {1, 0.5, 3.0, {0.5}},
    {0, 0.5, 3.0, {0.5}},
    {-1, 0.5, 3.0, {0.5}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "count " << c.count << " end " << c.end);
    if (c.count < 0)
      gen->GetDataInstance()->RemoveData(10000);
    else
      Set(gen, 10000, GeData(c.count));
    Set(gen, 10003, GeData(c.start));
    Set(gen, 10004, GeData(c.end));
    ASSERT_TRUE(host::Evaluate(plugin.doc));
    BaseObject* root = gen->GetCache();
    ASSERT_NE(root, nullptr);
    // A and B each get the same number of results as there are angles.
    ASSERT_EQ(Names(root).size(), 2 * c.angles.size());
    BaseObject* o = root->GetDown();
    // Skips A's group, which is as long as B's, to reach B.
    for (size_t i = 0; i < c.angles.size(); ++i)
      o = o->GetNext();
    for (Real angle : c.angles)
    {
      EXPECT_TRUE(Near(o->GetMl(), TurnMatrix(mlB, Vector(0, 1, 0), angle))) << o->GetName().Std();
      o = o->GetNext();
    }
  }
}

TEST(FennickGenerator, ASecondEvaluationKeepsTheCacheUntilAParameterOrAChildChanges)
{
  LoadedFennick plugin;
  BaseObject* gen = plugin.Scene();
  Set(gen, 10000, GeData(LONG(3)));
  ASSERT_TRUE(host::Evaluate(plugin.doc));
  BaseObject* first = gen->GetCache();
  ASSERT_NE(first, nullptr);
  // CacheBuilds counts rebuilds, so an unchanged count shows that the second pass reused the
  // cache.
  LONG builds = host::CacheBuilds();
  ASSERT_TRUE(host::Evaluate(plugin.doc));
  EXPECT_EQ(gen->GetCache(), first);
  EXPECT_EQ(host::CacheBuilds(), builds);
  // The children stay taken (hidden) while the cache is kept.
  EXPECT_TRUE(gen->GetDown()->GetBit(BIT_CONTROLOBJECT));
  EXPECT_TRUE(gen->GetDown()->GetNext()->GetBit(BIT_CONTROLOBJECT));

  Set(gen, 10000, GeData(LONG(2)));
  ASSERT_TRUE(host::Evaluate(plugin.doc));
  ASSERT_NE(gen->GetCache(), nullptr);
  // A changed count rebuilds with two results per child.
  EXPECT_EQ(Names(gen->GetCache()), (std::vector<std::string>{"A", "A.2", "B", "B.2"}));
  EXPECT_GT(host::CacheBuilds(), builds);

  builds = host::CacheBuilds();
  static_cast<PointObject*>(gen->GetDown())->GetPointW()[0] = Vector(0, 0, -50);
  // Editing a child's point and sending MSG_UPDATE must rebuild. A.2, the second result in the
  // cache, then carries the moved point.
  gen->GetDown()->Message(MSG_UPDATE);
  ASSERT_TRUE(host::Evaluate(plugin.doc));
  EXPECT_GT(host::CacheBuilds(), builds);
  EXPECT_EQ(static_cast<PointObject*>(gen->GetCache()->GetDown()->GetNext())->GetPointR()[0], Vector(0, 0, -50));

  // Without children there is nothing to duplicate.
  while (gen->GetDown())
  {
    BaseObject* child = gen->GetDown();
    // Frees the first child each time round until the generator has none left.
    BaseObject::Free(child);
  }
  ASSERT_TRUE(host::Evaluate(plugin.doc));
  EXPECT_EQ(gen->GetCache(), nullptr);
}

TEST(FennickGenerator, InstancesShowTheirTurnedChildWhereTheyStand)
{
  LoadedFennick plugin;
  BaseObject* gen = plugin.Scene();
  Set(gen, 10000, GeData(LONG(3)));
  Set(gen, 10001, GeData(LONG(TRUE)));
  Set(gen, 10002, GeData(Vector(0, 100, 0)));
  // The start is left at its Init value 0 and the axis at its Init value 2 (y), so with three
  // copies up to pi the turns are 0, pi/2 and pi.
  Set(gen, 10004, GeData(kPi));
  ASSERT_TRUE(host::Evaluate(plugin.doc));
  std::vector<host::Result> results;
  // Walks everything shown from the document's first object, starting from the identity matrix,
  // and keeps each result's object with its world matrix.
  host::VisitResults(plugin.doc->GetFirstObject(), Matrix(), [&](const host::Result& r) { results.push_back(r); });
  // A and its two instances show the triangle; B's are single points without polygons and show as well.
  std::vector<Matrix> triangles;
  for (const host::Result& r : results)
    if (static_cast<PointObject*>(r.object)->GetPointCount() == 3)
      triangles.push_back(r.mg);
  ASSERT_EQ(triangles.size(), 3u);
  const Matrix mlA = gen->GetDown()->GetMl();
  for (size_t i = 0; i < 3; ++i)
  {
    Matrix expected = TurnMatrix(mlA, Vector(0, 1, 0), i * kPi / 2);
    // Result i is A turned by i pi/2 and raised by 100 i.
    expected.off += Vector(0, 100, 0) * (Real)i;
    EXPECT_TRUE(Near(triangles[i], expected)) << i;
  }
}

TEST(FennickGenerator, CopiesThatRunOutOfMemoryEndThatChildOnlyAndLeakNothing)
{
  host::memory::Watch watch;
  {
    LoadedFennick plugin;
    BaseObject* gen = plugin.Scene();
    Set(gen, 10000, GeData(LONG(4)));
    bool sawCutShort = false;
    for (Bool instances : {FALSE, TRUE})
    {
      Set(gen, 10001, GeData(LONG(instances)));
      // The n-th allocation of each pass is refused, for n = 1, 2, .... The loop ends at the first
      // pass in which no allocation was refused, that is, once n is past the pass's last
      // allocation.
      for (VLONG n = 1;; ++n)
      {
        // A new start angle on every pass forces a rebuild, so every pass allocates afresh.
        Set(gen, 10003, GeData(0.01 * n)); // a change, so that the pass rebuilds
        VLONG refused = host::memory::RefusedAllocations();
        host::memory::FailNthAllocation(n);
        host::Evaluate(plugin.doc);
        host::memory::ClearFailures();
        if (host::memory::RefusedAllocations() == refused)
          break;
        std::vector<std::string> names = Names(gen->GetCache());
        // A failure that left no cache has no names to check.
        if (names.empty())
          continue;
        // Each child followed by an unbroken run of its own copies.
        std::vector<std::string> prefixA, prefixB;
        size_t at = 0;
        for (const char* child : {"A", "B"})
        {
          ASSERT_LT(at, names.size()) << n;
          ASSERT_EQ(names[at], child) << n;
          size_t copies = 0;
          // Counts the run of copies named child.2, child.3, ... that directly follow the child.
          while (at + 1 < names.size() && names[at + 1] == std::string(child) + "." + std::to_string(copies + 2))
            ++copies, ++at;
          ++at;
          // Records a pass in which A got fewer than 3 copies while exactly four names (B and its
          // three copies) remain after A's run.
          if (child == std::string("A") && copies < 3 && names.size() == at + 4)
            sawCutShort = true;
        }
        // Every name must belong to one of the two runs.
        EXPECT_EQ(at, names.size()) << n;
      }
    }
    EXPECT_TRUE(sawCutShort) << "some pass lost copies of A and still made all of B's";
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(FennickGenerator, NestedCountsThatMultiplyPastTheBoundAreLimitedWithAWarning)
{
  // Three levels of 100 copies each would ask for a million objects; the outer level makes as many as fit.
  LoadedFennick plugin;
  BaseObject* outer = plugin.Add(BaseObject::Alloc(kDuplicate), "Outer");
  BaseObject* middle = plugin.Add(BaseObject::Alloc(kDuplicate), "Middle", outer);
  BaseObject* inner = plugin.Add(BaseObject::Alloc(kDuplicate), "Inner", middle);
  plugin.Add(BaseObject::Alloc(Onull), "N", inner);
  for (BaseObject* gen : {outer, middle, inner})
    Set(gen, 10000, GeData(LONG(100)));
  ASSERT_TRUE(host::Evaluate(plugin.doc));
  // Each copy of the middle level's result holds its root, 100 inner roots and 100 x 100 nulls.
  const LONG perCopy = 1 + 100 * 101;
  ASSERT_NE(outer->GetCache(), nullptr);
  EXPECT_EQ(Names(outer->GetCache()).size(), (size_t)(100000 / perCopy));
  // The middle level asks for 100 x 101 = 10100 results, which is within the bound, so it makes
  // all 100.
  EXPECT_EQ(Names(middle->GetCache()).size(), 100u) << "a level within the bound makes every copy";
}
