// Small utilities: selection ranges, formatting and printing, tag lookups and copies, Phong settings, text helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api_basecontainer.h"
#include "api_baseobject.h"
#include "api_basetag.h"
#include "api_output.h"
#include "debugdump.h"
#include "ge_memory.h"
#include "selectionrangeiterator.h"
#include "host_output.h"
#include "host_memory.h"

namespace mem = host::memory;
using host::output::Capture;
using host::output::Channel;

namespace
{
// Clears any failure armed with FailNthAllocation when the test leaves, including an early return
// from a failed ASSERT, so later allocations are not refused.
struct FailureGuard
{
  ~FailureGuard() { mem::ClearFailures(); }
};

// These are the tag type numbers the fixtures make and the lookups search for. Tag types are
// compared by number only.
const LONG kUVW = 5671;
const LONG kPhong = 5612;
const LONG kPointSelection = 5674;

// An object owning its tags, freed at the end of a test.
struct ObjectFixture
{
  // The fixture allocates the object as a member initializer and frees it in the destructor. Tags
  // made through AddLast are never freed on their own; freeing the object is the only release.
  BaseObject* op = BaseObject::Alloc(5140);
  ~ObjectFixture() { BaseObject::Free(op); }
  BaseTag* AddLast(LONG type, const char* name = "")
  {
    // Each tag is inserted after the current last tag, so Names lists tags in the order they were
    // added.
    BaseTag* tag = op->MakeTag(type, op->GetLastTag());
    tag->SetName(String(name));
    return tag;
  }
  // Follows GetNext from the first tag, so the names come out in list order. The copy tests use
  // this to check where clones landed.
  std::vector<std::string> Names() const
  {
    std::vector<std::string> names;
    for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
      names.push_back(t->GetName().Std());
    return names;
  }
};

// Collects every index the iterator visits, in visiting order. The iterator has to be Init'ed
// first and read only while valid is set.
std::vector<LONG> Walk(const BaseSelect* bs)
{
  std::vector<LONG> seen;
  SelectionRangeIterator it;
  for (it.Init(bs); it.valid; it.Next())
    seen.push_back(it.current);
  return seen;
}
} // namespace

TEST(SelectionRangeIterator, WalksRangesInOrder)
{
  BaseSelect* bs = BaseSelect::Alloc();
  // An empty selection and a null one both leave the iterator invalid at once, so nothing is
  // visited.
  EXPECT_TRUE(Walk(bs).empty());
  EXPECT_TRUE(Walk(nullptr).empty());
  // SelectAll includes both ends, so 2..4 plus 9 walks as 2, 3, 4, 9.
  bs->SelectAll(2, 4);
  bs->Select(9);
  EXPECT_EQ(Walk(bs), (std::vector<LONG>{2, 3, 4, 9}));
  // Ranges added before and after the existing ones still come out in ascending order, not in the
  // order they were selected.
  bs->SelectAll(20, 21);
  bs->Select(0);
  EXPECT_EQ(Walk(bs), (std::vector<LONG>{0, 2, 3, 4, 9, 20, 21}));
  BaseSelect::Free(bs);
}

TEST(Formatting, StringsFromFormats)
{
  EXPECT_EQ(StringPrintf("%i/%i", 3, 4).Std(), "3/4");
  // The extra 0 argument sits between the format and its values; only "a" and 7 fill the
  // conversions.
  EXPECT_EQ(StringPrintfEncoded("%s-%d", 0, "a", 7).Std(), "a-7");
  EXPECT_EQ(UIntToString(4294967295u).Std(), "4294967295");
  EXPECT_EQ(HexToString(255).Std(), "ff");
  int x = 0;
  char expected[64];
  // Builds the expected text with %llx of the same address, so the check holds for any pointer
  // width: lower-case hex with a "0x" prefix.
  std::snprintf(expected, sizeof(expected), "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&x)));
  EXPECT_EQ(PointerToString(&x).Std(), std::string("0x") + expected);
  // Longer output is cut at the buffer, which stays terminated.
  std::string longText(5000, 'q');
  // A 5000-character result keeps kFormatBufferSize - 1 characters, because the last byte of the
  // buffer holds the terminator.
  EXPECT_EQ(StringPrintf("%s", longText.c_str()).GetLength(), kFormatBufferSize - 1);
}

TEST(Formatting, SafeSnprintfAlwaysTerminates)
{
  struct Case
  {
    LONG size;
    const char* text;
    LONG result;
    const char* buffer;
  };
  // Each row gives the buffer size passed, the text, the expected return value and the expected
  // buffer contents. The return is -1 whenever the text plus its terminator does not fit. With
  // size 1 only the terminator is written.
  const Case cases[] = {
    {8, "abc", 3, "abc"},
    {4, "abcd", -1, "abc"}, // exactly filling would leave no terminator
    {4, "abcdefg", -1, "abc"},
    {1, "abc", -1, ""},
  };
  for (const Case& c : cases)
  {
    char buffer[16];
    // Fills all 16 bytes with 'x', so a byte written at buffer[size] shows up as a changed
    // sentinel. Every size in the table is below 16.
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(SafeSnprintf(buffer, c.size, "%s", c.text), c.result) << c.text;
    EXPECT_STREQ(buffer, c.buffer);
    EXPECT_EQ(buffer[c.size], 'x'); // nothing written past the size
  }
}

TEST(Printing, ConsoleAndStandardOutput)
{
  {
    // The inner block limits the console capture to the single ConsolePrintf call, before stdout
    // is captured.
    Capture console(Channel::Console);
    ConsolePrintf("%d points, %s", 12, "done");
    ASSERT_EQ(console.Lines().size(), 1u);
    EXPECT_EQ(console.Lines()[0], "12 points, done");
  }
  Capture out(Channel::Stdout);
  // A percent sign in text passed to PrintString is printed literally, not read as a conversion.
  PrintString(String("plain 100% text"));
  PrintFormat(String("%s comp %s: %s"), String("Cube"), String("3"), String(" area uv/poly = 1/2 = 5"));
  // Width and justification flags on %s work: "ab" is padded on the right to 6 characters and "c"
  // on the left to 3.
  PrintFormat(String("[%-6s|%3s]"), String("ab"), String("c"));
  // A name with conversions in it is printed as it stands, as argument and as format.
  PrintFormat(String("%s"), String("50%s %n %d"));
  // There is one argument for this format. The expected "%d x %s %n%" shows that %d, %n and the %s
  // left without an argument are printed as they stand, the first %s takes "x", and %% becomes a
  // single %.
  PrintFormat(String("%d %s %s %n%%"), String("x"));
  PrintFormat(String("%s/%s/%s/%s"), String("1"), String("2"), String("3"), String("4"));
  std::vector<std::string> lines = out.Lines();
  const std::vector<std::string> expected = {
    "plain 100% text", "Cube comp 3:  area uv/poly = 1/2 = 5", "[ab    |  c]", "50%s %n %d", "%d x %s %n%", "1/2/3/4"};
  EXPECT_EQ(lines, expected);
}

TEST(Printing, ArgumentsAreCutAtTheirBuffers)
{
  Capture out(Channel::Stdout);
  // A 3000-character argument is cut to kPrintFormatBufferSize - 1 characters. The format text
  // around it, "<" and ">", is kept.
  PrintFormat(String("<%s>"), String(std::string(3000, 'z')));
  ASSERT_EQ(out.Lines().size(), 1u);
  EXPECT_EQ(out.Lines()[0], "<" + std::string(kPrintFormatBufferSize - 1, 'z') + ">");
}

TEST(TagLookups, ByNameByActiveBitAndCounts)
{
  ObjectFixture o;
  // The unnamed tag comes first, so the empty-name lookup would hit it if empty names matched.
  BaseTag* unnamed = o.AddLast(kUVW, "");
  BaseTag* first = o.AddLast(kUVW, "UVs");
  BaseTag* selection = o.AddLast(kPointSelection, "UVs");
  BaseTag* second = o.AddLast(kUVW, "Other");
  (void)unnamed;
  EXPECT_EQ(FindTagByName(String(""), o.op, kUVW), nullptr); // an empty name finds nothing
  EXPECT_EQ(FindTagByName(String("UVs"), o.op, kUVW), first);
  EXPECT_EQ(FindTagByName(String("UVs"), o.op, kPointSelection), selection);
  // Type -1 finds nothing even though two tags are named "UVs", so -1 is not a wildcard type.
  EXPECT_EQ(FindTagByName(String("UVs"), o.op, -1), nullptr);
  EXPECT_EQ(FindTagByName(String("Missing"), o.op, kUVW), nullptr);
  EXPECT_EQ(FindTagByName(String("UVs"), nullptr, kUVW), nullptr);

  EXPECT_EQ(FindActiveTag(o.op, kUVW), nullptr);
  // Only the bit on a tag of the requested type counts. Setting it on the point-selection tag
  // below leaves the result on second.
  second->SetBit(2);
  EXPECT_EQ(FindActiveTag(o.op, kUVW), second);
  selection->SetBit(2);
  EXPECT_EQ(FindActiveTag(o.op, kUVW), second);

  // The unnamed tag counts too: three tags of that type in all.
  EXPECT_EQ(CountTagsOfType(o.op, kUVW), 3);
  EXPECT_EQ(CountTagsOfType(o.op, kPhong), 0);

  // The search starts at the given tag itself, so starting from selection returns selection, and
  // nothing follows second.
  EXPECT_EQ(FindNextOfType(first, kPointSelection), selection);
  EXPECT_EQ(FindNextOfType(selection, kPointSelection), selection);
  EXPECT_EQ(FindNextOfType(second, kPointSelection), nullptr);
  EXPECT_EQ(FindPrevOfType(second, kPointSelection), selection);
  EXPECT_EQ(FindPrevOfType(selection, kPhong), nullptr);
}

TEST(TagLookups, CopyTagsOfTypeInsertsClonesFirstInReverse)
{
  ObjectFixture source, target;
  source.AddLast(kUVW, "A");
  source.AddLast(kPhong, "P");
  source.AddLast(kUVW, "B");
  target.AddLast(kUVW, "C");
  // A return of 0 means the copy succeeded; the failure test below gets -1. The source tags of the
  // type are cloned one by one to the front of the target, so B ends up before A, both ahead of
  // the existing C. The kPhong tag is skipped and the source is left unchanged.
  EXPECT_EQ(CopyTagsOfType(source.op, target.op, kUVW), 0);
  EXPECT_EQ(target.Names(), (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_EQ(source.Names(), (std::vector<std::string>{"A", "P", "B"}));
}

TEST(TagLookups, FailedCloneStopsTheCopyAndLeaksNothing)
{
  FailureGuard guard;
  // The watch starts before the fixtures are made, so its leak count covers everything they and
  // the copies allocate and free inside the block.
  mem::Watch watch;
  {
    ObjectFixture source, target;
    source.AddLast(kUVW, "A");
    source.AddLast(kUVW, "B");
    // Fail each allocation request in turn until the copy reports a failure.
    bool sawFailure = false;
    // Step n refuses the nth allocation request from then on, up to 49 steps, and the loop stops
    // at the first copy that returns -1.
    for (VLONG n = 1; n < 50 && !sawFailure; ++n)
    {
      ObjectFixture t;
      mem::FailNthAllocation(n);
      LONG result = CopyTagsOfType(source.op, t.op, kUVW);
      // Failures are cleared at once, so Names and the fixture destructor run with working
      // allocation.
      mem::ClearFailures();
      if (result == -1)
      {
        sawFailure = true;
        // The copy stops at the failed clone, so the target holds at most the clone made before
        // it.
        EXPECT_LE(t.Names().size(), 1u); // at most the first clone made it
      }
      else
        EXPECT_EQ(t.Names().size(), 2u);
    }
    EXPECT_TRUE(sawFailure);
  }
  // Checked after the block has closed, when both fixtures and every per-step target have been
  // freed.
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(PhongSettings, MissingTagDefaultsAndEntries)
{
  ObjectFixture o;
  // The sentinel values 7 and 0.25 show which outputs a call writes.
  LONG present = 7, limit = 7, edgeBreak = 7;
  Real angle = 0.25;
  // With no Phong tag, only present is written (as 0); limit, angle and edgeBreak keep whatever
  // the caller put there.
  GetPhongSettings(o.op, &present, &limit, &angle, &edgeBreak);
  EXPECT_EQ(present, 0);
  EXPECT_EQ(limit, 7);
  EXPECT_EQ(angle, 0.25); // left alone
  EXPECT_EQ(edgeBreak, 7);

  BaseTag* phong = o.AddLast(kPhong, "");
  // FlushAll empties the tag's container, so the reads fall back to their defaults: limit 0, angle
  // pi and edgeBreak 0.
  phong->GetDataInstance()->FlushAll();
  GetPhongSettings(o.op, &present, &limit, &angle, &edgeBreak);
  EXPECT_EQ(present, 1);
  EXPECT_EQ(limit, 0);
  EXPECT_DOUBLE_EQ(angle, pi);
  EXPECT_EQ(edgeBreak, 0);

  // Entries 1001, 1002 and 1003 feed limit, angle and edgeBreak respectively, as the three checks
  // below show.
  phong->GetDataInstance()->SetBool(1001, TRUE);
  phong->GetDataInstance()->SetReal(1002, 0.5);
  phong->GetDataInstance()->SetLong(1003, 1);
  GetPhongSettings(o.op, &present, &limit, &angle, &edgeBreak);
  EXPECT_EQ(limit, 1);
  EXPECT_DOUBLE_EQ(angle, 0.5);
  EXPECT_EQ(edgeBreak, 1);
}

TEST(SmallHelpers, TextSelectionAndPaths)
{
  char text[] = "abcd";
  // Reverses the first n characters in place: the first three of "abcd" give "cbad", n of 1
  // changes nothing, and all four of "cbad" give "dabc".
  ReverseChars(text, 3);
  EXPECT_STREQ(text, "cbad");
  ReverseChars(text, 1);
  EXPECT_STREQ(text, "cbad");
  ReverseChars(text, 4);
  EXPECT_STREQ(text, "dabc");
  EXPECT_EQ(CStringLength("hello"), 5);
  EXPECT_EQ(CStringLength(nullptr), 0);

  BaseSelect* bs = BaseSelect::Alloc();
  bs->SelectAll(1, 2);
  bs->SelectAll(5, 100); // reaches past the array: clipped
  // Index 2 starts at 4 to show that existing bits stay: writing flag 1 there gives 5. Selected
  // indices 7..100 lie past the 7 bytes and are dropped, and unselected bytes keep their values.
  UCHAR bytes[7] = {0, 0, 4, 0, 0, 0, 0};
  SelectionToByteFlags(bytes, 7, 1, bs);
  const UCHAR expected[7] = {0, 1, 5, 0, 0, 1, 1};
  EXPECT_EQ(std::memcmp(bytes, expected, 7), 0);
  BaseSelect::Free(bs);

  Filename base(String("/scenes/project"));
  // An absolute path is returned unchanged, a relative one is appended to the base with '/', and
  // an empty path stays empty.
  EXPECT_EQ(ResolveRelativePath(base, Filename(String("/abs/tex.png"))).GetString().Std(), "/abs/tex.png");
  EXPECT_EQ(ResolveRelativePath(base, Filename(String("tex/a.png"))).GetString().Std(), "/scenes/project/tex/a.png");
  EXPECT_EQ(ResolveRelativePath(base, Filename(String(""))).GetString().Std(), "");
}
