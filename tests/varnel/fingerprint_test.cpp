// ChangeFingerprint: the check value, little-endian input and the table against the bitwise register.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api_baseobject.h"
#include "changefingerprint.h"

namespace
{
// Bitwise CRC-32 without a table, as an independent check of the table-driven register.
ULONG BitwiseCrc(ULONG crc, const unsigned char* p, size_t n)
{
  // Reflected CRC-32 register without a table: each byte is XORed into the low bits and then
  // shifted out one bit at a time. The mask 0u - (crc & 1u) is all ones when the bit leaving is 1
  // and zero otherwise, so the polynomial is XORed in without a branch. No inversion is applied at
  // either end, so the caller's start value goes in as given.
  for (size_t i = 0; i < n; ++i)
  {
    crc ^= p[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}
} // namespace

TEST(ChangeFingerprint, CheckValueWithoutFinalInversion)
{
  const char* text = "123456789";
  // Crc32Update hands back the raw register, so the expected value is the register after
  // "123456789" with no final inversion.
  EXPECT_EQ(Crc32Update(kFingerprintStart, text, 9), 0x340BC6D9u);
  // The usual check value 0xCBF43926 is its inversion.
  EXPECT_EQ(~Crc32Update(kFingerprintStart, text, 9), 0xCBF43926u);
  // A zero length must leave the start value exactly as it was.
  EXPECT_EQ(Crc32Update(kFingerprintStart, text, 0), kFingerprintStart);
}

TEST(ChangeFingerprint, IntegersAndRealsEnterLittleEndian)
{
  // 0x12345678 laid out low byte first: the long must hash the same as these four bytes, whatever
  // the host byte order.
  const unsigned char longBytes[4] = {0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(Crc32UpdateLong(kFingerprintStart, 0x12345678u), BitwiseCrc(kFingerprintStart, longBytes, 4));

  const Real value = -2.5e-3;
  // memcpy takes the bit pattern of the real; the shifts below then write it lowest byte first,
  // independent of host order.
  unsigned long long bits;
  std::memcpy(&bits, &value, 8);
  unsigned char realBytes[8];
  for (int i = 0; i < 8; ++i)
    realBytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  EXPECT_EQ(Crc32UpdateReal(kFingerprintStart, value), BitwiseCrc(kFingerprintStart, realBytes, 8));

  // A matrix is its offset and three axes, 12 reals in order.
  Matrix m(Vector(1, 2, 3), Vector(4, 5, 6), Vector(7, 8, 9), Vector(10, 11, 12));
  ULONG expected = kFingerprintStart;
  // The values 1 to 12 follow the constructor order (offset, v1, v2, v3, each x, y, z), so the
  // matrix must be hashed in that order.
  for (int i = 1; i <= 12; ++i)
    expected = Crc32UpdateReal(expected, static_cast<Real>(i));
  EXPECT_EQ(Crc32UpdateMatrix(kFingerprintStart, m), expected);
}

TEST(ChangeFingerprint, TableAgreesWithTheBitwiseRegisterOnEveryByte)
{
  std::string all;
  for (int i = 0; i < 256; ++i)
    all.push_back(static_cast<char>(i));
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(all.data());
  // Three start values, zero among them, so the table is checked for any register contents and not
  // only from kFingerprintStart.
  for (ULONG start : {kFingerprintStart, 0u, 0x12345678u})
    EXPECT_EQ(Crc32Update(start, bytes, 256), BitwiseCrc(start, bytes, 256));
}

TEST(ChangeFingerprint, NodesEnterAsMarkerWordsAndDirtyCount)
{
  // Two objects of the same type; the last expectation relies on their markers differing.
  BaseObject* op = BaseObject::Alloc(5140);
  BaseObject* other = BaseObject::Alloc(5140);
  const GeMarker& m = op->GetMarker();
  unsigned char bytes[12];
  // Expected input: the marker's two words, then the dirty count, each written as four bytes low
  // first, 12 bytes in all.
  for (int i = 0; i < 4; ++i)
  {
    bytes[i] = static_cast<unsigned char>(m.first >> (8 * i));
    bytes[4 + i] = static_cast<unsigned char>(m.second >> (8 * i));
  }
  ULONG dirty = static_cast<ULONG>(op->GetDirty(DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA));
  for (int i = 0; i < 4; ++i)
    bytes[8 + i] = static_cast<unsigned char>(dirty >> (8 * i));
  // The marker alone covers only the first 8 of those bytes.
  EXPECT_EQ(Crc32UpdateMarker(kFingerprintStart, op), BitwiseCrc(kFingerprintStart, bytes, 8));
  ULONG before = Crc32UpdateNode(kFingerprintStart, op, DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA);
  EXPECT_EQ(before, BitwiseCrc(kFingerprintStart, bytes, 12));
  EXPECT_NE(Crc32UpdateNode(kFingerprintStart, other, DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA), before);

  // Moving the object changes the fingerprint; a missing node is eight 0xFF bytes and a zero count.
  op->SetMl(Matrix(Vector(1, 2, 3), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
  // This expectation rests on SetMl raising the count reported for DIRTYFLAGS_MATRIX.
  EXPECT_NE(Crc32UpdateNode(kFingerprintStart, op, DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA), before);
  const unsigned char missing[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  // For a null node the count bytes are zero whatever flags are passed; 6 is just some flags
  // value.
  EXPECT_EQ(Crc32UpdateNode(kFingerprintStart, nullptr, 6), BitwiseCrc(kFingerprintStart, missing, 12));
  // Only EXPECT macros run before this point, so both frees are always reached.
  BaseObject::Free(op);
  BaseObject::Free(other);
}
