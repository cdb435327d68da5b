// The curve custom data type: knots, range, presets and the curve's value at x.
#include "host_memory.h"
#include "api_splinedata.h"
#include "host_values.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
CustomDataType* CreateSplineData()
{
  return new SplineData();
}

// Known from the start, so descriptions and scene files can create curves by ID.
const Bool registered = host::values::RegisterCustomDataType(CUSTOMDATATYPE_SPLINE, CreateSplineData);

const int kBezierBisections = 60; // enough to pin t to the last bit of a double

// Cubic Bernstein form: t=0 gives a, t=1 gives d, and t=0.5 gives (a+3b+3c+d)/8.
Real Cubic(Real a, Real b, Real c, Real d, Real t)
{
  Real s = 1.0 - t;
  return s * s * s * a + 3.0 * s * s * t * b + 3.0 * s * t * t * c + t * t * t * d;
}

// Bezier piece from k0 to k1; the handles' x stay inside the piece so that x(t) rises with t.
Real BezierY(const SplineKnot& k0, const SplineKnot& k1, Real x)
{
  Real x0 = k0.pos.x, x3 = k1.pos.x;
  Real x1 = ClampValue(x0 + k0.tangentRight.x, x0, x3), x2 = ClampValue(x3 + k1.tangentLeft.x, x0, x3);
  Real lo = 0.0, hi = 1.0;
  // Each step halves [lo, hi] and keeps the half in which x(t) reaches x, which relies on x(t) not
  // falling.
  for (int i = 0; i < kBezierBisections; ++i)
  {
    Real mid = 0.5 * (lo + hi);
    if (Cubic(x0, x1, x2, x3, mid) < x)
      lo = mid;
    else
      hi = mid;
  }
  Real t = 0.5 * (lo + hi);
  // Tangents are offsets from their knot, so the inner y control points are the knot's y plus the
  // tangent's y.
  return Cubic(k0.pos.y, k0.pos.y + k0.tangentRight.y, k1.pos.y + k1.tangentLeft.y, k1.pos.y, t);
}

Real Slope(const SplineKnot& a, const SplineKnot& b)
{
  Real dx = b.pos.x - a.pos.x;
  // Knots at the same x give slope 0 rather than a division by zero.
  return dx > 0.0 ? (b.pos.y - a.pos.y) / dx : 0.0;
}

// Slope of the smooth interpolation at knot i.
Real SmoothSlope(const std::vector<SplineKnot>& k, size_t i)
{
  if (i == 0)
    return Slope(k[0], k[1]);
  if (i + 1 == k.size())
    return Slope(k[i - 1], k[i]);
  // An interior knot takes the slope of the line through both of its neighbours; an end knot uses
  // its one neighbour.
  return Slope(k[i - 1], k[i + 1]);
}

Real SmoothY(const std::vector<SplineKnot>& k, size_t i, Real x)
{
  Real h = k[i + 1].pos.x - k[i].pos.x;
  Real t = (x - k[i].pos.x) / h;
  Real t2 = t * t, t3 = t2 * t;
  // Cubic Hermite basis on t in [0,1]; the slopes are per unit of x, hence the factor h. At t=0.5:
  // h00=h01=0.5, h10=0.125, h11=-0.125.
  Real h00 = 2.0 * t3 - 3.0 * t2 + 1.0, h10 = t3 - 2.0 * t2 + t, h01 = -2.0 * t3 + 3.0 * t2, h11 = t3 - t2;
  return h00 * k[i].pos.y + h10 * h * SmoothSlope(k, i) + h01 * k[i + 1].pos.y + h11 * h * SmoothSlope(k, i + 1);
}
} // namespace

CustomDataType* SplineData::Clone() const
{
  (void)registered;
  SplineData* copy = new SplineData();
  if (!copy)
    return nullptr;
  // A failed knot copy is noted with the memory host and returns null instead of throwing;
  // GeData::CopyFrom then leaves its value nil.
  try
  {
    *copy = *this;
  }
  catch (const std::bad_alloc&)
  {
    host::memory::NoteRefusedAllocation();
    delete copy;
    return nullptr;
  }
  return copy;
}

Bool SplineData::IsEqual(const CustomDataType& other) const
{
  const SplineData* o = dynamic_cast<const SplineData*>(&other);
  // Compares the whole range and every knot, using SplineKnot's own ==.
  return o && xmin_ == o->xmin_ && xmax_ == o->xmax_ && xsteps_ == o->xsteps_ && ymin_ == o->ymin_ &&
         ymax_ == o->ymax_ && ysteps_ == o->ysteps_ && knots_ == o->knots_;
}

void SplineData::SetRange(Real xmin, Real xmax, Real xsteps, Real ymin, Real ymax, Real ysteps)
{
  xmin_ = xmin;
  xmax_ = xmax;
  xsteps_ = xsteps;
  ymin_ = ymin;
  ymax_ = ymax;
  ysteps_ = ysteps;
}

void SplineData::GetRange(Real* xmin, Real* xmax, Real* xsteps, Real* ymin, Real* ymax, Real* ysteps) const
{
  if (xmin)
    *xmin = xmin_;
  if (xmax)
    *xmax = xmax_;
  if (xsteps)
    *xsteps = xsteps_;
  if (ymin)
    *ymin = ymin_;
  if (ymax)
    *ymax = ymax_;
  if (ysteps)
    *ysteps = ysteps_;
}

LONG SplineData::InsertKnot(Real x, Real y, LONG flags)
{
  SplineKnot knot;
  knot.pos = Vector(x, y, 0.0);
  knot.flags = flags;
  // upper_bound puts the new knot after any knots with the same x, keeping knots_ sorted by x;
  // inserting 0.5 into x values {0, 0.5, 1} gives index 2.
  auto at =
    std::upper_bound(knots_.begin(), knots_.end(), x, [](Real value, const SplineKnot& k) { return value < k.pos.x; });
  try
  {
    at = knots_.insert(at, knot);
  }
  catch (const std::bad_alloc&)
  {
    host::memory::NoteRefusedAllocation();
    return -1;
  }
  // Returns the new knot's index, or -1 when memory ran out.
  return (LONG)(at - knots_.begin());
}

SplineKnot* SplineData::GetKnot(LONG i)
{
  return i >= 0 && i < GetKnotCount() ? &knots_[(size_t)i] : nullptr;
}

const SplineKnot* SplineData::GetKnot(LONG i) const
{
  return i >= 0 && i < GetKnotCount() ? &knots_[(size_t)i] : nullptr;
}

Bool SplineData::DeleteKnot(LONG i)
{
  if (i < 0 || i >= GetKnotCount())
    return FALSE;
  knots_.erase(knots_.begin() + i);
  return TRUE;
}

Vector SplineData::GetPoint(Real x) const
{
  if (knots_.empty())
    return Vector(x, 0.0, 0.0);
  // At or left of the first knot the curve holds that knot's y.
  if (!(x > knots_.front().pos.x)) // NaN reads as the start
    return Vector(x, knots_.front().pos.y, 0.0);
  // The piece that holds x: the last knot at or left of x starts it.
  size_t i = 0;
  // Linear scan; for x = 0.7 with knots at x 0, 0.5 and 1 it stops at i=1.
  while (i + 1 < knots_.size() && knots_[i + 1].pos.x <= x)
    ++i;
  // Past the last knot the curve holds the last knot's y.
  if (i + 1 == knots_.size())
    return Vector(x, knots_[i].pos.y, 0.0);
  const SplineKnot& k0 = knots_[i];
  const SplineKnot& k1 = knots_[i + 1];
  if (!(k1.pos.x > k0.pos.x))
    return Vector(x, k1.pos.y, 0.0);
  // The left knot's interpolation sets the piece's shape; any value other than linear or smooth is
  // evaluated as Bezier.
  switch (k0.interpolation)
  {
    case SPLINEKNOT_INTERPOLATION_LINEAR:
      return Vector(x, k0.pos.y + (k1.pos.y - k0.pos.y) * (x - k0.pos.x) / (k1.pos.x - k0.pos.x), 0.0);
    case SPLINEKNOT_INTERPOLATION_SMOOTH: return Vector(x, SmoothY(knots_, i, x), 0.0);
    default: return Vector(x, BezierY(k0, k1, x), 0.0);
  }
}

Bool SplineData::MakeRamp(LONG count)
{
  // At least two knots, so count - 1 below is never zero.
  count = std::max<LONG>(count, 2);
  std::vector<SplineKnot> ramp;
  try
  {
    // The ramp is built aside and swapped in, so when memory runs out the curve keeps its old
    // knots.
    ramp.resize((size_t)count);
  }
  catch (const std::bad_alloc&)
  {
    host::memory::NoteRefusedAllocation();
    return FALSE;
  }
  for (LONG i = 0; i < count; ++i)
  {
    // Knots are spaced evenly along the diagonal of the range; count 3 gives f = 0, 0.5 and 1.
    Real f = (Real)i / (Real)(count - 1);
    ramp[(size_t)i].pos = Vector(xmin_ + (xmax_ - xmin_) * f, ymin_ + (ymax_ - ymin_) * f, 0.0);
    ramp[(size_t)i].interpolation = SPLINEKNOT_INTERPOLATION_SMOOTH;
  }
  knots_.swap(ramp);
  return TRUE;
}

void SplineData::Flip()
{
  for (SplineKnot& k : knots_)
  {
    // Mirrors y about the middle of the range: with ymin 0 and ymax 1, y 0.2 becomes 0.8. Tangent
    // y values are offsets, so they only change sign.
    k.pos.y = ymin_ + ymax_ - k.pos.y;
    k.tangentLeft.y = -k.tangentLeft.y;
    k.tangentRight.y = -k.tangentRight.y;
  }
}
