// The curve custom data type (SplineData): knots over an x range, evaluated as y = f(x).
#pragma once
#include <vector>
#include "api_gedata.h"

// How the piece of curve that starts at a knot runs to the next knot.
enum
{
  // A cubic Bezier through the two knots with the first knot's right and the second knot's left tangent as
  // handles (tangent x clamped into the piece, so the curve stays a function of x); zero tangents give a
  // straight line.
  SPLINEKNOT_INTERPOLATION_BEZIER = 0,
  // A straight line.
  SPLINEKNOT_INTERPOLATION_LINEAR = 1,
  // A smooth cubic (Hermite) whose slope at each knot is that of the line through its two neighbours
  // ((y[i+1] - y[i-1]) / (x[i+1] - x[i-1])), at an end knot that of its one piece; tangents are not used.
  SPLINEKNOT_INTERPOLATION_SMOOTH = 2,
};

// One knot: position (x, y; z unused), the caller's flags, the interpolation of the piece that starts here and
// the two tangent handles relative to the position.
struct SplineKnot
{
  Vector pos;
  LONG flags = 0;
  LONG interpolation = SPLINEKNOT_INTERPOLATION_BEZIER;
  Vector tangentLeft;
  Vector tangentRight;
  friend bool operator==(const SplineKnot& a, const SplineKnot& b)
  {
    return a.pos == b.pos && a.flags == b.flags && a.interpolation == b.interpolation &&
           a.tangentLeft == b.tangentLeft && a.tangentRight == b.tangentRight;
  }
};

class SplineData : public CustomDataType
{
public:
  static SplineData* Alloc() { return new SplineData(); }
  static void Free(SplineData*& data)
  {
    delete data;
    data = nullptr;
  }

  LONG GetCustomDataTypeId() const override { return CUSTOMDATATYPE_SPLINE; }
  CustomDataType* Clone() const override;
  Bool IsEqual(const CustomDataType& other) const override;

  // The editable range of the curve and the step sizes of the editor's grid (the default range is 0..1 on
  // both axes, steps 1).
  void SetRange(Real xmin, Real xmax, Real xsteps, Real ymin, Real ymax, Real ysteps);
  void GetRange(Real* xmin, Real* xmax, Real* xsteps, Real* ymin, Real* ymax, Real* ysteps) const;

  // Adds a knot at (x, y) with Bezier interpolation and zero tangents, after the knots whose x is not larger;
  // returns its index, -1 when memory runs out.
  LONG InsertKnot(Real x, Real y, LONG flags = 0);
  LONG GetKnotCount() const { return (LONG)knots_.size(); }
  // Knot i for reading and changing (keep the knots in rising x), or null outside 0 .. count - 1.
  SplineKnot* GetKnot(LONG i);
  const SplineKnot* GetKnot(LONG i) const;
  Bool DeleteKnot(LONG i);
  void DeleteAllKnots() { knots_.clear(); }

  // The curve at x as (x, y, 0): before the first knot and after the last the end knot's y; without knots 0.
  Vector GetPoint(Real x) const;

  // Presets. MakeRamp replaces the knots by count (at least 2) knots evenly spaced on the rising diagonal of the
  // range, with smooth interpolation. Flip turns the curve upside down within the y range.
  Bool MakeRamp(LONG count = 2);
  void Flip();

private:
  Real xmin_ = 0.0, xmax_ = 1.0, xsteps_ = 1.0;
  Real ymin_ = 0.0, ymax_ = 1.0, ysteps_ = 1.0;
  std::vector<SplineKnot> knots_;
};
