// Finding a generator's clone by name among the objects of its cache.
#pragma once
#include "api.h"

// The first object named name among first, its followers and their children, depth first.
inline BaseObject* FindByName(BaseObject* first, const char* name)
{
  for (BaseObject* op = first; op; op = op->GetNext())
  {
    if (op->GetName() == String(name))
      return op;
    if (BaseObject* below = FindByName(op->GetDown(), name))
      return below;
  }
  return nullptr;
}
