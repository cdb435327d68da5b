// The test plug-in: one object type that writes its defaults at Init and converts containers written
// at an older disk level when read. Every entry call and node operation is reported on the debug output
// as "<name>: <call>". TESTPLUGIN_FAIL="<name>:<call>" makes that call answer FALSE (message1, start, init).
// On TESTPLUGIN_MSG_CALLS it hands out routines that reach the host with no return address in it (testplugin_calls.h).
#include <cstdlib>
#include <string>

#include "c4d.h"
#include "testplugin_calls.h"

namespace
{
// Parameters of the test object.
enum
{
  TESTOBJECT_STRENGTH = 1000, // Real, 100.0: a percentage since disk level 2
  TESTOBJECT_MODE = 1001,     // Long, 3
  TESTOBJECT_OFFSET = 1002,   // Vector, (1, 2, 3)
  TESTOBJECT_LABEL = 1003,    // String, "fresh"
  TESTOBJECT_OLD_STRENGTH = 900, // Real: the strength as a fraction, written below level 2
};

const LONG kDiskLevel = 2;

// Kept out of line and optimised whatever the build type, so that each really ends in a jump to the host.
#define TAIL_CALLER __attribute__((noinline, optimize("O2")))
TAIL_CALLER Bool InitResourceByTailCall() { return resource.Init(); }
TAIL_CALLER Bool LoadDialogByTailCall(GeDialog* dialog, LONG id) { return dialog->LoadDialogResource(id, nullptr, 0); }
#undef TAIL_CALLER

Bool HandOutCalls(void* data)
{
  if (!data)
    return FALSE;
  *static_cast<TestPluginCalls*>(data) = {InitResourceByTailCall, LoadDialogByTailCall, GeLoadString,
                                          &GeResource::LoadString, GeGetPluginPath};
  return TRUE;
}

bool ShouldFail(const char* call)
{
  const char* fail = std::getenv("TESTPLUGIN_FAIL");
  return fail && std::string(fail) == std::string(TESTPLUGIN_NAME) + ":" + call;
}

class TestObjectData : public ObjectData
{
public:
  static NodeData* Alloc() { return new TestObjectData(); }

  Bool Init(GeListNode* node) override
  {
    GeDebugOut("%s: init", TESTPLUGIN_NAME);
    if (ShouldFail("init"))
      return FALSE;
    BaseContainer* data = static_cast<BaseList2D*>(node)->GetDataInstance();
    data->SetReal(TESTOBJECT_STRENGTH, 100.0);
    data->SetLong(TESTOBJECT_MODE, 3);
    data->SetVector(TESTOBJECT_OFFSET, Vector(1.0, 2.0, 3.0));
    data->SetString(TESTOBJECT_LABEL, String("fresh"));
    return TRUE;
  }

  // Below level 2 the strength was a fraction under another ID.
  Bool Read(GeListNode* node, HyperFile* hf, LONG level) override
  {
    GeDebugOut("%s: read level %d", TESTPLUGIN_NAME, (int)level);
    BaseContainer* data = static_cast<BaseList2D*>(node)->GetDataInstance();
    if (level < kDiskLevel && data->HasEntry(TESTOBJECT_OLD_STRENGTH))
    {
      data->SetReal(TESTOBJECT_STRENGTH, data->GetReal(TESTOBJECT_OLD_STRENGTH) * 100.0);
      data->RemoveData(TESTOBJECT_OLD_STRENGTH);
    }
    return ObjectData::Read(node, hf, level);
  }

  Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override
  {
    if (!description->LoadDescription(node->GetType()))
      return FALSE;
    // The inner group hides while the label asks for it.
    if (BaseContainer* inner = description->GetParameterI(DescID(2100), nullptr))
      inner->SetBool(DESC_HIDE, static_cast<BaseList2D*>(node)->GetDataInstance()->GetString(TESTOBJECT_LABEL) ==
                                    String("hide inner"));
    flags |= DESCFLAGS_DESC_LOADED;
    return ObjectData::GetDDescription(node, description, flags);
  }

  // The offset is editable only in mode 3.
  Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                    const BaseContainer* itemdesc) override
  {
    if (id[0].id == TESTOBJECT_OFFSET)
      return static_cast<BaseList2D*>(node)->GetDataInstance()->GetLong(TESTOBJECT_MODE) == 3;
    return ObjectData::GetDEnabling(node, id, t_data, flags, itemdesc);
  }
};
} // namespace

Bool PluginStart()
{
  GeDebugOut("%s: start", TESTPLUGIN_NAME);
  if (ShouldFail("start"))
    return FALSE;
  String name = GeLoadString(1000);
  if (!name.Content())
    return TRUE;
  return RegisterObjectPlugin(TESTPLUGIN_ID, name, 0, TestObjectData::Alloc, String("Otestplugin"), String(), kDiskLevel);
}

void PluginEnd() { GeDebugOut("%s: end", TESTPLUGIN_NAME); }

Bool PluginMessage(LONG id, void* data)
{
  GeDebugOut("%s: message %d", TESTPLUGIN_NAME, (int)id);
  switch (id)
  {
    case C4DPL_INIT_SYS_MESSAGE:
      return ShouldFail("message1") ? FALSE : resource.Init();
    case C4DPL_ENDACTIVITY:
      return TRUE;
    case TESTPLUGIN_MSG_CALLS:
      return HandOutCalls(data);
    default:
      return FALSE;
  }
}
