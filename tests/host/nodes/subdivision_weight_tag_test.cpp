// The subdivision-weights tag: made by type in the tag family, deep copies in clones and undo snapshots, arrays
// handed over by a caller freed with the tag, and failed copies that change nothing and leak nothing.
#include <gtest/gtest.h>

#include <vector>

#include "api.h"
#include "host_memory.h"

namespace
{
// Copies the tag's point weights into a vector, empty when the array is null, so that tests
// compare values rather than pointers.
std::vector<SReal> PointWeights(const SubdivisionWeightTag* tag)
{
  const SubdivisionWeightData* d = tag->GetWeightData();
  return d->pointWeights ? std::vector<SReal>(d->pointWeights, d->pointWeights + d->pointCount) : std::vector<SReal>();
}

std::vector<SReal> PolygonWeights(const SubdivisionWeightTag* tag)
{
  // Flattens each polygon's four edge weights in the order ab, bc, cd, da, so two polygons give 8
  // values; a null array gives an empty vector.
  const SubdivisionWeightData* d = tag->GetWeightData();
  std::vector<SReal> flat;
  for (LONG i = 0; d->polygonWeights && i < d->polygonCount; ++i)
    for (SReal w : {d->polygonWeights[i].ab, d->polygonWeights[i].bc, d->polygonWeights[i].cd, d->polygonWeights[i].da})
      flat.push_back(w);
  return flat;
}

// Sized to match PolygonObject::Alloc(3, 2): 3 points and 2 polygons.
const SReal kPoints[3] = {0.25f, 0.5f, 1.0f};
const PolygonWeight kPolygons[2] = {{0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}};
} // namespace

TEST(SubdivisionWeightTag, IsMadeByTypeEmptyAndInTheTagFamily)
{
  host::memory::Watch watch;
  BaseObject* op = PolygonObject::Alloc(3, 2);
  BaseTag* tag = op->MakeTag(Tsds);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetType(), Tsds);
  EXPECT_TRUE(tag->IsInstanceOf(Tbase));
  // The tag derives from the base tag type but not from Tvariable.
  EXPECT_FALSE(tag->IsInstanceOf(Tvariable));
  EXPECT_EQ(op->GetTag(Tsds), tag);
  const SubdivisionWeightData* d = static_cast<SubdivisionWeightTag*>(tag)->GetWeightData();
  EXPECT_EQ(d->pointCount, 0);
  EXPECT_EQ(d->polygonCount, 0);
  EXPECT_EQ(d->pointWeights, nullptr);
  EXPECT_EQ(d->polygonWeights, nullptr);
  EXPECT_FALSE(d->changed);
  BaseObject::Free(op);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(SubdivisionWeightTag, ClonesAndUndoSnapshotsKeepTheirOwnWeights)
{
  host::memory::Watch watch;
  BaseDocument* doc = BaseDocument::Alloc();
  PolygonObject* op = PolygonObject::Alloc(3, 2);
  doc->InsertObject(op, nullptr, nullptr);
  SubdivisionWeightTag* tag = static_cast<SubdivisionWeightTag*>(op->MakeTag(Tsds));
  // SetWeights takes copies of both arrays and sets the changed flag.
  ASSERT_TRUE(tag->SetWeights(kPoints, 3, kPolygons, 2));
  EXPECT_TRUE(tag->GetWeightData()->changed);

  Atom* copy = op->GetClone(COPYFLAGS_0);
  ASSERT_NE(copy, nullptr);
  SubdivisionWeightTag* copied = static_cast<SubdivisionWeightTag*>(static_cast<BaseObject*>(copy)->GetTag(Tsds));
  ASSERT_NE(copied, nullptr);
  // A different array pointer shows that the clone made its own copy instead of sharing the tag's
  // array.
  EXPECT_NE(copied->GetWeightData()->pointWeights, tag->GetWeightData()->pointWeights);

  // The undo snapshot is taken before the writes below. The clone still holding the old values
  // afterwards shows that it shares no memory with the edited tag.
  ASSERT_TRUE(doc->AddUndo(UNDOTYPE_CHANGE, op));
  tag->GetWeightData()->pointWeights[1] = 9.0f;
  tag->GetWeightData()->polygonWeights[1].cd = 9.0f;
  std::vector<SReal> points = {0.25f, 0.5f, 1.0f};
  std::vector<SReal> polygons = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
  EXPECT_EQ(PointWeights(copied), points);
  EXPECT_EQ(PolygonWeights(copied), polygons);

  ASSERT_TRUE(doc->DoUndo());
  // The tag is looked up again after the undo instead of reusing tag, so the check reads whatever
  // tag the object holds now.
  SubdivisionWeightTag* restored = static_cast<SubdivisionWeightTag*>(op->GetTag(Tsds));
  EXPECT_EQ(PointWeights(restored), points);
  EXPECT_EQ(PolygonWeights(restored), polygons);

  BaseObject* copyObject = static_cast<BaseObject*>(copy);
  BaseObject::Free(copyObject);
  // Freeing the document also frees op and its tag; only the detached clone needed its own Free
  // above.
  BaseDocument::Free(doc);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(SubdivisionWeightTag, ArraysPutInByACallerAreFreedWithTheTag)
{
  host::memory::Watch watch;
  BaseTag* tag = BaseTag::Alloc(Tsds);
  SubdivisionWeightData* d = static_cast<SubdivisionWeightTag*>(tag)->GetWeightData();
  // The arrays are allocated with GeAlloc and put straight into the data without SetWeights. The
  // leak check shows that the tag frees them anyway.
  d->pointWeights = (SReal*)GeAlloc(4 * sizeof(SReal));
  d->pointCount = 4;
  d->polygonWeights = (PolygonWeight*)GeAlloc(2 * sizeof(PolygonWeight));
  d->polygonCount = 2;
  BaseTag::Free(tag);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(SubdivisionWeightTag, FailedCopiesChangeNothingAndLeakNothing)
{
  host::memory::Watch watch;
  SubdivisionWeightTag* tag = static_cast<SubdivisionWeightTag*>(BaseTag::Alloc(Tsds));
  ASSERT_TRUE(tag->SetWeights(kPoints, 3, kPolygons, 2));
  const SReal newPoints[1] = {7.0f};
  const PolygonWeight newPolygons[1] = {{1.0f, 2.0f, 3.0f, 4.0f}};
  for (VLONG n = 1; n <= 2; ++n)
  {
    // SetWeights with both kinds makes two allocations, so n = 1 and n = 2 fail one each. Each
    // failure must return FALSE and keep the 3 old points and 2 old polygons.
    host::memory::FailNthAllocation(n);
    EXPECT_FALSE(tag->SetWeights(newPoints, 1, newPolygons, 1)) << n;
    host::memory::ClearFailures();
    EXPECT_EQ(PointWeights(tag), (std::vector<SReal>{0.25f, 0.5f, 1.0f}));
    EXPECT_EQ(tag->GetWeightData()->polygonCount, 2);
  }
  // Fails the first, second, and later allocations of a clone in turn, until n passes the number
  // of allocations that a clone makes and a copy succeeds. Every failed attempt returns null, and
  // the final leak check covers them.
  for (VLONG n = 1;; ++n)
  {
    host::memory::FailNthAllocation(n);
    Atom* copy = tag->GetClone(COPYFLAGS_0);
    host::memory::ClearFailures();
    if (copy)
    {
      EXPECT_EQ(PointWeights(static_cast<SubdivisionWeightTag*>(copy)), PointWeights(tag));
      BaseTag* copyTag = static_cast<BaseTag*>(copy);
      BaseTag::Free(copyTag);
      break;
    }
  }
  // A kind without values ends up empty.
  ASSERT_TRUE(tag->SetWeights(nullptr, 5, kPolygons, 0));
  EXPECT_EQ(tag->GetWeightData()->pointCount, 0);
  EXPECT_EQ(tag->GetWeightData()->polygonWeights, nullptr);
  BaseTag* base = tag;
  BaseTag::Free(base);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}
