// The views of a document, the active view, and DrawViews redrawing them at once: the document (evaluated
// first), then the active tool's Draw in its normal and its highlight pass.
#include <new>

#include "api_basedocument.h"
#include "api_basedraw.h"
#include "api_evaluation.h"
#include "api_thread.h"
#include "api_tooldata.h"
#include "host_tools.h"
#include "tools/document_ui.h"

host::ui::DocumentUi* BaseDocument::GetUi()
{
  if (!ui_)
  {
    host::ui::DocumentUi* ui = new (std::nothrow) host::ui::DocumentUi();
    if (!ui)
      return nullptr;
    ui->doc = this;
    ui_.reset(ui);
  }
  return ui_.get();
}

BaseDraw* BaseDocument::GetActiveBaseDraw()
{
  return host::views::GetView(this, host::views::ActiveViewIndex(this));
}

BaseDraw* BaseDocument::GetBaseDraw(LONG num)
{
  return host::views::GetView(this, num);
}

LONG BaseDocument::GetAction()
{
  return host::tools::ActiveToolId(this);
}

namespace host
{
namespace views
{
BaseDraw* GetView(BaseDocument* doc, LONG num)
{
  ui::DocumentUi* ui = doc ? doc->GetUi() : nullptr;
  if (!ui || num < 0 || num >= kMaxViews)
    return nullptr;
  while ((LONG)ui->views.size() <= num)
  {
    BaseDraw* bd = new (std::nothrow) BaseDraw();
    if (!bd)
      return nullptr;
    ui->views.emplace_back(bd);
  }
  return ui->views[(size_t)num].get();
}

LONG ViewCount(BaseDocument* doc)
{
  ui::DocumentUi* ui = doc ? doc->GetUi() : nullptr;
  return ui ? (LONG)ui->views.size() : 0;
}

Bool SetActiveView(BaseDocument* doc, LONG num)
{
  if (!GetView(doc, num))
    return FALSE;
  doc->GetUi()->activeView = num;
  return TRUE;
}

LONG ActiveViewIndex(BaseDocument* doc)
{
  ui::DocumentUi* ui = doc ? doc->GetUi() : nullptr;
  return ui ? ui->activeView : 0;
}

void RedrawView(BaseDocument* doc, BaseDraw* bd)
{
  if (!doc || !bd)
    return;
  bd->ClearDisplayList();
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
