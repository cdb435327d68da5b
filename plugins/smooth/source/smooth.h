// The smoothing deformer: weights the points of its parent polygon object by the restriction map, its own
// falloff and the falloffs of linked objects, and smooths them by implicit Laplacian diffusion.
#pragma once
#include "api.h"
#include "mycontainersarray.h"

const LONG ID_SMOOTH_DEFORMER = 1021149;
const LONG ID_SMOOTH_COMMAND = 1016317;

// Parameters, shared by the deformer's container and the command's settings.
enum
{
  SMOOTH_STRENGTH = 1000,
  SMOOTH_ITERATIONS = 2000,
  SMOOTH_SCHEME = 3000,
  SMOOTH_KEEPBORDER = 4000,
  SMOOTH_SQUARED = 6000,
  SMOOTH_FALLOFF_LINKS = 5002,
};

// Weight schemes (values of SMOOTH_SCHEME).
enum
{
  SMOOTH_SCHEME_UNIFORM = 3001,
  SMOOTH_SCHEME_INVERSE_LENGTH = 3002,
  SMOOTH_SCHEME_COTANGENT_AREA = 3003,
  SMOOTH_SCHEME_AREA_OVER_LENGTH = 3004,
  SMOOTH_SCHEME_COTANGENT_SUM = 3005,
};

// What the deformer's Init and the dialog write for a missing setting, and what a read of a container
// without the entry gives (the deformer's evaluation, the apply action). They differ for strength and scheme.
const Real kSmoothStrengthInit = 100.0;
const Real kSmoothStrengthReadDefault = 10.0;
const LONG kSmoothIterationsDefault = 1;
const LONG kSmoothSchemeInit = SMOOTH_SCHEME_INVERSE_LENGTH;
const LONG kSmoothSchemeReadDefault = SMOOTH_SCHEME_UNIFORM;
const Bool kSmoothKeepBorderDefault = TRUE;
const Bool kSmoothSquaredDefault = FALSE;

// The settings that the deformer and the apply action read, with the read defaults for missing entries.
struct SmoothSettings
{
  Real strength;
  LONG iterations;
  LONG scheme;
  Bool keepBorder;
  Bool squared; // read as an integer
};
SmoothSettings ReadSmoothSettings(const BaseContainer& bc);

// Falloff objects beyond this many list entries do not weight the points.
const LONG kMaxLinkedFalloffs = 1024;
// The deformer's place among the scene's executions.
const LONG kSmoothExecutionPriority = 4000;

class SmoothDeformer : public ObjectData
{
public:
  static NodeData* Alloc();
  SmoothDeformer();
  ~SmoothDeformer() override;

  Bool Init(GeListNode* node) override;
  Bool Message(GeListNode* node, LONG type, void* data) override;
  Bool CopyTo(NodeData* dest, GeListNode* snode, GeListNode* dnode, COPYFLAGS flags, AliasTrans* trn) override;
  Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
  DRAWRESULT Draw(BaseObject* op, DRAWPASS drawpass, BaseDraw* bd, BaseDrawHelp* bh) override;
  Bool AddToExecution(BaseObject* op, PriorityList* list) override;
  EXECUTIONRESULT Execute(BaseObject* op, BaseDocument* doc, BaseThread* bt, LONG priority,
                          EXECUTIONFLAGS flags) override;
  Bool ModifyObject(BaseObject* mod, BaseDocument* doc, BaseObject* op, const Matrix& op_mg, const Matrix& mod_mg,
                    Real lod, LONG flags, BaseThread* thread) override;
  void CheckDirty(BaseObject* op, BaseDocument* doc) override;
  LONG GetHandleCount(BaseObject* op) override;
  void GetHandle(BaseObject* op, LONG i, HandleInfo& info) override;
  void SetHandle(BaseObject* op, LONG i, Vector p, const HandleInfo& info) override;

  HostFalloff* GetFalloff() const { return falloff_; }

private:
  // Own falloff weighting; FALSE when the weights cannot be made.
  Bool ApplyOwnFalloff(BaseObject* mod, BaseDocument* doc, PolygonObject* op, const Matrix& op_mg,
                       ContainerArray<SReal>& weights);

  HostFalloff* falloff_;
  LONG lastDirtySum_;
};

// Multiplies the weights by the sum of the linked objects' falloffs (entries of list 5002); weights made
// here start at 1. TRUE without change for an empty list; FALSE when the weights cannot be made.
Bool ApplyLinkedFalloffs(BaseObject* mod, BaseDocument* doc, PointObject* op, const Matrix& op_mg,
                         ContainerArray<SReal>& weights);

// The buffer leaves the array (for a record that takes it over).
SReal* DetachWeights(ContainerArray<SReal>& weights);

Bool RegisterSmoothDeformer();
