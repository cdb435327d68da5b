// Shaders: the plug-in side (ShaderData), the scene node (BaseShader) and the data a render starts with.
#pragma once
#include "api_basebitmap.h"
#include "api_color.h"
#include "api_nodedata.h"
#include "api_random.h"
#include "api_renderdata.h"
#include "ge_string.h"

class BaseShader;

typedef LONG INITRENDERRESULT;
enum
{
  INITRENDERRESULT_OK = 0,
  INITRENDERRESULT_OUTOFMEMORY = -100,
  INITRENDERRESULT_ASSETMISSING = -101,
  INITRENDERRESULT_UNKNOWNERROR = -102,
  INITRENDERRESULT_USERBREAK = -103,
};

// What a render hands each shader when it starts.
struct InitRenderStruct
{
  BaseDocument* doc = nullptr;
  VolumeData* vd = nullptr; // absent for previews
  BaseTime time;
  Real fps = 30.0;
  LONG xres = 0;
  LONG yres = 0;
  Bool linearWorkflow = FALSE;
  LONG documentColorProfile = DOCUMENT_COLORPROFILE_SRGB;
};

// Base of every plug-in shader; the defaults render black and need no set-up.
class ShaderData : public NodeData
{
public:
  virtual LONG GetRenderInfo(BaseShader* sh);
  virtual INITRENDERRESULT InitRender(BaseShader* sh, const InitRenderStruct& irs);
  virtual void FreeRender(BaseShader* sh);
  // Runs on many render threads at once.
  virtual Vector Output(BaseShader* sh, ChannelData* cd);
};

// A shader node: a registered plug-in shader type with its container.
class BaseShader : public BaseList2D
{
public:
  // A shader of a registered shader type with its plug-in instance initialised; null when the type is not a
  // registered shader or memory runs out.
  static BaseShader* Alloc(LONG type);
  static void Free(BaseShader*& sh);

  BaseShader* GetNext() const { return static_cast<BaseShader*>(GeListNode::GetNext()); }
  BaseShader* GetDown() const { return static_cast<BaseShader*>(GeListNode::GetDown()); }

  LONG GetRenderInfo();
  // A shader reached again through its own links while it starts (a loop of links in a scene) is refused with
  // INITRENDERRESULT_UNKNOWNERROR; freeing it again while it frees does nothing.
  INITRENDERRESULT InitRender(const InitRenderStruct& irs);
  void FreeRender();
  // The plug-in's Output; black for a shader without plug-in data.
  Vector Sample(ChannelData* cd);

protected:
  explicit BaseShader(LONG type);
  Atom* AllocEmpty() const override;

private:
  friend struct NodeAccess;
  ShaderData* Data() const { return static_cast<ShaderData*>(GetNodeData()); }

  bool starting_ = false;
  bool freeing_ = false;
};
