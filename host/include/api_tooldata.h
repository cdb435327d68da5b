// Tools: one instance per registered tool, active in a document, fed with the user's mouse and keyboard
// input in a view and drawing into the views.
#pragma once
#include "api_gui.h"
#include "api_nodedata.h"

class BaseDocument;
class BaseDraw;
class BaseDrawHelp;
class BaseThread;

typedef LONG TOOLDRAW;
typedef LONG TOOLDRAWFLAGS;

// What a tool's Draw drew.
enum
{
  TOOLDRAW_0 = 0,
  TOOLDRAW_HANDLES = 1,
  TOOLDRAW_AXIS = 2,
  TOOLDRAW_HIGHLIGHTS = 4,
};

// The pass a tool's Draw is called for: every redraw calls it once with TOOLDRAWFLAGS_0 and once with
// TOOLDRAWFLAGS_HIGHLIGHT.
enum
{
  TOOLDRAWFLAGS_0 = 0,
  TOOLDRAWFLAGS_INVERSE_Z = 1,
  TOOLDRAWFLAGS_HIGHLIGHT = 2,
};

// Every operation gets the tool's settings container, which the host keeps per document and tool ID
// across activations.
class ToolData : public BaseData
{
public:
  virtual Bool InitTool(BaseDocument* doc, BaseContainer& data, BaseThread* bt);
  virtual void FreeTool(BaseDocument* doc, BaseContainer& data);
  // Called once when the host makes the tool's settings container.
  virtual void InitDefaultSettings(BaseDocument* doc, BaseContainer& data);
  // CMD_ENABLED when the tool may be activated; default enabled.
  virtual LONG GetState(BaseDocument* doc);
  virtual Bool GetCursorInfo(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, Real x, Real y, BaseContainer& bc);
  virtual Bool MouseInput(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win,
                          const BaseContainer& msg);
  // FALSE lets the host handle the key itself.
  virtual Bool KeyboardInput(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win,
                             const BaseContainer& msg);
  virtual TOOLDRAW Draw(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt,
                        TOOLDRAWFLAGS flags);
  virtual Bool Message(BaseDocument* doc, BaseContainer& data, LONG type, void* t_data);
};

// A tool whose settings are described by a description resource; the host registers the resource under
// the tool's ID, so the parameter panel shows the settings.
class DescriptionToolData : public ToolData
{
public:
  virtual LONG GetToolPluginId() = 0;
  virtual const String GetResourceSymbol() = 0;
  // Default: writes the description's defaults for the settings the container does not hold yet.
  void InitDefaultSettings(BaseDocument* doc, BaseContainer& data) override;
};

// The settings container of a tool in a document (made on first use), or null for an unknown tool.
BaseContainer* GetToolData(BaseDocument* doc, LONG pluginid);
