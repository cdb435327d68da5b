// The fixed cell permutation: a permutation of 0..1023 that starts as it always has (stored scenes rely on it).
#include <gtest/gtest.h>

#include <set>

#include "cellpermutation.h"

TEST(CellPermutation, IsAPermutationWithTheFixedStart)
{
  const LONG start[16] = {828, 298, 455, 262, 245, 482, 86, 212, 922, 54, 57, 136, 19, 532, 305, 127};
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(cellPermutation[i], start[i]);
  std::set<LONG> seen(cellPermutation, cellPermutation + kCellPermutationSize);
  EXPECT_EQ(seen.size(), 1024u);
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), 1023);
}
