// Test shaders of the test plug-in, for the host's render tests: constant, gradient, checker, a stripe that records
// its InitRender time and links a sub-shader, an alpha disc, and one whose InitRender fails on request. Each
// reports InitRender and FreeRender on the debug output as "<name>: initrender <node name>".
#include <cmath>

#include "api.h"
#include "testshaders.h"

namespace
{
void Report(const char* call, BaseShader* sh)
{
  char name[256];
  sh->GetName().GetCString(name, sizeof(name));
  GeDebugOut("%s: %s %s", TESTPLUGIN_NAME, call, name);
}

// Common part: every test shader may link a sub-shader (TESTSHADER_INPUT), which it initialises, frees and passes
// its messages to.
class TestShaderBase : public ShaderData
{
public:
  Bool Message(GeListNode* node, LONG type, void* data) override
  {
    HandleInitialChannel(node, TESTSHADER_INPUT, type, data);
    HandleShaderMessage(node, Input(node), type, data);
    return TRUE;
  }
  INITRENDERRESULT InitRender(BaseShader* sh, const InitRenderStruct& irs) override
  {
    Report("initrender", sh);
    BaseContainer* bc = sh->GetDataInstance();
    colorA_ = bc->GetVector(TESTSHADER_COLOR_A);
    colorB_ = bc->GetVector(TESTSHADER_COLOR_B);
    count_ = bc->GetReal(TESTSHADER_COUNT, 1.0);
    input_ = static_cast<BaseShader*>(bc->GetLink(TESTSHADER_INPUT, irs.doc, Xbase));
    INITRENDERRESULT own = StartOwn(sh, irs);
    if (own != INITRENDERRESULT_OK)
      return own;
    return input_ ? input_->InitRender(irs) : INITRENDERRESULT_OK;
  }
  void FreeRender(BaseShader* sh) override
  {
    Report("freerender", sh);
    if (input_)
      input_->FreeRender();
    input_ = nullptr;
  }

protected:
  virtual INITRENDERRESULT StartOwn(BaseShader*, const InitRenderStruct&) { return INITRENDERRESULT_OK; }
  static BaseShader* Input(GeListNode* node)
  {
    return static_cast<BaseShader*>(
      static_cast<BaseList2D*>(node)->GetDataInstance()->GetLink(TESTSHADER_INPUT, nullptr, Xbase));
  }
  // The second colour: the sub-shader's sample where one is linked.
  Vector SecondColor(ChannelData* cd) const { return input_ ? input_->Sample(cd) : colorB_; }
  static Real Fraction(Real v) { return v - std::floor(v); }

  Vector colorA_, colorB_;
  Real count_ = 1.0;
  BaseShader* input_ = nullptr;
};

class ConstantShader : public TestShaderBase
{
public:
  static NodeData* Alloc() { return gNew ConstantShader; }
  Vector Output(BaseShader*, ChannelData*) override { return colorA_; }
};

// From the first colour at u = 0 to the second at u = 1.
class GradientShader : public TestShaderBase
{
public:
  static NodeData* Alloc() { return gNew GradientShader; }
  Vector Output(BaseShader*, ChannelData* cd) override
  {
    Real u = ClampValue(cd->p.x, 0.0, 1.0);
    return colorA_ * (1.0 - u) + SecondColor(cd) * u;
  }
};

// count × count squares per texture unit.
class CheckerShader : public TestShaderBase
{
public:
  static NodeData* Alloc() { return gNew CheckerShader; }
  Vector Output(BaseShader*, ChannelData* cd) override
  {
    LLONG cell = (LLONG)std::floor(cd->p.x * count_) + (LLONG)std::floor(cd->p.y * count_);
    return (cell & 1) ? SecondColor(cd) : colorA_;
  }
};

// count stripes per texture unit along u that move by one stripe width per second of the InitRender time.
class StripeShader : public TestShaderBase
{
public:
  static NodeData* Alloc() { return gNew StripeShader; }
  INITRENDERRESULT StartOwn(BaseShader* sh, const InitRenderStruct& irs) override
  {
    time_ = irs.time.Get();
    sh->GetDataInstance()->SetReal(TESTSHADER_RECORDED_TIME, time_);
    return INITRENDERRESULT_OK;
  }
  Vector Output(BaseShader*, ChannelData* cd) override
  {
    return Fraction(cd->p.x * count_ - time_) < 0.5 ? colorA_ : SecondColor(cd);
  }

private:
  Real time_ = 0.0;
};

// A disc of radius 0.5 around (0.5, 0.5): its colour inside, black outside; asked for alpha (texflag bit 2), 1
// inside and 0 outside.
class DiscShader : public TestShaderBase
{
public:
  static NodeData* Alloc() { return gNew DiscShader; }
  LONG GetRenderInfo(BaseShader*) override { return SHADERINFO_ALPHA_SUPPORT; }
  Vector Output(BaseShader*, ChannelData* cd) override
  {
    Real dx = cd->p.x - 0.5, dy = cd->p.y - 0.5;
    bool inside = dx * dx + dy * dy <= 0.25;
    if (cd->texflag & 4)
      return Vector(inside ? 1.0 : 0.0);
    return inside ? colorA_ : Vector();
  }
};

// Fails its own InitRender with the code in TESTSHADER_FAIL_CODE when it is not 0.
class FailingShader : public TestShaderBase
{
public:
  static NodeData* Alloc() { return gNew FailingShader; }
  INITRENDERRESULT StartOwn(BaseShader* sh, const InitRenderStruct&) override
  {
    return sh->GetDataInstance()->GetLong(TESTSHADER_FAIL_CODE, INITRENDERRESULT_ASSETMISSING);
  }
  Vector Output(BaseShader*, ChannelData*) override { return colorA_; }
};

Bool RegisterOne(LONG id, const char* name, DataAllocator* alloc)
{
  return RegisterShaderPlugin(id, String(name), 0, alloc, String(), 0);
}
} // namespace

Bool RegisterTestShaders()
{
  return RegisterOne(TESTSHADER_CONSTANT, "Test Constant", ConstantShader::Alloc) &&
         RegisterOne(TESTSHADER_GRADIENT, "Test Gradient", GradientShader::Alloc) &&
         RegisterOne(TESTSHADER_CHECKER, "Test Checker", CheckerShader::Alloc) &&
         RegisterOne(TESTSHADER_STRIPE, "Test Stripe", StripeShader::Alloc) &&
         RegisterOne(TESTSHADER_DISC, "Test Disc", DiscShader::Alloc) &&
         RegisterOne(TESTSHADER_FAILING, "Test Failing", FailingShader::Alloc);
}
