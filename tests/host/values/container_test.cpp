// BaseContainer and BaseLink: insertion order, typed getters with defaults, sub-containers, dirty counts, merge, copy.
#include <gtest/gtest.h>

#include <vector>
#include "api.h"

namespace
{
// Walks index positions from 0 until GetIndexId returns NOTOK, which gives the IDs in storage
// order.
std::vector<LONG> Ids(const BaseContainer& bc)
{
  std::vector<LONG> ids;
  for (LONG i = 0; bc.GetIndexId(i) != NOTOK; ++i)
    ids.push_back(bc.GetIndexId(i));
  return ids;
}
} // namespace

TEST(BaseContainer, KeepsInsertionOrderAndPlaceOfExistingIds)
{
  BaseContainer bc(77);
  bc.SetLong(30, 1);
  bc.SetReal(10, 2.0);
  bc.SetString(20, "x");
  // Overwriting ID 10 changes its type in place, so the order stays 30, 10, 20, 5.
  bc.SetVector(10, Vector(1, 2, 3)); // existing ID: same place, new type
  bc.SetLong(5, 9);
  EXPECT_EQ(Ids(bc), (std::vector<LONG>{30, 10, 20, 5}));
  EXPECT_EQ(bc.GetVector(10), Vector(1, 2, 3));
  EXPECT_EQ(bc.GetIndexData(1)->GetType(), DA_VECTOR);
  // Only indices 0 to 3 exist, so index 4 and index -1 both give NOTOK.
  EXPECT_EQ(bc.GetIndexId(4), NOTOK);
  EXPECT_EQ(bc.GetIndexData(4), nullptr);
  EXPECT_EQ(bc.GetIndexId(-1), NOTOK);
  EXPECT_TRUE(bc.RemoveData(10));
  EXPECT_FALSE(bc.RemoveData(10));
  EXPECT_EQ(Ids(bc), (std::vector<LONG>{30, 20, 5}));
  EXPECT_EQ(bc.GetId(), 77);
}

TEST(BaseContainer, TypedGettersUseDefaultsAndConvertNumbers)
{
  BaseContainer bc;
  bc.SetBool(1, TRUE);
  bc.SetLong(2, 7);
  bc.SetReal(3, 2.75);
  bc.SetString(4, "text");
  bc.SetVector(5, Vector(1, 0, 0));
  // Numbers convert among themselves.
  EXPECT_EQ(bc.GetReal(1), 1.0);
  EXPECT_EQ(bc.GetReal(2), 7.0);
  // Real to long drops the fraction: 2.75 becomes 2. Any nonzero number reads as TRUE.
  EXPECT_EQ(bc.GetLong(3), 2);
  EXPECT_EQ(bc.GetBool(3), TRUE);
  EXPECT_EQ(bc.GetBool(2), TRUE);
  // Missing entries and entries of another kind give the default.
  EXPECT_EQ(bc.GetLong(99, -5), -5);
  EXPECT_EQ(bc.GetReal(99, 3.5), 3.5);
  EXPECT_EQ(bc.GetBool(99, TRUE), TRUE);
  EXPECT_EQ(bc.GetLong(4, 11), 11);
  EXPECT_EQ(bc.GetReal(5, 0.5), 0.5);
  EXPECT_EQ(bc.GetVector(2, Vector(9, 9, 9)), Vector(9, 9, 9));
  EXPECT_EQ(bc.GetString(2, "def"), String("def"));
  EXPECT_EQ(bc.GetString(4, "def"), String("text"));
  // Entry 3 holds a Real, not a time, so the default of 4.0 comes back.
  EXPECT_EQ(bc.GetTime(3, BaseTime(4.0)).Get(), 4.0);
  EXPECT_EQ(bc.GetData(99).GetType(), DA_NIL);
  EXPECT_EQ(bc.GetDataPointer(99), nullptr);
}

TEST(BaseContainer, SubContainersCopyAndInstance)
{
  BaseContainer inner(5);
  inner.SetLong(1, 10);
  BaseContainer bc;
  bc.SetContainer(100, inner);
  inner.SetLong(1, 20); // the stored copy does not follow
  EXPECT_EQ(bc.GetContainer(100).GetLong(1), 10);
  EXPECT_EQ(bc.GetContainer(100).GetId(), 5);
  // Unlike GetContainer, which returns a copy, the instance points at the stored sub-container, so
  // editing it changes the parent.
  BaseContainer* stored = bc.GetContainerInstance(100);
  ASSERT_NE(stored, nullptr);
  stored->SetLong(1, 30);
  EXPECT_EQ(bc.GetContainer(100).GetLong(1), 30);
  // For a missing ID the instance is null and the copy is an empty container.
  EXPECT_EQ(bc.GetContainerInstance(1), nullptr);
  EXPECT_EQ(bc.GetContainer(1).GetEntryCount(), 0);

  BaseContainer* clone = bc.GetClone();
  // The clone copies its sub-containers deeply. Editing the clone's inner entry leaves the
  // original at 30, and the two now compare unequal.
  clone->GetContainerInstance(100)->SetLong(1, 40);
  EXPECT_EQ(bc.GetContainer(100).GetLong(1), 30);
  EXPECT_NE(*clone, bc);
  BaseContainer::Free(clone);
  // Free also sets the caller's pointer to null.
  EXPECT_EQ(clone, nullptr);
  // Storing a container inside itself stores a snapshot.
  bc.SetContainer(200, bc);
  EXPECT_EQ(bc.GetContainer(200).GetContainer(100).GetLong(1), 30);
}

TEST(BaseContainer, DirtyCountGrowsWithEveryChange)
{
  BaseContainer bc;
  LONG last = bc.GetDirty();
  auto grew = [&]() {
    LONG now = bc.GetDirty();
    bool g = now > last;
    last = now;
    return g;
  };
  bc.SetLong(1, 1);
  EXPECT_TRUE(grew());
  // Writing the same value again still counts as a change.
  bc.SetLong(1, 1);
  EXPECT_TRUE(grew());
  bc.RemoveData(1);
  EXPECT_TRUE(grew());
  bc = BaseContainer();
  EXPECT_TRUE(grew()) << "assignment must count even though the source is fresh";
  bc.FlushAll();
  EXPECT_TRUE(grew());
  bc.GetLong(1);
  EXPECT_FALSE(grew());
}

TEST(BaseContainer, MergeAndCopy)
{
  BaseContainer a(1), b(2);
  a.SetLong(1, 1);
  a.SetLong(2, 2);
  b.SetLong(2, 20);
  b.SetLong(3, 30);
  // Entries of b overwrite a's entries with the same ID in place, and new IDs are appended. The
  // result is 1, 2, 3, with entry 2 set to 20.
  a.MergeContainer(b);
  EXPECT_EQ(Ids(a), (std::vector<LONG>{1, 2, 3}));
  EXPECT_EQ(a.GetLong(2), 20);
  BaseContainer c;
  a.CopyTo(&c);
  EXPECT_EQ(c, a);
}

TEST(BaseLink, ResolvesOnlyLiveNodesOfTheDocumentAndType)
{
  BaseDocument* doc = BaseDocument::Alloc();
  BaseDocument* other = BaseDocument::Alloc();
  BaseObject* poly = PolygonObject::Alloc(0, 0);
  BaseObject* null = BaseObject::Alloc(Onull);
  BaseObject* loose = BaseObject::Alloc(Onull);
  doc->InsertObject(poly, nullptr, nullptr);
  doc->InsertObject(null, poly, nullptr);
  BaseTag* tag = poly->MakeTag(Tphong);

  BaseContainer bc;
  bc.SetLink(1, poly);
  bc.SetLink(2, null);
  bc.SetLink(3, tag);
  bc.SetLink(4, loose);
  bc.SetLink(5, nullptr);
  struct Case
  {
    LONG id;
    BaseDocument* doc;
    LONG type;
    BaseList2D* expected;
  } cases[] = {
    {1, doc, 0, poly},        {1, doc, Opolygon, poly}, {1, doc, Opoint, poly}, {1, doc, Ospline, nullptr},
    {1, other, 0, nullptr},   {1, nullptr, 0, poly},    {2, doc, Obase, null},  {3, doc, Tbase, tag},
    {3, doc, Obase, nullptr}, {4, doc, 0, nullptr},     {4, nullptr, 0, loose}, {5, doc, 0, nullptr},
    {6, doc, 0, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bc.GetLink(c.id, c.doc, c.type), c.expected) << "entry " << c.id << " type " << c.type;

  BaseContainer copy = bc;
  // Links in the container and in its copy both stop resolving once their nodes are freed.
  BaseObject::Free(poly); // frees the child and the tag too
  EXPECT_EQ(bc.GetLink(1, doc), nullptr);
  EXPECT_EQ(copy.GetLink(2, doc), nullptr);
  EXPECT_EQ(copy.GetLink(3, doc), nullptr);
  // A new node never takes over a dead node's link.
  BaseObject* fresh = BaseObject::Alloc(Onull);
  doc->InsertObject(fresh, nullptr, nullptr);
  EXPECT_EQ(copy.GetLink(1, doc), nullptr);
  // The loose null was never inserted into a document, so it has to be freed on its own.
  BaseObject::Free(loose);
  BaseDocument::Free(doc);
  BaseDocument::Free(other);
}
