// Edge tables of a quad grid (ProbingHashMap) and UV-split meshes of a quad grid (BuildUVSplitMesh), each
// against a std::unordered_map reference in the same run; the 1M-quad edge table also side by side, with the
// ratio printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "api_basetag.h"
#include "api_neighbor.h"
#include "edge_keys.h"
#include "hashkey.h"
#include "meshes.h"
#include "probinghashmap.h"
#include "uvcomponentsmesh.h"

namespace
{
using meshtest::EdgeKey;
using meshtest::EdgeValue;
using meshtest::SideKey;

// A side x side grid of quads over (side + 1)^2 points, row by row, built once per size.
const std::vector<CPolygon>& Grid(LONG side)
{
  static std::vector<CPolygon> grid;
  static LONG builtSide = -1;
  if (builtSide != side)
  {
    grid = meshtest::GridQuads(side, side);
    builtSide = side;
  }
  return grid;
}

// The edges of the quads numbered in a probing map sized from the sides before filling, as the smoothing
// preparation sizes its edge table; returns the edge count.
LONG FillProbingEdgeTable(const std::vector<CPolygon>& quads)
{
  ProbingHashMap<EdgeKey, EdgeValue> table(ProbingEdgeTableSize((LONG)quads.size() * 4));
  LONG edges = 0;
  for (const CPolygon& q : quads)
    for (int s = 0; s < 4; ++s)
    {
      ProbingHashMap<EdgeKey, EdgeValue>::Entry* e = table.FindOrInsert(SideKey(q, s));
      if (e->value.edge < 0)
        e->value.edge = edges++;
      ++e->value.uses;
    }
  benchmark::DoNotOptimize(table.slots.data);
  return edges;
}

void ProbingEdgeTable(benchmark::State& state)
{
  const std::vector<CPolygon>& quads = Grid((LONG)state.range(0));
  LONG edges = 0;
  for (auto _ : state)
    edges = FillProbingEdgeTable(quads);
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

// The same numbering in a std::unordered_map reserved for a quad's worth of keys per polygon.
template <class Hash>
LONG FillStdUnorderedEdgeTable(const std::vector<CPolygon>& quads)
{
  std::unordered_map<uint64_t, EdgeValue, Hash> table;
  table.reserve(quads.size());
  LONG edges = 0;
  for (const CPolygon& q : quads)
    for (int s = 0; s < 4; ++s)
    {
      EdgeKey k = SideKey(q, s);
      EdgeValue& v = table[((uint64_t)(uint32_t)k.a << 32) | (uint32_t)k.b];
      if (v.edge < 0)
        v.edge = edges++;
      ++v.uses;
    }
  benchmark::DoNotOptimize(table.size());
  return edges;
}

template <class Hash>
void StdUnorderedEdgeTable(benchmark::State& state)
{
  const std::vector<CPolygon>& quads = Grid((LONG)state.range(0));
  LONG edges = 0;
  for (auto _ : state)
    edges = FillStdUnorderedEdgeTable<Hash>(quads);
  state.counters["edges"] = edges;
  state.counters["polygons"] = (double)quads.size();
  state.SetItemsProcessed(state.iterations() * (int64_t)quads.size() * 4);
}
double SecondsOf(LONG (*fill)(const std::vector<CPolygon>&), const std::vector<CPolygon>& quads, LONG& edges)
{
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  edges = fill(quads);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both tables filled in turn, three rounds. The first round fills fresh memory, as one evaluation of the
// smoothing preparation does; later rounds reuse memory the C library kept, which favours the node-based map.
// Prints the ratio of the probing map to std::unordered_map with the identity hash (the fastest reference on
// grid-ordered keys: neighbouring edges stay neighbours in memory) for the first round and the best round.
void EdgeTableAgainstStdUnordered(benchmark::State& state)
{
  const std::vector<CPolygon>& quads = Grid((LONG)state.range(0));
  double ours = INFINITY, reference = INFINITY, firstOurs = 0, firstReference = 0;
  LONG edges = 0, referenceEdges = 0;
  for (auto _ : state)
  {
    for (int round = 0; round < 3; ++round)
    {
      double r = SecondsOf(FillStdUnorderedEdgeTable<IdentityHash>, quads, referenceEdges);
      double o = SecondsOf(FillProbingEdgeTable, quads, edges);
      if (round == 0)
      {
        firstOurs = o;
        firstReference = r;
      }
      reference = std::fmin(reference, r);
      ours = std::fmin(ours, o);
    }
    state.SetIterationTime(ours);
  }
  if (edges != referenceEdges)
    state.SkipWithError("the tables counted different edges");
  state.counters["first_ratio"] = firstOurs / firstReference;
  state.counters["best_ratio"] = ours / reference;
  std::printf("edge table of %ld quads, probing map against std::unordered_map (identity hash): first fill %.0f ms "
              "against %.0f ms, ratio %.2f; best of three %.0f ms against %.0f ms, ratio %.2f\n",
              (long)quads.size(), firstOurs * 1e3, firstReference * 1e3, firstOurs / firstReference, ours * 1e3,
              reference * 1e3, ours / reference);
}

// A side x side grid cut into UV islands of 10 x 10 quads, laid apart: seams every tenth row and column.
struct SplitInput
{
  LONG side = -1;
  std::vector<CPolygon> polygons;
  UVWTag* tag = nullptr;
  Neighbor neighbor;

  void Build(LONG s)
  {
    if (side == s)
      return;
    side = s;
    polygons = meshtest::GridQuads(s, s);
    if (tag)
    {
      BaseTag* t = tag;
      BaseTag::Free(t);
    }
    tag = UVWTag::Alloc(s * s);
    for (LONG y = 0; y < s; ++y)
      for (LONG x = 0; x < s; ++x)
      {
        // UV from the corner's grid position plus the island's offset: equal bits on shared corners.
        Vector shift((x / 10) * 0.5, (y / 10) * 0.5, 0); // islands 0.4 wide, 0.1 apart
        auto uv = [&](LONG cx, LONG cy) { return Vector(cx * 0.04, cy * 0.04, 0) + shift; };
        tag->Set(y * s + x, UVWStruct(uv(x, y), uv(x + 1, y), uv(x + 1, y + 1), uv(x, y + 1)));
      }
    neighbor.Init((s + 1) * (s + 1), polygons.data(), s * s, nullptr);
  }
};

SplitInput& Input(LONG side)
{
  static SplitInput input;
  input.Build(side);
  return input;
}

void SplitMeshNeighborInit(benchmark::State& state)
{
  SplitInput& in = Input((LONG)state.range(0));
  LONG points = (in.side + 1) * (in.side + 1);
  for (auto _ : state)
  {
    Neighbor n;
    benchmark::DoNotOptimize(n.Init(points, in.polygons.data(), (LONG)in.polygons.size(), nullptr));
  }
  state.counters["polygons"] = (double)in.polygons.size();
}

void BuildUVSplitMeshGrid(benchmark::State& state)
{
  SplitInput& in = Input((LONG)state.range(0));
  LONG points = (in.side + 1) * (in.side + 1);
  LONG vertices = 0;
  for (auto _ : state)
  {
    CPolygon* split = nullptr;
    Vector* uvs = nullptr;
    if (!BuildUVSplitMesh(in.polygons.data(), in.tag, (LONG)in.polygons.size(), points, &in.neighbor, &split, &uvs,
                          &vertices))
      state.SkipWithError("BuildUVSplitMesh failed");
    GeFree(split);
    GeFree(uvs);
  }
  state.counters["vertices"] = vertices;
  state.counters["polygons"] = (double)in.polygons.size();
}

struct CornerKeyHash
{
  size_t operator()(const std::pair<LONG, std::pair<Real, Real>>& k) const
  {
    size_t h = std::hash<LONG>()(k.first);
    h = h * 1000003u ^ std::hash<Real>()(k.second.first);
    return h * 1000003u ^ std::hash<Real>()(k.second.second);
  }
};

// Reference: one vertex per distinct (point, u, v) of the corners, found in a std::unordered_map.
void StdUnorderedSplitGrid(benchmark::State& state)
{
  SplitInput& in = Input((LONG)state.range(0));
  const UVWStruct* uvws = (const UVWStruct*)in.tag->GetDataAddressR();
  size_t vertices = 0;
  for (auto _ : state)
  {
    std::unordered_map<std::pair<LONG, std::pair<Real, Real>>, LONG, CornerKeyHash> map;
    map.reserve(in.polygons.size() * 2);
    std::vector<CPolygon> split(in.polygons.size());
    std::vector<Vector> uvs;
    for (size_t v = 0; v < in.polygons.size(); ++v)
    {
      const CPolygon& p = in.polygons[v];
      const LONG corners[4] = {p.a, p.b, p.c, p.d};
      const Vector* uv[4] = {&uvws[v].a, &uvws[v].b, &uvws[v].c, &uvws[v].d};
      LONG out[4];
      for (int k = 0; k < 4; ++k)
      {
        auto inserted = map.insert({{corners[k], {uv[k]->x, uv[k]->y}}, (LONG)uvs.size()});
        if (inserted.second)
          uvs.push_back(*uv[k]);
        out[k] = inserted.first->second;
      }
      split[v] = CPolygon(out[0], out[1], out[2], out[3]);
    }
    vertices = uvs.size();
    benchmark::DoNotOptimize(split.data());
  }
  state.counters["vertices"] = (double)vertices;
  state.counters["polygons"] = (double)in.polygons.size();
}
} // namespace

BENCHMARK(ProbingEdgeTable)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(StdUnorderedEdgeTable, IdentityHash)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(StdUnorderedEdgeTable, Lookup2Hash)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(EdgeTableAgainstStdUnordered)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitMeshNeighborInit)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildUVSplitMeshGrid)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(StdUnorderedSplitGrid)->Arg(1000)->Unit(benchmark::kMillisecond);
