// SelectionRangeIterator: visits the selected indices of a host selection range by range, ascending.
// Loop while valid and read current.
#pragma once
#include "api_baseselect.h"
#include "ge_types.h"

struct SelectionRangeIterator
{
  static const LONG kNoLimit = 0x7fffffff;

  const BaseSelect* selection = nullptr;
  LONG segment = 0;
  LONG first = 0;
  LONG last = -1;
  LONG current = 0;
  Bool valid = FALSE;

  void Init(const BaseSelect* bs)
  {
    selection = bs;
    segment = 0;
    first = 0;
    last = -1;
    valid = bs ? bs->GetRange(0, kNoLimit, &first, &last) : FALSE;
    current = first;
  }

  void Next()
  {
    ++current;
    if (current <= last)
      return;
    ++segment;
    valid = selection ? selection->GetRange(segment, kNoLimit, &first, &last) : FALSE;
    current = first;
  }
};
