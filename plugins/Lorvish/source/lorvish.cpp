// The spline noise deformer node: parameters, old-scene conversion, the preview button, enabling,
// re-evaluation over time and the displacement along each segment's transported frame.
#include "lorvish.h"

#include <cmath>
#include <vector>

#include "lorvishframes.h"

namespace
{
const LONG kNameString = 10000;
// Break tests every this many points of the whole point array.
const LONG kBreakInterval = 128;
// One full turn of the displacement direction per wavelength of arc: with a wavelength of 200, an
// arc of 50 gives theta = 2π·50/200 = π/2, so the point moves along the frame's second axis.
const Real kTwoPi = 6.283185307179586;
// Level-0 noise sizes: the old value times 10 / 3.875 is the size now.
const Real kOldScaleFactor = 10.0 / 3.875;
// Read's default for a missing old kind; with it the stored noise type is left as it is.
const LONG kNoOldKind = -1;

struct OldKind
{
  LONG kind;
  LONG type;
};
// Looked up by ConvertOldNoiseKind, which returns the type of the first entry whose kind matches.
const OldKind kOldKinds[] = {{3011, 99}, {3012, 13}, {3013, 8}, {3014, 21}};

// Holds the vertex map from CalcVertexMap so that it is freed on every return from ModifyObject.
struct PointWeights
{
  SReal* values = nullptr;
  ~PointWeights() { GeFree(values); }
};

// Releases the noise settings on every path, whether ReadLorvishParams succeeded or not, as its
// header requires.
struct ParamsGuard
{
  LorvishParams params = {};
  ~ParamsGuard() { ReleaseNoiseSettings(&params.noise); }
};

// Fails when the spline cannot be allocated, when any knot insertion fails (later knots are then
// not tried), or when the container has no spline afterwards; Init then fails too.
Bool WriteWeightCurve(BaseContainer* bc)
{
  SplineData* curve = SplineData::Alloc();
  if (!curve)
    return FALSE;
  Bool made = TRUE;
  for (const auto& knot : kLorvishCurveKnots)
    made = made && curve->InsertKnot(knot[0], knot[1], 0) >= 0;
  if (made)
    bc->SetData(OLORVISH_CURVE, GeData(CUSTOMDATATYPE_SPLINE, *curve));
  SplineData::Free(curve);
  // The spline is read back from the container because the local spline has already been freed.
  return made && bc->GetCustomDataType(OLORVISH_CURVE, CUSTOMDATATYPE_SPLINE) != nullptr;
}

// One segment of the point array: first index and count, within the points.
struct SegmentSpan
{
  LONG first;
  LONG count;
};

// The segments as spans inside the points: a line object without segment records is one open segment, and
// counts reaching past the points end at the last point.
std::vector<SegmentSpan> SegmentSpans(const LineObject* line, LONG pointCount)
{
  std::vector<SegmentSpan> spans;
  LONG segmentCount = line->GetSegmentCount();
  const Segment* segments = line->GetSegmentR();
  if (segmentCount <= 0 || !segments)
  {
    spans.push_back({0, pointCount});
    return spans;
  }
  LONG first = 0;
  // Spans are laid out back to back. With 10 points and counts 4 and 8, the spans are {0,4} and
  // {4,6}. A negative count gives an empty span, and segments after the points run out get no
  // span.
  for (LONG s = 0; s < segmentCount && first < pointCount; ++s)
  {
    LONG count = segments[s].cnt < 0 ? 0 : segments[s].cnt;
    if (count > pointCount - first)
      count = pointCount - first;
    spans.push_back({first, count});
    first += count;
  }
  return spans;
}

// Sum of step lengths from f to e. It is 0 for a single point, and also for an empty span, where e
// = f - 1 and the loop does not run.
Real OpenLength(const Vector* p, LONG f, LONG e)
{
  Real length = 0.0;
  for (LONG i = f; i < e; ++i)
    length += Len(p[i + 1] - p[i]);
  return length;
}
} // namespace

LONG ConvertOldNoiseKind(LONG kind)
{
  for (const OldKind& k : kOldKinds)
    if (k.kind == kind)
      return k.type;
  return kind;
}

// Fields missing from the container read as 0. The returned curve pointer refers to the
// container's own spline.
Bool ReadLorvishParams(LorvishParams* params, const BaseContainer& bc)
{
  params->amplitude = bc.GetReal(OLORVISH_AMPLITUDE, kLorvishReadDefault);
  params->animate = bc.GetLong(OLORVISH_ANIMATE, 0);
  params->move = bc.GetLong(OLORVISH_MOVE, 0);
  params->useCurve = bc.GetLong(OLORVISH_USECURVE, 0);
  params->velocity = bc.GetVector(OLORVISH_VELOCITY, Vector());
  params->positionOffset = bc.GetVector(OLORVISH_POSITIONOFFSET, Vector());
  params->timeSpeed = bc.GetReal(OLORVISH_TIMESPEED, kLorvishReadDefault);
  params->scale = bc.GetReal(OLORVISH_SCALE, kLorvishReadDefault);
  params->timeOffset = bc.GetReal(OLORVISH_TIMEOFFSET, kLorvishReadDefault);
  params->wavelength = bc.GetReal(OLORVISH_WAVELENGTH, kLorvishReadDefault);
  params->curve = static_cast<const SplineData*>(bc.GetCustomDataType(OLORVISH_CURVE, CUSTOMDATATYPE_SPLINE));
  if (ReadNoiseSettings(&params->noise, &bc, OLORVISH_NOISETYPE))
    return TRUE;
  // A zero scale makes ModifyObject return before moving anything.
  params->scale = 0.0;
  return FALSE;
}

void RenderLorvishPreview(BaseBitmap* bitmap, const LorvishParams& params)
{
  LONG w = bitmap->GetBw(), h = bitmap->GetBh();
  // Only interior pixels are filled, because the border lines are drawn over the outer row and
  // column. x/w stays below 1: x = 128 of 256 gives 0.5.
  for (LONG x = 1; x < w - 1; ++x)
    for (LONG y = 1; y < h - 1; ++y)
    {
      Real v = EvaluateNoise(params.noise, Vector((Real)x / w, (Real)y / h, params.timeOffset), 0.0);
      v = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
      // Truncates the clamped value: 0.5 becomes 127.
      LONG c = (LONG)(v * 255.0);
      bitmap->SetPixel(x, y, c, c, c);
    }
  bitmap->SetPen(255, 255, 255);
  bitmap->Line(0, 0, w - 1, 0);
  bitmap->Line(0, 0, 0, h - 1);
  bitmap->Line(w - 1, 0, w - 1, h - 1);
  bitmap->Line(0, h - 1, w - 1, h - 1);
}

NodeData* Lorvish::Alloc()
{
  return gNew Lorvish;
}

Bool Lorvish::Init(GeListNode* node)
{
  BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  if (!bc)
    return FALSE;
  bc->SetReal(OLORVISH_AMPLITUDE, kLorvishAmplitudeInit);
  if (!WriteWeightCurve(bc))
    return FALSE;
  bc->SetBool(OLORVISH_USECURVE, FALSE);
  bc->SetReal(OLORVISH_WAVELENGTH, kLorvishWavelengthInit);
  SetNoiseDefaults(bc, OLORVISH_NOISETYPE);
  bc->SetVector(OLORVISH_VELOCITY, kLorvishVelocityInit);
  bc->SetReal(OLORVISH_SCALE, kLorvishScaleInit);
  bc->SetReal(OLORVISH_TIMESPEED, kLorvishTimeSpeedInit);
  bc->SetBool(OLORVISH_ANIMATE, FALSE);
  bc->SetBool(OLORVISH_MOVE, FALSE);
  bc->SetVector(OLORVISH_POSITIONOFFSET, Vector());
  bc->SetReal(OLORVISH_TIMEOFFSET, 0.0);
  bc->SetTime(OLORVISH_LASTTIME, BaseTime());
  // Makes the first preview query report a change.
  previewDirty_ = 1;
  return TRUE;
}

Bool Lorvish::Read(GeListNode* node, HyperFile* hf, LONG level)
{
  if (!ObjectData::Read(node, hf, level))
    return FALSE;
  if (level == 0)
  {
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    Real old = bc->GetReal(OLORVISH_OLDSCALE, 0.0);
    // Converts the old size: an old 3.875 becomes 10.
    if (old > 0.0)
      bc->SetReal(OLORVISH_SCALE, old * kOldScaleFactor);
    LONG kind = bc->GetLong(OLORVISH_OLDKIND, kNoOldKind);
    if (kind != kNoOldKind)
      bc->SetLong(OLORVISH_NOISETYPE, ConvertOldNoiseKind(kind));
  }
  return TRUE;
}

Bool Lorvish::Message(GeListNode* node, LONG type, void* data)
{
  if (type == MSG_MENUPREPARE)
    static_cast<BaseObject*>(node)->SetDeformMode(TRUE);
  else if (type == MSG_DESCRIPTION_GETBITMAP)
  {
    DescriptionGetBitmap* request = static_cast<DescriptionGetBitmap*>(data);
    if (request && request->id[0].id == OLORVISH_PREVIEW)
    {
      // A new bitmap is made for each preview request and handed to the request. If the parameters
      // cannot be read, it is handed over unpainted. If it fails to initialise, it is freed.
      BaseBitmap* bitmap = BaseBitmap::Alloc();
      if (bitmap && bitmap->Init(kLorvishPreviewWidth, kLorvishPreviewHeight, 24) == IMAGERESULT_OK)
      {
        ParamsGuard guard;
        // The preview shows the noise itself, whatever the size.
        if (ReadLorvishParams(&guard.params, *static_cast<BaseList2D*>(node)->GetDataInstance()))
          RenderLorvishPreview(bitmap, guard.params);
        request->bmp = bitmap;
      }
      else
        BaseBitmap::Free(bitmap);
    }
  }
  return ObjectData::Message(node, type, data);
}

Bool Lorvish::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
  if (!description || !description->LoadDescription(ID_LORVISH))
    return FALSE;
  flags |= DESCFLAGS_DESC_LOADED;
  BuildNoiseTypeCycle(description, OLORVISH_NOISETYPE);
  return ObjectData::GetDDescription(node, description, flags);
}

Bool Lorvish::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
  LONG first = id[0].id;
  if (first == OLORVISH_PREVIEW)
  {
    // Passes on the change count gathered since the last preview query, then starts counting
    // again.
    t_data = GeData(CUSTOMDATATYPE_BITMAPBUTTON, BitmapButtonStruct(static_cast<BaseList2D*>(node), id, previewDirty_));
    flags |= DESCFLAGS_GET_PARAM_GET;
    previewDirty_ = 0;
  }
  else if (first == OLORVISH_NOISETYPE || (first >= 6000 && first <= 6999))
    ++previewDirty_;
  return ObjectData::GetDParameter(node, id, t_data, flags);
}

Bool Lorvish::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
  if (id[0].id == OLORVISH_PREVIEW)
    flags |= DESCFLAGS_SET_PARAM_SET;
  return ObjectData::SetDParameter(node, id, t_data, flags);
}

Bool Lorvish::GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                           const BaseContainer* itemdesc)
{
  const BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  LONG type = bc->GetLong(OLORVISH_NOISETYPE, 0);
  LONG first = id[0].id;
  // Returning FALSE disables the parameter. When the type is no noise, every parameter that only
  // shapes the noise is disabled.
  Bool noNoise = type == kNoNoiseType;
  switch (first)
  {
    case OLORVISH_CURVE:
      if (!bc->GetBool(OLORVISH_USECURVE, FALSE))
        return FALSE;
      break;
    case OLORVISH_VELOCITY:
      if (!bc->GetBool(OLORVISH_MOVE, FALSE) || noNoise)
        return FALSE;
      break;
    case OLORVISH_TIMESPEED:
      if (!bc->GetBool(OLORVISH_ANIMATE, FALSE) || noNoise)
        return FALSE;
      break;
    case OLORVISH_ANIMATE:
    case OLORVISH_PREVIEW:
    case OLORVISH_MOVE:
    case OLORVISH_SCALE:
      if (noNoise)
        return FALSE;
      break;
    default:
      if (first >= NOISESETTINGS_OCTAVES && first <= NOISESETTINGS_GAIN)
        return NoiseParameterEnabled(type, first);
      break;
  }
  return ObjectData::GetDEnabling(node, id, t_data, flags, itemdesc);
}

void Lorvish::GetDimension(BaseObject*, Vector* mp, Vector* rad)
{
  *mp = Vector();
  *rad = Vector();
}

Bool Lorvish::ModifyObject(BaseObject* mod, BaseDocument* doc, BaseObject* op, const Matrix& op_mg,
                           const Matrix& mod_mg, Real, LONG, BaseThread* thread)
{
  const BaseContainer* bc = mod->GetDataInstance();
  if (!bc || !op)
    return TRUE;
  ParamsGuard guard;
  LorvishParams& prm = guard.params;
  ReadLorvishParams(&prm, *bc);
  // Leaves the object untouched and still reports success when the scale or wavelength is not
  // positive, which includes a failed noise read, or when op is not a line object.
  if (prm.scale <= 0.0 || prm.wavelength <= 0.0 || !op->IsInstanceOf(Oline))
    return TRUE;
  LineObject* line = static_cast<LineObject*>(op);
  Real t = doc ? doc->GetTime().Get() : 0.0;
  LONG n = line->GetPointCount();
  Vector* p = line->GetPointW();
  if (n <= 0 || !p)
    return TRUE;
  std::vector<SegmentSpan> spans = SegmentSpans(line, n);
  PointWeights weights;
  // Without a vertex map every point weighs 1.
  weights.values = line->CalcVertexMap(mod);

  // A deformer flattened along an axis samples the noise along the axes it keeps.
  Matrix toDeformer = WorldToLocal(mod_mg).Inverse() * op_mg;
  // Animated: (offset + t) · speed. Otherwise offset · speed. With offset 2, t 3 and speed 0.5
  // that is 2.5 or 1.
  Real noiseTime = prm.animate ? (prm.timeOffset + t) * prm.timeSpeed : prm.timeSpeed * prm.timeOffset;
  Real turn = kTwoPi / prm.wavelength;
  Bool stopped = FALSE;
  for (size_t s = 0; s < spans.size() && !stopped; ++s)
  {
    // An empty span gives e = f - 1, so its loop does not run.
    LONG f = spans[s].first, e = spans[s].first + spans[s].count - 1;
    Real length = OpenLength(p, f, e);
    Matrix frame;
    Real arc = 0.0;
    Vector prev = f <= e ? p[f] : Vector();
    for (LONG u = f; u <= e; ++u)
    {
      // The index counts through the whole point array. A break leaves the earlier points moved
      // and the rest untouched, and MSG_UPDATE is still sent.
      if (thread && u % kBreakInterval == 0 && BaseThread::TestBreak(thread))
      {
        stopped = TRUE;
        break;
      }
      Real step = 0.0;
      // The first point builds the frame from its outgoing step. Middle points carry the frame on
      // to the step u → u+1 and get the incoming step length. The last point only adds its step. A
      // single-point segment adds no arc.
      if (u == f && f < e)
        frame = FrameFromDirection(p[f + 1] - p[f]);
      else if (u > f && u < e)
        TransportFrame(prev, p[u], p[u + 1], frame, step);
      else if (u == e && f < e)
        step = Len(p[u] - prev);
      // prev is the undisplaced point, so the frames follow the original polyline.
      prev = p[u];
      Vector q = toDeformer * p[u];
      // With move set, the noise pattern slides by velocity · t. Dividing by the scale sets the
      // size of the noise: q = (50,0,0) at scale 100 gives (0.5,0,0).
      Vector position =
        prm.move ? (q + prm.positionOffset - prm.velocity * t) / prm.scale : (prm.positionOffset + q) / prm.scale;
      arc += step;
      // Maps noise from 0..1 to -1..1, so 0.75 gives 0.5.
      Real d = (EvaluateNoise(prm.noise, position, noiseTime) - 0.5) * 2.0;
      Real weight = weights.values ? weights.values[u] : 1.0;
      // The curve is sampled at the fraction of the segment's length covered so far. A segment of
      // zero length skips the curve.
      if (prm.useCurve && prm.curve && length > 0.0)
        weight *= prm.curve->GetPoint(arc / length).y;
      Real theta = turn * arc;
      // With amplitude 10, d = 0.5, weight 1 and theta 0, the point moves 5 units along the
      // frame's first axis.
      p[u] = p[u] + (frame.v1 * Cos(theta) + frame.v2 * Sin(theta)) * (weight * d * prm.amplitude);
    }
  }
  op->Message(MSG_UPDATE);
  return TRUE;
}

void Lorvish::CheckDirty(BaseObject* op, BaseDocument* doc)
{
  BaseContainer* bc = op->GetDataInstance();
  if (!bc || !doc)
    return;
  BaseTime stored = bc->GetTime(OLORVISH_LASTTIME, BaseTime());
  Bool moving = bc->GetBool(OLORVISH_ANIMATE, FALSE) || bc->GetBool(OLORVISH_MOVE, FALSE);
  BaseTime now = doc->GetTime();
  // Times count as equal when their numerators and denominators match, or when the floors of their
  // cross products match.
  Bool equal = (now.GetNumerator() == stored.GetNumerator() && now.GetDenominator() == stored.GetDenominator()) ||
               std::floor(now.GetNumerator() * stored.GetDenominator()) ==
                 std::floor(stored.GetNumerator() * now.GetDenominator());
  // The stored time only advances while animate or move is on, and only then is the object marked
  // dirty.
  if (!equal && moving)
  {
    bc->SetTime(OLORVISH_LASTTIME, now);
    op->SetDirty(DIRTYFLAGS_DATA);
  }
}

Bool RegisterLorvish()
{
  String name = GeLoadString(kNameString);
  // An empty name string skips registration but still lets startup succeed.
  if (!name.Content())
    return TRUE;
  return RegisterObjectPlugin(ID_LORVISH, name, OBJECT_MODIFIER, &Lorvish::Alloc, String("Olorvish"),
                              String("lorvish.tif"), 1);
}

Bool PluginStart()
{
  return RegisterLorvish();
}

void PluginEnd() {}

Bool PluginMessage(LONG id, void*)
{
  switch (id)
  {
    // Id 0 is accepted, the system init message sets up the resource, and every other id is
    // declined.
    case 0: return TRUE;
    case PLUGIN_INIT_SYS_MESSAGE: return resource.Init();
    default: return FALSE;
  }
}
