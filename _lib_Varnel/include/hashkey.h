// HashKey: Bob Jenkins' lookup2 hash over a key's bytes, the hash of every hash container here.
#pragma once
#include "ge_types.h"

// Hash of length bytes at key (read as little-endian 32-bit words), started from initval.
ULONG HashKey(const void* key, ULONG length, ULONG initval);

// Hash of a key's in-memory bytes with initval 0, as every container uses it.
template <class K>
inline ULONG HashKeyOf(const K& key)
{
  return HashKey(&key, (ULONG)sizeof(K), 0);
}
