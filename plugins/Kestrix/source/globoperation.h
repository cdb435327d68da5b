// Box operations: one per tool mode; each turns the drag point into a matrix in the working frame,
// transforms the box with it and hands the per-object operations the same matrix.
#pragma once
#include "api.h"
#include "dragcontext.h"
#include "manipulator.h"
#include "opoperation.h"
#include "refcounted.h"

// Tool modes.
enum
{
  KESTRIX_MODE_SCALE = 0,
  KESTRIX_MODE_ROTATE = 1,
  KESTRIX_MODE_SHEAR = 2,
  KESTRIX_MODE_MOVE = 3,
  KESTRIX_MODE_PIVOT = 4,
};

class GlobOperation : public RefCounted
{
public:
  Bool snapped = FALSE;
  Matrix W; // working frame: offset = anchor
  Matrix Winv;
  Matrix op;      // the operation in W coordinates
  Vector start;   // dragged point at the drag start, W coordinates, z = 0
  Vector current; // drag point of the current step
  Vector raw;     // unsnapped plane point of the current step
  Vector screen;  // accumulated screen position of the drag point
  Real planeOffset = 0.0;

  virtual OpOperation* CreateOpOperation(const DragContext& context, ObjInfo* record) = 0;
  virtual ~GlobOperation() {}
  virtual Bool SkipDegenerateAxes() const { return FALSE; }
  virtual Bool PlaneFromHandle() const { return TRUE; }
  virtual Vector Anchor(const DragContext& context, Manipulator* box, const BoxHandle& handle);
  virtual void Apply(const DragContext& context, Manipulator* box, const BoxHandle& handle) = 0;
  virtual Bool Handles(Manipulator* box, HandleList& list);
  virtual void ExtraDrawing(BaseDraw* view, Manipulator* box);
  virtual String OverlayText() const { return String(); }

  // Sets the working frame and its inverse.
  void SetFrame(const Matrix& frame);
  // The operation in world space: W × op × W⁻¹.
  Matrix WorldMatrix() const { return W * op * Winv; }

protected:
  // Ends Apply: the box takes the operation in world space.
  void ApplyToBox(Manipulator* box) const { box->ApplyMatrixToBox(WorldMatrix()); }
  // Whether stepping applies to this step (its enable flag set and the step not snapped).
  Bool Stepping(LONG enabled) const { return enabled && !snapped; }
};

class GlobScaleOperation : public GlobOperation
{
public:
  Real sx = 1.0, sy = 1.0, sz = 1.0;
  LONG dominant = 0;
  LONG secondary = 1;

  OpOperation* CreateOpOperation(const DragContext& context, ObjInfo* record) override;
  Bool SkipDegenerateAxes() const override { return TRUE; }
  void Apply(const DragContext& context, Manipulator* box, const BoxHandle& handle) override;
  String OverlayText() const override;
};

class GlobRotateOperation : public GlobOperation
{
public:
  Real angle = 0.0;

  OpOperation* CreateOpOperation(const DragContext& context, ObjInfo* record) override;
  void Apply(const DragContext& context, Manipulator* box, const BoxHandle& handle) override;
  void ExtraDrawing(BaseDraw* view, Manipulator* box) override;
  String OverlayText() const override;
};

class GlobShearOperation : public GlobOperation
{
public:
  Real slope = 0.0;

  OpOperation* CreateOpOperation(const DragContext& context, ObjInfo* record) override;
  void Apply(const DragContext& context, Manipulator* box, const BoxHandle& handle) override;
  Bool Handles(Manipulator* box, HandleList& list) override;
  String OverlayText() const override;
};

class GlobMoveOperation : public GlobOperation
{
public:
  Real dx = 0.0, dy = 0.0, dz = 0.0;

  OpOperation* CreateOpOperation(const DragContext& context, ObjInfo* record) override;
  Bool PlaneFromHandle() const override { return FALSE; }
  Vector Anchor(const DragContext& context, Manipulator* box, const BoxHandle& handle) override;
  void Apply(const DragContext& context, Manipulator* box, const BoxHandle& handle) override;
  String OverlayText() const override;
};

class GlobMovePivotOperation : public GlobOperation
{
public:
  Real dx = 0.0, dy = 0.0, dz = 0.0;

  OpOperation* CreateOpOperation(const DragContext&, ObjInfo*) override { return nullptr; }
  void Apply(const DragContext& context, Manipulator* box, const BoxHandle& handle) override;
  String OverlayText() const override;
};

// A new operation of the mode (0 to 4) with a count of 1, or null for another mode or when memory runs out.
GlobOperation* CreateGlobOperation(LONG mode);

// v stepped down to a multiple of step (floor(v / step) × step); v itself when step is not above 1e-5 or
// v is not finite.
Real SnapToStep(Real v, Real step);
