// Parsing an OBJ text in one pass: each line is split into words once, numbers are read with fast_float (correctly
// rounded, as strtod) and must be whole words, and every record lands in a block list that never moves what it
// holds.
#include "scene/obj_parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <fast_float/fast_float.h>

#include "host_polygons.h"
#include "host_stop.h"

namespace host
{
namespace scene
{
namespace
{
// A stop is asked for every this many lines: a few milliseconds of reading.
const size_t kStopCheckLines = size_t(1) << 14;
// A word quoted in a message is cut to this many bytes.
const size_t kMaxQuotedWord = 40;
const CornerIndices kNoCorners = {-1, -1, -1, -1};
const char kByteOrderMark[] = "\xEF\xBB\xBF"; // UTF-8's

bool IsBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The words of one line, up to a comment. A word is read where it starts, and must end where its reading ends.
class Words
{
public:
  Words(const char* begin, const char* end) : at_(begin), end_(end) {}
  // The start of the next word; false at the end of the line or at a comment.
  bool Next(const char*& first)
  {
    while (at_ < end_ && IsBlank(*at_))
      ++at_;
    if (at_ == end_ || *at_ == '#')
      return false;
    first = at_;
    return true;
  }
  // Moves past the word that was read up to last; false when last is not the word's end (or null: nothing read).
  bool Ends(const char* last)
  {
    if (!last || (last != end_ && !IsBlank(*last)))
      return false;
    at_ = last;
    return true;
  }
  const char* WordEnd(const char* first) const
  {
    while (first < end_ && !IsBlank(*first))
      ++first;
    return first;
  }
  const char* End() const { return end_; }
  // Takes the word that starts at first whole, whatever it holds.
  const char* Take(const char* first)
  {
    at_ = WordEnd(first);
    return at_;
  }

private:
  const char* at_;
  const char* end_;
};

// A plain decimal ("-12.375") from first on, read exactly as strtod would: an integer of at most 15 digits holds
// exactly in a double, as does 10^k up to 22, and the one division between them rounds correctly. The end of what
// was read, or null for anything else (more digits, an exponent), which the full reader takes.
const char* ReadPlainDecimal(const char* first, const char* end, double& value)
{
  // clang-format off
  static const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // clang-format on
  const int kMaxExactDigits = 15;
  const char* at = first;
  bool negative = at < end && *at == '-';
  if (negative)
    ++at;
  unsigned long long mantissa = 0;
  int digits = 0, fractionDigits = 0;
  for (; at < end && (unsigned)(*at - '0') <= 9; ++at, ++digits)
    mantissa = mantissa * 10 + (unsigned)(*at - '0');
  if (at < end && *at == '.')
    for (++at; at < end && (unsigned)(*at - '0') <= 9; ++at, ++digits, ++fractionDigits)
      mantissa = mantissa * 10 + (unsigned)(*at - '0');
  if (digits == 0 || digits > kMaxExactDigits || (at < end && (*at == 'e' || *at == 'E')))
    return nullptr;
  value = (double)mantissa / kPowersOfTen[fractionDigits];
  if (negative)
    value = -value;
  return at;
}

// A number from first on; the end of what was read, or null when no number starts there. Values beyond a double
// read as infinite, below the smallest as zero or denormal, as strtod gives them.
const char* ReadReal(const char* first, const char* end, double& value)
{
  if (end - first > 1 && *first == '+' && first[1] != '-' && first[1] != '+')
    ++first; // a plus sign is read as strtod reads it
  if (const char* at = ReadPlainDecimal(first, end, value))
    return at;
  fast_float::from_chars_result r = fast_float::from_chars(first, end, value);
  return r.ec == std::errc() ? r.ptr : nullptr;
}

// An index with an optional sign from first on; the end of its digits, or null when there are none or more than
// any index can have.
const char* ReadIndex(const char* first, const char* end, long long& value)
{
  const long kMaxDigits = 18;
  bool negative = first < end && *first == '-';
  if (first < end && (*first == '-' || *first == '+'))
    ++first;
  long long v = 0;
  const char* at = first;
  for (; at < end && (unsigned)(*at - '0') <= 9; ++at)
    if (at - first < kMaxDigits) // past that the run is refused below; adding on would overflow
      v = v * 10 + (*at - '0');
  if (at == first || at - first > kMaxDigits)
    return nullptr;
  value = negative ? -v : v;
  return at;
}

// A smoothing group from first on, an optional plus sign and up to 64 bits (some exporters write 32-bit masks of
// groups; groups are only compared); the end of its digits, or null.
const char* ReadGroup(const char* first, const char* end, uint64_t& value)
{
  if (first < end && *first == '+')
    ++first; // from_chars takes no sign: "-1" and "+-1" are refused
  std::from_chars_result r = std::from_chars(first, end, value);
  return r.ec == std::errc() ? r.ptr : nullptr;
}

// A corner's point, texture and normal indices as the file gives them.
struct RawCorner
{
  long long point = 0;
  long long texCoord = 0;
  long long normal = 0;
  bool hasTexCoord = false;
  bool hasNormal = false;
};

// "v", "v/vt", "v//vn" or "v/vt/vn" from first on; the end of what was read, or null.
const char* ReadCorner(const char* first, const char* end, RawCorner& corner)
{
  const char* at = ReadIndex(first, end, corner.point);
  if (!at || at == end || *at != '/')
    return at;
  ++at;
  corner.hasTexCoord = at < end && *at != '/';
  if (corner.hasTexCoord && !(at = ReadIndex(at, end, corner.texCoord)))
    return nullptr;
  if (at == end || *at != '/')
    return corner.hasTexCoord ? at : nullptr; // "v/" names nothing
  corner.hasNormal = true;
  return ReadIndex(at + 1, end, corner.normal);
}

// The kinds of element a corner names, for the messages of indices that name nothing.
struct IndexKind
{
  const char* index; // "corner index"
  const char* count; // "point count"
};
const IndexKind kPointIndex = {"corner index", "point count"};
const IndexKind kTexCoordIndex = {"texture coordinate index", "texture coordinate count"};
const IndexKind kNormalIndex = {"normal index", "normal count"};

// An index past the elements read so far: checked once the whole file is read, since a face may name points
// that follow it.
struct ForwardIndex
{
  long long raw;
  const IndexKind* kind;
  size_t shape;
  size_t face;
};

class Parser
{
public:
  explicit Parser(ObjMesh& mesh) : mesh_(mesh) {}

  void Run(const char* text, size_t size)
  {
    const char* end = text + size;
    // Editors put a byte order mark before the first line; the first record starts after it.
    if (size >= sizeof(kByteOrderMark) - 1 && std::memcmp(text, kByteOrderMark, sizeof(kByteOrderMark) - 1) == 0)
      text += sizeof(kByteOrderMark) - 1;
    RefuseNulBytes(text, end);
    for (const char* at = text; at < end;)
    {
      ++line_;
      const char* eol = static_cast<const char*>(std::memchr(at, '\n', (size_t)(end - at)));
      if (!eol)
        eol = end;
      lineStart_ = at;
      ReadLine(at, eol);
      at = eol + 1;
      if (line_ % kStopCheckLines == 0 && host::StopRequested())
        throw ObjError{LinePlace(), "the reading was stopped"};
    }
    CheckForwardIndices();
  }

private:
  // A NUL byte ends a C string and stands in every other byte of UTF-16: such a text is not read.
  void RefuseNulBytes(const char* text, const char* end)
  {
    const char* nul = static_cast<const char*>(std::memchr(text, '\0', (size_t)(end - text)));
    if (!nul)
      return;
    line_ = 1 + (size_t)std::count(text, nul, '\n');
    lineStart_ = nul;
    while (lineStart_ > text && lineStart_[-1] != '\n')
      --lineStart_;
    throw ObjError{ColumnPlace(nul), "not an OBJ text file (it holds a NUL byte; UTF-16 is not read)"};
  }

  void ReadLine(const char* begin, const char* end)
  {
    Words words(begin, end);
    const char* first;
    if (!words.Next(first))
      return;
    std::string_view keyword(first, (size_t)(words.Take(first) - first));
    if (keyword == "v")
      ReadPoint(words);
    else if (keyword == "vt")
      ReadTexCoord(words);
    else if (keyword == "vn")
      ReadNormal(words);
    else if (keyword == "f")
      ReadFace(words);
    else if (keyword == "s")
      ReadSmoothingGroup(words);
    else if (keyword == "o" || keyword == "g")
      StartShape();
    else if (keyword == "l" && mesh_.firstLineRecord == 0)
      mesh_.firstLineRecord = line_;
    else if (keyword == "mtllib" && mesh_.firstMaterialLibrary == 0)
      mesh_.firstMaterialLibrary = line_;
    // Other records (materials, free-form curves, points) are not read.
  }

  // The numbers of a record, every word a whole number, the first max of them kept; returns how many there were.
  size_t ReadNumbers(Words& words, double* values, size_t max)
  {
    size_t count = 0;
    const char* first;
    while (words.Next(first))
    {
      double value;
      if (!words.Ends(ReadReal(first, words.End(), value)))
        throw NotA(first, words.WordEnd(first), "number");
      if (count < max)
        values[count] = value;
      ++count;
    }
    return count;
  }

  void ReadPoint(Words& words)
  {
    double xyz[3];
    // x y z, then an optional weight or colour, which are not read.
    if (ReadNumbers(words, xyz, 3) < 3)
      throw ObjError{LinePlace(), "a point has three coordinates (v x y z)"};
    if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2]))
      throw ObjError{LinePlace(), "a point's coordinates are not finite numbers"};
    mesh_.points.PushBack(Vector(xyz[0], xyz[1], xyz[2]));
  }

  void ReadTexCoord(Words& words)
  {
    double uv[2] = {0.0, 0.0};
    if (ReadNumbers(words, uv, 2) < 1)
      throw ObjError{LinePlace(), "a texture coordinate has one to three numbers (vt u v w)"};
    if (!std::isfinite(uv[0]) || !std::isfinite(uv[1]))
      throw ObjError{LinePlace(), "a texture coordinate is not a finite number"};
    mesh_.texCoords.PushBack(Vector(uv[0], uv[1], 0.0));
  }

  void ReadNormal(Words& words)
  {
    double xyz[3];
    if (ReadNumbers(words, xyz, 3) < 3)
      throw ObjError{LinePlace(), "a normal has three numbers (vn x y z)"};
    if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2]))
      throw ObjError{LinePlace(), "a normal is not a finite number"};
    mesh_.normals.PushBack(Vector(xyz[0], xyz[1], xyz[2]));
  }

  void ReadSmoothingGroup(Words& words)
  {
    const char* first;
    uint64_t group = 0;
    if (!words.Next(first) || std::string_view(first, (size_t)(words.WordEnd(first) - first)) == "off")
      group = 0;
    else if (!words.Ends(ReadGroup(first, words.End(), group)))
      throw NotA(first, words.WordEnd(first), "smoothing group (off or a whole number of up to 64 bits)");
    smoothingGroup_ = group;
    mesh_.hasSmoothingGroups = true;
  }

  void StartShape()
  {
    if (faceInShape_ > 0)
    {
      ++shape_;
      faceInShape_ = 0;
    }
  }

  void ReadFace(Words& words)
  {
    cornerPoints_.clear();
    cornerTexCoords_.clear();
    cornerNormals_.clear();
    bool hasTexCoords = false;
    bool hasNormals = false;
    const char* first;
    while (words.Next(first))
    {
      RawCorner raw;
      if (!words.Ends(ReadCorner(first, words.End(), raw)))
        throw NotA(first, words.WordEnd(first), "corner (v, v/vt, v//vn or v/vt/vn)");
      cornerPoints_.push_back(Resolve(raw.point, mesh_.points.Size(), kPointIndex, first));
      cornerTexCoords_.push_back(raw.hasTexCoord ? Resolve(raw.texCoord, mesh_.texCoords.Size(), kTexCoordIndex, first)
                                                 : -1);
      cornerNormals_.push_back(raw.hasNormal ? Resolve(raw.normal, mesh_.normals.Size(), kNormalIndex, first) : -1);
      hasTexCoords = hasTexCoords || raw.hasTexCoord;
      hasNormals = hasNormals || raw.hasNormal;
    }
    if (cornerPoints_.size() < 3)
      throw ObjError{LinePlace(), "a face has at least three corners"};
    size_t before = mesh_.polygons.Size();
    AddPolygons();
    AddCornerIndices(mesh_.cornerTexCoords, cornerTexCoords_, hasTexCoords, before);
    AddCornerIndices(mesh_.cornerNormals, cornerNormals_, hasNormals, before);
    if (smoothingGroup_ != 0 || mesh_.smoothingGroups.Size() > 0)
    {
      mesh_.smoothingGroups.FillTo(before, 0);
      mesh_.smoothingGroups.FillTo(mesh_.polygons.Size(), smoothingGroup_);
    }
    ++faceInShape_;
  }

  // An index from 0 of a point, texture coordinate or normal; one that names an element not yet read is kept for
  // the check at the end.
  LONG Resolve(long long raw, size_t count, const IndexKind& kind, const char* word)
  {
    if (raw == 0)
      throw ObjError{ColumnPlace(word), std::string(kind.index) + " 0 names nothing (indices count from 1)"};
    long long index = raw > 0 ? raw - 1 : (long long)count + raw;
    if (index < 0)
      throw ObjError{ColumnPlace(word), std::string(kind.index) + " " + std::to_string(raw) +
                                          " reaches before the first (" + std::to_string(count) + " so far)"};
    if (index > (long long)MAXLONGl)
      throw ObjError{ColumnPlace(word), std::string(kind.index) + " " + std::to_string(raw) + " is too large"};
    if ((size_t)index >= count)
      forward_.push_back({raw, &kind, shape_, faceInShape_});
    return (LONG)index;
  }

  // Quadrangles stay whole; larger faces become triangles inside them (host::nodes::TriangulatePolygon: the fan
  // from their first corner when they are convex). A face naming a point not read yet is split as the fan.
  void AddPolygons()
  {
    const std::vector<LONG>& c = cornerPoints_;
    if (c.size() == 4)
    {
      mesh_.polygons.PushBack(CPolygon(c[0], c[1], c[2], c[3]));
      return;
    }
    SplitFace();
    for (const auto& t : faceTriangles_)
      mesh_.polygons.PushBack(CPolygon(c[(size_t)t[0]], c[(size_t)t[1]], c[(size_t)t[2]]));
  }

  void SplitFace()
  {
    std::vector<Vector> positions;
    for (LONG point : cornerPoints_)
    {
      if ((size_t)point >= mesh_.points.Size())
      {
        faceTriangles_.clear();
        for (LONG k = 1; k + 1 < (LONG)cornerPoints_.size(); ++k)
          faceTriangles_.push_back({0, k, k + 1});
        return;
      }
      positions.push_back(mesh_.points[(size_t)point]);
    }
    faceTriangles_ = host::nodes::TriangulatePolygon(positions);
  }

  // The corners' indices of the polygons AddPolygons made, once any face has such indices.
  void AddCornerIndices(BlockList<CornerIndices>& list, const std::vector<LONG>& corners, bool given, size_t before)
  {
    if (!given && list.Size() == 0)
      return;
    list.FillTo(before, kNoCorners);
    if (corners.size() == 4)
      list.PushBack({corners[0], corners[1], corners[2], corners[3]});
    else
      for (const auto& t : faceTriangles_)
        list.PushBack({corners[(size_t)t[0]], corners[(size_t)t[1]], corners[(size_t)t[2]], corners[(size_t)t[2]]});
  }

  void CheckForwardIndices() const
  {
    for (const ForwardIndex& f : forward_)
    {
      size_t count = f.kind == &kPointIndex      ? mesh_.points.Size()
                     : f.kind == &kTexCoordIndex ? mesh_.texCoords.Size()
                                                 : mesh_.normals.Size();
      if ((size_t)(f.raw - 1) >= count)
        throw ObjError{"shape " + std::to_string(f.shape) + ", face " + std::to_string(f.face),
                       std::string(f.kind->index) + " " + std::to_string(f.raw) + " is beyond the " + f.kind->count +
                         " " + std::to_string(count)};
    }
  }

  ObjError NotA(const char* first, const char* last, const std::string& what) const
  {
    std::string word(first, std::min((size_t)(last - first), kMaxQuotedWord));
    return ObjError{ColumnPlace(first), "\"" + word + "\" is not a " + what};
  }

  std::string LinePlace() const { return "line " + std::to_string(line_); }
  std::string ColumnPlace(const char* at) const
  {
    return LinePlace() + ", column " + std::to_string(at - lineStart_ + 1);
  }

  ObjMesh& mesh_;
  size_t line_ = 0;
  const char* lineStart_ = nullptr;
  size_t shape_ = 0;
  size_t faceInShape_ = 0;
  uint64_t smoothingGroup_ = 0;
  std::vector<LONG> cornerPoints_, cornerTexCoords_, cornerNormals_;
  std::vector<std::array<LONG, 3>> faceTriangles_; // the current face's split, as corners of the face
  std::vector<ForwardIndex> forward_;
};
} // namespace

void ParseObj(const char* text, size_t size, ObjMesh& mesh)
{
  Parser(mesh).Run(text, size);
}
} // namespace scene
} // namespace host
