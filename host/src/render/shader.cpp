// Shader nodes and the default operations of ShaderData.
#include "api_shader.h"

#include "api_registry.h"
#include "host_shaders.h"
#include "nodes/node_access.h"
#include "host_registry.h"

// Default ShaderData operations: no render-info flags, an InitRender that succeeds, a FreeRender
// that does nothing and a black output.
LONG ShaderData::GetRenderInfo(BaseShader*)
{
  return 0;
}

INITRENDERRESULT ShaderData::InitRender(BaseShader*, const InitRenderStruct&)
{
  return INITRENDERRESULT_OK;
}

void ShaderData::FreeRender(BaseShader*) {}

Vector ShaderData::Output(BaseShader*, ChannelData*)
{
  return Vector();
}

BaseShader::BaseShader(LONG type) : BaseList2D(type) {}

namespace
{
// A shader of a built-in type with its host ShaderData initialised; null when memory runs out or Init fails.
BaseShader* AllocBuiltin(LONG type, DataAllocator* allocator)
{
  BaseShader* sh = NodeAccess::New<BaseShader>(type);
  if (!sh)
    return nullptr;
  NodeData* data = allocator();
  // The node data is attached only when the allocator returned some; a null allocation or a failed
  // Init destroys the new node.
  if (data)
    NodeAccess::AttachNodeData(sh, data);
  if (!data || !data->Init(sh))
  {
    NodeAccess::Destroy(sh);
    return nullptr;
  }
  return sh;
}
} // namespace

BaseShader* BaseShader::Alloc(LONG type)
{
  const host::plugins::Registration* reg = host::plugins::Find(type);
  // Types not registered as plug-in shaders fall back to the host's built-in shader allocators;
  // null when the type is neither.
  if (!reg || reg->kind != host::plugins::Kind::Shader)
  {
    DataAllocator* builtin = host::render::FindBuiltinShader(type);
    return builtin ? AllocBuiltin(type, builtin) : nullptr;
  }
  BaseShader* sh = NodeAccess::New<BaseShader>(type);
  // A plug-in shader whose node data cannot be instantiated is destroyed, and null is returned.
  if (sh && !host::plugins::InstantiateNodeData(sh))
  {
    NodeAccess::Destroy(sh);
    sh = nullptr;
  }
  return sh;
}

void BaseShader::Free(BaseShader*& sh)
{
  if (sh)
    NodeAccess::Destroy(sh);
  sh = nullptr;
}

Atom* BaseShader::AllocEmpty() const
{
  return BaseShader::Alloc(GetType());
}

LONG BaseShader::GetRenderInfo()
{
  ShaderData* data = Data();
  return data ? data->GetRenderInfo(this) : 0;
}

INITRENDERRESULT BaseShader::InitRender(const InitRenderStruct& irs)
{
  ShaderData* data = Data();
  // starting_ turns a nested InitRender on the same shader, for example one made from inside its
  // data's InitRender, into an error instead of a recursion.
  if (!data || starting_)
    return INITRENDERRESULT_UNKNOWNERROR;
  starting_ = true;
  INITRENDERRESULT result = data->InitRender(this, irs);
  starting_ = false;
  return result;
}

void BaseShader::FreeRender()
{
  ShaderData* data = Data();
  // freeing_ likewise makes a nested FreeRender on the same shader do nothing.
  if (!data || freeing_)
    return;
  freeing_ = true;
  data->FreeRender(this);
  freeing_ = false;
}

Vector BaseShader::Sample(ChannelData* cd)
{
  ShaderData* data = Data();
  return data ? data->Output(this, cd) : Vector();
}
