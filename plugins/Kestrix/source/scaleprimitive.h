// Scaling a parametric object through its size parameters: the origin moves as the scaling dictates and the
// sizes are solved so that the object's box, seen in the working frame, gets the scaled extent.
#pragma once
#include "api.h"
#include "opoperation.h"
#include "paramwrapper.h"

struct PrimitiveSolverState
{
  Matrix A; // component-wise absolute values of N's axes
  Matrix N; // the object's matrix in W coordinates at the first step, offset cleared
  Matrix D; // axis i = derivative of the half size by value i
  Real p0[3] = {0.0, 0.0, 0.0};
  Vector t; // target half extents along W's axes
  LONG dominant = 0;
  LONG secondary = 1;
  BaseObject* object = nullptr;
  ParamWrapper* wrapper = nullptr;
  LONG count = 0;

  PrimitiveSolverState() : D(ZeroMatrix()) {}
  ~PrimitiveSolverState() { Release(wrapper); }
  PrimitiveSolverState(const PrimitiveSolverState&) = delete;
  PrimitiveSolverState& operator=(const PrimitiveSolverState&) = delete;
};

void InitPrimitiveSolver(PrimitiveSolverState& state, BaseObject* op, const Matrix& frame, LONG dominant,
                         LONG secondary);
// Updates values so that the object's extent along W axis k reaches t[k] while the extreme corner keeps its
// other two coordinates.
void SolvePrimitiveParameters(const PrimitiveSolverState& state, LONG k, Real values[3]);

class ScalePrimitive : public OpScaleOperation
{
public:
  LONG firstStepDone = 0;
  Vector startHalfSize;
  PrimitiveSolverState solver;
  Matrix savedMatrix;
  BaseContainer savedContainer;

  void ScaleApply(ObjInfo* record, const Vector& factors, const Matrix& W, GlobOperation* box,
                  const DragContext& context) override;
};

// The operation for the record's object, or null when memory runs out.
ScalePrimitive* CreateScalePrimitive(const ObjInfo* record);
