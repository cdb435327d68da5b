// Shared edges by bucket sort against a search over every pair of sides: random polygons on few points, with
// triangles, repeated corners, corners out of range and polygons left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "host_adjacency.h"

namespace
{
typedef std::tuple<LONG, LONG, LONG, LONG> Visit; // first, edge, from, to

LONG Corner(const CPolygon& p, int k)
{
  return k == 0 ? p.a : (k == 1 ? p.b : (k == 2 ? p.c : p.d));
}

// Every side paired with the lowest-numbered side on its edge, when that is another one.
std::vector<Visit> BruteForceVisits(const std::vector<CPolygon>& polygons, LONG pointCount)
{
  auto isSide = [&](LONG e) {
    LONG from = Corner(polygons[(size_t)e / 4], e % 4), to = Corner(polygons[(size_t)e / 4], (e + 1) % 4);
    return from != to && from >= 0 && to >= 0 && from < pointCount && to < pointCount;
  };
  auto ends = [&](LONG e) {
    LONG from = Corner(polygons[(size_t)e / 4], e % 4), to = Corner(polygons[(size_t)e / 4], (e + 1) % 4);
    return std::make_pair(std::min(from, to), std::max(from, to));
  };
  std::vector<Visit> visits;
  const LONG edges = 4 * (LONG)polygons.size();
  for (LONG e = 0; e < edges; ++e)
  {
    if (!isSide(e))
      continue;
    for (LONG f = 0; f < e; ++f)
      if (isSide(f) && ends(f) == ends(e))
      {
        visits.emplace_back(f, e, Corner(polygons[(size_t)e / 4], e % 4), Corner(polygons[(size_t)e / 4], (e + 1) % 4));
        break;
      }
  }
  return visits;
}

TEST(SharedEdges, EqualPairSearchOnRandomPolygons)
{
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round)
  {
    const LONG pointCount = 2 + (LONG)(rng() % 8);
    std::vector<CPolygon> polygons(1 + rng() % 30);
    for (CPolygon& p : polygons)
    {
      auto corner = [&] { return (LONG)(rng() % (unsigned)(pointCount + 2)) - 1; }; // -1 .. pointCount
      p = rng() % 3 ? CPolygon(corner(), corner(), corner(), corner()) : CPolygon(corner(), corner(), corner());
      if (rng() % 8 == 0)
        p = CPolygon(-1, -1, -1, -1);
    }
    std::vector<Visit> visits;
    host::modeling::ForEachSharedEdge(
      polygons.size(), (size_t)pointCount, [&](size_t i) -> const CPolygon& { return polygons[i]; },
      [&](LONG first, LONG edge, LONG from, LONG to) { visits.emplace_back(first, edge, from, to); });
    std::sort(visits.begin(), visits.end(),
              [](const Visit& a, const Visit& b) { return std::get<1>(a) < std::get<1>(b); });
    ASSERT_EQ(visits, BruteForceVisits(polygons, pointCount)) << "round " << round;
  }
}
} // namespace
