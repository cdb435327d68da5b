// The default operations of ToolData and DescriptionToolData, and a document's tool settings.
#include "api_tooldata.h"

#include "api_commanddata.h"
#include "api_description.h"
#include "host_tools.h"
#include "host_resources.h"

// Activate refuses activation and reports "InitTool failed" when this returns false, so this
// default lets any tool that does not override it be activated.
Bool ToolData::InitTool(BaseDocument*, BaseContainer&, BaseThread*)
{
  return TRUE;
}

void ToolData::FreeTool(BaseDocument*, BaseContainer&) {}

void ToolData::InitDefaultSettings(BaseDocument*, BaseContainer&) {}

// Activate only checks the CMD_ENABLED bit, so a tool that keeps this default can always be
// activated.
LONG ToolData::GetState(BaseDocument*)
{
  return CMD_ENABLED;
}

Bool ToolData::GetCursorInfo(BaseDocument*, BaseContainer&, BaseDraw*, Real, Real, BaseContainer&)
{
  return TRUE;
}

// Press passes this answer back to its caller as the result and still reports success either way.
Bool ToolData::MouseInput(BaseDocument*, BaseContainer&, BaseDraw*, EditorWindow*, const BaseContainer&)
{
  return FALSE;
}

Bool ToolData::KeyboardInput(BaseDocument*, BaseContainer&, BaseDraw*, EditorWindow*, const BaseContainer&)
{
  return FALSE;
}

TOOLDRAW ToolData::Draw(BaseDocument*, BaseContainer&, BaseDraw*, BaseDrawHelp*, BaseThread*, TOOLDRAWFLAGS)
{
  return TOOLDRAW_0;
}

Bool ToolData::Message(BaseDocument*, BaseContainer&, LONG, void*)
{
  return TRUE;
}

// Only IDs that data does not yet hold are filled, so entries already present are kept. Example:
// defaults {1000, 1001} and data holding only 1001 add just 1000.
void DescriptionToolData::InitDefaultSettings(BaseDocument*, BaseContainer& data)
{
  Description* description = Description::Alloc();
  // When allocation fails, data is left unchanged.
  if (!description)
    return;
  if (description->LoadDescription(GetToolPluginId()))
  {
    BaseContainer defaults;
    host::resources::WriteDefaults(*description, defaults);
    // GetIndexId returns NOTOK once the index passes the last entry, which ends the walk.
    for (LONG i = 0; defaults.GetIndexId(i) != NOTOK; ++i)
      if (!data.HasEntry(defaults.GetIndexId(i)))
        data.SetData(defaults.GetIndexId(i), *defaults.GetIndexData(i));
  }
  // This runs whether or not the description loaded.
  Description::Free(description);
}

BaseContainer* GetToolData(BaseDocument* doc, LONG pluginid)
{
  // A null document gives null. Otherwise the settings are made on their first request and reused
  // after that.
  return doc ? host::tools::Settings(doc, pluginid) : nullptr;
}
