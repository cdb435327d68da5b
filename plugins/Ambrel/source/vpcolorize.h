// The colour-map post effect: the exposure curve and ColorizeData, which maps every final pixel through it.
#pragma once
#include "api.h"

const LONG ID_COLORIZE = 1024853;

enum
{
  COLORIZE_EXPOSURE = 1000,   // Real, k
  COLORIZE_VALUE_ONLY = 1001, // Bool: the curve maps the HSV value only
  COLORIZE_TOE = 1002,        // Bool
  COLORIZE_PREVIEW = 1003,    // Real, read-only, 1003..1006: f(k x) at the preview inputs
  COLORIZE_PREVIEW_COUNT = 4,
};

// The curve: 1 - exp(-x), with the toe a power curve below 1.413 that is 0 for x <= 0.
Real ColorizeCurve(Real x, Bool toe);

class ColorizeData : public VideoPostData
{
public:
  static NodeData* Alloc();

  Bool Init(GeListNode* node) override;
  Bool Message(GeListNode* node, LONG type, void* data) override;
  Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                    const BaseContainer* itemdesc) override;
  void AllocateBuffers(BaseVideoPost* node, BaseDocument* doc) override;
  LONG GetRenderInfo(BaseVideoPost* node) override;
  RENDERRESULT Execute(BaseVideoPost* node, VideoPostStruct* vps) override;
  void ExecutePixel(BaseVideoPost* node, PixelPost* pp) override;

private:
  void ReadColorizeParams();
  void UpdateCurvePreview();
  Real Map(Real v) const { return ColorizeCurve(exposure_ * v, toe_); }

  GeListNode* node_ = nullptr;
  Real exposure_ = 1.0;
  Bool valueOnly_ = FALSE;
  Bool toe_ = FALSE;
};
