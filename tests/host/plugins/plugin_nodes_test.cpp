// Nodes of plug-in types: Init on allocation, messages and parameters through the plug-in, clones, clean failures.
#include <gtest/gtest.h>

#include <vector>
#include "api.h"
#include "host_memory.h"
#include "host_registry.h"

namespace
{
// IDs for the three plug-in types that SetUp registers anew for each test. They must differ from
// one another, because the registry refuses a second registration under an ID it already holds.
const LONG kObjectId = 2000201;
const LONG kTagId = 2000202;
const LONG kFailingInitId = 2000203;

// Records what the host calls, so tests can check order and arguments.
struct Calls
{
  int inits = 0;
  int frees = 0;
  int copies = 0;
  int validates = 0;
  std::vector<LONG> messages;
  GeListNode* lastCopySource = nullptr;
  GeListNode* lastCopyDest = nullptr;
};
// This is global so the plug-in methods, which the host calls with no handle to the fixture, can
// record into it. SetUp resets it for each test, and the failure test resets it again for each
// attempt.
Calls calls;

// Every hook the host calls on an object plug-in is instrumented here. Init stores 0.5 under 1000
// and takes a 64-byte block. Message answers FALSE only for 999. Parameter 2000 lives in payload
// rather than in the container and is read back doubled. Parameter 3000 is refused.
class TestObject : public ObjectData
{
public:
  LONG payload = 0;
  void* scratch = nullptr;

  // This is handed to RegisterObjectPlugin, and the host calls it once per node, clones included,
  // so each node gets its own instance.
  static NodeData* Alloc() { return gNew TestObject; }
  Bool Init(GeListNode* node) override
  {
    // Init decides whether the node can be made. A FALSE answer makes BaseObject::Alloc return
    // null, as FailingInit shows.
    ++calls.inits;
    EXPECT_EQ(Get(), node) << "the instance is attached before Init";
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetReal(1000, 0.5);
    scratch = GeAlloc(64); // released by Free
    // Answering FALSE when GeAlloc fails lets the failure test drive this path. The host still
    // calls Free afterwards, and the frees == inits check relies on that.
    return scratch != nullptr;
  }
  void Free(GeListNode*) override
  {
    ++calls.frees;
    GeFree(scratch);
  }
  Bool Message(GeListNode*, LONG type, void*) override
  {
    calls.messages.push_back(type);
    if (type == MSG_DESCRIPTION_VALIDATE)
      ++calls.validates;
    return type != 999; // a message the plug-in answers FALSE
  }
  Bool CopyTo(NodeData* dest, GeListNode* snode, GeListNode* dnode, COPYFLAGS, AliasTrans*) override
  {
    ++calls.copies;
    calls.lastCopySource = snode;
    calls.lastCopyDest = dnode;
    // dest is the new node's own instance, so payload reaches the clone only through this copy.
    // The host copies the container itself.
    static_cast<TestObject*>(dest)->payload = payload;
    return TRUE;
  }
  Bool GetDParameter(GeListNode*, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override
  {
    // Only ID 2000 is answered here. Setting DESCFLAGS_GET_PARAM_GET marks the value as given, and
    // every other ID is left to the host's container.
    if (id[0].id == 2000)
    {
      t_data = GeData((LONG)payload * 2);
      flags |= DESCFLAGS_GET_PARAM_GET;
    }
    return TRUE;
  }
  Bool SetDParameter(GeListNode*, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) override
  {
    if (id[0].id == 2000)
    {
      // For example, a set of 21 is read back as 42 by GetDParameter.
      payload = t_data.GetLong();
      flags |= DESCFLAGS_SET_PARAM_SET;
    }
    // A refused 3000 leaves the container without the entry and sends no MSG_DESCRIPTION_VALIDATE,
    // as the parameter test checks.
    return id[0].id != 3000; // refuse 3000
  }
};

// Its Init always answers FALSE, so allocating this type must give null.
class FailingInit : public ObjectData
{
public:
  static NodeData* Alloc() { return gNew FailingInit; }
  Bool Init(GeListNode*) override { return FALSE; }
};

// A tag plug-in with no hooks of its own. It is enough to test tag allocation and the type checks
// between tags and objects.
class TestTag : public TagData
{
public:
  static NodeData* Alloc() { return gNew TestTag; }
};

class PluginNodes : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Clearing first gives every test an empty registry. A registration left over under the same
    // ID would make the Register calls below fail.
    host::plugins::Clear();
    calls = Calls();
    ASSERT_TRUE(RegisterObjectPlugin(kObjectId, "Test object", OBJECT_MODIFIER, TestObject::Alloc, "Otest", "", 0));
    ASSERT_TRUE(RegisterTagPlugin(kTagId, "Test tag", 0x20000009, TestTag::Alloc, "ttest", "", 0));
    ASSERT_TRUE(RegisterObjectPlugin(kFailingInitId, "Failing", 0, FailingInit::Alloc, "", "", 0));
  }
  void TearDown() override { host::plugins::Clear(); }
};
} // namespace

TEST_F(PluginNodes, AllocationAttachesTheInstanceAndRunsInit)
{
  // The Watch counts blocks made from here on, so after Free the node, its instance and Init's
  // scratch block must all be gone.
  host::memory::Watch watch;
  BaseObject* op = BaseObject::Alloc(kObjectId);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(calls.inits, 1);
  TestObject* data = op->GetNodeData<TestObject>();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Get(), op);
  // This 0.5 comes from Init.
  EXPECT_EQ(op->GetDataInstance()->GetReal(1000), 0.5);
  EXPECT_EQ(op->GetInfo(), OBJECT_MODIFIER);
  EXPECT_TRUE(op->IsInstanceOf(kObjectId));
  EXPECT_TRUE(op->IsInstanceOf(Obase));
  EXPECT_FALSE(op->IsInstanceOf(Opoint));
  EXPECT_FALSE(op->IsInstanceOf(kTagId));
  BaseObject::Free(op);
  EXPECT_EQ(calls.frees, 1);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST_F(PluginNodes, TagsOfPluginTypes)
{
  BaseObject* op = BaseObject::Alloc(Onull);
  BaseTag* tag = op->MakeTag(kTagId);
  ASSERT_NE(tag, nullptr);
  EXPECT_NE(tag->GetNodeData<TestTag>(), nullptr);
  EXPECT_EQ(tag->GetInfo(), 0x20000009);
  EXPECT_TRUE(tag->IsInstanceOf(Tbase));
  EXPECT_EQ(op->GetTag(kTagId), tag);
  EXPECT_EQ(BaseTag::Alloc(kObjectId), nullptr) << "an object type is no tag";
  EXPECT_EQ(BaseObject::Alloc(kTagId), nullptr) << "a tag type is no object";
  BaseObject::Free(op);
}

TEST_F(PluginNodes, FailuresAtEveryStepLeakNothing)
{
  host::memory::Watch watch;
  // The node that FailingInit refuses must be released along with its instance; the Watch at the
  // end proves it.
  EXPECT_EQ(BaseObject::Alloc(kFailingInitId), nullptr);
  // The nth allocation is failed in turn for n = 1, 2 and so on. The first n that no longer hits
  // an allocation inside Alloc yields a node, and the loop stops there. At n = 1 and 2 the node or
  // the instance fails, so success needs n ≥ 3.
  for (VLONG n = 1; n < 10; ++n)
  {
    host::memory::Watch attempt;
    // This reset is per attempt, so the frees == inits check counts only this attempt.
    calls = Calls();
    host::memory::FailNthAllocation(n);
    BaseObject* op = BaseObject::Alloc(kObjectId);
    // Failures are cleared at once, so the cleanup Free and the checks below are not hit by the
    // requested failure.
    host::memory::ClearFailures();
    if (op)
    {
      BaseObject::Free(op);
      EXPECT_GE(n, 3) << "node, instance and Init's block come before success";
      break;
    }
    EXPECT_EQ(attempt.LeakedBlocks(), 0) << "failing allocation " << n;
    EXPECT_EQ(calls.frees, calls.inits) << "Free releases what a failed Init made";
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST_F(PluginNodes, MessagesReachThePluginAfterTheHost)
{
  BaseObject* op = BaseObject::Alloc(kObjectId);
  LONG dirty = op->GetDirty(DIRTYFLAGS_DATA);
  EXPECT_TRUE(op->Message(MSG_UPDATE));
  // The dirty count must rise, because the host handles MSG_UPDATE itself before passing it on.
  // The plug-in's TRUE then becomes the result.
  EXPECT_GT(op->GetDirty(DIRTYFLAGS_DATA), dirty);
  EXPECT_FALSE(op->Message(999)) << "the plug-in's answer is the message's result";
  // The plug-in saw exactly these two messages, so Alloc and GetDirty sent it none.
  EXPECT_EQ(calls.messages, (std::vector<LONG>{MSG_UPDATE, 999}));
  BaseObject::Free(op);
}

TEST_F(PluginNodes, ParametersAskThePluginFirst)
{
  BaseObject* op = BaseObject::Alloc(kObjectId);
  GeData d;
  // ID 2000 is taken by the plug-in. payload becomes 21, the container gets no entry, and the read
  // goes through GetDParameter, which doubles it to 42.
  EXPECT_TRUE(op->SetParameter(DescID(2000), GeData((LONG)21)));
  EXPECT_EQ(op->GetNodeData<TestObject>()->payload, 21);
  EXPECT_FALSE(op->GetDataInstance()->HasEntry(2000)) << "the plug-in stored it";
  EXPECT_TRUE(op->GetParameter(DescID(2000), d));
  EXPECT_EQ(d.GetLong(), 42);
  // The plug-in does not answer 1000, so the host's container stores it.
  EXPECT_TRUE(op->SetParameter(DescID(1000), GeData(0.75)));
  EXPECT_EQ(op->GetDataInstance()->GetReal(1000), 0.75) << "the default store";
  // Each accepted set sends MSG_DESCRIPTION_VALIDATE once. The refused 3000 below sends none, so
  // the count stays at 2.
  EXPECT_EQ(calls.validates, 2) << "validated after each set";
  EXPECT_FALSE(op->SetParameter(DescID(3000), GeData((LONG)1)));
  EXPECT_FALSE(op->GetDataInstance()->HasEntry(3000));
  EXPECT_EQ(calls.validates, 2);
  BaseObject::Free(op);
}

TEST_F(PluginNodes, ClonesGetTheirOwnInstanceAndThePluginsCopy)
{
  host::memory::Watch watch;
  BaseObject* op = BaseObject::Alloc(kObjectId);
  // Setting payload and overwriting Init's 0.5 with 2.0 makes both copies visible in the clone,
  // the plug-in's CopyTo and the host's container copy.
  op->GetNodeData<TestObject>()->payload = 5;
  op->GetDataInstance()->SetReal(1000, 2.0);
  BaseObject* copy = static_cast<BaseObject*>(op->GetClone());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetNodeData(), op->GetNodeData());
  EXPECT_EQ(copy->GetNodeData<TestObject>()->Get(), copy);
  EXPECT_EQ(copy->GetNodeData<TestObject>()->payload, 5);
  EXPECT_EQ(copy->GetDataInstance()->GetReal(1000), 2.0) << "the container is copied over Init's values";
  EXPECT_EQ(calls.copies, 1);
  EXPECT_EQ(calls.lastCopySource, op);
  EXPECT_EQ(calls.lastCopyDest, copy);
  BaseObject::Free(copy);
  BaseObject::Free(op);
  // There is one Free per node, so the clone's separate instance was freed as well.
  EXPECT_EQ(calls.frees, 2);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}
