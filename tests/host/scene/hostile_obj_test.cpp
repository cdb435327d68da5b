// Hostile OBJ files: material libraries that lead outside the scene's folder or never end, paths that are no
// regular files, numbers beyond a double or not wholly numbers, faces of too few corners, indices that name
// nothing, texts that would read as empty and line records that are not read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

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

struct RefusalCase
{
  std::string text;
  std::string expected;
};

// Each text as an OBJ file must be refused with "<path>: <expected>".
void ExpectRefusals(const std::vector<RefusalCase>& cases)
{
  TempFolder folder;
  for (const RefusalCase& c : cases)
  {
    std::string path = folder.Write("m.obj", c.text);
    host::Error error;
    PolygonObject* op = host::scene::ReadObj(path, &error);
    EXPECT_EQ(op, nullptr) << c.text;
    if (op)
      FreeMesh(op);
    EXPECT_EQ(error.Text(), path + ": " + c.expected);
  }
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
  std::vector<host::Error> warnings; // that the libraries are not read
  PolygonObject* op = host::scene::ReadObj(path, &error, &warnings);
  ASSERT_NE(op, nullptr) << error;
  EXPECT_EQ(op->GetPointCount(), 3);
  EXPECT_EQ(op->GetPolygonCount(), 1);
  FreeMesh(op);
}

TEST(HostileObj, IsRefusedWithThePlace)
{
  ExpectRefusals({
    {"v 0 0 0\nv 1e400 0 0\nv 0 1 0\nf 1 2 3\n", "line 2: a point's coordinates are not finite numbers"},
    {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n  f 1 2\n", "line 5: a face has at least three corners"},
    {std::string("\xff\xfev\0 \0"
                 "0\0",
                 9),
     "line 1, column 4: not an OBJ text file (it holds a NUL byte; UTF-16 is not read)"},
    {std::string("v 0 0 0\nv 1 0 0\n# c\0mment\n", 25),
     "line 3, column 4: not an OBJ text file (it holds a NUL byte; UTF-16 is not read)"},
    {"v 0 0 0\nf 1 2 3\n", "shape 0, face 0: corner index 2 is beyond the point count 1"},
  });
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

// A record the reader cannot take whole is refused at its line and column, never read in part.
TEST(HostileObj, MalformedRecordsAreRefusedAtTheirLineAndColumn)
{
  const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  ExpectRefusals({
    {"v 0 0 0\nv 3.1+e2 0 0\n", "line 2, column 3: \"3.1+e2\" is not a number"},
    {"v 1 2 3x\n", "line 1, column 7: \"3x\" is not a number"},
    {"v 1 2 1e\n", "line 1, column 7: \"1e\" is not a number"},
    {"v 0x10 0 0\n", "line 1, column 3: \"0x10\" is not a number"},
    {"v +-5 0 0\n", "line 1, column 3: \"+-5\" is not a number"},
    {"\xEF\xBB\xBFv 1 2 3x\n", "line 1, column 7: \"3x\" is not a number"},
    {"v 1 2 3 # a comment\nv 1 2\n", "line 2: a point has three coordinates (v x y z)"},
    {"vt 0.5 0..5\n", "line 1, column 8: \"0..5\" is not a number"},
    {"vt inf 0\n", "line 1: a texture coordinate is not a finite number"},
    {"vn 0 nan 1\n", "line 1: a normal is not a finite number"},
    {tri + "f 1 2 3.0\n", "line 4, column 7: \"3.0\" is not a corner (v, v/vt, v//vn or v/vt/vn)"},
    {tri + "f 1 2/ 3\n", "line 4, column 5: \"2/\" is not a corner (v, v/vt, v//vn or v/vt/vn)"},
    {tri + "f 1 2 3//\n", "line 4, column 7: \"3//\" is not a corner (v, v/vt, v//vn or v/vt/vn)"},
    {tri + "f 1 2 0\n", "line 4, column 7: corner index 0 names nothing (indices count from 1)"},
    {tri + "f 1 2 27777777777777777777\n",
     "line 4, column 7: \"27777777777777777777\" is not a corner (v, v/vt, v//vn or v/vt/vn)"},
    {tri + "f 1 2 -4\n", "line 4, column 7: corner index -4 reaches before the first (3 so far)"},
    {tri + "vt 0 0\nf 1/1 2/2 3/1\n", "shape 0, face 0: texture coordinate index 2 is beyond the texture coordinate "
                                      "count 1"},
    {tri + "f 1 2 3\ng second\nf 1 2 3//2\n", "shape 1, face 0: normal index 2 is beyond the normal count 0"},
    {tri + "s smooth\n", "line 4, column 3: \"smooth\" is not a smoothing group (off or a whole number of up to 64 "
                         "bits)"},
    {tri + "s -1\n", "line 4, column 3: \"-1\" is not a smoothing group (off or a whole number of up to 64 bits)"},
    {tri + "s 18446744073709551616\n",
     "line 4, column 3: \"18446744073709551616\" is not a smoothing group (off or a whole number of up to 64 bits)"},
  });
}

// What is read: negative indices count back from the last point, comments end a record, a plus sign and an
// exponent are numbers, and every number is the double nearest its text, as strtod reads it.
TEST(HostileObj, WellFormedRecordsAreReadExactly)
{
  const char* const numbers[] = {
    "0.1",    "-2.675", "+7.5", "1e-3", "123456789012345", "1234567890123456", "0.30000000000000004", "4.9e-324",
    "1e-400", "-0",     "5.",   ".5",   "6.02214076e23"};
  std::string text = "# a comment\nmtllib x.mtl\no thing\n";
  for (const char* n : numbers)
    text += std::string("v ") + n + " 0 0 # trailing comment\n";
  text += "vt 0.25\nf -3 -2/1 -1\n";
  TempFolder folder;
  std::string path = folder.Write("m.obj", text);
  host::Error error;
  std::vector<host::Error> warnings; // that the library is not read
  PolygonObject* op = host::scene::ReadObj(path, &error, &warnings);
  ASSERT_NE(op, nullptr) << error;
  ASSERT_EQ(op->GetPointCount(), (LONG)(sizeof(numbers) / sizeof(numbers[0])));
  for (LONG i = 0; i < op->GetPointCount(); ++i)
  {
    double expected = std::strtod(numbers[i], nullptr);
    EXPECT_EQ(std::memcmp(&op->GetPointR()[i].x, &expected, sizeof(double)), 0)
      << numbers[i] << " read as " << op->GetPointR()[i].x;
  }
  LONG last = op->GetPointCount() - 1;
  ASSERT_EQ(op->GetPolygonCount(), 1);
  const CPolygon& p = op->GetPolygonR()[0];
  EXPECT_EQ(p.a, last - 2);
  EXPECT_EQ(p.b, last - 1);
  EXPECT_EQ(p.c, last);
  ASSERT_NE(op->GetTag(Tuvw), nullptr) << "one corner's texture coordinate makes a UVW tag";
  FreeMesh(op);
}

// A byte order mark is skipped where editors put it, before the first line; anywhere else a line is read as it
// stands, so a mark before a keyword makes a record that is not read.
TEST(HostileObj, AByteOrderMarkIsSkippedBeforeTheFirstLineOnly)
{
  struct Case
  {
    std::string text;
    LONG points;
    CPolygon last;
  };
  const std::string bom = "\xEF\xBB\xBF";
  const std::string points = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 2 0\n";
  const Case cases[] = {
    {bom + points + "f -4 -3 -2 -1\n", 5, CPolygon(1, 2, 3, 4)},
    {bom + "# a comment\n" + points + "f 1 2 3\n", 5, CPolygon(0, 1, 2)},
    {points + bom + "v 9 9 9\nf -4 -3 -2 -1\n", 5, CPolygon(1, 2, 3, 4)},
  };
  TempFolder folder;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    std::string path = folder.Write("m.obj", c.text);
    host::Error error;
    PolygonObject* op = host::scene::ReadObj(path, &error);
    ASSERT_NE(op, nullptr) << error;
    EXPECT_EQ(op->GetPointCount(), c.points);
    ASSERT_GT(op->GetPolygonCount(), 0);
    const CPolygon& p = op->GetPolygonR()[op->GetPolygonCount() - 1];
    EXPECT_TRUE(p.a == c.last.a && p.b == c.last.b && p.c == c.last.c && p.d == c.last.d)
      << p.a << " " << p.b << " " << p.c << " " << p.d;
    FreeMesh(op);
  }
}

// Lines and material libraries are not read: each said once per file, at the first, so that a file of curves does
// not load silently empty and a textured model's missing materials are explained.
TEST(HostileObj, RecordsThatAreNotReadAreWarnedAboutOncePerFile)
{
  struct Case
  {
    const char* what;
    std::string text;
    std::vector<std::string> warnings; // each after "<path>: "
  };
  const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  const std::string lines = "lines are not read; only faces become polygons";
  const std::string materials = "material libraries are not read; the object gets no materials";
  const Case cases[] = {
    {"faces only", tri, {}},
    {"lines", tri + "l 1 2\nl 2 3\n", {"line 5: " + lines}},
    {"material libraries", "mtllib a.mtl\n" + tri + "usemtl red\nmtllib b.mtl\n", {"line 1: " + materials}},
    {"both", tri + "l 1 2\nmtllib a.mtl\nl 2 3\nmtllib b.mtl\n", {"line 5: " + lines, "line 6: " + materials}},
    {"both, the library first", "mtllib a.mtl\n" + tri + "l 1 2\n", {"line 1: " + materials, "line 6: " + lines}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    std::string path = folder.Write("m.obj", c.text);
    std::string scene = folder.Write("s.json", R"({"format": "plughost-scene", "version": 1, "objects": [
      {"type": "polygon", "obj": "m.obj"}]})");
    BaseDocument* doc = BaseDocument::Alloc();
    host::Error error;
    std::vector<host::Error> warnings;
    ASSERT_TRUE(host::scene::Load(scene, doc, &error, &warnings)) << error;
    std::vector<std::string> texts;
    for (const host::Error& w : warnings)
      texts.push_back(w.Text());
    std::vector<std::string> expected;
    for (const std::string& w : c.warnings)
      expected.push_back(path + ": " + w);
    EXPECT_EQ(texts, expected);
    BaseDocument::Free(doc);
  }
}
