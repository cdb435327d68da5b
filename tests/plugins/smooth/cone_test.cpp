// The cone falloff shape through the loaded plug-in and the host's falloff service: its values on the inner
// and outer surfaces and between them, sampled in the falloff's scaled and placed space; its handles.
#include <gtest/gtest.h>

#include <cmath>

#include "cone_model.h"
#include "plugin_fixture.h"
#include "host_draw.h"

using namespace smoothtest;
using conetest::BodyModel;

namespace
{
struct Plane
{
  Real r, z;
};

// The default bodies of a new cone.
const BodyModel kOuter(-1.0, 1.0, 0.5, 0.25);
const BodyModel kInner(-0.5, 0.5, 0.25, 0.125);

struct Placement
{
  Matrix mg;
  Vector s;
  // A point of the shape's (r, z) half-plane at an azimuth, in world space.
  Vector World(Plane q, Real azimuth) const
  {
    Vector local(q.r * std::cos(azimuth) * s.x, q.r * std::sin(azimuth) * s.y, q.z * s.z);
    return mg * local;
  }
};

// A cone deformer whose falloff is prepared where the deformer is.
struct ConeScene
{
  LoadedSmooth plugin;
  BaseObject* deformer = nullptr;
  HostFalloff* falloff = nullptr;
  Placement place;

  ConeScene()
  {
    deformer = plugin.Deformer(nullptr);
    BaseContainer* bc = deformer->GetDataInstance();
    bc->SetLong(FALLOFF_MODE, kCone);
    bc->SetVector(FALLOFF_SIZE, Vector(2.0, 2.5, 3.0));
    bc->SetReal(FALLOFF_SCALE, 1.5);
    Real a = 0.4;
    Matrix mg(Vector(3, -1, 2), Vector(std::cos(a), std::sin(a), 0), Vector(-std::sin(a), std::cos(a), 0),
              Vector(0, 0, 1));
    deformer->SetMg(mg);
    place = Placement{mg, Vector(3.0, 3.75, 4.5)};
    deformer->Message(MSG_GETFALLOFF, &falloff);
    if (falloff)
      falloff->InitFalloff(bc, plugin.doc, deformer);
  }

  Real Value(Plane q, Real azimuth)
  {
    Real r = -1.0;
    falloff->Sample(place.World(q, azimuth), &r, TRUE, 0.0);
    return r;
  }
};

// Rays from the reference points that the shape uses: the centres of the inner body's two discs for the caps,
// and axis points along the inner cone line's normal for the side.
std::vector<std::pair<Plane, Plane>> ReferenceRays()
{
  std::vector<std::pair<Plane, Plane>> rays;
  for (Real angle : {-1.4, -1.1, -0.8})
    rays.push_back({Plane{0.0, kInner.sphere.z}, Plane{std::cos(angle), std::sin(angle)}});
  for (Real angle : {1.45, 1.3})
    rays.push_back({Plane{0.0, kInner.cap.z}, Plane{std::cos(angle), std::sin(angle)}});
  Real nz = (kInner.sphere.radius - kInner.cap.radius) / (kInner.cap.z - kInner.sphere.z);
  Plane normal{std::sqrt(1.0 - nz * nz), nz};
  for (Real z : {-0.35, -0.1, 0.2})
    rays.push_back({Plane{0.0, z}, normal});
  return rays;
}
} // namespace

TEST(ConeFalloff, OneOnTheInnerSurfaceZeroOnTheOuterAndHalfBetween)
{
  ConeScene scene;
  ASSERT_NE(scene.falloff, nullptr);
  ASSERT_EQ(scene.falloff->GetMode(), kCone);
  // The new shape wrote its defaults where they were absent.
  EXPECT_EQ(scene.deformer->GetDataInstance()->GetReal(105204), 0.25);
  EXPECT_EQ(scene.deformer->GetDataInstance()->GetReal(105208), 0.125);
  EXPECT_FALSE(scene.deformer->GetDataInstance()->HasEntry(105209));

  for (const auto& ray : ReferenceRays())
  {
    Plane a = ray.first, d = ray.second;
    Real tIn = kInner.Exit(a, d), tOut = kOuter.Exit(a, d);
    ASSERT_LT(tIn, tOut);
    auto at = [&](Real t) { return Plane{a.r + t * d.r, a.z + t * d.z}; };
    for (Real azimuth : {0.0, 1.0, 2.5, 4.0})
    {
      EXPECT_NEAR(scene.Value(at(tIn), azimuth), 1.0, 1e-6) << a.z << " " << d.z;
      EXPECT_NEAR(scene.Value(at(tOut), azimuth), 0.0, 1e-6) << a.z << " " << d.z;
      EXPECT_NEAR(scene.Value(at(0.5 * (tIn + tOut)), azimuth), 0.5, 1e-6) << a.z << " " << d.z;
      EXPECT_GT(scene.Value(at(0.5 * tIn), azimuth), 1.0);
      EXPECT_LT(scene.Value(at(1.5 * tOut), azimuth), 0.0);
    }
  }
}

TEST(ConeFalloff, BlurWithClampingAveragesClampedSamples)
{
  ConeScene scene;
  scene.deformer->GetDataInstance()->SetReal(105209, 0.05);
  ASSERT_TRUE(scene.falloff->InitFalloff(scene.deformer->GetDataInstance(), scene.plugin.doc, scene.deformer));
  // Far outside, every sample is clamped to 0; deep inside, every sample to 1.
  EXPECT_EQ(scene.Value(Plane{3.0, 0.0}, 0.3), 0.0);
  EXPECT_EQ(scene.Value(Plane{0.02, -0.45}, 0.3), 1.0);
  Real between = scene.Value(Plane{0.35, -0.3}, 0.3);
  EXPECT_GT(between, 0.0);
  EXPECT_LT(between, 1.0);
}

TEST(ConeFalloff, HandlesFollowTheParametersAndClampWhenDragged)
{
  ConeScene scene;
  ObjectData* data = scene.deformer->GetNodeData<ObjectData>();
  BaseContainer* bc = scene.deformer->GetDataInstance();
  ASSERT_EQ(data->GetHandleCount(scene.deformer), 8);
  const Vector s = scene.place.s;
  struct Expected
  {
    LONG index;
    Vector position, direction;
  };
  // Defaults: outer B 1, T 1, Rb 0.5, Rt 0.25; inner b 0.5, t 0.5, rb 0.25, rt 0.125.
  const Expected expected[] = {
    {0, Vector(0.5 * s.x, 0, -1.0 * s.z), Vector(1, 0, 0)},  {1, Vector(0.25 * s.x, 0, 1.0 * s.z), Vector(1, 0, 0)},
    {2, Vector(0, 0, 1.0 * s.z), Vector(0, 0, 1)},           {3, Vector(0, 0, -1.0 * s.z), Vector(0, 0, -1)},
    {4, Vector(0.25 * s.x, 0, -0.5 * s.z), Vector(1, 0, 0)}, {5, Vector(0.125 * s.x, 0, 0.5 * s.z), Vector(1, 0, 0)},
    {6, Vector(0, 0, 0.5 * s.z), Vector(0, 0, 1)},           {7, Vector(0, 0, -0.5 * s.z), Vector(0, 0, -1)},
  };
  for (const Expected& e : expected)
  {
    HandleInfo info;
    data->GetHandle(scene.deformer, e.index, info);
    EXPECT_NEAR(Len(info.position - e.position), 0.0, 1e-12) << e.index;
    EXPECT_EQ(info.direction, e.direction) << e.index;
  }
  HandleInfo none;
  none.position = Vector(9, 9, 9);
  data->GetHandle(scene.deformer, 8, none);
  EXPECT_EQ(none.position, Vector());

  struct Drag
  {
    LONG index;
    Vector to;
    LONG parameter;
    Real value;
  };
  const Drag drags[] = {
    {0, Vector(0.8 * s.x, 0, -1.0 * s.z), 105203, 0.8}, // along the radius
    {0, Vector(-2.0, 0, -1.0 * s.z), 105203, 0.001},    // across the axis: the least radius
    {3, Vector(0, 0, -2.0 * s.z), 105201, 2.0},         // the bottom extent grows downwards
    {3, Vector(0, 0, 0.5 * s.z), 105201, 0.0},          // above the origin: no extent
    {6, Vector(0, 0, 0.75 * s.z), 105206, 0.75},        {5, Vector(-1.0, 0, 0.5 * s.z), 105208, 0.001},
  };
  for (const Drag& d : drags)
  {
    HandleInfo info;
    data->GetHandle(scene.deformer, d.index, info);
    data->SetHandle(scene.deformer, d.index, d.to, info);
    EXPECT_NEAR(bc->GetReal(d.parameter), d.value, 1e-12) << d.index;
  }
  // With a size of 0 along an axis no drag changes anything.
  bc->SetVector(FALLOFF_SIZE, Vector(2.0, 0.0, 3.0));
  ASSERT_TRUE(scene.falloff->InitFalloff(bc, scene.plugin.doc, scene.deformer));
  Real before = bc->GetReal(105203);
  HandleInfo info;
  data->GetHandle(scene.deformer, 0, info);
  data->SetHandle(scene.deformer, 0, Vector(5, 0, 0), info);
  EXPECT_EQ(bc->GetReal(105203), before);
}

TEST(ConeFalloff, DrawsBothBodiesWhenTheDeformerIsEnabled)
{
  ConeScene scene;
  BaseDraw bd;
  BaseDrawHelp bh(&bd, scene.plugin.doc);
  bh.SetMg(scene.deformer->GetMg());
  ObjectData* data = scene.deformer->GetNodeData<ObjectData>();
  EXPECT_EQ(data->Draw(scene.deformer, DRAWPASS_OBJECT, &bd, &bh), DRAWRESULT_SKIP);
  LONG yellow = 0, red = 0;
  for (const auto& r : host::DrawAccess::GetDisplayList(bd))
  {
    yellow += r.color == Vector(1, 1, 0);
    red += r.color == Vector((Real)0.7f, (Real)0.1f, 0);
  }
  EXPECT_EQ(yellow, 2 + 4 * 3);
  EXPECT_EQ(red, 2 + 4 * 3);
  // Handles in the handle pass.
  host::DrawAccess::ClearDisplayList(bd);
  EXPECT_EQ(data->Draw(scene.deformer, DRAWPASS_HANDLES, &bd, &bh), DRAWRESULT_OK);
  EXPECT_EQ(host::DrawAccess::GetDisplayList(bd).size(), 8u);
  // Disabled: nothing drawn.
  host::DrawAccess::ClearDisplayList(bd);
  scene.deformer->SetDeformMode(FALSE);
  EXPECT_EQ(data->Draw(scene.deformer, DRAWPASS_OBJECT, &bd, &bh), DRAWRESULT_OK);
  EXPECT_TRUE(host::DrawAccess::GetDisplayList(bd).empty());
}
