// Parsing an OBJ text in one pass into block lists of points, texture coordinates, normals and faces.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api_baseobject.h"

namespace host
{
namespace scene
{
// Thrown by the parser and the stages after it: the place in the file ("line 12, column 3", "shape 0, face 4")
// and the reason.
struct ObjError
{
  std::string place;
  std::string reason;
};

// Elements in blocks of a fixed size, so that growing never moves what is held: each element is copied once, when
// it reaches the object.
template <class T>
class BlockList
{
public:
  void PushBack(const T& value)
  {
    if (size_ == blocks_.size() * kBlockSize)
      blocks_.emplace_back(new T[kBlockSize]);
    blocks_[size_ / kBlockSize][size_ % kBlockSize] = value;
    ++size_;
  }
  // Appends value until the list holds count elements.
  void FillTo(size_t count, const T& value)
  {
    while (size_ < count)
      PushBack(value);
  }
  size_t Size() const { return size_; }
  const T& operator[](size_t i) const { return blocks_[i / kBlockSize][i % kBlockSize]; }
  // Visits the elements in order, a block at a time: visit(first, count).
  template <class Visit>
  void ForEachBlock(Visit visit) const
  {
    for (size_t b = 0; b < blocks_.size(); ++b)
      visit(blocks_[b].get(), std::min(kBlockSize, size_ - b * kBlockSize));
  }

private:
  static constexpr size_t kBlockSize = size_t(1) << 16;
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t size_ = 0;
};

// The texture, normal or point index of each corner of a polygon (from 0; -1 where the corner has none).
using CornerIndices = std::array<LONG, 4>;

// What an OBJ text holds that the host reads. The per-polygon lists start empty and are filled only once a face
// gives them something: a list shorter than the polygons has nothing (-1, group 0) for the polygons past its end.
struct ObjMesh
{
  BlockList<Vector> points;
  BlockList<Vector> texCoords; // u, v as the file gives them; z unused
  BlockList<Vector> normals;
  BlockList<CPolygon> polygons; // a triangle has c == d; a larger face is triangles inside it
  BlockList<CornerIndices> cornerTexCoords;
  BlockList<CornerIndices> cornerNormals;
  BlockList<uint64_t> smoothingGroups; // 0: not smoothed ("s off")
  bool hasSmoothingGroups = false;     // the file has "s" records
  size_t firstLineRecord = 0;          // the line of the first "l" record, 0 when there is none
  size_t firstMaterialLibrary = 0;     // the line of the first "mtllib" record, 0 when there is none
};

// Parses text (after a UTF-8 byte order mark, when it starts with one), throwing an ObjError at the first record that
// cannot be read: a NUL byte (UTF-16), a number that is not wholly a number, a point or texture coordinate that is
// not finite, a face of fewer than three corners, an index that names nothing. A stop request is answered within a
// few thousand lines.
void ParseObj(const char* text, size_t size, ObjMesh& mesh);
} // namespace scene
} // namespace host
