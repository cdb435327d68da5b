// The modelling kernel: welds checked against an oracle that works on positions instead of indices, the shapes
// a quad and a triangle collapse to, selections, vertex maps, n-gons and segments kept in step, failures that
// change nothing, and undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "api.h"
#include "meshes.h"
#include "host_memory.h"
#include "host_undo.h"
#include "host_document.h"

using meshtest::Grid;
using meshtest::MakeObject;
using meshtest::ObjectPtr;

namespace
{
typedef std::vector<std::pair<Real, Real>> Cycle; // a polygon as the (x, y) of its corners

LONG CornerCount(const CPolygon& p)
{
  return p.IsTriangle() ? 3 : 4;
}
LONG Corner(const CPolygon& p, LONG k)
{
  return k == 0 ? p.a : k == 1 ? p.b : k == 2 ? p.c : p.d;
}
Vector UV(const UVWStruct& uvw, LONG k)
{
  return k == 0 ? uvw.a : k == 1 ? uvw.b : k == 2 ? uvw.c : uvw.d;
}

// Rotated so that the smallest corner comes first: equal cycles compare equal whatever corner starts them.
Cycle Normalised(Cycle c)
{
  std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
  return c;
}

// The polygons as position cycles; the grid's positions are distinct, so this names every polygon.
std::multiset<Cycle> PolygonCycles(PolygonObject* op)
{
  std::multiset<Cycle> cycles;
  for (LONG i = 0; i < op->GetPolygonCount(); ++i)
  {
    const CPolygon& p = op->GetPolygonR()[i];
    Cycle c;
    for (LONG k = 0; k < CornerCount(p); ++k)
      c.push_back({op->GetPointR()[Corner(p, k)].x, op->GetPointR()[Corner(p, k)].y});
    cycles.insert(Normalised(c));
  }
  return cycles;
}

// What the welds should leave, worked out on positions: each corner moves to its final target's position,
// equal neighbours merge, and a polygon with fewer than three corners, or a position twice, is gone.
std::multiset<Cycle> ExpectedCycles(PolygonObject* op, const std::vector<LONG>& finalTarget)
{
  std::multiset<Cycle> cycles;
  for (LONG i = 0; i < op->GetPolygonCount(); ++i)
  {
    const CPolygon& p = op->GetPolygonR()[i];
    Cycle c;
    for (LONG k = 0; k < CornerCount(p); ++k)
    {
      Vector v = op->GetPointR()[finalTarget[(size_t)Corner(p, k)]];
      std::pair<Real, Real> xy{v.x, v.y};
      if (c.empty() || c.back() != xy)
        c.push_back(xy);
    }
    if (c.size() > 1 && c.back() == c.front())
      c.pop_back();
    std::set<std::pair<Real, Real>> distinct(c.begin(), c.end());
    if (c.size() >= 3 && distinct.size() == c.size())
      cycles.insert(Normalised(c));
  }
  return cycles;
}

// Each corner's UVW is its point's original position, so a corner tells where its data came from.
void AddPositionUVs(PolygonObject* op)
{
  UVWTag* tag = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, op->GetPolygonCount()));
  for (LONG i = 0; i < op->GetPolygonCount(); ++i)
  {
    const CPolygon& p = op->GetPolygonR()[i];
    const Vector* pts = op->GetPointR();
    tag->Set(i, UVWStruct(pts[p.a], pts[p.b], pts[p.c], pts[p.d]));
  }
}

// Edges as unordered pairs of end positions.
typedef std::pair<std::pair<Real, Real>, std::pair<Real, Real>> EdgeKey;
EdgeKey KeyOf(const Vector& p, const Vector& q)
{
  std::pair<Real, Real> a{p.x, p.y}, b{q.x, q.y};
  return a < b ? EdgeKey{a, b} : EdgeKey{b, a};
}

bool EdgeEnds(PolygonObject* op, LONG edge, Vector* p, Vector* q)
{
  LONG poly = edge / 4, side = edge % 4;
  if (poly >= op->GetPolygonCount())
    return false;
  const CPolygon& c = op->GetPolygonR()[poly];
  LONG n = CornerCount(c);
  if (n == 3 && side == 2)
    return false;
  LONG s = n == 3 && side == 3 ? 2 : side, e = n == 3 && side == 3 ? 0 : (side + 1) % n;
  *p = op->GetPointR()[Corner(c, s)];
  *q = op->GetPointR()[Corner(c, e)];
  return true;
}

std::set<EdgeKey> SelectedEdges(PolygonObject* op, const BaseSelect* select)
{
  std::set<EdgeKey> keys;
  for (LONG e = 0; e < 4 * op->GetPolygonCount(); ++e)
  {
    Vector p, q;
    if (select->IsSelected(e) && EdgeEnds(op, e, &p, &q))
      keys.insert(KeyOf(p, q));
  }
  return keys;
}

struct Snapshot
{
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;
  std::vector<UVWStruct> uvws;
  std::vector<LONG> pointSelection, edgeSelection;
  LONG ngons = 0;
  std::vector<ULONG> outlines;

  explicit Snapshot(PolygonObject* op)
  {
    points.assign(op->GetPointR(), op->GetPointR() + op->GetPointCount());
    polygons.assign(op->GetPolygonR(), op->GetPolygonR() + op->GetPolygonCount());
    UVWTag* tag = static_cast<UVWTag*>(op->GetTag(Tuvw));
    for (LONG i = 0; tag && i < tag->GetDataCount(); ++i)
      uvws.push_back(tag->GetSlow(i));
    for (LONG i = 0; i <= op->GetPointS()->GetLastElement(); ++i)
      if (op->GetPointS()->IsSelected(i))
        pointSelection.push_back(i);
    for (LONG i = 0; i <= op->GetEdgeS()->GetLastElement(); ++i)
      if (op->GetEdgeS()->IsSelected(i))
        edgeSelection.push_back(i);
    ngons = op->GetNgonCount();
    for (LONG n = 0; n < ngons; ++n)
      for (LONG i = 0; i < op->GetNgonBase()->GetNgons()[n].GetCount(); ++i)
        outlines.push_back(op->GetNgonBase()->GetNgons()[n].GetEdge(i));
  }
  bool operator==(const Snapshot& o) const
  {
    auto sameUVs = [](const std::vector<UVWStruct>& x, const std::vector<UVWStruct>& y) {
      if (x.size() != y.size())
        return false;
      for (size_t i = 0; i < x.size(); ++i)
        if (x[i].a != y[i].a || x[i].b != y[i].b || x[i].c != y[i].c || x[i].d != y[i].d)
          return false;
      return true;
    };
    return points == o.points && polygons == o.polygons && sameUVs(uvws, o.uvws) &&
           pointSelection == o.pointSelection && edgeSelection == o.edgeSelection && ngons == o.ngons &&
           outlines == o.outlines;
  }
};

Bool Weld(PolygonObject* op, const std::vector<std::pair<LONG, LONG>>& welds, LONG flags = MODELING_COMMIT_NONE)
{
  Modeling* kernel = Modeling::Alloc();
  Bool ok = kernel && kernel->InitObject(op);
  for (const auto& w : welds)
    ok = ok && kernel->WeldPoints(op, w.first, w.second);
  ok = ok && kernel->Commit(op, flags);
  Modeling::Free(kernel);
  return ok;
}
} // namespace

TEST(ModelingKernel, RandomWeldsMatchThePositionOracleAndCornersKeepTheirOwnUVs)
{
  for (unsigned seed = 1; seed <= 40; ++seed)
  {
    std::mt19937 rng(seed);
    ObjectPtr op = MakeObject(Grid(4, 3, seed % 3 == 0, 0.0, seed));
    AddPositionUVs(op.get());
    LONG n = op->GetPointCount();
    std::vector<Vector> original = meshtest::PointsOf(op.get());
    std::vector<LONG> onto((size_t)n);
    for (LONG i = 0; i < n; ++i)
      onto[(size_t)i] = i;
    auto resolve = [&](LONG i) {
      while (onto[(size_t)i] != i)
        i = onto[(size_t)i];
      return i;
    };
    std::vector<std::pair<LONG, LONG>> welds;
    std::uniform_int_distribution<LONG> pick(0, n - 1);
    for (int k = 0; k < 1 + (int)(seed % 4); ++k)
    {
      LONG s = pick(rng), t = pick(rng);
      if (onto[(size_t)s] != s)
        continue;
      welds.push_back({s, t});
      if (resolve(t) != s)
        onto[(size_t)s] = resolve(t);
    }
    std::vector<LONG> finalTarget((size_t)n);
    std::vector<Vector> keptPoints;
    for (LONG i = 0; i < n; ++i)
    {
      finalTarget[(size_t)i] = resolve(i);
      if (finalTarget[(size_t)i] == i)
        keptPoints.push_back(original[(size_t)i]);
    }
    std::multiset<Cycle> expected = ExpectedCycles(op.get(), finalTarget);

    ASSERT_TRUE(Weld(op.get(), welds)) << "seed " << seed;
    EXPECT_EQ(meshtest::PointsOf(op.get()), keptPoints) << "the remaining points keep their order; seed " << seed;
    EXPECT_EQ(PolygonCycles(op.get()), expected) << "seed " << seed;
    UVWTag* tag = static_cast<UVWTag*>(op->GetTag(Tuvw));
    ASSERT_EQ(tag->GetDataCount(), op->GetPolygonCount());
    for (LONG i = 0; i < op->GetPolygonCount(); ++i)
    {
      const CPolygon& p = op->GetPolygonR()[i];
      UVWStruct uvw = tag->GetSlow(i);
      if (p.IsTriangle())
      {
        EXPECT_EQ(uvw.d, uvw.c) << "a triangle's d repeats c; seed " << seed;
      }
      for (LONG k = 0; k < CornerCount(p); ++k)
      {
        // The corner's UV is the original position of a point that now is this corner's point.
        Vector at = op->GetPointR()[Corner(p, k)], uv = UV(uvw, k);
        bool found = false;
        for (LONG j = 0; j < n; ++j)
          found = found || (original[(size_t)finalTarget[(size_t)j]] == at && original[(size_t)j] == uv);
        EXPECT_TRUE(found) << "seed " << seed << " polygon " << i << " corner " << k;
      }
    }
  }
}

// One polygon over the points of a unit square (0 (0,0), 1 (1,0), 2 (1,1), 3 (0,1)) with one weld: what remains,
// with the UV of the corner that stays in each place and the old sides' new edges.
TEST(ModelingKernel, AQuadWithARepeatedCornerBecomesATriangleAndCollapsedOnesGo)
{
  struct Case
  {
    CPolygon polygon;
    LONG source, target;
    std::vector<LONG> corners; // expected corners as the original point numbers (empty: removed)
    std::vector<LONG> uvFrom;  // the original point whose UV each corner carries
  };
  const Case cases[] = {
    {CPolygon(0, 1, 2, 3), 1, 0, {0, 2, 3}, {0, 2, 3}},
    {CPolygon(0, 1, 2, 3), 0, 1, {1, 2, 3}, {0, 2, 3}},
    {CPolygon(0, 1, 2, 3), 2, 1, {0, 1, 3}, {0, 1, 3}},
    {CPolygon(0, 1, 2, 3), 3, 2, {0, 1, 2}, {0, 1, 2}},
    {CPolygon(0, 1, 2, 3), 3, 0, {0, 1, 2}, {0, 1, 2}},
    {CPolygon(0, 1, 2, 3), 2, 0, {}, {}},
    {CPolygon(0, 1, 2), 2, 0, {}, {}},
    {CPolygon(0, 1, 2), 3, 0, {0, 1, 2}, {0, 1, 2}},
  };
  for (const Case& c : cases)
  {
    ObjectPtr op(PolygonObject::Alloc(4, 1));
    Vector square[4] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
    for (LONG i = 0; i < 4; ++i)
      op->GetPointW()[i] = square[i];
    op->GetPolygonW()[0] = c.polygon;
    AddPositionUVs(op.get());
    for (LONG side : c.polygon.IsTriangle() ? std::vector<LONG>{0, 1, 3} : std::vector<LONG>{0, 1, 2, 3})
      op->GetEdgeS()->Select(side);
    std::set<EdgeKey> edgesBefore = SelectedEdges(op.get(), op->GetEdgeS());
    ASSERT_TRUE(Weld(op.get(), {{c.source, c.target}}));
    ASSERT_EQ(op->GetPolygonCount(), c.corners.empty() ? 0 : 1) << c.source << " onto " << c.target;
    EXPECT_EQ(op->GetPointCount(), 3);
    EXPECT_EQ(static_cast<UVWTag*>(op->GetTag(Tuvw))->GetDataCount(), op->GetPolygonCount());
    if (c.corners.empty())
    {
      EXPECT_EQ(op->GetEdgeS()->GetCount(), 0) << "the edges of a removed polygon go";
      continue;
    }
    const CPolygon& p = op->GetPolygonR()[0];
    UVWStruct uvw = static_cast<UVWTag*>(op->GetTag(Tuvw))->GetSlow(0);
    ASSERT_EQ(CornerCount(p), (LONG)c.corners.size());
    for (LONG k = 0; k < CornerCount(p); ++k)
    {
      EXPECT_EQ(op->GetPointR()[Corner(p, k)], square[c.corners[(size_t)k]]) << c.source << " onto " << c.target;
      EXPECT_EQ(UV(uvw, k), square[c.uvFrom[(size_t)k]]) << c.source << " onto " << c.target << " corner " << k;
    }
    // Every old side whose ends stay apart is still selected, now between the welded positions.
    std::set<EdgeKey> expected;
    for (const EdgeKey& e : edgesBefore)
    {
      auto moved = [&](std::pair<Real, Real> xy) {
        return xy == std::make_pair(square[c.source].x, square[c.source].y)
                 ? std::make_pair(square[c.target].x, square[c.target].y)
                 : xy;
      };
      std::pair<Real, Real> a = moved(e.first), b = moved(e.second);
      if (a != b)
        expected.insert(a < b ? EdgeKey{a, b} : EdgeKey{b, a});
    }
    EXPECT_EQ(SelectedEdges(op.get(), op->GetEdgeS()), expected) << c.source << " onto " << c.target;
    EXPECT_EQ(op->GetEdgeS()->GetCount(), (LONG)expected.size()) << "no edge of nothing is selected";
  }
}

namespace
{
// Subdivision weights of the grid below: point i weighs i, side s of polygon j weighs 10 j + s + 1.
SReal SideWeightOf(LONG polygon, LONG side)
{
  return (SReal)(10 * polygon + side + 1);
}

// A 2 x 2 grid (points 0..8 row by row, quads 0..3) as one n-gon, with selections, hidden states, a vertex map
// (value = point index), a point selection tag, an edge selection tag and subdivision weights.
ObjectPtr NgonGrid()
{
  ObjectPtr op = MakeObject(Grid(2, 2, false, 0.0, 1));
  AddPositionUVs(op.get());
  op->ResizeObject(op->GetPointCount(), op->GetPolygonCount(), 1);
  // The outline: q0 a-b, q1 a-b, q1 b-c, q3 b-c, q3 c-d, q2 c-d, q2 d-a, q0 d-a.
  const ULONG outline[] = {0, 4, 5, 13, 14, 10, 11, 3};
  Pgon& pgon = op->GetNgonBase()->GetNgons()[0];
  pgon.Resize(8);
  for (LONG i = 0; i < 8; ++i)
    pgon.SetEdge(i, outline[i]);
  op->Message(MSG_UPDATE);
  VariableTag* map = op->MakeVariableTag(Tvertexmap, op->GetPointCount());
  for (LONG i = 0; i < op->GetPointCount(); ++i)
    static_cast<SReal*>(map->GetDataAddressW())[i] = (SReal)i;
  op->GetPointS()->SelectAll(0, 8);
  op->GetPointH()->Select(5);
  op->GetPolygonS()->Select(0);
  op->GetPolygonS()->Select(3);
  op->GetPolygonH()->Select(1);
  op->GetEdgeS()->SelectAll(0, 15);
  op->GetPhongBreak()->Select(2);
  SelectionTag* points = static_cast<SelectionTag*>(op->MakeTag(Tpointselection));
  points->GetBaseSelect()->Select(4);
  points->GetBaseSelect()->Select(8);
  SelectionTag* edges = static_cast<SelectionTag*>(op->MakeTag(Tedgeselection));
  edges->GetBaseSelect()->Select(1); // q0 b-c: from (1, 0) to (1, 1)
  std::vector<SReal> pointWeights;
  std::vector<PolygonWeight> polygonWeights(4);
  for (LONG i = 0; i < op->GetPointCount(); ++i)
    pointWeights.push_back((SReal)i);
  for (LONG j = 0; j < 4; ++j)
    polygonWeights[(size_t)j] =
      PolygonWeight{SideWeightOf(j, 0), SideWeightOf(j, 1), SideWeightOf(j, 2), SideWeightOf(j, 3)};
  static_cast<SubdivisionWeightTag*>(op->MakeTag(Tsds))->SetWeights(pointWeights.data(), 9, polygonWeights.data(), 4);
  return op;
}

std::set<EdgeKey> OutlineEdges(PolygonObject* op)
{
  std::set<EdgeKey> keys;
  const Pgon& pgon = op->GetNgonBase()->GetNgons()[0];
  for (LONG i = 0; i < pgon.GetCount(); ++i)
  {
    Vector p, q;
    EXPECT_TRUE(EdgeEnds(op, pgon.GetEdgeIndex(i), &p, &q)) << "entry " << i << " names a real side";
    keys.insert(KeyOf(p, q));
  }
  return keys;
}

std::set<EdgeKey> Moved(const std::set<EdgeKey>& edges, std::pair<Real, Real> from, std::pair<Real, Real> to)
{
  std::set<EdgeKey> out;
  for (EdgeKey e : edges)
  {
    if (e.first == from)
      e.first = to;
    if (e.second == from)
      e.second = to;
    if (e.first != e.second)
      out.insert(e.first < e.second ? e : EdgeKey{e.second, e.first});
  }
  return out;
}
} // namespace

TEST(ModelingKernel, SelectionsHiddenStatesVertexMapsAndNgonsFollowTheRenumbering)
{
  // The centre (1, 1) onto the corner (0, 0) removes q0 (its corners would repeat across it); the outline keeps
  // its sides through the polygons that still join their points. A border point onto its neighbour turns q0
  // into a triangle.
  struct Case
  {
    LONG source, target;
    LONG polygons;
  };
  for (const Case& c : {Case{4, 0, 3}, Case{1, 0, 4}})
  {
    ObjectPtr op = NgonGrid();
    std::vector<Vector> before = meshtest::PointsOf(op.get());
    std::pair<Real, Real> from{before[(size_t)c.source].x, before[(size_t)c.source].y},
      to{before[(size_t)c.target].x, before[(size_t)c.target].y};
    std::set<EdgeKey> outline = Moved(OutlineEdges(op.get()), from, to);
    std::set<EdgeKey> selectedEdges = Moved(SelectedEdges(op.get(), op->GetEdgeS()), from, to);
    std::set<EdgeKey> tagEdges =
      Moved(SelectedEdges(op.get(), static_cast<SelectionTag*>(op->GetTag(Tedgeselection))->GetBaseSelect()), from, to);

    ASSERT_TRUE(Weld(op.get(), {{c.source, c.target}}, MODELING_COMMIT_UPDATE));
    ASSERT_EQ(op->GetPointCount(), 8);
    ASSERT_EQ(op->GetPolygonCount(), c.polygons);
    auto newIndex = [&](LONG old) { return old < c.source ? old : old - 1; };
    VariableTag* map = static_cast<VariableTag*>(op->GetTag(Tvertexmap));
    ASSERT_EQ(map->GetDataCount(), 8);
    for (LONG old = 0; old < 9; ++old)
      if (old != c.source)
      {
        EXPECT_EQ(static_cast<const SReal*>(map->GetDataAddressR())[newIndex(old)], (SReal)old);
      }
    EXPECT_EQ(op->GetPointS()->GetCount(), 8) << "every remaining point stays selected";
    EXPECT_TRUE(op->GetPointH()->IsSelected(newIndex(5)));
    EXPECT_EQ(op->GetPointH()->GetCount(), 1);
    BaseSelect* pointTag = static_cast<SelectionTag*>(op->GetTag(Tpointselection))->GetBaseSelect();
    EXPECT_EQ(pointTag->GetCount(), c.source == 4 ? 1 : 2);
    EXPECT_TRUE(pointTag->IsSelected(newIndex(8)));
    // Polygons: q0 went (or stayed first), so q1..q3 move down by one where it went.
    LONG shift = c.polygons == 3 ? 1 : 0;
    EXPECT_EQ(op->GetPolygonS()->GetCount(), c.polygons == 3 ? 1 : 2);
    EXPECT_TRUE(op->GetPolygonS()->IsSelected(3 - shift));
    EXPECT_TRUE(op->GetPolygonH()->IsSelected(1 - shift));
    EXPECT_EQ(SelectedEdges(op.get(), op->GetEdgeS()), selectedEdges);
    EXPECT_EQ(SelectedEdges(op.get(), static_cast<SelectionTag*>(op->GetTag(Tedgeselection))->GetBaseSelect()),
              tagEdges);
    ASSERT_EQ(op->GetNgonCount(), 1);
    EXPECT_EQ(OutlineEdges(op.get()), outline);
    EXPECT_EQ(op->GetNgonBase()->GetNgons()[0].GetCount(), (LONG)outline.size()) << "each outline side once";
    ASSERT_NE(op->GetNgonEdgesRead(), nullptr) << "the n-gon edge bytes are derived again";
  }
}

TEST(ModelingKernel, SubdivisionWeightsFollowTheirPointsAndSides)
{
  // Centre onto a corner removes the quad between them (q0 first, or q3 last: its sides then lie on kept
  // neighbours' sides, which keep their own weights); a border point onto its neighbour makes q0 a triangle.
  struct Case
  {
    LONG source, target;
    LONG removed; // the old polygon that goes, -1 for none
  };
  for (const Case& c : {Case{4, 0, 0}, Case{4, 8, 3}, Case{1, 0, -1}})
  {
    ObjectPtr op = NgonGrid();
    std::vector<Vector> before = meshtest::PointsOf(op.get());
    std::pair<Real, Real> from{before[(size_t)c.source].x, before[(size_t)c.source].y},
      to{before[(size_t)c.target].x, before[(size_t)c.target].y};
    // Each side's weight by its polygon and its ends after the weld (sides whose ends meet have none).
    std::map<std::pair<LONG, EdgeKey>, SReal> sideWeights;
    for (LONG j = 0; j < 4; ++j)
      for (LONG side = 0; side < 4; ++side)
      {
        Vector p, q;
        ASSERT_TRUE(EdgeEnds(op.get(), 4 * j + side, &p, &q));
        for (const EdgeKey& key : Moved({KeyOf(p, q)}, from, to))
          sideWeights[{j, key}] = SideWeightOf(j, side);
      }

    ASSERT_TRUE(Weld(op.get(), {{c.source, c.target}}));
    const LONG polygons = c.removed < 0 ? 4 : 3;
    ASSERT_EQ(op->GetPolygonCount(), polygons);
    auto newIndex = [&](LONG old) { return old < c.source ? old : old - 1; };
    auto oldPolygon = [&](LONG i) { return c.removed >= 0 && i >= c.removed ? i + 1 : i; };
    const SubdivisionWeightData* weights = static_cast<SubdivisionWeightTag*>(op->GetTag(Tsds))->GetWeightData();
    ASSERT_EQ(weights->pointCount, 8);
    ASSERT_EQ(weights->polygonCount, polygons);
    EXPECT_TRUE(weights->changed);
    for (LONG old = 0; old < 9; ++old)
      if (old != c.source)
      {
        EXPECT_EQ(weights->pointWeights[newIndex(old)], (SReal)old);
      }
    for (LONG i = 0; i < polygons; ++i)
      for (LONG side = 0; side < 4; ++side)
      {
        Vector p, q;
        const PolygonWeight& w = weights->polygonWeights[i];
        const SReal weight = side == 0 ? w.ab : side == 1 ? w.bc : side == 2 ? w.cd : w.da;
        if (!EdgeEnds(op.get(), 4 * i + side, &p, &q))
          continue;
        auto it = sideWeights.find({oldPolygon(i), KeyOf(p, q)});
        ASSERT_NE(it, sideWeights.end()) << "polygon " << i << " side " << side << " is a side its polygon had";
        EXPECT_EQ(weight, it->second) << "polygon " << i << " side " << side;
      }
  }

  // Point weights counted for another point count are not the object's: they stay as they were.
  ObjectPtr op = NgonGrid();
  const SReal stale[] = {7.0f, 8.0f};
  PolygonWeight sides[4];
  SubdivisionWeightTag* tag = static_cast<SubdivisionWeightTag*>(op->GetTag(Tsds));
  ASSERT_TRUE(tag->SetWeights(stale, 2, sides, 4));
  ASSERT_TRUE(Weld(op.get(), {{1, 0}}));
  ASSERT_EQ(tag->GetWeightData()->pointCount, 2);
  EXPECT_EQ(tag->GetWeightData()->pointWeights[1], 8.0f);
  EXPECT_EQ(tag->GetWeightData()->polygonCount, 4);
}

TEST(ModelingKernel, MovedPointsAndSplineSegments)
{
  // A spline of two segments (3 + 2 points): welding the last point of the first segment onto the second
  // leaves segments of 2 and 2; welding the last of a segment of one point removes that segment.
  SplineObject* spline = SplineObject::Alloc(0, SPLINETYPE_LINEAR);
  ASSERT_TRUE(spline->ResizeObject(5, 2));
  for (LONG i = 0; i < 5; ++i)
    spline->GetPointW()[i] = Vector(i, 0, 0);
  spline->GetSegmentW()[0] = Segment{3, TRUE};
  spline->GetSegmentW()[1] = Segment{2, FALSE};
  Modeling* kernel = Modeling::Alloc();
  ASSERT_TRUE(kernel->InitObject(spline));
  ASSERT_TRUE(kernel->SetPoint(spline, 1, Vector(1, 5, 0)));
  Vector moved;
  ASSERT_TRUE(kernel->GetPoint(spline, 1, &moved));
  EXPECT_EQ(moved, Vector(1, 5, 0));
  EXPECT_EQ(spline->GetPointR()[1], Vector(1, 0, 0)) << "nothing changes before the commit";
  ASSERT_TRUE(kernel->WeldPoints(spline, 2, 1));
  ASSERT_TRUE(kernel->Commit(spline, MODELING_COMMIT_NONE));
  ASSERT_EQ(spline->GetPointCount(), 4);
  EXPECT_EQ(spline->GetPointR()[1], Vector(1, 5, 0));
  EXPECT_EQ(spline->GetPointR()[2], Vector(3, 0, 0));
  ASSERT_EQ(spline->GetSegmentCount(), 2);
  EXPECT_EQ(spline->GetSegmentR()[0].cnt, 2);
  EXPECT_TRUE(spline->GetSegmentR()[0].closed);
  EXPECT_EQ(spline->GetSegmentR()[1].cnt, 2);
  EXPECT_FALSE(kernel->GetPoint(spline, 0, &moved)) << "a commit ends the work on the object";
  Modeling::Free(kernel);
  BaseObject* op = spline;
  BaseObject::Free(op);
}

TEST(ModelingKernel, RefusedCallsChangeNothing)
{
  ObjectPtr op = MakeObject(Grid(2, 1, false, 0.0, 1));
  ObjectPtr other = MakeObject(Grid(1, 1, false, 0.0, 1));
  Modeling* kernel = Modeling::Alloc();
  Vector v;
  EXPECT_FALSE(kernel->InitObject(nullptr));
  BaseObject* null = BaseObject::Alloc(Onull);
  EXPECT_FALSE(kernel->InitObject(null)) << "not a point object";
  BaseObject::Free(null);
  EXPECT_FALSE(kernel->GetPoint(op.get(), 0, &v)) << "not initialised";
  EXPECT_FALSE(kernel->Commit(op.get()));
  ASSERT_TRUE(kernel->InitObject(op.get()));
  EXPECT_FALSE(kernel->GetPoint(other.get(), 0, &v));
  EXPECT_FALSE(kernel->GetPoint(op.get(), 6, &v));
  EXPECT_FALSE(kernel->SetPoint(op.get(), -1, v));
  EXPECT_FALSE(kernel->WeldPoints(op.get(), 0, 6));
  EXPECT_FALSE(kernel->WeldPoints(op.get(), -1, 0));
  EXPECT_TRUE(kernel->WeldPoints(op.get(), 0, 0)) << "onto itself: nothing";
  EXPECT_TRUE(kernel->WeldPoints(op.get(), 1, 2));
  EXPECT_FALSE(kernel->WeldPoints(op.get(), 1, 0)) << "welded away already";
  EXPECT_TRUE(kernel->WeldPoints(op.get(), 2, 1)) << "onto a point welded onto it: they are one already";
  Snapshot before(op.get());
  ASSERT_TRUE(op->ResizeObject(7, 2));
  EXPECT_FALSE(kernel->Commit(op.get())) << "the point count changed since InitObject";
  ASSERT_TRUE(op->ResizeObject(6, 2));
  EXPECT_TRUE(Snapshot(op.get()) == before);
  op->GetPolygonW()[1].c = 99;
  Snapshot corrupt(op.get());
  EXPECT_FALSE(kernel->Commit(op.get())) << "a polygon names a point that is not there";
  EXPECT_TRUE(Snapshot(op.get()) == corrupt);
  op->GetPolygonW()[1].c = 5;
  EXPECT_TRUE(kernel->Commit(op.get()));
  EXPECT_EQ(op->GetPointCount(), 5) << "only 1 went; 2 onto 1 was nothing";
  Modeling::Free(kernel);
}

TEST(ModelingKernel, FailingAllocationsLeaveObjectAndUndoAsTheyWereAndLeakNothing)
{
  bool committed = false;
  VLONG failures = 0;
  for (VLONG n = 1; n < 200 && !committed; ++n)
  {
    BaseDocument* doc = BaseDocument::Alloc();
    ObjectPtr made = NgonGrid();
    PolygonObject* op = made.release();
    doc->InsertObject(op, nullptr, nullptr);
    Snapshot before(op);
    LONG groups = host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(doc));
    host::memory::Watch watch;
    Modeling* kernel = Modeling::Alloc();
    ASSERT_NE(kernel, nullptr);
    ASSERT_TRUE(kernel->InitObject(op));
    ASSERT_TRUE(kernel->WeldPoints(op, 4, 0));
    host::memory::FailNthAllocation(n);
    committed = kernel->Commit(op, MODELING_COMMIT_ADDUNDO | MODELING_COMMIT_UPDATE);
    host::memory::ClearFailures();
    Modeling::Free(kernel);
    if (!committed)
    {
      ++failures;
      EXPECT_TRUE(Snapshot(op) == before) << "failure " << n;
      EXPECT_EQ(host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(doc)), groups) << "failure " << n;
      EXPECT_EQ(watch.LeakedBlocks(), 0) << "failure " << n;
    }
    else
      EXPECT_EQ(op->GetPointCount(), 8);
    BaseDocument::Free(doc);
  }
  EXPECT_TRUE(committed) << "the commit succeeds once no allocation fails";
  EXPECT_GT(failures, 10) << "the undo snapshot, the records, the selections and the outline each allocate";
}

TEST(ModelingKernel, UndoRestoresWhatTheCommitChanged)
{
  BaseDocument* doc = BaseDocument::Alloc();
  PolygonObject* op = NgonGrid().release();
  doc->InsertObject(op, nullptr, nullptr);
  Snapshot before(op);
  doc->StartUndo();
  ASSERT_TRUE(Weld(op, {{4, 0}, {8, 5}}, MODELING_COMMIT_ADDUNDO | MODELING_COMMIT_UPDATE));
  doc->EndUndo();
  EXPECT_EQ(host::undo::LastGroupStepKind(*host::DocumentAccess::GetUndoStack(doc), 0), UNDOTYPE_CHANGE);
  EXPECT_FALSE(Snapshot(op) == before);
  ASSERT_TRUE(doc->DoUndo());
  EXPECT_TRUE(Snapshot(op) == before);
  BaseDocument::Free(doc);
}
