// The spline connector generator: merges the splines (or their line objects) among its children, at any depth,
// into one spline in its own space, with the spline settings of its own parameters.
#include "pexwold.h"

namespace
{
const LONG kSplineSettings[] = {SPLINEOBJECT_TYPE, SPLINEOBJECT_INTERPOLATION, SPLINEOBJECT_CLOSED, SPLINEOBJECT_SUB,
                                SPLINEOBJECT_ANGLE};

// An entry the connector holds is passed on; one it lacks leaves the output's own.
void PassOn(const BaseContainer& from, BaseContainer& to, LONG id)
{
  if (const GeData* value = from.GetDataPointer(id))
    to.SetData(id, *value);
}

// The output's spline settings: the connector's own, but linear without intermediate points in lines mode (the
// line objects already hold every point).
void CopySettings(const BaseContainer& from, BaseContainer& to, bool lines)
{
  if (lines)
  {
    to.SetLong(SPLINEOBJECT_INTERPOLATION, SPLINEOBJECT_INTERPOLATION_NONE);
    to.SetLong(SPLINEOBJECT_TYPE, SPLINETYPE_LINEAR);
    PassOn(from, to, SPLINEOBJECT_CLOSED);
    PassOn(from, to, SPLINEOBJECT_SUB);
    PassOn(from, to, SPLINEOBJECT_ANGLE);
    PassOn(from, to, OPEXWOLD_PASSED_ON);
    return;
  }
  PassOn(from, to, OPEXWOLD_PASSED_ON);
  for (LONG id : kSplineSettings)
    PassOn(from, to, id);
}

// The merged spline of the clone's splines or lines; null when memory runs out.
SplineObject* BuildConnected(const BaseObject* clone, const BaseContainer& settings, bool lines)
{
  LONG segments = 0, points = 0;
  if (lines)
    CountLineChildren(clone, segments, points);
  else
    CountSplineChildren(clone, segments, points);
  SplineObject* out = SplineObject::Alloc(points, SPLINETYPE_BEZIER);
  if (!out || !out->MakeVariableTag(Tsegment, segments))
  {
    BaseObject* failed = out;
    BaseObject::Free(failed);
    return nullptr;
  }
  CopySettings(settings, *out->GetDataInstance(), lines);
  Matrix inverse = !out->GetMg();
  LONG P = 0, S = 0;
  if (lines)
    CollectLineChildren(clone, clone->GetMg(), out, inverse, P, S);
  else
    CollectSplineChildren(clone, clone->GetMg(), out, inverse, P, S);
  out->Message(MSG_UPDATE);
  return out;
}
} // namespace

NodeData* Pexwold::Alloc()
{
  return gNew Pexwold;
}

Bool Pexwold::Init(GeListNode* node)
{
  BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  bc->SetLong(SPLINEOBJECT_TYPE, kTypeInit);
  bc->SetLong(SPLINEOBJECT_INTERPOLATION, kInterpolationInit);
  bc->SetBool(SPLINEOBJECT_CLOSED, kClosedInit);
  bc->SetReal(SPLINEOBJECT_ANGLE, kAngleInit);
  bc->SetLong(SPLINEOBJECT_SUB, kSubInit);
  bc->SetLong(OPEXWOLD_MODE, kModeInit);
  return TRUE;
}

Bool Pexwold::Message(GeListNode* node, LONG type, void*)
{
  if (type == MSG_MENUPREPARE)
    static_cast<BaseObject*>(node)->SetDeformMode(TRUE);
  return TRUE;
}

// In lines mode only the mode and the closed flag apply; the number and the angle only for the intermediate-point
// modes that use them.
Bool Pexwold::GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                           const BaseContainer* itemdesc)
{
  Bool r = ObjectData::GetDEnabling(node, id, t_data, flags, itemdesc);
  const BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  LONG which = id[0].id;
  if (which == OPEXWOLD_MODE)
    return r;
  if (which != SPLINEOBJECT_CLOSED && bc->GetLong(OPEXWOLD_MODE, kModeEnablingReadDefault) == OPEXWOLD_MODE_LINES)
    return FALSE;
  LONG interpolation = bc->GetLong(SPLINEOBJECT_INTERPOLATION);
  switch (which)
  {
    case SPLINEOBJECT_SUB:
      return r && (interpolation == SPLINEOBJECT_INTERPOLATION_NATURAL ||
                   interpolation == SPLINEOBJECT_INTERPOLATION_UNIFORM);
    case SPLINEOBJECT_ANGLE:
      return r && bc->GetLong(SPLINEOBJECT_TYPE) != SPLINETYPE_LINEAR &&
             interpolation == SPLINEOBJECT_INTERPOLATION_ADAPTIVE;
    default: return r;
  }
}

BaseObject* Pexwold::GetVirtualObjects(BaseObject* op, HierarchyHelp* hh)
{
  if (!op->GetDown())
    return SplineObject::Alloc(0, SPLINETYPE_BEZIER);
  const BaseContainer& bc = *op->GetDataInstance();
  bool lines = bc.GetLong(OPEXWOLD_MODE, kModeReadDefault) == OPEXWOLD_MODE_LINES;
  Bool changed = FALSE;
  BaseObject* clone = op->GetAndCheckHierarchyClone(
    hh, op->GetDown(), lines ? HIERARCHYCLONEFLAGS_ASLINE : HIERARCHYCLONEFLAGS_ASSPLINE, &changed, nullptr, TRUE);
  if (!changed || !clone)
    return clone;
  SplineObject* out = BuildConnected(clone, bc, lines);
  BaseObject::Free(clone);
  // Named like the connector, as the host names the objects that stand for a generator.
  if (out)
    out->SetName(op->GetName());
  return out;
}

Bool RegisterPexwold()
{
  String name = GeLoadString(kPexwoldNameString);
  if (!name.Content())
    return TRUE;
  return RegisterObjectPlugin(ID_PEXWOLD, name, OBJECT_GENERATOR | OBJECT_INPUT, &Pexwold::Alloc, String("Opexwold"),
                              String("icon.tif"), kPexwoldDiskLevel);
}
