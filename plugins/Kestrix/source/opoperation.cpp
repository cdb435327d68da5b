// Per-object operations: points and matrices recomputed from the drag-start state at every step.
#include "opoperation.h"

#include "globoperation.h"
#include "kestrix.h"

namespace
{
// A scaling matrix with f on the diagonal and no offset; conjugated by W, it scales about W's
// origin along W's axes.
Matrix Diagonal(const Vector& f)
{
  return Matrix(Vector(), Vector(f.x, 0, 0), Vector(0, f.y, 0), Vector(0, 0, f.z));
}

// Sets op's global matrix and returns where it is afterwards (where it was when the set failed).
Matrix MoveObject(BaseObject* op, const Matrix& m)
{
  // Callers pass the result to WriteMoved as G1, so the points are written for the matrix the
  // object really has.
  return SetGlobalMatrixKeepChildren(op, m) ? m : op->GetMg();
}

// Shown on the status bar when an object's matrix keeps no axis, so its points cannot follow the drag.
void ReportPointsKept(const BaseObject* op)
{
  StatusSetText(op->GetName() + GeLoadString(KESTRIX_STRING_POINTS_KEPT));
}
} // namespace

Bool SavedPoints::Save(const ObjInfo* record)
{
  // The matrix is saved even when the record has no point object, but Save then fails and no point
  // operation is made.
  globalMatrix = record->globalMatrix;
  const PointObject* point = record->pointObject;
  if (!point)
    return FALSE;
  // Every point is copied, not only the selected ones, so a step can index the saved array by the
  // same point numbers.
  return points.Assign(point->GetPointR(), point->GetPointCount());
}

template <class F>
void SavedPoints::ForEachSelected(ObjInfo* record, F write) const
{
  PointObject* point = record->pointObject;
  const BaseSelect* bs = record->pointSelection;
  if (!point || !bs)
    return;
  Vector* target = point->GetPointW();
  // The selection may name points that are not there (or not saved): they are skipped.
  LONG count = LMin(point->GetPointCount(), points.count);
  LONG first = 0, last = -1;
  // Each selection segment is a run first..last clipped to count; with no writable point array the
  // loop does not run.
  for (LONG seg = 0; target && bs->GetRange(seg, count, &first, &last); ++seg)
    for (LONG i = first; i <= last; ++i)
      target[i] = write(points.data[i]);
}

void SavedPoints::Write(ObjInfo* record, const Matrix& M) const
{
  // Points come from the drag-start copy, so repeated steps replace earlier ones rather than
  // accumulate.
  ForEachSelected(record, [&](const Vector& p) { return M * p; });
}

void SavedPoints::WriteMoved(ObjInfo* record, const Matrix& G1, const Matrix& Mw) const
{
  WorldToLocal toLocal(G1);
  if (toLocal.Invertible())
  {
    // Saved points are local to G0: the world point is G0·p, the moved world point is Mw·G0·p, and
    // the point local to the new matrix is G1⁻¹ of that.
    Write(record, toLocal.Inverse() * Mw * globalMatrix);
    return;
  }
  if (!toLocal.CanHold())
  {
    ReportPointsKept(record->object);
    return;
  }
  const Matrix toWorld = Mw * globalMatrix;
  ForEachSelected(record, [&](const Vector& p) { return toLocal.Keeping(p, toWorld * p); });
}

void OpScaleOperation::Apply(ObjInfo* record, GlobOperation* box, const DragContext& context)
{
  // A box that is not a scale operation leaves the object unchanged.
  GlobScaleOperation* scale = dynamic_cast<GlobScaleOperation*>(box);
  if (scale)
    ScaleApply(record, Vector(scale->sx, scale->sy, scale->sz), scale->W, box, context);
}

void OpPolyMoveOperation::Apply(ObjInfo* record, GlobOperation* box, const DragContext&)
{
  // The object's matrix stays G0, so the points alone carry the whole move.
  saved.WriteMoved(record, saved.globalMatrix, box->WorldMatrix());
}

void OpPolyRotateOperation::Apply(ObjInfo* record, GlobOperation* box, const DragContext&)
{
  saved.WriteMoved(record, saved.globalMatrix, box->WorldMatrix());
}

void OpPolyShearOperation::Apply(ObjInfo* record, GlobOperation* box, const DragContext& context)
{
  const Matrix& G0 = saved.globalMatrix;
  Matrix Mw = box->WorldMatrix();
  Matrix G1 = G0;
  // In model mode only the origin follows Mw; the axes keep G0's, so the points take the shear.
  if (context.mode == Mmodel)
  {
    G1.off = Mw * G0.off;
    G1 = MoveObject(record->object, G1);
  }
  saved.WriteMoved(record, G1, Mw);
}

void ScalePointObject::ScaleApply(ObjInfo* record, const Vector& factors, const Matrix& W, GlobOperation*,
                                  const DragContext& context)
{
  const Matrix& G0 = saved.globalMatrix;
  Matrix Mw = W * Diagonal(factors) * !W;
  Matrix G1 = G0;
  if (context.mode == Mmodel)
  {
    Matrix Q = !W * G0;
    // Only the origin is scaled component-wise in W coordinates, e.g. factors (2,1,1) turn an
    // offset (3,4,5) into (6,4,5); the axes keep their length and the points take the scaling.
    Q.off = Q.off ^ factors;
    G1 = MoveObject(record->object, W * Q);
  }
  saved.WriteMoved(record, G1, Mw);
}

void OpPrimitiveMoveOperation::Apply(ObjInfo* record, GlobOperation* box, const DragContext&)
{
  // Primitive operations move only the matrix, from the drag-start matrix at each step.
  SetGlobalMatrixKeepChildren(record->object, box->WorldMatrix() * savedMatrix);
}

void OpPrimitiveRotateOperation::Apply(ObjInfo* record, GlobOperation* box, const DragContext&)
{
  SetGlobalMatrixKeepChildren(record->object, box->WorldMatrix() * savedMatrix);
}
