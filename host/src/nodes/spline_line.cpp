// A spline's line object: its segments as polylines, with intermediate points by the spline's type and mode.
#include <cmath>
#include <vector>

#include "api_baseobject.h"
#include "host_memory.h"
#include "host_stop.h"
#include "node_access.h"
#include "spline_limits.h"
#include "host_nodes.h"

namespace
{
// Adaptive splitting stops at this depth; every span is split at least this often first.
const int kMaxSplitDepth = 10;
const int kMinSplitDepth = 2;
// Samples per piece when uniform intermediate points are spaced by arc length.
const int kArcSamples = 32;

struct SegmentView
{
  const Vector* p;
  const Tangent* t; // null: no tangents
  LONG n;
  bool closed;
};

Vector Point(const SegmentView& s, LONG i)
{
  // Open segments repeat their end points; closed ones wrap.
  if (s.closed)
    return s.p[((i % s.n) + s.n) % s.n];
  return s.p[i < 0 ? 0 : (i >= s.n ? s.n - 1 : i)];
}

Vector Bezier(const Vector& a, const Vector& b, const Vector& c, const Vector& d, Real t)
{
  Real u = 1.0 - t;
  return a * (u * u * u) + b * (3.0 * u * u * t) + c * (3.0 * u * t * t) + d * (t * t * t);
}

Vector Hermite(const Vector& p0, const Vector& m0, const Vector& p1, const Vector& m1, Real t)
{
  Real t2 = t * t, t3 = t2 * t;
  return p0 * (2 * t3 - 3 * t2 + 1) + m0 * (t3 - 2 * t2 + t) + p1 * (-2 * t3 + 3 * t2) + m1 * (t3 - t2);
}

// Catmull-Rom tangent at point i; an open segment's end points use the one-sided difference.
Vector CardinalTangent(const SegmentView& s, LONG i)
{
  if (s.n < 2)
    return Vector();
  if (!s.closed && (i == 0 || i == s.n - 1))
    return i == 0 ? Point(s, 1) - Point(s, 0) : Point(s, i) - Point(s, i - 1);
  return (Point(s, i + 1) - Point(s, i - 1)) * 0.5;
}

// The curve of span i (from point i to the next) at t in 0..1.
Vector Eval(const SegmentView& s, LONG type, LONG i, Real t)
{
  Vector a = Point(s, i), b = Point(s, i + 1);
  switch (type)
  {
    case SPLINETYPE_LINEAR: return a + (b - a) * t;
    case SPLINETYPE_BEZIER:
    {
      if (!s.t)
        return a + (b - a) * t;
      LONG j = s.closed ? (i + 1) % s.n : i + 1;
      return Bezier(a, a + s.t[i].vr, b + s.t[j].vl, b, t);
    }
    case SPLINETYPE_BSPLINE:
    {
      // Uniform cubic B-spline over the neighbouring points (open ends repeated).
      Vector p0 = Point(s, i - 1), p1 = a, p2 = b, p3 = Point(s, i + 2);
      Real u = 1.0 - t;
      return (p0 * (u * u * u) + p1 * (3 * t * t * t - 6 * t * t + 4) + p2 * (-3 * t * t * t + 3 * t * t + 3 * t + 1) +
              p3 * (t * t * t)) *
             (1.0 / 6.0);
    }
    default: // cubic and Akima: Catmull-Rom through the points
      return Hermite(a, CardinalTangent(s, i), b, CardinalTangent(s, i + 1), t);
  }
}

Real TurnAngle(const Vector& d1, const Vector& d2)
{
  Real l1 = Len(d1), l2 = Len(d2);
  if (l1 <= 1e-12 || l2 <= 1e-12)
    return 0.0;
  Real c = (d1 * d2) / (l1 * l2);
  return std::acos(c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c));
}

// Parameters inside (t0, t1) where the span is split so that neighbouring pieces turn by at most angle.
void SplitAdaptive(const SegmentView& s, LONG type, LONG i, Real t0, Real t1, Real angle, int depth,
                   std::vector<Real>& ts)
{
  Real tm = 0.5 * (t0 + t1);
  Vector a = Eval(s, type, i, t0), m = Eval(s, type, i, tm), b = Eval(s, type, i, t1);
  // The halves' chords turn by about half of what the piece's chord turns against its neighbours.
  if (depth >= kMaxSplitDepth || (depth >= kMinSplitDepth && 2.0 * TurnAngle(m - a, b - m) <= angle))
    return;
  SplitAdaptive(s, type, i, t0, tm, angle, depth + 1, ts);
  ts.push_back(tm);
  SplitAdaptive(s, type, i, tm, t1, angle, depth + 1, ts);
}

// Parameters of sub points evenly spaced by arc length inside the span.
void SplitUniform(const SegmentView& s, LONG type, LONG i, LONG sub, std::vector<Real>& ts)
{
  int samples = kArcSamples * (int)(sub + 1);
  std::vector<Real> length(samples + 1, 0.0);
  Vector prev = Eval(s, type, i, 0.0);
  for (int k = 1; k <= samples; ++k)
  {
    Vector p = Eval(s, type, i, (Real)k / samples);
    length[k] = length[k - 1] + Len(p - prev);
    prev = p;
  }
  int k = 1;
  for (LONG j = 1; j <= sub; ++j)
  {
    Real want = length[samples] * j / (sub + 1);
    while (k < samples && length[k] < want)
      ++k;
    Real span = length[k] - length[k - 1];
    Real f = span > 0 ? (want - length[k - 1]) / span : 0.0;
    ts.push_back(((k - 1) + f) / samples);
  }
}

// Whether span i is the straight line between its points: linear, or Bezier with both handles of the span zero.
// Intermediate points would only repeat the line, and a line object collected as a Bezier spline of zero
// handles (nested spline connectors in alternating modes) would gain them again at every level.
bool IsStraightSpan(const SegmentView& s, LONG type, LONG i)
{
  if (type == SPLINETYPE_LINEAR)
    return true;
  if (type != SPLINETYPE_BEZIER)
    return false;
  if (!s.t)
    return true;
  LONG j = s.closed ? (i + 1) % s.n : i + 1;
  return s.t[i].vr == Vector() && s.t[j].vl == Vector();
}

// The line points of one segment; false when the line would pass kMaxLinePoints or a stop was asked for.
bool LineOfSegment(const SegmentView& s, LONG type, LONG mode, LONG sub, Real angle, std::vector<Vector>& out)
{
  if (s.n <= 0)
    return true;
  LONG spans = s.closed ? s.n : s.n - 1;
  for (LONG i = 0; i < spans; ++i)
  {
    // A span may cost thousands of curve points: every one asks for a stop.
    if (out.size() > (size_t)host::nodes::kMaxLinePoints || host::StopRequested())
      return false;
    std::vector<Real> ts = {0.0};
    bool curved = !IsStraightSpan(s, type, i);
    if (mode == SPLINEOBJECT_INTERPOLATION_NATURAL && curved)
      for (LONG j = 1; j <= sub; ++j)
        ts.push_back((Real)j / (sub + 1));
    else if (mode == SPLINEOBJECT_INTERPOLATION_UNIFORM)
      SplitUniform(s, type, i, sub, ts);
    else if ((mode == SPLINEOBJECT_INTERPOLATION_ADAPTIVE || mode == SPLINEOBJECT_INTERPOLATION_SUBDIV) && curved)
      SplitAdaptive(s, type, i, 0.0, 1.0, angle, 0, ts);
    for (Real t : ts)
      out.push_back(Eval(s, type, i, t));
  }
  if (!s.closed)
    out.push_back(s.n == 1 ? s.p[0] : Eval(s, type, spans - 1, 1.0));
  return true;
}
} // namespace

SplineObject::SplineObject(LONG type) : PointObject(type), lineHead_(this) {}

SplineObject::~SplineObject()
{
  lineHead_.FlushAll();
}

LineObject* SplineObject::GetLineObject(BaseDocument*, Real, BaseThread*) const
{
  const BaseContainer* bc = GetDataInstance();
  LONG type = bc->GetLong(SPLINEOBJECT_TYPE);
  LONG mode = bc->GetLong(SPLINEOBJECT_INTERPOLATION);
  LONG sub = bc->GetLong(SPLINEOBJECT_SUB);
  Real angle = bc->GetReal(SPLINEOBJECT_ANGLE);
  if (sub < 0)
    sub = 0;
  if (sub > host::nodes::kMaxSplineSub)
    sub = host::nodes::kMaxSplineSub;
  // A small angle would split down to the depth limit everywhere; the limit bounds the work.
  if (!(angle > 0.0))
    angle = 0.0;
  const Vector* points = GetPointR();
  LONG pcnt = GetPointCount();
  const Tangent* tangents = GetTangentCount() == pcnt ? GetTangentR() : nullptr;

  std::vector<Segment> segments;
  if (GetSegmentCount() > 0)
    segments.assign(GetSegmentR(), GetSegmentR() + GetSegmentCount());
  else
    segments.push_back(Segment{pcnt, IsClosed()});
  std::vector<Vector> linePoints;
  std::vector<Segment> lineSegments;
  LONG first = 0;
  for (const Segment& seg : segments)
  {
    // Segment records past the points are cut to what is there.
    LONG n = seg.cnt < 0 ? 0 : (seg.cnt > pcnt - first ? pcnt - first : seg.cnt);
    SegmentView view{points + first, tangents ? tangents + first : nullptr, n, seg.closed && n > 1};
    size_t before = linePoints.size();
    if (!LineOfSegment(view, type, mode, sub, angle, linePoints))
    {
      // Too many points to hold counts as memory that ran out, so the run says so rather than showing less.
      if (!host::StopRequested())
        host::memory::NoteRefusedAllocation();
      return nullptr;
    }
    if (n > 0)
      lineSegments.push_back(Segment{(LONG)(linePoints.size() - before), view.closed ? TRUE : FALSE});
    first += n;
  }
  LineObject* line = LineObject::Alloc((LONG)linePoints.size(), (LONG)lineSegments.size());
  if (!line)
    return nullptr;
  Vector* out = line->GetPointW();
  for (size_t i = 0; i < linePoints.size(); ++i)
    out[i] = linePoints[i];
  Segment* outSegments = line->GetSegmentW();
  for (size_t i = 0; i < lineSegments.size(); ++i)
    outSegments[i] = lineSegments[i];
  line->SetName(GetName());
  line->Message(MSG_UPDATE);
  return line;
}

LineObject* SplineObject::GetLineCache() const
{
  return static_cast<LineObject*>(lineHead_.GetFirst());
}

Bool SplineObject::UpdateLineCache()
{
  if (GetLineCache() && lineBuiltAt_ == GetDirty(DIRTYFLAGS_DATA))
    return TRUE;
  LineObject* line = GetLineObject(GetDocument(), 1.0);
  if (!line)
    return FALSE;
  lineHead_.FlushAll();
  lineHead_.InsertFirst(line);
  lineBuiltAt_ = GetDirty(DIRTYFLAGS_DATA);
  SetDirty(DIRTYFLAGS_CACHE);
  return TRUE;
}
