// DynamicArray: growth, failed operations leave the array as it was, borrowed buffers and counts.
#include <gtest/gtest.h>

#include <vector>

#include "counted.h"
#include "dynamicArray.h"
#include "ge_math.h"
#include "ge_memory.h"
#include "mycontainersarray.h"
#include "host_memory.h"

// Definitions of the counters declared in counted.h; tests call Counted::Reset before relying on
// them.
int Counted::live = 0;
int Counted::copies = 0;

namespace mem = host::memory;

namespace
{
// Clears injected allocation failures when the test leaves, even through a failed ASSERT, so no
// allocation in a later test is made to fail.
struct FailureGuard
{
  ~FailureGuard() { mem::ClearFailures(); }
};

// The growth rule written out independently: int((count + 1) * 1.5) evaluated in single precision.
LONG ExpectedGrowth(LONG count)
{
  // Computed in float to match the rule: count 3 gives 4 * 1.5 = 6, and count 0 gives 1.5,
  // truncated to 1.
  float f = static_cast<float>(count + 1);
  f = f * 1.5f;
  return static_cast<LONG>(f);
}
} // namespace

TEST(DynamicArray, AppendGrowsThroughTheCapacitySequence)
{
  mem::Watch watch;
  // From ExpectedGrowth: appends 0, 1, 3, 6 and 10 find the array full and grow it to 1, 3, 6, 10
  // and 16. The list stops at 708, reached by the growth at append 471 (472 * 1.5), since the loop
  // makes exactly 708 elements.
  const std::vector<LONG> expected = {1, 3, 6, 10, 16, 25, 39, 60, 91, 138, 208, 313, 471, 708};
  std::vector<LONG> seen;
  {
    DynamicArray<LONG> a;
    LONG before = a.capacity;
    for (LONG i = 0; i < 708; ++i)
    {
      // Append returns the index of the new element, which equals the count before the call.
      ASSERT_EQ(a.Append(i * 7), i);
      if (a.capacity != before)
      {
        EXPECT_EQ(a.capacity, ExpectedGrowth(i)) << "growth at append " << i;
        seen.push_back(a.capacity);
        before = a.capacity;
      }
    }
    for (LONG i = 0; i < a.count; ++i)
      ASSERT_EQ(a.data[i], i * 7);
    // While the array lives, at least one block carries its allocation tag; after the scope, the
    // watch must see none leaked.
    EXPECT_EQ(mem::LiveBlocks("dynamicArray") >= 1, true);
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

// GrownCapacity saturates instead of overflowing: growing 2000000000 by half lands past MAXLONGl
// and is clamped to it, while 1000000000 still grows.
TEST(DynamicArray, GrowthRuleHasNoOverflowNearTheLargestCount)
{
  EXPECT_EQ(DynamicArray<char>::GrownCapacity(MAXLONGl), MAXLONGl); // cannot grow: Append reports -1
  EXPECT_EQ(DynamicArray<char>::GrownCapacity(2000000000), MAXLONGl);
  EXPECT_GT(DynamicArray<char>::GrownCapacity(1000000000), 1000000000);
}

TEST(DynamicArray, FailedOperationsLeaveTheArrayAsItWas)
{
  FailureGuard guard;
  mem::Watch watch;
  {
    DynamicArray<LONG> a;
    for (LONG i = 0; i < 3; ++i)
      a.Append(i + 10); // capacity 3, full
    LONG* oldData = a.data;

    struct Case
    {
      const char* name;
      bool (*run)(DynamicArray<LONG>&);
      bool emptiedOnFailure;
    };
    // Each case needs a buffer larger than the full capacity of 3, so the one failing allocation
    // makes it fail. Afterwards count, capacity, pointer and the sum 10 + 11 + 12 = 33 must be as
    // before.
    const Case cases[] = {
      {"Append", [](DynamicArray<LONG>& x) { return x.Append(99) == -1; }, false},
      {"SetCapacity", [](DynamicArray<LONG>& x) { return !x.SetCapacity(3, 50); }, false},
      {"SetCount", [](DynamicArray<LONG>& x) { return !x.SetCount(9, 5, TRUE); }, false},
    };
    for (const Case& c : cases)
    {
      mem::FailNthAllocation(1);
      EXPECT_TRUE(c.run(a)) << c.name;
      mem::ClearFailures();
      EXPECT_EQ(a.count, 3) << c.name;
      EXPECT_EQ(a.capacity, 3) << c.name;
      EXPECT_EQ(a.data, oldData) << c.name;
      EXPECT_EQ(a.data[0] + a.data[1] + a.data[2], 33) << c.name;
    }

    // Assign empties first, as it always does, then reports the failed allocation.
    LONG source[5] = {1, 2, 3, 4, 5};
    mem::FailTag("dynamicArray");
    EXPECT_FALSE(a.Assign(source, 5));
    mem::ClearFailures();
    EXPECT_EQ(a.count, 0);
  }
  // Whether Assign kept or released the old buffer, nothing may leak.
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(DynamicArray, SetCapacityToTheCurrentCapacityAllocatesNothing)
{
  DynamicArray<Real> a;
  // Two identical requests: the second finds the capacity already 4 and makes no allocation
  // request.
  a.SetCapacity(0, 4);
  VLONG requests = mem::AllocationCount();
  EXPECT_TRUE(a.SetCapacity(0, 4));
  EXPECT_EQ(mem::AllocationCount(), requests);
  EXPECT_EQ(a.capacity, 4);
}

TEST(DynamicArray, AssignNullEmptiesAndKeepsTheOwnedCapacity)
{
  DynamicArray<LONG> a;
  // Six elements in an exactly sized buffer of 6, as SetCountCases shows for growth.
  a.SetCount(6, 1, TRUE);
  LONG* buffer = a.data;
  EXPECT_TRUE(a.Assign(nullptr, 5));
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.capacity, 6);
  EXPECT_EQ(a.data, buffer);

  // Assigning n equal to the capacity reuses the buffer.
  LONG source[6] = {6, 5, 4, 3, 2, 1};
  EXPECT_TRUE(a.Assign(source, 6));
  EXPECT_EQ(a.data, buffer);
  EXPECT_EQ(a.data[5], 1);
}

TEST(DynamicArray, BorrowedBufferIsCopiedOutAndNeverReleased)
{
  mem::Watch watch;
  LONG borrowed[4] = {4, 3, 2, 1};
  {
    DynamicArray<LONG> a;
    // Setting data and count directly, with capacity as constructed, is how a borrowed buffer
    // looks: OwnsBuffer reports false.
    a.data = borrowed;
    a.count = 4;
    EXPECT_FALSE(a.OwnsBuffer());
    EXPECT_EQ(a.Append(0), 4);
    EXPECT_NE(a.data, borrowed);
    EXPECT_TRUE(a.OwnsBuffer());
    EXPECT_EQ(a.capacity, 7); // int(5 * 1.5)
    for (LONG i = 0; i < 5; ++i)
      EXPECT_EQ(a.data[i], 4 - i);
  }
  {
    DynamicArray<LONG> b;
    b.data = borrowed;
    b.count = 4;
    b.Free(); // must not hand the stack buffer to the host
    EXPECT_EQ(b.data, nullptr);
  }
  {
    DynamicArray<LONG> c;
    c.data = borrowed;
    c.count = 4;
    EXPECT_TRUE(c.SetCount(4, 0, TRUE)); // a borrowed buffer becomes an owned one of exactly 4
    EXPECT_NE(c.data, borrowed);
    EXPECT_EQ(c.capacity, 4);
    EXPECT_EQ(c.data[3], 1);
    // Written through the owned copy; the borrowed array is checked unchanged at the end.
    c.data[0] = 77;
  }
  {
    DynamicArray<LONG> d;
    d.data = borrowed;
    d.count = 4;
    d.Clear();
    EXPECT_EQ(d.data, nullptr);
  }
  // None of Append, Free, SetCount or Clear wrote to or released the borrowed stack array.
  EXPECT_EQ(borrowed[0], 4);
  EXPECT_EQ(borrowed[3], 1);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(DynamicArray, SetCountCases)
{
  struct Case
  {
    LONG startCount;
    LONG n;
    LONG fill;
    LONG expectedCapacity;
  };
  // Each case starts from startCount elements 100, 101, ... in an exact buffer. For example, 3 ->
  // 7 with fill 9 gives 100, 101, 102, 9, 9, 9, 9 and capacity 7, while 5 -> 2 reallocates to
  // capacity 2.
  const Case cases[] = {
    {3, 3, 9, 3},  // same count in an owned buffer: unchanged
    {3, 7, 9, 7},  // grow: new slots take fill, exact capacity
    {3, 4, -1, 4}, // grow by one
    {5, 2, 9, 2},  // shrink with exact fit
    {3, 0, 9, 0},  // to nothing
  };
  for (const Case& c : cases)
  {
    // A watch per case, so a leak is pinned to the case that made it.
    mem::Watch watch;
    {
      DynamicArray<LONG> a;
      ASSERT_TRUE(a.SetCount(c.startCount, 0, TRUE));
      for (LONG i = 0; i < c.startCount; ++i)
        a.data[i] = 100 + i;
      LONG* before = a.data;
      ASSERT_TRUE(a.SetCount(c.n, c.fill, TRUE));
      EXPECT_EQ(a.count, c.n);
      EXPECT_EQ(a.capacity, c.expectedCapacity) << c.startCount << "->" << c.n;
      // Only when the count does not change must the buffer stay the same.
      if (c.n == c.startCount)
      {
        EXPECT_EQ(a.data, before);
      }
      for (LONG i = 0; i < c.n; ++i)
        EXPECT_EQ(a.data[i], i < c.startCount ? 100 + i : c.fill) << c.startCount << "->" << c.n << " at " << i;
    }
    EXPECT_EQ(watch.LeakedBlocks(), 0);
  }
}

TEST(DynamicArray, FillIsInclusiveAndEmptyWhenReversed)
{
  DynamicArray<LONG> a;
  a.SetCount(6, 0, TRUE);
  // Fill covers both ends, indices 1 through 3; a start past the end (5 to 4) writes nothing.
  a.Fill(1, 3, 8);
  a.Fill(5, 4, 9);
  const LONG expected[6] = {0, 8, 8, 8, 0, 0};
  for (LONG i = 0; i < 6; ++i)
    EXPECT_EQ(a.data[i], expected[i]);
}

TEST(DynamicArray, ElementCopiesAndDestructionsBalance)
{
  // Tracing live: 50 appends leave 50 because the temporaries die, and growing to 80 and shrinking
  // to 10 and then 4 follow the count. Assign adds the 3 stack elements of source plus 3 copies
  // that replace the 4, giving 6. Clear, and then Append plus Free, leave only source's 3, which
  // die with the scope.
  Counted::Reset();
  mem::Watch watch;
  {
    DynamicArray<Counted> a;
    for (int i = 0; i < 50; ++i)
      ASSERT_GE(a.Append(Counted(i)), 0);
    EXPECT_EQ(Counted::live, 50);
    ASSERT_TRUE(a.SetCount(80, Counted(-1), TRUE));
    EXPECT_EQ(Counted::live, 80);
    ASSERT_TRUE(a.SetCount(10, Counted(-1), TRUE));
    EXPECT_EQ(Counted::live, 10);
    ASSERT_TRUE(a.SetCount(4, Counted(-1), FALSE)); // shrink in place destroys the dropped elements
    EXPECT_EQ(Counted::live, 4);
    Counted source[3] = {Counted(7), Counted(8), Counted(9)};
    ASSERT_TRUE(a.Assign(source, 3));
    EXPECT_EQ(Counted::live, 6);
    a.Clear();
    EXPECT_EQ(Counted::live, 3);
    a.Append(Counted(1));
    a.Free();
    EXPECT_EQ(Counted::live, 3);
  }
  EXPECT_EQ(Counted::live, 0);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(DynamicArray, AppendingOrAssigningItsOwnElementsIsSafe)
{
  Counted::Reset();
  {
    DynamicArray<Counted> a;
    a.Append(Counted(41));
    a.Append(Counted(42));
    a.Append(Counted(43)); // full: capacity 3
    ASSERT_EQ(a.capacity, 3);
    // The element lives in the buffer that the growth replaces.
    ASSERT_EQ(a.Append(a.data[1]), 3);
    // Growth from 3 to 6 must copy the argument before the old buffer is released, so index 3
    // reads 42 and not the -999 of a destroyed element.
    EXPECT_EQ(a.data[3].value, 42);

    // Fill value taken from the array while the count grows past the capacity.
    ASSERT_TRUE(a.SetCount(12, a.data[0], TRUE));
    EXPECT_EQ(a.data[11].value, 41);

    // Assign from the array's own elements, with and without a change of capacity.
    ASSERT_TRUE(a.Assign(a.data + 1, 3));
    // The source is elements 1 to 3, that is 42, 43, 42, so the first and last read 42.
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.data[0].value, 42);
    EXPECT_EQ(a.data[2].value, 42);
    ASSERT_TRUE(a.Assign(a.data, 3));
    EXPECT_EQ(a.data[0].value, 42);
    // No copy was leaked or destroyed twice while the sources overlapped the destination.
    EXPECT_EQ(Counted::live, 3);
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(DynamicArray, BuffersCarryTheirAllocationTag)
{
  // Counted relative to the tally at the start, so only this array's block is measured.
  VLONG before = mem::LiveBlocks("dynamicArray");
  DynamicArray<Vector> a;
  a.Append(Vector(1, 2, 3));
  EXPECT_EQ(mem::LiveBlocks("dynamicArray"), before + 1);
  a.Free();
  EXPECT_EQ(mem::LiveBlocks("dynamicArray"), before);
}

TEST(ContainerArray, ResizeKeepsElementsAndZeroFillsTheTail)
{
  mem::Watch watch;
  {
    ContainerArray<Real> a;
    ASSERT_TRUE(a.Resize(4));
    EXPECT_EQ(mem::LiveBlocks("mycontainersarray") >= 1, true);
    for (LONG i = 0; i < 4; ++i)
      a.data[i] = 1.5 + i;
    ASSERT_TRUE(a.Resize(6));
    for (LONG i = 0; i < 4; ++i)
      EXPECT_EQ(a.data[i], 1.5 + i);
    // The new tail is checked byte by byte, so the zero fill must clear every byte of both new
    // Reals.
    const unsigned char* tail = reinterpret_cast<const unsigned char*>(a.data + 4);
    for (size_t i = 0; i < 2 * sizeof(Real); ++i)
      EXPECT_EQ(tail[i], 0u);
    ASSERT_TRUE(a.Resize(4));
    EXPECT_EQ(a.count, 4);
    EXPECT_EQ(a.data[3], 4.5);
    EXPECT_TRUE(a.IsValid());
    ASSERT_TRUE(a.Resize(0));
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(a.data, nullptr);
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(ContainerArray, FailedResizeLeavesAnInvalidArrayUntilAnotherSize)
{
  FailureGuard guard;
  mem::Watch watch;
  {
    ContainerArray<LONG> a;
    ASSERT_TRUE(a.Resize(3));
    mem::FailTag("mycontainersarray");
    // A failed grow leaves a null buffer with the requested count 8, which IsValid rejects.
    EXPECT_FALSE(a.Resize(8));
    mem::ClearFailures();
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.count, 8);
    EXPECT_FALSE(a.IsValid());
    EXPECT_TRUE(a.Resize(8)); // same size: reported done, not repaired
    EXPECT_FALSE(a.IsValid());
    // A different size allocates afresh and zero-fills, so the invalid state ends and data[4] is
    // 0.
    EXPECT_TRUE(a.Resize(5));
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(a.data[4], 0);
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(ContainerArray, AssignCopiesAndReportsFailure)
{
  FailureGuard guard;
  mem::Watch watch;
  {
    ContainerArray<LONG> a;
    const LONG source[4] = {9, 8, 7, 6};
    ASSERT_TRUE(a.Assign(source, 4));
    EXPECT_EQ(a.count, 4);
    EXPECT_EQ(a.data[3], 6);
    // The source overlaps the buffer: elements 1 and 2, that is 8 and 7.
    ASSERT_TRUE(a.Assign(a.data + 1, 2)); // from its own buffer
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(a.data[0], 8);
    EXPECT_EQ(a.data[1], 7);
    EXPECT_TRUE(a.Assign(nullptr, 0));
    EXPECT_TRUE(a.IsValid());
    // A failed copy leaves this array invalid, whereas a failed DynamicArray call keeps the old
    // contents.
    mem::FailNthAllocation(1);
    EXPECT_FALSE(a.Assign(source, 4));
    EXPECT_FALSE(a.IsValid());
  }
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(ContainerArray, FillIsInclusive)
{
  ContainerArray<SReal> a;
  ASSERT_TRUE(a.Resize(5));
  a.Fill(0, 4, 2.0f);
  // The value, 4, is computed before the call and written to indices 1 and 2 inclusive.
  a.Fill(1, 2, a.data[0] * 2.0f);
  const SReal expected[5] = {2, 4, 4, 2, 2};
  for (LONG i = 0; i < 5; ++i)
    EXPECT_EQ(a.data[i], expected[i]);
}
