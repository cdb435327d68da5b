// The views of a document and the active view, kept in the document's user-interface state.
#include <new>

#include "api_basedocument.h"
#include "api_basedraw.h"
#include "api_evaluation.h"
#include "api_thread.h"
#include "api_tooldata.h"
#include "host_tools.h"
#include "tools/document_ui.h"
#include "host_evaluation.h"
#include "host_draw.h"
#include "host_document.h"

host::ui::DocumentUi* BaseDocument::GetUi()
{
  // The UI is created on first use; if allocation fails, nullptr is returned and the next call
  // tries again.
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

namespace host
{
namespace views
{
// The list grows up to num with default views. Asking for view 3 of a document with none creates
// views 0..3. If an allocation fails, the views made so far stay in the list.
BaseDraw* GetView(BaseDocument* doc, LONG num)
{
  ui::DocumentUi* ui = doc ? host::DocumentAccess::GetUi(doc) : nullptr;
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
  ui::DocumentUi* ui = doc ? host::DocumentAccess::GetUi(doc) : nullptr;
  return ui ? (LONG)ui->views.size() : 0;
}

Bool SetActiveView(BaseDocument* doc, LONG num)
{
  // GetView can create the view, so activating a view may grow the list. An index out of range
  // leaves activeView unchanged.
  if (!GetView(doc, num))
    return FALSE;
  host::DocumentAccess::GetUi(doc)->activeView = num;
  return TRUE;
}

LONG ActiveViewIndex(BaseDocument* doc)
{
  ui::DocumentUi* ui = doc ? host::DocumentAccess::GetUi(doc) : nullptr;
  // Without a UI the active index reads as 0.
  return ui ? ui->activeView : 0;
}
} // namespace views
} // namespace host
