// The smoothing an OBJ file is written with: groups where the Phong tag's breaks part the polygons, and the normals
// the renderer shades with, so that other tools show the object as the host does and the host reads its breaks back.
#include "scene/obj_smoothing.h"

#include <cmath>
#include <cstring>

#include "host_adjacency.h"
#include "render/phong_normals.h"
#include "render/raytrace.h"

namespace host
{
namespace scene
{
namespace
{
// The settings the renderer reads from the tag (render/document_render.cpp).
render::PhongSettings SettingsOf(const BaseTag* phong, const PolygonObject* op)
{
  const BaseContainer* bc = phong->GetDataInstance();
  render::PhongSettings settings;
  settings.limitAngle = bc->GetBool(PHONGTAG_PHONG_ANGLELIMIT) != FALSE;
  settings.angle = bc->GetReal(PHONGTAG_PHONG_ANGLE);
  settings.breaks = bc->GetBool(PHONGTAG_PHONG_USEEDGES) ? op->GetPhongBreak() : nullptr;
  return settings;
}

// Polygons joined across an edge where neither side breaks the shading share a group, numbered from 1 in the order
// of their first polygon.
std::vector<uint64_t> Groups(const PolygonObject* op, const BaseSelect* breaks)
{
  const size_t count = (size_t)op->GetPolygonCount();
  const CPolygon* polygons = op->GetPolygonR();
  modeling::JoinedSets<size_t> sets(count);
  modeling::ForEachSharedEdge(
    count, (size_t)op->GetPointCount(), [&](size_t i) -> const CPolygon& { return polygons[i]; },
    [&](LONG first, LONG edge, LONG, LONG) {
      if (!breaks || (!breaks->IsSelected(first) && !breaks->IsSelected(edge)))
        sets.Join((size_t)first / 4, (size_t)edge / 4);
    });
  std::vector<uint64_t> groups(count), groupOfRoot(count, 0);
  uint64_t next = 0;
  for (size_t i = 0; i < count; ++i)
  {
    uint64_t& group = groupOfRoot[sets.Root(i)];
    if (group == 0)
      group = ++next;
    groups[i] = group;
  }
  return groups;
}

// Numbers for normals, the same for equal values (zeros of either sign included): an open-addressed table of the
// numbers, which the values they stand for are compared through.
class NormalNumbers
{
public:
  explicit NormalNumbers(size_t most) : slots_(SlotCount(most), -1) {}
  LONG NumberOf(const Vector& n)
  {
    const Vector key(n.x + 0.0, n.y + 0.0, n.z + 0.0);
    for (size_t at = Hash(key) & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1))
    {
      if (slots_[at] < 0)
      {
        slots_[at] = (LONG)normals.size();
        normals.push_back(key);
        return slots_[at];
      }
      if (normals[(size_t)slots_[at]] == key)
        return slots_[at];
    }
  }
  std::vector<Vector> normals; // in the order they were numbered

private:
  // At most half full.
  static size_t SlotCount(size_t most)
  {
    size_t count = 16;
    while (count < 2 * most)
      count *= 2;
    return count;
  }
  static size_t Hash(const Vector& v)
  {
    uint64_t bits[3];
    std::memcpy(&bits[0], &v.x, 8);
    std::memcpy(&bits[1], &v.y, 8);
    std::memcpy(&bits[2], &v.z, 8);
    uint64_t h = bits[0] * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 29) ^ bits[1]) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 32) ^ bits[2]) * 0x94D049BB133111EBull;
    return (size_t)(h ^ (h >> 31));
  }
  std::vector<LONG> slots_;
};

// The renderer's Phong normals of op per corner, in its own space; the copies it takes them from are gone before the
// normals are numbered, which is the write's peak of memory.
std::vector<Vector> PhongNormalsOf(const PolygonObject* op, const render::PhongSettings& settings)
{
  const std::vector<Vector> points(op->GetPointR(), op->GetPointR() + op->GetPointCount());
  const std::vector<CPolygon> polygons(op->GetPolygonR(), op->GetPolygonR() + op->GetPolygonCount());
  return render::PhongNormals(points, polygons, settings);
}

// The renderer's Phong normals per corner, turned into world space as it turns them, each distinct value once.
void AddNormals(const PolygonObject* op, const Matrix& m, const render::PhongSettings& settings, ObjSmoothing& out)
{
  const std::vector<Vector> corners = PhongNormalsOf(op, settings);
  const Matrix inverse = !m;
  NormalNumbers numbers(corners.size());
  out.cornerNormals.resize(corners.size());
  for (size_t k = 0; k < corners.size(); ++k)
  {
    Vector n = !render::NormalToWorld(inverse, corners[k]);
    if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z))
      n = Vector(); // a face too large to measure; a file holds no NaN
    out.cornerNormals[k] = numbers.NumberOf(n);
  }
  out.normals.swap(numbers.normals);
}
} // namespace

ObjSmoothing SmoothingToWrite(const PolygonObject* op, const Matrix& m)
{
  ObjSmoothing smoothing;
  const BaseTag* phong = op->GetTag(Tphong);
  if (!phong || op->GetPolygonCount() == 0)
    return smoothing;
  render::PhongSettings settings = SettingsOf(phong, op);
  smoothing.groups = Groups(op, settings.breaks);
  if (render::HasInverse(m))
    AddNormals(op, m, settings, smoothing);
  return smoothing;
}
} // namespace scene
} // namespace host
