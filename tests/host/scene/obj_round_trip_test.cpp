// OBJ files the host writes read back as they were written, at a million quads: every point and u bit for bit,
// extremes of the double included, and every v as the flip between the host's and the file's orientation allows.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "api.h"
#include "host_scene.h"
#include "meshes.h"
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
