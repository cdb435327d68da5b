// Dialogs, headless: a dialog is a table of gadgets (ID, kind, value, range, enabled) built from a dialog
// resource. Tests and the command-line host read and set gadgets and press buttons; the dialog's Command
// runs as a user's change would.
#pragma once
#include <map>
#include <string>
#include "api_basecontainer.h"
#include "api_module.h"

// Dialog types of Open.
enum
{
  DLG_TYPE_MODAL = 10,
  DLG_TYPE_ASYNC = 20, // non-modal
};

// Number formats of real gadgets.
enum
{
  FORMAT_REAL = 717,
  FORMAT_LONG = 718,
  FORMAT_PERCENT = 719,
  FORMAT_DEGREE = 720,
  FORMAT_METER = 721,
};

// Core messages sent to open dialogs.
enum
{
  EVMSG_CHANGE = 604, // something in the document changed
};

namespace host
{
namespace ui
{
// One gadget of an open dialog.
struct Gadget
{
  LONG id = 0;
  std::string type; // as in the dialog resource: real, long, checkbox, combo, button, string
  std::string label;
  GeData value;
  Real min = 0.0, max = 0.0, step = 1.0;
  LONG format = 0;
  Bool ranged = FALSE; // min and max apply
  Bool enabled = TRUE;
};
} // namespace ui
// The host's way to a dialog's gadget table and the user's actions (host_ui.h).
struct DialogAccess;
} // namespace host

class GeDialog
{
public:
  GeDialog();
  virtual ~GeDialog();

  virtual Bool CreateLayout();
  virtual Bool InitValues();
  virtual Bool Command(LONG id, const BaseContainer& msg);
  virtual Bool CoreMessage(LONG id, const BaseContainer& msg);

  // Builds the layout and fills the values at once. An open dialog stays as it is.
  Bool Open(LONG dlgtype, LONG pluginid, LONG xpos = -1, LONG ypos = -1, LONG defaultw = 0, LONG defaulth = 0,
            LONG subid = 0);
  // Reopens a dialog the host kept in its layout, as a non-modal one.
  Bool RestoreLayout(LONG pluginid, LONG subid, void* secret);
  Bool Close();
  Bool IsOpen() const { return open_; }
  LONG GetPluginId() const { return pluginId_; }

  // Adds the gadgets of the calling plug-in's dialog resource; FALSE when it has none of that ID.
  MODULE_LOCAL Bool LoadDialogResource(LONG id, void* lr, LONG flags)
  {
    return LoadDialogResourceFrom(host::plugins::ModuleAnchor(), id, lr, flags);
  }
  // Setting a gadget: FALSE when the dialog has no such gadget. Values are kept within min and max.
  Bool SetReal(LONG id, Real value, Real min = -1e308, Real max = 1e308, Real step = 1.0, LONG format = FORMAT_REAL,
               Real min2 = 0.0, Real max2 = 0.0, Bool quadscale = FALSE, LONG flags = 0);
  Bool SetReal(LONG id, const BaseContainer* bc, LONG bcid, Real min, Real max, Real step, LONG format, Real min2,
               Real max2, Bool quadscale, LONG flags);
  Bool SetLong(LONG id, LONG value, LONG min = MINLONGl, LONG max = MAXLONGl, LONG step = 1, LONG flags = 0);
  Bool SetLong(LONG id, const BaseContainer* bc, LONG bcid, LONG min = MINLONGl, LONG max = MAXLONGl, LONG step = 1,
               LONG flags = 0);
  Bool SetBool(LONG id, Bool value);
  Bool SetBool(LONG id, const BaseContainer* bc, LONG bcid);
  Bool SetString(LONG id, const String& value);

  // Reading a gadget: FALSE (value untouched) when there is no such gadget.
  Bool GetReal(LONG id, Real& value) const;
  Bool GetLong(LONG id, LONG& value) const;
  Bool GetBool(LONG id, Bool& value) const;
  Bool GetString(LONG id, String& value) const;
  // The same into a container under the gadget's ID.
  Bool GetReal(BaseContainer* bc, LONG id) const;
  Bool GetLong(BaseContainer* bc, LONG id) const;
  Bool GetBool(BaseContainer* bc, LONG id) const;

  Bool Enable(LONG id, Bool enabled);

private:
  friend struct host::DialogAccess;
  // LoadDialogResource for the plug-in whose library holds moduleAddress (else the current library scope's).
  Bool LoadDialogResourceFrom(const void* moduleAddress, LONG id, void* lr, LONG flags);
  // The gadget table, and the user's actions.
  const host::ui::Gadget* FindGadget(LONG id) const;
  const std::map<LONG, host::ui::Gadget>& GetGadgets() const { return gadgets_; }
  // Sets a gadget as the user would (kept within its range) and runs Command; FALSE for an unknown or
  // disabled gadget.
  Bool UserSet(LONG id, const GeData& value);
  // Presses a button (runs Command); FALSE for an unknown or disabled gadget.
  Bool UserPress(LONG id);

  GeDialog(const GeDialog&) = delete;
  GeDialog& operator=(const GeDialog&) = delete;
  host::ui::Gadget* Find(LONG id);
  Bool StoreValue(LONG id, const GeData& value, Real min, Real max, Real step, LONG format, Bool ranged);

  std::map<LONG, host::ui::Gadget> gadgets_;
  Bool open_ = FALSE;
  LONG pluginId_ = 0;
};
