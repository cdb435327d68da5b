// N-gons of a polygon object: outlines made of polygon edges (4 * polygon + side) with flag bits.
#pragma once
#include <vector>
#include "ge_types.h"
#include "ge_hostalloc.h"

struct CPolygon;

// An edge entry: the edge number in the low bits, flags in the top three bits.
enum : ULONG
{
  PGONEDGE_EDGEMASK = 0x1FFFFFFF,
  PGONEDGE_FLAGMASK = 0xE0000000,
  PGONEDGE_REPEAT = 0x80000000, // the entry starts another outline (a hole)
};

// N-gon edge bytes, one per polygon: the edges inside an n-gon (not on its outline).
enum
{
  NGONEDGE_AB = 1,
  NGONEDGE_BC = 2,
  NGONEDGE_CD = 4,
  NGONEDGE_CLOSING = 8, // d-a for a quad, c-a for a triangle
};

class Pgon
{
public:
  Pgon() {}
  ~Pgon();
  Pgon(const Pgon&) = delete;
  Pgon& operator=(const Pgon&) = delete;
  Pgon(Pgon&& other) noexcept;
  Pgon& operator=(Pgon&& other) noexcept;

  LONG GetCount() const { return count_; }
  // Entry i with its flags, 0 outside the n-gon.
  ULONG GetEdge(LONG i) const { return i >= 0 && i < count_ ? edges_[i] : 0; }
  LONG GetEdgeIndex(LONG i) const { return (LONG)(GetEdge(i) & PGONEDGE_EDGEMASK); }
  LONG GetPolygon(LONG i) const { return GetEdgeIndex(i) / 4; }
  LONG GetSide(LONG i) const { return GetEdgeIndex(i) % 4; }
  // Sets entry i (ignored outside the n-gon).
  void SetEdge(LONG i, ULONG entry)
  {
    if (i >= 0 && i < count_)
      edges_[i] = entry;
  }
  // Sets the entry count, keeping entries and zeroing new ones; FALSE (unchanged) when memory runs out.
  Bool Resize(LONG count);
  // A copy of src's entries; FALSE (unchanged) when memory runs out.
  Bool CopyFrom(const Pgon& src);

private:
  ULONG* edges_ = nullptr;
  LONG count_ = 0;
};

class NgonBase : public HostAllocated
{
public:
  LONG GetCount() const { return (LONG)ngons_.size(); }
  Pgon* GetNgons() { return ngons_.empty() ? nullptr : ngons_.data(); }
  const Pgon* GetNgons() const { return ngons_.empty() ? nullptr : ngons_.data(); }
  // Sets the n-gon count; new n-gons are empty.
  void Resize(LONG count);
  // A deep copy, or null when memory runs out.
  NgonBase* GetClone() const;

private:
  // Its polygon object keeps the edge bytes current and hands them out (GetNgonEdgesRead, RefreshNgons).
  friend class PolygonObject;
  // Recomputes the n-gon edge bytes for the polygons; entries naming polygons past the count are ignored.
  void Refresh(const CPolygon* polygons, LONG polygonCount);
  // One byte per polygon of the last refresh.
  const UCHAR* GetEdgeBytes() const { return edgeBytes_.empty() ? nullptr : edgeBytes_.data(); }
  LONG GetEdgeByteCount() const { return (LONG)edgeBytes_.size(); }

  std::vector<Pgon> ngons_;
  std::vector<UCHAR> edgeBytes_;
};
