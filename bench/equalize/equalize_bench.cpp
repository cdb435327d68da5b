// The equalize-UV-areas command on a 200k-quad mesh of 2000 islands, beside a plain reference written with
// standard containers (islands by a union-find over edges whose UVs agree, the same areas and scales): the
// run prints the command's time over the reference's and the largest difference of their UVs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>
#include <unordered_map>
#include <vector>

#include "api.h"
#include "equalizeuvareas.h"
#include "host_loader.h"
#include "meshes.h"
#include "host_output.h"
#include "host_registry.h"
#include "host_ui.h"

namespace
{
// 500 x 400 cells give 200,000 quads; with 10 x 10 tiles that is 50 x 40 = 2000 islands, the count
// the summary prints.
const int kCellsX = 500;
const int kCellsY = 400;
const int kTile = 10; // islands of 10 x 10 quads

struct BenchMesh
{
  meshtest::Mesh mesh;
  // One UV quad per polygon, in polygon order, as the tag and the reference index them.
  std::vector<UVWStruct> uvs;
};

// Every tile of quads is a chart with its own scale and place in UV space.
const BenchMesh& Tiled()
{
  static BenchMesh m;
  // Built on the first call only; later calls return the same mesh and UVs, so every benchmark
  // sees identical input.
  if (!m.mesh.polygons.empty())
    return m;
  m.mesh = meshtest::Grid(kCellsX, kCellsY, false, 0.2, 7);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> scale(0.001, 0.004);
  std::map<int, double> tileScale;
  for (int y = 0; y < kCellsY; ++y)
    for (int x = 0; x < kCellsX; ++x)
    {
      // Tiles are numbered row by row, 50 per row: x = 123, y = 37 gives 3 * 50 + 12 = 162.
      int tile = (y / kTile) * (kCellsX / kTile) + x / kTile;
      // Each tile draws its scale once, on its first quad, so the seeded generator gives the same
      // scales on every run.
      if (!tileScale.count(tile))
        tileScale[tile] = scale(rng);
      Vector offset((x / kTile) * 0.5, (y / kTile) * 0.5, 0.0);
      // Takes the grid's polygons to be stored row by row with x running fastest.
      const CPolygon& p = m.mesh.polygons[(size_t)(y * kCellsX + x)];
      auto uv = [&](LONG point) {
        const Vector& v = m.mesh.points[(size_t)point];
        // Corners shared inside a tile get bit-equal UVs (same point, scale and offset), while
        // tiles differ in offset, so UV-matching edges join exactly the quads of one tile.
        return offset + Vector(v.x, v.y, 0.0) * tileScale[tile];
      };
      m.uvs.push_back(UVWStruct(uv(p.a), uv(p.b), uv(p.c), uv(p.d)));
    }
  return m;
}

// The cross product's length is twice a triangle's area; a quad is split into the fan a-b-c and
// a-c-d.
double FanArea(const Vector& a, const Vector& b, const Vector& c, const Vector& d, bool triangle)
{
  double twice = Len((b - a) % (c - a));
  if (!triangle)
    twice += Len((c - a) % (d - a));
  return twice * 0.5;
}

int Find(std::vector<int>& parent, int x)
{
  // Path halving: each step points x at its grandparent, shortening later searches.
  while (parent[(size_t)x] != x)
    x = parent[(size_t)x] = parent[(size_t)parent[(size_t)x]];
  return x;
}

// The reference: the same result by the most direct means.
std::vector<UVWStruct> ReferenceEqualize(const meshtest::Mesh& mesh, const std::vector<UVWStruct>& uvs)
{
  size_t n = mesh.polygons.size();
  std::vector<int> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  struct Side
  {
    int polygon;
    Vector low, high;
  };
  std::unordered_map<unsigned long long, Side> sides;
  sides.reserve(n * 2);
  for (size_t i = 0; i < n; ++i)
  {
    const CPolygon& p = mesh.polygons[i];
    const LONG c[4] = {p.a, p.b, p.c, p.d};
    const Vector u[4] = {uvs[i].a, uvs[i].b, uvs[i].c, uvs[i].d};
    int corners = p.c == p.d ? 3 : 4;
    for (int k = 0; k < corners; ++k)
    {
      int l = (k + 1) % corners;
      bool lowFirst = c[k] < c[l];
      // Packs the smaller point index into the high 32 bits, so both polygons on an edge produce
      // one key whatever their winding.
      unsigned long long key =
        ((unsigned long long)(lowFirst ? c[k] : c[l]) << 32) | (unsigned)(lowFirst ? c[l] : c[k]);
      // UVs are stored in the same low-to-high point order, so opposite windings still compare
      // equal.
      Side side{(int)i, lowFirst ? u[k] : u[l], lowFirst ? u[l] : u[k]};
      auto found = sides.emplace(key, side);
      // Only the first polygon of an edge is kept; later ones join it when both UV ends match
      // exactly, and a seam leaves them apart.
      if (!found.second && found.first->second.low == side.low && found.first->second.high == side.high)
        parent[(size_t)Find(parent, (int)i)] = Find(parent, found.first->second.polygon);
    }
  }
  std::vector<double> uvArea(n, 0.0), surface(n, 0.0);
  std::vector<Vector> centre(n);
  std::vector<int> count(n, 0);
  for (size_t i = 0; i < n; ++i)
  {
    const CPolygon& p = mesh.polygons[i];
    bool triangle = p.c == p.d;
    size_t root = (size_t)Find(parent, (int)i);
    uvArea[root] += FanArea(uvs[i].a, uvs[i].b, uvs[i].c, uvs[i].d, triangle);
    surface[root] += FanArea(mesh.points[(size_t)p.a], mesh.points[(size_t)p.b], mesh.points[(size_t)p.c],
                             mesh.points[(size_t)p.d], triangle);
    // The island centre is the plain mean of its polygon centres, not weighted by area.
    centre[root] +=
      triangle ? (uvs[i].a + uvs[i].b + uvs[i].c) / 3.0 : (uvs[i].a + uvs[i].b + uvs[i].c + uvs[i].d) * 0.25;
    count[root] += 1;
  }
  // One UV-per-surface density for the whole mesh, which every island is scaled to match.
  double ratio =
    std::accumulate(uvArea.begin(), uvArea.end(), 0.0) / std::accumulate(surface.begin(), surface.end(), 0.0);
  std::vector<UVWStruct> out(uvs);
  for (size_t i = 0; i < n; ++i)
  {
    size_t root = (size_t)Find(parent, (int)i);
    // Scaling by s multiplies UV area by s squared: ratio 0.01, surface 4, UV area 0.01 give s = 2
    // and a new UV area of 0.04 = 0.01 * 4.
    double s = std::sqrt(ratio * surface[root] / uvArea[root]);
    Vector c = centre[root] / (double)count[root];
    for (Vector* v : {&out[i].a, &out[i].b, &out[i].c, &out[i].d})
      *v = (*v - c) * s + c;
  }
  return out;
}

struct Scene
{
  BaseDocument* doc = BaseDocument::Alloc();
  PolygonObject* op = nullptr;
  Scene()
  {
    const BenchMesh& m = Tiled();
    op = meshtest::MakeObject(m.mesh).release();
    UVWTag* uvw = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, (LONG)m.uvs.size()));
    for (size_t i = 0; i < m.uvs.size(); ++i)
      uvw->Set((LONG)i, m.uvs[i]);
    doc->InsertObject(op, nullptr, nullptr);
    // The object is inserted and made active before the command is run on the document.
    doc->SetActiveObject(op);
  }
  ~Scene() { BaseDocument::Free(doc); }
  UVWTag* UVW() const { return static_cast<UVWTag*>(op->GetTag(Tuvw)); }
};

// A negative difference means the UVs have not been compared yet; the seconds are filled in by the
// reporter.
double gCommandSeconds = 0.0, gReferenceSeconds = 0.0, gLargestDifference = -1.0;

void BM_EqualizeCommand(benchmark::State& state)
{
  Scene scene;
  for (auto _ : state)
  {
    // The per-island lines go to a capture, as they would to a console.
    host::output::Capture lines(host::output::Channel::Stdout);
    if (!host::commands::Run(ID_UVEQUALIZEAREA, scene.doc))
      state.SkipWithError("the command failed");
    state.PauseTiming();
    // The comparison runs once, untimed, and looks only at the c corner of each polygon.
    if (gLargestDifference < 0.0)
    {
      std::vector<UVWStruct> reference = ReferenceEqualize(Tiled().mesh, Tiled().uvs);
      gLargestDifference = 0.0;
      for (size_t i = 0; i < reference.size(); ++i)
        gLargestDifference = std::fmax(gLargestDifference, Len(scene.UVW()->GetSlow((LONG)i).c - reference[i].c));
    }
    // Undoing restores the tiled UVs, so each timed run starts from the same input.
    scene.doc->DoUndo();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)Tiled().uvs.size());
}

void BM_Reference(benchmark::State& state)
{
  for (auto _ : state)
    benchmark::DoNotOptimize(ReferenceEqualize(Tiled().mesh, Tiled().uvs));
  state.SetItemsProcessed(state.iterations() * (int64_t)Tiled().uvs.size());
}

BENCHMARK(BM_EqualizeCommand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Reference)->Unit(benchmark::kMillisecond)->UseRealTime();

class TimeReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    for (const Run& run : runs)
    {
      // Times are in the benchmark's unit, milliseconds here, so dividing by 1e3 gives seconds.
      double seconds = run.GetAdjustedRealTime() / 1e3;
      // A prefix match, so the name with any suffix added by the library is still found.
      if (run.benchmark_name().find("BM_EqualizeCommand") == 0)
        gCommandSeconds = seconds;
      else if (run.benchmark_name().find("BM_Reference") == 0)
        gReferenceSeconds = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};
} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  host::plugins::FolderContext context("Quennel", PLUGHOST_SOURCE_DIR "/plugins/Quennel");
  if (!RegisterUVEqualizeArea())
    std::fprintf(stderr, "the equalize command did not register\n");
  // Building the mesh up front keeps its cost out of the first timed iteration of the reference.
  Tiled();
  TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The summary is skipped when the reference did not run, which would leave a zero divisor.
  if (gReferenceSeconds > 0.0)
    std::printf("%zu quads in %d islands: command %.1f ms, reference %.1f ms, ratio %.2f; largest UV difference %.3g\n",
                Tiled().uvs.size(), (kCellsX / kTile) * (kCellsY / kTile), gCommandSeconds * 1e3,
                gReferenceSeconds * 1e3, gCommandSeconds / gReferenceSeconds, gLargestDifference);
  host::plugins::Clear();
  benchmark::Shutdown();
  return 0;
}
