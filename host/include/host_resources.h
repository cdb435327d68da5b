// The host side of plug-in resources: string and dialog resources of a plug-in library, description defaults and
// the bitmaps of bitmap buttons. The file formats are the host's own (docs/host.md); errors name the file and the
// place.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include "ge_types.h"
#include "host_error.h"
#include "api_basecontainer.h"
#include "api_description.h"

class BaseBitmap;
class BaseList2D;
class GeListNode;

namespace host
{
namespace plugins
{
struct Library;
}

namespace resources
{
// Asks a node for the bitmap of one of its bitmap button parameters, as the panel does; the caller owns the
// result (BaseBitmap::Free). Null when the node draws none.
BaseBitmap* RequestParameterBitmap(BaseList2D* node, const DescID& id);

// Writes the defaults of a description (DESC_DEFAULT of each parameter) into a container, in the
// description's order.
void WriteDefaults(const Description& description, BaseContainer& data);
// Writes the defaults of the description of a plug-in node's type into its container; the host does so for
// every new plug-in node before its Init. FALSE when the type has no description.
bool WriteDescriptionDefaults(GeListNode* node);

// Fills the description of one of the host's own node types (a light, a texture tag); false when it cannot.
typedef bool (*HostDescriptionFiller)(LONG type, Description& description);
// Makes LoadDescription(type) fill the description through filler, so the panel, the range clamps, the scene
// checks and plughost describe read a host type's parameters as they read a plug-in's. Host code registers its
// types once, before documents use them (a static initialiser will do); a second registration replaces the first.
void RegisterHostDescription(LONG type, HostDescriptionFiller filler);

// One gadget of a dialog resource. Groups hold gadgets of their own.
struct DialogGadget
{
  LONG id = 0;       // 0 for gadgets that a dialog never addresses (labels, separators)
  std::string type;  // group, text, real, long, checkbox, combo, button, string, separator
  std::string label; // text shown on or beside the gadget
  LONG columns = 1;  // groups: gadgets per row
  std::vector<std::pair<LONG, std::string>> entries; // combo: value and label, in order
  std::vector<DialogGadget> gadgets;                 // groups: their gadgets
};

struct DialogResource
{
  LONG id = 0;
  std::string title;
  std::vector<DialogGadget> gadgets;
};

// Loads the library's string resource (res/strings.json); false with a message when it is missing or
// malformed. Loading again replaces what was loaded.
bool LoadStrings(plugins::Library& library, Error* error);
// Whether the string resource has been loaded, and the text of one string (null when absent).
bool StringsLoaded(plugins::Library& library);
const std::string* FindString(plugins::Library& library, LONG id);

// The dialog resource with this ID among the library's res/dialogs/*.json; null with a message when
// there is none or a dialog file is malformed.
const DialogResource* FindDialog(plugins::Library& library, LONG id, Error* error);
// The gadget with this ID in a dialog (searched through its groups), or null.
const DialogGadget* FindGadget(const DialogResource& dialog, LONG id);
} // namespace resources
} // namespace host
