// The host's random generator: seeded sequences from the default and given seeds.
#include <gtest/gtest.h>

#include "api_random.h"

TEST(Random, FirstStatesFromTheDefaultSeed)
{
  // Hand-computed from state = ((state + 1) * 69069) AND 0x7FFFFFFF, starting at 100.
  const ULONG states[] = {6975969u, 786934778u, 2134603519u, 1588153088u};
  Random rng;
  for (ULONG s : states)
  {
    Real v = rng.Get01();
    EXPECT_EQ(rng.GetState(), s);
    EXPECT_EQ(v, s / 2147483649.0);
  }
}

TEST(Random, SeedRestartsTheSequenceAndGet11SpansMinusOneToOne)
{
  Random a, b;
  a.Init(100);
  Random fresh;
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(a.Get01(), fresh.Get01());
  b.Init(0);
  b.Get01();
  EXPECT_EQ(b.GetState(), 69069u);
  b.Init(0x7FFFFFFF); // the top state wraps to 0: the AND keeps 31 bits of the product
  EXPECT_EQ(b.Get01(), 0.0);
  Random c;
  Random d;
  EXPECT_EQ(c.Get11(), 2.0 * d.Get01() - 1.0);
  for (int i = 0; i < 1000; ++i)
  {
    Real v = c.Get01();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
  }
}
