// The time shift shader through its plug-in code: parameters and registration, the user-data scan, clones per tag
// at shifted times (sub-shaders of the input included), shifted samples (pixel-identical to an earlier frame),
// ignored entries, and failures that leak nothing.
#include <gtest/gtest.h>

#include <memory>

#include "api.h"
#include "api_basematerial.h"
#include "host_loader.h"
#include "host_renderer.h"
#include "host_scene.h"
#include "host_shaders.h"
#include "temp_folder.h"
#include "testshaders.h"
#include "timeshift.h"
#include "host_memory.h"
#include "host_registry.h"
#include "host_nodes.h"

namespace
{
class TimeShiftTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host::plugins::Clear();
    std::string error;
    ASSERT_TRUE(loader.StartFolder(PLUGHOST_TEST_PLUGIN_DIR, &error)) << error;
    context_.reset(new host::plugins::FolderContext("Zoltane", PLUGHOST_SOURCE_DIR "/plugins/Zoltane"));
    ASSERT_TRUE(PluginMessage(PLUGIN_INIT_SYS_MESSAGE, nullptr));
    ASSERT_TRUE(PluginStart());
    doc = BaseDocument::Alloc();
  }
  void TearDown() override
  {
    BaseDocument::Free(doc);
    context_.reset();
    loader.End();
  }

  // A fresh document holding the scene.
  void Load(const std::string& text)
  {
    BaseDocument::Free(doc);
    doc = BaseDocument::Alloc();
    host::Error error;
    ASSERT_TRUE(host::scene::Load(temp.Write("scene.json", text), doc, &error)) << error;
  }

  host::render::Frame Render(Real frame)
  {
    host::render::Settings s;
    s.width = 64;
    s.height = 48;
    s.mode = host::render::Mode::RayTraced;
    s.frame = frame;
    host::render::DocumentView view;
    host::render::Frame f;
    std::string error;
    EXPECT_EQ(host::render::RenderDocument(s, view, doc, f, host::render::Progress(), &error), 0) << error;
    return f;
  }

  TempFolder temp;
  host::plugins::Loader loader;
  std::unique_ptr<host::plugins::FolderContext> context_;
  BaseDocument* doc = nullptr;
};

// A sphere in front of the camera whose material is the time shift over the input shader; the tag's user data.
std::string Scene(const std::string& input, const std::string& userdata)
{
  return R"({"format": "plughost-scene", "version": 1,
  "materials": [{"type": "material", "name": "shift", "id": 1, "data": [{"id": 1003, "type": "link", "value": 2}],
    "shaders": [{"type": 1025504, "id": 2, "data": [{"id": 1000, "type": "link", "value": 3}],
                 "shaders": [)" +
         input + R"(]}]}],
  "objects": [{"type": "sphere", "tags": [{"type": "texture", "data": [{"id": 1010, "type": "link", "value": 1}],
                                           "userdata": [)" +
         userdata + R"(]}]},
              {"type": "camera", "matrix": [[0, 0, -300], [1, 0, 0], [0, 1, 0], [0, 0, 1]]}]})";
}

// Stripes that move with the InitRender time (the test plug-in's) or with the sample's time (the host gradient).
const std::string kStripeByInitTime =
  R"({"type": 1999024, "id": 3, "data": [{"id": 1000, "type": "vector", "value": [1, 1, 1]}, {"id": 1002, "type": "real", "value": 5.3}]})";
const std::string kStripeBySampleTime =
  R"({"type": 5950, "id": 3, "data": [{"id": 1003, "type": "real", "value": 0.5}, {"id": 1004, "type": "real", "value": 0.5},
     {"id": 1005, "type": "real", "value": 5.3}, {"id": 1006, "type": "real", "value": 0.37}]})";

// A checker whose second colour is its own sub-shader, stripes that move with the InitRender time: a clone of the
// tree must reach its own copy of the stripes and start it at the shifted time.
const std::string kTreeByInitTime =
  R"({"type": 1999023, "id": 3, "data": [{"id": 1000, "type": "vector", "value": [1, 0, 0]}, {"id": 1002, "type": "real", "value": 3},
     {"id": 1003, "type": "link", "value": 4}],
     "shaders": [{"type": 1999024, "id": 4, "data": [{"id": 1000, "type": "vector", "value": [0, 1, 1]}, {"id": 1002, "type": "real", "value": 5.3}]}]})";

bool Same(const host::render::Frame& a, const host::render::Frame& b)
{
  return a.pixels == b.pixels;
}
} // namespace

TEST_F(TimeShiftTest, RegistrationAndParameters)
{
  const host::plugins::Registration* reg = host::plugins::Find(1025504);
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->kind, host::plugins::Kind::Shader);
  EXPECT_EQ(reg->name, String("Effects/Time Shift"));
  EXPECT_EQ(reg->description, String("Xzoltane"));
  EXPECT_EQ(reg->info, 0);
  EXPECT_EQ(reg->diskLevel, 0);
  BaseShader* sh = BaseShader::Alloc(ID_TIMESHIFT);
  ASSERT_NE(sh, nullptr);
  // Init writes nothing: the description's defaults stand (the name "Time", no input).
  EXPECT_EQ(sh->GetDataInstance()->GetData(3000).GetType(), DA_STRING);
  EXPECT_EQ(sh->GetDataInstance()->GetString(3000), String("Time"));
  EXPECT_EQ(sh->GetDataInstance()->GetLink(1000, nullptr), nullptr);
  EXPECT_EQ(sh->GetRenderInfo(), 48);
  // Without an input: black, and the render starts.
  EXPECT_EQ(sh->InitRender(InitRenderStruct()), INITRENDERRESULT_OK);
  ChannelData cd;
  EXPECT_EQ(sh->Sample(&cd), Vector(0.0));
  sh->FreeRender();
  BaseShader::Free(sh);
}

TEST_F(TimeShiftTest, HalfASecondOffsetAtFrame30IsTheUntaggedFrame15)
{
  for (const std::string& input : {kStripeByInitTime, kStripeBySampleTime, kTreeByInitTime})
  {
    SCOPED_TRACE(input);
    Load(Scene(input, ""));
    host::render::Frame untagged15 = Render(15.0), untagged30 = Render(30.0);
    ASSERT_FALSE(Same(untagged15, untagged30)) << "the stripes move";
    for (const std::string& offset : {std::string(R"({"name": "Time", "type": "real", "value": 0.5})"),
                                      std::string(R"({"name": "Time", "type": "time", "value": [15, 30]})")})
    {
      Load(Scene(input, offset));
      EXPECT_TRUE(Same(Render(30.0), untagged15)) << offset;
    }
  }
}

TEST_F(TimeShiftTest, OtherNamesAndTypesAreIgnored)
{
  for (const std::string& input : {kStripeByInitTime, kStripeBySampleTime})
  {
    Load(Scene(input, ""));
    host::render::Frame plain = Render(30.0);
    for (const char* entry :
         {R"({"name": "time", "type": "real", "value": 0.5})", R"({"name": "Offset", "type": "real", "value": 0.5})",
          R"({"name": "Time", "type": "long", "value": 1})", R"({"name": "Time", "type": "string", "value": "0.5"})"})
    {
      Load(Scene(input, entry));
      EXPECT_TRUE(Same(Render(30.0), plain)) << entry;
    }
    // Another name chosen in the shader finds its entry.
    std::string named = Scene(input, R"({"name": "Offset", "type": "real", "value": 0.5})");
    named.replace(named.find(R"([{"id": 1000, "type": "link", "value": 3}])"),
                  std::string(R"([{"id": 1000, "type": "link", "value": 3}])").size(),
                  R"([{"id": 1000, "type": "link", "value": 3}, {"id": 3000, "type": "string", "value": "Offset"}])");
    Load(named);
    EXPECT_FALSE(Same(Render(30.0), plain));
  }
}

// Unit level: a render's volume data with two objects whose texture tags carry offsets.
class TimeShiftUnitTest : public TimeShiftTest
{
protected:
  void SetUp() override
  {
    TimeShiftTest::SetUp();
    sh = BaseShader::Alloc(ID_TIMESHIFT);
    input = BaseShader::Alloc(Xgradient);
    sh->InsertShader(input, nullptr);
    sh->GetDataInstance()->SetLink(1000, input);
    input->GetDataInstance()->SetReal(GRADIENTSHADER_SPEED, 0.1);
    for (LONG i = 0; i < 2; ++i)
    {
      tags[i] = BaseTag::Alloc(Ttexture);
      tex[i].tag = tags[i];
      texPointers[i] = &tex[i];
      objects[i].texcnt = 1;
      objects[i].tex = &texPointers[i];
    }
    host::VolumeDataAccess::SetScene(vd, objects, 2, nullptr, 0);
    irs.vd = &vd;
    irs.time = BaseTime(2.0);
  }
  void TearDown() override
  {
    BaseShader::Free(sh);
    for (BaseTag*& tag : tags)
      BaseTag::Free(tag);
    TimeShiftTest::TearDown();
  }
  ThingsData* Data() { return static_cast<ThingsData*>(sh->GetNodeData()); }

  BaseShader* sh = nullptr;
  BaseShader* input = nullptr;
  BaseTag* tags[2] = {};
  TexData tex[2];
  TexData* texPointers[2] = {};
  RayObject objects[2];
  VolumeData vd;
  InitRenderStruct irs;
};

TEST_F(TimeShiftUnitTest, OneCloneperTaggedTextureSampledAtItsShiftedTime)
{
  host::nodes::AddUserData(tags[0], String("Time"), GeData(0.5));
  host::nodes::AddUserData(tags[1], String("Time"), GeData(BaseTime(3.0, 2.0)));
  host::nodes::AddUserData(tags[1], String("Other"), GeData(9.0));
  ASSERT_EQ(sh->InitRender(irs), INITRENDERRESULT_OK);
  EXPECT_EQ(Data()->CloneCount(), 2);
  ASSERT_NE(Data()->EntryOf(tags[0]), nullptr);
  EXPECT_EQ(Data()->EntryOf(tags[0])->shiftSeconds, 0.5);
  EXPECT_EQ(Data()->EntryOf(tags[1])->shiftSeconds, 1.5);
  EXPECT_NE(Data()->EntryOf(tags[0])->clone, input);

  // u = 0.5 at 0.1 units per second: the gradient reads 0.5 - 0.1 t; the sample's time is 2 s.
  ChannelData cd;
  cd.p = Vector(0.5, 0.5, 0.0);
  cd.t = 2.0;
  vd.time = 2.0;
  EXPECT_NEAR(sh->Sample(&cd).x, 0.5 - 0.2, 1e-12) << "no volume data: the input at the sample's own time";
  cd.vd = &vd;
  for (LONG i = 0; i < 2; ++i)
  {
    vd.tex = &tex[i];
    EXPECT_NEAR(sh->Sample(&cd).x, 0.5 - 0.1 * (2.0 - (i ? 1.5 : 0.5)), 1e-12) << i;
    EXPECT_EQ(cd.t, 2.0);
    EXPECT_EQ(vd.time, 2.0);
  }
  TexData untagged;
  vd.tex = &untagged;
  EXPECT_NEAR(sh->Sample(&cd).x, 0.3, 1e-12);
  sh->FreeRender();
  EXPECT_EQ(Data()->CloneCount(), 0);
  EXPECT_EQ(Data()->EntryOf(tags[0]), nullptr);
}

TEST_F(TimeShiftUnitTest, ShiftsAsFractionsAndAZeroDenominatorIsNoShift)
{
  BaseTime t = ShiftedTime(BaseTime(60.0, 30.0), BaseTime(1.0, 4.0));
  EXPECT_EQ(t.GetNumerator(), 60.0 * 4.0 - 30.0 * 1.0);
  EXPECT_EQ(t.GetDenominator(), 120.0);
  EXPECT_EQ(ShiftedTime(BaseTime(60.0, 30.0), BaseTime(5.0, 0.0)).Get(), 2.0);
  // The sample of a tag whose time has no denominator is the input's at the render time, like its clone's.
  host::nodes::AddUserData(tags[0], String("Time"), GeData(BaseTime(5.0, 0.0)));
  ASSERT_EQ(sh->InitRender(irs), INITRENDERRESULT_OK);
  EXPECT_EQ(Data()->EntryOf(tags[0])->shiftSeconds, 0.0);
  ChannelData cd;
  cd.p = Vector(0.5, 0.5, 0.0);
  cd.t = 2.0;
  cd.vd = &vd;
  vd.tex = &tex[0];
  EXPECT_NEAR(sh->Sample(&cd).x, 0.3, 1e-12);
  sh->FreeRender();
}

TEST_F(TimeShiftUnitTest, FailuresReturnTheirCodeAndLeakNothing)
{
  host::nodes::AddUserData(tags[0], String("Time"), GeData(0.5));
  host::nodes::AddUserData(tags[1], String("Time"), GeData(0.25));
  // Every allocation of the render set-up refused in turn: -100 or success, and nothing left behind.
  // A refused map reserve leaves the map without storage (one block fewer, never more) until the next render, so
  // each round starts after a whole render.
  LONG failures = 0;
  for (VLONG n = 1; n < 1000; ++n)
  {
    ASSERT_EQ(sh->InitRender(irs), INITRENDERRESULT_OK);
    sh->FreeRender();
    host::memory::Watch watch;
    VLONG refused = host::memory::RefusedAllocations();
    host::memory::FailNthAllocation(n);
    INITRENDERRESULT result = sh->InitRender(irs);
    host::memory::ClearFailures();
    sh->FreeRender();
    EXPECT_TRUE(result == INITRENDERRESULT_OK || result == INITRENDERRESULT_OUTOFMEMORY) << n;
    failures += result != INITRENDERRESULT_OK;
    EXPECT_LE(watch.LeakedBlocks(), 0) << n;
    if (host::memory::RefusedAllocations() == refused)
      break; // the set-up needs fewer than n allocations
  }
  EXPECT_GT(failures, 3);
  ASSERT_EQ(sh->InitRender(irs), INITRENDERRESULT_OK);
  EXPECT_EQ(Data()->CloneCount(), 2);
  sh->FreeRender();
  // A clone whose InitRender fails: its code comes back and the clone is gone.
  BaseShader* failing = BaseShader::Alloc(TESTSHADER_FAILING);
  ASSERT_NE(failing, nullptr);
  sh->InsertShader(failing, nullptr);
  sh->GetDataInstance()->SetLink(1000, failing);
  host::memory::Watch watch;
  EXPECT_EQ(sh->InitRender(irs), INITRENDERRESULT_ASSETMISSING);
  EXPECT_EQ(Data()->CloneCount(), 0);
  sh->FreeRender();
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}
