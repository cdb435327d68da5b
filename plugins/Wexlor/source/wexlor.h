// The noise deformer: moves every point of its parent point object along a chosen direction by noise mapped
// into [low, high], optionally faded by a radial falloff between an inner and an outer radius.
#pragma once
#include "api.h"
#include "api_splinedata.h"
#include "noisesettings.h"

const LONG ID_WEXLOR = 1004880;

enum
{
  OWEXLOR_RADIUS = 1001,
  OWEXLOR_FALLOFFCURVE = 1002,
  OWEXLOR_INNERRADIUS = 1003,
  OWEXLOR_LOW = 1004,
  OWEXLOR_HIGH = 1005,
  OWEXLOR_FALLOFF = 1006,
  OWEXLOR_DIRECTION = 2000,
  OWEXLOR_NOISETYPE = 3001,
  OWEXLOR_PREVIEW = 3002,
  OWEXLOR_UNUSED1 = 3004, // kept for old scenes; enabled with the noise, read by nothing
  OWEXLOR_TIMESPEED = 3005,
  OWEXLOR_UNUSED2 = 3006, // kept for old scenes; enabled with the noise, read by nothing
  OWEXLOR_VELOCITY = 3007,
  OWEXLOR_TIMEOFFSET = 3008,
  OWEXLOR_OFFSET = 3009,
  OWEXLOR_VELOCITYSPACE = 3010,
  OWEXLOR_SCALE = 3011,
  OWEXLOR_LASTTIME = 5000,
  // Level-0 scenes kept the noise size here, in units of 50.
  OWEXLOR_OLDSCALE = 3003,
};

enum
{
  OWEXLOR_DIRECTION_NORMAL = 2001,
  OWEXLOR_DIRECTION_RADIAL = 2002,
  OWEXLOR_DIRECTION_Z = 2003,
  OWEXLOR_DIRECTION_Y = 2004,
  OWEXLOR_DIRECTION_X = 2005,
  OWEXLOR_DIRECTION_RADIALXY = 2006,
  OWEXLOR_DIRECTION_RADIALXZ = 2007,
  OWEXLOR_DIRECTION_RADIALYZ = 2008,
};

enum
{
  OWEXLOR_VELOCITYSPACE_WORLD = 0,
  OWEXLOR_VELOCITYSPACE_DEFORMER = 1,
  OWEXLOR_VELOCITYSPACE_OBJECT = 2,
};

// Init values.
const Real kWexlorRadiusInit = 100.0;
const Real kWexlorInnerRadiusInit = 0.0;
const Real kWexlorLowInit = 0.0;
const Real kWexlorHighInit = 20.0;
const LONG kWexlorDirectionInit = OWEXLOR_DIRECTION_NORMAL;
const Real kWexlorTimeSpeedInit = 1.0;
const Vector kWexlorVelocityInit = Vector(200.0, 0.0, 0.0);
const Real kWexlorScaleInit = 100.0;
// The falloff curve's range: x over the ring from the inner (0) to the outer radius (100), y in percent.
const Real kWexlorCurveRange = 100.0;
// Every value read from the container falls back to zero.
const Real kWexlorReadDefault = 0.0;
// Level-0 sizes are in units of this many current ones.
const Real kWexlorOldScaleUnit = 50.0;
// The preview bitmap.
const LONG kWexlorPreviewWidth = 256;
const LONG kWexlorPreviewHeight = 128;

class Wexlor : public ObjectData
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
  DRAWRESULT Draw(BaseObject* op, DRAWPASS drawpass, BaseDraw* bd, BaseDrawHelp* bh) override;
  Bool ModifyObject(BaseObject* mod, BaseDocument* doc, BaseObject* op, const Matrix& op_mg, const Matrix& mod_mg,
                    Real lod, LONG flags, BaseThread* thread) override;
  void CheckDirty(BaseObject* op, BaseDocument* doc) override;
  LONG GetHandleCount(BaseObject* op) override;
  void GetHandle(BaseObject* op, LONG i, HandleInfo& info) override;
  void SetHandle(BaseObject* op, LONG i, Vector p, const HandleInfo& info) override;

private:
  // Raised by reads of the noise parameters, handed to the preview button and reset there.
  LONG previewDirty_ = 1;
};

// The direction of a point q (deformer space) for a mode; normal is the point's turned vertex normal (mode 2001).
Vector DirectionForMode(LONG mode, const Vector& q, const Vector& normal);
// The falloff factor at distance from the origin: the curve (x 0..100 over inner..outer, y 0..100) times
// 0.01, within 0..1; a step at the radius when the two radii are equal.
Real RadialFalloff(const SplineData* curve, Real distance, Real inner, Real outer);
// Normalised (b - a) x (c - a) of a triangle (c == d), (b - d) x (c - a) of a quad; zero for a degenerate face.
Vector FaceNormal(const Vector* points, const CPolygon& polygon);
// One normal per point, the normalised sum of the face normals around it; null when memory runs out (the
// caller frees the array with GeFree).
Vector* ComputeVertexNormals(const Vector* points, LONG pointCount, const CPolygon* polygons, LONG polygonCount);
// Fills the bitmap with the noise of the node's settings over the unit square, stretched to full contrast,
// inside a white border; FALSE, leaving the bitmap as it was, when the settings or the buffer cannot be made.
Bool RenderWexlorPreview(BaseBitmap* bitmap, BaseList2D* node);
// Whether two document times differ (the comparison of CheckDirty).
Bool TimesDiffer(const BaseTime& now, const BaseTime& stored);

Bool RegisterWexlor();
