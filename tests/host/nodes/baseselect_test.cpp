// BaseSelect against a set oracle: inclusive SelectAll, clipped ranges, copies and clones.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>
#include "api.h"
#include "host_memory.h"

namespace
{
// The limit MAXLONGl keeps GetRange from clipping any range, so every selected index is expanded.
std::set<LONG> Elements(const BaseSelect& bs)
{
  std::set<LONG> out;
  LONG a, b;
  for (LONG seg = 0; bs.GetRange(seg, MAXLONGl, &a, &b); ++seg)
    for (LONG i = a; i <= b; ++i)
      out.insert(i);
  return out;
}

// Ranges must be sorted, disjoint and not touching, so that GetSegments counts maximal runs.
void ExpectCanonical(const BaseSelect& bs)
{
  // Starting at -2 lets a first range at 0 pass, since 0 > -1.
  LONG a, b, lastEnd = -2;
  for (LONG seg = 0; bs.GetRange(seg, MAXLONGl, &a, &b); ++seg)
  {
    EXPECT_LE(a, b);
    // A start greater than the previous end plus one leaves at least one unselected index between
    // ranges.
    EXPECT_GT(a, lastEnd + 1) << "range " << seg << " touches the previous one";
    lastEnd = b;
  }
}
} // namespace

TEST(BaseSelect, RandomEditsMatchASetOracle)
{
  std::mt19937 rng(7);
  BaseSelect* bs = BaseSelect::Alloc();
  std::set<LONG> oracle;
  for (int step = 0; step < 4000; ++step)
  {
    LONG x = (LONG)(rng() % 60), y = x + (LONG)(rng() % 12);
    LONG before = bs->GetDirty();
    switch (rng() % 6)
    {
      case 0:
        bs->Select(x);
        oracle.insert(x);
        break;
      case 1:
        bs->Deselect(x);
        oracle.erase(x);
        break;
      case 2:
        bs->Toggle(x);
        if (!oracle.erase(x))
          oracle.insert(x);
        break;
      case 3:
        bs->SelectAll(x, y);
        for (LONG i = x; i <= y; ++i)
          oracle.insert(i);
        break;
      case 4:
        bs->ToggleAll(x, y);
        for (LONG i = x; i <= y; ++i)
          if (!oracle.erase(i))
            oracle.insert(i);
        break;
      case 5:
        if (rng() % 20 == 0)
        {
          bs->DeselectAll();
          oracle.clear();
        }
        break;
    }
    ASSERT_EQ(Elements(*bs), oracle) << "step " << step;
    // No edit may lower the dirty count.
    ASSERT_GE(bs->GetDirty(), before);
    ASSERT_EQ(bs->GetCount(), (LONG)oracle.size());
    ExpectCanonical(*bs);
    for (LONG probe = 0; probe < 75; probe += 7)
      ASSERT_EQ(bs->IsSelected(probe), oracle.count(probe) ? TRUE : FALSE);
  }
  BaseSelect::Free(bs);
  // Free takes the pointer by reference and clears it.
  EXPECT_EQ(bs, nullptr);
}

TEST(BaseSelect, SelectAllIsInclusiveAndRefusesBadRanges)
{
  BaseSelect bs;
  EXPECT_TRUE(bs.SelectAll(2, 5));
  EXPECT_EQ(bs.GetCount(), 4);
  EXPECT_TRUE(bs.IsSelected(5));
  EXPECT_FALSE(bs.IsSelected(6));
  LONG dirty = bs.GetDirty();
  // A reversed or negative range fails and leaves both the selection and the dirty count as they
  // were.
  EXPECT_FALSE(bs.SelectAll(5, 4));
  EXPECT_FALSE(bs.SelectAll(-3, 1));
  EXPECT_EQ(bs.GetDirty(), dirty);
  EXPECT_EQ(bs.GetCount(), 4);
  EXPECT_TRUE(bs.SelectAll(6, 6));
  // Selecting 6 next to 2–5 gives one run, 2 to 6, not two.
  EXPECT_EQ(bs.GetSegments(), 1) << "adjacent ranges merge";
}

// The last block of an array (points P .. P + n - 1 of a count P + n) is selected exactly, with no index past it.
TEST(BaseSelect, TheLastBlockOfAnArrayIsSelectedWithAnInclusiveEnd)
{
  const LONG first = 4, n = 3, count = first + n;
  BaseSelect bs;
  ASSERT_TRUE(bs.SelectAll(first, first + n - 1));
  EXPECT_EQ(bs.GetCount(), n);
  EXPECT_EQ(bs.GetLastElement(), count - 1);
  UCHAR* bytes = bs.ToArray(count);
  ASSERT_NE(bytes, nullptr);
  for (LONG i = 0; i < count; ++i)
    EXPECT_EQ(bytes[i], i >= first ? 1 : 0) << i;
  GeFree(bytes);
}

TEST(BaseSelect, GetRangeClipsToTheLimit)
{
  BaseSelect bs;
  bs.SelectAll(0, 2);
  bs.SelectAll(5, 9);
  bs.SelectAll(20, 21);
  struct Case
  {
    LONG seg, max;
    Bool ok;
    LONG a, b;
  } cases[] = {
    {0, 100, TRUE, 0, 2}, {1, 100, TRUE, 5, 9}, {2, 100, TRUE, 20, 21}, {3, 100, FALSE, 0, 0},
    {1, 8, TRUE, 5, 7},   {1, 5, FALSE, 0, 0},  {2, 21, TRUE, 20, 20},  {-1, 100, FALSE, 0, 0},
  };
  for (const Case& c : cases)
  {
    LONG a = -7, b = -7;
    EXPECT_EQ(bs.GetRange(c.seg, c.max, &a, &b), c.ok) << c.seg << "/" << c.max;
    if (c.ok)
    {
      EXPECT_EQ(a, c.a);
      EXPECT_EQ(b, c.b);
    }
  }
}

TEST(BaseSelect, ArraysCopiesAndClones)
{
  host::memory::Watch watch;
  BaseSelect bs;
  bs.SelectAll(1, 3);
  bs.Select(7);
  bs.Select(12); // beyond the array below: ignored by ToArray
  UCHAR* flags = bs.ToArray(10);
  ASSERT_NE(flags, nullptr);
  EXPECT_EQ(std::vector<UCHAR>(flags, flags + 10), (std::vector<UCHAR>{0, 1, 1, 1, 0, 0, 0, 1, 0, 0}));
  BaseSelect back;
  back.Select(0);
  // FromArray replaces the earlier selection of 0 rather than adding to it.
  EXPECT_TRUE(back.FromArray(flags, 10));
  GeFree(flags);
  EXPECT_EQ(Elements(back), (std::set<LONG>{1, 2, 3, 7}));
  // A zero count gives no array.
  EXPECT_EQ(bs.ToArray(0), nullptr);

  host::memory::FailNthAllocation(1);
  EXPECT_EQ(bs.ToArray(10), nullptr);
  host::memory::ClearFailures();

  BaseSelect copy;
  LONG dirty = copy.GetDirty();
  EXPECT_TRUE(bs.CopyTo(&copy));
  // The copy's dirty count rises, and the copy compares equal to the source.
  EXPECT_GT(copy.GetDirty(), dirty);
  EXPECT_TRUE(copy == bs);
  BaseSelect* clone = bs.GetClone();
  ASSERT_NE(clone, nullptr);
  // Clearing the clone leaves the original's five elements in place.
  clone->DeselectAll();
  EXPECT_EQ(bs.GetCount(), 5);
  BaseSelect::Free(clone);

  host::memory::FailNthAllocation(1);
  EXPECT_EQ(bs.GetClone(), nullptr);
  host::memory::ClearFailures();
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}
