// Spline primitives: the rectangle's and the circle's line objects against their closed forms, what a user sees
// of them after evaluation, their descriptions and clamping, and failures when memory runs out.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "api.h"
#include "host_builtins.h"
#include "host_panel.h"
#include "host_primitives.h"
#include "host_scene.h"
#include "temp_folder.h"
#include "host_memory.h"
#include "host_evaluation.h"
#include "host_nodes.h"

namespace
{
// A document holding one spline primitive, evaluated.
struct Evaluated
{
  // Only doc is freed by the destructor; op is never freed on its own here, once it has been
  // inserted into doc.
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* op = nullptr;

  // Each pair sets one parameter by its ID before the object is inserted at the top level and
  // evaluated once. An empty list keeps the type's defaults, which the default-radius test relies
  // on.
  Evaluated(LONG type, const std::vector<std::pair<LONG, Real>>& sizes)
  {
    op = BaseObject::Alloc(type);
    op->SetName(String("Outline"));
    for (const auto& s : sizes)
      op->SetParameter(DescID(s.first), GeData(s.second));
    doc->InsertObject(op, nullptr, nullptr);
    Evaluate();
  }
  ~Evaluated() { BaseDocument::Free(doc); }

  // Because a fatal gtest assertion only returns from this helper, a failed evaluation does not
  // stop the calling test. Callers then go on to check for a null line.
  void Evaluate() { ASSERT_TRUE(host::Evaluate(doc, nullptr)); }

  // The line object the user sees for the primitive.
  const LineObject* Line() const
  {
    // Walks the evaluated results from the first object with an identity matrix and keeps the last
    // result whose type is Oline. It returns nullptr when there is none, so every caller asserts
    // on the result before using it.
    const LineObject* line = nullptr;
    host::VisitResults(doc->GetFirstObject(), Matrix(), [&](const host::Result& r) {
      if (r.object->GetType() == Oline)
        line = static_cast<const LineObject*>(r.object);
    });
    return line;
  }
};

// The single segment must cover every point of the line. A fatal failure here leaves only this
// helper, not the test.
void ExpectOneClosedSegment(const LineObject* line)
{
  ASSERT_EQ(line->GetSegmentCount(), 1);
  EXPECT_EQ(line->GetSegmentR()[0].cnt, line->GetPointCount());
  EXPECT_TRUE(line->GetSegmentR()[0].closed);
}

// std::atan2 returns an angle in [-pi, pi] measured from +X. For example, (0, 1) gives pi/2 and
// (-1, 0) gives pi.
Real AngleOf(const Vector& p)
{
  return std::atan2(p.y, p.x);
}
} // namespace

TEST(SplinePrimitives, RectangleLineRunsThroughItsCornersFromTheTopLeft)
{
  struct Case
  {
    Real width, height;
  };
  // The cases are a square, a rectangle wider than it is high, and a tall one with a fractional
  // width, so the test does not depend on whether width or height is larger.
  const Case cases[] = {{200, 200}, {4, 2}, {0.5, 30}};
  for (const Case& c : cases)
  {
    Evaluated e(Orectanglespline, {{PRIMITIVE_RECTANGLE_WIDTH, c.width}, {PRIMITIVE_RECTANGLE_HEIGHT, c.height}});
    const LineObject* line = e.Line();
    ASSERT_NE(line, nullptr) << c.width;
    ExpectOneClosedSegment(line);
    // Corners come from half sizes. For 4 x 2, w = 2 and h = 1, which gives (-2, 1), (2, 1), (2,
    // -1), (-2, -1): clockwise from the top left, in the XY plane.
    const Real w = c.width / 2, h = c.height / 2;
    const std::vector<Vector> corners = {Vector(-w, h, 0), Vector(w, h, 0), Vector(w, -h, 0), Vector(-w, -h, 0)};
    ASSERT_EQ(line->GetPointCount(), 4) << c.width;
    for (LONG i = 0; i < 4; ++i)
      EXPECT_EQ(line->GetPointR()[i], corners[(size_t)i]) << c.width << " x " << c.height << " corner " << i;
    // GetRad reports the half extents and GetMp the centre, which is the origin for every size.
    EXPECT_EQ(e.op->GetRad(), Vector(w, h, 0));
    EXPECT_EQ(e.op->GetMp(), Vector());
  }
}

TEST(SplinePrimitives, CircleLineLiesOnTheCircleAllRound)
{
  for (Real r : {100.0, 2.5})
  {
    Evaluated e(Ocirclespline, {{PRIMITIVE_CIRCLE_RADIUS, r}});
    const LineObject* line = e.Line();
    ASSERT_NE(line, nullptr) << r;
    ExpectOneClosedSegment(line);
    const LONG n = line->GetPointCount();
    ASSERT_GT(n, 4);
    Real widestGap = 0.0;
    int onAxesAndDiagonals = 0;
    for (LONG i = 0; i < n; ++i)
    {
      const Vector& p = line->GetPointR()[i];
      EXPECT_EQ(p.z, 0.0);
      // Four cubic arcs stray outside the circle by at most 0.03% of the radius, never inside it.
      EXPECT_GE(Len(p), r * (1.0 - 1e-12)) << i;
      EXPECT_LE(Len(p), r * (1.0 + 3e-4)) << i;
      // Points at 0, 45, 90 ... degrees: on the circle exactly.
      Real eighths = AngleOf(p) / (pi / 4);
      if (std::fabs(eighths - std::round(eighths)) < 1e-9)
      {
        EXPECT_NEAR(Len(p), r, r * 1e-12) << "at " << 45 * std::round(eighths) << " degrees";
        ++onAxesAndDiagonals;
      }
      // Counter-clockwise, and smooth enough to look round.
      Real gap = AngleOf(line->GetPointR()[(i + 1) % n]) - AngleOf(p);
      // A negative step is the wrap from near pi to near -pi. From 3.1 to -3.1, the raw gap of
      // -6.2 plus 2 pi is about 0.08. A clockwise line would give gaps near 2 pi and fail the
      // 10-degree bound.
      if (gap < 0)
        gap += 2 * pi;
      widestGap = FMax(widestGap, gap);
    }
    // Exactly eight points must land on those directions, one per multiple of 45 degrees.
    EXPECT_EQ(onAxesAndDiagonals, 8) << r;
    EXPECT_EQ(line->GetPointR()[0], Vector(r, 0, 0));
    EXPECT_LT(widestGap, Rad(10.0)) << r;
    EXPECT_EQ(e.op->GetRad(), Vector(r, r, 0));
  }
}

TEST(SplinePrimitives, AChangedSizeRebuildsTheLineAndAZeroSizeGivesAPoint)
{
  Evaluated e(Ocirclespline, {});
  EXPECT_EQ(e.op->GetDataInstance()->GetReal(PRIMITIVE_CIRCLE_RADIUS), 100.0) << "the default radius";
  e.op->SetParameter(DescID(PRIMITIVE_CIRCLE_RADIUS), GeData(40.0));
  e.Evaluate();
  EXPECT_EQ(e.Line()->GetPointR()[0], Vector(40, 0, 0));

  // At radius zero every point collapses onto the origin. The loop checks whatever count the line
  // has, including none.
  e.op->SetParameter(DescID(PRIMITIVE_CIRCLE_RADIUS), GeData(0.0));
  e.Evaluate();
  const LineObject* line = e.Line();
  ASSERT_NE(line, nullptr);
  for (LONG i = 0; i < line->GetPointCount(); ++i)
    EXPECT_EQ(line->GetPointR()[i], Vector()) << i;
}

TEST(SplinePrimitives, AreGeneratorsKnownByTheirSceneNames)
{
  const struct
  {
    LONG type;
    const char* name;
  } cases[] = {{Ocirclespline, "circle"}, {Orectanglespline, "rectangle"}};
  for (const auto& c : cases)
  {
    EXPECT_TRUE(host::primitives::IsSplinePrimitive(c.type));
    const host::nodes::BuiltinObject* b = host::nodes::FindBuiltinObjectByName(c.name);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->type, c.type);
    EXPECT_EQ(b->info, OBJECT_GENERATOR);
    BaseObject* op = BaseObject::Alloc(c.type);
    // BuildMesh must return nullptr for these types; only BuildSpline produces their geometry.
    EXPECT_EQ(host::primitives::BuildMesh(c.type, *op->GetDataInstance()), nullptr) << "a spline, not a mesh";
    BaseObject::Free(op);
  }
  EXPECT_FALSE(host::primitives::IsSplinePrimitive(Ocube));
}

TEST(SplinePrimitives, PanelShowsTheSizesWithDefaultsAndAMinimumOfZero)
{
  struct Row
  {
    LONG type, id;
    const char* name;
    Real value;
  };
  const Row rows[] = {{Ocirclespline, PRIMITIVE_CIRCLE_RADIUS, "Radius", 100},
                      {Orectanglespline, PRIMITIVE_RECTANGLE_WIDTH, "Width", 200},
                      {Orectanglespline, PRIMITIVE_RECTANGLE_HEIGHT, "Height", 200}};
  for (const Row& row : rows)
  {
    BaseObject* op = BaseObject::Alloc(row.type);
    std::vector<host::resources::PanelItem> items;
    ASSERT_TRUE(host::resources::BuildPanel(op, items));
    const host::resources::PanelItem* item = nullptr;
    // A row matches on the first level of the item's DescID. If several items match, the last one
    // wins.
    for (const auto& i : items)
      if (i.id[0].id == row.id)
        item = &i;
    ASSERT_NE(item, nullptr) << row.name;
    EXPECT_EQ(item->name, String(row.name));
    EXPECT_EQ(item->dtype, DA_REAL);
    // Both the current value and the description's default must equal the expected default, since
    // a freshly allocated object has not been edited.
    EXPECT_EQ(item->value.GetReal(), row.value);
    EXPECT_EQ(item->description.GetReal(DESC_DEFAULT), row.value);
    EXPECT_EQ(item->description.GetReal(DESC_MIN), 0.0);
    EXPECT_FALSE(item->description.HasEntry(DESC_MAX));
    EXPECT_EQ(item->description.GetLong(DESC_UNIT), DESC_UNIT_METER);
    BaseObject::Free(op);
  }
}

TEST(SplinePrimitives, SizesBelowZeroAreClampedInEditsAndSceneFiles)
{
  BaseObject* circle = BaseObject::Alloc(Ocirclespline);
  // SetParameter stores a negative radius as 0 rather than keeping -5.
  circle->SetParameter(DescID(PRIMITIVE_CIRCLE_RADIUS), GeData(-5.0));
  EXPECT_EQ(circle->GetDataInstance()->GetReal(PRIMITIVE_CIRCLE_RADIUS), 0.0);
  BaseObject::Free(circle);

  TempFolder folder;
  // The first data entry is expected to land in the width and be clamped to 0. The second keeps
  // its 7, and only the clamped value produces a warning, placed at that entry's value.
  const std::string path = folder.Write("scene.json", R"({"format": "plughost-scene", "version": 1, "objects": [
      {"type": "rectangle", "name": "R", "data": [{"id": 2060, "type": "real", "value": -3.0},
                                                  {"id": 2061, "type": "real", "value": 7.0}]}]})");
  BaseDocument* doc = BaseDocument::Alloc();
  host::Error error;
  std::vector<host::Error> warnings;
  ASSERT_TRUE(host::scene::Load(path, doc, &error, &warnings)) << error;
  BaseObject* rectangle = doc->GetFirstObject();
  ASSERT_NE(rectangle, nullptr);
  EXPECT_EQ(rectangle->GetType(), Orectanglespline);
  EXPECT_EQ(rectangle->GetDataInstance()->GetReal(PRIMITIVE_RECTANGLE_WIDTH), 0.0);
  EXPECT_EQ(rectangle->GetDataInstance()->GetReal(PRIMITIVE_RECTANGLE_HEIGHT), 7.0);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].place, "/objects/0/data/0/value");
  BaseDocument::Free(doc);
}

TEST(SplinePrimitives, FailWithoutLeaksWhenMemoryRunsOut)
{
  for (LONG type : {Ocirclespline, Orectanglespline})
  {
    BaseObject* op = BaseObject::Alloc(type);
    ASSERT_NE(op, nullptr);
    bool built = false;
    // n picks which allocation fails, starting with the first and moving on until the build
    // succeeds. Every earlier attempt must return nullptr without leaking. The bound of 100 stops
    // the loop if a build never succeeds.
    for (VLONG n = 1; !built; ++n)
    {
      ASSERT_LT(n, 100) << "a spline of four points needs a handful of blocks";
      // A fresh watch for each attempt counts only that attempt's blocks. Its check comes after
      // any built spline has been freed.
      host::memory::Watch watch;
      host::memory::FailNthAllocation(n);
      SplineObject* spline = host::primitives::BuildSpline(type, *op->GetDataInstance());
      // Failures are cleared straight after the build, so the checks and frees that follow
      // allocate normally.
      host::memory::ClearFailures();
      built = spline != nullptr;
      if (spline)
      {
        EXPECT_EQ(spline->GetPointCount(), 4);
        EXPECT_TRUE(spline->IsClosed());
        BaseObject* made = spline;
        BaseObject::Free(made);
      }
      EXPECT_EQ(watch.LeakedBlocks(), 0) << "failing allocation " << n;
    }
    BaseObject::Free(op);
  }
}
