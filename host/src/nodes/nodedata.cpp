// Host defaults of the data classes' virtual operations.
#include "api_nodedata.h"

#include "api_basedraw.h"
#include "host_nodetypes.h"
#include "host_nodes.h"

// InstantiateNodeData treats FALSE here as a failed creation: it calls Free, detaches the data and
// deletes it.
Bool NodeData::Init(GeListNode*)
{
  return TRUE;
}

void NodeData::Free(GeListNode*) {}

Bool NodeData::Read(GeListNode*, HyperFile*, LONG)
{
  return TRUE;
}

Bool NodeData::Write(GeListNode*, HyperFile*)
{
  return TRUE;
}

Bool NodeData::Message(GeListNode*, LONG, void*)
{
  return TRUE;
}

// Nothing of the data is copied, and success is reported.
Bool NodeData::CopyTo(NodeData*, GeListNode*, GeListNode*, COPYFLAGS, AliasTrans*)
{
  return TRUE;
}

Bool NodeData::GetDDescription(GeListNode*, Description*, DESCFLAGS_DESC&)
{
  return TRUE;
}

Bool NodeData::GetDParameter(GeListNode*, const DescID&, GeData&, DESCFLAGS_GET&)
{
  return TRUE;
}

Bool NodeData::SetDParameter(GeListNode*, const DescID&, const GeData&, DESCFLAGS_SET&)
{
  return TRUE;
}

Bool NodeData::GetDEnabling(GeListNode*, const DescID&, const GeData&, DESCFLAGS_ENABLE, const BaseContainer*)
{
  return TRUE;
}

// The handle drawing belongs to the drawing code, which sets it as a hook.
DRAWRESULT ObjectData::Draw(BaseObject* op, DRAWPASS drawpass, BaseDraw* bd, BaseDrawHelp* bh)
{
  // The drawer is the hook set through SetDefaultHandleDrawer; with no hook set, the object's
  // drawing is skipped.
  host::nodes::HandleDrawer drawer = host::nodes::DefaultHandleDrawer();
  return drawer ? drawer(this, op, drawpass, bd, bh) : DRAWRESULT_SKIP;
}

// Returns FALSE, unlike most defaults here, which report TRUE or OK.
Bool ObjectData::AddToExecution(BaseObject*, PriorityList*)
{
  return FALSE;
}

EXECUTIONRESULT ObjectData::Execute(BaseObject*, BaseDocument*, BaseThread*, LONG, EXECUTIONFLAGS)
{
  return EXECUTIONRESULT_OK;
}

Bool ObjectData::ModifyObject(BaseObject*, BaseDocument*, BaseObject*, const Matrix&, const Matrix&, Real, LONG,
                              BaseThread*)
{
  return TRUE;
}

void ObjectData::CheckDirty(BaseObject*, BaseDocument*) {}

// By default, an object generates nothing.
BaseObject* ObjectData::GetVirtualObjects(BaseObject*, HierarchyHelp*)
{
  return nullptr;
}

LONG ObjectData::GetHandleCount(BaseObject*)
{
  return 0;
}

void ObjectData::GetHandle(BaseObject*, LONG, HandleInfo&) {}

void ObjectData::SetHandle(BaseObject*, LONG, Vector, const HandleInfo&) {}

// Writes a zero centre and a zero radius, each only through a pointer that was given.
void ObjectData::GetDimension(BaseObject*, Vector* mp, Vector* rad)
{
  if (mp)
    *mp = Vector();
  if (rad)
    *rad = Vector();
}

Bool TagData::Draw(BaseTag*, BaseObject*, BaseDraw*, BaseDrawHelp*)
{
  return TRUE;
}

// Tags return FALSE here by default, as objects do.
Bool TagData::AddToExecution(BaseTag*, PriorityList*)
{
  return FALSE;
}

EXECUTIONRESULT TagData::Execute(BaseTag*, BaseDocument*, BaseObject*, BaseThread*, LONG, EXECUTIONFLAGS)
{
  return EXECUTIONRESULT_OK;
}
