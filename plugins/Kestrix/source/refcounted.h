// Intrusive reference counts of the transform tool's shared records: a holder raises the count, and the
// record is destroyed (through its virtual destructor where it has one) when the count drops below 1.
#pragma once
#include "ge_hostalloc.h"
#include "ge_types.h"

class RefCounted : public HostAllocated
{
public:
  LONG refCount = 0;
};

// Takes a hold on p (when there is one) and returns it.
template <class T>
T* Retain(T* p)
{
  if (p)
    ++p->refCount;
  return p;
}

// Gives up the hold on p and forgets it; the last hold frees the record.
template <class T>
void Release(T*& p)
{
  if (p && --p->refCount < 1)
    delete p;
  p = nullptr;
}
