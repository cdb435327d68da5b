// OBJ files as other tools write them: texture coordinates with v running up the image (flipped on the way in and
// out), smoothing groups and normals as a Phong tag with breaks where the file breaks the shading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "api.h"
#include "host_scene.h"
#include "temp_folder.h"

namespace
{
void FreeMesh(PolygonObject* op)
{
  BaseObject* o = op;
  BaseObject::Free(o);
}

// The v of every "vt" record of a written file, as the text says it.
std::vector<double> WrittenV(const std::string& path)
{
  std::ifstream file(path);
  std::vector<double> values;
  for (std::string line; std::getline(file, line);)
    if (line.rfind("vt ", 0) == 0)
      values.push_back(std::strtod(line.c_str() + line.find(' ', 3), nullptr));
  return values;
}

// One quad over four points whose corners take the texture coordinates v[4k] .. v[4k + 3], u = 0.5.
std::string QuadsWithV(const std::vector<double>& v)
{
  std::string text = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
  char line[64];
  for (double x : v)
  {
    std::snprintf(line, sizeof(line), "vt 0.5 %.17g\n", x);
    text += line;
  }
  for (size_t k = 0; k + 3 < v.size(); k += 4)
    text += "f 1/" + std::to_string(k + 1) + " 2/" + std::to_string(k + 2) + " 3/" + std::to_string(k + 3) + " 4/" +
            std::to_string(k + 4) + "\n";
  return text;
}
} // namespace

TEST(ObjConventions, TextureCoordinatesRunUpTheImageInTheFile)
{
  TempFolder folder;
  std::string path = folder.Write("in.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                            "vt 0 0\nvt 1 0\nvt 1 1\nvt 0.25 0.75\nf 1/1 2/2 3/3 4/4\n");
  host::Error error;
  PolygonObject* op = host::scene::ReadObj(path, &error);
  ASSERT_NE(op, nullptr) << error;
  const UVWTag* uvw = static_cast<const UVWTag*>(op->GetTag(Tuvw));
  ASSERT_NE(uvw, nullptr);
  UVWStruct s = uvw->GetSlow(0);
  // (u, v) in the file is (u, 1 - v) in the host.
  EXPECT_EQ(s.a, Vector(0, 1, 0));
  EXPECT_EQ(s.b, Vector(1, 1, 0));
  EXPECT_EQ(s.c, Vector(1, 0, 0));
  EXPECT_EQ(s.d, Vector(0.25, 0.25, 0));
  ASSERT_TRUE(host::scene::WriteObj(op, Matrix(), folder.path + "/out.obj", &error)) << error;
  EXPECT_EQ(WrittenV(folder.path + "/out.obj"), (std::vector<double>{0, 0, 1, 0.75})) << "the file's numbers again";
  FreeMesh(op);
}

// v' = 1 - v in doubles: both subtractions are exact for v in [0.5, 2], so a file's v there comes back bit for bit;
// below 0.5, 1 - v rounds to a multiple of 2^-53, so v comes back within 2^-54.
TEST(ObjConventions, AFilesVComesBackExactlyFromHalfToTwoAndWithinHalfAnUlpOfOneBelow)
{
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> exact(0.5, 2.0), below(0.0, 0.5);
  std::vector<double> v;
  for (int i = 0; i < 4000; ++i)
    v.push_back(i % 2 ? exact(random) : below(random));
  v.insert(v.end(), {0.5, 1.0, 2.0, 0.0, 0.1, 0.25, 0.49999999999999994, 1e-300});
  TempFolder folder;
  std::string path = folder.Write("in.obj", QuadsWithV(v));
  host::Error error;
  PolygonObject* op = host::scene::ReadObj(path, &error);
  ASSERT_NE(op, nullptr) << error;
  ASSERT_TRUE(host::scene::WriteObj(op, Matrix(), folder.path + "/out.obj", &error)) << error;
  FreeMesh(op);
  std::vector<double> back = WrittenV(folder.path + "/out.obj");
  ASSERT_EQ(back.size(), v.size() / 4 * 4);
  int inexactFromHalf = 0, fartherBelow = 0, inexactBelow = 0;
  for (size_t i = 0; i < back.size(); ++i)
    if (v[i] >= 0.5)
      inexactFromHalf += std::memcmp(&back[i], &v[i], sizeof(double)) != 0;
    else
    {
      fartherBelow += std::fabs(back[i] - v[i]) > std::ldexp(1.0, -54);
      inexactBelow += back[i] != v[i];
    }
  EXPECT_EQ(inexactFromHalf, 0);
  EXPECT_EQ(fartherBelow, 0);
  EXPECT_GT(inexactBelow, 0) << "below 0.5 the flip does round: the bound above is the claim";
}

TEST(ObjConventions, SmoothingGroupsAndNormalsGiveAPhongTagBrokenWhereTheyBreak)
{
  // Two quads side by side sharing the edge from point 2 to point 5 (side 1 of the first quad, edge 1; side 3 of
  // the second, edge 7).
  const std::string points = "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nv 1 1 0\nv 2 1 0\n";
  const std::string first = "f 1 2 5 4\n", second = "f 2 3 6 5\n";
  struct Case
  {
    std::string name;
    std::string records;
    bool tagged;
    std::vector<LONG> breaks;
  };
  const Case cases[] = {
    {"neither", first + second, false, {}},
    {"not smoothed", "s off\n" + first + second, false, {}},
    {"one group", "s 1\n" + first + second, true, {}},
    {"two groups", "s 1\n" + first + "s 2\n" + second, true, {1, 7}},
    {"a group and none", "s 1\n" + first + "s off\n" + second, true, {1, 7}},
    {"a face before the first group", first + "s 1\n" + second, true, {1, 7}},
    {"32-bit group masks", "s 4294967295\n" + first + "s 2147483648\n" + second, true, {1, 7}},
    {"groups that differ above 32 bits", "s 4294967297\n" + first + "s 1\n" + second, true, {1, 7}},
    {"one group of 64 bits", "s 18446744073709551615\n" + first + second, true, {}},
    {"one normal", "vn 0 0 1\nf 1//1 2//1 5//1 4//1\nf 2//1 3//1 6//1 5//1\n", true, {}},
    {"equal normals", "vn 0 0 1\nvn 0 0 1\nf 1//1 2//1 5//1 4//1\nf 2//2 3//2 6//2 5//2\n", true, {}},
    {"different normals", "vn 0 0 1\nvn 0 1 0\nf 1//1 2//1 5//1 4//1\nf 2//2 3//2 6//2 5//2\n", true, {1, 7}},
    {"normals different at point 2 only",
     "vn 0 0 1\nvn 0 1 0\nf 1//1 2//1 5//1 4//1\nf 2//2 3//1 6//1 5//1\n",
     true,
     {1, 7}},
    {"normals different at point 5 only",
     "vn 0 0 1\nvn 0 1 0\nf 1//1 2//1 5//1 4//1\nf 2//1 3//1 6//1 5//2\n",
     true,
     {1, 7}},
    {"normals, not smoothed", "s off\nvn 0 0 1\nf 1//1 2//1 5//1 4//1\nf 2//1 3//1 6//1 5//1\n", true, {1, 7}},
    {"a smoothed hexagon split into triangles", "s 1\nf 1 2 3 6 5 4\n", true, {}},
  };
  TempFolder folder;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::string path = folder.Write("m.obj", points + c.records);
    host::Error error;
    PolygonObject* op = host::scene::ReadObj(path, &error);
    ASSERT_NE(op, nullptr) << error;
    EXPECT_EQ(op->GetTag(Tphong) != nullptr, c.tagged);
    std::vector<LONG> breaks;
    for (LONG edge = 0; edge < 4 * op->GetPolygonCount(); ++edge)
      if (op->GetPhongBreak()->IsSelected(edge))
        breaks.push_back(edge);
    EXPECT_EQ(breaks, c.breaks);
    FreeMesh(op);
  }
}
