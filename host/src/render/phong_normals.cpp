// Phong shading normals of a polygon mesh: per polygon corner, the mean of the face normals of the polygons around
// the point that are joined to it across edges that do not break the shading (and, with an angle limit, that lie
// within the angle of it). The shared edges come from a bucket sort and the groups of corners from a counting sort,
// so a large mesh costs about two sorts of its corners.
#include "phong_normals.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "host_adjacency.h"
#include "host_polygons.h"

namespace host
{
namespace render
{
namespace
{
// The corner slot of polygon i's corner k (0 to 3); a triangle's d is its c.
size_t Slot(const std::vector<CPolygon>& polygons, size_t i, int k)
{
  return 4 * i + (k == 3 && polygons[i].IsTriangle() ? 2 : k);
}

Vector FaceNormal(const std::vector<Vector>& points, const CPolygon& p)
{
  const Vector &a = points[(size_t)p.a], &b = points[(size_t)p.b], &c = points[(size_t)p.c], &d = points[(size_t)p.d];
  return p.IsTriangle() ? !((b - a) % (c - a)) : !((c - a) % (d - b));
}

// The polygons whose corners are all points of the mesh, and their face normals (zero for the others).
struct Faces
{
  std::vector<bool> usable;
  std::vector<Vector> normals;
};

Faces FacesOf(const std::vector<Vector>& points, const std::vector<CPolygon>& polygons)
{
  const size_t count = polygons.size();
  const LONG pointCount = (LONG)points.size();
  Faces faces{std::vector<bool>(count), std::vector<Vector>(count)};
  for (size_t i = 0; i < count; ++i)
  {
    const CPolygon& p = polygons[i];
    faces.usable[i] = p.a >= 0 && p.b >= 0 && p.c >= 0 && p.d >= 0 && p.a < pointCount && p.b < pointCount &&
                      p.c < pointCount && p.d < pointCount;
    if (faces.usable[i])
      faces.normals[i] = FaceNormal(points, p);
  }
  return faces;
}

// Sets of slots; a slot fits 32 bits, as there are at most kMostEdgePolygons polygons.
using Sets = modeling::JoinedSets<uint32_t>;

// Joins the corners of two polygons at both ends of each edge they share, unless either side of the edge breaks the
// shading. A third polygon on an edge joins the first one on it.
void JoinAcrossSmoothEdges(size_t pointCount, const std::vector<CPolygon>& polygons, const std::vector<bool>& usable,
                           const BaseSelect* breaks, Sets& sets)
{
  static const CPolygon kLeftOut(-1, -1, -1, -1);
  modeling::ForEachSharedEdge(
    polygons.size(), pointCount, [&](size_t i) -> const CPolygon& { return usable[i] ? polygons[i] : kLeftOut; },
    [&](LONG first, LONG edge, LONG from, LONG) {
      if (breaks && (breaks->IsSelected(first) || breaks->IsSelected(edge)))
        return;
      const size_t polygon = (size_t)edge / 4, other = (size_t)first / 4;
      const int side = edge % 4, otherSide = first % 4;
      const int next = (side + 1) % 4, otherNext = (otherSide + 1) % 4;
      // The other polygon runs along the edge either way round.
      const bool same = nodes::CornerPoint(polygons[other], otherSide) == from;
      sets.Join(Slot(polygons, polygon, side), Slot(polygons, other, same ? otherSide : otherNext));
      sets.Join(Slot(polygons, polygon, next), Slot(polygons, other, same ? otherNext : otherSide));
    });
}

// The slots of the usable polygons' corners grouped by their sets: a row per root slot (empty for the others),
// ascending, so that a sum over a row runs in slot order.
modeling::CompressedRows<uint32_t> GroupsOf(const std::vector<CPolygon>& polygons, const std::vector<bool>& usable,
                                            Sets sets)
{
  return modeling::SortIntoRows<uint32_t>(sets.parent.size(), [&](auto emit) {
    for (size_t i = 0; i < polygons.size(); ++i)
      if (usable[i])
        for (int k = 0; k < (polygons[i].IsTriangle() ? 3 : 4); ++k)
          emit(sets.Root(4 * i + k), (uint32_t)(4 * i + k));
  });
}

// Each slot's unit mean of the face normals of its group, within the angle limit of its own when there is one.
void MeanNormals(const modeling::CompressedRows<uint32_t>& groups, const std::vector<Vector>& faces,
                 const PhongSettings& settings, std::vector<Vector>& normals)
{
  const Real minCos = std::cos(settings.angle);
  for (size_t root = 0; root < groups.rowEnd.size(); ++root)
  {
    const uint32_t* first = groups.items.data() + groups.RowBegin(root);
    const uint32_t* last = groups.items.data() + groups.rowEnd[root];
    if (!settings.limitAngle)
    {
      Vector sum; // the same for every slot of the group
      for (const uint32_t* other = first; other != last; ++other)
        sum += faces[*other / 4];
      const Vector mean = !sum;
      for (const uint32_t* slot = first; slot != last; ++slot)
        normals[*slot] = mean;
      continue;
    }
    for (const uint32_t* slot = first; slot != last; ++slot)
    {
      const Vector& own = faces[*slot / 4];
      Vector sum;
      for (const uint32_t* other = first; other != last; ++other)
      {
        const Vector& n = faces[*other / 4];
        if (*other == *slot || n * own >= minCos)
          sum += n;
      }
      normals[*slot] = !sum;
    }
  }
}
} // namespace

std::vector<Vector> PhongNormals(const std::vector<Vector>& points, const std::vector<CPolygon>& polygons,
                                 const PhongSettings& settings)
{
  const size_t count = polygons.size();
  if (count > modeling::kMostEdgePolygons)
    return {};
  const Faces faces = FacesOf(points, polygons);
  Sets sets(4 * count);
  JoinAcrossSmoothEdges(points.size(), polygons, faces.usable, settings.breaks, sets);
  // The sets are freed once grouped, before the normals take their room.
  const modeling::CompressedRows<uint32_t> groups = GroupsOf(polygons, faces.usable, std::move(sets));
  std::vector<Vector> normals(4 * count);
  MeanNormals(groups, faces.normals, settings, normals);
  for (size_t i = 0; i < count; ++i)
    if (polygons[i].IsTriangle())
      normals[4 * i + 3] = normals[4 * i + 2];
  return normals;
}
} // namespace render
} // namespace host
