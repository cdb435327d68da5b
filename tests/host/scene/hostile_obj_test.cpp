// Hostile OBJ files: material libraries that lead outside the scene's folder or never end, paths that are no
// regular files, numbers beyond a double, faces the parser would drop and texts it would read as empty.
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

#include <string>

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
} // namespace

TEST(HostileObj, MaterialLibrariesAreNeverOpened)
{
  TempFolder folder;
  // Reading a FIFO would wait for ever, and /dev/zero never ends: the test would hang if either were opened.
  std::string fifo = folder.path + "/waits.mtl";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string path = folder.Write("m.obj", "mtllib waits.mtl\nmtllib ../../../../dev/zero\nmtllib /etc/passwd\n"
                                           "usemtl red\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  host::Error error;
  PolygonObject* op = host::scene::ReadObj(path, &error);
  ASSERT_NE(op, nullptr) << error;
  EXPECT_EQ(op->GetPointCount(), 3);
  EXPECT_EQ(op->GetPolygonCount(), 1);
  FreeMesh(op);
}

TEST(HostileObj, IsRefusedWithThePlace)
{
  struct Case
  {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
    {"v 0 0 0\nv 1e400 0 0\nv 0 1 0\nf 1 2 3\n", "line 2: a point's coordinates are not finite numbers"},
    {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n  f 1 2\n", "line 5: a face has at least three corners"},
    {std::string("\xff\xfev\0 \0"
                 "0\0",
                 9),
     "not an OBJ text file (it holds NUL bytes; UTF-16 is not read)"},
    {"v 0 0 0\nf 1 2 3\n", "shape 0, face 0: corner index 2 is beyond the point count 1"},
  };
  TempFolder folder;
  for (const Case& c : cases)
  {
    std::string path = folder.Write("m.obj", c.text);
    host::Error error;
    PolygonObject* op = host::scene::ReadObj(path, &error);
    EXPECT_EQ(op, nullptr) << c.text;
    if (op)
    {
      FreeMesh(op);
    }
    EXPECT_EQ(error.Text(), path + ": " + c.expected);
  }
}

TEST(HostileObj, OnlyRegularFilesAreRead)
{
  TempFolder folder;
  std::string fifo = folder.path + "/pipe.obj";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, folder.path})
  {
    host::Error error;
    EXPECT_EQ(host::scene::ReadObj(path, &error), nullptr) << path;
    EXPECT_EQ(error.file, path);
  }
  // Named in a scene, a folder gives an error at the place instead of an empty mesh.
  folder.Write("meshes/a.obj", "v 0 0 0\n");
  std::string scene = folder.Write("s.json", R"({"format": "plughost-scene", "version": 1,
    "objects": [{"type": "polygon", "obj": "meshes"}]})");
  BaseDocument* doc = BaseDocument::Alloc();
  host::Error error;
  EXPECT_FALSE(host::scene::Load(scene, doc, &error));
  EXPECT_NE(error.Text().find("at /objects/0/obj: " + folder.path), std::string::npos) << error;
  EXPECT_NE(error.Text().find("is a folder, not a file"), std::string::npos) << error;
  BaseDocument::Free(doc);
}

TEST(HostileObj, NonFinitePointsAreNotWritten)
{
  PolygonObject* op = PolygonObject::Alloc(3, 1);
  ASSERT_NE(op, nullptr);
  Vector* p = op->GetPointW();
  p[0] = Vector(0, 0, 0);
  p[1] = Vector(1e308, 0, 0);
  p[2] = Vector(0, 1, 0);
  op->GetPolygonW()[0] = CPolygon(0, 1, 2);
  TempFolder folder;
  host::Error error;
  EXPECT_TRUE(host::scene::WriteObj(op, Matrix(), folder.path + "/fine.obj", &error)) << error;
  Matrix doubling;
  doubling.v1 = Vector(2, 0, 0);
  EXPECT_FALSE(host::scene::WriteObj(op, doubling, folder.path + "/over.obj", &error));
  EXPECT_NE(error.Text().find("point 1"), std::string::npos) << error;
  struct stat st;
  EXPECT_NE(stat((folder.path + "/over.obj").c_str(), &st), 0) << "nothing is written";

  // UVs are written as they are, so theirs are checked too; the unused fourth corner of a triangle is not written.
  UVWTag* uvw = UVWTag::Alloc(1);
  ASSERT_NE(uvw, nullptr);
  op->InsertTag(uvw);
  uvw->Set(0, UVWStruct(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(NAN, 0, 0)));
  EXPECT_TRUE(host::scene::WriteObj(op, Matrix(), folder.path + "/uv.obj", &error)) << error;
  uvw->Set(0, UVWStruct(Vector(0, 0, 0), Vector(INFINITY, 0, 0), Vector(0, 1, 0), Vector(0, 1, 0)));
  EXPECT_FALSE(host::scene::WriteObj(op, Matrix(), folder.path + "/baduv.obj", &error));
  EXPECT_NE(error.Text().find("the UV coordinates of polygon 0 of"), std::string::npos) << error;
  EXPECT_NE(stat((folder.path + "/baduv.obj").c_str(), &st), 0) << "nothing is written";
  FreeMesh(op);
}
