// CRC-32 with the reflected table of polynomial 0xEDB88320, one byte at a time.
#include "changefingerprint.h"
#include <cstring>

namespace
{
// Generator of the table below, in its reflected form, where bits are taken lowest first.
const ULONG kPolynomial = 0xEDB88320u;

// Entry i holds byte i after eight shifts to the right, each folding in the polynomial when the
// bit shifted out was 1.
struct Crc32Table
{
  ULONG entry[256];
  constexpr Crc32Table() : entry()
  {
    for (ULONG i = 0; i < 256; ++i)
    {
      ULONG r = i;
      for (int bit = 0; bit < 8; ++bit)
        r = (r & 1u) ? (r >> 1) ^ kPolynomial : (r >> 1);
      entry[i] = r;
    }
  }
};

// Filled at compile time by the constexpr constructor, so no call can reach an unfilled table.
constexpr Crc32Table kTable;

// The low byte of crc meets the input byte to pick the table entry, and the rest of crc moves down
// eight bits.
inline ULONG UpdateByte(ULONG crc, UCHAR byte)
{
  return kTable.entry[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
}
} // namespace

// crc goes through as given, with no starting value and no final inversion applied here, so the
// caller picks both and can chain calls.
ULONG Crc32Update(ULONG crc, const void* bytes, VLONG size)
{
  const UCHAR* p = (const UCHAR*)bytes;
  for (VLONG i = 0; i < size; ++i)
    crc = UpdateByte(crc, p[i]);
  return crc;
}

// Bytes go lowest first whatever the host byte order, so a value gives the same result on any
// platform.
ULONG Crc32UpdateLong(ULONG crc, ULONG value)
{
  for (int i = 0; i < 4; ++i)
    crc = UpdateByte(crc, (UCHAR)((value >> (8 * i)) & 0xFFu));
  return crc;
}

// Hashes the stored bit pattern, lowest byte first, so 0.0 and -0.0 give different results.
ULONG Crc32UpdateReal(ULONG crc, Real value)
{
  LULONG bits;
  std::memcpy(&bits, &value, sizeof(bits));
  for (int i = 0; i < 8; ++i)
    crc = UpdateByte(crc, (UCHAR)((bits >> (8 * i)) & 0xFFu));
  return crc;
}

ULONG Crc32UpdateVector(ULONG crc, const Vector& v)
{
  crc = Crc32UpdateReal(crc, v.x);
  crc = Crc32UpdateReal(crc, v.y);
  return Crc32UpdateReal(crc, v.z);
}

// The fixed order off, v1, v2, v3 is part of the result: reordering changes every fingerprint.
ULONG Crc32UpdateMatrix(ULONG crc, const Matrix& m)
{
  crc = Crc32UpdateVector(crc, m.off);
  crc = Crc32UpdateVector(crc, m.v1);
  crc = Crc32UpdateVector(crc, m.v2);
  return Crc32UpdateVector(crc, m.v3);
}

ULONG Crc32UpdateMarker(ULONG crc, const BaseList2D* node)
{
  // A null node still feeds two words, as many as a real marker, so the fields that follow stay in
  // step.
  if (!node)
  {
    crc = Crc32UpdateLong(crc, 0xFFFFFFFFu);
    return Crc32UpdateLong(crc, 0xFFFFFFFFu);
  }
  const GeMarker& marker = node->GetMarker();
  crc = Crc32UpdateLong(crc, marker.first);
  return Crc32UpdateLong(crc, marker.second);
}

ULONG Crc32UpdateNode(ULONG crc, const BaseList2D* node, LONG dirtyFlags)
{
  crc = Crc32UpdateMarker(crc, node);
  // A null node adds a dirty count of 0.
  return Crc32UpdateLong(crc, node ? (ULONG)node->GetDirty(dirtyFlags) : 0u);
}
