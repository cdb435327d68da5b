// The host side of the user interface: running commands as a menu would, and the open dialogs.
#pragma once
#include "api_gedialog.h"

class BaseDocument;

namespace host
{
namespace commands
{
// Runs a registered command on a document as a menu would: only when its state is enabled.
// FALSE for an unknown ID, a disabled command or a failed Execute.
Bool Run(LONG id, BaseDocument* doc);
// Restores a command's layout (dialogs it keeps open); FALSE for an unknown ID.
Bool Restore(LONG id, void* secret);
} // namespace commands
} // namespace host

namespace host
{
// A dialog's gadget table, and the user's actions on it.
struct DialogAccess
{
  // The gadget of that ID, or null.
  static const ui::Gadget* FindGadget(const GeDialog& dlg, LONG id) { return dlg.FindGadget(id); }
  static const std::map<LONG, ui::Gadget>& GetGadgets(const GeDialog& dlg) { return dlg.GetGadgets(); }
  // Sets a gadget as the user would (kept within its range) and runs Command; FALSE for an unknown or disabled
  // gadget.
  static Bool UserSet(GeDialog& dlg, LONG id, const GeData& value) { return dlg.UserSet(id, value); }
  // Presses a button (runs Command); FALSE for an unknown or disabled gadget.
  static Bool UserPress(GeDialog& dlg, LONG id) { return dlg.UserPress(id); }
};

namespace ui
{
// Sends a core message to every open dialog (the host does so after changes to the document).
void SendCoreMessage(LONG id);
// The open dialog of a plug-in ID, or null.
GeDialog* FindOpenDialog(LONG pluginid);
LONG OpenDialogCount();
} // namespace ui
} // namespace host
