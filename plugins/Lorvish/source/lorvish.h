// The spline noise deformer: displaces the points of a spline's line object sideways by noise, winding the
// displacement around the curve once per wavelength of arc length.
#pragma once
#include "api.h"
#include "api_splinedata.h"
#include "noisesettings.h"

const LONG ID_LORVISH = 1015654;

enum
{
  OLORVISH_AMPLITUDE = 1000,
  OLORVISH_CURVE = 2000,
  OLORVISH_USECURVE = 4000,
  OLORVISH_WAVELENGTH = 5000,
  OLORVISH_VELOCITY = 3003,
  OLORVISH_TIMESPEED = 3004,
  OLORVISH_ANIMATE = 3005,
  OLORVISH_PREVIEW = 3006,
  OLORVISH_MOVE = 3007,
  OLORVISH_SCALE = 3008,
  OLORVISH_TIMEOFFSET = 3071,
  OLORVISH_POSITIONOFFSET = 3072,
  OLORVISH_NOISETYPE = 4002,
  OLORVISH_LASTTIME = 100000,
  // Level-0 scenes kept the noise size (in units of 3.875 / 10) and the noise kind here.
  OLORVISH_OLDSCALE = 3002,
  OLORVISH_OLDKIND = 3001,
};

// Init values.
const Real kLorvishAmplitudeInit = 10.0;
const Real kLorvishWavelengthInit = 200.0;
const Vector kLorvishVelocityInit = Vector(200.0, 0.0, 0.0);
const Real kLorvishScaleInit = 100.0;
const Real kLorvishTimeSpeedInit = 1.0;
// The weight curve's knots (x = fraction of the segment's length, y = weight).
const Real kLorvishCurveKnots[4][2] = {{0.0, 0.0}, {0.1, 1.0}, {0.9, 1.0}, {1.0, 0.0}};
// Every value read from the container falls back to zero.
const Real kLorvishReadDefault = 0.0;
// The preview bitmap.
const LONG kLorvishPreviewWidth = 256;
const LONG kLorvishPreviewHeight = 128;

// The settings of one evaluation or one preview.
struct LorvishParams
{
  Real amplitude;
  LONG animate;
  LONG move;
  LONG useCurve;
  Vector velocity;
  Vector positionOffset;
  Real timeSpeed;
  Real scale;
  Real timeOffset;
  Real wavelength;
  const SplineData* curve;
  NoiseSettings noise;
};

// Reads the parameters and sets up the noise; when that fails the scale reads as 0, which moves nothing, and the
// result is FALSE. The caller releases the noise (ReleaseNoiseSettings(&params.noise)) in either case.
Bool ReadLorvishParams(LorvishParams* params, const BaseContainer& bc);
// The old noise kinds of level-0 scenes as noise types; other values stay.
LONG ConvertOldNoiseKind(LONG kind);
// The noise over the unit rectangle at time 0 (the time offset as the third coordinate), clamped to 0..1, inside
// a white border.
void RenderLorvishPreview(BaseBitmap* bitmap, const LorvishParams& params);

class Lorvish : public ObjectData
{
public:
  static NodeData* Alloc();

  Bool Init(GeListNode* node) override;
  Bool Read(GeListNode* node, HyperFile* hf, LONG level) override;
  Bool Message(GeListNode* node, LONG type, void* data) override;
  Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
  Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override;
  Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                    const BaseContainer* itemdesc) override;
  Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) override;
  void GetDimension(BaseObject* op, Vector* mp, Vector* rad) override;
  Bool ModifyObject(BaseObject* mod, BaseDocument* doc, BaseObject* op, const Matrix& op_mg, const Matrix& mod_mg,
                    Real lod, LONG flags, BaseThread* thread) override;
  void CheckDirty(BaseObject* op, BaseDocument* doc) override;

private:
  // Raised by reads of the noise parameters, handed to the preview button and reset there.
  LONG previewDirty_ = 1;
};

Bool RegisterLorvish();
