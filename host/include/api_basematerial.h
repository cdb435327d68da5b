// Materials: the document's material list and the host's standard material, whose channels hold shader trees;
// texture tags put materials on objects.
#pragma once
#include "api_nodedata.h"
#include "api_shader.h"

// Standard material channels. Channel c (CHANNEL_*) keeps its parameters from MaterialChannelId(c, 0) on: use
// (Bool), colour (Vector), brightness (Real), shader (link to one of the material's shaders), and the footprint
// its shader sees: ChannelData::off and scale (Real, 0 by default: the sample's own footprint d).
enum
{
  MATERIAL_CHANNEL_FIRST = 1000,
  MATERIAL_CHANNEL_STRIDE = 100,
  MATERIAL_CHANNEL_USE = 0,
  MATERIAL_CHANNEL_COLOR = 1,
  MATERIAL_CHANNEL_BRIGHTNESS = 2,
  MATERIAL_CHANNEL_SHADER = 3,
  MATERIAL_CHANNEL_BLUR_OFFSET = 4,
  MATERIAL_CHANNEL_BLUR_SCALE = 5,

  MATERIAL_USE_COLOR = 1000,
  MATERIAL_COLOR_COLOR = 1001,
  MATERIAL_COLOR_BRIGHTNESS = 1002,
  MATERIAL_COLOR_SHADER = 1003,
  MATERIAL_COLOR_BLUR_OFFSET = 1004,
  MATERIAL_COLOR_BLUR_SCALE = 1005,
};

inline LONG MaterialChannelId(LONG channel, LONG offset)
{
  return MATERIAL_CHANNEL_FIRST + channel * MATERIAL_CHANNEL_STRIDE + offset;
}

// Texture tag parameters. The texture's frame is the object's with its axes scaled by the size; the projection
// gives (u, v) of a surface point, which the offsets and lengths turn into the channel's texture position
// ((u - offset) / length per axis).
enum
{
  TEXTURETAG_MATERIAL = 1010,   // link to a material
  TEXTURETAG_PROJECTION = 1011, // TEXTURETAG_PROJECTION_*
  TEXTURETAG_OFFSETX = 1012,
  TEXTURETAG_OFFSETY = 1013,
  TEXTURETAG_LENGTHX = 1014,
  TEXTURETAG_LENGTHY = 1015,
  TEXTURETAG_SIZE = 1016, // Vector: half extent of the texture frame along the object's axes

  TEXTURETAG_PROJECTION_SPHERICAL = 0, // u: longitude around the frame's Y axis, v: from the top (+Y) down
  TEXTURETAG_PROJECTION_FLAT = 1,      // along the frame's Z axis: u = (x + 1) / 2, v = (1 - y) / 2
  TEXTURETAG_PROJECTION_UVW = 2,       // the object's own texture coordinates
};

// The camera object's parameter.
enum
{
  CAMERAOBJECT_FOV = 1000, // horizontal field of view, radians; the camera looks along its Z axis with Y up
};

// The light object's parameters. A point light shines from its position in every direction, a distant light
// along its Z axis everywhere; neither fades with distance.
enum
{
  LIGHTOBJECT_TYPE = 1000,       // LIGHTOBJECT_TYPE_*
  LIGHTOBJECT_COLOR = 1001,      // Vector, default (1, 1, 1)
  LIGHTOBJECT_BRIGHTNESS = 1002, // Real, default 1
  LIGHTOBJECT_SHADOW = 1003,     // Bool, default TRUE

  LIGHTOBJECT_TYPE_POINT = 0,
  LIGHTOBJECT_TYPE_DISTANT = 1,
};

// What a plug-in material's GetRenderInfo reports.
enum
{
  VOLUMEINFO_TRANSPARENCY = 0x4,      // see-through: what lies behind shows through the surface's transparency
  VOLUMEINFO_VOLUMETRIC = 0x20000000, // the inside of its (closed) object is a volume with its own calculation
};

class BaseMaterial;

// Base of every plug-in material. Between InitRender and FreeRender the Calc operations run on many render
// threads at once, each with the volume data of its own sample.
class MaterialData : public NodeData
{
public:
  virtual LONG GetRenderInfo(BaseMaterial* mat);
  virtual INITRENDERRESULT InitRender(BaseMaterial* mat, const InitRenderStruct& irs);
  virtual void FreeRender(BaseMaterial* mat);
  // The surface at vd->p: its colour (vd->col, black on entry) and, for see-through materials, its
  // transparency (vd->trans, black on entry). Default: black.
  virtual void CalcSurface(BaseMaterial* mat, VolumeData* vd);
  // A shadow ray crossing the surface: vd->trans (black on entry) is the light it lets through along vd->ray
  // up to vd->dist. Default: none.
  virtual void CalcTransparency(BaseMaterial* mat, VolumeData* vd);
  // The ray segment from vd->ray's origin to vd->dist inside the material's object: the light it adds
  // (vd->col, black on entry) and what it lets through (vd->trans, white on entry). Default: clear.
  virtual void CalcVolumetric(BaseMaterial* mat, VolumeData* vd);
};

// A material node. The standard material (Mmaterial) shades with its channels; between InitRender and FreeRender
// the channel shaders are resolved and initialised.
class BaseMaterial : public BaseList2D
{
public:
  // A standard material with the channel defaults (colour channel on, colour 0.8 grey, brightness 1), a material
  // of a registered material plug-in with its instance initialised, or null for another type or when memory
  // runs out.
  static BaseMaterial* Alloc(LONG type);
  static void Free(BaseMaterial*& mat);

  BaseMaterial* GetNext() const { return static_cast<BaseMaterial*>(GeListNode::GetNext()); }
  BaseMaterial* GetPred() const { return static_cast<BaseMaterial*>(GeListNode::GetPred()); }

  // Whether a material plug-in shades it (through the Calc operations) rather than the standard channels.
  Bool IsPluginMaterial() const { return GetNodeData() != nullptr; }
  // A plug-in material's VOLUMEINFO_* bits; for the standard material the info bits of the colour channel's
  // shader (0 without one).
  LONG GetRenderInfo();
  // A plug-in material's own InitRender. The standard material initialises the shaders of the used channels in
  // channel order; on the first failure the shaders initialised so far, the failing one included, get FreeRender
  // in reverse order and the failure's code is returned.
  INITRENDERRESULT InitRender(const InitRenderStruct& irs);
  // A plug-in material's own FreeRender; the standard material frees its initialised shaders in reverse order.
  void FreeRender();
  // The channel's colour at a sample: its shader's sample (after InitRender) or its colour, times its
  // brightness; black for a channel that is off and for plug-in materials.
  Vector SampleChannel(LONG channel, ChannelData* cd);
  // The plug-in material's calculations (MaterialData); nothing for the standard material.
  void CalcSurface(VolumeData* vd);
  void CalcTransparency(VolumeData* vd);
  void CalcVolumetric(VolumeData* vd);

  ~BaseMaterial() override;

protected:
  explicit BaseMaterial(LONG type);
  Atom* AllocEmpty() const override;
  friend struct NodeAccess;

private:
  struct RenderChannel;
  RenderChannel* render_ = nullptr; // one per standard channel while initialised
  LONG renderCount_ = 0;
};

// For a node whose parameter linkId takes a shader: on MSG_INITIALCHANNEL (data: InitialChannelData) the
// offered shader becomes the node's own shader in that link when the link is empty.
struct InitialChannelData
{
  BaseShader* shader = nullptr; // taken over when used
  Bool used = FALSE;
};
void HandleInitialChannel(GeListNode* node, LONG linkId, LONG type, void* data);
// Passes the message on to ps when ps is one of node's own shaders, so messages reach the whole shader tree.
void HandleShaderMessage(GeListNode* node, BaseShader* ps, LONG type, void* data);
