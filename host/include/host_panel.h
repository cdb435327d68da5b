// The parameter panel model of a node, built from its description as a user's panel would show it.
#pragma once
#include <string>
#include <vector>
#include "api_description.h"
#include "api_baselist.h"

namespace host
{
namespace resources
{
struct PanelItem
{
  DescID id;
  LONG depth = 0;            // group nesting, 0 at the top
  LONG dtype = 0;            // the parameter's description data type
  String name;               // DESC_NAME
  GeData value;              // the node's current value (nil for groups, separators and buttons)
  bool hidden = false;       // DESC_HIDE of the parameter or of a group around it
  bool enabled = true;       // not DESC_DISABLED, inside enabled groups, and enabled by the plug-in
  BaseContainer description; // the whole description container: range, step, unit, cycle, accepted types
};

// The panel of a node, in description order: the plug-in's GetDDescription fills the description (the host
// loads the registered description itself when the plug-in does not mark it loaded), then each parameter
// gets its value (GetParameter) and its enabled state (GetDEnabling). FALSE when the plug-in refuses its
// description or memory runs out.
bool BuildPanel(BaseList2D* node, std::vector<PanelItem>& items);

// A user's press of a button in the node's panel: the node gets MSG_DESCRIPTION_COMMAND with the button's
// ID. False, with nothing sent, when the panel shows no such button or shows it hidden or disabled.
// A press that changes the node's container is announced with MSG_CHANGE, as an edit is (EditParameters).
bool PressButton(BaseList2D* node, LONG id);

// A user's edit of parameters in the node's panel: each value through SetParameter (so the node's own handling
// and validation run), then every value brought within its range (ClampToDescription). When the node's
// container changed, the node gets MSG_CHANGE, which counts the edit on a tag's object too, so generators that
// fingerprint the object see it. False, with the refused parameter's ID in *refused, when a value cannot be set
// (the values before it stay set).
bool EditParameters(BaseList2D* node, const BaseContainer& values, LONG* refused);
} // namespace resources
} // namespace host

namespace host
{
namespace resources
{
// A stored value that lay outside its parameter's range, and the value it was brought to.
struct ClampedValue
{
  LONG id;
  GeData before;
  GeData after;
  std::string name; // the parameter's DESC_NAME
};

// Brings the values of node's container within the [min, max] of their parameters in node's description, as
// an edit in the panel would: numbers to the nearest bound, vectors component by component, and a number
// that is not a number to the parameter's default (or its minimum). Parameters without a range, and nodes
// without a description, are left alone. Returns what was changed.
std::vector<ClampedValue> ClampToDescription(BaseList2D* node);
struct ParameterInfo;
// The same against parameters already listed (NodeParameters), e.g. the description the node gave before a change
// of its values made its plug-in refuse one.
std::vector<ClampedValue> ClampToDescription(BaseList2D* node, const std::vector<ParameterInfo>& parameters);
// The same for values kept apart from a node (a tool's settings).
std::vector<ClampedValue> ClampToParameters(BaseContainer& values, const std::vector<ParameterInfo>& parameters);

// A real, vector or matrix of finite numbers; values of other types are finite.
bool IsFiniteValue(const GeData& value);

// The IDs of the parameters in node's description whose stored real, vector or matrix is not finite (and a camera's
// zoom): no range holds NaN or an infinity, and such a value spreads through every result made from it.
std::vector<LONG> NonFiniteParameters(BaseList2D* node);
std::vector<LONG> NonFiniteParameters(BaseList2D* node, const std::vector<ParameterInfo>& parameters);

// "parameter 2000 (Iterations): 1000000000 lies outside its range, 20 is used": a clamped value for messages.
std::string DescribeClamp(const ClampedValue& clamped);

// The shortest text that reads back as the same number ("20", "0.1").
std::string NumberText(Real value);
// A long, llong, real or vector for messages ("3", "2.5", "(1, 0, 0)"); "?" for other types.
std::string ValueText(const GeData& value);

// One parameter of a description, in description order.
struct ParameterInfo
{
  LONG id = 0;
  DescID descId;             // the ID as the description gives it, its data type and creator included
  LONG dtype = 0;            // the description data type (DTYPE_BOOL, DA_REAL, ...)
  LONG group = 0;            // the ID of the group it lies in, 0 at the top
  LONG depth = 0;            // group nesting, 0 at the top
  std::string name;          // DESC_NAME
  BaseContainer description; // the whole description container: default, range, step, unit, cycle
};

// Fills description as the node's panel gets it: the plug-in's GetDDescription, and the registered description
// when the plug-in does not mark it loaded. False when the plug-in refuses.
bool FillNodeDescription(BaseList2D* node, Description& description);
// The parameters of the node's description, filled as FillNodeDescription does: what the panel, the range clamps
// and the scene checks all read. False when the plug-in refuses it or memory runs out. A node without a
// description gives an empty list.
bool NodeParameters(BaseList2D* node, std::vector<ParameterInfo>& parameters);
// The parameters of the description registered under a plug-in ID; false when there is none.
bool RegisteredParameters(LONG id, std::vector<ParameterInfo>& parameters);
// The parameter with this ID, or null.
const ParameterInfo* FindParameter(const std::vector<ParameterInfo>& parameters, LONG id);
// "parameter 2000 (Iterations)", or "parameter 2000" without a name: how messages name a parameter.
std::string ParameterLabel(LONG id, const std::string& name);
// The type's name in description files ("bool", "color", "real"), or null.
const char* DescriptionTypeName(LONG dtype);
// The DA_ type a parameter of this description data type holds (bools as DA_LONG, colours as DA_VECTOR); DA_NIL
// for groups, separators and buttons.
LONG ValueTypeOfParameter(LONG dtype);
} // namespace resources
} // namespace host
