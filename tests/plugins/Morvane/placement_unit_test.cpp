// Placement and surface frames linked directly: a flat target maps the rectangle onto itself, heights follow the
// normals by the generator's signs, tiling and mirroring, Phong smoothing, UV seams, a non-manifold fan,
// contexts that run out of memory, and many points placed at once on the host's workers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "mapperlinks.h"
#include "morvane.h"
#include "placement.h"
#include "placepoints.h"
#include "surfaceframes.h"
#include "host_memory.h"
#include "host_threads.h"

namespace
{
struct Corners
{
  Real u[4], v[4];
};

// A polygon object with one UVW record per polygon.
PolygonObject* MeshWithUVs(const std::vector<Vector>& points, const std::vector<CPolygon>& polygons,
                           const std::vector<Corners>& uvs)
{
  PolygonObject* op = PolygonObject::Alloc((LONG)points.size(), (LONG)polygons.size());
  for (size_t i = 0; i < points.size(); ++i)
    op->GetPointW()[i] = points[i];
  for (size_t i = 0; i < polygons.size(); ++i)
    op->GetPolygonW()[i] = polygons[i];
  UVWTag* tag = UVWTag::Alloc((LONG)polygons.size());
  for (size_t i = 0; i < uvs.size(); ++i)
  {
    UVWStruct s;
    s.a = Vector(uvs[i].u[0], uvs[i].v[0], 0);
    s.b = Vector(uvs[i].u[1], uvs[i].v[1], 0);
    s.c = Vector(uvs[i].u[2], uvs[i].v[2], 0);
    s.d = Vector(uvs[i].u[3], uvs[i].v[3], 0);
    tag->Set((LONG)i, s);
  }
  op->InsertTag(tag);
  op->Message(MSG_UPDATE);
  return op;
}

// The generator's 200 x 200 rectangle as an n x n grid of quads: the point at UV (u, v) lies at
// (-100 + 200 u, 100 - 200 v, 0) times scale, where fit 1 puts UV (u, v). Face normals are (0, 0, -1).
PolygonObject* FlatTarget(int n, Real scale = 1.0)
{
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;
  std::vector<Corners> uvs;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      points.push_back(Vector(-100.0 + 200.0 * i / n, 100.0 - 200.0 * j / n, 0.0) * scale);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
    {
      LONG p = j * (n + 1) + i;
      polygons.push_back(CPolygon(p, p + 1, p + n + 2, p + n + 1));
      Real u0 = (Real)i / n, u1 = (Real)(i + 1) / n, v0 = (Real)j / n, v1 = (Real)(j + 1) / n;
      uvs.push_back(Corners{{u0, u1, u1, u0}, {v0, v0, v1, v1}});
    }
  return MeshWithUVs(points, polygons, uvs);
}

// Two unit quads meeting at the edge x = 1 with a bend of angle degrees; quad 1's UVs continue quad 0's, or
// (seam) are shifted to a separate island. Quad 0 has UV area 0.25, quad 1 0.125.
PolygonObject* BentPair(Real degrees, bool seam)
{
  Real a = Rad(degrees);
  std::vector<Vector> points = {Vector(0, 0, 0),
                                Vector(1, 0, 0),
                                Vector(1, 1, 0),
                                Vector(0, 1, 0),
                                Vector(1 + std::cos(a), 0, std::sin(a)),
                                Vector(1 + std::cos(a), 1, std::sin(a))};
  Real s = seam ? 0.1 : 0.0;
  std::vector<Corners> uvs = {Corners{{0, 0.5, 0.5, 0}, {0, 0, 0.5, 0.5}},
                              Corners{{0.5 + s, 0.75 + s, 0.75 + s, 0.5 + s}, {0, 0, 0.5, 0.5}}};
  return MeshWithUVs(points, {CPolygon(0, 1, 2, 3), CPolygon(1, 4, 5, 2)}, uvs);
}

// A generator's state on a null in a document, with its target under it.
struct Mapping
{
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* node = BaseObject::Alloc(Onull);
  AGenerator gen;
  PolygonObject* target = nullptr;
  explicit Mapping(PolygonObject* op) : target(op)
  {
    doc->InsertObject(node, nullptr, nullptr);
    gen.Init(node);
    doc->InsertObject(target, node, nullptr);
  }
  ~Mapping()
  {
    FreeMapperLinks(&gen);
    BaseDocument::Free(doc);
  }
  BaseContainer* Data() { return node->GetDataInstance(); }
  Bool Build(PlacementContext& ctx)
  {
    MapperHelp help;
    help.generatorMg = node->GetMg();
    help.doc = doc;
    if (!RebuildMapperLinks(&gen, node, help, target, nullptr, FALSE, TRUE, TRUE, FALSE) || !gen.mappers)
      return FALSE;
    return ResolveMapperLink(gen.mappers, doc) &&
           BuildPlacementContext(ctx, TransformOf(&gen), gen.mappers, nullptr, Data());
  }
};

void ExpectNear(const Vector& a, const Vector& b, Real tolerance)
{
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

Vector Located(PlacementContext& ctx, const Vector& p, bool* found = nullptr)
{
  Vector out(-1e9, -1e9, -1e9);
  Real weight = 0.0;
  Bool ok = LocatePointOnSurface(ctx, p, out, weight);
  if (found)
    *found = ok;
  else
  {
    EXPECT_TRUE(ok) << p.x << ", " << p.y;
  }
  if (ok)
  {
    EXPECT_EQ(weight, 1.0);
  }
  return out;
}
} // namespace

TEST(Placement, AFlatTargetMapsEachChildPointToItselfWithHeightsAlongTheNormal)
{
  Mapping m(FlatTarget(4));
  PlacementContext ctx;
  ASSERT_TRUE(m.Build(ctx));
  const CPolygon* polys = m.target->GetPolygonR();
  ExpectNear(FaceNormal(m.target->GetPointR(), polys[0]), Vector(0, 0, -1), 0.0);
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> xy(-99.9, 99.9), z(-30, 30);
  // (settings, expected image of (x, y, z)): with 4004 on a height goes against the face normal (0, 0, -1).
  struct Case
  {
    bool negate;
    Real scale;
    Vector factor;
  } cases[] = {{true, 1.0, Vector(1, 1, 1)},
               {false, 1.0, Vector(1, 1, -1)},
               {true, 2.5, Vector(1, 1, 2.5)},
               {false, 0.0, Vector(1, 1, 0)}};
  for (const Case& c : cases)
  {
    m.Data()->SetBool(AGEN_NEGATE_HEIGHT, c.negate);
    m.Data()->SetReal(AGEN_HEIGHT_SCALE, c.scale);
    ApplyPlacementSettings(ctx, m.Data());
    for (int k = 0; k < 200; ++k)
    {
      Vector p(xy(rng), xy(rng), z(rng));
      ExpectNear(Located(ctx, p),
                 p ^ Matrix(Vector(), Vector(c.factor.x, 0, 0), Vector(0, c.factor.y, 0), Vector(0, 0, c.factor.z)),
                 1e-9);
    }
  }
  bool found = true;
  Located(ctx, Vector(100.5, 0, 0), &found);
  EXPECT_FALSE(found);
}

TEST(Placement, HeightsScaleWithTheSurfaceAndMatricesTurnAsThePointsDo)
{
  Mapping m(FlatTarget(3, 2.0));
  PlacementContext ctx;
  ASSERT_TRUE(m.Build(ctx));
  // Twice the surface per UV area: heights are twice as long too.
  ExpectNear(Located(ctx, Vector(10, -20, 5)), Vector(20, -40, 10), 1e-9);

  // A rigid object keeps its rotation: on this layout the frame is the identity, as the point map is.
  Matrix turned(Vector(10, -20, 5), !Vector(1, 1, 0), !Vector(-1, 1, 0), Vector(0, 0, 1));
  Matrix out;
  Real weight = 0.0;
  ASSERT_TRUE(LocateMatrixOnSurface(ctx, turned, out, weight));
  ExpectNear(out.off, Vector(20, -40, 10), 1e-9);
  ExpectNear(out.v1, turned.v1, 1e-12);
  ExpectNear(out.v2, turned.v2, 1e-12);
  ExpectNear(out.v3, turned.v3, 1e-12);
  EXPECT_GT(Determinant(out), 0.0);
}

TEST(Placement, APointOnASharedEdgeTakesTheHigherPolygonsFrame)
{
  // Quad 0 faces +z, quad 1 (bent down by 90 degrees) faces -x; their shared edge x = 1 lies at u = 0.5, which
  // fit 1 puts at generator x = 0. A height there leaves the surface along the winner's face normal.
  Mapping m(BentPair(90, false));
  PlacementContext ctx;
  ASSERT_TRUE(m.Build(ctx));
  Vector onEdge = Located(ctx, Vector(0, 50, 0));
  ExpectNear(onEdge, Vector(1, 0.5, 0), 1e-12);
  Vector lifted = Located(ctx, Vector(0, 50, 10)) - onEdge;
  EXPECT_GT(Len(lifted), 0.01);
  ExpectNear(!lifted, Vector(1, 0, 0), 1e-12); // against quad 1's normal (4004 on)

  Matrix out;
  Real weight = 0.0;
  ASSERT_TRUE(LocateMatrixOnSurface(ctx, Matrix(Vector(0, 50, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)),
                                    out, weight));
  ExpectNear(out.v3, Vector(1, 0, 0), 1e-12);
}

// The grid passes over a candidate whose acceptance box misses the point, so every point an inside test takes
// must lie in its polygon's box: random triangles and quads of every shape (convex, concave, crossed, thin),
// points around them, on their sides (a little past the corners, within the edge tolerance) and at corners.
TEST(Placement, AcceptanceBoundsHoldEveryPointTheInsideTestsTake)
{
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> coordinate(-1.0, 1.0), scale(-6.0, 2.0), unit(0.0, 1.0);
  auto corners = [](const std::vector<UVPoint>& p) {
    UVCorners c;
    for (LONG k = 0; k < 4; ++k)
    {
      c.u[k] = p[(size_t)std::min<LONG>(k, (LONG)p.size() - 1)].u;
      c.v[k] = p[(size_t)std::min<LONG>(k, (LONG)p.size() - 1)].v;
    }
    return c;
  };
  auto accepted = [](const CPolygon& poly, const UVCorners& c, UVPoint p) {
    Real w[4];
    Bool triangle = poly.IsTriangle();
    return triangle ? BarycentricInTriangle(p, CornerUV(c, TRUE, 0), CornerUV(c, TRUE, 1), CornerUV(c, TRUE, 2), w)
                    : WachspressInQuad(p, CornerUV(c, FALSE, 0), CornerUV(c, FALSE, 1), CornerUV(c, FALSE, 2),
                                       CornerUV(c, FALSE, 3), w);
  };
  // An axis-aligned unit square and a right triangle with exact sides: points just past a corner along a side
  // lie on its line exactly and are taken within the tolerance along the side.
  std::vector<std::vector<UVPoint>> shapes = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}}};
  for (int i = 0; i < 400; ++i)
  {
    Real size = std::pow(10.0, scale(rng));
    UVPoint origin{coordinate(rng) * 100.0, coordinate(rng) * 100.0};
    std::vector<UVPoint> shape(i % 3 == 0 ? 3 : 4);
    for (UVPoint& p : shape)
      p = UVPoint{origin.u + size * coordinate(rng), origin.v + size * coordinate(rng) * (i % 5 == 0 ? 1e-4 : 1.0)};
    shapes.push_back(shape);
  }
  LONG taken = 0, passedOver = 0;
  for (const std::vector<UVPoint>& shape : shapes)
  {
    CPolygon poly = shape.size() == 3 ? CPolygon(0, 1, 2) : CPolygon(0, 1, 2, 3);
    UVCorners c = corners(shape);
    AcceptanceBox box = AcceptanceBounds(poly, c);
    std::vector<UVPoint> points;
    Real span = 0.0;
    for (const UVPoint& p : shape)
      span = std::max(span, std::max(std::abs(p.u - shape[0].u), std::abs(p.v - shape[0].v)));
    for (int j = 0; j < 300; ++j)
      points.push_back(UVPoint{shape[0].u + 3.0 * span * coordinate(rng), shape[0].v + 3.0 * span * coordinate(rng)});
    for (size_t k = 0; k < shape.size(); ++k)
    {
      const UVPoint& a = shape[k];
      const UVPoint& b = shape[(k + 1) % shape.size()];
      points.push_back(a);
      for (Real s : {-0x1p-21, -0x1p-30, 0x1p-3 * unit(rng), 1.0 + 0x1p-21})
        points.push_back(UVPoint{a.u + s * (b.u - a.u), a.v + s * (b.v - a.v)});
    }
    for (const UVPoint& p : points)
    {
      bool in = InsideBox(box, p);
      passedOver += in ? 0 : 1;
      if (!accepted(poly, c, p))
        continue;
      ++taken;
      ASSERT_TRUE(in) << "point (" << p.u << ", " << p.v << ") taken outside its polygon's box";
    }
  }
  EXPECT_GT(taken, 3000);
  EXPECT_GT(passedOver, 10000); // the boxes do pass candidates over
  // A well-shaped quad's box is its own widened by a thousandth of its extent; a crossed quad's has no limits.
  AcceptanceBox square = AcceptanceBounds(CPolygon(0, 1, 2, 3), corners(shapes[0]));
  EXPECT_FALSE(InsideBox(square, UVPoint{1.01, 0.5}));
  EXPECT_TRUE(InsideBox(square, UVPoint{1.0015, 0.5}));
  AcceptanceBox crossed = AcceptanceBounds(CPolygon(0, 1, 2, 3), corners({{0, 0}, {1, 1}, {1, 0}, {0, 1}}));
  EXPECT_TRUE(InsideBox(crossed, UVPoint{50, -50}));
}

TEST(Placement, ATangentAlongTheNormalIsNudgedAcrossTheFace)
{
  // Mode 4 orients every normal along the direction; along u (+x on this layout) the u tangent is parallel to it
  // and is turned by a tenth of face normal x normal = (0, 0, -1) x (1, 0, 0) = (0, -1, 0).
  Mapping m(FlatTarget(2));
  m.Data()->SetLong(AGEN_ORIENTATION, 4);
  m.Data()->SetVector(AGEN_DIRECTION, Vector(3, 0, 0));
  m.Data()->SetBool(AGEN_NEGATE_HEIGHT, FALSE);
  PlacementContext ctx;
  ASSERT_TRUE(m.Build(ctx));
  Matrix out;
  Real weight = 0.0;
  ASSERT_TRUE(LocateMatrixOnSurface(ctx, Matrix(Vector(30, 40, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)),
                                    out, weight));
  ExpectNear(out.v3, Vector(1, 0, 0), 1e-12);
  ExpectNear(out.v1, Vector(0, -1, 0), 1e-12);
  ExpectNear(out.v2, Vector(0, 0, -1), 1e-12); // n x t: a rotation
  ExpectNear(out.off, Vector(30, 40, 0), 1e-9);
}

TEST(Placement, TilingRepeatsAndMirrorsTheRectangle)
{
  Mapping m(FlatTarget(4));
  m.Data()->SetBool(AGEN_MIRROR, TRUE); // mirroring alone changes nothing
  {
    PlacementContext ctx;
    ASSERT_TRUE(m.Build(ctx));
    bool found = true;
    Located(ctx, Vector(30 + 200, 40, 0), &found);
    EXPECT_FALSE(found);
  }
  m.Data()->SetBool(AGEN_MIRROR, FALSE);
  m.Data()->SetBool(AGEN_TILE, TRUE);
  Real width = 200.0 * (Real)0.9999f;
  {
    PlacementContext ctx;
    ASSERT_TRUE(m.Build(ctx));
    ExpectNear(Located(ctx, Vector(30 + width, 40, 3)), Located(ctx, Vector(30, 40, 3)), 1e-9);
    ExpectNear(Located(ctx, Vector(30 - 3 * width, 40 + width, 3)), Vector(30, 40, 3), 1e-9);
    bool found = false;
    Located(ctx, Vector(1e300, -1e300, 0), &found); // far tiles must not overflow an integer
  }
  m.Data()->SetBool(AGEN_MIRROR, TRUE);
  {
    PlacementContext ctx;
    ASSERT_TRUE(m.Build(ctx));
    ExpectNear(Located(ctx, Vector(30 + width, 40, 3)), Vector(-30, 40, 3), 1e-9);
    ExpectNear(Located(ctx, Vector(30 + 2 * width, 40, 3)), Vector(30, 40, 3), 1e-9);
    ExpectNear(Located(ctx, Vector(30, 40 - width, 3)), Vector(30, -40, 3), 1e-9);
  }
}

TEST(SurfaceFrames, PhongSmoothingAngleLimitAndBreakEdges)
{
  struct Case
  {
    const char* what;
    Real bend;
    bool phong;
    bool limit;
    bool breakEdge;
    bool smoothed;
  } cases[] = {
    {"no Phong tag: flat", 3, false, false, false, false},
    {"90 degrees past a 5 degree limit", 90, true, true, false, false},
    {"3 degrees within a 5 degree limit", 3, true, true, false, true},
    {"a break edge within the limit", 3, true, true, true, false},
    {"no limit: every polygon at the point", 90, true, false, false, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    PolygonObject* op = BentPair(c.bend, false);
    if (c.phong)
    {
      BaseTag* phong = op->MakeTag(Tphong);
      phong->GetDataInstance()->SetBool(PHONGTAG_PHONG_ANGLELIMIT, c.limit);
      phong->GetDataInstance()->SetReal(PHONGTAG_PHONG_ANGLE, Rad(5.0));
    }
    if (c.breakEdge)
      op->GetPhongBreak()->Select(4 * 0 + 1); // quad 0's side b-c, the shared edge
    Mapping m(op);
    PlacementContext ctx;
    ASSERT_TRUE(m.Build(ctx));
    const Vector* pts = op->GetPointR();
    Vector n0 = FaceNormal(pts, op->GetPolygonR()[0]), n1 = FaceNormal(pts, op->GetPolygonR()[1]);
    ExpectNear(n0, Vector(0, 0, 1), 1e-15);
    Vector normals[4];
    CornerNormals(ctx, 0, normals);
    ExpectNear(normals[0], n0, 1e-15); // the corners away from the edge
    ExpectNear(normals[3], n0, 1e-15);
    Vector expected = c.smoothed ? !(n0 + n1) : n0;
    ExpectNear(normals[1], expected, 1e-15);
    ExpectNear(normals[2], expected, 1e-15);
    Vector cached[4];
    CornerNormals(ctx, 0, cached);
    for (int k = 0; k < 4; ++k)
    {
      ExpectNear(cached[k], normals[k], 1.0 / 32000.0);
      EXPECT_LE(std::fabs(cached[k].z), std::fabs(normals[k].z)); // truncated toward zero
    }
  }
}

TEST(SurfaceFrames, ATrianglesCornerCWalksBackAcrossSideBC)
{
  // A closed fan of four triangles around the apex 0 of a pyramid, the apex being corner c of each. A break
  // edge on triangle 0's side c-a stops the walk across that side at once; the walk back across b-c goes round.
  std::vector<Vector> points = {Vector(0, 0, 1), Vector(1, 0, 0), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, -1, 0)};
  std::vector<CPolygon> polys = {CPolygon(1, 2, 0), CPolygon(2, 3, 0), CPolygon(3, 4, 0), CPolygon(4, 1, 0)};
  std::vector<Corners> uvs;
  for (const CPolygon& p : polys)
  {
    Corners c;
    const LONG corner[4] = {p.a, p.b, p.c, p.c};
    for (int k = 0; k < 4; ++k)
    {
      c.u[k] = 0.5 + 0.5 * points[corner[k]].x;
      c.v[k] = 0.5 + 0.5 * points[corner[k]].y;
    }
    uvs.push_back(c);
  }
  PolygonObject* op = MeshWithUVs(points, polys, uvs);
  BaseTag* phong = op->MakeTag(Tphong);
  phong->GetDataInstance()->SetBool(PHONGTAG_PHONG_ANGLELIMIT, TRUE);
  phong->GetDataInstance()->SetReal(PHONGTAG_PHONG_ANGLE, Rad(179.0));
  op->GetPhongBreak()->Select(4 * 0 + 3);
  Mapping m(op);
  PlacementContext ctx;
  ASSERT_TRUE(m.Build(ctx));
  ExpectNear(FaceNormal(op->GetPointR(), polys[0]), !Vector(1, 1, 1), 1e-15);
  Vector normals[4];
  CornerNormals(ctx, 0, normals);
  // Every face of the fan: the four slanted normals sum to the axis.
  ExpectNear(normals[2], Vector(0, 0, 1), 1e-12);
  ExpectNear(normals[3], Vector(0, 0, 1), 1e-12);
}

TEST(SurfaceFrames, HeightScalesAndTangentsStopAtUVSeams)
{
  for (bool seam : {false, true})
  {
    SCOPED_TRACE(seam ? "seam" : "continuous");
    Mapping m(BentPair(60, seam));
    m.Data()->SetBool(AGEN_LOCAL_HEIGHT, TRUE);
    PlacementContext ctx;
    ASSERT_TRUE(m.Build(ctx));
    EXPECT_EQ(UVEdgeContinuous(1, 0, ctx), !seam);
    EXPECT_EQ(UVEdgeContinuous(3, 1, ctx), !seam);
    EXPECT_FALSE(UVEdgeContinuous(0, 0, ctx)); // an open side
    // Scale 200 (fit 1, 200 x 200) and 4004 on: -sqrt(3D / UV) / 200.
    Real scales[4];
    CornerHeightScales(ctx, 0, scales);
    EXPECT_NEAR(scales[0], -std::sqrt(1.0 / 0.25) / 200.0, 1e-15);
    EXPECT_NEAR(scales[1], -std::sqrt((seam ? 1.0 : 2.0) / (seam ? 0.25 : 0.375)) / 200.0, 1e-15);
    Vector tangents[4];
    CornerTangents(ctx, 0, tangents);
    Vector along1(std::cos(Rad(60)), 0, std::sin(Rad(60)));
    ExpectNear(PolygonUTangent(m.target->GetPointR(), m.gen.mappers->uvCorners[1], m.target->GetPolygonR()[1]), along1,
               1e-12);
    ExpectNear(tangents[0], Vector(1, 0, 0), 1e-12);
    ExpectNear(tangents[1], seam ? Vector(1, 0, 0) : Vector(1, 0, 0) + along1, 1e-12);
  }
}

TEST(SurfaceFrames, OrientationModes)
{
  Mapping m(FlatTarget(2));
  PlacementContext ctx;
  ASSERT_TRUE(m.Build(ctx));
  struct Case
  {
    LONG mode;
    Vector direction;
    Vector normal; // of the flat target, whose face normal is (0, 0, -1)
  } cases[] = {
    {1, Vector(0, 1, 0), Vector(0, 0, -1)},     {2, Vector(0, 0, 0), Vector(0, 0, -1)}, // no direction: surface normals
    {2, Vector(0, 0, 2), Vector(0, 0, 0)}, // less the component along (0, 0, 1)
    {2, Vector(0, 1, 1), Vector(0, 0.5, -0.5)}, {3, Vector(0, 1, 1), !Vector(0, 0.5, -0.5)},
    {3, Vector(0, 0, -1), Vector(0, 0, 0)}, // normal along the direction: zero
    {7, Vector(3, 0, 0), Vector(1, 0, 0)},  // the direction itself
  };
  for (const Case& c : cases)
  {
    m.Data()->SetLong(AGEN_ORIENTATION, c.mode);
    m.Data()->SetVector(AGEN_DIRECTION, c.direction);
    ApplyPlacementSettings(ctx, m.Data());
    Vector normals[4];
    CornerNormals(ctx, 1, normals);
    for (int k = 0; k < 4; ++k)
      ExpectNear(normals[k], c.normal, 1e-12);
  }
}

TEST(SurfaceFrames, AFanThatComesBackToAPolygonOtherThanItsStartEnds)
{
  // Triangles 0-2 close a fan around point 0; triangle 3 hangs on the edge 0-2 beside triangles 0 and 1.
  std::vector<Vector> points = {Vector(0, 0, 1), Vector(1, 0, 0), Vector(-0.5, 0.9, 0), Vector(-0.5, -0.9, 0),
                                Vector(0.5, 1.5, 0.5)};
  std::vector<CPolygon> polys = {CPolygon(0, 1, 2), CPolygon(0, 2, 3), CPolygon(0, 3, 1), CPolygon(0, 2, 4)};
  std::vector<Corners> uvs(4, Corners{{0.5, 1, 0.5, 0.5}, {0.5, 0.5, 1, 1}});
  PolygonObject* op = MeshWithUVs(points, polys, uvs);
  BaseTag* phong = op->MakeTag(Tphong);
  phong->GetDataInstance()->SetBool(PHONGTAG_PHONG_ANGLELIMIT, TRUE);
  phong->GetDataInstance()->SetReal(PHONGTAG_PHONG_ANGLE, Rad(179.0));
  Mapping m(op);
  m.Data()->SetBool(AGEN_LOCAL_HEIGHT, TRUE);
  PlacementContext ctx;
  ASSERT_TRUE(m.Build(ctx));
  for (LONG i = 0; i < 4; ++i)
  {
    Vector normals[4], tangents[4];
    Real scales[4];
    CornerNormals(ctx, i, normals);
    CornerHeightScales(ctx, i, scales);
    CornerTangents(ctx, i, tangents);
    for (int k = 0; k < 4; ++k)
      EXPECT_TRUE(std::isfinite(normals[k].x + normals[k].y + normals[k].z + scales[k] + tangents[k].x));
  }
}

TEST(PlacementContext, FailuresLeaveNothingAllocated)
{
  Mapping m(BentPair(10, false));
  m.target->MakeTag(Tphong)->GetDataInstance()->SetBool(PHONGTAG_PHONG_ANGLELIMIT, TRUE);
  m.target->GetPhongBreak()->Select(1);
  m.Data()->SetBool(AGEN_LOCAL_HEIGHT, TRUE);
  {
    PlacementContext warm;
    ASSERT_TRUE(m.Build(warm));
  }
  Vector reference[4];
  Real referenceScales[4];
  {
    PlacementContext ctx;
    ASSERT_TRUE(m.Build(ctx));
    CornerNormals(ctx, 1, reference);
    CornerHeightScales(ctx, 1, referenceScales);
  }
  // Every allocation of a build fails in turn: the build reports it and frees what it made.
  bool succeeded = false;
  for (VLONG n = 1; n < 200 && !succeeded; ++n)
  {
    host::memory::Watch watch;
    {
      PlacementContext ctx;
      MapperLink* link = m.gen.mappers;
      host::memory::FailNthAllocation(n);
      succeeded = BuildPlacementContext(ctx, TransformOf(&m.gen), link, nullptr, m.Data());
      host::memory::ClearFailures();
    }
    EXPECT_EQ(watch.LeakedBlocks(), 0) << n;
  }
  EXPECT_TRUE(succeeded);
  // Without memory for the frame cache the frames are computed all the same, just not kept.
  PlacementContext ctx;
  ASSERT_TRUE(m.Build(ctx));
  host::memory::FailTag("pool.cpp");
  Vector normals[4];
  Real scales[4];
  CornerNormals(ctx, 1, normals);
  CornerHeightScales(ctx, 1, scales);
  host::memory::ClearFailures();
  EXPECT_EQ(ctx.frames.data[1], nullptr);
  for (int k = 0; k < 4; ++k)
  {
    ExpectNear(normals[k], reference[k], 0.0);
    EXPECT_EQ(scales[k], referenceScales[k]);
  }
}

TEST(PlacementContext, ASizeOfZeroFromASceneLeavesTheObjectsUnplaced)
{
  Mapping m(FlatTarget(2));
  m.Data()->SetReal(AGEN_WIDTH, 0.0); // as loaded, without validation
  PlacementContext ctx;
  EXPECT_FALSE(m.Build(ctx));
}

namespace
{
// A bumped 30 x 30 grid over the rectangle with a Phong tag: corner normals vary, so a normal read back from its
// 16-bit cache differs from the exact one that its first computation returns.
PolygonObject* BumpedTarget()
{
  PolygonObject* op = FlatTarget(30);
  Vector* points = op->GetPointW();
  for (LONG i = 0; i < op->GetPointCount(); ++i)
    points[i].z = 6.0 * std::sin(points[i].x / 23.0) * std::cos(points[i].y / 31.0);
  op->MakeTag(Tphong);
  op->Message(MSG_UPDATE);
  return op;
}

// Points placed one after the other through LocatePointOnSurface, as PlacePointsOnSurface promises to place them.
std::vector<Vector> PlacedOneByOne(PlacementContext& ctx, std::vector<Vector> points, const Matrix& toGenerator,
                                   const Matrix& toLocal, const Matrix& outside)
{
  for (Vector& p : points)
  {
    Vector q = toGenerator * p, out;
    Real weight;
    p = LocatePointOnSurface(ctx, q, out, weight) ? toLocal * out : outside * q;
  }
  return points;
}
} // namespace

TEST(PlacePoints, ManyPointsOnTheWorkersGiveTheOneByOneResultAtAnyThreadCount)
{
  // More points than one block, many to a polygon, some outside the rectangle; with and without local height
  // scales (cached per polygon too).
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> xy(-104.0, 104.0), z(-8.0, 8.0);
  std::vector<Vector> points(150000);
  for (Vector& p : points)
    p = Vector(xy(rng), xy(rng), z(rng));
  const Matrix toGenerator(Vector(1.5, -2.0, 0.25), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
  const Matrix toLocal(Vector(0, 0, 3), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1));
  const Matrix outside(Vector(7, 0, 0), Vector(2, 0, 0), Vector(0, 2, 0), Vector(0, 0, 2));
  for (bool localHeight : {false, true})
  {
    SCOPED_TRACE(localHeight ? "local height scale" : "one height scale");
    Mapping m(BumpedTarget());
    m.Data()->SetBool(AGEN_LOCAL_HEIGHT, localHeight);
    PlacementContext reference;
    ASSERT_TRUE(m.Build(reference));
    std::vector<Vector> expected = PlacedOneByOne(reference, points, toGenerator, toLocal, outside);
    for (int workers : {0, 1, 7})
    {
      SCOPED_TRACE(workers);
      host::threads::SetWorkerLimit(workers);
      PlacementContext ctx;
      ASSERT_TRUE(m.Build(ctx));
      std::vector<Vector> placed = points;
      EXPECT_TRUE(PlacePointsOnSurface(ctx, placed.data(), (LONG)placed.size(), toGenerator, toLocal, outside));
      size_t differing = 0;
      for (size_t i = 0; i < placed.size(); ++i)
        differing += std::memcmp(&placed[i], &expected[i], sizeof(Vector)) != 0 ? 1 : 0;
      EXPECT_EQ(differing, 0u);
    }
    host::threads::SetWorkerLimit(15);
  }
}
