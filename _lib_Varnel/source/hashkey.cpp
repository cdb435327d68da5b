// lookup2 (Bob Jenkins, 1996): 12-byte blocks mixed into three registers, length and tail, final mix.
#include "hashkey.h"

namespace
{
const ULONG kGoldenRatio = 0x9e3779b9u;

// clang-format off
inline void Mix(ULONG& a, ULONG& b, ULONG& c)
{
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}
// clang-format on

inline ULONG LittleEndianWord(const UCHAR* k)
{
  return (ULONG)k[0] | ((ULONG)k[1] << 8) | ((ULONG)k[2] << 16) | ((ULONG)k[3] << 24);
}
} // namespace

ULONG HashKey(const void* key, ULONG length, ULONG initval)
{
  const UCHAR* k = (const UCHAR*)key;
  ULONG a = kGoldenRatio;
  ULONG b = kGoldenRatio;
  ULONG c = initval;
  ULONG len = length;

  while (len >= 12)
  {
    a += LittleEndianWord(k);
    b += LittleEndianWord(k + 4);
    c += LittleEndianWord(k + 8);
    Mix(a, b, c);
    k += 12;
    len -= 12;
  }

  c += length;
  // The tail: the low byte of c is taken by the length, so c gets bytes 8..10 from bit 8 up.
  switch (len)
  {
    case 11: c += (ULONG)k[10] << 24; [[fallthrough]];
    case 10: c += (ULONG)k[9] << 16; [[fallthrough]];
    case 9: c += (ULONG)k[8] << 8; [[fallthrough]];
    case 8: b += (ULONG)k[7] << 24; [[fallthrough]];
    case 7: b += (ULONG)k[6] << 16; [[fallthrough]];
    case 6: b += (ULONG)k[5] << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += (ULONG)k[3] << 24; [[fallthrough]];
    case 3: a += (ULONG)k[2] << 16; [[fallthrough]];
    case 2: a += (ULONG)k[1] << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    default: break;
  }
  Mix(a, b, c);
  return c;
}
