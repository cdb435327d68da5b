// The spline noise deformer through its loaded library: registration and parameters, displacement of line
// objects against the host noise (straight, single-point, closed and malformed segments), breaks,
// re-evaluation over time, level-0 scenes, enabling and the preview bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api.h"
#include "api_splinedata.h"
#include "host_loader.h"
#include "host_panel.h"
#include "host_scene.h"
#include "meshes.h"
#include "temp_folder.h"
#include "host_registry.h"
#include "host_evaluation.h"
#include "host_resources.h"
#include "host_document.h"
#include "host_threads.h"

namespace
{
const LONG kLorvish = 1015654;

struct LoadedLorvish
{
  host::plugins::Loader loader;
  BaseDocument* doc = nullptr;

  LoadedLorvish()
  {
    loader.StartLibraries({std::string(PLUGHOST_PLUGIN_DIR) + "/Lorvish/Lorvish.so"});
    doc = BaseDocument::Alloc();
    host::document::SetActiveDocument(doc);
  }
  ~LoadedLorvish()
  {
    host::document::SetActiveDocument(nullptr);
    BaseDocument::Free(doc);
    loader.End();
  }
  // A line object with the points and segments given (counts as written, also malformed ones).
  LineObject* Line(const std::vector<Vector>& points, const std::vector<Segment>& segments)
  {
    LineObject* line = LineObject::Alloc((LONG)points.size(), (LONG)segments.size());
    for (size_t i = 0; i < points.size(); ++i)
      line->GetPointW()[i] = points[i];
    for (size_t s = 0; s < segments.size(); ++s)
      line->GetSegmentW()[s] = segments[s];
    line->Message(MSG_UPDATE);
    doc->InsertObject(line, nullptr, nullptr);
    return line;
  }
  BaseObject* Deformer(BaseObject* parent)
  {
    BaseObject* op = BaseObject::Alloc(kLorvish);
    if (op)
      doc->InsertObject(op, parent, nullptr);
    return op;
  }
};

using meshtest::Deformed;
using meshtest::PointsOf;

// d = (noise - 0.5) x 2 of the deformer's settings at a noise-field position, from the host library directly.
Real HostSignedNoiseAt(const BaseContainer& bc, const Vector& position, Real t)
{
  HostNoise* n = HostNoise::Alloc(bc.GetLong(6013));
  n->InitFbm((LONG)std::ceil(bc.GetReal(6007)), bc.GetReal(6008), bc.GetReal(6009));
  Real v = n->Noise(bc.GetLong(4002), 0, position * 3.875, t, bc.GetReal(6007), bc.GetBool(6010));
  HostNoise::Free(n);
  return (v - 0.5) * 2.0;
}

// The same for a deformer-space point of a field that does not move.
Real HostSignedNoise(const BaseContainer& bc, const Vector& q, Real t = 0.0)
{
  return HostSignedNoiseAt(bc, (bc.GetVector(3072) + q) / bc.GetReal(3008), t);
}

// Points up the z axis, off the noise lattice (gradient noise is 0 on its lattice points).
std::vector<Vector> Column(int count, double spacing)
{
  std::vector<Vector> p;
  for (int i = 0; i < count; ++i)
    p.push_back(Vector(1.3, 0.7, 0.2 + spacing * i));
  return p;
}
} // namespace

TEST(LorvishPlugin, RegistrationAndInitValues)
{
  LoadedLorvish l;
  const host::plugins::Registration* r = host::plugins::Find(kLorvish);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, host::plugins::Kind::Object);
  EXPECT_EQ(r->info, OBJECT_MODIFIER);
  EXPECT_EQ(r->diskLevel, 1);
  EXPECT_TRUE(r->description == String("Olorvish"));
  EXPECT_TRUE(r->icon == String("lorvish.tif"));
  EXPECT_TRUE(r->name == String("Spline Noise"));

  BaseObject* op = l.Deformer(nullptr);
  ASSERT_NE(op, nullptr);
  const BaseContainer* bc = op->GetDataInstance();
  struct Row
  {
    LONG id;
    GeData init;
  };
  const Row rows[] = {
    {1000, GeData(10.0)}, {4000, GeData((LONG)0)},  {5000, GeData(200.0)},       {3003, GeData(Vector(200, 0, 0))},
    {3004, GeData(1.0)},  {3005, GeData((LONG)0)},  {3007, GeData((LONG)0)},     {3008, GeData(100.0)},
    {3071, GeData(0.0)},  {3072, GeData(Vector())}, {4002, GeData((LONG)13)},    {100000, GeData(BaseTime())},
    {6007, GeData(3.0)},  {6008, GeData(2.0)},      {6009, GeData(2.0)},         {6010, GeData((LONG)0)},
    {6011, GeData(0.5)},  {6012, GeData(10.0)},     {6013, GeData((LONG)12345)},
  };
  for (const Row& row : rows)
  {
    const GeData* value = bc->GetDataPointer(row.id);
    ASSERT_NE(value, nullptr) << row.id;
    EXPECT_TRUE(*value == row.init) << row.id;
  }
  const SplineData* curve = static_cast<const SplineData*>(bc->GetCustomDataType(2000, CUSTOMDATATYPE_SPLINE));
  ASSERT_NE(curve, nullptr);
  ASSERT_EQ(curve->GetKnotCount(), 4);
  const double knots[4][2] = {{0, 0}, {0.1, 1}, {0.9, 1}, {1, 0}};
  for (LONG i = 0; i < 4; ++i)
  {
    EXPECT_EQ(curve->GetKnot(i)->pos.x, knots[i][0]);
    EXPECT_EQ(curve->GetKnot(i)->pos.y, knots[i][1]);
    EXPECT_EQ(curve->GetKnot(i)->flags, 0);
  }
}

TEST(LorvishPlugin, StraightSegmentWindsHalfATurnOverHalfAWavelength)
{
  LoadedLorvish l;
  LineObject* line = l.Line({Vector(0, 0, 0), Vector(0, 0, 100)}, {{2, FALSE}});
  BaseObject* mod = l.Deformer(line);
  ASSERT_TRUE(host::Evaluate(l.doc));
  const BaseContainer& bc = *mod->GetDataInstance();
  std::vector<Vector> after = Deformed(line);
  ASSERT_EQ(after.size(), 2u);
  Real d0 = HostSignedNoise(bc, Vector(0, 0, 0)), d1 = HostSignedNoise(bc, Vector(0, 0, 100));
  EXPECT_NEAR(Len(after[0] - Vector(10.0 * d0, 0, 0)), 0.0, 1e-9);
  // s = 100 of a 200 wavelength: theta = pi, along -x.
  EXPECT_NEAR(Len(after[1] - Vector(-10.0 * d1, 0, 100)), 0.0, 1e-9);
  EXPECT_GT(std::fabs(d0) + std::fabs(d1), 1e-3);
}

TEST(LorvishPlugin, PointsMoveInTheNormalPlaneAtTheirArcAngle)
{
  LoadedLorvish l;
  // Along +x: second axis (0, -1, 0), first axis (0, 0, 1); the deformer sits at (5, 0, 0).
  std::vector<Vector> points;
  for (int i = 0; i < 9; ++i)
    points.push_back(Vector(25.0 * i, 0, 0));
  LineObject* line = l.Line(points, {{9, FALSE}});
  BaseObject* mod = l.Deformer(line);
  Matrix ml;
  ml.off = Vector(5, 0, 0);
  mod->SetMl(ml);
  BaseContainer* bc = mod->GetDataInstance();
  bc->SetReal(1000, 30.0);
  bc->SetReal(5000, 100.0);
  ASSERT_TRUE(host::Evaluate(l.doc));
  std::vector<Vector> after = Deformed(line);
  for (int i = 0; i < 9; ++i)
  {
    Real s = 25.0 * i, theta = 2.0 * pi * s / 100.0;
    Real d = HostSignedNoise(*bc, points[i] - ml.off);
    Vector expected = points[i] + (Vector(0, 0, 1) * std::cos(theta) + Vector(0, -1, 0) * std::sin(theta)) * (30.0 * d);
    EXPECT_NEAR(Len(after[i] - expected), 0.0, 1e-9) << i;
  }
}

TEST(LorvishPlugin, ClosedSegmentReachesTheEndOfItsCurve)
{
  LoadedLorvish l;
  // A closed square: the length is the open polyline (30), so the last point sits at x = 1 of the curve.
  std::vector<Vector> square = {Vector(0, 0, 0), Vector(10, 0, 0), Vector(10, 10, 0), Vector(0, 10, 0)};
  LineObject* line = l.Line(square, {{4, TRUE}});
  BaseObject* mod = l.Deformer(line);
  mod->GetDataInstance()->SetBool(4000, TRUE);
  ASSERT_TRUE(host::Evaluate(l.doc));
  std::vector<Vector> after = Deformed(line);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_TRUE(after[0] == square[0]); // curve 0 at the start
  EXPECT_TRUE(after[3] == square[3]); // and 0 at the end: s / L = 1
  EXPECT_NE(Len(after[1] - square[1]), 0.0);
  EXPECT_NE(Len(after[2] - square[2]), 0.0);
}

TEST(LorvishPlugin, TheCurveWeighsEachPointAtItsFractionOfTheArcLength)
{
  LoadedLorvish l;
  // Short first and last steps: the arc fractions 0.01 and 0.99 sit on the curve's slopes, where the index
  // fractions 0.25 and 0.75 would read its flat top.
  std::vector<Vector> points;
  for (Real z : {0.0, 1.0, 50.0, 99.0, 100.0})
    points.push_back(Vector(1.3, 0.7, z));
  LineObject* line = l.Line(points, {{5, FALSE}});
  BaseObject* mod = l.Deformer(line);
  BaseContainer* bc = mod->GetDataInstance();
  bc->SetBool(4000, TRUE);
  ASSERT_TRUE(host::Evaluate(l.doc));
  const SplineData* curve = static_cast<const SplineData*>(bc->GetCustomDataType(2000, CUSTOMDATATYPE_SPLINE));
  ASSERT_NE(curve, nullptr);
  std::vector<Vector> after = Deformed(line);
  ASSERT_EQ(after.size(), points.size());
  for (size_t i = 0; i < points.size(); ++i)
  {
    Real s = points[i].z, theta = 2.0 * pi * s / 200.0;
    Real weight = curve->GetPoint(s / 100.0).y;
    Real d = HostSignedNoise(*bc, points[i]);
    Vector expected =
      points[i] + (Vector(1, 0, 0) * std::cos(theta) + Vector(0, 1, 0) * std::sin(theta)) * (weight * d * 10.0);
    EXPECT_NEAR(Len(after[i] - expected), 0.0, 1e-9) << i;
  }
  EXPECT_LT(curve->GetPoint(0.01).y, 0.5);
  EXPECT_GT(std::fabs(HostSignedNoise(*bc, points[1])), 1e-2);
  EXPECT_GT(std::fabs(HostSignedNoise(*bc, points[3])), 1e-2);
}

// At a document time of 1.5 s: a moving field is sampled at (q + offset - velocity x t) / size, an animated one
// at the time (time offset + t) x speed, a still one at speed x time offset.
TEST(LorvishPlugin, MovingAndAnimatedNoiseAtANonZeroTime)
{
  struct Case
  {
    Bool animate, move;
  } cases[] = {{FALSE, FALSE}, {TRUE, FALSE}, {FALSE, TRUE}, {TRUE, TRUE}};
  const Real t = 1.5, speed = 0.7, timeOffset = 0.4;
  const Vector velocity(30, -20, 10), positionOffset(4, -3, 2);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.animate) + " " + std::to_string(c.move));
    LoadedLorvish l;
    l.doc->SetTime(BaseTime(45.0, 30.0));
    std::vector<Vector> points = Column(2, 50.0);
    LineObject* line = l.Line(points, {{2, FALSE}});
    BaseObject* mod = l.Deformer(line);
    BaseContainer* bc = mod->GetDataInstance();
    bc->SetBool(3005, c.animate);
    bc->SetBool(3007, c.move);
    bc->SetVector(3003, velocity);
    bc->SetReal(3004, speed);
    bc->SetReal(3071, timeOffset);
    bc->SetVector(3072, positionOffset);
    ASSERT_TRUE(host::Evaluate(l.doc));
    std::vector<Vector> after = Deformed(line);
    ASSERT_EQ(after.size(), 2u);
    Real noiseTime = c.animate ? (timeOffset + t) * speed : speed * timeOffset;
    // The second point is a quarter wavelength on: it moves along the frame's second axis, +y.
    const Vector directions[2] = {Vector(1, 0, 0), Vector(0, 1, 0)};
    for (size_t i = 0; i < 2; ++i)
    {
      Vector field = points[i] + positionOffset - (c.move ? velocity * t : Vector());
      Real d = HostSignedNoiseAt(*bc, field / 100.0, noiseTime);
      EXPECT_NEAR(Len(after[i] - (points[i] + directions[i] * (10.0 * d))), 0.0, 1e-9) << i;
      EXPECT_GT(std::fabs(d), 1e-3) << i;
    }
  }
}

// A deformer flattened along y samples the noise at the points' coordinates along the axes it keeps, 0 along the
// lost one (the inverse of a singular matrix, the identity, would sample at the points as they stand).
TEST(LorvishPlugin, AFlattenedDeformerSamplesAlongTheAxesItKeeps)
{
  LoadedLorvish l;
  std::vector<Vector> points = Column(2, 50.0);
  LineObject* line = l.Line(points, {{2, FALSE}});
  BaseObject* mod = l.Deformer(line);
  mod->SetMl(Matrix(Vector(10, 0, 0), Vector(2, 0, 0), Vector(0, 0, 0), Vector(0, 0, 1)));
  ASSERT_TRUE(host::Evaluate(l.doc));
  std::vector<Vector> after = Deformed(line);
  ASSERT_EQ(after.size(), 2u);
  const Vector directions[2] = {Vector(1, 0, 0), Vector(0, 1, 0)};
  for (size_t i = 0; i < 2; ++i)
  {
    Real d = HostSignedNoise(*mod->GetDataInstance(), Vector((points[i].x - 10.0) / 2.0, 0.0, points[i].z));
    EXPECT_NEAR(Len(after[i] - (points[i] + directions[i] * (10.0 * d))), 0.0, 1e-9) << i;
    EXPECT_GT(std::fabs(d), 1e-3) << i;
  }
}

TEST(LorvishPlugin, SinglePointsMalformedSegmentsAndNothingToDo)
{
  LoadedLorvish l;
  // A one-point segment moves along +x by d x amplitude, even with the curve on (no length to weigh).
  LineObject* one = l.Line({Vector(3, 4, 5)}, {{1, FALSE}});
  BaseObject* oneMod = l.Deformer(one);
  oneMod->GetDataInstance()->SetBool(4000, TRUE);
  // No segment records: one open segment over every point.
  LineObject* bare = l.Line(Column(5, 20.0), {});
  l.Deformer(bare);
  // Counts past the point array end at its last point.
  LineObject* over = l.Line(Column(5, 20.0), {{3, FALSE}, {40, FALSE}, {7, TRUE}});
  l.Deformer(over);
  // Scale 0 and a negative wavelength move nothing.
  LineObject* unscaled = l.Line(Column(3, 20.0), {{3, FALSE}});
  l.Deformer(unscaled)->GetDataInstance()->SetReal(3008, 0.0);
  LineObject* backwards = l.Line(Column(3, 20.0), {{3, FALSE}});
  l.Deformer(backwards)->GetDataInstance()->SetReal(5000, -200.0);
  ASSERT_TRUE(host::Evaluate(l.doc));

  Real d = HostSignedNoise(*oneMod->GetDataInstance(), Vector(3, 4, 5));
  EXPECT_NEAR(Len(Deformed(one)[0] - Vector(3 + 10.0 * d, 4, 5)), 0.0, 1e-9);
  std::vector<Vector> b = Deformed(bare), o = Deformed(over);
  ASSERT_EQ(b.size(), 5u);
  ASSERT_EQ(o.size(), 5u);
  for (int i = 0; i < 5; ++i)
    EXPECT_NE(Len(b[i] - Column(5, 20.0)[i]), 0.0) << i;
  // The second segment starts at point 3 and runs to the end: its first point turns at angle 0 again.
  Real d3 = HostSignedNoise(*over->GetDown()->GetDataInstance(), Column(5, 20.0)[3]);
  EXPECT_NEAR(Len(o[3] - (Column(5, 20.0)[3] + Vector(10.0 * d3, 0, 0))), 0.0, 1e-9);
  EXPECT_TRUE(Deformed(unscaled) == PointsOf(unscaled));
  EXPECT_TRUE(Deformed(backwards) == PointsOf(backwards));
}

TEST(LorvishPlugin, BreakStopsEveryPointAfterTheAskingOne)
{
  LoadedLorvish l;
  LineObject* line = l.Line(Column(300, 1.0), {{100, FALSE}, {200, FALSE}});
  BaseObject* mod = l.Deformer(line);
  BaseObject* copy = static_cast<BaseObject*>(line->GetClone(0, nullptr));
  ObjectData* data = static_cast<ObjectData*>(mod->GetNodeData());
  BaseThread thread;
  host::ThreadAccess::BreakAtTest(thread, 2); // u = 0 asks, u = 128 (in the second segment) asks for the break
  ASSERT_TRUE(data->ModifyObject(mod, l.doc, copy, Matrix(), Matrix(), 1.0, 0, &thread));
  EXPECT_EQ(host::ThreadAccess::GetTestCount(thread), 2);
  std::vector<Vector> before = PointsOf(line), after = PointsOf(copy);
  LONG moved = 0;
  for (size_t i = 0; i < before.size(); ++i)
  {
    if (i >= 128)
      EXPECT_TRUE(after[i] == before[i]) << i;
    else
      moved += after[i] != before[i];
  }
  EXPECT_GT(moved, 100);
  BaseObject::Free(copy);
}

TEST(LorvishPlugin, DirtyOnlyWhenTimeChangesAndTheNoiseMoves)
{
  LoadedLorvish l;
  LineObject* line = l.Line(Column(4, 30.0), {{4, FALSE}});
  BaseObject* mod = l.Deformer(line);
  l.doc->SetTime(BaseTime(10.0, 30.0));
  ASSERT_TRUE(host::Evaluate(l.doc));
  LONG dirty = mod->GetDirty(DIRTYFLAGS_DATA);
  const BaseObject* cache = line->GetDeformCache();
  l.doc->SetTime(BaseTime(11.0, 30.0));
  ASSERT_TRUE(host::Evaluate(l.doc));
  EXPECT_EQ(mod->GetDirty(DIRTYFLAGS_DATA), dirty);
  EXPECT_EQ(line->GetDeformCache(), cache);

  mod->GetDataInstance()->SetBool(3005, TRUE);
  ASSERT_TRUE(host::Evaluate(l.doc));
  std::vector<Vector> at11 = Deformed(line);
  dirty = mod->GetDirty(DIRTYFLAGS_DATA);
  ASSERT_TRUE(host::Evaluate(l.doc));
  EXPECT_EQ(mod->GetDirty(DIRTYFLAGS_DATA), dirty); // unchanged time: clean
  l.doc->SetTime(BaseTime(12.0, 30.0));
  ASSERT_TRUE(host::Evaluate(l.doc));
  EXPECT_GT(mod->GetDirty(DIRTYFLAGS_DATA), dirty);
  EXPECT_TRUE(mod->GetDataInstance()->GetTime(100000) == BaseTime(12.0, 30.0));
  EXPECT_FALSE(Deformed(line) == at11);
}

TEST(LorvishPlugin, LevelZeroScenesConvertSizeAndNoiseKind)
{
  LoadedLorvish l;
  TempFolder folder;
  auto scene = [&](const std::string& name, int level, const std::string& data) {
    return folder.Write(name + ".json", "{\"format\": \"plughost-scene\", \"version\": 1, \"objects\": [{\"type\": "
                                        "1015654, \"name\": \"" +
                                          name + "\", \"level\": " + std::to_string(level) + ", \"data\": [" + data +
                                          "]}]}");
  };
  const std::string oldSize = "{\"id\": 3002, \"type\": \"real\", \"value\": 3.875}";
  const std::string oldKind = "{\"id\": 3001, \"type\": \"long\", \"value\": 3012}";
  const std::string ownType = "{\"id\": 4002, \"type\": \"long\", \"value\": 8}";
  host::Error error;
  ASSERT_TRUE(host::scene::Load(scene("A", 0, oldSize + ", " + oldKind + ", " + ownType), l.doc, &error))
    << error.Text();
  ASSERT_TRUE(host::scene::Load(scene("B", 0, ownType), l.doc, &error)) << error.Text();
  ASSERT_TRUE(host::scene::Load(scene("C", 1, oldSize + ", " + oldKind + ", " + ownType), l.doc, &error))
    << error.Text();
  const BaseContainer* a = l.doc->SearchObject(String("A"))->GetDataInstance();
  const BaseContainer* b = l.doc->SearchObject(String("B"))->GetDataInstance();
  const BaseContainer* c = l.doc->SearchObject(String("C"))->GetDataInstance();
  EXPECT_NEAR(a->GetReal(3008), 10.0, 1e-12);
  EXPECT_EQ(a->GetLong(4002), 13);
  EXPECT_EQ(b->GetReal(3008), 100.0);
  EXPECT_EQ(b->GetLong(4002), 8); // no old kind: the type stays
  EXPECT_EQ(c->GetReal(3008), 100.0);
  EXPECT_EQ(c->GetLong(4002), 8);
}

TEST(LorvishPlugin, EnablingFollowsTheSwitchesAndTheNoiseType)
{
  LoadedLorvish l;
  BaseObject* op = l.Deformer(nullptr);
  std::vector<host::resources::PanelItem> items;
  auto enabled = [&](LONG id) {
    for (const auto& item : items)
      if (item.id[0].id == id)
        return item.enabled;
    ADD_FAILURE() << "no parameter " << id;
    return false;
  };
  ASSERT_TRUE(host::resources::BuildPanel(op, items));
  EXPECT_FALSE(enabled(2000));
  EXPECT_FALSE(enabled(3003));
  EXPECT_FALSE(enabled(3004));
  EXPECT_TRUE(enabled(3005));
  EXPECT_TRUE(enabled(3008));
  BaseContainer* bc = op->GetDataInstance();
  bc->SetBool(4000, TRUE);
  bc->SetBool(3005, TRUE);
  bc->SetBool(3007, TRUE);
  ASSERT_TRUE(host::resources::BuildPanel(op, items));
  EXPECT_TRUE(enabled(2000));
  EXPECT_TRUE(enabled(3003));
  EXPECT_TRUE(enabled(3004));
  bc->SetLong(4002, 99);
  ASSERT_TRUE(host::resources::BuildPanel(op, items));
  for (LONG id : {3003, 3004, 3005, 3006, 3007, 3008, 6007, 6010})
    EXPECT_FALSE(enabled(id)) << id;
  EXPECT_TRUE(enabled(2000));
  EXPECT_TRUE(enabled(6013));
}

TEST(LorvishPlugin, PreviewIsTheClampedNoiseInsideAWhiteBorder)
{
  LoadedLorvish l;
  BaseObject* op = l.Deformer(nullptr);
  BaseContainer* bc = op->GetDataInstance();
  bc->SetReal(3071, 0.75);
  GeData value;
  ASSERT_TRUE(op->GetParameter(DescID(3006), value));
  EXPECT_EQ(static_cast<const BitmapButtonStruct*>(value.GetCustomDataType(CUSTOMDATATYPE_BITMAPBUTTON))->dirty, 1);
  GeData ignored;
  op->GetParameter(DescID(4002), ignored);
  op->GetParameter(DescID(3008), ignored); // not a noise parameter here
  ASSERT_TRUE(op->GetParameter(DescID(3006), value));
  EXPECT_EQ(static_cast<const BitmapButtonStruct*>(value.GetCustomDataType(CUSTOMDATATYPE_BITMAPBUTTON))->dirty, 1);

  // The preview does not use the size: at size 0, where the deformer moves nothing, it still shows the noise.
  for (Real size : {bc->GetReal(3008), 0.0})
  {
    SCOPED_TRACE(size);
    bc->SetReal(3008, size);
    BaseBitmap* bmp = host::resources::RequestParameterBitmap(op, DescID(3006));
    ASSERT_NE(bmp, nullptr);
    ASSERT_EQ(bmp->GetBw(), 256);
    ASSERT_EQ(bmp->GetBh(), 128);
    HostNoise* n = HostNoise::Alloc(12345);
    n->InitFbm(3, 2.0, 2.0);
    for (LONG y = 0; y < 128; y += 7)
      for (LONG x = 0; x < 256; x += 5)
      {
        UWORD r, g, b;
        bmp->GetPixel(x, y, &r, &g, &b);
        if (x == 0 || y == 0 || x == 255 || y == 127)
        {
          EXPECT_EQ(r + g + b, 3 * 255);
          continue;
        }
        Real v = n->Noise(13, 0, Vector(x / 256.0, y / 128.0, 0.75) * 3.875, 0.0, 3.0, FALSE);
        EXPECT_EQ(r, (LONG)(std::min(1.0, std::max(0.0, v)) * 255.0)) << x << "," << y;
      }
    HostNoise::Free(n);
    BaseBitmap::Free(bmp);
  }
}
