// The node-type table: the kind a type is made as, info flags, bounds from parameters, who may remove a type,
// and a failed Init leaving nothing behind.
#include <gtest/gtest.h>

#include "api.h"
#include "host_nodetypes.h"
#include "host_nodes.h"

namespace
{
// Test type ids, the info value given to the tag type, and one container id that both Init (as a
// LONG) and HalfSizeBox (as a Real) use.
const LONG kMarkTag = 1900811;
const LONG kBoxObject = 1900812;
const LONG kRefusingObject = 1900813;
const LONG kMarkTagInfo = 0x40;
const LONG kMarkValue = 1000;

// Live data instances: each constructor adds one and each destructor takes one away. Zero after a
// free or after a failed Init shows the node data was destroyed.
int gLiveData = 0;

class CountedTagData : public TagData
{
public:
  CountedTagData() { ++gLiveData; }
  ~CountedTagData() override { --gLiveData; }
  // This is the DataAllocator registered for the tag type.
  static NodeData* Alloc() { return gNew CountedTagData(); }
  // Writes 7 under kMarkValue so the test can see that Init ran on the new tag.
  Bool Init(GeListNode* node) override
  {
    static_cast<BaseTag*>(node)->GetDataInstance()->SetLong(kMarkValue, 7);
    return TRUE;
  }
};

class RefusingData : public ObjectData
{
public:
  RefusingData() { ++gLiveData; }
  ~RefusingData() override { --gLiveData; }
  static NodeData* Alloc() { return gNew RefusingData(); }
  // Refusing Init: the Alloc of this type's object must then return null and destroy its data.
  Bool Init(GeListNode*) override { return FALSE; }
};

// A second allocator of the same data class. Being a different function, it must neither take over
// the registered id nor remove it.
NodeData* OtherAlloc()
{
  return gNew CountedTagData();
}

class PlainObjectData : public ObjectData
{
public:
  static NodeData* Alloc() { return gNew PlainObjectData(); }
};

// Centre fixed at (0, 1, 0). The radius on every axis is half the Real at kMarkValue, default 1.0,
// so 0.5. With 4.0 stored it is 2.0.
void HalfSizeBox(LONG, const BaseContainer& bc, Vector* mp, Vector* rad)
{
  *mp = Vector(0, 1, 0);
  *rad = Vector(bc.GetReal(kMarkValue, 1.0) * 0.5);
}

// Sets only the id, the base kind and the allocator; callers add info or bounds where they need
// them.
host::nodes::NodeType TypeOf(LONG type, LONG base, DataAllocator* allocator)
{
  host::nodes::NodeType t;
  t.type = type;
  t.base = base;
  t.allocator = allocator;
  return t;
}
} // namespace

TEST(NodeTypes, MakeNodesOfTheirKindWithDataInfoAndRemovalByTheirOwner)
{
  // A Tbase base makes this a tag type, so BaseObject::Alloc of the same id is refused below.
  host::nodes::NodeType mark = TypeOf(kMarkTag, Tbase, CountedTagData::Alloc);
  mark.info = kMarkTagInfo;
  ASSERT_TRUE(host::nodes::AddNodeType(mark));
  // A second registration of an id fails and the first one stays.
  EXPECT_FALSE(host::nodes::AddNodeType(TypeOf(kMarkTag, Tbase, OtherAlloc))) << "the first registrant keeps it";
  EXPECT_FALSE(host::nodes::AddNodeType(TypeOf(kMarkTag + 100, Tbase, nullptr))) << "no allocator";

  BaseTag* tag = BaseTag::Alloc(kMarkTag);
  ASSERT_NE(tag, nullptr);
  EXPECT_NE(tag->GetNodeData(), nullptr);
  EXPECT_EQ(tag->GetDataInstance()->GetLong(kMarkValue), 7) << "Init ran";
  EXPECT_EQ(tag->GetInfo(), kMarkTagInfo);
  EXPECT_EQ(BaseObject::Alloc(kMarkTag), nullptr) << "a tag type is no object";
  BaseTag::Free(tag);
  EXPECT_EQ(gLiveData, 0);

  // Removal only takes effect when the allocator matches the one that added the type.
  host::nodes::RemoveNodeType(kMarkTag, OtherAlloc);
  EXPECT_TRUE(host::nodes::FindNodeType(kMarkTag)) << "only the allocator that added it removes it";
  host::nodes::RemoveNodeType(kMarkTag, CountedTagData::Alloc);
  EXPECT_FALSE(host::nodes::FindNodeType(kMarkTag));
  EXPECT_EQ(BaseTag::Alloc(kMarkTag), nullptr);
}

TEST(NodeTypes, AFailedInitMakesNoNodeAndFreesTheData)
{
  ASSERT_TRUE(host::nodes::AddNodeType(TypeOf(kRefusingObject, Obase, RefusingData::Alloc)));
  EXPECT_EQ(BaseObject::Alloc(kRefusingObject), nullptr);
  EXPECT_EQ(gLiveData, 0);
  host::nodes::RemoveNodeType(kRefusingObject, RefusingData::Alloc);
}

TEST(NodeTypes, BoundsComeFromTheTypesFunctionBeforeAnyCache)
{
  host::nodes::NodeType box = TypeOf(kBoxObject, Obase, PlainObjectData::Alloc);
  box.bounds = HalfSizeBox;
  ASSERT_TRUE(host::nodes::AddNodeType(box));
  BaseObject* op = BaseObject::Alloc(kBoxObject);
  ASSERT_NE(op, nullptr);
  // Set after Alloc: GetMp and GetRad call the type's bounds function with the current container.
  op->GetDataInstance()->SetReal(kMarkValue, 4.0);
  EXPECT_EQ(op->GetMp(), Vector(0, 1, 0));
  EXPECT_EQ(op->GetRad(), Vector(2.0));
  BaseObject::Free(op);
  host::nodes::RemoveNodeType(kBoxObject, PlainObjectData::Alloc);
}
