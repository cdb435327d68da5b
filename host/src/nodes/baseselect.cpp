// BaseSelect: a set of element indices kept as sorted, disjoint, non-adjacent ranges.
#include "api_baseselect.h"

#include <algorithm>
#include <climits>

BaseSelect* BaseSelect::Alloc()
{
  return new BaseSelect();
}

void BaseSelect::Free(BaseSelect*& bs)
{
  delete bs;
  bs = nullptr;
}

size_t BaseSelect::LowerRange(LONG num) const
{
  // Binary search for the first range whose end is not below num. The ranges are sorted and
  // disjoint, so that is the only range that could hold num. For example, with {[0,2],[5,7]} and
  // num 4 it gives index 1, and since 5 > 4, the number 4 is not selected.
  auto it = std::lower_bound(ranges_.begin(), ranges_.end(), num,
                             [](const std::pair<LONG, LONG>& r, LONG n) { return r.second < n; });
  return (size_t)(it - ranges_.begin());
}

Bool BaseSelect::IsSelected(LONG num) const
{
  size_t i = LowerRange(num);
  // The index equals the size when num lies past every range.
  return i < ranges_.size() && ranges_[i].first <= num ? TRUE : FALSE;
}

Bool BaseSelect::Select(LONG num)
{
  return SelectAll(num, num);
}

Bool BaseSelect::SelectAll(LONG first, LONG last)
{
  if (first < 0 || last < first)
    return FALSE;
  // Merge with every range that overlaps or touches [first, last].
  LLONG lo = first, hi = last;
  // The search starts from first - 1 so that a range ending just before first is found and merged.
  // For example, [0,2] with SelectAll(3,4) starts at index 0 and yields [0,4].
  size_t i = LowerRange(first == 0 ? 0 : first - 1);
  size_t j = i;
  // hi is held as LLONG so that hi + 1 is computed wide at the top of LONG's range.
  while (j < ranges_.size() && (LLONG)ranges_[j].first <= hi + 1)
  {
    lo = std::min<LLONG>(lo, ranges_[j].first);
    hi = std::max<LLONG>(hi, ranges_[j].second);
    ++j;
  }
  // Ranges i to j - 1 are replaced by the one merged range at i, which keeps the order.
  ranges_.erase(ranges_.begin() + (long)i, ranges_.begin() + (long)j);
  ranges_.insert(ranges_.begin() + (long)i, {(LONG)lo, (LONG)hi});
  Touch();
  return TRUE;
}

Bool BaseSelect::Deselect(LONG num)
{
  size_t i = LowerRange(num);
  // Returns FALSE without Touch when num was not selected.
  if (i >= ranges_.size() || ranges_[i].first > num)
    return FALSE;
  std::pair<LONG, LONG> r = ranges_[i];
  ranges_.erase(ranges_.begin() + (long)i);
  // Splits the range around num. The right part is inserted first and the left part before it at
  // the same index. For example, [3,7] minus 5 gives [3,4],[6,7]; deselecting an end only shrinks
  // the range, and a one-element range vanishes.
  if (num < r.second)
    ranges_.insert(ranges_.begin() + (long)i, {num + 1, r.second});
  if (r.first < num)
    ranges_.insert(ranges_.begin() + (long)i, {r.first, num - 1});
  Touch();
  return TRUE;
}

Bool BaseSelect::Toggle(LONG num)
{
  if (num < 0)
    return FALSE;
  return IsSelected(num) ? Deselect(num) : Select(num);
}

Bool BaseSelect::DeselectAll()
{
  ranges_.clear();
  Touch();
  return TRUE;
}

Bool BaseSelect::ToggleAll(LONG first, LONG last)
{
  if (first < 0 || last < first)
    return FALSE;
  // Outside [first, last] keep the ranges; inside take the gaps between them.
  std::vector<std::pair<LONG, LONG>> result;
  // cursor is the next position in [first, last] not yet covered, so each gap before an
  // overlapping range becomes selected.
  LLONG cursor = first;
  for (const auto& r : ranges_)
  {
    if (r.second < first || r.first > last)
      continue;
    if (r.first > cursor)
      result.push_back({(LONG)cursor, r.first - 1});
    cursor = (LLONG)r.second + 1;
  }
  if (cursor <= last)
    result.push_back({(LONG)cursor, last});
  // The second pass keeps the parts of ranges that stick out of [first, last]. For example,
  // {[2,5]} toggled over [4,8] gives [6,8] from the first pass and [2,3] here.
  for (const auto& r : ranges_)
  {
    if (r.first < first)
      result.push_back({r.first, std::min(r.second, first - 1)});
    if (r.second > last)
      result.push_back({std::max(r.first, last + 1), r.second});
  }
  std::sort(result.begin(), result.end());
  ranges_.clear();
  for (const auto& r : result)
  {
    // After sorting, overlapping or touching pieces are joined, which restores the non-adjacent
    // rule.
    if (!ranges_.empty() && (LLONG)ranges_.back().second + 1 >= r.first)
      ranges_.back().second = std::max(ranges_.back().second, r.second);
    else
      ranges_.push_back(r);
  }
  Touch();
  return TRUE;
}

LONG BaseSelect::GetCount() const
{
  LLONG n = 0;
  for (const auto& r : ranges_)
    n += (LLONG)r.second - r.first + 1;
  // Sums in LLONG and clamps to INT32_MAX.
  return n > INT32_MAX ? INT32_MAX : (LONG)n;
}

Bool BaseSelect::GetRange(LONG seg, LONG maxElements, LONG* a, LONG* b) const
{
  // Fails for a segment out of range or starting at or past maxElements. Otherwise the end is
  // clipped to maxElements - 1, and a or b may be null.
  if (seg < 0 || seg >= (LONG)ranges_.size() || ranges_[(size_t)seg].first >= maxElements)
    return FALSE;
  if (a)
    *a = ranges_[(size_t)seg].first;
  if (b)
    *b = std::min(ranges_[(size_t)seg].second, maxElements - 1);
  return TRUE;
}

UCHAR* BaseSelect::ToArray(LONG count) const
{
  if (count <= 0)
    return nullptr;
  // The caller owns the block, which holds one byte per index; ranges past count are cut off.
  UCHAR* flags = (UCHAR*)GeAlloc(count);
  if (!flags)
    return nullptr;
  std::fill(flags, flags + count, (UCHAR)0);
  for (const auto& r : ranges_)
    for (LONG i = r.first; i <= r.second && i < count; ++i)
      flags[i] = 1;
  return flags;
}

Bool BaseSelect::FromArray(const UCHAR* selection, LONG count)
{
  // The set is cleared and touched before the input is checked. A null selection leaves it empty,
  // returning TRUE only when count <= 0.
  ranges_.clear();
  Touch();
  if (!selection)
    return count <= 0 ? TRUE : FALSE;
  for (LONG i = 0; i < count; ++i)
  {
    if (!selection[i])
      continue;
    // For example, flags 1,1,0,1 give [0,1],[3,3].
    if (!ranges_.empty() && ranges_.back().second == i - 1)
      ranges_.back().second = i;
    else
      ranges_.push_back({i, i});
  }
  return TRUE;
}

Bool BaseSelect::CopyTo(BaseSelect* dst) const
{
  if (!dst)
    return FALSE;
  // Copying onto itself returns TRUE with no Touch.
  if (dst != this)
  {
    dst->ranges_ = ranges_;
    dst->Touch();
  }
  return TRUE;
}

BaseSelect* BaseSelect::GetClone() const
{
  BaseSelect* copy = new BaseSelect();
  if (copy)
    copy->ranges_ = ranges_;
  return copy;
}
