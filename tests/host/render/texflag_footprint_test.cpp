// What a shader learns from a sample besides its position: the texture flags of the bump samples and the alpha
// view, the footprint offset and scale of its material's channel, and the host's gradient shader.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <set>

#include "api.h"
#include "api_basematerial.h"
#include "host_renderer.h"
#include "host_shaders.h"
#include "host_registry.h"

namespace
{
const LONG kRecordingShader = 990101;
const LONG kRecordingAlphaShader = 990102;

// Records the flags, offset and scale of every sample; red = texture position x. The alpha variant reports alpha
// support and answers 0.25 when asked for alpha.
class RecordingShader : public ShaderData
{
public:
  static NodeData* Alloc() { return gNew RecordingShader; }
  static NodeData* AllocAlpha()
  {
    RecordingShader* sh = gNew RecordingShader;
    if (sh)
      sh->alpha_ = true;
    return sh;
  }
  LONG GetRenderInfo(BaseShader*) override { return SHADERINFO_BUMP_SUPPORT | (alpha_ ? SHADERINFO_ALPHA_SUPPORT : 0); }
  Vector Output(BaseShader*, ChannelData* cd) override
  {
    {
      std::lock_guard<std::mutex> lock(mutex);
      flags.insert(cd->texflag);
      footprints.insert(std::make_pair(cd->off, cd->scale));
    }
    if (cd->texflag & TEX_ALPHA)
      return Vector(0.25);
    return Vector(cd->p.x, 0.0, 0.0);
  }

  static std::mutex mutex;
  static std::set<LONG> flags;
  static std::set<std::pair<Real, Real>> footprints;

private:
  bool alpha_ = false;
};
std::mutex RecordingShader::mutex;
std::set<LONG> RecordingShader::flags;
std::set<std::pair<Real, Real>> RecordingShader::footprints;

class TexflagTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host::plugins::Clear();
    ASSERT_TRUE(RegisterShaderPlugin(kRecordingShader, String("Recording"), 0, RecordingShader::Alloc, String(), 0));
    ASSERT_TRUE(
      RegisterShaderPlugin(kRecordingAlphaShader, String("Alpha"), 0, RecordingShader::AllocAlpha, String(), 0));
    RecordingShader::flags.clear();
    RecordingShader::footprints.clear();
    doc = BaseDocument::Alloc();
  }
  void TearDown() override
  {
    BaseDocument::Free(doc);
    host::plugins::Clear();
  }

  // A material named "m" whose colour channel is a new shader of the type; the shader is returned.
  BaseShader* Material(LONG type)
  {
    BaseMaterial* mat = BaseMaterial::Alloc(Mmaterial);
    mat->SetName(String("m"));
    BaseShader* sh = BaseShader::Alloc(type);
    mat->InsertShader(sh, nullptr);
    mat->GetDataInstance()->SetLink(MATERIAL_COLOR_SHADER, sh);
    doc->InsertMaterial(mat);
    material = mat;
    return sh;
  }

  host::render::Frame Render(host::render::View view, Real frame = 0.0)
  {
    host::render::Settings s;
    s.width = 16;
    s.height = 8;
    s.view = view;
    s.frame = frame;
    host::render::DocumentView v;
    v.material = "m";
    host::render::Frame f;
    std::string error;
    EXPECT_EQ(host::render::RenderDocument(s, v, doc, f, host::render::Progress(), &error), 0) << error;
    return f;
  }

  BaseDocument* doc = nullptr;
  BaseMaterial* material = nullptr;
};
} // namespace

TEST_F(TexflagTest, BumpSamplesCarryTheBumpBitAndColourSamplesNoFlag)
{
  Material(kRecordingShader);
  Render(host::render::View::Color);
  EXPECT_EQ(RecordingShader::flags, (std::set<LONG>{MakeTexflag(CHANNEL_COLOR)}));
  RecordingShader::flags.clear();
  Render(host::render::View::Bump);
  std::set<LONG> bump;
  for (LONG k = 0; k < 4; ++k)
    bump.insert(MakeTexflag(CHANNEL_BUMP, k) | TEX_BUMP);
  EXPECT_EQ(RecordingShader::flags, bump);
}

TEST_F(TexflagTest, AlphaViewAsksShadersWithAlphaSupportAndShowsOthersOpaque)
{
  Material(kRecordingAlphaShader);
  host::render::Frame f = Render(host::render::View::Alpha);
  EXPECT_EQ(RecordingShader::flags, (std::set<LONG>{MakeTexflag(CHANNEL_COLOR) | TEX_ALPHA}));
  EXPECT_EQ(f.At(3, 5), Vector(0.25));

  BaseDocument::Free(doc); // with its material
  doc = BaseDocument::Alloc();
  RecordingShader::flags.clear();
  Material(kRecordingShader);
  f = Render(host::render::View::Alpha);
  EXPECT_TRUE(RecordingShader::flags.empty()) << "a shader without alpha support is not asked";
  EXPECT_EQ(f.At(3, 5), Vector(1.0));
}

TEST_F(TexflagTest, TheChannelsFootprintOffsetAndScaleReachItsShader)
{
  Material(kRecordingShader);
  Render(host::render::View::Color);
  EXPECT_EQ(RecordingShader::footprints, (std::set<std::pair<Real, Real>>{{0.0, 0.0}}));
  RecordingShader::footprints.clear();
  material->GetDataInstance()->SetReal(MATERIAL_COLOR_BLUR_OFFSET, 0.125);
  material->GetDataInstance()->SetReal(MATERIAL_COLOR_BLUR_SCALE, 2.0);
  Render(host::render::View::Color);
  EXPECT_EQ(RecordingShader::footprints, (std::set<std::pair<Real, Real>>{{0.125, 2.0}}));
}

TEST_F(TexflagTest, GradientShaderAlongUCircularStepRepeatAndSpeed)
{
  BaseShader* sh = Material(Xgradient);
  ASSERT_NE(sh, nullptr);
  EXPECT_TRUE(sh->IsInstanceOf(Xbase));
  BaseContainer* bc = sh->GetDataInstance();
  bc->SetVector(GRADIENTSHADER_COLOR1, Vector(1.0, 0.0, 0.0));
  bc->SetVector(GRADIENTSHADER_COLOR2, Vector(0.0, 0.0, 1.0));
  host::render::Frame f = Render(host::render::View::Color);
  for (LONG x : {0, 5, 15})
  {
    Real u = (x + 0.5) / 16.0;
    EXPECT_NEAR(f.At(x, 2).x, 1.0 - u, 1e-12);
    EXPECT_NEAR(f.At(x, 2).z, u, 1e-12);
  }
  f = Render(host::render::View::Alpha);
  EXPECT_NEAR(f.At(5, 2).x, 1.0 - 5.5 / 16.0, 1e-12) << "alpha is colour 1's weight";

  // A hard step at 0.5 of the circular gradient: a disc of radius 0.25 around the centre.
  bc->SetLong(GRADIENTSHADER_TYPE, GRADIENTSHADER_TYPE_CIRCULAR);
  bc->SetReal(GRADIENTSHADER_START, 0.5);
  bc->SetReal(GRADIENTSHADER_END, 0.5);
  f = Render(host::render::View::Color);
  EXPECT_EQ(f.At(7, 4), Vector(1.0, 0.0, 0.0)); // (0.47, 0.56): inside
  EXPECT_EQ(f.At(1, 4), Vector(0.0, 0.0, 1.0)); // (0.09, 0.56): outside

  // Two stripes per unit along u, moving by a quarter unit per second: frame 30 is frame 0 moved by 4 pixels.
  bc->SetLong(GRADIENTSHADER_TYPE, GRADIENTSHADER_TYPE_U);
  bc->SetReal(GRADIENTSHADER_REPEAT, 2.0);
  bc->SetReal(GRADIENTSHADER_SPEED, 0.25);
  host::render::Frame still = Render(host::render::View::Color), moved = Render(host::render::View::Color, 30.0);
  EXPECT_EQ(still.At(0, 0), Vector(1.0, 0.0, 0.0));
  EXPECT_EQ(still.At(4, 0), Vector(0.0, 0.0, 1.0));
  for (LONG x = 0; x < 12; ++x)
    EXPECT_EQ(moved.At(x + 4, 0), still.At(x, 0)) << x;
}
