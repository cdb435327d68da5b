// The host's random generator: a 31-bit linear congruential sequence, the same on every platform.
#pragma once
#include "ge_types.h"

class Random
{
public:
  static const ULONG kDefaultSeed = 100;

  Random() : state_(kDefaultSeed) {}
  void Init(ULONG seed) { state_ = seed; }

  // Next value in [0, 1); the sequence depends only on the seed.
  Real Get01()
  {
    state_ = ((state_ + 1u) * 69069u) & 0x7FFFFFFFu;
    return (Real)state_ / 2147483649.0;
  }
  // Next value in [-1, 1).
  Real Get11() { return 2.0 * Get01() - 1.0; }

  ULONG GetState() const { return state_; }

private:
  ULONG state_;
};
