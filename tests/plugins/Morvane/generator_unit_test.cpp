// The generator's code linked directly: the UV rectangle transform against hand-computed points, handles,
// proportional sizes, the ratio text, old-scene conversion, the inputs' fingerprint and the mapper links.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "api.h"
#include "mapperlinks.h"
#include "morvane.h"
#include "recttransform.h"

namespace
{
struct Point2
{
  Real x, y;
};

// Maps a UV point through the transform's coefficients: c and e weigh u and v for x, d and f for
// y, and gx and gy shift. For fit 1 at 200 by 200, c is 200 and gx is -100, so u 1 lands at x 100.
Point2 Apply(const UVRectTransform& t, Real u, Real v)
{
  return {t.c * u + t.e * v + t.gx, t.d * u + t.f * v + t.gy};
}

// A generator's state with a container of its own, outside any document.
struct GeneratorFixture
{
  AGenerator gen;
  BaseObject* op = BaseObject::Alloc(Onull);
  MapperLink marker; // stands for "has a mapper link" where the transform asks

  GeneratorFixture()
  {
    BaseContainer* bc = op->GetDataInstance();
    bc->SetBool(AGEN_FIRSTCHILD_IS_TARGET, TRUE);
    bc->SetReal(AGEN_WIDTH, 200.0);
    bc->SetReal(AGEN_HEIGHT, 200.0);
  }
  // The marker is a member of the fixture, not a heap record, so the generator's pointer to it is
  // cleared before teardown.
  ~GeneratorFixture()
  {
    gen.mappers = nullptr;
    BaseObject::Free(op);
  }
  BaseContainer* Data() { return op->GetDataInstance(); }
  // Pointing mappers at the marker is what lets the layout box count. Without it, fit 2 behaves as
  // fit 1, as the case without mappers expects.
  void SetLayout(Real minU, Real minV, Real maxU, Real maxV)
  {
    gen.mappers = &marker;
    gen.uvBox.minX = minU;
    gen.uvBox.minY = minV;
    gen.uvBox.maxX = maxU;
    gen.uvBox.maxY = maxV;
  }
};
} // namespace

TEST(UVRectTransform, EachFitFlipAndSizeAgainstHandComputedPoints)
{
  struct Case
  {
    const char* what;
    LONG fit;
    Bool flipX, flipY;
    Real w, h, ox, oy;
    bool layout; // a layout u 0.2-0.6, v 0.1-0.3 (else no mapper link)
    Real u, v;   // a UV point
    Real x, y;   // where it lands
    // For fit 1 this is the square root of width times height, so 200 for both 200 by 200 and 400
    // by 100.
    Real scale;
  };
  // Fit 1 puts a point at the centre plus (u - 0.5) times width and (0.5 - v) times height, with
  // each term mirrored by its flip. For example, flip x with centre (10, -5) sends u 0 to x 110.
  // The layout spans 0.4 by 0.2, so 500 per unit of u and 1000 per unit of v fill 200 by 200. Fit
  // 2 uses 500 for both, sending (0.6, 0.3) to (100, -50), while fit 3 keeps both scales. Fit 7
  // sends (1, 1) to (203, -196): 200 per unit from the centre, with no half-size shift.
  const Case cases[] = {
    {"fit none, origin", 1, FALSE, FALSE, 200, 200, 0, 0, false, 0, 0, -100, 100, 200},
    {"fit none, far corner", 1, FALSE, FALSE, 200, 200, 0, 0, false, 1, 1, 100, -100, 200},
    {"fit none, flip y", 1, FALSE, TRUE, 200, 200, 0, 0, false, 0, 0, -100, -100, 200},
    {"fit none, flip y far", 1, FALSE, TRUE, 200, 200, 0, 0, false, 1, 1, 100, 100, 200},
    {"fit none, flip x, moved", 1, TRUE, FALSE, 200, 200, 10, -5, false, 0, 0, 110, 95, 200},
    {"fit none, flip x, moved far", 1, TRUE, FALSE, 200, 200, 10, -5, false, 1, 1, -90, -105, 200},
    {"fit none, 400 by 100", 1, FALSE, FALSE, 400, 100, 0, 0, false, 0.25, 0.75, -100, -25, 200},
    {"uniform, corner of layout", 2, FALSE, FALSE, 200, 200, 0, 0, true, 0.6, 0.3, 100, -50, 500},
    {"uniform, centre of layout", 2, FALSE, FALSE, 200, 200, 0, 0, true, 0.4, 0.2, 0, 0, 500},
    {"stretch, corner of layout", 3, FALSE, FALSE, 200, 200, 0, 0, true, 0.6, 0.3, 100, -100,
     std::sqrt(500.0 * 1000.0)},
    {"stretch, other corner", 3, FALSE, FALSE, 200, 200, 0, 0, true, 0.2, 0.1, -100, 100, std::sqrt(500.0 * 1000.0)},
    {"uniform without mappers is none", 2, FALSE, FALSE, 200, 200, 0, 0, false, 1, 1, 100, -100, 200},
    {"unknown fit keeps the centre", 7, FALSE, FALSE, 200, 200, 3, 4, true, 1, 1, 203, -196, 200},
  };
  for (const Case& c : cases)
  {
    GeneratorFixture f;
    BaseContainer* bc = f.Data();
    bc->SetLong(AGEN_FIT, c.fit);
    bc->SetBool(AGEN_FLIP_X, c.flipX);
    bc->SetBool(AGEN_FLIP_Y, c.flipY);
    bc->SetReal(AGEN_WIDTH, c.w);
    bc->SetReal(AGEN_HEIGHT, c.h);
    bc->SetReal(AGEN_CENTER_X, c.ox);
    bc->SetReal(AGEN_CENTER_Y, c.oy);
    if (c.layout)
      f.SetLayout(0.2, 0.1, 0.6, 0.3);
    ComputeUVRectTransform(&f.gen, f.op, nullptr);
    Point2 p = Apply(f.gen.transform, c.u, c.v);
    EXPECT_NEAR(p.x, c.x, 1e-9) << c.what;
    EXPECT_NEAR(p.y, c.y, 1e-9) << c.what;
    EXPECT_NEAR(f.gen.transformScale, c.scale, 1e-9) << c.what;
    // The display rectangle is the full width shrunk by 0.9999 rounded to float, and it stays
    // centred on the vertical centre.
    EXPECT_NEAR(f.gen.displayRect.maxX - f.gen.displayRect.minX, c.w * (Real)0.9999f, 1e-9) << c.what;
    EXPECT_NEAR((f.gen.displayRect.maxY + f.gen.displayRect.minY) * 0.5, c.oy, 1e-9) << c.what;
  }
}

TEST(UVRectTransform, DegenerateLayoutForcesFitNoneAndATwinGivesTheIdentity)
{
  // A layout of zero, vanishing or NaN height cannot be stretched. Each falls back to fit 1, so
  // (1, 1) lands at the corner (100, -100).
  for (Real height : {0.0, 1e-19, (Real)NAN})
  {
    GeneratorFixture f;
    f.Data()->SetLong(AGEN_FIT, AGEN_FIT_STRETCH);
    f.SetLayout(0.2, 0.5, 0.6, 0.5 + height);
    ComputeUVRectTransform(&f.gen, f.op, nullptr);
    Point2 p = Apply(f.gen.transform, 1.0, 1.0);
    EXPECT_DOUBLE_EQ(p.x, 100.0) << height;
    EXPECT_DOUBLE_EQ(p.y, -100.0) << height;
  }

  // With a twin, the transform is the identity at scale 1 despite fit 3. The display rectangle is
  // then the layout box itself: centre (1, 3), half sizes 4 and 1, shrunk by the same factor.
  GeneratorFixture f;
  f.Data()->SetBool(AGEN_SECOND_CHILD_IS_TWIN, TRUE);
  f.Data()->SetLong(AGEN_FIT, AGEN_FIT_STRETCH);
  f.SetLayout(-3.0, 2.0, 5.0, 4.0);
  ComputeUVRectTransform(&f.gen, f.op, nullptr);
  Point2 p = Apply(f.gen.transform, 7.0, -2.0);
  EXPECT_EQ(p.x, 7.0);
  EXPECT_EQ(p.y, -2.0);
  EXPECT_EQ(f.gen.transformScale, 1.0);
  const Real shrink = (Real)0.9999f;
  EXPECT_DOUBLE_EQ(f.gen.displayRect.minX, 1.0 - 4.0 * shrink);
  EXPECT_DOUBLE_EQ(f.gen.displayRect.maxX, 1.0 + 4.0 * shrink);
  EXPECT_DOUBLE_EQ(f.gen.displayRect.minY, 3.0 - 1.0 * shrink);
  EXPECT_DOUBLE_EQ(f.gen.displayRect.maxY, 3.0 + 1.0 * shrink);
}

TEST(GeneratorHandles, DragsClampKeepProportionAndMoveTheCentre)
{
  struct Case
  {
    const char* what;
    Real w, h;
    Bool keep;
    LONG handle;
    Real dx, dy; // the dragged handle's new position relative to its anchor
    Real newW, newH;
  };
  // The new size follows from the offset to the anchor. A top handle 50 above it gives height 50,
  // and a right handle left of it clamps the width to 1e-5. Keeping proportion, the larger corner
  // offset governs: 380 against 120 gives width 380 and height 95, while 150 against 200 gives
  // height 200 and width 800.
  const Case cases[] = {
    {"right handle past the left edge", 200, 200, FALSE, 2, -10, 0, 1e-5, 200},
    {"top handle, free", 200, 200, FALSE, 1, 0, 50, 200, 50},
    {"corner, wider than tall", 400, 100, TRUE, 7, 380, 120, 380, 95},
    {"corner, taller than wide", 400, 100, TRUE, 7, 150, 200, 800, 200},
    {"side, proportional", 400, 100, TRUE, 2, 200, 0, 200, 50},
    {"bottom, proportional", 400, 100, TRUE, 3, 0, -50, 200, 50},
  };
  for (const Case& c : cases)
  {
    GeneratorFixture f;
    BaseContainer* bc = f.Data();
    bc->SetReal(AGEN_WIDTH, c.w);
    bc->SetReal(AGEN_HEIGHT, c.h);
    bc->SetBool(AGEN_KEEP_PROPORTION, c.keep);
    HandleInfo info;
    // The anchor is read before the drag and compared after it, so a resize must also move the
    // centre rather than grow about it.
    f.gen.GetHandle(f.op, c.handle, info);
    Vector target = info.center + Vector(c.dx, c.dy, 0.0);
    f.gen.SetHandle(f.op, c.handle, target, info);
    EXPECT_DOUBLE_EQ(bc->GetReal(AGEN_WIDTH), c.newW) << c.what;
    EXPECT_DOUBLE_EQ(bc->GetReal(AGEN_HEIGHT), c.newH) << c.what;
    // The anchor stays where it was.
    HandleInfo after;
    f.gen.GetHandle(f.op, c.handle, after);
    EXPECT_NEAR(after.center.x, info.center.x, 1e-9) << c.what;
    EXPECT_NEAR(after.center.y, info.center.y, 1e-9) << c.what;
  }

  GeneratorFixture f;
  HandleInfo info;
  // The centre handle moves the centre within the plane. The target's z is dropped and both sizes
  // are left untouched.
  f.gen.GetHandle(f.op, 4, info);
  EXPECT_EQ(info.direction, Vector(0, 0, 1));
  EXPECT_EQ(info.type, HANDLECONSTRAINTTYPE_PLANAR);
  f.gen.SetHandle(f.op, 4, Vector(30, -20, 5), info);
  EXPECT_EQ(f.Data()->GetReal(AGEN_CENTER_X), 30.0);
  EXPECT_EQ(f.Data()->GetReal(AGEN_CENTER_Y), -20.0);
  EXPECT_EQ(f.Data()->GetReal(AGEN_WIDTH), 200.0);
  // Sizes read as 1 by the handles when none is stored.
  f.Data()->RemoveData(AGEN_WIDTH);
  f.gen.GetHandle(f.op, 2, info);
  EXPECT_EQ(info.position, Vector(30.5, -20, 0));
  EXPECT_EQ(info.direction, Vector(1, 0, 0));
}

TEST(GeneratorSizes, ProportionalEditingAndTheRatioText)
{
  BaseContainer bc;
  bc.SetBool(AGEN_KEEP_PROPORTION, TRUE);
  bc.SetReal(AGEN_WIDTH, 200.0);
  bc.SetReal(AGEN_HEIGHT, 200.0);
  // Keeping proportion, the paired size scales by the same factor: width 200 to 100 halves the
  // height.
  SetProportionalSize(GeData(100.0), &bc, AGEN_WIDTH, AGEN_HEIGHT);
  EXPECT_EQ(bc.GetReal(AGEN_WIDTH), 100.0);
  EXPECT_EQ(bc.GetReal(AGEN_HEIGHT), 100.0);
  bc.SetReal(AGEN_WIDTH, 0.0);
  // From a zero width no factor exists, so the height takes the new value 40 itself.
  SetProportionalSize(GeData(40.0), &bc, AGEN_WIDTH, AGEN_HEIGHT);
  EXPECT_EQ(bc.GetReal(AGEN_HEIGHT), 40.0);
  bc.SetBool(AGEN_KEEP_PROPORTION, FALSE);
  // Without proportion only the edited entry, the third argument, changes.
  SetProportionalSize(GeData(10.0), &bc, AGEN_HEIGHT, AGEN_WIDTH);
  EXPECT_EQ(bc.GetReal(AGEN_WIDTH), 40.0);
  EXPECT_EQ(bc.GetReal(AGEN_HEIGHT), 10.0);

  // Zero reads as two dashes. 12.5 and 1000 print with four decimals, while 1234.5 and 0.0005
  // switch to an exponent.
  EXPECT_EQ(AreaRatioText(0.0), String("--"));
  EXPECT_EQ(AreaRatioText(12.5), String("12.5000"));
  EXPECT_EQ(AreaRatioText(1234.5), String("1.2345e+03"));
  EXPECT_EQ(AreaRatioText(0.0005), String("5.0000e-04"));
  EXPECT_EQ(AreaRatioText(1000.0), String("1000.0000"));
}

TEST(GeneratorOldScenes, LevelZeroSettingsBecomeTheCurrentOnes)
{
  struct Case
  {
    LONG drawMode;
    LONG placement;
    Real height;
    Bool drawMesh, keepInputs;
    LONG newPlacement;
  };
  // Each case pairs an old draw mode with the draw-mesh and keep-inputs flags it must become. The
  // old placement 7001 becomes 1, and 7002 and 7003 become 2.
  const Case cases[] = {
    {4102, 7002, 1.0, TRUE, TRUE, 2}, {4099, 7001, -2.5, TRUE, FALSE, 1}, {4097, 7003, 0.5, FALSE, FALSE, 2},
    {4098, 7002, 1.0, TRUE, TRUE, 2}, {4100, 7002, 1.0, FALSE, TRUE, 2},
  };
  for (const Case& c : cases)
  {
    BaseContainer bc;
    // The one old size fills both width and height. The old height splits into its magnitude and a
    // negate flag, so -2.5 gives 2.5 and negation.
    bc.SetReal(2000, 150.0);
    bc.SetBool(4000, TRUE);
    bc.SetReal(8000, c.height);
    bc.SetLong(4096, c.drawMode);
    bc.SetString(6000, String("front"));
    bc.SetLong(7000, c.placement);
    bc.SetBool(11000, FALSE);
    // These current-level flags are overwritten regardless of their stored values: the target flag
    // ends set and the twin flag cleared.
    bc.SetBool(AGEN_FIRSTCHILD_IS_TARGET, FALSE);
    bc.SetBool(AGEN_SECOND_CHILD_IS_TWIN, TRUE);
    ConvertOldGeneratorSettings(&bc);
    EXPECT_EQ(bc.GetReal(AGEN_WIDTH), 150.0);
    EXPECT_EQ(bc.GetReal(AGEN_HEIGHT), 150.0);
    EXPECT_TRUE(bc.GetBool(AGEN_LOCAL_HEIGHT));
    EXPECT_EQ(bc.GetReal(AGEN_HEIGHT_SCALE), std::fabs(c.height));
    EXPECT_EQ(bc.GetBool(AGEN_NEGATE_HEIGHT), c.height < 0.0);
    EXPECT_EQ(bc.GetBool(AGEN_DRAW_MESH), c.drawMesh) << c.drawMode;
    EXPECT_EQ(bc.GetBool(AGEN_KEEP_INPUTS), c.keepInputs) << c.drawMode;
    EXPECT_EQ(bc.GetString(AGEN_SELECTION_NAME), String("front"));
    EXPECT_EQ(bc.GetLong(AGEN_PLACEMENT), c.newPlacement);
    EXPECT_FALSE(bc.GetBool(AGEN_INCLUDE_CHILDREN));
    EXPECT_TRUE(bc.GetBool(AGEN_FIRSTCHILD_IS_TARGET));
    EXPECT_FALSE(bc.GetBool(AGEN_SECOND_CHILD_IS_TWIN));
    EXPECT_EQ(bc.GetLong(4096), c.drawMode); // old entries stay
  }
  // An empty level-0 container reads the old defaults.
  BaseContainer empty;
  // Missing old entries take defaults: width 200, mesh drawn, inputs not kept, placement 2 and
  // children included, unlike the cases, which store FALSE under 11000.
  ConvertOldGeneratorSettings(&empty);
  EXPECT_EQ(empty.GetReal(AGEN_WIDTH), 200.0);
  EXPECT_TRUE(empty.GetBool(AGEN_DRAW_MESH));
  EXPECT_FALSE(empty.GetBool(AGEN_KEEP_INPUTS));
  EXPECT_EQ(empty.GetLong(AGEN_PLACEMENT), 2);
  EXPECT_TRUE(empty.GetBool(AGEN_INCLUDE_CHILDREN));
}
