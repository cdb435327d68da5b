// BuildUVSplitMesh and the vertex-fan walks: islands, seams, numbering order, odd input and failed allocations.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "api_basetag.h"
#include "api_neighbor.h"
#include "ge_memory.h"
#include "meshes.h"
#include "uvcomponentsmesh.h"
#include "host_memory.h"

namespace mem = host::memory;

namespace
{
struct FailureGuard
{
  ~FailureGuard() { mem::ClearFailures(); }
};

LONG CornerOf(const CPolygon& p, int k)
{
  return k == 0 ? p.a : (k == 1 ? p.b : (k == 2 ? p.c : p.d));
}
const Vector& UVOf(const UVWStruct& s, int k)
{
  return k == 0 ? s.a : (k == 1 ? s.b : (k == 2 ? s.c : s.d));
}

// A mesh with its UVW tag and adjacency, and the split built from them.
struct SplitFixture
{
  LONG pointCount = 0;
  std::vector<CPolygon> polys;
  std::vector<UVWStruct> uvws;
  UVWTag* tag = nullptr;
  Neighbor neighbor;
  CPolygon* split = nullptr;
  Vector* uvs = nullptr;
  LONG vertexCount = 0;

  SplitFixture(LONG points, std::vector<CPolygon> p, std::vector<UVWStruct> u)
    : pointCount(points), polys(std::move(p)), uvws(std::move(u))
  {
    tag = UVWTag::Alloc(static_cast<LONG>(uvws.size()));
    for (size_t i = 0; i < uvws.size(); ++i)
      tag->Set(static_cast<LONG>(i), uvws[i]);
    neighbor.Init(pointCount, polys.data(), static_cast<LONG>(polys.size()), nullptr);
  }
  ~SplitFixture()
  {
    GeFree(split);
    GeFree(uvs);
    BaseTag* t = tag;
    BaseTag::Free(t);
  }
  Bool Build()
  {
    GeFree(split);
    GeFree(uvs);
    return BuildUVSplitMesh(polys.data(), tag, static_cast<LONG>(polys.size()), pointCount, &neighbor, &split, &uvs,
                            &vertexCount);
  }
};

// A unit cube whose six faces each have a UV island of their own, laid apart.
SplitFixture* MakeCube()
{
  std::vector<CPolygon> polys = meshtest::CubeQuads();
  std::vector<UVWStruct> uvws;
  for (int f = 0; f < 6; ++f)
  {
    Real x = 2.0 * f;
    uvws.push_back(UVWStruct(Vector(x, 0, 0), Vector(x + 1, 0, 0), Vector(x + 1, 1, 0), Vector(x, 1, 0)));
  }
  return new SplitFixture(8, polys, uvws);
}

// A w x h grid with UVs continuous across it: the UV of a point is its grid position.
SplitFixture* MakeSeamlessGrid(LONG w, LONG h)
{
  std::vector<CPolygon> polys = meshtest::GridQuads(w, h);
  std::vector<UVWStruct> uvws;
  auto uv = [w](LONG p) { return Vector((p % (w + 1)) * 0.1, (p / (w + 1)) * 0.1, 0); };
  for (const CPolygon& q : polys)
    uvws.push_back(UVWStruct(uv(q.a), uv(q.b), uv(q.c), uv(q.d)));
  return new SplitFixture((w + 1) * (h + 1), polys, uvws);
}
} // namespace

TEST(BuildUVSplitMesh, CubeWithAnIslandPerFaceHas24Vertices)
{
  std::unique_ptr<SplitFixture> f(MakeCube());
  ASSERT_TRUE(f->Build());
  EXPECT_EQ(f->vertexCount, 24);
  std::set<LONG> all;
  for (int v = 0; v < 6; ++v)
  {
    std::set<LONG> own;
    for (int k = 0; k < 4; ++k)
    {
      LONG index = CornerOf(f->split[v], k);
      ASSERT_GE(index, 0);
      ASSERT_LT(index, 24);
      own.insert(index);
      EXPECT_EQ(f->uvs[index], UVOf(f->uvws[v], k));
    }
    EXPECT_EQ(own.size(), 4u);
    all.insert(own.begin(), own.end());
  }
  EXPECT_EQ(all.size(), 24u);
  // Numbering by ascending point: point 0 is used by polygons 0, 2 and 5, in that order.
  EXPECT_EQ(f->split[0].a, 0);
  EXPECT_EQ(f->split[2].a, 1);
  EXPECT_EQ(f->split[5].d, 2);
}

TEST(BuildUVSplitMesh, SeamlessGridKeepsOneVertexPerPointInPointOrder)
{
  std::unique_ptr<SplitFixture> f(MakeSeamlessGrid(5, 4));
  ASSERT_TRUE(f->Build());
  EXPECT_EQ(f->vertexCount, f->pointCount);
  for (size_t v = 0; v < f->polys.size(); ++v)
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(CornerOf(f->split[v], k), CornerOf(f->polys[v], k));
}

TEST(BuildUVSplitMesh, ToleranceBoundaryOnASharedEdge)
{
  // Two quads sharing the edge 1-4; the second quad's UVs at points 1 and 4 are offset.
  struct Case
  {
    const char* name;
    Vector offset;
    LONG expectedVertices;
  };
  const Case cases[] = {
    {"0.00005 in u shares", Vector(0.00005, 0, 0), 6},
    {"0.00005 in v shares", Vector(0, -0.00005, 0), 6},
    {"0.0002 in u splits", Vector(0.0002, 0, 0), 8},
    {"w alone does not split", Vector(0, 0, 3), 6},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::vector<CPolygon> polys = {CPolygon(0, 1, 4, 3), CPolygon(1, 2, 5, 4)};
    std::vector<UVWStruct> uvws = {
      UVWStruct(Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)),
      UVWStruct(Vector(1, 0, 0) + c.offset, Vector(2, 0, 0), Vector(2, 1, 0), Vector(1, 1, 0) + c.offset)};
    SplitFixture f(6, polys, uvws);
    ASSERT_TRUE(f.Build());
    EXPECT_EQ(f.vertexCount, c.expectedVertices);
    bool shared = c.expectedVertices == 6;
    EXPECT_EQ(f.split[0].b == f.split[1].a, shared);
    EXPECT_EQ(f.split[0].c == f.split[1].d, shared);
    if (shared) // the vertex keeps the UV of the last corner written
    {
      EXPECT_EQ(f.uvs[f.split[1].a], uvws[1].a);
    }
  }
}

TEST(BuildUVSplitMesh, ThirdCornerTakesTheLastMatchingEarlierCorner)
{
  // Three triangles around point 0; at point 0 their u values are 0, 0.00015 and 0.00008.
  std::vector<CPolygon> polys = {CPolygon(0, 1, 2), CPolygon(0, 2, 3), CPolygon(0, 3, 4)};
  std::vector<UVWStruct> uvws;
  for (Real u : {0.0, 0.00015, 0.00008})
    uvws.push_back(UVWStruct(Vector(u, 0, 0), Vector(5, 5, 0), Vector(7, 7, 0)));
  SplitFixture f(5, polys, uvws);
  ASSERT_TRUE(f.Build());
  EXPECT_EQ(f.split[0].a, 0);
  EXPECT_EQ(f.split[1].a, 1);
  EXPECT_EQ(f.split[2].a, 1); // within tolerance of both; the second polygon decides
  for (const CPolygon& s : std::vector<CPolygon>(f.split, f.split + 3))
    EXPECT_EQ(s.c, s.d);
}

TEST(BuildUVSplitMesh, TrianglesAndRepeatedCorners)
{
  // A lone triangle: three vertices, c and d one index, three UVs written.
  {
    SplitFixture f(3, {CPolygon(0, 1, 2)},
                   {UVWStruct(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(9, 9, 9))});
    ASSERT_TRUE(f.Build());
    EXPECT_EQ(f.vertexCount, 3);
    EXPECT_EQ(f.split[0].c, f.split[0].d);
    EXPECT_EQ(f.uvs[f.split[0].c], Vector(0, 1, 0)); // d's UV is never written
  }
  // A quad using point 1 at corners b and d: d gets a vertex of its own after every point's.
  {
    SplitFixture f(4, {CPolygon(0, 1, 2, 1), CPolygon(2, 3, 0)},
                   {UVWStruct(Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(1, 0, 0)),
                    UVWStruct(Vector(1, 1, 0), Vector(0, 1, 0), Vector(0, 0, 0))});
    ASSERT_TRUE(f.Build());
    EXPECT_EQ(f.vertexCount, 5);
    EXPECT_EQ(f.split[0].b, 1);
    EXPECT_EQ(f.split[0].d, 4);
    EXPECT_EQ(f.split[1].a, f.split[0].c);
    EXPECT_EQ(f.split[1].c, f.split[0].a);
  }
}

TEST(BuildUVSplitMesh, RandomSeamsMatchDistinctPointUVPairs)
{
  // UVs are either equal or far apart, so the split vertices are exactly the distinct (point, uv) pairs.
  std::mt19937 g(31);
  for (int round = 0; round < 10; ++round)
  {
    std::unique_ptr<SplitFixture> grid(MakeSeamlessGrid(6, 5));
    std::vector<UVWStruct> uvws = grid->uvws;
    for (UVWStruct& s : uvws)
      if (g() % 3 == 0)
      {
        Vector shift(static_cast<Real>(g() % 4), 0, 0);
        s = UVWStruct(s.a + shift, s.b + shift, s.c + shift, s.d + shift);
      }
    SplitFixture f(grid->pointCount, grid->polys, uvws);
    ASSERT_TRUE(f.Build());
    std::map<std::tuple<LONG, Real, Real>, LONG> classes;
    for (size_t v = 0; v < f.polys.size(); ++v)
      for (int k = 0; k < 4; ++k)
      {
        auto key = std::make_tuple(CornerOf(f.polys[v], k), UVOf(uvws[v], k).x, UVOf(uvws[v], k).y);
        LONG index = CornerOf(f.split[v], k);
        auto it = classes.find(key);
        if (it == classes.end())
          classes[key] = index;
        else
          EXPECT_EQ(it->second, index);
        EXPECT_EQ(f.uvs[index], UVOf(uvws[v], k));
      }
    EXPECT_EQ(f.vertexCount, static_cast<LONG>(classes.size()));
  }
}

TEST(BuildUVSplitMesh, EmptyInputAndFailures)
{
  FailureGuard guard;
  mem::Watch watch;
  {
    std::unique_ptr<SplitFixture> f(MakeCube());
    CPolygon* split = reinterpret_cast<CPolygon*>(1);
    Vector* uvs = reinterpret_cast<Vector*>(1);
    LONG count = 5;
    EXPECT_TRUE(BuildUVSplitMesh(f->polys.data(), f->tag, 0, 8, &f->neighbor, &split, &uvs, &count));
    EXPECT_EQ(split, nullptr);
    EXPECT_EQ(uvs, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(BuildUVSplitMesh(f->polys.data(), f->tag, 6, 0, &f->neighbor, &split, &uvs, &count));
    EXPECT_EQ(count, 0);

    // Either allocation failing: nothing kept, count -1.
    for (VLONG n : {1, 2})
    {
      mem::FailNthAllocation(n);
      EXPECT_FALSE(f->Build()) << "failing request " << n;
      mem::ClearFailures();
      EXPECT_EQ(f->split, nullptr);
      EXPECT_EQ(f->uvs, nullptr);
      EXPECT_EQ(f->vertexCount, -1);
    }
    mem::FailTag("uvcomponentsmesh");
    EXPECT_FALSE(f->Build());
    mem::ClearFailures();

    // A UVW tag with fewer records than polygons is refused, not read past its end.
    UVWTag* shortTag = UVWTag::Alloc(3);
    EXPECT_FALSE(BuildUVSplitMesh(f->polys.data(), shortTag, 6, 8, &f->neighbor, &split, &uvs, &count));
    EXPECT_EQ(count, -1);
    EXPECT_EQ(split, nullptr);
    BaseTag* t = shortTag;
    BaseTag::Free(t);

    ASSERT_TRUE(f->Build());
    EXPECT_EQ(mem::LiveBlocks("uvcomponentsmesh") >= 2, true);
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(VertexFanWalks, FindNeighbourWithVertex)
{
  // Polygon 3 uses point 10 or not; polygon 7 always does but is excluded.
  std::vector<CPolygon> polys(8, CPolygon(0, 1, 2, 3));
  polys[7] = CPolygon(10, 11, 12, 13);
  const LONG face[4] = {-1, 7, 3, 7};
  LONG found = 99, side = 99;
  polys[3] = CPolygon(20, 21, 10, 22);
  FindNeighbourWithVertex(10, 7, face, polys.data(), &found, &side);
  EXPECT_EQ(found, 3);
  EXPECT_EQ(side, 2);
  polys[3] = CPolygon(20, 21, 22, 23);
  FindNeighbourWithVertex(10, 7, face, polys.data(), &found, &side);
  EXPECT_EQ(found, -1);
  EXPECT_EQ(side, -1);
  FindNeighbourWithVertex(10, 3, face, polys.data(), &found, &side);
  EXPECT_EQ(found, 7);
  EXPECT_EQ(side, 1);
}

TEST(VertexFanWalks, FindPolygonEdge)
{
  struct Case
  {
    LONG p, q;
    CPolygon poly;
    LONG side;
  };
  const Case cases[] = {
    {0, 1, CPolygon(0, 1, 2, 3), 0}, {2, 1, CPolygon(0, 1, 2, 3), 1},  {2, 3, CPolygon(0, 1, 2, 3), 2},
    {0, 3, CPolygon(0, 1, 2, 3), 3}, {0, 2, CPolygon(0, 1, 2, 3), -1}, {2, 0, CPolygon(0, 1, 2), 3},
    {2, 2, CPolygon(0, 1, 2), 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindPolygonEdge(c.p, c.q, c.poly.a, c.poly.b, c.poly.c, c.poly.d), c.side) << c.p << "-" << c.q;
}

TEST(VertexFanWalks, WalksAroundInteriorAndBorderPoints)
{
  std::unique_ptr<SplitFixture> f(MakeSeamlessGrid(3, 3)); // 16 points, point 5 interior, point 1 on the border
  const CPolygon* polys = f->polys.data();
  struct Case
  {
    LONG point;
    LONG start;
    bool closed;
  };
  for (const Case& c : {Case{5, 0, true}, Case{10, 8, true}, Case{1, 0, false}, Case{1, 1, false}})
  {
    SCOPED_TRACE(c.point);
    std::set<LONG> visited = {c.start};
    LONG polygon = c.start, edge = -1, next, side, steps = 0;
    bool closed = false;
    for (;;)
    {
      NextPolygonAroundVertex(c.point, polygon, edge, f->neighbor.GetPolyInfo(polygon), polys, &next, &side, &edge);
      ASSERT_GE(side, 0);
      if (next < 0)
        break;
      if (next == c.start)
      {
        closed = true;
        break;
      }
      EXPECT_TRUE(visited.insert(next).second);
      polygon = next;
      ASSERT_LT(++steps, 8);
    }
    EXPECT_EQ(closed, c.closed);
    if (c.closed)
    {
      LONG* around;
      LONG count;
      f->neighbor.GetPointPolys(c.point, &around, &count);
      EXPECT_EQ(visited, std::set<LONG>(around, around + count));
    }
  }
}

TEST(VertexFanWalks, TriangleNeverReportsSideTwo)
{
  std::vector<CPolygon> polys = {CPolygon(0, 1, 2)};
  PolyInfo info = {{-1, -1, -1, -1}, {0, 1, 5, 2}};
  LONG next, side, edge;
  for (LONG point : {0, 1, 2})
    for (LONG previous : {-1, 0, 1, 2})
    {
      NextPolygonAroundVertex(point, 0, previous, &info, polys.data(), &next, &side, &edge);
      EXPECT_NE(side, 2);
    }
  // At point 2, with side 1 already crossed, the walk goes on through side 3 (c back to a).
  NextPolygonAroundVertex(2, 0, 1, &info, polys.data(), &next, &side, &edge);
  EXPECT_EQ(side, 3);
  EXPECT_EQ(edge, 2);
  EXPECT_EQ(next, -1);
}
