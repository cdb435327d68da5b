// Frames along polylines against Rodrigues rotations computed apart, and the old noise kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lorvish.h"
#include "lorvishframes.h"

namespace
{
void ExpectNear(const Vector& a, const Vector& b, double tol, const std::string& what)
{
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// v turned about the unit axis k by angle a (Rodrigues).
Vector Rotate(const Vector& v, const Vector& k, double a)
{
  return v * std::cos(a) + Cross(k, v) * std::sin(a) + k * ((k * v) * (1.0 - std::cos(a)));
}

struct Frame
{
  Vector x, y, z;
};

// Frames of a polyline by turning the previous frame from one step's direction into the next one's.
std::vector<Frame> RodriguesFrames(const std::vector<Vector>& p, Frame start)
{
  std::vector<Frame> frames{start};
  for (size_t i = 1; i + 1 < p.size(); ++i)
  {
    Vector g = p[i] - p[i - 1], h = p[i + 1] - p[i];
    g = g / Len(g);
    h = h / Len(h);
    Vector c = Cross(g, h);
    Frame f = frames.back();
    if (Len(c) > 1e-12)
    {
      double angle = std::atan2(Len(c), g * h);
      Vector k = c / Len(c);
      f = {Rotate(f.x, k, angle), Rotate(f.y, k, angle), Rotate(f.z, k, angle)};
    }
    frames.push_back(f);
  }
  return frames;
}

// The frames the deformer carries along a segment: one per point before the last.
std::vector<Matrix> TransportedFrames(const std::vector<Vector>& p)
{
  std::vector<Matrix> frames{FrameFromDirection(p[1] - p[0])};
  Matrix frame = frames[0];
  for (size_t u = 1; u + 1 < p.size(); ++u)
  {
    Real step = 0.0;
    TransportFrame(p[u - 1], p[u], p[u + 1], frame, step);
    EXPECT_NEAR(step, Len(p[u] - p[u - 1]), 1e-12);
    frames.push_back(frame);
  }
  return frames;
}
} // namespace

TEST(LorvishFrames, FromDirection)
{
  Matrix up = FrameFromDirection(Vector(0, 0, 100));
  ExpectNear(up.v1, Vector(1, 0, 0), 0.0, "z first");
  ExpectNear(up.v2, Vector(0, 1, 0), 0.0, "z second");
  ExpectNear(up.v3, Vector(0, 0, 1), 0.0, "z third");
  Matrix along = FrameFromDirection(Vector(5, 0, 0));
  ExpectNear(along.v1, Vector(0, 0, 1), 1e-15, "x first");
  ExpectNear(along.v2, Vector(0, -1, 0), 1e-15, "x second");
  ExpectNear(along.v3, Vector(1, 0, 0), 1e-15, "x third");
  Matrix zero = FrameFromDirection(Vector(1e-10, 0, 0));
  EXPECT_TRUE(zero == Matrix(Vector(), Vector(), Vector(), Vector()));
  // Any direction: orthonormal and right-handed, third axis along it.
  Vector d(1, -2, 0.5);
  Matrix m = FrameFromDirection(d);
  ExpectNear(m.v3, d / Len(d), 1e-15, "third");
  EXPECT_NEAR(m.v1 * m.v2, 0.0, 1e-15);
  EXPECT_NEAR(Len(m.v1), 1.0, 1e-15);
  ExpectNear(Cross(m.v1, m.v2), m.v3, 1e-15, "handedness");
}

TEST(LorvishFrames, StraightPolylineKeepsItsFrame)
{
  std::vector<Vector> p;
  for (int i = 0; i < 6; ++i)
    p.push_back(Vector(2.0 * i, 1.0 * i, -0.5 * i));
  std::vector<Matrix> frames = TransportedFrames(p);
  for (const Matrix& f : frames)
    EXPECT_TRUE(f == frames[0]);
}

TEST(LorvishFrames, HelicalPolylineMatchesRodriguesTransport)
{
  std::vector<Vector> p;
  for (int i = 0; i < 60; ++i)
  {
    double phi = 0.3 * i;
    p.push_back(Vector(50.0 * std::cos(phi), 50.0 * std::sin(phi), 7.0 * phi));
  }
  std::vector<Matrix> frames = TransportedFrames(p);
  Frame start{frames[0].v1, frames[0].v2, frames[0].v3};
  std::vector<Frame> expected = RodriguesFrames(p, start);
  ASSERT_EQ(frames.size(), expected.size());
  for (size_t i = 0; i < frames.size(); ++i)
  {
    std::string at = "point " + std::to_string(i);
    ExpectNear(frames[i].v1, expected[i].x, 1e-9, at);
    ExpectNear(frames[i].v2, expected[i].y, 1e-9, at);
    ExpectNear(frames[i].v3, expected[i].z, 1e-9, at);
    Vector dir = p[i + 1] - p[i];
    ExpectNear(frames[i].v3, dir / Len(dir), 1e-9, at + " follows the curve");
  }
  // The helix twists the frame away from where a fixed axis would keep it.
  EXPECT_GT(Len(frames.back().v1 - frames[0].v1), 0.5);
}

TEST(LorvishFrames, RepeatedPointsAndAZeroStart)
{
  Matrix frame = FrameFromDirection(Vector()); // two coincident first points
  Real step = -1.0;
  // The first interior point rebuilds the frame from its step and turns it towards the next.
  TransportFrame(Vector(0, 0, 0), Vector(0, 0, 10), Vector(10, 0, 10), frame, step);
  EXPECT_EQ(step, 10.0);
  ExpectNear(frame.v3, Vector(1, 0, 0), 1e-12, "turned to +x");
  // A repeated point leaves the frame as it is.
  Matrix before = frame;
  TransportFrame(Vector(10, 0, 10), Vector(10, 0, 10), Vector(20, 0, 10), frame, step);
  EXPECT_EQ(step, 0.0);
  EXPECT_TRUE(frame == before);
}

TEST(LorvishConversion, OldNoiseKinds)
{
  EXPECT_EQ(ConvertOldNoiseKind(3011), 99);
  EXPECT_EQ(ConvertOldNoiseKind(3012), 13);
  EXPECT_EQ(ConvertOldNoiseKind(3013), 8);
  EXPECT_EQ(ConvertOldNoiseKind(3014), 21);
  EXPECT_EQ(ConvertOldNoiseKind(3015), 3015);
  EXPECT_EQ(ConvertOldNoiseKind(4000), 4000);
}
