// The spline connector: plug-in ID, parameter IDs, the walks that count and collect the child splines and lines,
// and the node class.
#pragma once
#include "api.h"

const LONG ID_PEXWOLD = 1015653;

// The connector's own parameter; the output's spline settings use the host's spline IDs (SPLINEOBJECT_TYPE,
// SPLINEOBJECT_INTERPOLATION, SPLINEOBJECT_CLOSED, SPLINEOBJECT_SUB, SPLINEOBJECT_ANGLE) and 820, which is
// copied unchanged.
enum
{
  OPEXWOLD_MODE = 10000,
  OPEXWOLD_PASSED_ON = 820,
};

// Modes: lines merges the children's line objects into a linear spline; any other value merges the splines.
enum
{
  OPEXWOLD_MODE_SPLINE = 10001,
  OPEXWOLD_MODE_LINES = 10002,
};

const LONG kModeInit = OPEXWOLD_MODE_LINES;
const LONG kModeReadDefault = OPEXWOLD_MODE_LINES; // what GetVirtualObjects reads from a container without it
const LONG kModeEnablingReadDefault = 0;           // what GetDEnabling reads: spline mode
const LONG kTypeInit = SPLINETYPE_BEZIER;
const LONG kInterpolationInit = SPLINEOBJECT_INTERPOLATION_ADAPTIVE;
const Bool kClosedInit = FALSE;
const LONG kSubInit = 8;
const Real kAngleInit = 0.08726646259971647; // 5 degrees

const LONG kPexwoldNameString = 1000;
const LONG kPexwoldDiskLevel = 0;

// A spline's type as its points make it: its SPLINEOBJECT_TYPE when it has more than two points or is Bezier,
// otherwise linear.
LONG EffectiveSplineType(const SplineObject* spline);

// Add the points and segments (at least one per object) of the enabled line objects (lines) or spline objects
// (splines) among node and its descendants.
void CountLineChildren(const BaseObject* node, LONG& segments, LONG& points);
void CountSplineChildren(const BaseObject* node, LONG& segments, LONG& points);

// Write what the count found into out, depth first from node, starting at point index P and segment index S and
// advancing them: each point at parent × the local matrices down to its object, then inverse. out must have the
// counted points and segment records. Splines also give their tangents, turned with their points.
void CollectLineChildren(const BaseObject* node, const Matrix& parent, SplineObject* out, const Matrix& inverse,
                         LONG& P, LONG& S);
void CollectSplineChildren(const BaseObject* node, const Matrix& parent, SplineObject* out, const Matrix& inverse,
                           LONG& P, LONG& S);

class Pexwold : public ObjectData
{
public:
  static NodeData* Alloc();
  Bool Init(GeListNode* node) override;
  Bool Message(GeListNode* node, LONG type, void* data) override;
  Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                    const BaseContainer* itemdesc) override;
  BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override;
};

Bool RegisterPexwold();
