// The falloff service: host shapes sampled in the falloff's space, registered shapes dispatched through
// SetMode, the owner's question, dirty counts, copies and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include "api.h"
#include "host_memory.h"
#include "host_falloff.h"

namespace
{
// kTestShapeId is registered once for the suite, while kMissingShapeId is never registered, so
// SetMode must refuse it.
const LONG kTestShapeId = 1900501;
const LONG kMissingShapeId = 1900599;
// Container key that TestShape seeds with 0.25 in Init and reads back in InitFalloff as the value
// it samples.
const LONG kTestShapeParam = 777001;

// A registered shape that records what the service hands it.
struct Calls
{
  LONG inits = 0;
  LONG initFalloffs = 0;
  std::vector<Vector> sampled;
  LONG draws = 0;
  Vector setHandle;
};
// The service makes its own TestShape through AllocTestShape, so the test sees that instance only
// through this global; SetUp resets it before each test.
Calls gCalls;

class TestShape : public FalloffData
{
public:
  using NodeData::Init;
  // The parameter is seeded only when absent, so a value the container already holds survives;
  // InitFalloff then runs so the cached value matches the container.
  Bool Init(FalloffDataData& data, BaseContainer* bc) override
  {
    ++gCalls.inits;
    if (bc && !bc->HasEntry(kTestShapeParam))
      bc->SetReal(kTestShapeParam, 0.25);
    return InitFalloff(bc, data);
  }
  Bool InitFalloff(BaseContainer* bc, FalloffDataData&) override
  {
    ++gCalls.initFalloffs;
    // Sample returns this cached value, so a later container change is seen only after the next
    // InitFalloff; a null container gives 0 and false.
    value_ = bc ? bc->GetReal(kTestShapeParam) : 0.0;
    return bc != nullptr;
  }
  void Sample(const Vector& p, const FalloffDataData&, Real* res) override
  {
    // The point passed in is recorded so a test can check it arrives in the shape's scaled local
    // space.
    gCalls.sampled.push_back(p);
    *res = value_;
  }
  LONG GetHandleCount(BaseContainer*, const FalloffDataData&) override { return 2; }
  void GetHandle(BaseContainer*, LONG i, HandleInfo& info, const FalloffDataData&) override
  {
    // Handle i sits at (i, 0, 0), so handle 1 must read back as (1, 0, 0).
    info.position = Vector(i, 0, 0);
  }
  void SetHandle(BaseContainer*, LONG, Vector p, const FalloffDataData&) override { gCalls.setHandle = p; }
  Bool Draw(const FalloffDataData&, LONG, BaseDraw*, BaseDrawHelp*) override
  {
    // Draw is called on two passes in the test, which expects this count to be 1.
    ++gCalls.draws;
    return TRUE;
  }

private:
  Real value_ = 0.0;
};

// The failure test fails allocations tagged with this file's name, which makes this allocation
// fail and SetMode refuse the shape.
NodeData* AllocTestShape()
{
  return gNew TestShape;
}

class FalloffService : public ::testing::Test
{
protected:
  // Registered once for the whole suite; every test can then switch to kTestShapeId.
  static void SetUpTestSuite()
  {
    ASSERT_TRUE(RegisterFalloffPlugin(kTestShapeId, String("Test shape"), 0, &AllocTestShape, String("")));
  }
  void SetUp() override
  {
    gCalls = Calls();
    falloff = HostFalloff::Alloc();
    ASSERT_NE(falloff, nullptr);
  }
  void TearDown() override { HostFalloff::Free(falloff); }

  // r starts at -7 so a Sample that reports success without writing shows up as a wrong value.
  Real At(const Vector& p, Bool usespline = TRUE)
  {
    Real r = -7.0;
    EXPECT_TRUE(falloff->Sample(p, &r, usespline, 0.0));
    return r;
  }

  HostFalloff* falloff = nullptr;
  BaseContainer bc;
};

Matrix Placed()
{
  // Rotated 90 degrees about y and moved: local x is world -z, local z is world x.
  return Matrix(Vector(10, 2, -3), Vector(0, 0, -1), Vector(0, 1, 0), Vector(1, 0, 0));
}
} // namespace

TEST_F(FalloffService, HostShapesSampleInTheirOwnScaledSpace)
{
  bc.SetLong(FALLOFF_MODE, FALLOFF_SHAPE_SPHERE);
  bc.SetVector(FALLOFF_SIZE, Vector(2, 4, 8));
  bc.SetReal(FALLOFF_SCALE, 0.5);
  ASSERT_TRUE(falloff->InitFalloff(&bc, nullptr, nullptr));
  falloff->SetMg(Placed());
  // m maps each case's local point to world, and the falloff with the same matrix maps it back.
  Matrix m = Placed();
  // s = (1, 2, 4): an ellipsoid; a point at local (0.5, 0, 0) is halfway out along x.
  struct Case
  {
    Vector local;
    Real expected;
  };
  // s = size times scale = (1, 2, 4), and each point is divided by s per axis: (0, 1, 0) becomes
  // 0.5 out, giving 1 - 0.5 = 0.5; (0, 0, 3) becomes 0.75 out, giving 0.25; (0.8, 1.2, 0) becomes
  // (0.8, 0.6, 0), length 1, giving 0; (0, 0, 5) lies beyond and clamps to 0.
  const Case sphere[] = {{Vector(0, 0, 0), 1.0},  {Vector(0.5, 0, 0), 0.5}, {Vector(0, 1, 0), 0.5},
                         {Vector(0, 0, 3), 0.25}, {Vector(0, 0, 5), 0.0},   {Vector(0.8, 1.2, 0), 0.0}};
  for (const Case& c : sphere)
    EXPECT_NEAR(At(m * c.local), c.expected, 1e-12) << c.local.x << "," << c.local.y << "," << c.local.z;

  ASSERT_TRUE(falloff->SetMode(FALLOFF_SHAPE_LINEAR, &bc));
  EXPECT_EQ(bc.GetLong(FALLOFF_MODE), FALLOFF_SHAPE_LINEAR);
  // The linear shape reads only local z over -s.z..s.z = -4..4, running from 1 to 0: z = -2 gives
  // 0.75 whatever x and y are, and z = -10 clamps to 1.
  const Case linear[] = {{Vector(0, 0, -4), 1.0},
                         {Vector(9, 9, -2), 0.75},
                         {Vector(0, 0, 0), 0.5},
                         {Vector(0, 0, 4), 0.0},
                         {Vector(0, 0, -10), 1.0}};
  for (const Case& c : linear)
    EXPECT_NEAR(At(m * c.local), c.expected, 1e-12);

  ASSERT_TRUE(falloff->SetMode(FALLOFF_SHAPE_INFINITE, &bc));
  // The infinite shape gives 1 at any point, here sampled without a fresh InitFalloff.
  EXPECT_EQ(At(Vector(1e6, -5, 3)), 1.0);
}

TEST_F(FalloffService, StrengthAndInvertApplyOnlyWithTheCurve)
{
  bc.SetLong(FALLOFF_MODE, FALLOFF_SHAPE_SPHERE);
  bc.SetVector(FALLOFF_SIZE, Vector(1, 1, 1));
  bc.SetReal(FALLOFF_STRENGTH, 0.5);
  bc.SetBool(FALLOFF_INVERT, TRUE);
  ASSERT_TRUE(falloff->InitFalloff(&bc, nullptr, nullptr));
  // Radius 1 and x = 0.25 give 0.75; with the curve, invert makes that 0.25 and strength halves it
  // to 0.125; without the curve the raw 0.75 comes back.
  EXPECT_NEAR(At(Vector(0.25, 0, 0), TRUE), (1.0 - 0.75) * 0.5, 1e-12);
  EXPECT_NEAR(At(Vector(0.25, 0, 0), FALSE), 0.75, 1e-12);
  Real unused = 0.0;
  // A null result pointer makes Sample fail.
  EXPECT_FALSE(falloff->Sample(Vector(), nullptr, TRUE, 0.0));
  (void)unused;
}

TEST_F(FalloffService, ASizeWithoutExtentCoversNothing)
{
  bc.SetLong(FALLOFF_MODE, FALLOFF_SHAPE_SPHERE);
  bc.SetVector(FALLOFF_SIZE, Vector(1, 0, 1));
  ASSERT_TRUE(falloff->InitFalloff(&bc, nullptr, nullptr));
  // A zero extent in y yields 0 even at the centre.
  EXPECT_EQ(At(Vector(0, 0, 0)), 0.0);
}

TEST_F(FalloffService, RegisteredShapesAreMadeByTheirIdAndGetTheScaledLocalPoint)
{
  bc.SetVector(FALLOFF_SIZE, Vector(2, 2, 2));
  // Switching to a registered id makes the shape and calls its Init once, which seeds the
  // parameter into bc.
  ASSERT_TRUE(falloff->SetMode(kTestShapeId, &bc));
  EXPECT_EQ(falloff->GetMode(), kTestShapeId);
  EXPECT_EQ(gCalls.inits, 1);
  EXPECT_EQ(bc.GetReal(kTestShapeParam), 0.25);
  ASSERT_TRUE(falloff->InitFalloff(&bc, nullptr, nullptr));
  falloff->SetMg(Placed());
  EXPECT_EQ(At(Placed() * Vector(1, 2, 3)), 0.25);
  ASSERT_EQ(gCalls.sampled.size(), 1u);
  // The local point (1, 2, 3) reaches the shape divided by the size 2 per axis.
  EXPECT_NEAR(Len(gCalls.sampled[0] - Vector(0.5, 1, 1.5)), 0.0, 1e-12);

  // Handles and drawing go to the shape.
  EXPECT_EQ(falloff->GetHandleCount(&bc), 2);
  HandleInfo info;
  falloff->GetHandle(&bc, 1, info);
  EXPECT_EQ(info.position, Vector(1, 0, 0));
  falloff->SetHandle(&bc, 0, Vector(3, 4, 5), info);
  EXPECT_EQ(gCalls.setHandle, Vector(3, 4, 5));
  BaseDraw bd;
  BaseDrawHelp bh(&bd, nullptr);
  falloff->Draw(&bd, &bh, DRAWPASS_OBJECT, &bc);
  falloff->Draw(&bd, &bh, DRAWPASS_HANDLES, &bc);
  EXPECT_EQ(gCalls.draws, 1);

  // An unknown ID keeps the shape in use; a mode read from the container switches.
  EXPECT_FALSE(falloff->SetMode(kMissingShapeId, &bc));
  EXPECT_EQ(falloff->GetMode(), kTestShapeId);
  bc.SetLong(FALLOFF_MODE, FALLOFF_SHAPE_INFINITE);
  // InitFalloff takes its mode from FALLOFF_MODE in the container, and the infinite shape has no
  // handles.
  ASSERT_TRUE(falloff->InitFalloff(&bc, nullptr, nullptr));
  EXPECT_EQ(falloff->GetMode(), FALLOFF_SHAPE_INFINITE);
  EXPECT_EQ(falloff->GetHandleCount(&bc), 0);
}

TEST_F(FalloffService, PreparationNeedsAContainerAndFollowsItsOwner)
{
  // Preparing without a container fails.
  EXPECT_FALSE(falloff->InitFalloff(nullptr, nullptr, nullptr));
  BaseObject* op = BaseObject::Alloc(Onull);
  ASSERT_NE(op, nullptr);
  op->SetMg(Placed());
  // Given an owner object, the falloff takes that object's global matrix.
  ASSERT_TRUE(falloff->InitFalloff(op->GetDataInstance(), nullptr, op));
  EXPECT_EQ(falloff->GetMg(), Placed());
  BaseObject::Free(op);
}

TEST_F(FalloffService, AnswersTheOwnersQuestion)
{
  HostFalloff* answer = nullptr;
  // Only MSG_GETFALLOFF writes the falloff into the answer; MSG_UPDATE still returns true but
  // leaves the answer null.
  EXPECT_TRUE(falloff->Message(MSG_GETFALLOFF, &bc, &answer));
  EXPECT_EQ(answer, falloff);
  answer = nullptr;
  EXPECT_TRUE(falloff->Message(MSG_UPDATE, &bc, &answer));
  EXPECT_EQ(answer, nullptr);
}

TEST_F(FalloffService, DirtyCountChangesWithContainerMatrixAndShapeOnly)
{
  LONG d0 = falloff->GetDirty(&bc);
  EXPECT_EQ(falloff->GetDirty(&bc), d0);
  falloff->SetMg(Matrix());
  // A fresh falloff's matrix equals Matrix(), so setting it again leaves the count unchanged.
  EXPECT_EQ(falloff->GetDirty(&bc), d0); // the same matrix again
  falloff->SetMg(Placed());
  LONG d1 = falloff->GetDirty(&bc);
  EXPECT_NE(d1, d0);
  // A container change and a mode change each alter the count.
  bc.SetReal(FALLOFF_SCALE, 2.0);
  LONG d2 = falloff->GetDirty(&bc);
  EXPECT_NE(d2, d1);
  ASSERT_TRUE(falloff->SetMode(FALLOFF_SHAPE_SPHERE, &bc));
  EXPECT_NE(falloff->GetDirty(&bc), d2);
}

TEST_F(FalloffService, CopiesTakeShapeSettingsAndMatrix)
{
  bc.SetVector(FALLOFF_SIZE, Vector(3, 3, 3));
  ASSERT_TRUE(falloff->SetMode(kTestShapeId, &bc));
  ASSERT_TRUE(falloff->InitFalloff(&bc, nullptr, nullptr));
  falloff->SetMg(Placed());
  HostFalloff* copy = HostFalloff::Alloc();
  ASSERT_NE(copy, nullptr);
  // The copy takes the mode, matrix and size, but still needs InitFalloff before it samples; local
  // x = 3 with size 3 then reaches the shape and returns its 0.25.
  ASSERT_TRUE(falloff->CopyTo(copy));
  EXPECT_EQ(copy->GetMode(), kTestShapeId);
  EXPECT_EQ(copy->GetMg(), Placed());
  EXPECT_EQ(copy->GetData().size, Vector(3, 3, 3));
  ASSERT_TRUE(copy->InitFalloff(&bc, nullptr, nullptr));
  Real r = 0.0;
  copy->Sample(Placed() * Vector(3, 0, 0), &r, TRUE, 0.0);
  EXPECT_EQ(r, 0.25);
  EXPECT_FALSE(falloff->CopyTo(nullptr));
  HostFalloff::Free(copy);
  // Free also sets the caller's pointer to null.
  EXPECT_EQ(copy, nullptr);
}

TEST_F(FalloffService, AShapeThatCannotBeMadeLeavesNothingBehind)
{
  host::memory::Watch watch;
  {
    // The shape's allocation fails, so SetMode fails, the default infinite mode stays and no block
    // leaks; failing falloff.cpp allocations then makes Alloc return null.
    host::memory::FailTag("falloff_test.cpp");
    EXPECT_FALSE(falloff->SetMode(kTestShapeId, &bc));
    host::memory::ClearFailures();
  }
  EXPECT_EQ(falloff->GetMode(), FALLOFF_SHAPE_INFINITE);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
  host::memory::FailTag("falloff.cpp");
  HostFalloff* none = HostFalloff::Alloc();
  host::memory::ClearFailures();
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST_F(FalloffService, ListsHostAndRegisteredShapes)
{
  std::vector<host::falloff::ShapeInfo> shapes;
  // The list holds the host shapes as well as every registered one.
  host::falloff::ListShapes(shapes);
  auto has = [&](LONG id) {
    for (const auto& s : shapes)
      if (s.id == id)
        return true;
    return false;
  };
  EXPECT_TRUE(has(FALLOFF_SHAPE_INFINITE));
  EXPECT_TRUE(has(FALLOFF_SHAPE_SPHERE));
  EXPECT_TRUE(has(FALLOFF_SHAPE_LINEAR));
  EXPECT_TRUE(has(kTestShapeId));
}

TEST_F(FalloffService, DescribesItsEntriesAndOffersEveryShape)
{
  Description* d = Description::Alloc();
  ASSERT_TRUE(falloff->AddFalloffToDescription(d, &bc));
  const BaseContainer* mode = d->GetParameter(DescID(FALLOFF_MODE), nullptr);
  ASSERT_NE(mode, nullptr);
  BaseContainer cycle = mode->GetContainer(DESC_CYCLE);
  EXPECT_EQ(cycle.GetString(kTestShapeId), String("Test shape"));
  EXPECT_TRUE(cycle.HasEntry(FALLOFF_SHAPE_SPHERE));
  for (LONG id : {FALLOFF_SIZE, FALLOFF_SCALE, FALLOFF_STRENGTH, FALLOFF_INVERT, FALLOFF_CLAMP})
    EXPECT_NE(d->GetParameter(DescID(id), nullptr), nullptr) << id;
  // FALLOFF_SIZE is hidden in the default mode and shown once the mode is sphere; a null
  // description fails.
  EXPECT_TRUE(d->GetParameter(DescID(FALLOFF_SIZE), nullptr)->GetBool(DESC_HIDE));
  ASSERT_TRUE(falloff->SetMode(FALLOFF_SHAPE_SPHERE, &bc));
  ASSERT_TRUE(falloff->AddFalloffToDescription(d, &bc));
  EXPECT_FALSE(d->GetParameter(DescID(FALLOFF_SIZE), nullptr)->GetBool(DESC_HIDE));
  EXPECT_FALSE(falloff->AddFalloffToDescription(nullptr, &bc));
  Description::Free(d);
}
