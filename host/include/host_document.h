// The host side of documents: the active document, the count of redraw requests and the freeing of the user
// interface's state.
#pragma once
#include "api_basedocument.h"

namespace host
{
namespace ui
{
// The document frees its UI state through the function that the tools set (they free the active tool first).
void FreeDocumentUi(DocumentUi* ui);
using DocumentUiFreer = void (*)(DocumentUi* ui);
void SetDocumentUiFreer(DocumentUiFreer freer);
} // namespace ui

// The document's own parts that only the host reaches.
struct DocumentAccess
{
  // The undo stack, made on first use.
  static undo::UndoStack* GetUndoStack(BaseDocument* doc) { return doc->GetUndoStack(); }
  // The user-interface state, made on first use (null when memory runs out).
  static ui::DocumentUi* GetUi(BaseDocument* doc) { return doc->GetUi(); }
};

namespace document
{
void SetActiveDocument(BaseDocument* doc);
// Number of EventAdd calls so far.
LONG EventCount();
} // namespace document
} // namespace host
