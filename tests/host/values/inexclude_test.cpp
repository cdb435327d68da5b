// InExcludeData lists only live nodes of its document.
#include <gtest/gtest.h>

#include "api.h"
#include "host_memory.h"
#include "host_values.h"

TEST(InExcludeData, ListsLiveNodesOfTheDocument)
{
  host::memory::Watch watch;
  BaseDocument* doc = BaseDocument::Alloc();
  BaseDocument* other = BaseDocument::Alloc();
  BaseObject* a = BaseObject::Alloc(Onull);
  BaseObject* b = BaseObject::Alloc(Onull);
  BaseObject* c = BaseObject::Alloc(Onull);
  // a and b live in doc and c in other; one list holds nodes from both documents.
  doc->InsertObject(a, nullptr, nullptr);
  doc->InsertObject(b, nullptr, nullptr);
  other->InsertObject(c, nullptr, nullptr);

  InExcludeData list;
  EXPECT_TRUE(list.InsertObject(a, 1));
  EXPECT_TRUE(list.InsertObject(b, 2));
  EXPECT_TRUE(list.InsertObject(c, 3));
  // An object already listed is refused; a null object is refused too.
  EXPECT_FALSE(list.InsertObject(a, 9)) << "listed once";
  EXPECT_FALSE(list.InsertObject(nullptr, 0));
  EXPECT_EQ(list.GetObjectCount(), 3);
  EXPECT_EQ(list.ObjectFromIndex(doc, 0), a);
  // Given a document, only nodes inside it resolve; with nullptr any live node does; an index past
  // the end gives nullptr.
  EXPECT_EQ(list.ObjectFromIndex(doc, 2), nullptr) << "c lives in another document";
  EXPECT_EQ(list.ObjectFromIndex(nullptr, 2), c);
  EXPECT_EQ(list.ObjectFromIndex(doc, 3), nullptr);
  EXPECT_EQ(list.GetFlags(1), 2);
  EXPECT_TRUE(list.IsInList(doc, b));
  EXPECT_FALSE(list.IsInList(doc, c));

  // Stored in a container the list is deep-copied with the value.
  BaseContainer bc;
  // The container keeps its own copy, so deleting from stored leaves list at three entries.
  bc.SetData(5002, GeData(CUSTOMDATATYPE_INEXCLUDE_LIST, list));
  InExcludeData* stored = static_cast<InExcludeData*>(bc.GetCustomDataType(5002, CUSTOMDATATYPE_INEXCLUDE_LIST));
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(stored->DeleteObject(0));
  EXPECT_EQ(list.GetObjectCount(), 3);
  EXPECT_EQ(stored->GetObjectCount(), 2);

  // Freeing b keeps its entry in the list, but that entry now resolves to nullptr.
  BaseObject::Free(b);
  EXPECT_EQ(list.GetObjectCount(), 3) << "dead entries stay but resolve to nothing";
  EXPECT_EQ(list.ObjectFromIndex(doc, 1), nullptr);
  AtomArray live;
  // Collects only live nodes of doc: b is freed and c belongs to other, leaving a alone.
  list.GetObjects(doc, live);
  EXPECT_EQ(live.GetCount(), 1);
  EXPECT_EQ(live.GetIndex(0), a);

  CustomDataType* fresh = host::values::CreateCustomData(CUSTOMDATATYPE_INEXCLUDE_LIST);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetCustomDataTypeId(), CUSTOMDATATYPE_INEXCLUDE_LIST);
  delete fresh;
  // a and c are not freed one by one; the leak check relies on the documents releasing them.
  BaseDocument::Free(doc);
  BaseDocument::Free(other);
  // bc still owns its copy of the list, which must be released before the leak check.
  bc.FlushAll();
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}
