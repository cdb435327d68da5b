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
namespace ui
{
// Sends a core message to every open dialog (the host does so after changes to the document).
void SendCoreMessage(LONG id);
// The open dialog of a plug-in ID, or null.
GeDialog* FindOpenDialog(LONG pluginid);
LONG OpenDialogCount();
} // namespace ui
} // namespace host
