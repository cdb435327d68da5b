// The renderer: pictures independent of threads, channel samples, ray hit surface data, bump views, bad settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "api_basebitmap.h"
#include "api_shader.h"
#include "host_renderer.h"
#include "host_stop.h"

using namespace host::render;

namespace
{
// A pattern that depends on everything a sample carries, so any difference in what the renderer fills shows.
class PatternChannel : public Channel
{
public:
  explicit PatternChannel(LONG info = 0) : info_(info) {}
  LONG GetRenderInfo() override { return info_; }
  Vector Sample(ChannelData* cd) override
  {
    Real a = std::sin(cd->p.x * 40.0) * std::cos(cd->p.y * 31.0) + cd->d.x * 7.0 + cd->d.y * 3.0;
    Real b = 0.5, c = 0.5;
    if (cd->vd)
    {
      b = 0.5 + 0.5 * std::sin(cd->vd->p * Vector(0.05, 0.07, 0.03) + cd->vd->neighbour[2].x);
      c = 0.5 + 0.5 * std::cos(Len(cd->vd->bumpu) + cd->vd->uvw.y * 9.0 + (cd->texflag >> 4));
    }
    return Vector(0.5 + 0.5 * a, b, c);
  }

private:
  LONG info_;
};

// Records what each sample carried.
class RecordingChannel : public Channel
{
public:
  struct Record
  {
    ChannelData cd;
    VolumeData vd;
    std::thread::id thread;
    // The texture and object live only while the render runs: copied here.
    TexData tex;
    RayObject op;
    bool objectHoldsTexture;
  };
  LONG GetRenderInfo() override { return 0; }
  Vector Sample(ChannelData* cd) override
  {
    std::lock_guard<std::mutex> lock(mutex);
    const VolumeData* vd = cd->vd;
    bool holds = vd->tex && vd->op && vd->op->texcnt == 1 && vd->op->tex[0] == vd->tex;
    Record r{*cd,  *vd, std::this_thread::get_id(), vd->tex ? *vd->tex : TexData(), vd->op ? *vd->op : RayObject(),
             holds};
    records.push_back(r);
    return Vector(0.25);
  }
  std::mutex mutex;
  std::vector<Record> records;
};

Settings SmallSettings(Mode mode, LONG threads)
{
  Settings s;
  s.width = 48;
  s.height = 36;
  s.mode = mode;
  s.threads = threads;
  s.frame = 12;
  return s;
}

bool SameFrame(const Frame& a, const Frame& b)
{
  if (a.width != b.width || a.height != b.height)
    return false;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    if (!(a.pixels[i] == b.pixels[i]))
      return false;
  return true;
}
} // namespace

// Also into a frame that still holds another picture of the same size: every pixel is written again.
TEST(Renderer, PictureIsBitIdenticalWhateverTheThreadCount)
{
  for (Mode mode : {Mode::UvPlane, Mode::RayTraced})
    for (View view : {View::Color, View::Bump})
      for (LONG info : {0, (LONG)SHADERINFO_BUMP_SUPPORT})
      {
        PatternChannel channel(info);
        Frame reference;
        Settings s = SmallSettings(mode, 1);
        s.view = view;
        s.samples = 2;
        ASSERT_TRUE(Render(s, DefaultScene(), channel, reference));
        for (LONG threads : {2, 3, 8, 0})
        {
          s.threads = threads;
          Frame frame;
          frame.pixels.assign(reference.pixels.size(), Vector(-1.0));
          ASSERT_TRUE(Render(s, DefaultScene(), channel, frame));
          EXPECT_TRUE(SameFrame(frame, reference)) << "threads " << threads;
        }
      }
}

namespace
{
// Asks the process to stop once it has given a number of samples. Later samples wait until the request is
// made, so a thread preempted between its last sample and the request cannot let the others finish the frame.
class StoppingChannel : public Channel
{
public:
  explicit StoppingChannel(LONG samplesBeforeStop) : left_(samplesBeforeStop) {}
  LONG GetRenderInfo() override { return 0; }
  Vector Sample(ChannelData*) override
  {
    const LONG left = --left_;
    if (left == 0)
      host::RequestStop();
    while (left < 0 && !host::StopRequested())
      std::this_thread::yield();
    return Vector(1.0);
  }
  // Samples given after the one that made the request.
  LONG AfterTheRequest() const { return std::max<LONG>(0, -left_); }

private:
  std::atomic<LONG> left_;
};

// A stopped render leaves no picture, even in a frame that held another one: its frame is let go, not cleared
// (clearing the rows not rendered would touch every page of a big frame), and each thread stops after the pixel it
// is on, not at the end of its row. In a child process, since the request cannot be taken back.
bool StoppedFrameIsReleased()
{
  Settings s = SmallSettings(Mode::UvPlane, 4);
  StoppingChannel channel(10 * s.width + s.width / 2); // mid-row
  Frame frame;
  frame.width = s.width;
  frame.height = s.height;
  frame.pixels.assign((size_t)(s.width * s.height), Vector(-1.0));
  if (RenderPrepared(s, Scene(), channel, frame, Progress(), Prepare()) != INITRENDERRESULT_USERBREAK)
    return false;
  std::fprintf(stderr, "%d x %d frame of %zu pixels left, %d samples after the request\n", (int)frame.width,
               (int)frame.height, frame.pixels.size(), (int)channel.AfterTheRequest());
  return frame.width == 0 && frame.height == 0 && frame.pixels.empty() && frame.pixels.capacity() == 0 &&
         channel.AfterTheRequest() <= s.threads;
}

} // namespace

TEST(RendererStop, AStoppedFrameIsReleasedWithoutAPicture)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(StoppedFrameIsReleased() ? 0 : 1), testing::ExitedWithCode(0), "frame of");
}

TEST(Renderer, UvPlaneGivesOneChannelSamplePerPixel)
{
  for (LONG tiles : {1, 3})
  {
    RecordingChannel channel;
    Settings s = SmallSettings(Mode::UvPlane, 4);
    s.tiles = tiles;
    Frame frame;
    ASSERT_TRUE(Render(s, Scene(), channel, frame));
    ASSERT_EQ(channel.records.size(), (size_t)(s.width * s.height));
    std::set<std::pair<LONG, LONG>> pixels;
    for (const auto& r : channel.records)
    {
      Real fx = r.cd.p.x / tiles * s.width - 0.5, fy = r.cd.p.y / tiles * s.height - 0.5;
      LONG x = (LONG)std::lround(fx), y = (LONG)std::lround(fy);
      EXPECT_NEAR(fx, x, 1e-9);
      EXPECT_NEAR(fy, y, 1e-9);
      pixels.insert({x, y});
      EXPECT_EQ(r.cd.p.z, 0.0);
      EXPECT_DOUBLE_EQ(r.cd.d.x, (Real)tiles / s.width);
      EXPECT_DOUBLE_EQ(r.cd.d.y, (Real)tiles / s.height);
      EXPECT_DOUBLE_EQ(r.cd.t, 12.0 / 30.0);
      EXPECT_EQ(r.cd.texflag, 0);
      EXPECT_EQ(r.vd.uvw, r.cd.p);
      EXPECT_NEAR(Len(r.vd.neighbour[0] - r.vd.p), (Real)tiles / s.width, 1e-12);
      EXPECT_NEAR(Len(r.vd.neighbour[1] - r.vd.p), (Real)tiles / s.height, 1e-12);
      EXPECT_EQ(r.vd.bumpu, Vector(1, 0, 0));
      EXPECT_EQ(r.vd.bumpv, Vector(0, 1, 0));
    }
    EXPECT_EQ(pixels.size(), (size_t)(s.width * s.height));
    EXPECT_EQ(frame.At(5, 7), Vector(0.25));
  }
}

TEST(Renderer, EachRenderThreadHasItsOwnIndex)
{
  RecordingChannel channel;
  Settings s = SmallSettings(Mode::UvPlane, 6);
  s.height = 60;
  Frame frame;
  ASSERT_TRUE(Render(s, Scene(), channel, frame));
  std::map<std::thread::id, std::set<LONG>> indexOfThread;
  std::map<LONG, std::set<std::thread::id>> threadOfIndex;
  for (const auto& r : channel.records)
  {
    EXPECT_EQ(r.vd.GetCPUCount(), 6);
    ASSERT_GE(r.vd.GetCPUNum(), 0);
    ASSERT_LT(r.vd.GetCPUNum(), 6);
    indexOfThread[r.thread].insert(r.vd.GetCPUNum());
    threadOfIndex[r.vd.GetCPUNum()].insert(r.thread);
    EXPECT_NE(r.thread, std::this_thread::get_id());
  }
  for (const auto& t : indexOfThread)
    EXPECT_EQ(t.second.size(), 1u);
  for (const auto& i : threadOfIndex)
    EXPECT_EQ(i.second.size(), 1u);
  EXPECT_LE(threadOfIndex.size(), 6u);
}

TEST(Renderer, RayTracedSamplesCarryConsistentSurfaceData)
{
  RecordingChannel channel;
  Settings s = SmallSettings(Mode::RayTraced, 3);
  Scene scene = DefaultScene();
  Frame frame;
  ASSERT_TRUE(Render(s, scene, channel, frame));
  const Sphere& sphere = scene.spheres[0];
  const Plane& ground = scene.planes[0];
  const Matrix& cam = scene.camera.mg;
  LONG sphereHits = 0, groundHits = 0;
  for (const auto& r : channel.records)
  {
    const VolumeData& vd = r.vd;
    // The hit lies on the camera ray it was found by.
    Vector toHit = vd.p - cam.off;
    EXPECT_NEAR(Len(toHit), vd.dist, 1e-6 * vd.dist);
    EXPECT_TRUE(r.objectHoldsTexture);
    Vector texPoint = r.tex.im * vd.p;
    if (std::fabs(Len(vd.p - sphere.mg.off) - sphere.radius) < 1e-6)
    {
      ++sphereHits;
      // Texture space of the sphere is the unit sphere; uvw follows longitude and latitude.
      EXPECT_NEAR(Len(texPoint), 1.0, 1e-9);
      Real theta = vd.uvw.y * pi, phi = vd.uvw.x * pi2;
      Vector expected(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      EXPECT_NEAR(Len(expected - texPoint), 0.0, 1e-9);
      // bumpu is the derivative of the position by u, checked by a central difference.
      const Real e = 1e-6;
      auto at = [&](Real u, Real v) {
        Real t = v * pi, f = u * pi2;
        return sphere.mg * (Vector(std::sin(t) * std::cos(f), std::cos(t), std::sin(t) * std::sin(f)) * sphere.radius);
      };
      Vector numericU = (at(vd.uvw.x + e, vd.uvw.y) - at(vd.uvw.x - e, vd.uvw.y)) / (2 * e);
      Vector numericV = (at(vd.uvw.x, vd.uvw.y + e) - at(vd.uvw.x, vd.uvw.y - e)) / (2 * e);
      EXPECT_NEAR(Len(numericU - vd.bumpu), 0.0, 1e-3 * (1.0 + Len(numericU)));
      EXPECT_NEAR(Len(numericV - vd.bumpv), 0.0, 1e-3 * (1.0 + Len(numericV)));
      EXPECT_NEAR(vd.n * !(vd.p - sphere.mg.off), 1.0, 1e-9);
    }
    else
    {
      ++groundHits;
      EXPECT_NEAR(vd.p.y, ground.mg.off.y, 1e-6);
      EXPECT_NEAR(vd.uvw.x, vd.p.x / ground.width + 0.5, 1e-9);
      EXPECT_NEAR(vd.uvw.y, vd.p.z / ground.height + 0.5, 1e-9);
      EXPECT_NEAR(texPoint.x, vd.p.x / (0.5 * ground.width), 1e-9);
    }
    // Neighbours lie on the tangent plane, about a pixel's span away, and the footprint follows them.
    for (int i = 0; i < 3; ++i)
    {
      Vector step = vd.neighbour[i] - vd.p;
      EXPECT_NEAR(step * vd.n, 0.0, 1e-6 * (1.0 + vd.dist));
      EXPECT_GT(Len(step), 0.0);
    }
    EXPECT_GT(r.cd.d.x + r.cd.d.y, 0.0);
    EXPECT_EQ(r.cd.p, vd.uvw);
  }
  EXPECT_GT(sphereHits, 100);
  EXPECT_GT(groundHits, 100);
}

TEST(Renderer, NeighbourPositionsMatchTheNextPixelsHits)
{
  // On the flat ground the tangent plane is the surface: the neighbour of one pixel is the next pixel's hit.
  RecordingChannel channel;
  Settings s = SmallSettings(Mode::RayTraced, 1);
  Scene scene = DefaultScene();
  scene.spheres.clear();
  Frame frame;
  ASSERT_TRUE(Render(s, scene, channel, frame));
  std::map<std::pair<LONG, LONG>, const RecordingChannel::Record*> byPixel;
  size_t index = 0;
  for (LONG y = 0; y < s.height; ++y)
    for (LONG x = 0; x < s.width; ++x)
      if (!(frame.At(x, y) == scene.background) && index < channel.records.size())
        byPixel[{x, y}] = &channel.records[index++];
  ASSERT_EQ(index, channel.records.size()); // one thread: records come in pixel order
  LONG checked = 0;
  for (const auto& entry : byPixel)
  {
    auto right = byPixel.find({entry.first.first + 1, entry.first.second});
    auto below = byPixel.find({entry.first.first, entry.first.second + 1});
    if (right == byPixel.end() || below == byPixel.end())
      continue;
    EXPECT_NEAR(Len(entry.second->vd.neighbour[0] - right->second->vd.p), 0.0, 1e-6);
    EXPECT_NEAR(Len(entry.second->vd.neighbour[1] - below->second->vd.p), 0.0, 1e-6);
    ++checked;
  }
  EXPECT_GT(checked, 200);
}

namespace
{
// Height rising along +u (or -u): the bump samples answer by the direction in texflag.
class SlopeChannel : public Channel
{
public:
  explicit SlopeChannel(Real slope) : slope_(slope) {}
  LONG GetRenderInfo() override { return SHADERINFO_BUMP_SUPPORT; }
  Vector Sample(ChannelData* cd) override
  {
    std::lock_guard<std::mutex> lock(mutex_);
    flags.insert(cd->texflag);
    if (TexflagChannel(cd->texflag) != CHANNEL_BUMP)
      return Vector(0.5);
    switch (TexflagBumpSample(cd->texflag))
    {
      case BUMP_SAMPLE_MINUS_U: return Vector(0.5 - slope_);
      case BUMP_SAMPLE_PLUS_U: return Vector(0.5 + slope_);
      default: return Vector(0.5);
    }
  }
  std::set<LONG> flags;

private:
  Real slope_;
  std::mutex mutex_;
};
} // namespace

TEST(Renderer, BumpViewTiltsTheNormalByTheBumpSamples)
{
  // The UV view is lit from the upper left: a height rising to the right faces the light and shows brighter.
  Settings s = SmallSettings(Mode::UvPlane, 2);
  s.view = View::Bump;
  Real brightness[3];
  const Real slopes[3] = {-0.05, 0.0, 0.05};
  for (int i = 0; i < 3; ++i)
  {
    SlopeChannel channel(slopes[i]);
    Frame frame;
    ASSERT_TRUE(Render(s, Scene(), channel, frame));
    brightness[i] = frame.At(10, 10).x;
    // The bump channel (6) in bits 6-9, the sample in bits 4-5, and TEX_BUMP (8).
    EXPECT_EQ(channel.flags, (std::set<LONG>{0x188, 0x198, 0x1A8, 0x1B8}));
  }
  EXPECT_LT(brightness[0], brightness[1]);
  EXPECT_GT(brightness[2], brightness[1]);
}

TEST(Renderer, RefusesBadSettingsAndReportsProgress)
{
  PatternChannel channel;
  Frame frame;
  Settings s = SmallSettings(Mode::UvPlane, 2);
  for (auto bad : {std::make_pair(0, 1), std::make_pair(-3, 1), std::make_pair(40000, 1), std::make_pair(10, 0),
                   std::make_pair(10, 99)})
  {
    Settings b = s;
    b.width = bad.first;
    b.samples = bad.second;
    EXPECT_FALSE(Render(b, Scene(), channel, frame));
  }
  std::vector<std::pair<LONG, LONG>> calls;
  ASSERT_TRUE(Render(s, Scene(), channel, frame, [&](LONG done, LONG total) { calls.push_back({done, total}); }));
  ASSERT_FALSE(calls.empty());
  for (size_t i = 1; i < calls.size(); ++i)
    EXPECT_GT(calls[i].first, calls[i - 1].first);
  EXPECT_EQ(calls.back(), std::make_pair(s.height, s.height));
}

TEST(Renderer, FrameToBitmapRoundsClampsAndAppliesLinearWorkflow)
{
  Frame frame;
  frame.width = 5;
  frame.height = 1;
  frame.pixels = {Vector(0.5), Vector(-1.0), Vector(7.0), Vector(NAN), Vector(0.0031308 / 2.0)};
  struct Case
  {
    Bool linear;
    LONG expected[5];
  };
  // sRGB of 0.5 is 0.7354 -> 188; of 0.0015654 it is 0.020225 -> 5.
  const Case cases[] = {{FALSE, {128, 0, 255, 0, 0}}, {TRUE, {188, 0, 255, 0, 5}}};
  for (const Case& c : cases)
  {
    Settings s;
    s.linearWorkflow = c.linear;
    BaseBitmap* bm = BaseBitmap::Alloc();
    ASSERT_TRUE(FrameToBitmap(frame, s, bm));
    for (LONG x = 0; x < 5; ++x)
    {
      UWORD r, g, b;
      bm->GetPixel(x, 0, &r, &g, &b);
      EXPECT_EQ(r, c.expected[x]) << "pixel " << x << " linear " << c.linear;
      EXPECT_EQ(b, r);
    }
    BaseBitmap::Free(bm);
  }
  EXPECT_FALSE(FrameToBitmap(frame, Settings(), nullptr));
}
