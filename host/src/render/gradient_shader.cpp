// The built-in shader table and the host's gradient shader, which scenes use as a density, mask or moving pattern.
#include <cmath>
#include <map>

#include "api_shader.h"
#include "host_shaders.h"
#include "host_nodes.h"

namespace host
{
namespace render
{
namespace
{
// Filled by static initialisers of host code, so built on first use.
std::map<LONG, DataAllocator*>& Table()
{
  // The map is allocated on first call and never deleted, so the shader registrations below can
  // use it during static initialisation whatever order the files are set up in.
  static auto* table = new std::map<LONG, DataAllocator*>();
  return *table;
}

class GradientShader : public ShaderData
{
public:
  static NodeData* Alloc() { return gNew GradientShader; }

  // Defaults: black to white along U over the full 0 to 1 range, with no repeat and no motion;
  // InitRender falls back to the same colour 2 and end when a key is missing.
  Bool Init(GeListNode* node) override
  {
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    bc->SetVector(GRADIENTSHADER_COLOR1, Vector());
    bc->SetVector(GRADIENTSHADER_COLOR2, Vector(1.0));
    bc->SetLong(GRADIENTSHADER_TYPE, GRADIENTSHADER_TYPE_U);
    bc->SetReal(GRADIENTSHADER_START, 0.0);
    bc->SetReal(GRADIENTSHADER_END, 1.0);
    bc->SetReal(GRADIENTSHADER_REPEAT, 0.0);
    bc->SetReal(GRADIENTSHADER_SPEED, 0.0);
    return TRUE;
  }

  LONG GetRenderInfo(BaseShader*) override { return SHADERINFO_ALPHA_SUPPORT; }

  // Copies the settings into the fields once per render, so Output reads plain members per sample
  // instead of the container.
  INITRENDERRESULT InitRender(BaseShader* sh, const InitRenderStruct&) override
  {
    const BaseContainer* bc = sh->GetDataInstance();
    color1_ = bc->GetVector(GRADIENTSHADER_COLOR1);
    color2_ = bc->GetVector(GRADIENTSHADER_COLOR2, Vector(1.0));
    type_ = bc->GetLong(GRADIENTSHADER_TYPE);
    start_ = bc->GetReal(GRADIENTSHADER_START);
    end_ = bc->GetReal(GRADIENTSHADER_END, 1.0);
    repeat_ = bc->GetReal(GRADIENTSHADER_REPEAT);
    speed_ = bc->GetReal(GRADIENTSHADER_SPEED);
    return INITRENDERRESULT_OK;
  }

  // Colour 1 to colour 2; asked for alpha (TEX_ALPHA), the weight of colour 1.
  Vector Output(BaseShader*, ChannelData* cd) override
  {
    // For example, type U at p.x = 0.25 with start 0 and end 1 gives w = 0.25 and a colour of 0.75
    // of colour 1 plus 0.25 of colour 2; with TEX_ALPHA it returns 0.75.
    Real w = Blend(Position(cd));
    if (cd->texflag & TEX_ALPHA)
      return Vector(1.0 - w);
    return color1_ * (1.0 - w) + color2_ * w;
  }

private:
  Real Position(const ChannelData* cd) const
  {
    Real x = cd->p.x, y = cd->p.y;
    // Circular is twice the distance from (0.5, 0.5): 0 at the centre, 1 at the middle of each
    // edge and about 1.41 at the corners, before clamping or wrapping.
    Real t = type_ == GRADIENTSHADER_TYPE_V          ? y
             : type_ == GRADIENTSHADER_TYPE_CIRCULAR ? 2.0 * std::sqrt((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5))
                                                     : x;
    // Speed times the sample's time slides the pattern, so a positive speed moves it towards lower
    // positions as time grows.
    t -= speed_ * cd->t;
    if (repeat_ > 0.0)
    {
      // With repeat, the position wraps into [0, 1) instead of clamping: t = 0.7 with repeat 3
      // gives 2.1, then 0.1. Because floor is used, negative positions left by the speed shift
      // wrap as well.
      t *= repeat_;
      return t - std::floor(t);
    }
    return ClampValue(t, 0.0, 1.0);
  }

  Real Blend(Real t) const
  {
    // An empty or reversed range, where end is not above start, becomes a hard step at start.
    if (!(end_ > start_))
      return t < start_ ? 0.0 : 1.0;
    // For example, start 0.2, end 0.6 and t = 0.5 give (0.3 / 0.4) = 0.75.
    return ClampValue((t - start_) / (end_ - start_), 0.0, 1.0);
  }

  Vector color1_, color2_ = Vector(1.0);
  LONG type_ = GRADIENTSHADER_TYPE_U;
  Real start_ = 0.0, end_ = 1.0, repeat_ = 0.0, speed_ = 0.0;
};

// Runs during static initialisation, which is why Table builds itself on demand.
const bool kGradientRegistered = RegisterBuiltinShader(Xgradient, GradientShader::Alloc);
} // namespace

Bool RegisterBuiltinShader(LONG type, DataAllocator* allocator)
{
  // A null allocator or a type already in the table is refused with FALSE, so the first
  // registration for a type stays.
  if (!allocator || Table().count(type))
    return FALSE;
  Table()[type] = allocator;
  host::nodes::RegisterBaseType(type, Xbase);
  return TRUE;
}

DataAllocator* FindBuiltinShader(LONG type)
{
  // An unregistered type yields nullptr.
  auto it = Table().find(type);
  return it == Table().end() ? nullptr : it->second;
}
} // namespace render
} // namespace host
