// The test plug-in: one object type that writes its defaults at Init and converts containers written
// at an older disk level when read. Every entry call and node operation is reported on the debug output
// as "<name>: <call>". TESTPLUGIN_FAIL="<name>:<call>" makes that call answer FALSE (message1, start, init).
// On TESTPLUGIN_MSG_CALLS it hands out routines that reach the host with no return address in it (testplugin_calls.h).
#include <cstdlib>
#include <string>

#include "api.h"
#include "testplugin_calls.h"
#include "testshaders.h"
#include "testtool.h"

namespace
{
// Parameters of the test object.
enum
{
  TESTOBJECT_STRENGTH = 1000,    // Real, 100.0: a percentage since disk level 2
  TESTOBJECT_MODE = 1001,        // Long, 3
  TESTOBJECT_OFFSET = 1002,      // Vector, (1, 2, 3)
  TESTOBJECT_LABEL = 1003,       // String, "fresh"
  TESTOBJECT_OLD_STRENGTH = 900, // Real: the strength as a fraction, written below level 2
};

const LONG kDiskLevel = 2;

#if TESTPLUGIN_ID == 1999002
// Eight megabytes of zeroes, which the file does not hold (.bss): the loader's tests load a library whose memory is far
// larger than its file.
__attribute__((used)) char zeroTable[8 << 20];
#endif

// Kept out of line and optimised whatever the build type, so that each really ends in a jump to the host.
#define TAIL_CALLER __attribute__((noinline, optimize("O2")))
TAIL_CALLER Bool InitResourceByTailCall()
{
  return resource.Init();
}
TAIL_CALLER Bool LoadDialogByTailCall(GeDialog* dialog, LONG id)
{
  return dialog->LoadDialogResource(id, nullptr, 0);
}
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

  Bool Message(GeListNode* node, LONG type, void* data) override
  {
    if (type == MSG_DESCRIPTION_COMMAND && data)
      GeDebugOut("%s: command %d", TESTPLUGIN_NAME, (int)static_cast<DescriptionCommand*>(data)->id[0].id);
    return ObjectData::Message(node, type, data);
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
#if TESTPLUGIN_ID == 1999001
// Objects that drive the host's generator evaluation and line objects (only the first copy registers them).
enum
{
  TESTGENERATOR_ID = 1999010,  // clones all its children under one null, moved by its offset
  TESTINPUT_ID = 1999011,      // takes only its first child, through a dependence list
  TESTLINESHIFT_ID = 1999012,  // a modifier that lifts the points of a line object
  TESTGENERATOR_FLAGS = 1000,  // Long: hierarchy clone flags, default ASPOLY
  TESTGENERATOR_OFFSET = 1001, // Vector: offset of the generated null
  TESTINPUT_KEEP = 1000,       // Bool: the input is taken (hidden), default TRUE; off: copied and left visible
  TESTLINESHIFT_LIFT = 1000,   // Real: added to every y, default 10
};

// Counts of GetVirtualObjects calls that rebuilt and that returned the cache; tests read them through the
// debug output ("testplugin: generator built" / "testplugin: generator kept").
class TestGenerator : public ObjectData
{
public:
  static NodeData* Alloc() { return gNew TestGenerator(); }
  Bool Init(GeListNode* node) override
  {
    BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
    bc->SetLong(TESTGENERATOR_FLAGS, HIERARCHYCLONEFLAGS_ASPOLY);
    bc->SetVector(TESTGENERATOR_OFFSET, Vector());
    return TRUE;
  }
  BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override
  {
    if (!op->GetDown())
      return nullptr;
    Bool dirty = op->CheckCache(hh) || op->IsDirty(DIRTYFLAGS_DATA);
    LONG flags = op->GetDataInstance()->GetLong(TESTGENERATOR_FLAGS);
    BaseObject* root = op->GetAndCheckHierarchyClone(hh, op->GetDown(), flags, &dirty, nullptr, TRUE);
    if (!root || !dirty)
    {
      GeDebugOut("%s: generator kept", TESTPLUGIN_NAME);
      return root;
    }
    GeDebugOut("%s: generator built", TESTPLUGIN_NAME);
    Matrix m = root->GetMl();
    m.off = op->GetDataInstance()->GetVector(TESTGENERATOR_OFFSET);
    root->SetMl(m);
    return root;
  }
};

class TestInput : public ObjectData
{
public:
  static NodeData* Alloc() { return gNew TestInput(); }
  Bool Init(GeListNode* node) override
  {
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetBool(TESTINPUT_KEEP, TRUE);
    return TRUE;
  }
  BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override
  {
    BaseObject* input = op->GetDown();
    if (!input)
      return nullptr;
    Bool dirty = op->CheckCache(hh);
    op->NewDependenceList();
    op->GetHierarchyClone(hh, input, HIERARCHYCLONEFLAGS_ASPOLY, &dirty, nullptr);
    if (!op->GetDataInstance()->GetBool(TESTINPUT_KEEP))
      op->NewDependenceList();
    if (!dirty)
    {
      op->TouchDependenceList();
      return op->GetCache(hh);
    }
    // Without keeping, the input is copied as it stands and stays visible.
    BaseObject* clone = op->GetDataInstance()->GetBool(TESTINPUT_KEEP)
                          ? op->GetHierarchyClone(hh, input, HIERARCHYCLONEFLAGS_ASPOLY, nullptr, nullptr)
                          : static_cast<BaseObject*>(input->GetClone(COPYFLAGS_NO_HIERARCHY));
    op->TouchDependenceList();
    return clone;
  }
};

// Lifts every point of a line object by its lift; leaves anything else alone.
class TestLineShift : public ObjectData
{
public:
  static NodeData* Alloc() { return gNew TestLineShift(); }
  Bool Init(GeListNode* node) override
  {
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetReal(TESTLINESHIFT_LIFT, 10.0);
    return TRUE;
  }
  Bool ModifyObject(BaseObject* mod, BaseDocument*, BaseObject* op, const Matrix&, const Matrix&, Real, LONG,
                    BaseThread*) override
  {
    if (!op->IsInstanceOf(Oline))
      return TRUE;
    LineObject* line = static_cast<LineObject*>(op);
    Vector* p = line->GetPointW();
    Real lift = mod->GetDataInstance()->GetReal(TESTLINESHIFT_LIFT);
    for (LONG i = 0; i < line->GetPointCount(); ++i)
      p[i].y += lift;
    op->Message(MSG_UPDATE);
    return TRUE;
  }
};

Bool RegisterEvaluationObjects()
{
  return RegisterObjectPlugin(TESTGENERATOR_ID, String("Test Generator"), OBJECT_GENERATOR | OBJECT_INPUT,
                              TestGenerator::Alloc, String(), String(), 0) &&
         RegisterObjectPlugin(TESTINPUT_ID, String("Test Input"), OBJECT_GENERATOR | OBJECT_INPUT, TestInput::Alloc,
                              String(), String(), 0) &&
         RegisterObjectPlugin(TESTLINESHIFT_ID, String("Test Line Shift"), OBJECT_MODIFIER, TestLineShift::Alloc,
                              String(), String(), 0);
}
#else
Bool RegisterEvaluationObjects()
{
  return TRUE;
}
#endif
} // namespace

Bool PluginStart()
{
  GeDebugOut("%s: start", TESTPLUGIN_NAME);
  if (ShouldFail("start"))
    return FALSE;
  String name = GeLoadString(1000);
  if (!name.Content())
    return TRUE;
#ifdef TESTPLUGIN_SHADERS
  if (!RegisterTestShaders() || !RegisterTestMaterials())
    return FALSE;
#endif
  return RegisterObjectPlugin(TESTPLUGIN_ID, name, 0, TestObjectData::Alloc, String("Otestplugin"), String(),
                              kDiskLevel) &&
         RegisterEvaluationObjects() && RegisterTestTool();
}

void PluginEnd()
{
  GeDebugOut("%s: end", TESTPLUGIN_NAME);
}

Bool PluginMessage(LONG id, void* data)
{
  GeDebugOut("%s: message %d", TESTPLUGIN_NAME, (int)id);
  switch (id)
  {
    case PLUGIN_INIT_SYS_MESSAGE: return ShouldFail("message1") ? FALSE : resource.Init();
    case PLUGIN_ENDACTIVITY: return TRUE;
    case TESTPLUGIN_MSG_CALLS: return HandOutCalls(data);
    default: return FALSE;
  }
}
