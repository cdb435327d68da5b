// The noise deformer node: parameters, old-scene conversion, the preview button, enabling, falloff circles
// and handles, re-evaluation over time and the point displacement.
#include "wexlor.h"

#include <cmath>

namespace
{
// Resource string holding the deformer's name; RegisterWexlor registers nothing without it.
const LONG kNameString = 10000;
// Velocities and speeds at or below this count as still.
const Real kStillEpsilon = 1e-18;
// Break tests every this many points.
const LONG kBreakInterval = 64;

// The direction of a point in a plane through the deformer's axis: zero on the axis.
Vector PlanarRadial(const Vector& v)
{
  // Callers zero one component before the radial plane modes, so the length, and with it the unit
  // direction, is measured in that plane only.
  Real len = Len(v);
  return len > 0.0 ? v / len : Vector();
}

// Owns the vertex-map array from CalcVertexMap and releases it with GeFree on every way out of
// ModifyObject, early returns included.
struct PointWeights
{
  SReal* values = nullptr;
  ~PointWeights() { GeFree(values); }
};

// Owns the array from ComputeVertexNormals and releases it with GeFree when the scope ends.
struct Normals
{
  Vector* values = nullptr;
  ~Normals() { GeFree(values); }
};

// Calls ReleaseNoiseSettings on scope exit whether or not ReadNoiseSettings succeeded, so each
// early return in ModifyObject and RenderWexlorPreview is covered.
struct NoiseGuard
{
  NoiseSettings settings = {};
  ~NoiseGuard() { ReleaseNoiseSettings(&settings); }
};

Bool IsStill(Real velocitySquared, Real speed)
{
  // Both values must be still. The negated comparisons also count NaN as still; for example,
  // velocity squared 0 with speed 0.5 is not still.
  return !(velocitySquared > kStillEpsilon) && !(speed > kStillEpsilon);
}

// The velocity turned into deformer space.
Vector VelocityInDeformerSpace(const Vector& velocity, LONG space, const Matrix& modInverse,
                               const Matrix& objectToDeformer)
{
  // A world-space velocity is turned by the deformer's inverse matrix, an object-space one by the
  // object-to-deformer matrix; any other value is taken as already in deformer space.
  switch (space)
  {
    case OWEXLOR_VELOCITYSPACE_WORLD: return velocity ^ modInverse;
    case OWEXLOR_VELOCITYSPACE_OBJECT: return velocity ^ objectToDeformer;
    default: return velocity;
  }
}

// Without a document the time is 0, so motion and animation add no offset.
Real DocumentSeconds(BaseDocument* doc)
{
  return doc ? doc->GetTime().Get() : 0.0;
}

// The settings of one displacement pass, read from the deformer's container.
struct WexlorParams
{
  // low and high are the displacement for noise 0 and 1 (f = (high - low) * v + low); inner and
  // outer bound the falloff ring.
  Real outer, inner, low, high;
  const SplineData* curve;
  LONG mode;
  Bool falloff;
  Vector velocity;
  Real speed, scale;
  Vector offset;
  Real timeOffset;
  LONG space;
};

// Entries missing from the container fall back on kWexlorReadDefault, zero vectors or mode 0;
// curve is null when no spline is stored under its ID.
WexlorParams ReadParams(const BaseContainer& bc)
{
  WexlorParams p;
  p.outer = bc.GetReal(OWEXLOR_RADIUS, kWexlorReadDefault);
  p.inner = bc.GetReal(OWEXLOR_INNERRADIUS, kWexlorReadDefault);
  p.low = bc.GetReal(OWEXLOR_LOW, kWexlorReadDefault);
  p.high = bc.GetReal(OWEXLOR_HIGH, kWexlorReadDefault);
  p.curve = static_cast<const SplineData*>(bc.GetCustomDataType(OWEXLOR_FALLOFFCURVE, CUSTOMDATATYPE_SPLINE));
  p.mode = bc.GetLong(OWEXLOR_DIRECTION, 0);
  p.falloff = bc.GetBool(OWEXLOR_FALLOFF, FALSE);
  p.velocity = bc.GetVector(OWEXLOR_VELOCITY, Vector());
  p.speed = bc.GetReal(OWEXLOR_TIMESPEED, kWexlorReadDefault);
  p.scale = bc.GetReal(OWEXLOR_SCALE, kWexlorReadDefault);
  p.offset = bc.GetVector(OWEXLOR_OFFSET, Vector());
  p.timeOffset = bc.GetReal(OWEXLOR_TIMEOFFSET, kWexlorReadDefault);
  p.space = bc.GetLong(OWEXLOR_VELOCITYSPACE, 0);
  return p;
}

Bool WriteFalloffCurve(BaseContainer* bc)
{
  // Builds the default falloff curve and stores it in the container. TRUE only when the ramp was
  // made and the container afterwards holds a spline; Init fails otherwise.
  SplineData* curve = SplineData::Alloc();
  if (!curve)
    return FALSE;
  curve->SetRange(0.0, kWexlorCurveRange, 1.0, 0.0, kWexlorCurveRange, 1.0);
  // A ramp turned upside down: full effect at the inner radius, none at the outer.
  Bool made = curve->MakeRamp(2);
  // Flip runs even when MakeRamp fails, but only a made ramp is stored.
  curve->Flip();
  if (made)
    bc->SetData(OWEXLOR_FALLOFFCURVE, GeData(CUSTOMDATATYPE_SPLINE, *curve));
  // The local spline is freed in every case once the container has been given it through GeData.
  SplineData::Free(curve);
  return made && bc->GetCustomDataType(OWEXLOR_FALLOFFCURVE, CUSTOMDATATYPE_SPLINE) != nullptr;
}

Real ClampUnitInterval(Real v)
{
  return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}
} // namespace

// The push direction in deformer space for a point q. Radial modes project q into their plane and
// normalise, e.g. RADIALXY with q = (3, 4, 7) gives (0.6, 0.8, 0). An unknown mode gives a zero
// vector and so no displacement.
Vector DirectionForMode(LONG mode, const Vector& q, const Vector& normal)
{
  switch (mode)
  {
    case OWEXLOR_DIRECTION_NORMAL: return normal;
    case OWEXLOR_DIRECTION_RADIAL: return PlanarRadial(q);
    case OWEXLOR_DIRECTION_Z: return Vector(0.0, 0.0, 1.0);
    case OWEXLOR_DIRECTION_Y: return Vector(0.0, 1.0, 0.0);
    case OWEXLOR_DIRECTION_X: return Vector(1.0, 0.0, 0.0);
    case OWEXLOR_DIRECTION_RADIALXY: return PlanarRadial(Vector(q.x, q.y, 0.0));
    case OWEXLOR_DIRECTION_RADIALXZ: return PlanarRadial(Vector(q.x, 0.0, q.z));
    case OWEXLOR_DIRECTION_RADIALYZ: return PlanarRadial(Vector(0.0, q.y, q.z));
    default: return Vector();
  }
}

Real RadialFalloff(const SplineData* curve, Real distance, Real inner, Real outer)
{
  // Without a curve the falloff is 1, i.e. full effect everywhere.
  if (!curve)
    return 1.0;
  // Distance maps linearly onto the curve's x range: with inner 50, outer 150 and distance 100, x
  // is half of kWexlorCurveRange. y is scaled back by the range and clamped to [0, 1].
  Real ring = outer - inner;
  // Equal radii leave no ring to spread the curve over: the inner end applies up to the radius, the outer
  // end beyond it.
  Real x = ring != 0.0 ? (distance - inner) / ring * kWexlorCurveRange : (distance <= inner ? 0.0 : kWexlorCurveRange);
  return ClampUnitInterval(curve->GetPoint(x).y / kWexlorCurveRange);
}

Vector FaceNormal(const Vector* points, const CPolygon& polygon)
{
  const Vector& a = points[polygon.a];
  const Vector& b = points[polygon.b];
  const Vector& c = points[polygon.c];
  // A triangle (c equal to d) uses the two edges from a; a quad uses the cross product of its
  // diagonals, b - d and c - a. A degenerate face gives a zero normal.
  Vector n = polygon.IsTriangle() ? Cross(b - a, c - a) : Cross(b - points[polygon.d], c - a);
  Real len = Len(n);
  return len > 0.0 ? n / len : Vector();
}

Vector* ComputeVertexNormals(const Vector* points, LONG pointCount, const CPolygon* polygons, LONG polygonCount)
{
  // At least one element is allocated, so a zero point count still returns a non-null array;
  // nullptr means only an allocation failure, which ModifyObject treats as failure. The caller
  // frees the result with GeFree.
  Vector* sums = static_cast<Vector*>(GeAlloc(sizeof(Vector) * (size_t)(pointCount > 0 ? pointCount : 1)));
  if (!sums)
    return nullptr;
  for (LONG i = 0; i < pointCount; ++i)
    sums[i] = Vector();
  auto inside = [pointCount](LONG index) { return index >= 0 && index < pointCount; };
  for (LONG k = 0; k < polygonCount; ++k)
  {
    const CPolygon& poly = polygons[k];
    // A face naming points the object does not have adds to no normal.
    if (!inside(poly.a) || !inside(poly.b) || !inside(poly.c) || !inside(poly.d))
      continue;
    // Each valid face adds its unit normal to every point it uses. The sums are normalised
    // afterwards, and a point in no valid face keeps a zero normal.
    Vector nf = FaceNormal(points, poly);
    sums[poly.a] = sums[poly.a] + nf;
    sums[poly.b] = sums[poly.b] + nf;
    sums[poly.c] = sums[poly.c] + nf;
    // A triangle's d repeats c, so it is skipped to keep the face from counting twice at that
    // point.
    if (poly.d != poly.c)
      sums[poly.d] = sums[poly.d] + nf;
  }
  for (LONG i = 0; i < pointCount; ++i)
  {
    Real len = Len(sums[i]);
    sums[i] = len > 0.0 ? sums[i] / len : Vector();
  }
  return sums;
}

Bool TimesDiffer(const BaseTime& now, const BaseTime& stored)
{
  // Identical fractions are equal at once. Otherwise the cross products are compared: 1/2 against
  // 2/4 gives 4 and 4, so the two are not different.
  if (now.GetNumerator() == stored.GetNumerator() && now.GetDenominator() == stored.GetDenominator())
    return FALSE;
  return std::floor(now.GetNumerator() * stored.GetDenominator()) !=
         std::floor(now.GetDenominator() * stored.GetNumerator());
}

// Fills the bitmap with the unscaled noise field as grey, normalised between the smallest and
// largest sample, and draws a white border. FALSE without a bitmap, a container, noise settings or
// a positive size.
Bool RenderWexlorPreview(BaseBitmap* bitmap, BaseList2D* node)
{
  const BaseContainer* bc = node ? node->GetDataInstance() : nullptr;
  if (!bitmap || !bc)
    return FALSE;
  LONG w = bitmap->GetBw(), h = bitmap->GetBh();
  NoiseGuard noise;
  if (!ReadNoiseSettings(&noise.settings, bc, OWEXLOR_NOISETYPE) || w <= 0 || h <= 0)
    return FALSE;
  Vector offset = bc->GetVector(OWEXLOR_OFFSET, Vector());
  Real time = bc->GetReal(OWEXLOR_TIMEOFFSET, kWexlorReadDefault);
  // The pixel count is multiplied in size_t, not in LONG, before allocating.
  Real* values = static_cast<Real*>(GeAlloc(sizeof(Real) * (size_t)w * (size_t)h));
  if (!values)
    return FALSE;
  // The preview shows the field without its size: both axes step by 1 / width, so the square stays square.
  Real lo = 1e308, hi = -1e308;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x)
    {
      Vector p((Real)x / w + offset.x, (Real)y / w + offset.y, 0.0);
      Real v = EvaluateNoise(noise.settings, p, time);
      values[y * w + x] = v;
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
    }
  // A flat field (hi equal to lo) gives k = 0 and an all-black image. With lo -0.5 and hi 0.5, a
  // sample of 0 gives 127.5, truncated to grey 127.
  Real k = hi - lo > 0.0 ? 1.0 / (hi - lo) : 0.0;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x)
    {
      Real g = (values[y * w + x] - lo) * k * 255.0;
      // The cap of 255.99 makes the maximum sample truncate to 255 rather than 256.
      LONG grey = (LONG)(g < 0.0 ? 0.0 : (g > 255.99 ? 255.99 : g));
      bitmap->SetPixel(x, y, grey, grey, grey);
    }
  GeFree(values);
  // The four lines outline the image's edge pixels.
  bitmap->SetPen(255, 255, 255);
  bitmap->Line(0, 0, w - 1, 0);
  bitmap->Line(0, 0, 0, h - 1);
  bitmap->Line(w - 1, 0, w - 1, h - 1);
  bitmap->Line(0, h - 1, w - 1, h - 1);
  return TRUE;
}

NodeData* Wexlor::Alloc()
{
  return gNew Wexlor;
}

Bool Wexlor::Init(GeListNode* node)
{
  // Fails when there is no container or the falloff curve cannot be stored; only then are the
  // remaining defaults written.
  BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  if (!bc || !WriteFalloffCurve(bc))
    return FALSE;
  bc->SetReal(OWEXLOR_LOW, kWexlorLowInit);
  bc->SetReal(OWEXLOR_HIGH, kWexlorHighInit);
  bc->SetBool(OWEXLOR_FALLOFF, FALSE);
  bc->SetReal(OWEXLOR_RADIUS, kWexlorRadiusInit);
  bc->SetReal(OWEXLOR_INNERRADIUS, kWexlorInnerRadiusInit);
  bc->SetLong(OWEXLOR_DIRECTION, kWexlorDirectionInit);
  bc->SetVector(OWEXLOR_VELOCITY, kWexlorVelocityInit);
  bc->SetReal(OWEXLOR_SCALE, kWexlorScaleInit);
  bc->SetReal(OWEXLOR_TIMESPEED, kWexlorTimeSpeedInit);
  bc->SetBool(OWEXLOR_UNUSED1, FALSE);
  bc->SetBool(OWEXLOR_UNUSED2, FALSE);
  bc->SetVector(OWEXLOR_OFFSET, Vector());
  bc->SetReal(OWEXLOR_TIMEOFFSET, 0.0);
  bc->SetLong(OWEXLOR_VELOCITYSPACE, OWEXLOR_VELOCITYSPACE_WORLD);
  bc->SetTime(OWEXLOR_LASTTIME, BaseTime());
  SetNoiseDefaults(bc, OWEXLOR_NOISETYPE);
  // A non-zero counter makes the preview button redraw on its next read.
  previewDirty_ = 1;
  return TRUE;
}

Bool Wexlor::Read(GeListNode* node, HyperFile* hf, LONG level)
{
  if (!ObjectData::Read(node, hf, level))
    return FALSE;
  // Scenes saved at level 0 carry the scale under OWEXLOR_OLDSCALE; a positive value is converted
  // with kWexlorOldScaleUnit. Later levels keep the scale as read.
  if (level == 0)
  {
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    Real old = bc->GetReal(OWEXLOR_OLDSCALE, 0.0);
    if (old > 0.0)
      bc->SetReal(OWEXLOR_SCALE, old * kWexlorOldScaleUnit);
  }
  return TRUE;
}

Bool Wexlor::Message(GeListNode* node, LONG type, void* data)
{
  BaseList2D* op = static_cast<BaseList2D*>(node);
  switch (type)
  {
    case MSG_DESCRIPTION_VALIDATE:
    {
      BaseContainer* bc = op->GetDataInstance();
      Real inner = bc->GetReal(OWEXLOR_INNERRADIUS, kWexlorReadDefault);
      Real outer = bc->GetReal(OWEXLOR_RADIUS, kWexlorReadDefault);
      // Keeps the inner radius within [0, outer]: inner 120 with outer 100 becomes 100, and inner
      // -5 becomes 0.
      bc->SetReal(OWEXLOR_INNERRADIUS, inner < 0.0 ? 0.0 : (inner < outer ? inner : outer));
      break;
    }
    case MSG_MENUPREPARE: static_cast<BaseObject*>(node)->SetDeformMode(TRUE); break;
    case MSG_DESCRIPTION_GETBITMAP:
    {
      DescriptionGetBitmap* request = static_cast<DescriptionGetBitmap*>(data);
      if (request && request->id[0].id == OWEXLOR_PREVIEW)
      {
        // The bitmap goes to the request once Init succeeds; otherwise it is freed here.
        BaseBitmap* bitmap = BaseBitmap::Alloc();
        if (bitmap && bitmap->Init(kWexlorPreviewWidth, kWexlorPreviewHeight, 24) == IMAGERESULT_OK)
        {
          RenderWexlorPreview(bitmap, op);
          request->bmp = bitmap;
        }
        else
          BaseBitmap::Free(bitmap);
      }
      break;
    }
    default: break;
  }
  // Every message, handled or not, also reaches ObjectData.
  return ObjectData::Message(node, type, data);
}

Bool Wexlor::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
  if (!description || !description->LoadDescription(ID_WEXLOR))
    return FALSE;
  flags |= DESCFLAGS_DESC_LOADED;
  // The noise-type choices are filled in after the resource description is loaded.
  BuildNoiseTypeCycle(description, OWEXLOR_NOISETYPE);
  return ObjectData::GetDDescription(node, description, flags);
}

Bool Wexlor::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
  LONG first = id[0].id;
  // Reading any parameter that shapes the preview, or any ID from 6000 through 6999, bumps
  // previewDirty_. Reading the preview button hands the counter to the button and resets it to 0.
  switch (first)
  {
    case OWEXLOR_NOISETYPE:
    case OWEXLOR_TIMEOFFSET:
    case OWEXLOR_OFFSET:
    case OWEXLOR_SCALE: ++previewDirty_; break;
    case OWEXLOR_PREVIEW:
      t_data =
        GeData(CUSTOMDATATYPE_BITMAPBUTTON, BitmapButtonStruct(static_cast<BaseList2D*>(node), id, previewDirty_));
      flags |= DESCFLAGS_GET_PARAM_GET;
      previewDirty_ = 0;
      break;
    default:
      if (first >= 6000 && first <= 6999)
        ++previewDirty_;
      break;
  }
  return ObjectData::GetDParameter(node, id, t_data, flags);
}

Bool Wexlor::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
  if (id[0].id == OWEXLOR_PREVIEW)
    flags |= DESCFLAGS_SET_PARAM_SET;
  return ObjectData::SetDParameter(node, id, t_data, flags);
}

Bool Wexlor::GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                          const BaseContainer* itemdesc)
{
  const BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  LONG type = bc->GetLong(OWEXLOR_NOISETYPE, 0);
  LONG first = id[0].id;
  // The radii and curve are editable only with falloff on. The preview, the scale and the two
  // unused flags need a noise type other than kNoNoiseType. Noise settings in their ID range ask
  // the noise type.
  switch (first)
  {
    case OWEXLOR_RADIUS:
    case OWEXLOR_FALLOFFCURVE:
    case OWEXLOR_INNERRADIUS: return bc->GetBool(OWEXLOR_FALLOFF, FALSE);
    case OWEXLOR_PREVIEW:
    case OWEXLOR_UNUSED1:
    case OWEXLOR_UNUSED2:
    case OWEXLOR_SCALE: return type != kNoNoiseType;
    default:
      if (first >= NOISESETTINGS_OCTAVES && first <= NOISESETTINGS_GAIN)
        return NoiseParameterEnabled(type, first);
      return ObjectData::GetDEnabling(node, id, t_data, flags, itemdesc);
  }
}

DRAWRESULT Wexlor::Draw(BaseObject* op, DRAWPASS drawpass, BaseDraw* bd, BaseDrawHelp* bh)
{
  const BaseContainer* bc = op->GetDataInstance();
  // Only with falloff on. The object pass draws three circles of the outer radius in the XY, XZ
  // and YZ planes of the deformer; the handle pass draws both radius handles.
  if (bc && bc->GetBool(OWEXLOR_FALLOFF, FALSE))
  {
    if (drawpass == DRAWPASS_OBJECT)
    {
      bd->SetMatrix_Matrix(op, bh->GetMg());
      bd->SetPen(bd->GetObjectColor(bh, op));
      Real r = bc->GetReal(OWEXLOR_RADIUS, kWexlorReadDefault);
      Vector x(r, 0.0, 0.0), y(0.0, r, 0.0), z(0.0, 0.0, r);
      bd->Circle3D(Matrix(Vector(), x, y, z));
      bd->Circle3D(Matrix(Vector(), x, z, y));
      bd->Circle3D(Matrix(Vector(), y, z, x));
    }
    else if (drawpass == DRAWPASS_HANDLES)
    {
      bd->SetMatrix_Matrix(op, bh->GetMg());
      bd->SetPen(GetViewColor(VIEWCOLOR_SPLINESTART));
      for (LONG i = 0; i < 2; ++i)
      {
        HandleInfo info;
        GetHandle(op, i, info);
        bd->Handle3D(info.position, DRAWHANDLE_BIG);
      }
    }
  }
  return ObjectData::Draw(op, drawpass, bd, bh);
}

LONG Wexlor::GetHandleCount(BaseObject* op)
{
  // Two handles exist only while falloff is on, matching what Draw shows.
  return op->GetDataInstance()->GetBool(OWEXLOR_FALLOFF, FALSE) ? 2 : 0;
}

void Wexlor::GetHandle(BaseObject* op, LONG i, HandleInfo& info)
{
  const BaseContainer* bc = op->GetDataInstance();
  // Handle 0 sits at the outer radius and handle 1 at the inner, both on the deformer's x axis;
  // other indices leave info untouched.
  if (i == 0)
    info.position = Vector(bc->GetReal(OWEXLOR_RADIUS, kWexlorReadDefault), 0.0, 0.0);
  else if (i == 1)
    info.position = Vector(bc->GetReal(OWEXLOR_INNERRADIUS, kWexlorReadDefault), 0.0, 0.0);
  else
    return;
  info.direction = Vector(1.0, 0.0, 0.0);
}

void Wexlor::SetHandle(BaseObject* op, LONG i, Vector p, const HandleInfo&)
{
  BaseContainer* bc = op->GetDataInstance();
  // Negative drags clamp to 0. Inner cannot pass outer, and shrinking outer drags inner along:
  // outer 100 and inner 80, with outer dragged to 60, give 60 for both.
  Real x = p.x < 0.0 ? 0.0 : p.x;
  Real outer = bc->GetReal(OWEXLOR_RADIUS, kWexlorReadDefault);
  Real inner = bc->GetReal(OWEXLOR_INNERRADIUS, kWexlorReadDefault);
  if (i == 1)
    bc->SetReal(OWEXLOR_INNERRADIUS, x > outer ? outer : x);
  else if (i == 0)
  {
    bc->SetReal(OWEXLOR_RADIUS, x);
    bc->SetReal(OWEXLOR_INNERRADIUS, inner < x ? inner : x);
  }
}

Bool Wexlor::ModifyObject(BaseObject* mod, BaseDocument* doc, BaseObject* op, const Matrix& op_mg, const Matrix& mod_mg,
                          Real, LONG, BaseThread* thread)
{
  // Pushes each point along its direction by the noise, mapped into [low, high] and scaled by
  // vertex weight and falloff. It returns TRUE with points untouched when it cannot act, and FALSE
  // only when normals or noise settings fail.
  const BaseContainer* bc = mod->GetDataInstance();
  if (!bc || !op)
    return TRUE;
  WexlorParams prm = ReadParams(*bc);
  // When speed is still, the noise time is fixed at the time offset; when velocity is still, the
  // field does not drift.
  Bool animated = prm.speed > kStillEpsilon;
  Bool moving = LenSquare(prm.velocity) > kStillEpsilon;
  Real t = DocumentSeconds(doc);
  if (prm.scale == 0.0 || !op->IsInstanceOf(Opoint))
    return TRUE;
  Bool isPolygon = op->IsInstanceOf(Opolygon);
  // Normal mode needs polygons for its normals.
  if (!isPolygon && prm.mode == OWEXLOR_DIRECTION_NORMAL)
    return TRUE;

  PointObject* pointObject = static_cast<PointObject*>(op);
  LONG n = pointObject->GetPointCount();
  Vector* points = pointObject->GetPointW();
  if (n <= 0 || !points)
    return TRUE;
  PointWeights weights;
  weights.values = pointObject->CalcVertexMap(mod);
  Normals normals;
  if (prm.mode == OWEXLOR_DIRECTION_NORMAL)
  {
    PolygonObject* poly = static_cast<PolygonObject*>(op);
    normals.values = ComputeVertexNormals(points, n, poly->GetPolygonR(), poly->GetPolygonCount());
    if (!normals.values)
      return FALSE;
  }
  NoiseGuard noise;
  if (!ReadNoiseSettings(&noise.settings, bc, OWEXLOR_NOISETYPE))
    return FALSE;

  Matrix modInverse = WorldToLocal(mod_mg).Inverse();
  // toDeformer takes object points into deformer space; toObject brings the moved points back.
  Matrix toDeformer = modInverse * op_mg;
  // An object or a deformer flattened along an axis has no way back from deformer space: the points stay where they
  // are (through the identity a flattened deformer took world positions as its own).
  Matrix toObject;
  if (!InvertMatrix(toDeformer, &toObject))
    return TRUE;
  Vector velocity = VelocityInDeformerSpace(prm.velocity, prm.space, modInverse, toDeformer);
  // E.g. t 2, time offset 0.5 and speed 3 give noise time 7.5; a still speed gives 0.5.
  Real noiseTime = animated ? (t + prm.timeOffset) * prm.speed : prm.timeOffset;

  // Both factors stay 1 unless a vertex map or an enabled falloff curve overwrites them per point.
  Real weight = 1.0, falloff = 1.0;
  Vector direction;
  for (LONG i = 0; i < n; ++i)
  {
    // Tests for a break every kBreakInterval points. On a break the remaining points keep their
    // positions, and the update and TRUE still follow.
    if (thread && i % kBreakInterval == 0 && BaseThread::TestBreak(thread))
      break;
    Vector q = toDeformer * points[i];
    // With q (10, 0, 0), no offset, velocity (1, 0, 0), t 2 and scale 4, the sample point is (2,
    // 0, 0).
    Vector position = moving ? (q + prm.offset - velocity * t) / prm.scale : (q + prm.offset) / prm.scale;
    Real v = EvaluateNoise(noise.settings, position, noiseTime);
    if (prm.falloff && prm.curve)
      falloff = RadialFalloff(prm.curve, Len(q), prm.inner, prm.outer);
    if (weights.values)
      weight = weights.values[i];
    // With low 0, high 10 and noise 0.3, f is 3.
    Real f = (prm.high - prm.low) * v + prm.low;
    // Object-space normals are turned into deformer space as directions; other modes pass a zero
    // normal.
    Vector normal = normals.values ? normals.values[i] ^ toDeformer : Vector();
    direction = DirectionForMode(prm.mode, q, normal);
    q = q + direction * (weight * f * falloff);
    points[i] = toObject * q;
  }
  op->Message(MSG_UPDATE);
  return TRUE;
}

void Wexlor::CheckDirty(BaseObject* op, BaseDocument* doc)
{
  BaseContainer* bc = op->GetDataInstance();
  if (!bc || !doc)
    return;
  // Only a moving or animated deformer follows time. When the document time differs from the
  // stored one, the new time is stored and the data marked dirty so the points are re-evaluated.
  BaseTime stored = bc->GetTime(OWEXLOR_LASTTIME, BaseTime());
  Bool still =
    IsStill(LenSquare(bc->GetVector(OWEXLOR_VELOCITY, Vector())), bc->GetReal(OWEXLOR_TIMESPEED, kWexlorReadDefault));
  BaseTime now = doc->GetTime();
  if (!still && TimesDiffer(now, stored))
  {
    bc->SetTime(OWEXLOR_LASTTIME, now);
    op->SetDirty(DIRTYFLAGS_DATA);
  }
}

Bool RegisterWexlor()
{
  // Without the name string nothing is registered, yet TRUE keeps plugin start from failing.
  String name = GeLoadString(kNameString);
  if (!name.Content())
    return TRUE;
  return RegisterObjectPlugin(ID_WEXLOR, name, OBJECT_MODIFIER, &Wexlor::Alloc, String("Owexlor"), String("noise.tif"),
                              1);
}

Bool PluginStart()
{
  return RegisterWexlor();
}

void PluginEnd() {}

Bool PluginMessage(LONG id, void*)
{
  // Message 0 is accepted, the system init message initialises the resource, and any other message
  // returns FALSE.
  switch (id)
  {
    case 0: return TRUE;
    case PLUGIN_INIT_SYS_MESSAGE: return resource.Init();
    default: return FALSE;
  }
}
