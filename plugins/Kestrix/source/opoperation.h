// Per-object operations of a drag: they apply the box operation's matrix to an object's points or matrix,
// always from the state saved when the drag started.
#pragma once
#include "api.h"
#include "dragcontext.h"
#include "dynamicArray.h"
#include "objinfo.h"

class GlobOperation;

class OpOperation : public HostAllocated
{
public:
  virtual void Apply(ObjInfo* record, GlobOperation* box, const DragContext& context) = 0;
  virtual ~OpOperation() {}
};

// Operations driven by the scale factors of a GlobScaleOperation.
class OpScaleOperation : public OpOperation
{
public:
  void Apply(ObjInfo* record, GlobOperation* box, const DragContext& context) override;
  virtual void ScaleApply(ObjInfo* record, const Vector& factors, const Matrix& W, GlobOperation* box,
                          const DragContext& context) = 0;
};

// The object's whole point array and its global matrix at the drag start.
struct SavedPoints
{
  DynamicArray<Vector> points;
  Matrix globalMatrix;

  // FALSE when the copy cannot be made.
  Bool Save(const ObjInfo* record);
  // Writes M × saved point for every selected point of the record.
  void Write(ObjInfo* record, const Matrix& M) const;
  // Writes every selected point moved in world space by Mw into the space of G1, the object's matrix after the
  // step: !G1 × Mw × G0 when G1 has an inverse. Otherwise a point keeps its coordinates along G1's collapsed axes,
  // and when G1 keeps no axis the points stay and the status bar says so.
  void WriteMoved(ObjInfo* record, const Matrix& G1, const Matrix& Mw) const;

private:
  template <class F>
  void ForEachSelected(ObjInfo* record, F write) const;
};

class OpPolyMoveOperation : public OpOperation
{
public:
  SavedPoints saved;
  void Apply(ObjInfo* record, GlobOperation* box, const DragContext& context) override;
};

class OpPolyRotateOperation : public OpOperation
{
public:
  SavedPoints saved;
  void Apply(ObjInfo* record, GlobOperation* box, const DragContext& context) override;
};

class OpPolyShearOperation : public OpOperation
{
public:
  SavedPoints saved;
  void Apply(ObjInfo* record, GlobOperation* box, const DragContext& context) override;
};

class ScalePointObject : public OpScaleOperation
{
public:
  SavedPoints saved;
  void ScaleApply(ObjInfo* record, const Vector& factors, const Matrix& W, GlobOperation* box,
                  const DragContext& context) override;
};

class OpPrimitiveMoveOperation : public OpOperation
{
public:
  Matrix savedMatrix;
  void Apply(ObjInfo* record, GlobOperation* box, const DragContext& context) override;
};

class OpPrimitiveRotateOperation : public OpOperation
{
public:
  Matrix savedMatrix;
  void Apply(ObjInfo* record, GlobOperation* box, const DragContext& context) override;
};

// A point operation of class T with the record's points saved, or null when memory runs out.
template <class T>
T* CreatePointOperation(const ObjInfo* record)
{
  T* op = gNew T();
  if (op && !op->saved.Save(record))
  {
    delete op;
    return nullptr;
  }
  return op;
}

// A matrix operation of class T with the record's global matrix saved, or null when memory runs out.
template <class T>
T* CreateMatrixOperation(const ObjInfo* record)
{
  T* op = gNew T();
  if (op)
    op->savedMatrix = record->globalMatrix;
  return op;
}
