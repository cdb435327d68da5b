// The spline connector's walks over the cloned children: counting the points and segments of the enabled line or
// spline objects, then writing them into the output spline in the connector's space.
#include "pexwold.h"

namespace
{
// Objects whose geometry the walks take. Splines are known by their info bit and must be the host's spline
// objects, so that their points can be read.
bool IsCollectedLine(const BaseObject* node)
{
  return node->GetDeformMode() && node->IsInstanceOf(Oline);
}

bool IsCollectedSpline(const BaseObject* node)
{
  return node->GetDeformMode() && (node->GetInfo() & OBJECT_ISSPLINE) && node->IsInstanceOf(Ospline);
}

bool HasTangents(const SplineObject* spline)
{
  return spline->GetTangentCount() > 0 && spline->GetTangentCount() == spline->GetPointCount();
}

void AddCounts(LONG pointCount, LONG segmentCount, LONG& segments, LONG& points)
{
  points += pointCount;
  segments += segmentCount > 1 ? segmentCount : 1;
}

void CopyPoints(const Vector* src, LONG n, const Matrix& acc, const Matrix& inverse, SplineObject* out, LONG P)
{
  Vector* dst = out->GetPointW();
  for (LONG i = 0; i < n; ++i)
    dst[P + i] = inverse * (acc * src[i]);
}

// The object's segment records from S on; without records one segment of all n points, closed as given.
LONG CopySegments(const Segment* src, LONG k, LONG n, Bool closedWithoutRecords, SplineObject* out, LONG S)
{
  Segment* dst = out->GetSegmentW();
  if (k == 0)
  {
    dst[S].cnt = n;
    dst[S].closed = closedWithoutRecords;
    return 1;
  }
  for (LONG j = 0; j < k; ++j)
    dst[S + j] = src[j];
  return k;
}

void ZeroTangents(SplineObject* out, LONG P, LONG n)
{
  Tangent* t = out->GetTangentW();
  for (LONG i = 0; i < n; ++i)
    t[P + i] = Tangent();
}

// Bezier tangents of out's points P .. P + n - 1 from the host, as it smooths a spline through its points.
void SoftenTangents(SplineObject* out, LONG P, LONG n)
{
  BaseSelect* selection = out->GetPointS();
  if (n <= 0 || !selection->SelectAll(P, P + n - 1))
    return;
  ModelingCommandData data;
  data.doc = nullptr;
  data.op = out;
  data.bc = nullptr;
  data.mode = MODELINGCOMMANDMODE_POINTSELECTION;
  data.flags = 0;
  SendModelingCommand(MCOMMAND_SPLINE_SOFTTANGENTS, data);
  selection->DeselectAll();
}

// Tangents of the spline's points in out: turned with the points when both are Bezier, computed by the host for
// a curved spline without its own, zero otherwise.
void CollectTangents(const SplineObject* spline, const Matrix& acc, const Matrix& inverse, SplineObject* out, LONG P)
{
  LONG n = spline->GetPointCount();
  bool outHasTangents = HasTangents(out);
  bool outIsBezier = EffectiveSplineType(out) == SPLINETYPE_BEZIER;
  if (HasTangents(spline) && outHasTangents && outIsBezier)
  {
    const Tangent* src = spline->GetTangentR();
    Tangent* dst = out->GetTangentW();
    for (LONG i = 0; i < n; ++i)
    {
      dst[P + i].vl = (src[i].vl ^ acc) ^ inverse;
      dst[P + i].vr = (src[i].vr ^ acc) ^ inverse;
    }
  }
  else if (!outHasTangents)
    return;
  else if (EffectiveSplineType(spline) == SPLINETYPE_LINEAR || !outIsBezier)
    ZeroTangents(out, P, n);
  else
    SoftenTangents(out, P, n);
}
} // namespace

LONG EffectiveSplineType(const SplineObject* spline)
{
  LONG type = spline->GetDataInstance()->GetLong(SPLINEOBJECT_TYPE);
  return spline->GetPointCount() > 2 || type == SPLINETYPE_BEZIER ? type : SPLINETYPE_LINEAR;
}

void CountLineChildren(const BaseObject* node, LONG& segments, LONG& points)
{
  if (IsCollectedLine(node))
  {
    const LineObject* line = static_cast<const LineObject*>(node);
    AddCounts(line->GetPointCount(), line->GetSegmentCount(), segments, points);
  }
  for (const BaseObject* child = node->GetDown(); child; child = child->GetNext())
    CountLineChildren(child, segments, points);
}

void CountSplineChildren(const BaseObject* node, LONG& segments, LONG& points)
{
  if (IsCollectedSpline(node))
  {
    const SplineObject* spline = static_cast<const SplineObject*>(node);
    AddCounts(spline->GetPointCount(), spline->GetSegmentCount(), segments, points);
  }
  for (const BaseObject* child = node->GetDown(); child; child = child->GetNext())
    CountSplineChildren(child, segments, points);
}

void CollectLineChildren(const BaseObject* node, const Matrix& parent, SplineObject* out, const Matrix& inverse,
                         LONG& P, LONG& S)
{
  Matrix acc = parent * node->GetMl();
  if (IsCollectedLine(node))
  {
    const LineObject* line = static_cast<const LineObject*>(node);
    LONG n = line->GetPointCount();
    CopyPoints(line->GetPointR(), n, acc, inverse, out, P);
    S += CopySegments(line->GetSegmentR(), line->GetSegmentCount(), n, FALSE, out, S);
    P += n;
  }
  for (const BaseObject* child = node->GetDown(); child; child = child->GetNext())
    CollectLineChildren(child, acc, out, inverse, P, S);
}

void CollectSplineChildren(const BaseObject* node, const Matrix& parent, SplineObject* out, const Matrix& inverse,
                           LONG& P, LONG& S)
{
  Matrix acc = parent * node->GetMl();
  if (IsCollectedSpline(node))
  {
    const SplineObject* spline = static_cast<const SplineObject*>(node);
    LONG n = spline->GetPointCount();
    CopyPoints(spline->GetPointR(), n, acc, inverse, out, P);
    S += CopySegments(spline->GetSegmentR(), spline->GetSegmentCount(), n, spline->IsClosed(), out, S);
    CollectTangents(spline, acc, inverse, out, P);
    P += n;
  }
  for (const BaseObject* child = node->GetDown(); child; child = child->GetNext())
    CollectSplineChildren(child, acc, out, inverse, P, S);
}
