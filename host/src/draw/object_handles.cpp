// ObjectData::Draw's default, set as the node hook: the object's handles, drawn big in the handle pass.
#include "api_basedraw.h"
#include "api_handle.h"
#include "host_nodetypes.h"
#include "host_nodes.h"

namespace
{
DRAWRESULT DrawObjectHandles(ObjectData* data, BaseObject* op, DRAWPASS drawpass, BaseDraw* bd, BaseDrawHelp* bh)
{
  if (drawpass != DRAWPASS_HANDLES || !op || !bd)
    return DRAWRESULT_SKIP;
  LONG count = data->GetHandleCount(op);
  if (count <= 0)
    return DRAWRESULT_SKIP;
  bd->SetMatrix_Matrix(op, bh ? bh->GetMg() : op->GetMg());
  for (LONG i = 0; i < count; ++i)
  {
    HandleInfo info;
    data->GetHandle(op, i, info);
    bd->DrawHandle(info.position, DRAWHANDLE_BIG);
  }
  return DRAWRESULT_OK;
}

const bool kDrawsHandles = (host::nodes::SetDefaultHandleDrawer(DrawObjectHandles), true);
} // namespace
