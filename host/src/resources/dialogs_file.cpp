// Dialog resource files: res/dialogs/*.json, each one dialog with its gadgets.
#include <algorithm>

#include "files/json_file.h"
#include "host_loader.h"
#include "resources/library_resources.h"

namespace host
{
namespace resources
{
namespace
{
using host::files::FormatError;
using host::files::Place;

// The accepted gadget types; a type string must match one exactly, case included.
const std::vector<std::string> kGadgetTypes = {"group", "text",   "real",   "long",     "checkbox",
                                               "combo", "button", "string", "separator"};

// Gadgets that need an "id"; group, text and separator may leave it out.
bool Addressed(const std::string& type)
{
  return type != "group" && type != "text" && type != "separator";
}

// Recursive. ids is shared across the whole dialog, nested groups included, so gadget IDs must be
// unique across the entire dialog.
DialogGadget ReadGadget(const nlohmann::json& value, const std::string& place, std::vector<LONG>& ids)
{
  CheckKeys(value, place, {"id", "type", "label", "columns", "entries", "gadgets"});
  DialogGadget gadget;
  if (!value.contains("type"))
    throw FormatError{place, "a gadget needs a \"type\""};
  gadget.type = ReadText(value["type"], Place(place, "type"));
  if (std::find(kGadgetTypes.begin(), kGadgetTypes.end(), gadget.type) == kGadgetTypes.end())
    throw FormatError{Place(place, "type"), "unknown gadget type \"" + gadget.type + "\""};
  if (value.contains("id"))
    gadget.id = ReadId(value["id"], Place(place, "id"));
  else if (Addressed(gadget.type))
    throw FormatError{place, "a " + gadget.type + " gadget needs an \"id\""};
  // An ID of 0 is never recorded, so several gadgets may have it, and FindGadget never returns
  // them.
  if (gadget.id != 0)
  {
    if (std::find(ids.begin(), ids.end(), gadget.id) != ids.end())
      throw FormatError{Place(place, "id"), "the gadget ID " + std::to_string(gadget.id) + " is used twice"};
    ids.push_back(gadget.id);
  }
  if (value.contains("label"))
    gadget.label = ReadText(value["label"], Place(place, "label"));
  if (value.contains("columns"))
  {
    gadget.columns = ReadId(value["columns"], Place(place, "columns"));
    // columns is allowed only on a group and must be at least 1; 0 is rejected.
    if (gadget.type != "group" || gadget.columns < 1)
      throw FormatError{Place(place, "columns"), "only a group has columns, at least 1"};
  }
  if (value.contains("entries"))
  {
    if (gadget.type != "combo")
      throw FormatError{Place(place, "entries"), "only a combo gadget has entries"};
    gadget.entries = ReadEntries(value["entries"], Place(place, "entries"));
  }
  if (value.contains("gadgets"))
  {
    if (gadget.type != "group")
      throw FormatError{Place(place, "gadgets"), "only a group holds gadgets"};
    const nlohmann::json& children = value["gadgets"];
    if (!children.is_array())
      throw FormatError{Place(place, "gadgets"), "expected a list of gadgets"};
    // Each child's place is built from "gadgets" plus its index. Children share the same ids list.
    for (size_t i = 0; i < children.size(); ++i)
      gadget.gadgets.push_back(ReadGadget(children[i], Place(Place(place, "gadgets"), i), ids));
  }
  return gadget;
}

// Depth-first, each parent before its children; the first gadget with the ID wins.
const DialogGadget* FindIn(const std::vector<DialogGadget>& gadgets, LONG id)
{
  for (const DialogGadget& gadget : gadgets)
  {
    if (gadget.id == id)
      return &gadget;
    if (const DialogGadget* inner = FindIn(gadget.gadgets, id))
      return inner;
  }
  return nullptr;
}
} // namespace

bool ReadDialogFile(const std::string& path, DialogResource& dialog, Error* error)
{
  nlohmann::json document;
  if (!host::files::ReadJsonFile(path, document, error))
    return false;
  // The dialog is built in a local and moved into the caller's only at the end, so a failure
  // leaves dialog untouched.
  return host::files::ReadChecked(path, error, [&] {
    CheckKeys(document, "", {"id", "title", "gadgets"});
    if (!document.contains("id") || !document.contains("gadgets"))
      throw FormatError{"", "a dialog needs an \"id\" and \"gadgets\""};
    DialogResource read;
    read.id = ReadId(document["id"], "/id");
    if (document.contains("title"))
      read.title = ReadText(document["title"], "/title");
    if (!document["gadgets"].is_array())
      throw FormatError{"/gadgets", "expected a list of gadgets"};
    std::vector<LONG> ids;
    for (size_t i = 0; i < document["gadgets"].size(); ++i)
      read.gadgets.push_back(ReadGadget(document["gadgets"][i], Place("/gadgets", i), ids));
    dialog = std::move(read);
  });
}

// Under the library's lock, the first call reads every dialog file. Later calls reuse the result,
// including a failure, which is cached in dialogError and returned every time. The pointer
// returned points into r.dialogs.
const DialogResource* FindDialog(plugins::Library& library, LONG id, Error* error)
{
  LibraryResources& r = library.Resources();
  std::lock_guard<std::mutex> guard(r.lock);
  if (!r.dialogsRead)
  {
    r.dialogsRead = true;
    // JsonFilesIn sorts by name, so the files are read, and any error found, in a fixed order.
    for (const std::string& path : JsonFilesIn(library.ResourceFolder() + "/dialogs"))
    {
      DialogResource dialog;
      // One bad file discards the dialogs already read, so the library has all of its dialogs or
      // none.
      if (!ReadDialogFile(path, dialog, &r.dialogError))
      {
        r.dialogs.clear();
        break;
      }
      // A dialog ID reused by another file is recorded as a failure. The check below then clears
      // the list like a read error.
      for (const DialogResource& other : r.dialogs)
        if (other.id == dialog.id)
          Fail(&r.dialogError, path, "/id",
               "the dialog ID " + std::to_string(dialog.id) + " is used by another dialog file");
      if (!r.dialogError.reason.empty())
      {
        r.dialogs.clear();
        break;
      }
      r.dialogs.push_back(std::move(dialog));
    }
  }
  if (!r.dialogError.reason.empty())
  {
    if (error)
      *error = r.dialogError;
    return nullptr;
  }
  for (const DialogResource& dialog : r.dialogs)
    if (dialog.id == id)
      return &dialog;
  // A missing ID is reported to this caller only and is not cached.
  Fail(error, library.ResourceFolder() + "/dialogs", "",
       "no dialog resource " + std::to_string(id) + " of " + library.name);
  return nullptr;
}

const DialogGadget* FindGadget(const DialogResource& dialog, LONG id)
{
  // 0 never matches, because gadgets without an "id" may carry it.
  return id == 0 ? nullptr : FindIn(dialog.gadgets, id);
}
} // namespace resources
} // namespace host
