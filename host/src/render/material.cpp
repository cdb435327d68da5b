// Materials: the standard material's channels, their shaders' render set-up and samples; the initial-channel
// and shader-message handling of shader owners.
#include "api_basematerial.h"

#include <new>
#include "api_registry.h"
#include "nodes/node_access.h"
#include "host_registry.h"

namespace
{
// The channels of the standard material, in the order their shaders are initialised.
const LONG kStandardChannels[] = {CHANNEL_COLOR};
// Element count of the array, so channels can be added to the list alone.
const LONG kStandardChannelCount = (LONG)(sizeof(kStandardChannels) / sizeof(kStandardChannels[0]));
const Vector kDefaultColor(0.8);

bool OwnsShader(const GeListNode* node, const BaseShader* ps)
{
  // Only shaders in the owner's own shader list count; this is a linear walk over that list.
  const BaseList2D* owner = dynamic_cast<const BaseList2D*>(node);
  if (!owner || !ps)
    return false;
  for (BaseShader* sh = owner->GetFirstShader(); sh; sh = sh->GetNext())
    if (sh == ps)
      return true;
  return false;
}
} // namespace

// A per-channel snapshot taken by InitRender. The initialised flag marks shaders whose InitRender
// was called, so FreeRender frees exactly those.
struct BaseMaterial::RenderChannel
{
  LONG channel = CHANNEL_COLOR;
  Bool use = FALSE;
  Vector color;
  Real brightness = 1.0;
  BaseShader* shader = nullptr;
  Bool initialised = FALSE;
  Real blurOffset = 0.0;
  Real blurScale = 0.0;
};

namespace
{
// The channel's footprint offset and scale for its shader's samples; the caller's values come back after.
Vector SampleWithFootprint(BaseShader* shader, Real offset, Real scale, ChannelData* cd)
{
  // The caller's footprint is saved and then restored after sampling, so the ChannelData comes
  // back unchanged.
  const Real off = cd->off, sc = cd->scale;
  cd->off = offset;
  cd->scale = scale;
  Vector color = shader->Sample(cd);
  cd->off = off;
  cd->scale = sc;
  return color;
}
} // namespace

// The plugin base class defaults: no render info, set-up always succeeds, and the surface,
// transparency and volumetric hooks do nothing.
LONG MaterialData::GetRenderInfo(BaseMaterial*)
{
  return 0;
}

INITRENDERRESULT MaterialData::InitRender(BaseMaterial*, const InitRenderStruct&)
{
  return INITRENDERRESULT_OK;
}

void MaterialData::FreeRender(BaseMaterial*) {}

void MaterialData::CalcSurface(BaseMaterial*, VolumeData*) {}

void MaterialData::CalcTransparency(BaseMaterial*, VolumeData*) {}

void MaterialData::CalcVolumetric(BaseMaterial*, VolumeData*) {}

BaseMaterial::BaseMaterial(LONG type) : BaseList2D(type) {}

BaseMaterial::~BaseMaterial()
{
  delete[] render_;
}

namespace
{
BaseMaterial* AllocPluginMaterial(LONG type)
{
  const host::plugins::Registration* reg = host::plugins::Find(type);
  // Only registrations of the material kind are built; a node whose plugin data cannot be
  // instantiated is destroyed and nullptr is returned.
  if (!reg || reg->kind != host::plugins::Kind::Material)
    return nullptr;
  BaseMaterial* mat = NodeAccess::New<BaseMaterial>(type);
  if (mat && !host::plugins::InstantiateNodeData(mat))
  {
    NodeAccess::Destroy(mat);
    mat = nullptr;
  }
  return mat;
}
} // namespace

BaseMaterial* BaseMaterial::Alloc(LONG type)
{
  if (type != Mmaterial)
    return AllocPluginMaterial(type);
  BaseMaterial* mat = NodeAccess::New<BaseMaterial>(type);
  if (!mat)
    return nullptr;
  BaseContainer* bc = mat->GetDataInstance();
  for (LONG channel : kStandardChannels)
  {
    // Only the colour channel is switched on by default.
    bc->SetBool(MaterialChannelId(channel, MATERIAL_CHANNEL_USE), channel == CHANNEL_COLOR);
    bc->SetVector(MaterialChannelId(channel, MATERIAL_CHANNEL_COLOR), kDefaultColor);
    bc->SetReal(MaterialChannelId(channel, MATERIAL_CHANNEL_BRIGHTNESS), 1.0);
  }
  return mat;
}

void BaseMaterial::Free(BaseMaterial*& mat)
{
  if (mat)
    NodeAccess::Destroy(mat);
  mat = nullptr;
}

Atom* BaseMaterial::AllocEmpty() const
{
  return BaseMaterial::Alloc(GetType());
}

LONG BaseMaterial::GetRenderInfo()
{
  // Plugin materials answer for themselves; the standard material reports its colour channel
  // shader's info, or 0 when it has none.
  if (MaterialData* data = GetNodeData<MaterialData>())
    return data->GetRenderInfo(this);
  BaseShader* sh = static_cast<BaseShader*>(
    GetDataInstance()->GetLink(MaterialChannelId(CHANNEL_COLOR, MATERIAL_CHANNEL_SHADER), nullptr, Xbase));
  return sh ? sh->GetRenderInfo() : 0;
}

INITRENDERRESULT BaseMaterial::InitRender(const InitRenderStruct& irs)
{
  if (MaterialData* data = GetNodeData<MaterialData>())
    return data->InitRender(this, irs);
  // A second InitRender frees the previous set-up first, so shaders are not left initialised
  // twice.
  if (render_)
    FreeRender();
  render_ = new (std::nothrow) RenderChannel[kStandardChannelCount];
  if (!render_)
    return INITRENDERRESULT_OUTOFMEMORY;
  renderCount_ = kStandardChannelCount;
  const BaseContainer* bc = GetDataInstance();
  for (LONG i = 0; i < kStandardChannelCount; ++i)
  {
    RenderChannel& rc = render_[i];
    rc.channel = kStandardChannels[i];
    rc.use = bc->GetBool(MaterialChannelId(rc.channel, MATERIAL_CHANNEL_USE));
    rc.color = bc->GetVector(MaterialChannelId(rc.channel, MATERIAL_CHANNEL_COLOR), kDefaultColor);
    rc.brightness = bc->GetReal(MaterialChannelId(rc.channel, MATERIAL_CHANNEL_BRIGHTNESS), 1.0);
    rc.blurOffset = bc->GetReal(MaterialChannelId(rc.channel, MATERIAL_CHANNEL_BLUR_OFFSET));
    rc.blurScale = bc->GetReal(MaterialChannelId(rc.channel, MATERIAL_CHANNEL_BLUR_SCALE));
    // Unused or shaderless channels keep their snapshot but are never marked initialised.
    if (!rc.use)
      continue;
    rc.shader =
      static_cast<BaseShader*>(bc->GetLink(MaterialChannelId(rc.channel, MATERIAL_CHANNEL_SHADER), irs.doc, Xbase));
    if (!rc.shader)
      continue;
    // The flag is set before the call, so on failure FreeRender also frees the shader that failed,
    // along with the earlier channels.
    rc.initialised = TRUE;
    INITRENDERRESULT result = rc.shader->InitRender(irs);
    if (result != INITRENDERRESULT_OK)
    {
      FreeRender();
      return result;
    }
  }
  return INITRENDERRESULT_OK;
}

void BaseMaterial::FreeRender()
{
  if (MaterialData* data = GetNodeData<MaterialData>())
  {
    data->FreeRender(this);
    return;
  }
  // Freed in reverse order of initialisation.
  for (LONG i = renderCount_ - 1; i >= 0; --i)
    if (render_[i].initialised)
      render_[i].shader->FreeRender();
  delete[] render_;
  render_ = nullptr;
  renderCount_ = 0;
}

Vector BaseMaterial::SampleChannel(LONG channel, ChannelData* cd)
{
  // Plugin materials have no standard channels to sample.
  if (IsPluginMaterial())
    return Vector();
  for (LONG i = 0; i < renderCount_; ++i)
  {
    const RenderChannel& rc = render_[i];
    if (rc.channel != channel)
      continue;
    if (!rc.use)
      return Vector();
    if (!rc.shader)
      return rc.color * rc.brightness;
    // For example, brightness 0.5 and a shader sample of (1, 0.4, 0.2) give (0.5, 0.2, 0.1).
    return SampleWithFootprint(rc.shader, rc.blurOffset, rc.blurScale, cd) * rc.brightness;
  }
  // Not initialised: the plain channel colour.
  const BaseContainer* bc = GetDataInstance();
  // An unused channel is black.
  if (!bc->GetBool(MaterialChannelId(channel, MATERIAL_CHANNEL_USE)))
    return Vector();
  return bc->GetVector(MaterialChannelId(channel, MATERIAL_CHANNEL_COLOR), kDefaultColor) *
         bc->GetReal(MaterialChannelId(channel, MATERIAL_CHANNEL_BRIGHTNESS), 1.0);
}

void BaseMaterial::CalcSurface(VolumeData* vd)
{
  // The standard material has no surface, transparency or volumetric work of its own, so only
  // plugin data acts here.
  if (MaterialData* data = GetNodeData<MaterialData>())
    data->CalcSurface(this, vd);
}

void BaseMaterial::CalcTransparency(VolumeData* vd)
{
  if (MaterialData* data = GetNodeData<MaterialData>())
    data->CalcTransparency(this, vd);
}

void BaseMaterial::CalcVolumetric(VolumeData* vd)
{
  if (MaterialData* data = GetNodeData<MaterialData>())
    data->CalcVolumetric(this, vd);
}

void HandleInitialChannel(GeListNode* node, LONG linkId, LONG type, void* data)
{
  BaseList2D* owner = dynamic_cast<BaseList2D*>(node);
  InitialChannelData* offer = static_cast<InitialChannelData*>(data);
  // Ignores other messages, offers without a shader and offers another owner has already taken.
  if (type != MSG_INITIALCHANNEL || !owner || !offer || !offer->shader || offer->used)
    return;
  // An owner that already links a shader for this channel keeps it.
  if (owner->GetDataInstance()->GetLink(linkId, nullptr))
    return;
  owner->InsertShader(offer->shader, nullptr);
  // The link is set only once the shader sits in this owner's list; otherwise the offer stays
  // unused for another owner.
  if (offer->shader->GetListHead() == nullptr || !OwnsShader(owner, offer->shader))
    return;
  owner->GetDataInstance()->SetLink(linkId, offer->shader);
  offer->used = TRUE;
}

void HandleShaderMessage(GeListNode* node, BaseShader* ps, LONG type, void* data)
{
  // Messages reach only shaders this node owns directly.
  if (OwnsShader(node, ps))
    ps->Message(type, data);
}
