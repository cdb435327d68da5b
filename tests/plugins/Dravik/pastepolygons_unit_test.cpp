// The paste's pieces on their own: selections shifted by an offset (edges by four per polygon, clipped at the
// index range), the copied tag types, and tag data copied at offsets, subdivision weights into target arrays
// grown to the target's counts, mismatched counts skipped, and allocation failures that copy nothing.
#include <gtest/gtest.h>

#include <vector>

#include "api.h"
#include "meshes.h"
#include "pastepolygons.h"
#include "host_memory.h"

namespace
{
std::vector<LONG> Indices(const BaseSelect* s)
{
  std::vector<LONG> out;
  LONG a = 0, b = 0;
  // GetRange reports one run of selected indices per segment and returns false past the last one,
  // which ends the walk; the inner loop stops at 32 entries so a run near the top of the index
  // range cannot grow the list without end.
  for (LONG seg = 0; s->GetRange(seg, MAXLONGl, &a, &b); ++seg)
    for (LONG i = a; i <= b && out.size() < 32; ++i)
      out.push_back(i);
  return out;
}

// Every polygon gets the same quad 0, 1, 2, 3 whatever the point count, since the tests depend
// only on the point and polygon counts.
PolygonObject* Quads(LONG points, LONG polygons)
{
  PolygonObject* op = PolygonObject::Alloc(points, polygons);
  for (LONG i = 0; i < polygons; ++i)
    op->GetPolygonW()[i] = CPolygon(0, 1, 2, 3);
  return op;
}

// Each polygon weight gets the same value on all four sides, so reading the ab side alone is
// enough to check it. The source and target tags in the tests below are all given the same name.
SubdivisionWeightTag* Creases(PolygonObject* op, const std::vector<SReal>& points, const std::vector<SReal>& polygons)
{
  SubdivisionWeightTag* tag = static_cast<SubdivisionWeightTag*>(op->MakeTag(Tsds));
  tag->SetName(String("C"));
  std::vector<PolygonWeight> w;
  for (SReal v : polygons)
    w.push_back(PolygonWeight{v, v, v, v});
  tag->SetWeights(points.data(), (LONG)points.size(), w.data(), (LONG)w.size());
  // Clears the flag that Creases' own SetWeights left, so a later check of changed sees only what
  // CopyTagData did.
  tag->GetWeightData()->changed = FALSE;
  return tag;
}

std::vector<SReal> PointWeights(const SubdivisionWeightTag* tag)
{
  const SubdivisionWeightData* d = tag->GetWeightData();
  // Copies exactly pointCount entries, so the result's length also shows whether the array was
  // grown.
  return std::vector<SReal>(d->pointWeights, d->pointWeights + d->pointCount);
}

std::vector<SReal> PolygonWeightsAB(const SubdivisionWeightTag* tag)
{
  const SubdivisionWeightData* d = tag->GetWeightData();
  std::vector<SReal> out;
  for (LONG i = 0; i < d->polygonCount; ++i)
    out.push_back(d->polygonWeights[i].ab);
  return out;
}

// Passes the object through a BaseObject* local so that one helper can free every PolygonObject
// these tests allocate.
void Free(PolygonObject* op)
{
  BaseObject* base = op;
  BaseObject::Free(base);
}
} // namespace

TEST(DravikShiftSelection, IndicesMoveByTheOffsetAndEdgesByFourPerPolygon)
{
  struct Case
  {
    std::vector<std::pair<LONG, LONG>> ranges;
    LONG offset;
    bool edges;
    // Each expected list holds index 1 because the target is seeded with it before the shift,
    // which shows that shifted indices are added to the target, not put in its place.
    std::vector<LONG> expected; // the target already holds index 1
  };
  // Edge case: offset 3 polygons moves each edge by 4 x 3 = 12, so 1 becomes 13 and 6, 7 become
  // 18, 19. The last case shifts 0..5 by MAXLONGl - 2, and only the two results below MAXLONGl are
  // kept.
  const Case cases[] = {
    {{{0, 2}, {5, 5}}, 10, false, {1, 10, 11, 12, 15}},
    {{{1, 1}, {6, 7}}, 3, true, {1, 13, 18, 19}}, // edge 6 = polygon 1 side 2 -> polygon 4 side 2
    {{}, 4, false, {1}},
    {{{0, 5}}, MAXLONGl - 2, false, {1, MAXLONGl - 2, MAXLONGl - 1}}, // clipped (the read stops below MAXLONGl)
  };
  for (const Case& c : cases)
  {
    BaseSelect* source = BaseSelect::Alloc();
    BaseSelect* target = BaseSelect::Alloc();
    for (const auto& r : c.ranges)
      source->SelectAll(r.first, r.second);
    target->Select(1);
    if (c.edges)
      ShiftEdgeSelection(source, target, c.offset);
    else
      ShiftSelection(source, target, c.offset);
    EXPECT_EQ(Indices(target), c.expected) << c.offset;
    // A null source or a null target must leave the target as it was, which the next check
    // confirms.
    ShiftSelection(nullptr, target, 1);
    ShiftSelection(source, nullptr, 1);
    ShiftEdgeSelection(nullptr, target, 1);
    EXPECT_EQ(Indices(target), c.expected);
    BaseSelect::Free(source);
    BaseSelect::Free(target);
  }
}

TEST(DravikCopiedTags, SixKindsInTheirOrder)
{
  // The table must list these six IDs in exactly this order.
  EXPECT_EQ(std::vector<LONG>(CopiedTagTypes, CopiedTagTypes + kCopiedTagTypeCount),
            (std::vector<LONG>{5682, 5671, 5673, 5674, 5701, 1007579}));
  PolygonObject* op = Quads(4, 1);
  // CopiedTagType returns the tag's own type for kinds in the table and 0 for any other, as the
  // phong and texture tags show.
  EXPECT_EQ(CopiedTagType(op->MakeTag(Tuvw)), Tuvw);
  EXPECT_EQ(CopiedTagType(op->MakeTag(Tsds)), Tsds);
  EXPECT_EQ(CopiedTagType(op->MakeTag(Tphong)), 0);
  EXPECT_EQ(CopiedTagType(op->MakeTag(Ttexture)), 0);
  Free(op);
}

TEST(DravikCopyTagData, WeightsGoIntoTargetArraysGrownToTheTargetsCounts)
{
  // The Watch records the blocks allocated from here on, so the final check covers the arrays that
  // CopyTagData grows.
  host::memory::Watch watch;
  PolygonObject* piece = Quads(3, 1);
  SubdivisionWeightTag* from = Creases(piece, {7.0f, 8.0f, 9.0f}, {5.0f});
  PolygonObject* target = Quads(5, 2);
  // The target's arrays still have the counts from before it grew (2 points, 1 polygon).
  SubdivisionWeightTag* to = Creases(target, {1.0f, 2.0f}, {3.0f});
  // The fourth argument is the polygon offset and the fifth the point offset. The source point
  // weights 7, 8, 9 land at target indices 2..4 of 5, and polygon weight 5 lands at index 1 of 2,
  // which leaves the target's old 1, 2 and 3 where they were.
  CopyTagData(from, piece, target, 1, 2);
  EXPECT_EQ(PointWeights(to), (std::vector<SReal>{1.0f, 2.0f, 7.0f, 8.0f, 9.0f}));
  EXPECT_EQ(PolygonWeightsAB(to), (std::vector<SReal>{3.0f, 5.0f}));
  EXPECT_TRUE(to->GetWeightData()->changed);

  // A target tag without arrays gets arrays of the target's counts.
  PolygonObject* bare = Quads(5, 2);
  // This tag is never given weights, so CopyTagData has to allocate both arrays itself.
  SubdivisionWeightTag* empty = static_cast<SubdivisionWeightTag*>(bare->MakeTag(Tsds));
  empty->SetName(String("C"));
  CopyTagData(from, piece, bare, 1, 2);
  // Entries that nothing was copied into are zero.
  EXPECT_EQ(PointWeights(empty), (std::vector<SReal>{0.0f, 0.0f, 7.0f, 8.0f, 9.0f}));
  EXPECT_EQ(PolygonWeightsAB(empty), (std::vector<SReal>{0.0f, 5.0f}));
  Free(piece);
  Free(target);
  Free(bare);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(DravikCopyTagData, MismatchedCountsAndFailedAllocationsCopyNothing)
{
  host::memory::Watch watch;
  PolygonObject* target = Quads(5, 2);
  SubdivisionWeightTag* to = Creases(target, {1.0f, 2.0f}, {3.0f});
  // A five-entry vertex map named "M" on the target, which the short source map below would write
  // into.
  VariableTag* map = target->MakeVariableTag(Tvertexmap, 5);
  map->SetName(String("M"));

  // The object has 3 points but its tag weights only 2. The counts do not match, so CopyTagData
  // must copy nothing and must not set changed.
  PolygonObject* stale = Quads(3, 1); // its weights are for 2 points
  SubdivisionWeightTag* staleTag = Creases(stale, {7.0f, 8.0f}, {5.0f});
  CopyTagData(staleTag, stale, target, 1, 2);
  EXPECT_EQ(PointWeights(to), (std::vector<SReal>{1.0f, 2.0f}));
  EXPECT_FALSE(to->GetWeightData()->changed);
  VariableTag* shortMap = stale->MakeVariableTag(Tvertexmap, 2);
  shortMap->SetName(String("M"));
  // Had this copy gone through, the 4 at source index 0 would land at target index 2 (point offset
  // 2). The map holds 2 entries for an object of 3 points, so the target map stays 0 there.
  static_cast<SReal*>(shortMap->GetDataAddressW())[0] = 4.0f;
  CopyTagData(shortMap, stale, target, 1, 2);
  EXPECT_EQ(static_cast<const SReal*>(map->GetDataAddressR())[2], 0.0f);

  PolygonObject* piece = Quads(3, 1);
  SubdivisionWeightTag* from = Creases(piece, {7.0f, 8.0f, 9.0f}, {5.0f});
  // Allocations made from pastepolygons.cpp fail from here on, so growing the target's arrays
  // fails and the target tag must keep its old weights and its cleared flag.
  host::memory::FailTag("pastepolygons.cpp");
  CopyTagData(from, piece, target, 1, 2);
  // Failures are cleared before the checks and frees, so that only the copy runs under them.
  host::memory::ClearFailures();
  EXPECT_EQ(PointWeights(to), (std::vector<SReal>{1.0f, 2.0f}));
  EXPECT_FALSE(to->GetWeightData()->changed);
  Free(target);
  Free(stale);
  Free(piece);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}
