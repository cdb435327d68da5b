// Shader nodes: only registered shaders are made, a render runs Init, Sample and Free; FloatToString's display forms.
#include <gtest/gtest.h>

#include "api.h"
#include "api_shader.h"
#include "host_renderer.h"
#include "host_memory.h"
#include "host_registry.h"

namespace
{
// Registers a shader that counts its Init, InitRender and FreeRender calls in statics, plus an
// object plugin built from the same factory. It checks that BaseShader::Alloc makes only
// registered shader types and leaks nothing when its allocations fail. It also checks that
// RenderShader calls InitRender once, samples the pixels and calls FreeRender, or passes a failing
// InitRender on. SetUp resets the statics and the registry, so counts start at zero in each test.
// The last test checks FloatToString's rounding, padding and non-finite forms.
const LONG kTestShader = 990001;
// An object plugin ID: Alloc with it must return null even though its factory makes a shader.
const LONG kTestObject = 990002;

// Counts its calls and answers from its container: red = container 10, green = texture position x.
class CountingShader : public ShaderData
{
public:
  static NodeData* Alloc() { return gNew CountingShader; }
  Bool Init(GeListNode* node) override
  {
    // Entry 10 holds the red value, and 0.25 is the default that the Alloc test reads back.
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetReal(10, 0.25);
    ++inits;
    return TRUE;
  }
  LONG GetRenderInfo(BaseShader*) override { return SHADERINFO_BUMP_SUPPORT; }
  INITRENDERRESULT InitRender(BaseShader* sh, const InitRenderStruct& irs) override
  {
    ++initRenders;
    red_ = sh->GetDataInstance()->GetReal(10);
    // Kept so the test can inspect what the render passed after RenderShader returns.
    lastIrs = irs;
    // Set by the test to check that a failing InitRender is passed on and FreeRender then skipped.
    return failInit ? INITRENDERRESULT_OUTOFMEMORY : INITRENDERRESULT_OK;
  }
  void FreeRender(BaseShader*) override { ++freeRenders; }
  // Green follows the sample's u position and blue the time in seconds, so the pixel check below
  // can see both.
  Vector Output(BaseShader*, ChannelData* cd) override { return Vector(red_, cd->p.x, cd->t); }

  static int inits, initRenders, freeRenders;
  static bool failInit;
  static InitRenderStruct lastIrs;

private:
  Real red_ = 0.0;
};
int CountingShader::inits = 0;
int CountingShader::initRenders = 0;
int CountingShader::freeRenders = 0;
bool CountingShader::failInit = false;
InitRenderStruct CountingShader::lastIrs;

class ShaderNodeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host::plugins::Clear();
    CountingShader::inits = CountingShader::initRenders = CountingShader::freeRenders = 0;
    CountingShader::failInit = false;
    ASSERT_TRUE(RegisterShaderPlugin(kTestShader, String("Counting"), 0, CountingShader::Alloc, String(), 0));
    ASSERT_TRUE(RegisterObjectPlugin(kTestObject, String("Object"), 0, CountingShader::Alloc, String(), String(), 0));
  }
  void TearDown() override { host::plugins::Clear(); }
};
} // namespace

TEST_F(ShaderNodeTest, AllocMakesOnlyRegisteredShaders)
{
  host::memory::Watch watch;
  EXPECT_EQ(BaseShader::Alloc(123456), nullptr);
  EXPECT_EQ(BaseShader::Alloc(kTestObject), nullptr);
  BaseShader* sh = BaseShader::Alloc(kTestShader);
  ASSERT_NE(sh, nullptr);
  EXPECT_EQ(CountingShader::inits, 1);
  EXPECT_TRUE(sh->IsInstanceOf(Xbase));
  EXPECT_EQ(sh->GetType(), kTestShader);
  EXPECT_EQ(sh->GetDataInstance()->GetReal(10), 0.25);
  BaseShader* clone = static_cast<BaseShader*>(sh->GetClone());
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone->GetNodeData(), sh->GetNodeData());
  BaseShader::Free(clone);
  BaseShader::Free(sh);
  // Free takes the pointer by reference and sets it to null.
  EXPECT_EQ(sh, nullptr);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
  for (int n = 1; n <= 3; ++n) // failing allocations on the way leak nothing
  {
    // The first, second or third allocation inside Alloc fails. Free must accept whatever came
    // back, including null.
    host::memory::FailNthAllocation(n);
    BaseShader* partial = BaseShader::Alloc(kTestShader);
    host::memory::ClearFailures();
    BaseShader::Free(partial);
    EXPECT_EQ(watch.LeakedBlocks(), 0) << n;
  }
}

TEST_F(ShaderNodeTest, RenderShaderRunsInitSampleAndFree)
{
  BaseShader* sh = BaseShader::Alloc(kTestShader);
  sh->GetDataInstance()->SetReal(10, 0.75);
  host::render::Settings s;
  s.width = 8;
  s.height = 4;
  s.frame = 15;
  s.fps = 25;
  s.linearWorkflow = TRUE;
  host::render::Frame frame;
  ASSERT_EQ(host::render::RenderShader(s, host::render::Scene(), sh, nullptr, frame), INITRENDERRESULT_OK);
  EXPECT_EQ(CountingShader::initRenders, 1);
  EXPECT_EQ(CountingShader::freeRenders, 1);
  EXPECT_EQ(CountingShader::lastIrs.xres, 8);
  EXPECT_EQ(CountingShader::lastIrs.yres, 4);
  // Frame 15 at 25 fps is 0.6 seconds.
  EXPECT_DOUBLE_EQ(CountingShader::lastIrs.time.Get(), 0.6);
  EXPECT_TRUE(CountingShader::lastIrs.linearWorkflow);
  // Pixel (3, 1) samples at its centre, u = (3 + 0.5) / 8. Red is the 0.75 set above and blue the
  // time 0.6.
  EXPECT_EQ(frame.At(3, 1), Vector(0.75, 3.5 / 8.0, 0.6));
  // A failing InitRender is passed on; nothing is rendered and FreeRender is not called.
  CountingShader::failInit = true;
  host::render::Frame none;
  EXPECT_EQ(host::render::RenderShader(s, host::render::Scene(), sh, nullptr, none), INITRENDERRESULT_OUTOFMEMORY);
  EXPECT_TRUE(none.pixels.empty());
  EXPECT_EQ(CountingShader::freeRenders, 1);
  // A null shader gives UNKNOWNERROR.
  EXPECT_EQ(host::render::RenderShader(s, host::render::Scene(), nullptr, nullptr, none),
            INITRENDERRESULT_UNKNOWNERROR);
  BaseShader::Free(sh);
}

TEST(FloatToString, DisplayForms)
{
  struct Case
  {
    Real value;
    LONG vvk, nnk;
    const char* text;
  };
  // With -1 for both counts, up to three decimals are kept and trailing zeros dropped, with no
  // sign on a value rounding to zero. The second count fixes the decimals, and the first pads the
  // integer part with zeros after any sign. Large values print in full, and nan and inf keep their
  // sign.
  const Case cases[] = {
    {1024.0, -1, -1, "1024"},   {204.8, -1, -1, "204.8"},
    {0.12345, -1, -1, "0.123"}, {-0.0001, -1, -1, "0"},
    {2.5, -1, 2, "2.50"},       {7.0, 3, -1, "007"},
    {-7.25, 3, -1, "-007.25"},  {1e20, -1, -1, "100000000000000000000"},
    {NAN, -1, -1, "nan"},       {INFINITY, -1, -1, "inf"},
    {-INFINITY, 2, 2, "-inf"},  {0.9996, -1, -1, "1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatToString(c.value, c.vvk, c.nnk), String(c.text)) << c.value;
}
