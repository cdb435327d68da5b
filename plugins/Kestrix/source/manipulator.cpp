// The manipulator box: fitting it to the selection, its handles and pivot, and the selection fingerprint.
#include "manipulator.h"

#include <cmath>
#include "changefingerprint.h"
#include "dragcontext.h"

namespace
{
// The fingerprint counts matrix and data changes, and selection changes, which this host counts apart.
const LONG kFingerprintDirtyFlags = DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA | DIRTYFLAGS_SELECT;
// An axis is degenerate when its half size is at most this fraction of the largest: half sizes (2,
// 1e-7, 0) give ratios (1, 5e-8, 0), so only x keeps handles.
const Real kDegenerateRatio = 1e-6;

// The first point overwrites both bounds, so the caller's starting minimum and maximum are never
// compared.
void Merge(const Vector& p, Bool* found, Vector* minimum, Vector* maximum)
{
  if (!*found)
  {
    *minimum = *maximum = p;
    *found = TRUE;
    return;
  }
  *minimum = Vector(FMin(minimum->x, p.x), FMin(minimum->y, p.y), FMin(minimum->z, p.z));
  *maximum = Vector(FMax(maximum->x, p.x), FMax(maximum->y, p.y), FMax(maximum->z, p.z));
}

// Merge of count points through T, as one Merge per point gives, with the bounds kept in locals.
void MergeTransformed(const Matrix& T, const Vector* points, LONG count, Bool* found, Vector* minimum, Vector* maximum)
{
  if (count <= 0)
    return;
  LONG i = 0;
  if (!*found)
    Merge(T * points[i++], found, minimum, maximum);
  Vector lo = *minimum, hi = *maximum;
  for (; i < count; ++i)
  {
    Vector p = T * points[i];
    lo = Vector(FMin(lo.x, p.x), FMin(lo.y, p.y), FMin(lo.z, p.z));
    hi = Vector(FMax(hi.x, p.x), FMax(hi.y, p.y), FMax(hi.z, p.z));
  }
  *minimum = lo;
  *maximum = hi;
}

// Which axes are too short against the longest to carry handles.
void DegenerateAxes(const Vector& halfSize, Bool degenerate[3])
{
  Real largest = VectorMax(halfSize);
  // With all half sizes 0 nothing is divided and every axis comes out degenerate; the negated test
  // below also counts NaN ratios as degenerate.
  Vector r = largest > 0.0 ? halfSize / largest : halfSize;
  for (int i = 0; i < 3; ++i)
    degenerate[i] = !(r[i] > kDegenerateRatio);
}

// Corner offsets over the axes from axis on: the list for the later axes, each entry with -1 then +1 here.
Bool AppendCorners(const Bool degenerate[3], int axis, LONG offsets[3], HandleList& list)
{
  if (axis == 3)
  {
    BoxHandle h;
    h.kind = HANDLE_CORNER;
    for (int i = 0; i < 3; ++i)
      h.offsets[i] = offsets[i];
    return list.Append(h) >= 0;
  }
  HandleList later;
  LONG none[3] = {0, 0, 0};
  if (!AppendCorners(degenerate, axis + 1, none, later))
    return FALSE;
  // Each later entry yields -1 then +1 on this axis, or one 0 entry when degenerate: a full box
  // gets eight corners with x varying fastest, a z-flat one four at z 0, a fully degenerate one a
  // single centre handle.
  for (LONG i = 0; i < later.count; ++i)
  {
    const LONG signs[2] = {-1, 1};
    for (int s = 0; s < (degenerate[axis] ? 1 : 2); ++s)
    {
      BoxHandle h = later.data[i];
      h.offsets[axis] = degenerate[axis] ? 0 : signs[s];
      if (list.Append(h) < 0)
        return FALSE;
    }
  }
  return TRUE;
}
} // namespace

Manipulator* Manipulator::Alloc()
{
  return new (kManipulatorTagLine, kManipulatorTagFile) Manipulator();
}

Manipulator* Manipulator::Copy() const
{
  Manipulator* copy = Alloc();
  if (copy)
    copy->AssignFrom(*this);
  return copy;
}

// The reference count is left alone, so HandleDrag can reset a retained box from its saved copy at
// every step.
void Manipulator::AssignFrom(const Manipulator& src)
{
  valid = src.valid;
  matrix = src.matrix;
  halfSize = src.halfSize;
  pivot = src.pivot;
  pivotState = src.pivotState;
}

Matrix Manipulator::ScaledMatrix() const
{
  return Matrix(matrix.off, matrix.v1 * halfSize.x, matrix.v2 * halfSize.y, matrix.v3 * halfSize.z);
}

Bool Manipulator::FitBox(BaseDocument* doc, BaseDraw* view, BaseContainer* settings, ObjInfoList& list, Bool resetFrame)
{
  Matrix frame = matrix;
  // Only a reset picks a new frame, the first record's matrix under auto-align or else the world;
  // otherwise the current box matrix, offset included, stays.
  if (resetFrame)
  {
    Bool align = settings ? settings->GetBool(KESTRIX_AUTO_ALIGN_BOX, FALSE) : FALSE;
    frame = align && list.GetCount() > 0 ? list[0]->globalMatrix : Matrix();
  }
  // A frame that lost axes fits the points along the axes it keeps; one that keeps none gives way to the world.
  if (!WorldToLocal(frame).CanHold())
    frame = Matrix();
  const Matrix B = WorldToLocal(frame).Inverse();
  Vector minimum, maximum;
  Bool merged = FALSE;
  for (LONG i = 0; i < list.GetCount(); ++i)
  {
    ObjInfo* record = list[i];
    if (!PrepareObjInfo(record, doc, view, settings))
      continue;
    Vector lo, hi;
    // A record without any point found leaves the box alone.
    if (!FitObjectBounds(record, B * record->globalMatrix, &lo, &hi))
      continue;
    Merge(lo, &merged, &minimum, &maximum);
    Merge(hi, &merged, &minimum, &maximum);
  }
  Vector centre;
  if (merged)
  {
    // Bounds (-1,0,2) to (3,4,2) give centre (1,2,2) and half size (2,2,0), a box flat along z.
    centre = (minimum + maximum) * 0.5;
    halfSize = maximum - centre;
  }
  else
  {
    halfSize = Vector();
  }
  // With no record merged the box turns invalid with zero half sizes, so BuildHandles gives no
  // handles.
  valid = merged;
  matrix = frame;
  matrix.off = frame * centre;
  return valid;
}

Bool FitObjectBounds(const ObjInfo* record, const Matrix& T, Vector* minimum, Vector* maximum)
{
  *minimum = Vector(1e308);
  *maximum = Vector(-1e308);
  Bool found = FALSE;
  const BaseObject* op = record->object;
  if (op->IsInstanceOf(Opoint))
  {
    const PointObject* point = static_cast<const PointObject*>(op);
    // The record's point array is preferred to the object's; each selected range first..last is
    // merged, and with no array or no selection nothing is found.
    const Vector* points = record->points ? record->points : point->GetPointR();
    LONG count = point->GetPointCount();
    const BaseSelect* bs = record->pointSelection;
    LONG first = 0, last = -1;
    for (LONG seg = 0; points && bs && bs->GetRange(seg, count, &first, &last); ++seg)
      MergeTransformed(T, points + first, last - first + 1, &found, minimum, maximum);
    return found;
  }
  // Bits 0, 1 and 2 of i pick the signs of x, y and z, so i = 5 gives corner mp + (rad.x, -rad.y,
  // rad.z); this path always finds points.
  Vector mp = op->GetMp(), rad = op->GetRad();
  for (int i = 0; i < 8; ++i)
  {
    Vector corner = mp + Vector(i & 1 ? rad.x : -rad.x, i & 2 ? rad.y : -rad.y, i & 4 ? rad.z : -rad.z);
    Merge(T * corner, &found, minimum, maximum);
  }
  return found;
}

// Record order and document mode are hashed too, so reordering the records or changing mode makes
// RefreshToolState refit.
ULONG SelectionHash(BaseDocument* doc, const ObjInfoList& list)
{
  ULONG crc = Crc32UpdateMarker(kFingerprintStart, doc);
  crc = Crc32UpdateLong(crc, (ULONG)(doc ? doc->GetMode() : 0));
  for (LONG i = 0; i < list.GetCount(); ++i)
    crc = Crc32UpdateNode(crc, list[i]->object, kFingerprintDirtyFlags);
  return crc;
}

Bool Manipulator::BuildHandles(HandleList& list, Bool corners, Bool faces) const
{
  list.Clear();
  Bool degenerate[3];
  DegenerateAxes(halfSize, degenerate);
  if (!valid)
    return TRUE;
  LONG none[3] = {0, 0, 0};
  if (corners && !AppendCorners(degenerate, 0, none, list))
    return FALSE;
  // Faces come two per non-degenerate axis, -1 then +1, after the corners: a full box gets 8
  // corners and 6 faces, a z-flat one 4 and 4.
  if (faces)
    for (int axis = 0; axis < 3; ++axis)
    {
      if (degenerate[axis])
        continue;
      for (LONG sign : {-1, 1})
      {
        BoxHandle h;
        h.kind = HANDLE_FACE;
        h.offsets[axis] = sign;
        if (list.Append(h) < 0)
          return FALSE;
      }
    }
  for (LONG i = 0; i < list.count; ++i)
  {
    BoxHandle& h = list.data[i];
    h.position = BoxPoint(Vector((Real)h.offsets[0], (Real)h.offsets[1], (Real)h.offsets[2]));
  }
  return TRUE;
}

Vector Manipulator::PivotPoint(const BoxHandle& handle)
{
  // The default pivot mirrors the handle: corner (1,-1,1) pivots on (-1,1,-1), the +x face on the
  // -x face centre; a custom pivot stays put.
  if (pivotState != PIVOT_CUSTOM)
    pivot = Vector(-(Real)handle.offsets[0], -(Real)handle.offsets[1], -(Real)handle.offsets[2]);
  return BoxPoint(pivot);
}

void Manipulator::SetPivotFromPoint(const Vector& p)
{
  // A flat or empty box solves along the axes that have a length; the others stay at 0.
  pivot = WorldToLocal(ScaledMatrix()) * p;
  pivotState = PIVOT_CUSTOM;
}

void Manipulator::ApplyMatrixToBox(const Matrix& M)
{
  Matrix before = matrix;
  matrix = M * matrix;
  Vector* axes[3] = {&matrix.v1, &matrix.v2, &matrix.v3};
  const Vector* old[3] = {&before.v1, &before.v2, &before.v3};
  // Lengths after M move into the half sizes and the axes return to unit length, so doubling a
  // unit axis doubles its half size; an axis collapsed to 0 keeps its old direction with half size
  // 0.
  for (int i = 0; i < 3; ++i)
  {
    Real length = Len(*axes[i]);
    halfSize[i] *= length;
    if (length > 0.0)
      *axes[i] = *axes[i] / length;
    else
      *axes[i] = *old[i];
  }
}

Bool RefreshToolState(ToolBoxState& state, BaseDocument* doc, BaseDraw* view, BaseContainer* settings,
                      ObjInfoList* list)
{
  if (state.busy)
    return TRUE;
  ObjInfoList built;
  ObjInfoList* records = list;
  if (!records)
  {
    if (!BuildObjectList(doc, view, settings, built, TRUE))
      return FALSE;
    records = &built;
  }
  ULONG fingerprint = SelectionHash(doc, *records);
  if (!state.box)
  {
    state.box = Retain(Manipulator::Alloc());
    if (!state.box)
      return FALSE;
    if (records->GetCount() > 0)
      state.box->FitBox(doc, view, settings, *records, TRUE);
  }
  // The starting fingerprint 0xFFFFFFFF forces a refit on the first call unless the hash equals
  // it; an emptied selection refits to an invalid box.
  if (fingerprint != state.lastFingerprint)
  {
    state.box->FitBox(doc, view, settings, *records, TRUE);
    state.lastFingerprint = fingerprint;
  }
  return TRUE;
}
