// BaseSelect: a set of element indices kept as sorted, disjoint ranges.
// Every range in this interface is inclusive at both ends: the n elements from P on are SelectAll(P, P + n - 1);
// SelectAll(P, P + n) selects one element more (past the array when P + n is the element count).
#pragma once
#include <vector>
#include "ge_types.h"
#include "ge_hostalloc.h"

class BaseSelect : public HostAllocated
{
public:
  BaseSelect() {}
  static BaseSelect* Alloc();
  static void Free(BaseSelect*& bs);

  Bool Select(LONG num);
  Bool Deselect(LONG num);
  Bool Toggle(LONG num);
  Bool IsSelected(LONG num) const;
  // Selects first .. last, both inclusive; FALSE (nothing changed) when last < first or first < 0.
  Bool SelectAll(LONG first, LONG last);
  Bool DeselectAll();
  // Toggles every index of first .. last inclusive.
  Bool ToggleAll(LONG first, LONG last);

  LONG GetCount() const;
  // Number of ranges.
  LONG GetSegments() const { return (LONG)ranges_.size(); }
  // Range seg clipped to 0 .. maxElements - 1: FALSE when there is no such range or it lies wholly past the limit.
  Bool GetRange(LONG seg, LONG maxElements, LONG* a, LONG* b) const;
  Bool GetRange(LONG seg, LONG maxElements, LONG& a, LONG& b) const { return GetRange(seg, maxElements, &a, &b); }

  // One byte per index 0 .. count - 1, 1 where selected; from the host allocator (release with GeFree), null
  // for count <= 0 or when memory runs out.
  UCHAR* ToArray(LONG count) const;
  // Selects exactly the indices whose byte is non-zero.
  Bool FromArray(const UCHAR* selection, LONG count);
  Bool CopyTo(BaseSelect* dst) const;
  BaseSelect* GetClone() const;
  // Grows with every change.
  LONG GetDirty() const { return dirty_; }
  // The last index selected, -1 when empty.
  LONG GetLastElement() const { return ranges_.empty() ? -1 : ranges_.back().second; }

  friend bool operator==(const BaseSelect& a, const BaseSelect& b) { return a.ranges_ == b.ranges_; }

private:
  BaseSelect(const BaseSelect&) = delete;
  BaseSelect& operator=(const BaseSelect&) = delete;
  // Index of the first range whose last element is >= num.
  size_t LowerRange(LONG num) const;
  void Touch() { ++dirty_; }
  std::vector<std::pair<LONG, LONG>> ranges_; // inclusive [first, last], sorted, disjoint, not adjacent
  LONG dirty_ = 0;
};
