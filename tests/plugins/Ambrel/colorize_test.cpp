// The colour-map post effect through its static library: registration and parameter table, the curve against
// its closed form with the toe joining continuously, per-pixel mapping of each component or of the value only,
// the preview values following validation, and a frame mapped by rows on many threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "api.h"
#include "host_loader.h"
#include "host_renderer.h"
#include "temp_folder.h"
#include "vpcolorize.h"
#include "host_registry.h"

namespace
{
class Colorize : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host::plugins::Clear();
    context_.reset(new host::plugins::FolderContext("Ambrel", PLUGHOST_SOURCE_DIR "/plugins/Ambrel"));
    ASSERT_TRUE(PluginMessage(PLUGIN_INIT_SYS_MESSAGE, nullptr));
    ASSERT_TRUE(PluginStart());
    effect = BaseVideoPost::Alloc(ID_COLORIZE);
    ASSERT_NE(effect, nullptr);
  }
  void TearDown() override
  {
    BaseVideoPost::Free(effect);
    host::plugins::Clear();
    context_.reset();
  }
  BaseContainer* Bc() { return effect->GetDataInstance(); }
  // One pixel through the effect after the sequence opened.
  Vector Map(const Vector& c)
  {
    host::render::Frame frame;
    frame.width = frame.height = 1;
    frame.pixels = {c};
    EXPECT_EQ(host::render::RunPostEffects({effect}, nullptr, frame), 0);
    return frame.pixels[0];
  }

  std::unique_ptr<host::plugins::FolderContext> context_;
  BaseVideoPost* effect = nullptr;
};

// The curve written out independently: 1 - e^-x, or (0.38317 x)^(1/2.2) with the toe below 1.413.
Real ClosedForm(Real x, bool toe)
{
  if (toe && x < 1.413)
    return x > 0.0 ? std::exp(std::log(0.38317 * x) / 2.2) : 0.0;
  return 1.0 - std::exp(-x);
}
} // namespace

TEST_F(Colorize, RegistrationAndParameterTable)
{
  std::vector<host::plugins::Registration> all = host::plugins::All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].id, 1024853);
  EXPECT_EQ(all[0].kind, host::plugins::Kind::VideoPost);
  EXPECT_EQ(all[0].name, String("Colour Map"));
  EXPECT_EQ(all[0].info, 1);
  EXPECT_EQ(all[0].description, String("VPambrel"));
  EXPECT_EQ(all[0].diskLevel, 0);
  EXPECT_EQ(all[0].priority, 0);
  EXPECT_FALSE(PluginMessage(0, nullptr));
  EXPECT_EQ(effect->GetRenderInfo(), VIDEOPOSTINFO_EXECUTEPIXEL);

  EXPECT_EQ(Bc()->GetReal(COLORIZE_EXPOSURE), 1.0);
  EXPECT_EQ(Bc()->GetBool(COLORIZE_VALUE_ONLY, TRUE), FALSE);
  EXPECT_EQ(Bc()->GetBool(COLORIZE_TOE, TRUE), FALSE);
  const Real inputs[] = {0.1, 1.0, 10.0, 100.0};
  for (LONG i = 0; i < 4; ++i)
    EXPECT_NEAR(Bc()->GetReal(1003 + i), 1.0 - std::exp(-inputs[i]), 1e-15) << 1003 + i;
  ColorizeData* data = effect->GetNodeData<ColorizeData>();
  for (LONG id = 1000; id <= 1006; ++id)
    EXPECT_EQ(data->GetDEnabling(effect, DescID(id), GeData(), DESCFLAGS_ENABLE_0, nullptr), id < 1003) << id;

  // Read defaults: a container without the entries maps with k = 1, per component, without toe.
  Bc()->RemoveData(COLORIZE_EXPOSURE);
  Bc()->RemoveData(COLORIZE_VALUE_ONLY);
  Bc()->RemoveData(COLORIZE_TOE);
  EXPECT_NEAR(Map(Vector(1.0, 0.0, 2.0)).x, 1.0 - std::exp(-1.0), 1e-7);
  EXPECT_NEAR(Map(Vector(1.0, 0.0, 2.0)).z, 1.0 - std::exp(-2.0), 1e-7);
}

TEST_F(Colorize, EachComponentFollowsTheClosedFormAndTheToeJoinsContinuously)
{
  for (bool toe : {false, true})
    for (Real k : {1.0, 0.5, 4.0})
    {
      Bc()->SetReal(COLORIZE_EXPOSURE, k);
      Bc()->SetBool(COLORIZE_TOE, toe);
      for (Real v : {0.0, 0.01, 0.2, 0.35, 1.0, 2.5, 40.0, -0.3})
      {
        Vector got = Map(Vector(v, v * 0.5, v * 2.0));
        EXPECT_NEAR(got.x, ClosedForm(k * v, toe), 1e-6) << toe << " " << k << " " << v;
        EXPECT_NEAR(got.y, ClosedForm(k * v * 0.5, toe), 1e-6) << toe << " " << k << " " << v;
        EXPECT_NEAR(got.z, ClosedForm(k * v * 2.0, toe), 1e-6) << toe << " " << k << " " << v;
      }
    }
  EXPECT_NEAR(ColorizeCurve(1.0, FALSE), 0.6321205588285577, 1e-15);
  EXPECT_EQ(ColorizeCurve(-2.0, TRUE), 0.0);
  // The toe meets 1 - e^-x at 1.413 within the rounding of its constants.
  EXPECT_NEAR(ColorizeCurve(1.413 - 1e-12, TRUE), ColorizeCurve(1.413, TRUE), 1e-4);
  EXPECT_EQ(ColorizeCurve(1.413, TRUE), 1.0 - std::exp(-1.413));
  EXPECT_GT(ColorizeCurve(0.1, TRUE), ColorizeCurve(0.1, FALSE)) << "the toe lifts the dark end";
}

TEST_F(Colorize, ValueOnlyKeepsHueAndSaturation)
{
  Bc()->SetBool(COLORIZE_VALUE_ONLY, TRUE);
  Bc()->SetReal(COLORIZE_EXPOSURE, 2.0);
  for (const Vector& c : {Vector(0.8, 0.4, 0.1), Vector(0.2, 0.9, 0.6), Vector(0.5), Vector(3.0, 1.0, 2.0)})
  {
    Vector before = RGBToHSV(c), after = RGBToHSV(Map(c));
    EXPECT_NEAR(after.x, before.x, 1e-6);
    EXPECT_NEAR(after.y, before.y, 1e-6);
    EXPECT_NEAR(after.z, ClosedForm(2.0 * before.z, false), 1e-6);
  }
  Vector grey = Map(Vector(0.5));
  EXPECT_EQ(grey.x, grey.y);
  EXPECT_EQ(grey.y, grey.z);
}

TEST_F(Colorize, ThePreviewFollowsExposureAndToeOnValidation)
{
  effect->SetParameter(DescID(COLORIZE_EXPOSURE), GeData(0.5), DESCFLAGS_SET_0);
  EXPECT_NEAR(Bc()->GetReal(1004), 1.0 - std::exp(-0.5), 1e-15);
  effect->SetParameter(DescID(COLORIZE_TOE), GeData(LONG(1)), DESCFLAGS_SET_0);
  EXPECT_NEAR(Bc()->GetReal(1003), ClosedForm(0.05, true), 1e-12);
  EXPECT_NEAR(Bc()->GetReal(1004), ClosedForm(0.5, true), 1e-12);
  EXPECT_NEAR(Bc()->GetReal(1006), 1.0 - std::exp(-50.0), 1e-15);
}

TEST_F(Colorize, AFrameOnManyThreadsIsThePixelsMappedOneByOne)
{
  // Bands of rows that do not divide the frame evenly; each pixel as a frame of its own is the oracle.
  Bc()->SetBool(COLORIZE_VALUE_ONLY, TRUE);
  const LONG width = 53, height = 41;
  host::render::Frame source;
  source.width = width;
  source.height = height;
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      source.pixels.push_back(Vector(x * 0.07, y * 0.05, std::fmod(x * y * 0.013, 2.0)));
  for (LONG threads : {1, 8})
  {
    host::render::Frame frame = source;
    ASSERT_EQ(host::render::RunPostEffects({effect}, nullptr, frame, threads), 0);
    LONG differing = 0;
    for (size_t i = 0; i < frame.pixels.size(); ++i)
    {
      Vector alone = Map(source.pixels[i]);
      differing += std::memcmp(&frame.pixels[i], &alone, sizeof(Vector)) != 0 ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << threads << " threads";
  }
}
