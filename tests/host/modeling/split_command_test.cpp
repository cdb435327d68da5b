// The split modelling command: each result holds the selected polygons (or the whole object) with the points
// they use in their order, and every tag, selection and n-gon restricted to them, checked element by element
// through positions against the source; inputs it refuses, and failures that leave nothing behind.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "api.h"
#include "meshes.h"
#include "host_memory.h"

namespace
{
// A 4 by 3 cell grid has 5 by 4 = 20 points, indices 0 to 19. The loose point added after them is
// index 20.
const LONG kW = 4, kH = 3;                    // grid cells
const LONG kGridPoints = (kW + 1) * (kH + 1); // plus one loose point after them

PolygonObject* MakeSource()
{
  meshtest::Mesh m;
  for (LONG y = 0; y <= kH; ++y)
    for (LONG x = 0; x <= kW; ++x)
      m.points.push_back(Vector((Real)x, (Real)y, 0.0));
  // This point is used by no polygon, so it appears only when the whole object is split.
  m.points.push_back(Vector(9.0, 9.0, 9.0));
  m.polygons = meshtest::GridQuads(kW, kH);
  m.polygons[3] = CPolygon(3, 4, 9); // one triangle
  PolygonObject* op = meshtest::MakeObject(m).release();
  op->SetName(String("Source"));
  LONG polygonCount = op->GetPolygonCount(), pointCount = op->GetPointCount();

  // Polygon i gets x = i in every corner and y = 0 to 3. The c record's x therefore names its
  // source polygon.
  UVWTag* uvw = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, polygonCount));
  uvw->SetName(String("UV"));
  for (LONG i = 0; i < polygonCount; ++i)
    uvw->Set(i, UVWStruct(Vector(i, 0, 0), Vector(i, 1, 0), Vector(i, 2, 0), Vector(i, 3, 0)));
  VariableTag* map = op->MakeVariableTag(Tvertexmap, pointCount, uvw);
  for (LONG i = 0; i < pointCount; ++i)
    static_cast<SReal*>(map->GetDataAddressW())[i] = 0.5f * (SReal)i;
  SelectionTag* points = static_cast<SelectionTag*>(op->MakeTag(Tpointselection, map));
  // SelectAll is inclusive: points 5, 6, 7 and 8.
  points->GetBaseSelect()->SelectAll(5, 8);
  SelectionTag* polygons = static_cast<SelectionTag*>(op->MakeTag(Tpolygonselection, points));
  for (LONG i : {1, 5, 7})
    polygons->GetBaseSelect()->Select(i);
  SelectionTag* edges = static_cast<SelectionTag*>(op->MakeTag(Tedgeselection, polygons));
  // Edge e is side e%4 of polygon e/4. Edge 22 is polygon 5 side 2, edge 29 is polygon 7 side 1,
  // and edge 46 is polygon 11 side 2.
  for (LONG e : {1, 4, 22, 29, 46})
    edges->GetBaseSelect()->Select(e);
  SubdivisionWeightTag* weights = static_cast<SubdivisionWeightTag*>(op->MakeTag(Tsds, edges));
  std::vector<SReal> pointWeights;
  std::vector<PolygonWeight> polygonWeights;
  for (LONG i = 0; i < pointCount; ++i)
    pointWeights.push_back(0.01f * (SReal)i);
  for (LONG i = 0; i < polygonCount; ++i)
    polygonWeights.push_back(PolygonWeight{(SReal)i, (SReal)i + 0.25f, (SReal)i + 0.5f, (SReal)i + 0.75f});
  weights->SetWeights(pointWeights.data(), pointCount, polygonWeights.data(), polygonCount);
  op->MakeTag(Tphong, weights);

  // Every built-in selection gets different elements, so each one's restriction is checked on its
  // own.
  op->GetPointS()->SelectAll(0, 3);
  op->GetPointH()->Select(7);
  op->GetEdgeS()->SelectAll(20, 27);
  op->GetEdgeH()->Select(2);
  op->GetPhongBreak()->Select(21);
  op->GetPolygonH()->Select(6);
  // N-gon A: polygons 0 and 1 (kept when both are); n-gon B: polygons 5 and 6.
  op->ResizeObject(pointCount, polygonCount, 2);
  Pgon* ngons = op->GetNgonBase()->GetNgons();
  // Entries are edge indices 4*polygon+side. The last entry carries PGONEDGE_REPEAT, which
  // Outlines compares through PGONEDGE_FLAGMASK.
  const ULONG a[] = {0, 4, 5, 6, 2, PGONEDGE_REPEAT | 3};
  ngons[0].Resize(6);
  for (LONG i = 0; i < 6; ++i)
    ngons[0].SetEdge(i, a[i]);
  // Edges 20 to 27 are sides of polygons 5 and 6 only. Splitting off polygon 5 without polygon 6
  // must therefore drop this n-gon.
  const ULONG b[] = {20, 24, 25, 26, 22, 23};
  ngons[1].Resize(6);
  for (LONG i = 0; i < 6; ++i)
    ngons[1].SetEdge(i, b[i]);
  op->Message(MSG_UPDATE);
  return op;
}

void Free(BaseObject* op)
{
  BaseObject::Free(op);
}

// The null check in the loop condition lets this run when the command returned no array. Each
// object is freed before the array itself.
void FreeResults(AtomArray*& result)
{
  for (LONG i = 0; result && i < result->GetCount(); ++i)
    Free(static_cast<BaseObject*>(result->GetIndex(i)));
  AtomArray::Free(result);
}

// The caller's array (null or preallocated) goes in, and whatever the command leaves in
// data.result is handed back. This lets tests check both an allocated and an untouched result.
Bool Split(AtomArray& inputs, AtomArray*& result, LONG mode = MODELINGCOMMANDMODE_ALL)
{
  ModelingCommandData data;
  data.mode = mode;
  data.arr = &inputs;
  data.result = result;
  Bool ok = SendModelingCommand(MCOMMAND_SPLIT, data);
  result = data.result;
  return ok;
}

// The source index of every result point, found by its position (the source's positions are distinct).
std::vector<LONG> SourcePoints(const PolygonObject* src, const PolygonObject* piece)
{
  // Each piece point is searched for across all source points. This works because the source
  // positions are distinct. -1 marks a point with no match.
  std::vector<LONG> found;
  for (LONG j = 0; j < piece->GetPointCount(); ++j)
  {
    LONG index = -1;
    for (LONG i = 0; i < src->GetPointCount(); ++i)
      if (src->GetPointR()[i] == piece->GetPointR()[j])
        index = i;
    found.push_back(index);
  }
  return found;
}

std::vector<Vector> Corners(const PolygonObject* op, LONG polygon)
{
  // Compares positions rather than indices, because a piece renumbers its points.
  const CPolygon& p = op->GetPolygonR()[polygon];
  const Vector* v = op->GetPointR();
  return {v[p.a], v[p.b], v[p.c], v[p.d]};
}

std::pair<Vector, Vector> EdgeEnds(const PolygonObject* op, LONG edge)
{
  // Example: edge 6 is polygon 1, side 2, with ends at corners c and d.
  std::vector<Vector> c = Corners(op, edge / 4);
  return {c[(size_t)(edge % 4)], c[(size_t)((edge % 4 + 1) % 4)]};
}

const BaseSelect* TagSelection(const BaseObject* op, LONG type)
{
  return static_cast<const SelectionTag*>(op->GetTag(type))->GetBaseSelect();
}

const SubdivisionWeightData* Weights(const BaseObject* op)
{
  return static_cast<const SubdivisionWeightTag*>(op->GetTag(Tsds))->GetWeightData();
}

// Everything in the piece against the source polygons it says it holds (kept, ascending).
void ExpectRestrictedTo(const PolygonObject* src, const PolygonObject* piece, const std::vector<LONG>& kept)
{
  // The set of used corners is ascending. The piece's source indices must equal it exactly: no
  // extra, missing or reordered points.
  ASSERT_EQ(piece->GetPolygonCount(), (LONG)kept.size());
  // Points: exactly those the kept polygons use, in source order.
  std::set<LONG> used;
  for (LONG q : kept)
    for (LONG c : {src->GetPolygonR()[q].a, src->GetPolygonR()[q].b, src->GetPolygonR()[q].c, src->GetPolygonR()[q].d})
      used.insert(c);
  std::vector<LONG> from = SourcePoints(src, piece);
  EXPECT_EQ(from, std::vector<LONG>(used.begin(), used.end()));
  for (size_t k = 0; k < kept.size(); ++k)
  {
    // Triangles are checked separately, because position equality alone would not show the
    // triangle flag.
    EXPECT_EQ(Corners(piece, (LONG)k), Corners(src, kept[k])) << k;
    EXPECT_EQ(piece->GetPolygonR()[k].IsTriangle(), src->GetPolygonR()[kept[k]].IsTriangle());
  }
  const UVWTag* uvw = static_cast<const UVWTag*>(piece->GetTag(Tuvw));
  // There must be one UVW record per kept polygon, in kept order, matched by the c record that
  // encodes the source index.
  ASSERT_EQ(uvw->GetDataCount(), (LONG)kept.size());
  for (size_t k = 0; k < kept.size(); ++k)
    EXPECT_EQ(uvw->GetSlow((LONG)k).c, static_cast<const UVWTag*>(src->GetTag(Tuvw))->GetSlow(kept[k]).c);
  const VariableTag* map = static_cast<const VariableTag*>(piece->GetTag(Tvertexmap));
  ASSERT_EQ(map->GetDataCount(), piece->GetPointCount());
  const SubdivisionWeightData* weights = Weights(piece);
  ASSERT_EQ(weights->pointCount, piece->GetPointCount());
  ASSERT_EQ(weights->polygonCount, piece->GetPolygonCount());
  for (size_t j = 0; j < from.size(); ++j)
  {
    // Map and weight values must equal those of the source point that each piece point came from.
    EXPECT_EQ(static_cast<const SReal*>(map->GetDataAddressR())[j], 0.5f * (SReal)from[j]);
    EXPECT_EQ(weights->pointWeights[j], Weights(src)->pointWeights[from[j]]);
    EXPECT_EQ(piece->GetPointS()->IsSelected((LONG)j), src->GetPointS()->IsSelected(from[j])) << j;
    EXPECT_EQ(piece->GetPointH()->IsSelected((LONG)j), src->GetPointH()->IsSelected(from[j])) << j;
    EXPECT_EQ(TagSelection(piece, Tpointselection)->IsSelected((LONG)j),
              TagSelection(src, Tpointselection)->IsSelected(from[j]));
  }
  for (size_t k = 0; k < kept.size(); ++k)
  {
    LONG q = kept[k];
    EXPECT_EQ(weights->polygonWeights[k].cd, Weights(src)->polygonWeights[q].cd);
    EXPECT_EQ(piece->GetPolygonH()->IsSelected((LONG)k), src->GetPolygonH()->IsSelected(q));
    EXPECT_EQ(TagSelection(piece, Tpolygonselection)->IsSelected((LONG)k),
              TagSelection(src, Tpolygonselection)->IsSelected(q));
    for (LONG s = 0; s < 4; ++s)
    {
      // Side s of piece polygon k corresponds to side s of source polygon q. With k = 2 and q = 3,
      // edge 9 is compared with edge 13.
      LONG e = 4 * (LONG)k + s, f = 4 * q + s;
      EXPECT_EQ(piece->GetEdgeS()->IsSelected(e), src->GetEdgeS()->IsSelected(f)) << e;
      EXPECT_EQ(piece->GetEdgeH()->IsSelected(e), src->GetEdgeH()->IsSelected(f)) << e;
      EXPECT_EQ(piece->GetPhongBreak()->IsSelected(e), src->GetPhongBreak()->IsSelected(f)) << e;
      EXPECT_EQ(TagSelection(piece, Tedgeselection)->IsSelected(e), TagSelection(src, Tedgeselection)->IsSelected(f));
    }
  }
  // Nothing selected beyond the piece's elements.
  EXPECT_LT(TagSelection(piece, Tpointselection)->GetLastElement(), piece->GetPointCount());
  // Neither tag selection may reach past the last point or the last edge (4 per polygon).
  EXPECT_LT(TagSelection(piece, Tedgeselection)->GetLastElement(), 4 * piece->GetPolygonCount());
  EXPECT_NE(piece->GetTag(Tphong), nullptr);
  EXPECT_EQ(piece->GetName(), src->GetName());
  // The piece is returned detached, not inserted into any list.
  EXPECT_EQ(piece->GetListHead(), nullptr);
}

// The n-gons of the piece as outlines of point positions, with the entry flags.
std::vector<std::vector<std::pair<std::pair<Vector, Vector>, ULONG>>> Outlines(const PolygonObject* op,
                                                                               const std::vector<LONG>& which)
{
  // Edges become pairs of end positions plus flags, so n-gons can be compared across objects whose
  // indices differ.
  std::vector<std::vector<std::pair<std::pair<Vector, Vector>, ULONG>>> all;
  for (LONG n : which)
  {
    const Pgon& ngon = op->GetNgonBase()->GetNgons()[n];
    std::vector<std::pair<std::pair<Vector, Vector>, ULONG>> outline;
    for (LONG i = 0; i < ngon.GetCount(); ++i)
      outline.push_back({EdgeEnds(op, ngon.GetEdgeIndex(i)), ngon.GetEdge(i) & PGONEDGE_FLAGMASK});
    all.push_back(outline);
  }
  return all;
}
} // namespace

TEST(SplitCommand, KeepsTheSelectedPolygonsWithTheirPointsTagsSelectionsAndWholeNgons)
{
  host::memory::Watch watch;
  PolygonObject* src = MakeSource();
  // Polygons 0 and 1 carry n-gon A whole. Polygon 5 is kept without polygon 6, which breaks n-gon
  // B.
  const std::vector<LONG> kept = {0, 1, 3, 5, 10, 11};
  for (LONG q : kept)
    src->GetPolygonS()->Select(q);
  Atom* before = src->GetClone(COPYFLAGS_0);
  AtomArray inputs;
  inputs.Append(src);
  AtomArray* result = nullptr;
  ASSERT_TRUE(Split(inputs, result));
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->GetCount(), 1);
  PolygonObject* piece = static_cast<PolygonObject*>(result->GetIndex(0));
  ASSERT_TRUE(piece->IsInstanceOf(Opolygon));
  ExpectRestrictedTo(src, piece, kept);
  // Every polygon of the piece was selected in the source, so all stay selected.
  EXPECT_EQ(piece->GetPolygonS()->GetCount(), (LONG)kept.size());
  // N-gon A (polygons 0 and 1) goes along; n-gon B loses polygon 6 and stays behind.
  ASSERT_EQ(piece->GetNgonCount(), 1);
  EXPECT_EQ(Outlines(piece, {0}), Outlines(src, {0}));
  // The source is unchanged.
  const PolygonObject* old = static_cast<const PolygonObject*>(before);
  EXPECT_EQ(meshtest::PointsOf(src), std::vector<Vector>(old->GetPointR(), old->GetPointR() + old->GetPointCount()));
  EXPECT_EQ(src->GetNgonCount(), 2);
  EXPECT_EQ(static_cast<const UVWTag*>(src->GetTag(Tuvw))->GetDataCount(), src->GetPolygonCount());
  Free(static_cast<BaseObject*>(before));
  FreeResults(result);
  Free(src);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(SplitCommand, WithNothingSelectedTheWholeObjectGoesLoosePointsIncluded)
{
  host::memory::Watch watch;
  PolygonObject* src = MakeSource();
  AtomArray inputs;
  inputs.Append(src);
  AtomArray* result = nullptr;
  ASSERT_TRUE(Split(inputs, result));
  PolygonObject* piece = static_cast<PolygonObject*>(result->GetIndex(0));
  // With no polygon selected, every point is kept, including the loose point 20.
  EXPECT_EQ(meshtest::PointsOf(piece), meshtest::PointsOf(src));
  for (LONG i = 0; i < src->GetPolygonCount(); ++i)
    EXPECT_EQ(piece->GetPolygonR()[i], src->GetPolygonR()[i]);
  std::vector<LONG> all;
  for (LONG i = 0; i < src->GetPolygonCount(); ++i)
    all.push_back(i);
  EXPECT_EQ(Outlines(piece, {0, 1}), Outlines(src, {0, 1}));
  // 21 values: the 20 grid points plus the loose one.
  EXPECT_EQ(static_cast<const VariableTag*>(piece->GetTag(Tvertexmap))->GetDataCount(), kGridPoints + 1);
  EXPECT_EQ(Weights(piece)->pointCount, kGridPoints + 1);
  // Polygon indices are unchanged, so the edge selection must match the source's exactly.
  EXPECT_TRUE(*TagSelection(piece, Tedgeselection) == *TagSelection(src, Tedgeselection));
  FreeResults(result);
  Free(src);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(SplitCommand, OneResultPerInputInOrderAndStaleWeightsAreDropped)
{
  host::memory::Watch watch;
  PolygonObject* first = MakeSource();
  PolygonObject* second = MakeSource();
  // The first object has nothing selected and yields everything. The second keeps only polygon 4.
  second->GetPolygonS()->Select(4);
  // Weights whose count no longer matches the object are not carried over.
  const SReal stale[2] = {1.0f, 2.0f};
  static_cast<SubdivisionWeightTag*>(second->GetTag(Tsds))
    ->SetWeights(stale, 2, Weights(second)->polygonWeights, second->GetPolygonCount());
  AtomArray inputs;
  inputs.Append(first);
  inputs.Append(second);
  AtomArray* result = AtomArray::Alloc();
  ASSERT_TRUE(Split(inputs, result));
  ASSERT_EQ(result->GetCount(), 2);
  EXPECT_EQ(static_cast<PolygonObject*>(result->GetIndex(0))->GetPolygonCount(), first->GetPolygonCount());
  const PolygonObject* piece = static_cast<const PolygonObject*>(result->GetIndex(1));
  ASSERT_EQ(piece->GetPolygonCount(), 1);
  EXPECT_EQ(Corners(piece, 0), Corners(second, 4));
  EXPECT_EQ(Weights(piece)->pointWeights, nullptr);
  EXPECT_EQ(Weights(piece)->pointCount, 0);
  EXPECT_EQ(Weights(piece)->polygonWeights[0].ab, 4.0f);
  EXPECT_EQ(piece->GetNgonCount(), 0);
  FreeResults(result);
  Free(first);
  Free(second);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(SplitCommand, ElementsWithoutARecordInAShortTagGetZero)
{
  // Four quads in a row; the UVW tag holds records for polygons 0 and 1 only, the vertex map values for points
  // 0 to 3 only. The piece of polygons 2 and 3 (points 4 to 9) has no source records at all.
  meshtest::Mesh m;
  // Point 2x is at height 0 and 2x+1 at height 1. Quad i uses 2i, 2i+2, 2i+3 and 2i+1, so quads 2
  // and 3 use points 4 to 9.
  for (LONG x = 0; x <= 4; ++x)
  {
    m.points.push_back(Vector((Real)x, 0, 0));
    m.points.push_back(Vector((Real)x, 1, 0));
  }
  for (LONG i = 0; i < 4; ++i)
    m.polygons.push_back(CPolygon(2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1));
  PolygonObject* op = meshtest::MakeObject(m).release();
  // Only two UVW records for four polygons, and four map values for ten points.
  UVWTag* uvw = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, 2));
  for (LONG i = 0; i < 2; ++i)
  {
    Vector u(0.1 * (i + 1), 0, 0);
    uvw->Set(i, UVWStruct(u, u, u, u));
  }
  VariableTag* map = op->MakeVariableTag(Tvertexmap, 4, uvw);
  for (LONG i = 0; i < 4; ++i)
    static_cast<SReal*>(map->GetDataAddressW())[i] = 1.0f + (SReal)i;
  op->GetPolygonS()->SelectAll(2, 3);
  AtomArray inputs;
  inputs.Append(op);
  AtomArray* result = AtomArray::Alloc();
  ASSERT_TRUE(Split(inputs, result));
  const PolygonObject* piece = static_cast<const PolygonObject*>(result->GetIndex(0));
  const UVWTag* pieceUVW = static_cast<const UVWTag*>(piece->GetTag(Tuvw));
  const VariableTag* pieceMap = static_cast<const VariableTag*>(piece->GetTag(Tvertexmap));
  ASSERT_EQ(pieceUVW->GetDataCount(), 2);
  ASSERT_EQ(pieceMap->GetDataCount(), 6);
  // Polygons and points without a source record are expected to come out as zero.
  for (LONG i = 0; i < 2; ++i)
    EXPECT_EQ(pieceUVW->GetSlow(i).a, Vector()) << "polygon " << i;
  for (LONG i = 0; i < 6; ++i)
    EXPECT_EQ(static_cast<const SReal*>(pieceMap->GetDataAddressR())[i], 0.0f) << "point " << i;
  FreeResults(result);
  Free(op);
}

TEST(SplitCommand, RefusedInputsMakeNothing)
{
  host::memory::Watch watch;
  PolygonObject* src = MakeSource();
  BaseObject* null = BaseObject::Alloc(Onull);
  PolygonObject* broken = MakeSource();
  broken->GetPolygonW()[2].c = 99; // a corner beyond the points
  struct Case
  {
    std::vector<Atom*> inputs;
    LONG mode;
  };
  // Cases: a non-polygon object mixed with a valid one, no inputs, a point-selection mode, and one
  // input with an out-of-range corner. Each is refused as a whole.
  const Case cases[] = {{{src, null}, MODELINGCOMMANDMODE_ALL},
                        {{}, MODELINGCOMMANDMODE_ALL},
                        {{src}, MODELINGCOMMANDMODE_POINTSELECTION},
                        {{src, broken}, MODELINGCOMMANDMODE_ALL}};
  for (const Case& c : cases)
  {
    AtomArray inputs;
    for (Atom* atom : c.inputs)
      inputs.Append(atom);
    AtomArray* result = nullptr;
    EXPECT_FALSE(Split(inputs, result, c.mode));
    EXPECT_EQ(result, nullptr);
    AtomArray* given = AtomArray::Alloc();
    given->Append(src);
    // A failed call must not touch a preallocated array: src stays its only entry.
    EXPECT_FALSE(Split(inputs, given, c.mode));
    EXPECT_EQ(given->GetCount(), 1); // left as it was
    AtomArray::Free(given);
  }
  Free(src);
  Free(null);
  Free(broken);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(SplitCommand, RunningOutOfMemoryAnywhereMakesNothingAndLeaksNothing)
{
  PolygonObject* src = MakeSource();
  for (LONG q : {0, 1, 2, 8})
    src->GetPolygonS()->Select(q);
  AtomArray inputs;
  inputs.Append(src);
  // The same object twice yields two results, doubling the allocations the loop must step through.
  inputs.Append(src);
  bool succeeded = false;
  // Allocation n fails on each pass, so every allocation point is hit in turn until a run finishes
  // without reaching a failing one.
  for (VLONG n = 1; n < 2000 && !succeeded; ++n)
  {
    host::memory::Watch watch;
    AtomArray* result = nullptr;
    host::memory::FailNthAllocation(n);
    Bool ok = Split(inputs, result);
    host::memory::ClearFailures();
    if (ok)
    {
      succeeded = true;
      ASSERT_EQ(result->GetCount(), 2);
      ExpectRestrictedTo(src, static_cast<PolygonObject*>(result->GetIndex(1)), {0, 1, 2, 8});
      FreeResults(result);
    }
    else
      EXPECT_EQ(result, nullptr) << n;
    EXPECT_EQ(watch.LeakedBlocks(), 0) << n;
  }
  EXPECT_TRUE(succeeded);
  Free(src);
}
