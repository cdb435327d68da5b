// String, Filename, BaseTime and FloatToString: conversions, path handling and display forms.
#include <gtest/gtest.h>

#include <cstring>
#include "api.h"

TEST(String, GetCStringTruncatesAndAlwaysTerminates)
{
  // size counts the terminator: size 6 fits "hello", size 5 gives "hell" and size 1 leaves room
  // for the terminator alone.
  struct Case
  {
    const char* text;
    LONG size;
    const char* expected;
  } cases[] = {
    {"hello", 10, "hello"}, {"hello", 6, "hello"}, {"hello", 5, "hell"}, {"hello", 1, ""}, {"", 4, ""},
  };
  for (const Case& c : cases)
  {
    char buffer[16];
    // Prefilling with 'x' makes a write at buffer[size] visible; every size in the table is below
    // 16, so that index lies inside the array.
    std::memset(buffer, 'x', sizeof(buffer));
    String(c.text).GetCString(buffer, c.size);
    EXPECT_STREQ(buffer, c.expected) << c.text << " into " << c.size;
    EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer";
  }
  char untouched = 'x';
  // Size 0 writes nothing, not even a terminator.
  String("abc").GetCString(&untouched, 0);
  EXPECT_EQ(untouched, 'x');
}

TEST(String, ConcatenatesComparesAndFinds)
{
  String a("ab");
  String b = a + String("cd");
  EXPECT_EQ(b, String("abcd"));
  EXPECT_EQ(b.GetLength(), 4);
  EXPECT_TRUE(b.Content());
  EXPECT_FALSE(String().Content());
  // pos starts at 99 to show that a failed search overwrites it with -1.
  LONG pos = 99;
  EXPECT_TRUE(b.FindFirst("cd", &pos));
  EXPECT_EQ(pos, 2);
  EXPECT_FALSE(b.FindFirst("x", &pos));
  EXPECT_EQ(pos, -1);
  EXPECT_EQ(b.SubStr(1, 2), String("bc"));
  // SubStr clips a length that runs past the end: from index 3 only "d" remains.
  EXPECT_EQ(b.SubStr(3, 10), String("d"));
  // Indexing at the length reads the terminating zero.
  EXPECT_EQ(b[4], 0);
}

TEST(String, RealToStringReadsBackExactly)
{
  for (Real v : {0.1, 1.0 / 3.0, 1e-300, -2.5, 123456789.125})
    EXPECT_EQ(std::strtod(RealToString(v).c_str(), nullptr), v);
  EXPECT_EQ(RealToString(0.5), String("0.5"));
  EXPECT_EQ(LongToString(-42), String("-42"));
}

TEST(Filename, SplitsAndJoinsPaths)
{
  struct Case
  {
    const char* path;
    const char* file;
    const char* dir;
    const char* suffix;
  } cases[] = {
    {"/a/b/c.png", "c.png", "/a/b", "png"},
    {"c.tif", "c.tif", "", "tif"},
    {"/top", "top", "/", ""},
    {"dir/.hidden", ".hidden", "dir", ""},
  };
  // The root directory stays "/" for "/top", and a leading dot as in ".hidden" is part of the
  // name, not a suffix.
  for (const Case& c : cases)
  {
    Filename f(c.path);
    EXPECT_EQ(f.GetFile().GetString(), String(c.file)) << c.path;
    EXPECT_EQ(f.GetDirectory().GetString(), String(c.dir)) << c.path;
    EXPECT_EQ(f.GetSuffix(), String(c.suffix)) << c.path;
  }
  Filename f("res");
  // AddLast adds a separator only when the path does not already end in one.
  f.AddLast("icon.tif");
  EXPECT_EQ(f.GetString(), String("res/icon.tif"));
  Filename g("res/");
  g.AddLast("x");
  EXPECT_EQ(g.GetString(), String("res/x"));
}

TEST(Filename, SetSuffixReplacesOrAddsTheLastComponentsExtension)
{
  struct Case
  {
    const char* path;
    const char* expected;
  };
  // Only the last component's extension is replaced: the dot in directory "a.b" is ignored, only
  // ".gz" goes from "tar.gz", and a leading dot is kept as part of the name.
  const Case cases[] = {
    {"pattern.png", "pattern.tga"},
    {"pattern", "pattern.tga"},
    {"out/a.b/pattern", "out/a.b/pattern.tga"},
    {"out/pattern.tar.gz", "out/pattern.tar.tga"},
    {"/tmp/.hidden", "/tmp/.hidden.tga"},
    {"", ".tga"},
  };
  for (const Case& c : cases)
  {
    Filename f(c.path);
    f.SetSuffix("tga");
    EXPECT_EQ(f.GetString(), String(c.expected)) << c.path;
  }
}

TEST(BaseTime, SecondsAndFrames)
{
  // The second argument divides the first; a zero divisor gives 0 instead of infinity.
  EXPECT_DOUBLE_EQ(BaseTime(3.0, 2.0).Get(), 1.5);
  EXPECT_EQ(BaseTime(3.0, 0.0).Get(), 0.0);
  struct Case
  {
    BaseTime t;
    Real fps;
    LONG frame;
  } cases[] = {
    {BaseTime(1.0, 30.0), 30.0, 1}, // exactly one frame despite rounding of 1/30
    {BaseTime(29.0, 30.0), 30.0, 29}, {BaseTime(0.999), 30.0, 29},  {BaseTime(-0.5), 10.0, -5},
    {BaseTime(1.0, 0.0), 25.0, 0},    {BaseTime(0.1 * 3), 10.0, 3},
  };
  // One second at 30 fps must give frame 1 although 1/30 rounds, while 0.999 s at 30 fps is 29.97
  // frames and gives 29, and -0.5 s at 10 fps gives -5.
  for (const Case& c : cases)
    EXPECT_EQ(c.t.GetFrame(c.fps), c.frame) << c.t.Get();
}

TEST(FloatToString, ExponentFormAndFillCharacter)
{
  struct Case
  {
    Real value;
    // vvk is the minimum width before the point, padded with the fill character after any sign
    // ("-__7.25"); nnk is the digit count after the point, and -1 drops the point ("  7").
    LONG vvk, nnk;
    Bool exponent;
    UWORD fill;
    const char* text;
  };
  const Case cases[] = {
    {1234.5, -1, 4, TRUE, '0', "1.2345e+03"}, {0.0005, -1, 4, TRUE, '0', "5.0000e-04"},
    {-2.5e-7, -1, 2, TRUE, '0', "-2.50e-07"}, {12.5, -1, 4, FALSE, '0', "12.5000"},
    {7.0, 3, -1, FALSE, ' ', "  7"},          {-7.25, 3, 2, FALSE, '_', "-__7.25"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatToString(c.value, c.vvk, c.nnk, c.exponent, c.fill), String(c.text)) << c.value;
}
