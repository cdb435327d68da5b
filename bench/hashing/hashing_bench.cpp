// Edge tables of a quad grid: ProbingHashMap against std::unordered_map in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "hashkey.h"
#include "probinghashmap.h"

namespace
{
struct Quad
{
  LONG a, b, c, d;
};

struct EdgeKey
{
  LONG a, b;
  bool operator==(const EdgeKey& o) const { return a == o.a && b == o.b; }
};

struct EdgeValue
{
  LONG edge = -1;
  LONG uses = 0;
};

// A side x side grid of quads over (side + 1)^2 points, row by row.
std::vector<Quad> MakeGrid(LONG side)
{
  std::vector<Quad> quads;
  quads.reserve((size_t)side * side);
  for (LONG y = 0; y < side; ++y)
    for (LONG x = 0; x < side; ++x)
    {
      LONG p = y * (side + 1) + x;
      quads.push_back(Quad{p, p + 1, p + side + 2, p + side + 1});
    }
  return quads;
}

const std::vector<Quad>& Grid(LONG side)
{
  static std::vector<Quad> grid;
  static LONG builtSide = -1;
  if (builtSide != side)
  {
    grid = MakeGrid(side);
    builtSide = side;
  }
  return grid;
}

inline EdgeKey SideKey(const Quad& q, int side)
{
  const LONG corners[4] = {q.a, q.b, q.c, q.d};
  LONG p = corners[side], r = corners[(side + 1) & 3];
  return p < r ? EdgeKey{p, r} : EdgeKey{r, p};
}

void ProbingEdgeTable(benchmark::State& state)
{
  const std::vector<Quad>& quads = Grid((LONG)state.range(0));
  LONG edges = 0;
  for (auto _ : state)
  {
    ProbingHashMap<EdgeKey, EdgeValue> table((LONG)quads.size());
    edges = 0;
    for (const Quad& q : quads)
      for (int s = 0; s < 4; ++s)
      {
        ProbingHashMap<EdgeKey, EdgeValue>::Entry* e = table.FindOrInsert(SideKey(q, s));
        if (e->value.edge < 0)
          e->value.edge = edges++;
        ++e->value.uses;
      }
    benchmark::DoNotOptimize(table.slots.data);
  }
  state.counters["edges"] = edges;
  state.counters["polygons"] = (double)quads.size();
  state.SetItemsProcessed(state.iterations() * (int64_t)quads.size() * 4);
}

// std::hash of a 64-bit integer is the identity: grid-ordered keys keep their locality.
struct IdentityHash
{
  size_t operator()(uint64_t k) const { return std::hash<uint64_t>()(k); }
};

// The library's own hash on the same keys, so the containers are compared on equal terms.
struct Lookup2Hash
{
  size_t operator()(uint64_t k) const
  {
    EdgeKey key{(LONG)(k >> 32), (LONG)(uint32_t)k};
    return HashKeyOf(key);
  }
};

template <class Hash>
void StdUnorderedEdgeTable(benchmark::State& state)
{
  const std::vector<Quad>& quads = Grid((LONG)state.range(0));
  LONG edges = 0;
  for (auto _ : state)
  {
    std::unordered_map<uint64_t, EdgeValue, Hash> table;
    table.reserve(quads.size());
    edges = 0;
    for (const Quad& q : quads)
      for (int s = 0; s < 4; ++s)
      {
        EdgeKey k = SideKey(q, s);
        EdgeValue& v = table[((uint64_t)(uint32_t)k.a << 32) | (uint32_t)k.b];
        if (v.edge < 0)
          v.edge = edges++;
        ++v.uses;
      }
    benchmark::DoNotOptimize(table.size());
  }
  state.counters["edges"] = edges;
  state.counters["polygons"] = (double)quads.size();
  state.SetItemsProcessed(state.iterations() * (int64_t)quads.size() * 4);
}
} // namespace

BENCHMARK(ProbingEdgeTable)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(StdUnorderedEdgeTable, IdentityHash)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(StdUnorderedEdgeTable, Lookup2Hash)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
