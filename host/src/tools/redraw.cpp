// Redrawing views as the editor does: the document (evaluated first), then the active tool's Draw in its normal
// and its highlight pass; DrawViews redraws them at once.
#include "api_basedocument.h"
#include "api_basedraw.h"
#include "api_evaluation.h"
#include "api_thread.h"
#include "api_tooldata.h"
#include "host_tools.h"
#include "host_evaluation.h"
#include "host_draw.h"

LONG BaseDocument::GetAction()
{
  return host::tools::ActiveToolId(this);
}

namespace host
{
namespace views
{
void RedrawView(BaseDocument* doc, BaseDraw* bd)
{
  if (!doc || !bd)
    return;
  host::DrawAccess::ClearDisplayList(*bd);
  host::draw::DrawDocument(doc, bd);
  ToolData* tool = tools::ActiveTool(doc);
  BaseContainer* settings = tool ? tools::Settings(doc, tools::ActiveToolId(doc)) : nullptr;
  if (!tool || !settings)
    return;
  BaseDrawHelp bh(bd, doc);
  BaseThread thread;
  for (TOOLDRAWFLAGS flags : {TOOLDRAWFLAGS_0, TOOLDRAWFLAGS_HIGHLIGHT})
  {
    bd->SetDrawPass(flags == TOOLDRAWFLAGS_HIGHLIGHT ? DRAWPASS_HIGHLIGHTS : DRAWPASS_OBJECT);
    bd->SetMatrix_Matrix(nullptr, Matrix());
    tool->Draw(doc, *settings, bd, &bh, &thread, flags);
  }
  bd->SetDrawPass(DRAWPASS_OBJECT);
}
} // namespace views
} // namespace host

Bool DrawViews(LONG flags, BaseDraw* bd)
{
  BaseDocument* doc = GetActiveDocument();
  host::input::Record& record = host::input::Recorded();
  ++record.redraws;
  record.redrawFlags.push_back(flags);
  if (!doc)
    return FALSE;
  // As the editor's redraw: what a tool changed during a drag (a primitive's sizes, a matrix under a
  // deformer) shows rebuilt, not as the last evaluation left it.
  host::Evaluate(doc);
  if (bd || (flags & DRAWFLAGS_ONLY_ACTIVE_VIEW))
  {
    host::views::RedrawView(doc, bd ? bd : doc->GetActiveBaseDraw());
    return TRUE;
  }
  doc->GetActiveBaseDraw();
  for (LONG i = 0; i < host::views::ViewCount(doc); ++i)
    host::views::RedrawView(doc, host::views::GetView(doc, i));
  return TRUE;
}
