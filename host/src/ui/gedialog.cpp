// Headless dialogs: the gadget table, values kept within their ranges, the user's actions, and the list of
// open dialogs that core messages reach.
#include "api_gedialog.h"

#include <algorithm>
#include <vector>
#include "api_output.h"
#include "host_loader.h"
#include "host_resources.h"
#include "host_output.h"
#include "host_ui.h"

namespace
{
// The function-local static is built on first use and keeps dialogs in the order they opened. It
// does not own them: Close and the destructor take them out.
std::vector<GeDialog*>& OpenDialogs()
{
  static std::vector<GeDialog*> dialogs;
  return dialogs;
}

// Erase-remove drops every occurrence and does nothing when the dialog is absent, so calling Close
// and then the destructor is harmless.
void Forget(GeDialog* dlg)
{
  auto& list = OpenDialogs();
  list.erase(std::remove(list.begin(), list.end(), dlg), list.end());
}

// Groups are descended first. A group with a non-zero ID is also added as a gadget itself. Zero-ID
// entries are skipped. A later gadget with the same ID replaces the earlier one. Types not listed
// below keep the Gadget's default value.
void AddGadgets(const std::vector<host::resources::DialogGadget>& from, std::map<LONG, host::ui::Gadget>& to)
{
  for (const host::resources::DialogGadget& g : from)
  {
    if (g.type == "group")
      AddGadgets(g.gadgets, to);
    if (g.id == 0)
      continue;
    host::ui::Gadget gadget;
    gadget.id = g.id;
    gadget.type = g.type;
    gadget.label = g.label;
    if (g.type == "real")
      gadget.value = GeData(0.0);
    else if (g.type == "long" || g.type == "checkbox")
      gadget.value = GeData((LONG)0);
    else if (g.type == "combo")
      gadget.value = GeData(g.entries.empty() ? (LONG)0 : g.entries.front().first);
    else if (g.type == "string")
      gadget.value = GeData(String());
    to[g.id] = gadget;
  }
}

// Checkbox and combo count as numeric, so UserSet turns their input into a LONG.
bool IsNumeric(const host::ui::Gadget& g)
{
  return g.type == "real" || g.type == "long" || g.type == "checkbox" || g.type == "combo";
}
} // namespace

GeDialog::GeDialog() {}

// Removing the dialog from the list keeps SendCoreMessage and FindOpenDialog from reaching a
// destroyed dialog.
GeDialog::~GeDialog()
{
  Forget(this);
}

Bool GeDialog::CreateLayout()
{
  return TRUE;
}
Bool GeDialog::InitValues()
{
  return TRUE;
}
Bool GeDialog::Command(LONG, const BaseContainer&)
{
  return TRUE;
}
Bool GeDialog::CoreMessage(LONG, const BaseContainer&)
{
  return TRUE;
}

// Opening a dialog that is already open returns TRUE without rebuilding it. The table is cleared
// before CreateLayout so the layout can load gadgets afresh. The dialog is listed first, and if
// CreateLayout or InitValues fails, Close unlists it. The position and size arguments are ignored.
Bool GeDialog::Open(LONG, LONG pluginid, LONG, LONG, LONG, LONG, LONG)
{
  if (open_)
    return TRUE;
  gadgets_.clear();
  pluginId_ = pluginid;
  open_ = TRUE;
  OpenDialogs().push_back(this);
  if (!CreateLayout() || !InitValues())
  {
    Close();
    return FALSE;
  }
  return TRUE;
}

Bool GeDialog::RestoreLayout(LONG pluginid, LONG subid, void*)
{
  return Open(DLG_TYPE_ASYNC, pluginid, -1, -1, 0, 0, subid);
}

// Gadget values survive Close; the table is cleared only by the next Open.
Bool GeDialog::Close()
{
  if (!open_)
    return FALSE;
  open_ = FALSE;
  Forget(this);
  return TRUE;
}

// Gadgets are added to the existing table, so two loads merge and a duplicate ID takes the later
// gadget. An unknown library fails without any console text.
Bool GeDialog::LoadDialogResourceFrom(const void* moduleAddress, LONG id, void*, LONG)
{
  host::plugins::Library* library = host::plugins::CallingLibrary(moduleAddress);
  if (!library)
    return FALSE;
  host::Error error;
  const host::resources::DialogResource* dialog = host::resources::FindDialog(*library, id, &error);
  if (!dialog)
  {
    // The command that opens this dialog only learns that it failed; the console says which file is at fault.
    host::output::Write(host::output::Channel::Console, library->name + ": " + error.Text());
    return FALSE;
  }
  AddGadgets(dialog->gadgets, gadgets_);
  return TRUE;
}

host::ui::Gadget* GeDialog::Find(LONG id)
{
  auto it = gadgets_.find(id);
  return it == gadgets_.end() ? nullptr : &it->second;
}

const host::ui::Gadget* GeDialog::FindGadget(LONG id) const
{
  auto it = gadgets_.find(id);
  return it == gadgets_.end() ? nullptr : &it->second;
}

// Range, step and format are recorded even when unranged, because UserSet reuses them. Only REAL
// and LONG values are clamped. Example: SetLong(id, 15, 0, 10, 1) stores 10, with the LONG clamped
// as a Real and converted back.
Bool GeDialog::StoreValue(LONG id, const GeData& value, Real min, Real max, Real step, LONG format, Bool ranged)
{
  host::ui::Gadget* g = Find(id);
  if (!g)
    return FALSE;
  g->min = min;
  g->max = max;
  g->step = step;
  g->format = format;
  g->ranged = ranged;
  GeData v = value;
  if (ranged && v.GetType() == DA_REAL)
    v = GeData(ClampValue(v.GetReal(), min, max));
  else if (ranged && v.GetType() == DA_LONG)
    v = GeData((LONG)ClampValue((Real)v.GetLong(), min, max));
  g->value = v;
  return TRUE;
}

// The slider range, quadscale and flags arguments are ignored. The value is always clamped to min
// and max.
Bool GeDialog::SetReal(LONG id, Real value, Real min, Real max, Real step, LONG format, Real, Real, Bool, LONG)
{
  return StoreValue(id, GeData(value), min, max, step, format, TRUE);
}

Bool GeDialog::SetReal(LONG id, const BaseContainer* bc, LONG bcid, Real min, Real max, Real step, LONG format,
                       Real min2, Real max2, Bool quadscale, LONG flags)
{
  if (!bc)
    return FALSE;
  return SetReal(id, bc->GetReal(bcid), min, max, step, format, min2, max2, quadscale, flags);
}

// The format is always FORMAT_LONG, whatever the flags say.
Bool GeDialog::SetLong(LONG id, LONG value, LONG min, LONG max, LONG step, LONG)
{
  return StoreValue(id, GeData(value), min, max, step, FORMAT_LONG, TRUE);
}

Bool GeDialog::SetLong(LONG id, const BaseContainer* bc, LONG bcid, LONG min, LONG max, LONG step, LONG flags)
{
  if (!bc)
    return FALSE;
  return SetLong(id, bc->GetLong(bcid), min, max, step, flags);
}

// Stored unranged as a LONG of 0 or 1, so GetLong reads it back as 0 or 1.
Bool GeDialog::SetBool(LONG id, Bool value)
{
  return StoreValue(id, GeData((LONG)(value ? TRUE : FALSE)), 0, 1, 1, 0, FALSE);
}

Bool GeDialog::SetBool(LONG id, const BaseContainer* bc, LONG bcid)
{
  if (!bc)
    return FALSE;
  return SetBool(id, bc->GetBool(bcid));
}

Bool GeDialog::SetString(LONG id, const String& value)
{
  return StoreValue(id, GeData(value), 0, 0, 0, 0, FALSE);
}

// These getters fail only when the gadget ID is unknown. The value is converted by GeData's own
// getter.
Bool GeDialog::GetReal(LONG id, Real& value) const
{
  const host::ui::Gadget* g = FindGadget(id);
  return g ? (value = g->value.GetReal(), TRUE) : FALSE;
}

Bool GeDialog::GetLong(LONG id, LONG& value) const
{
  const host::ui::Gadget* g = FindGadget(id);
  return g ? (value = g->value.GetLong(), TRUE) : FALSE;
}

Bool GeDialog::GetBool(LONG id, Bool& value) const
{
  const host::ui::Gadget* g = FindGadget(id);
  return g ? (value = g->value.GetBool(), TRUE) : FALSE;
}

Bool GeDialog::GetString(LONG id, String& value) const
{
  const host::ui::Gadget* g = FindGadget(id);
  return g ? (value = g->value.GetString(), TRUE) : FALSE;
}

// The value is written into bc under the gadget's own ID.
Bool GeDialog::GetReal(BaseContainer* bc, LONG id) const
{
  const host::ui::Gadget* g = FindGadget(id);
  return bc && g ? (bc->SetReal(id, g->value.GetReal()), TRUE) : FALSE;
}

Bool GeDialog::GetLong(BaseContainer* bc, LONG id) const
{
  const host::ui::Gadget* g = FindGadget(id);
  return bc && g ? (bc->SetLong(id, g->value.GetLong()), TRUE) : FALSE;
}

Bool GeDialog::GetBool(BaseContainer* bc, LONG id) const
{
  const host::ui::Gadget* g = FindGadget(id);
  return bc && g ? (bc->SetBool(id, g->value.GetBool()), TRUE) : FALSE;
}

// A disabled gadget refuses UserSet and UserPress, but the program's Set calls still change it.
Bool GeDialog::Enable(LONG id, Bool enabled)
{
  host::ui::Gadget* g = Find(id);
  if (!g)
    return FALSE;
  g->enabled = enabled ? TRUE : FALSE;
  return TRUE;
}

// This acts as a user edit. It is refused for unknown or disabled gadgets and when the dialog is
// closed. The value is then clamped with the range from the last Set call. Example: after
// SetLong(id, 5, 0, 10, 1), a UserSet of 12 stores 10. The result of Command is returned.
Bool GeDialog::UserSet(LONG id, const GeData& value)
{
  host::ui::Gadget* g = Find(id);
  if (!g || !g->enabled || !open_)
    return FALSE;
  GeData v = value;
  // A gadget keeps its own kind of value, as the user can only type what it shows.
  if (g->type == "real")
    v = GeData(value.GetReal());
  else if (IsNumeric(*g))
    v = GeData(value.GetLong());
  if (!StoreValue(id, v, g->min, g->max, g->step, g->format, g->ranged))
    return FALSE;
  BaseContainer msg(id);
  return Command(id, msg);
}

// Sends Command without changing any value, under the same checks as UserSet.
Bool GeDialog::UserPress(LONG id)
{
  host::ui::Gadget* g = Find(id);
  if (!g || !g->enabled || !open_)
    return FALSE;
  BaseContainer msg(id);
  return Command(id, msg);
}

namespace host
{
namespace ui
{
// The membership test skips a dialog that an earlier handler in this loop closed. A dialog opened
// during the loop does not get this message.
void SendCoreMessage(LONG id)
{
  // A dialog may close while it handles the message, so walk a copy.
  std::vector<GeDialog*> dialogs = OpenDialogs();
  BaseContainer msg(id);
  for (GeDialog* dlg : dialogs)
    if (std::find(OpenDialogs().begin(), OpenDialogs().end(), dlg) != OpenDialogs().end())
      dlg->CoreMessage(id, msg);
}

// Returns the first match in opening order, or null when none is open.
GeDialog* FindOpenDialog(LONG pluginid)
{
  for (GeDialog* dlg : OpenDialogs())
    if (dlg->GetPluginId() == pluginid)
      return dlg;
  return nullptr;
}

LONG OpenDialogCount()
{
  return (LONG)OpenDialogs().size();
}
} // namespace ui
} // namespace host
