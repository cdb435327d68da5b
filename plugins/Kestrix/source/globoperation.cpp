// The box operations of the five modes: the drag arithmetic of Move, Scale, Rotate, Shear and the pivot.
#include "globoperation.h"

#include <cmath>
#include "debugdump.h"
#include "scaleprimitive.h"

namespace
{
// The divisor bound of ScaleFactor: a start coordinate this close to the anchor's axis gives
// factor 1 instead of a huge ratio.
const Real kScaleDivisorLimit = 1e-16;
// Steps at or below this, and NaN steps, turn stepping off in SnapToStep.
const Real kMinimumStep = 1e-5;

Bool IsModelMode(const DragContext& context)
{
  return context.doc && context.doc->GetMode() == Mmodel;
}
Bool IsPointObject(const ObjInfo* record)
{
  return record->object->IsInstanceOf(Opoint);
}

// c / s when s is not tiny and both lie on the same side of 0; else 1, so a drag past the anchor never mirrors.
Real ScaleFactor(Real s, Real c)
{
  // For example, s = 2 and c = 3 give 1.5, while s = 2 and c = -1 cross the anchor and give 1.
  if (std::fabs(s) > kScaleDivisorLimit && ((s >= 0.0) == (c >= 0.0)))
    return c / s;
  return 1.0;
}
} // namespace

Real SnapToStep(Real v, Real step)
{
  if (!(step > kMinimumStep) || !std::isfinite(v))
    return v;
  // r is the remainder with v's sign; adding step for a negative v moves it into [0, step). So
  // with step 0.1, v = 0.27 gives 0.2 and v = -0.25 gives -0.3.
  Real r = v - std::trunc(v / step) * step;
  if (r < 0.0)
    r += step;
  return v - r;
}

GlobOperation* CreateGlobOperation(LONG mode)
{
  GlobOperation* op = nullptr;
  switch (mode)
  {
    case KESTRIX_MODE_SCALE: op = gNew GlobScaleOperation(); break;
    case KESTRIX_MODE_ROTATE: op = gNew GlobRotateOperation(); break;
    case KESTRIX_MODE_SHEAR: op = gNew GlobShearOperation(); break;
    case KESTRIX_MODE_MOVE: op = gNew GlobMoveOperation(); break;
    case KESTRIX_MODE_PIVOT: op = gNew GlobMovePivotOperation(); break;
    default: return nullptr;
  }
  return Retain(op);
}

// ---- base

void GlobOperation::SetFrame(const Matrix& frame)
{
  // Winv must follow every change of W, since WorldMatrix and ExtraDrawing use it.
  W = frame;
  Winv = !frame;
}

Vector GlobOperation::Anchor(const DragContext&, Manipulator* box, const BoxHandle& handle)
{
  return box->PivotPoint(handle);
}

Bool GlobOperation::Handles(Manipulator* box, HandleList& list)
{
  return box->BuildHandles(list, TRUE, TRUE);
}

void GlobOperation::ExtraDrawing(BaseDraw*, Manipulator*) {}

// ---- Scale

OpOperation* GlobScaleOperation::CreateOpOperation(const DragContext& context, ObjInfo* record)
{
  if (IsPointObject(record))
    return CreatePointOperation<ScalePointObject>(record);
  if (IsModelMode(context))
    return CreateScalePrimitive(record);
  return nullptr;
}

void GlobScaleOperation::Apply(const DragContext& context, Manipulator* box, const BoxHandle& handle)
{
  op = Matrix();
  sx = ScaleFactor(start.x, current.x);
  if (handle.kind == HANDLE_FACE)
  {
    // A face handle scales along x only: y stays 1 and there is no secondary axis (-1).
    sy = 1.0;
    dominant = 0;
    secondary = -1;
  }
  else
  {
    sy = ScaleFactor(start.y, current.y);
    // The factor further from 1 in the growing direction leads; ties go to y.
    dominant = ((sx > 1.0 && sy >= sx) || (sx <= 1.0 && (sy > 1.0 || sy <= sx))) ? 1 : 0;
    secondary = 1 - dominant;
  }
  if (Stepping(context.steps.scaleEnabled))
  {
    // Snapping floors the factors, so with step 0.1 a factor of 1.27 becomes 1.2.
    sx = SnapToStep(sx, context.steps.scaleStep);
    sy = SnapToStep(sy, context.steps.scaleStep);
  }
  sz = 1.0;
  op = Matrix(Vector(), Vector(sx, 0, 0), Vector(0, sy, 0), Vector(0, 0, 1));
  ApplyToBox(box);
}

String GlobScaleOperation::OverlayText() const
{
  return StringPrintf("x: %0.2f y: %0.2f", sx, sy);
}

// ---- Rotate

OpOperation* GlobRotateOperation::CreateOpOperation(const DragContext& context, ObjInfo* record)
{
  if (IsModelMode(context))
    return CreateMatrixOperation<OpPrimitiveRotateOperation>(record);
  if (IsPointObject(record))
    return CreatePointOperation<OpPolyRotateOperation>(record);
  return nullptr;
}

void GlobRotateOperation::Apply(const DragContext& context, Manipulator* box, const BoxHandle&)
{
  op = Matrix();
  const Vector& s = start;
  const Vector& c = current;
  Real ls = Len(s), lc = Len(c);
  // A zero-length start or current leaves op as the identity and angle at its previous value.
  if (ls > 0.0 && lc > 0.0)
  {
    Real k = (s * c) / (ls * lc);
    Real n = Len(s % c) / (ls * lc);
    // Rounding can push k just past ±1; the clamp keeps acos from returning NaN.
    angle = k >= 1.0 ? 0.0 : (k <= -1.0 ? pi : std::acos(k));
    // The stored angle is the negated turn: counter-clockwise turns about W.z are negative.
    if (s.y * c.x - s.x * c.y < 0.0)
    {
      angle = -angle;
      n = -n;
    }
    if (Stepping(context.steps.rotateEnabled))
    {
      // SnapToStep floors, so a negative angle moves away from zero: -0.1 with step 0.0873 becomes
      // -0.1745.
      angle = SnapToStep(angle, context.steps.rotateStep);
      // Sine and cosine are recomputed from the snapped angle so the matrix turns by exactly that
      // angle.
      n = std::sin(angle);
      k = std::cos(angle);
    }
    op = Matrix(Vector(), Vector(k, -n, 0), Vector(n, k, 0), Vector(0, 0, 1));
  }
  ApplyToBox(box);
}

void GlobRotateOperation::ExtraDrawing(BaseDraw* view, Manipulator* box)
{
  Real radius = Len(start);
  // The radius is the start point's distance from the anchor; z places the circle at the box
  // origin's depth along W.z.
  Real z = (Winv * box->matrix.off).z;
  view->DrawCircle(Matrix(Vector(0, 0, z), Vector(radius, 0, 0), Vector(0, radius, 0), Vector(0, 0, 1)));
}

String GlobRotateOperation::OverlayText() const
{
  // The angle is shown as an absolute value in degrees, so the sign convention above never
  // appears.
  return StringPrintf("Angle: %0.2f", std::fabs(angle * 180.0 / pi));
}

// ---- Shear

OpOperation* GlobShearOperation::CreateOpOperation(const DragContext&, ObjInfo* record)
{
  return IsPointObject(record) ? CreatePointOperation<OpPolyShearOperation>(record) : nullptr;
}

void GlobShearOperation::Apply(const DragContext& context, Manipulator* box, const BoxHandle&)
{
  op = Matrix();
  // The dragged point is pinned to its start x, so only its y drives the shear.
  current.x = start.x;
  // Start (2, 1) and current y 2 give slope 0.5, and the matrix then maps (2, 1) to (2, 2). A
  // start with x 0 gives slope 0.
  slope = start.x != 0.0 ? (current.y - start.y) / start.x : 0.0;
  if (Stepping(context.steps.shearEnabled))
    slope = SnapToStep(slope, context.steps.shearStep);
  op = Matrix(Vector(), Vector(1, slope, 0), Vector(0, 1, 0), Vector(0, 0, 1));
  ApplyToBox(box);
}

Bool GlobShearOperation::Handles(Manipulator* box, HandleList& list)
{
  return box->BuildHandles(list, FALSE, TRUE);
}

String GlobShearOperation::OverlayText() const
{
  return StringPrintf("Slope: %0.2f", std::fabs(slope));
}

// ---- Move

OpOperation* GlobMoveOperation::CreateOpOperation(const DragContext& context, ObjInfo* record)
{
  if (IsModelMode(context))
    return CreateMatrixOperation<OpPrimitiveMoveOperation>(record);
  if (IsPointObject(record))
    return CreatePointOperation<OpPolyMoveOperation>(record);
  return nullptr;
}

Vector GlobMoveOperation::Anchor(const DragContext&, Manipulator*, const BoxHandle& handle)
{
  // The frame is anchored at the grabbed handle itself rather than at the pivot.
  return handle.position;
}

void GlobMoveOperation::Apply(const DragContext& context, Manipulator* box, const BoxHandle&)
{
  op = Matrix();
  dx = current.x - start.x;
  dy = current.y - start.y;
  // Depth is fixed at 0, so a move stays in W's xy plane; only the pivot drag uses dz, and that
  // unstepped.
  dz = 0.0;
  if (Stepping(context.steps.moveEnabled))
  {
    dx = SnapToStep(dx, context.steps.moveStep);
    dy = SnapToStep(dy, context.steps.moveStep);
  }
  op.off = Vector(dx, dy, 0.0);
  ApplyToBox(box);
}

String GlobMoveOperation::OverlayText() const
{
  return StringPrintf("x: %0.2f y: %0.2f", dx, dy);
}

// ---- Pivot

void GlobMovePivotOperation::Apply(const DragContext& context, Manipulator* box, const BoxHandle&)
{
  dx = current.x - start.x;
  dy = current.y - start.y;
  dz = current.z - start.z;
  if (Stepping(context.steps.moveEnabled))
  {
    dx = SnapToStep(dx, context.steps.moveStep);
    dy = SnapToStep(dy, context.steps.moveStep);
  }
  // The pivot is set in world space from start plus the stepped delta; op and the box are left
  // untouched.
  box->SetPivotFromPoint(W * (start + Vector(dx, dy, dz)));
}

String GlobMovePivotOperation::OverlayText() const
{
  return StringPrintf("x: %0.2f y: %0.2f", dx, dy);
}

// ---- steps

void StepSettings::ReadSteps(const BaseContainer& settings)
{
  moveStep = settings.GetReal(KESTRIX_MOVE_STEP, 1.0);
  scaleStep = settings.GetReal(KESTRIX_SCALE_STEP, 0.1);
  rotateStep = settings.GetReal(KESTRIX_ROTATE_STEP, 5.0);
  shearStep = settings.GetReal(KESTRIX_SHEAR_STEP, 0.1);
}

void StepSettings::Enable(Bool on)
{
  moveEnabled = scaleEnabled = rotateEnabled = shearEnabled = on ? 1 : 0;
}
