// Wire edges of shown meshes, shared between the records of equal meshes.
#include "draw/wire.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "api_baseobject.h"

namespace host
{
namespace draw
{
namespace
{
// Spreads the edges' hash over the word before it is combined with the points'.
const size_t kHashMix = 0x9e3779b97f4a7c15ull;

void AddEdge(Wire& wire, LONG a, LONG b)
{
  // The points must be filled before edges are added. Ends out of range, or both ends the same
  // point, are dropped.
  const LONG count = (LONG)wire.points.size();
  if (a >= 0 && b >= 0 && a < count && b < count && a != b)
    wire.edges.push_back({a, b});
}

void AddPolygonEdges(const PolygonObject* poly, Wire& wire)
{
  const CPolygon* polys = poly->GetPolygonR();
  for (LONG i = 0; i < poly->GetPolygonCount(); ++i)
  {
    const CPolygon& c = polys[i];
    AddEdge(wire, c.a, c.b);
    AddEdge(wire, c.b, c.c);
    // A triangle stores c equal to d. Skipping c to d leaves the three sides a-b, b-c and c-a.
    if (c.c != c.d)
      AddEdge(wire, c.c, c.d);
    AddEdge(wire, c.d, c.a);
  }
}

// Segment by segment; a line object without segments is one open segment of all its points.
void AddLineEdges(const LineObject* lo, Wire& wire)
{
  const LONG pcnt = (LONG)wire.points.size();
  LONG scnt = lo->GetSegmentCount();
  const Segment* segments = lo->GetSegmentR();
  // A line with no segments is drawn as one open segment over all its points.
  Segment whole{pcnt, FALSE};
  if (scnt == 0)
    segments = &whole, scnt = 1;
  LONG first = 0;
  for (LONG s = 0; s < scnt && first < pcnt; ++s)
  {
    // Counts are clamped: a negative count becomes 0 and an overrun is cut at the last point. With
    // 5 points and segments {3 closed, 4}, the first gives 0-1, 1-2 and 2-0, and the second is cut
    // to 2 points and gives 3-4.
    LONG n = std::min(std::max(segments[s].cnt, (LONG)0), pcnt - first);
    for (LONG i = 1; i < n; ++i)
      AddEdge(wire, first + i - 1, first + i);
    // A closing edge needs more than two points, so that a two-point segment does not repeat its
    // single span.
    if (segments[s].closed && n > 2)
      AddEdge(wire, first + n - 1, first);
    first += n;
  }
}

template <class T>
size_t HashBytes(const std::vector<T>& v)
{
  // The hash reads raw bytes, so equal values with different bit patterns, such as 0.0 and -0.0,
  // hash differently.
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T)));
}

template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b)
{
  // memcmp is not called for empty vectors, whose data pointers may be null.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
} // namespace

void BuildWire(const BaseObject* result, Wire& wire)
{
  wire.points.clear();
  wire.edges.clear();
  if (!result->IsInstanceOf(Opoint))
    return;
  const PointObject* po = static_cast<const PointObject*>(result);
  const Vector* p = po->GetPointR();
  // If GetPointR returns null, points stay empty and no edge can pass AddEdge.
  if (p)
    wire.points.assign(p, p + po->GetPointCount());
  if (result->IsInstanceOf(Opolygon))
    AddPolygonEdges(static_cast<const PolygonObject*>(result), wire);
  else if (result->GetType() == Oline)
    AddLineEdges(static_cast<const LineObject*>(result), wire);
}

std::shared_ptr<const Wire> WireShare::Share(Wire& candidate)
{
  // Hash collisions are settled by the byte comparison below; only an exact match shares an entry.
  const size_t hash = HashBytes(candidate.points) ^ (HashBytes(candidate.edges) * kHashMix);
  auto range = wires_.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it)
    if (SameBytes(it->second->points, candidate.points) && SameBytes(it->second->edges, candidate.edges))
      return it->second;
  // On a match, candidate keeps its contents. Otherwise they move into the shared wire.
  auto made = std::make_shared<Wire>(std::move(candidate));
  wires_.emplace(hash, made);
  // candidate is reset to an empty wire, so the caller can reuse it as scratch without relying on
  // a moved-from state.
  candidate = Wire();
  return made;
}
} // namespace draw
} // namespace host
