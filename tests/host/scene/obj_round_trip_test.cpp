// OBJ files the host writes read back as they were written, at a million quads: every point and u bit for bit,
// extremes of the double included, and every v as the flip between the host's and the file's orientation allows;
// a Phong tag's breaks come back, and the written normals are the shading's.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "api.h"
#include "host_scene.h"
#include "meshes.h"
#include "read_file.h"
#include "temp_folder.h"

namespace
{
void FreeMesh(PolygonObject* op)
{
  BaseObject* o = op;
  BaseObject::Free(o);
}

bool SameBits(double a, double b)
{
  return std::memcmp(&a, &b, sizeof(double)) == 0;
}

bool SameBits(const Vector& a, const Vector& b)
{
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// The file holds 1 - v: exact for v in [0.5, 2]; below, 1 - v rounds to a multiple of 2^-53, so v comes back within
// 2^-54.
bool SameUV(const Vector& written, const Vector& read)
{
  if (!SameBits(written.x, read.x) || read.z != 0.0)
    return false;
  return written.y >= 0.5 ? SameBits(written.y, read.y) : std::fabs(written.y - read.y) <= std::ldexp(1.0, -54);
}
} // namespace

TEST(ObjRoundTrip, AMillionQuadsReadBackBitForBit)
{
  const int kCells = 1000;
  meshtest::Mesh grid = meshtest::Grid(kCells, kCells, false, 0.25, 11);
  PolygonObject* op = PolygonObject::Alloc((LONG)grid.points.size(), (LONG)grid.polygons.size());
  ASSERT_NE(op, nullptr);
  Vector* points = op->GetPointW();
  std::copy(grid.points.begin(), grid.points.end(), points);
  std::copy(grid.polygons.begin(), grid.polygons.end(), op->GetPolygonW());
  // Every scale of number a mesh may hold, and the extremes.
  std::mt19937_64 random(3);
  std::uniform_int_distribution<int> exponent(-300, 300);
  for (LONG i = 0; i < 1000; ++i)
    points[i] *= std::pow(10.0, exponent(random));
  points[0] = Vector(-DBL_TRUE_MIN, DBL_TRUE_MIN, DBL_MAX); // not -0: the written point is m * p, which is +0 there
  points[1] = Vector(DBL_MIN, -DBL_MAX, 1.0 / 3.0);
  UVWTag* uvw = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, op->GetPolygonCount()));
  ASSERT_NE(uvw, nullptr);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (LONG i = 0; i < op->GetPolygonCount(); ++i)
    uvw->Set(i, UVWStruct(Vector(unit(random), unit(random), 0.0), Vector(unit(random), unit(random), 0.0),
                          Vector(unit(random), unit(random), 0.0), Vector(unit(random), unit(random), 0.0)));

  TempFolder folder;
  host::Error error;
  ASSERT_TRUE(host::scene::WriteObj(op, Matrix(), folder.path + "/grid.obj", &error)) << error;
  PolygonObject* back = host::scene::ReadObj(folder.path + "/grid.obj", &error);
  ASSERT_NE(back, nullptr) << error;
  ASSERT_EQ(back->GetPointCount(), op->GetPointCount());
  ASSERT_EQ(back->GetPolygonCount(), op->GetPolygonCount());
  LONG differentPoints = 0, differentPolygons = 0, differentUVs = 0;
  for (LONG i = 0; i < op->GetPointCount(); ++i)
    differentPoints += !SameBits(back->GetPointR()[i], points[i]);
  const UVWTag* backUVs = static_cast<const UVWTag*>(back->GetTag(Tuvw));
  ASSERT_NE(backUVs, nullptr);
  for (LONG i = 0; i < op->GetPolygonCount(); ++i)
  {
    const CPolygon &a = op->GetPolygonR()[i], &b = back->GetPolygonR()[i];
    differentPolygons += a.a != b.a || a.b != b.b || a.c != b.c || a.d != b.d;
    UVWStruct x = uvw->GetSlow(i), y = backUVs->GetSlow(i);
    differentUVs += !SameUV(x.a, y.a) || !SameUV(x.b, y.b) || !SameUV(x.c, y.c) || !SameUV(x.d, y.d);
  }
  EXPECT_EQ(differentPoints, 0);
  EXPECT_EQ(differentPolygons, 0);
  EXPECT_EQ(differentUVs, 0);
  FreeMesh(back);
  FreeMesh(op);
}

namespace
{
// The edge numbers of the object's Phong breaks, in order.
std::vector<LONG> Breaks(const PolygonObject* op)
{
  std::vector<LONG> breaks;
  for (LONG edge = 0; edge < 4 * op->GetPolygonCount(); ++edge)
    if (op->GetPhongBreak()->IsSelected(edge))
      breaks.push_back(edge);
  return breaks;
}

// The points' edges on which either side is a Phong break, each as (lower point, higher point).
std::set<std::pair<LONG, LONG>> BrokenEdges(const PolygonObject* op)
{
  std::set<std::pair<LONG, LONG>> edges;
  for (LONG i = 0; i < op->GetPolygonCount(); ++i)
  {
    const CPolygon& p = op->GetPolygonR()[i];
    const LONG corners[4] = {p.a, p.b, p.c, p.d};
    for (int side = 0; side < 4; ++side)
      if (corners[side] != corners[(side + 1) % 4] && op->GetPhongBreak()->IsSelected(4 * i + side))
        edges.insert(std::minmax(corners[side], corners[(side + 1) % 4]));
  }
  return edges;
}

// What a written file says of its faces: the points, and each face's corners with their normals.
struct WrittenFaces
{
  std::vector<Vector> points;
  std::vector<Vector> normals;
  std::vector<std::vector<std::pair<long, long>>> faces; // (point, normal) from 0; normal -1 when none
  int groupRecords = 0;
};

WrittenFaces ReadWritten(const std::string& path)
{
  WrittenFaces written;
  std::istringstream text(ReadFile(path));
  for (std::string line; std::getline(text, line);)
  {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    Vector v;
    if (keyword == "v" || keyword == "vn")
    {
      words >> v.x >> v.y >> v.z;
      (keyword == "v" ? written.points : written.normals).push_back(v);
    }
    written.groupRecords += keyword == "s";
    if (keyword != "f")
      continue;
    written.faces.emplace_back();
    for (std::string corner; words >> corner;)
    {
      size_t last = corner.rfind('/');
      long normal = last != std::string::npos && corner.find('/') != last ? std::stol(corner.substr(last + 1)) - 1 : -1;
      written.faces.back().push_back({std::stol(corner) - 1, normal});
    }
  }
  return written;
}
} // namespace

// Read, write, read: the breaks of the second reading are those of the first, whether the file's groups or its
// normals made them: groups keep breaks between faces whose normals come out equal (a plane in two groups), the
// normals keep breaks inside a group (a crease that ends inside the surface).
TEST(ObjRoundTrip, PhongBreaksReadBackAsTheyWereRead)
{
  const std::string flat = "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nv 1 1 0\nv 2 1 0\n";
  const std::string bumpy = "v 0 0 0\nv 1 0 0.3\nv 2 0 0\nv 0 1 0.2\nv 1 1 0.5\nv 2 1 0.1\nv 0 2 0\nv 1 2 0.4\n"
                            "v 2 2 0\n";
  // Four quads of the bumpy grid: a b at the bottom, c d at the top.
  const std::string a = "1 2 5 4", b = "2 3 6 5", c = "4 5 8 7", d = "5 6 9 8";
  struct Case
  {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
    {"a plane in two groups", flat + "s 1\nf 1 2 5 4\ns 2\nf 2 3 6 5\n"},
    {"normals parting two faces", flat + "vn 0 0 1\nvn 0 1 0\nf 1//1 2//1 5//1 4//1\nf 2//2 3//2 6//2 5//2\n"},
    {"a crease that ends inside", bumpy + "vn 0 0 1\nvn 0 1 0\nf 1//1 2//1 5//1 4//1\nf 2//2 3//1 6//1 5//1\n"
                                          "f 4//1 5//1 8//1 7//1\nf 5//1 6//1 9//1 8//1\n"},
    {"groups, faces in none and faces before the first",
     bumpy + "f " + a + "\ns 1\nf " + b + "\ns off\nf " + c + "\ns 1\nf " + d + "\n"},
    {"groups that meet around a point", bumpy + "s 1\nf " + a + "\nf " + d + "\ns 2\nf " + b + "\nf " + c + "\n"},
    {"smoothed faces of five corners, textured",
     bumpy + "vt 0 0\nvt 1 1\ns 3\nf 1/1 2/2 3/1 6/2 5/1\nf 5/1 6/2 9/1 8/2 7/1 4/2\n"},
    {"not smoothed", bumpy + "s off\nf " + a + "\nf " + b + "\n"},
  };
  TempFolder folder;
  for (const Case& k : cases)
  {
    SCOPED_TRACE(k.what);
    host::Error error;
    PolygonObject* first = host::scene::ReadObj(folder.Write("in.obj", k.text), &error);
    ASSERT_NE(first, nullptr) << error;
    ASSERT_TRUE(host::scene::WriteObj(first, Matrix(), folder.path + "/out.obj", &error)) << error;
    PolygonObject* second = host::scene::ReadObj(folder.path + "/out.obj", &error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_EQ(second->GetTag(Tphong) != nullptr, first->GetTag(Tphong) != nullptr);
    EXPECT_EQ(Breaks(second), Breaks(first));
    FreeMesh(first);
    FreeMesh(second);
  }
}

// An object's Phong tag as the renderer reads it (its breaks, on one side of an edge as primitives set them, when it
// uses them; its angle limit) gives the written faces groups and the normals the renderer shades with, in world
// space: on a faceted cube each face's normal as its written points give it, on a smooth one the mean of the three
// faces at each corner; under a matrix without an inverse the renderer shades flat, and only groups are written.
TEST(ObjRoundTrip, APhongTagIsWrittenAsGroupsAndTheShadingsNormals)
{
  const Vector corners[8] = {Vector(-1, -1, -1), Vector(1, -1, -1), Vector(-1, 1, -1), Vector(1, 1, -1),
                             Vector(-1, -1, 1),  Vector(1, -1, 1),  Vector(-1, 1, 1),  Vector(1, 1, 1)};
  const CPolygon faces[6] = {CPolygon(0, 2, 3, 1), CPolygon(4, 5, 7, 6), CPolygon(0, 1, 5, 4),
                             CPolygon(2, 6, 7, 3), CPolygon(0, 4, 6, 2), CPolygon(1, 3, 7, 5)};
  enum class Normals
  {
    OfFaces,
    MeansAtCorners,
    None
  };
  struct Case
  {
    const char* what;
    bool useBreaks;
    bool limitAngle;
    Matrix m;
    size_t brokenEdges; // of the cube's 12, read back
    Normals normals;
  };
  Matrix sheared;
  sheared.off = Vector(5, 0, 0);
  sheared.v1 = Vector(2, 0, 0);
  sheared.v2 = Vector(0.5, 1, 0);
  sheared.v3 = Vector(0, 0.25, 3);
  Matrix flattened;
  flattened.v3 = Vector(0, 0, 0);
  const Case cases[] = {
    {"breaks on every edge", true, false, Matrix(), 12, Normals::OfFaces},
    {"breaks on every edge, sheared", true, false, sheared, 12, Normals::OfFaces},
    {"an angle limit", false, true, Matrix(), 12, Normals::OfFaces},
    {"breaks not used", false, false, Matrix(), 0, Normals::MeansAtCorners},
    {"breaks on every edge, flattened", true, false, flattened, 12, Normals::None},
  };
  TempFolder folder;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    PolygonObject* op = PolygonObject::Alloc(8, 6);
    ASSERT_NE(op, nullptr);
    std::copy(corners, corners + 8, op->GetPointW());
    std::copy(faces, faces + 6, op->GetPolygonW());
    BaseTag* phong = op->MakeTag(Tphong);
    ASSERT_NE(phong, nullptr);
    phong->GetDataInstance()->SetBool(PHONGTAG_PHONG_USEEDGES, c.useBreaks ? TRUE : FALSE);
    phong->GetDataInstance()->SetBool(PHONGTAG_PHONG_ANGLELIMIT, c.limitAngle ? TRUE : FALSE);
    phong->GetDataInstance()->SetReal(PHONGTAG_PHONG_ANGLE, 0.5);
    for (LONG i = 0; i < 6; ++i) // one side of each of the cube's edges
      for (LONG side : {0, 1})
        op->GetPhongBreak()->Select(4 * i + side);
    host::Error error;
    std::string path = folder.path + "/cube.obj";
    ASSERT_TRUE(host::scene::WriteObj(op, c.m, path, &error)) << error;
    PolygonObject* back = host::scene::ReadObj(path, &error);
    ASSERT_NE(back, nullptr) << error;
    EXPECT_NE(back->GetTag(Tphong), nullptr);
    EXPECT_EQ(BrokenEdges(back).size(), c.brokenEdges);
    WrittenFaces written = ReadWritten(path);
    EXPECT_GT(written.groupRecords, 0);
    ASSERT_EQ(written.faces.size(), 6u);
    for (const auto& face : written.faces)
    {
      ASSERT_EQ(face.size(), 4u);
      const Vector& a = written.points[(size_t)face[0].first];
      const Vector& b = written.points[(size_t)face[1].first];
      const Vector& cc = written.points[(size_t)face[2].first];
      const Vector& d = written.points[(size_t)face[3].first];
      for (const auto& corner : face)
      {
        if (c.normals == Normals::None)
        {
          EXPECT_EQ(corner.second, -1);
          continue;
        }
        ASSERT_GE(corner.second, 0);
        Vector expected = c.normals == Normals::OfFaces ? !((cc - a) % (d - b)) : !written.points[(size_t)corner.first];
        Vector n = written.normals[(size_t)corner.second];
        EXPECT_LT(Len(n - expected), 1e-12) << n.x << " " << n.y << " " << n.z;
      }
    }
    FreeMesh(back);
    FreeMesh(op);
  }
}
