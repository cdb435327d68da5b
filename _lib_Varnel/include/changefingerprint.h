// Change fingerprints: a CRC-32 register (reflected table of 0xEDB88320) started at 0xFFFFFFFF and kept
// without a final inversion. Integers enter little-endian, reals as the 8 bytes of their IEEE value.
#pragma once
#include "api_baselist.h"
#include "ge_math.h"
#include "ge_types.h"

const ULONG kFingerprintStart = 0xFFFFFFFFu;

// Feeds size bytes into the register and returns it.
ULONG Crc32Update(ULONG crc, const void* bytes, VLONG size);
// Feeds the four bytes of a 32-bit value, lowest first.
ULONG Crc32UpdateLong(ULONG crc, ULONG value);
// Feeds the eight bytes of a 64-bit float, lowest first.
ULONG Crc32UpdateReal(ULONG crc, Real value);
// Feeds the three coordinates of a vector, x first.
ULONG Crc32UpdateVector(ULONG crc, const Vector& v);
// Feeds a matrix as offset, v1, v2, v3.
ULONG Crc32UpdateMatrix(ULONG crc, const Matrix& m);
// Feeds a node's two marker words; a missing node feeds eight 0xFF bytes.
ULONG Crc32UpdateMarker(ULONG crc, const BaseList2D* node);
// Feeds the marker and the 32-bit dirty count for the given flags; a missing node feeds 0 as its count.
ULONG Crc32UpdateNode(ULONG crc, const BaseList2D* node, LONG dirtyFlags);
