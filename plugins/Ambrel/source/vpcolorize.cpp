// ColorizeData: exposure, value-only mode and toe read when the frame sequence opens, the curve preview in the
// parameters, and the per-pixel mapping.
#include "vpcolorize.h"

#include <cmath>

namespace
{
// Below this input the toe replaces the exponential curve; the toe is a scaled power curve with
// exponent kToeGamma.
const Real kToeEnd = 1.413;
const Real kToeScale = 0.38317;
const Real kToeGamma = 0.45454545454545453; // 1 / 2.2
const Real kPreviewInputs[COLORIZE_PREVIEW_COUNT] = {0.1, 1.0, 10.0, 100.0};

// Returns null for a null node, and each caller stops on a null container.
BaseContainer* DataOf(GeListNode* node)
{
  return node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
}
} // namespace

// Without the toe, x = 1 gives 1 - exp(-1) ≈ 0.632 and x = 10 gives about 0.99995; a negative x
// gives a negative result. With the toe on, any x below 1.413 takes the power branch instead.
Real ColorizeCurve(Real x, Bool toe)
{
  if (toe && x < kToeEnd)
    return x > 0.0 ? std::pow(kToeScale * x, kToeGamma) : 0.0; // no power of a negative number
  return 1.0 - std::exp(-x);
}

NodeData* ColorizeData::Alloc()
{
  return gNew ColorizeData;
}

// node_ has to be set before UpdateCurvePreview, which finds the container through it; the
// defaults are written first so that the preview is computed from them.
Bool ColorizeData::Init(GeListNode* node)
{
  node_ = node;
  BaseContainer* bc = DataOf(node);
  if (!bc)
    return TRUE;
  bc->SetReal(COLORIZE_EXPOSURE, 1.0);
  bc->SetBool(COLORIZE_VALUE_ONLY, FALSE);
  bc->SetBool(COLORIZE_TOE, FALSE);
  UpdateCurvePreview();
  return TRUE;
}

// On validation the preview values are recomputed, so they follow each parameter edit. node_ is
// refreshed from the node that was passed in.
Bool ColorizeData::Message(GeListNode* node, LONG type, void* data)
{
  if (type == MSG_DESCRIPTION_VALIDATE)
  {
    node_ = node;
    UpdateCurvePreview();
    return TRUE;
  }
  return VideoPostData::Message(node, type, data);
}

// The preview IDs 1003 to 1006 are always shown disabled; every other ID is answered by the base
// class.
Bool ColorizeData::GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                                const BaseContainer* itemdesc)
{
  LONG param = id[0].id;
  if (param >= COLORIZE_PREVIEW && param < COLORIZE_PREVIEW + COLORIZE_PREVIEW_COUNT)
    return FALSE;
  return VideoPostData::GetDEnabling(node, id, t_data, flags, itemdesc);
}

void ColorizeData::AllocateBuffers(BaseVideoPost*, BaseDocument*) {}

// Only per-pixel execution is requested, so ExecutePixel does all the colour work.
LONG ColorizeData::GetRenderInfo(BaseVideoPost*)
{
  return VIDEOPOSTINFO_EXECUTEPIXEL;
}

// The parameters are cached once, when the frame sequence opens, so ExecutePixel reads exposure_,
// valueOnly_ and toe_ without touching the container for each pixel. Every other call does
// nothing.
RENDERRESULT ColorizeData::Execute(BaseVideoPost* node, VideoPostStruct* vps)
{
  if (vps && vps->vp == VIDEOPOSTCALL_FRAMESEQUENCE && vps->open)
  {
    node_ = node;
    ReadColorizeParams();
  }
  return RENDERRESULT_OK;
}

// In value-only mode hue and saturation are kept and only V goes through the curve. Otherwise R, G
// and B are mapped one by one. Only the first three entries of col are written.
void ColorizeData::ExecutePixel(BaseVideoPost*, PixelPost* pp)
{
  SReal* col = pp->col;
  if (valueOnly_)
  {
    Vector hsv = RGBToHSV(Vector(col[0], col[1], col[2]));
    hsv.z = Map(hsv.z);
    Vector rgb = HSVToRGB(hsv);
    col[0] = (SReal)rgb.x;
    col[1] = (SReal)rgb.y;
    col[2] = (SReal)rgb.z;
    return;
  }
  for (int k = 0; k < 3; ++k)
    col[k] = (SReal)Map(col[k]);
}

// Missing entries read as exposure 1 with both flags off. A null container leaves the cached
// members as they were.
void ColorizeData::ReadColorizeParams()
{
  const BaseContainer* bc = DataOf(node_);
  if (!bc)
    return;
  exposure_ = bc->GetReal(COLORIZE_EXPOSURE, 1.0);
  valueOnly_ = bc->GetBool(COLORIZE_VALUE_ONLY, FALSE);
  toe_ = bc->GetBool(COLORIZE_TOE, FALSE);
}

// The parameters are read first so that Map uses the current exposure and toe. With exposure 1 and
// the toe off, the inputs 0.1, 1, 10 and 100 become about 0.095, 0.632, 0.99995 and 1.
void ColorizeData::UpdateCurvePreview()
{
  ReadColorizeParams();
  BaseContainer* bc = DataOf(node_);
  if (!bc)
    return;
  for (LONG i = 0; i < COLORIZE_PREVIEW_COUNT; ++i)
    bc->SetReal(COLORIZE_PREVIEW + i, Map(kPreviewInputs[i]));
}
