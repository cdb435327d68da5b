// Rasterising a view's display list into an RGB picture: lines one pixel wide, handles as squares.
#include <algorithm>
#include <cmath>
#include "c4d_basebitmap.h"
#include "c4d_basedraw.h"

namespace host
{
namespace draw
{
namespace
{
// Segments are clipped at this camera depth in perspective views.
const Real kNearDepth = 1e-3;
const LONG kCircleSegments = 72;

LONG Channel(Real v)
{
  v = ClampValue(v, 0.0, 1.0);
  return (LONG)std::lround(v * 255.0);
}

class Painter
{
public:
  Painter(const BaseDraw& bd, BaseBitmap* image) : bd_(bd), image_(image), toCamera_(!bd.GetMg()) {}

  void Record(const DrawRecord& r)
  {
    opacity_ = 1.0 - ClampValue<LONG>(r.transparency, 0, 255) / 255.0;
    switch (r.kind)
    {
      case RecordKind::Line:
        if (r.points.size() == 2)
          Segment(r, r.points[0], r.points[1], r.color);
        break;
      case RecordKind::LineStrip:
        for (size_t i = 1; i < r.points.size(); ++i)
          Segment(r, r.points[i - 1], r.points[i], r.colors[i - 1]);
        break;
      case RecordKind::Circle:
        Circle(r);
        break;
      case RecordKind::Box:
        Box(r);
        break;
      case RecordKind::Handle:
        Square(r, r.points[0], HandleHalfSize(r.handleType));
        break;
      case RecordKind::Point:
        Square(r, r.points[0], 1);
        break;
    }
  }

private:
  static LONG HandleHalfSize(LONG type)
  {
    static const LONG half[] = {1, 1, 2, 3};
    return half[ClampValue<LONG>(type, DRAWHANDLE_MINI, DRAWHANDLE_BIG)];
  }

  void Circle(const DrawRecord& r)
  {
    const Matrix& m = r.shape;
    Vector prev = m.off + m.v1;
    for (LONG i = 1; i <= kCircleSegments; ++i)
    {
      Real t = pi2 * i / kCircleSegments;
      Vector p = m.off + m.v1 * std::cos(t) + m.v2 * std::sin(t);
      Segment(r, prev, p, r.color);
      prev = p;
    }
  }

  void Box(const DrawRecord& r)
  {
    Vector c[8];
    for (int i = 0; i < 8; ++i)
    {
      Vector unit((i & 1) ? r.size : -r.size, (i & 2) ? r.size : -r.size, (i & 4) ? r.size : -r.size);
      c[i] = r.shape * unit;
    }
    for (int i = 0; i < 8; ++i)
      for (int bit = 1; bit < 8; bit <<= 1)
        if (!(i & bit))
          Segment(r, c[i], c[i | bit], r.color);
  }

  // A point of the record's space in camera space, or in pixels for screen records.
  Vector ToCamera(const DrawRecord& r, const Vector& p) const { return toCamera_ * (r.matrix * p); }

  Vector Project(const Vector& c) const { return bd_.WS(bd_.GetMg() * c); }

  void Segment(const DrawRecord& r, const Vector& a, const Vector& b, const Vector& color)
  {
    if (r.space == Space::Screen)
    {
      Pixels(a, b, color);
      return;
    }
    Vector ca = ToCamera(r, a), cb = ToCamera(r, b);
    if (bd_.GetProjection() == CAMERA_PERSPECTIVE)
    {
      if (ca.z < kNearDepth && cb.z < kNearDepth)
        return;
      if (ca.z < kNearDepth)
        ca = ca + (cb - ca) * ((kNearDepth - ca.z) / (cb.z - ca.z));
      else if (cb.z < kNearDepth)
        cb = cb + (ca - cb) * ((kNearDepth - cb.z) / (ca.z - cb.z));
    }
    Pixels(Project(ca), Project(cb), color);
  }

  void Square(const DrawRecord& r, const Vector& p, LONG half)
  {
    Vector s = p;
    if (r.space != Space::Screen)
    {
      Vector c = ToCamera(r, p);
      if (bd_.GetProjection() == CAMERA_PERSPECTIVE && c.z < kNearDepth)
        return;
      s = Project(c);
    }
    LONG cx = (LONG)std::floor(s.x), cy = (LONG)std::floor(s.y);
    for (LONG y = cy - half; y <= cy + half; ++y)
      for (LONG x = cx - half; x <= cx + half; ++x)
        Put(x, y, r.color);
  }

  // Walks the segment in unit steps along its longer screen axis; far-off segments are cut to the frame first.
  void Pixels(Vector a, Vector b, const Vector& color)
  {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
      return;
    if (!ClipToFrame(a, b))
      return;
    Real dx = b.x - a.x, dy = b.y - a.y;
    LONG steps = (LONG)std::ceil(std::max(std::fabs(dx), std::fabs(dy)));
    if (steps == 0)
    {
      Put((LONG)std::floor(a.x), (LONG)std::floor(a.y), color);
      return;
    }
    for (LONG i = 0; i <= steps; ++i)
    {
      Real t = (Real)i / steps;
      Put((LONG)std::floor(a.x + dx * t), (LONG)std::floor(a.y + dy * t), color);
    }
  }

  // Liang-Barsky against the frame with a one-pixel margin.
  bool ClipToFrame(Vector& a, Vector& b) const
  {
    Real t0 = 0.0, t1 = 1.0;
    Real d[2] = {b.x - a.x, b.y - a.y};
    Real lo[2] = {-1.0, -1.0}, hi[2] = {(Real)image_->GetBw() + 1.0, (Real)image_->GetBh() + 1.0};
    Real start[2] = {a.x, a.y};
    for (int axis = 0; axis < 2; ++axis)
    {
      Real p[2] = {-d[axis], d[axis]};
      Real q[2] = {start[axis] - lo[axis], hi[axis] - start[axis]};
      for (int k = 0; k < 2; ++k)
      {
        if (p[k] == 0.0)
        {
          if (q[k] < 0.0)
            return false;
          continue;
        }
        Real t = q[k] / p[k];
        if (p[k] < 0.0)
          t0 = std::max(t0, t);
        else
          t1 = std::min(t1, t);
      }
    }
    if (t0 > t1)
      return false;
    Vector da = b - a;
    b = a + da * t1;
    a = a + da * t0;
    return true;
  }

  void Put(LONG x, LONG y, const Vector& color)
  {
    if (opacity_ >= 1.0)
    {
      image_->SetPixel(x, y, Channel(color.x), Channel(color.y), Channel(color.z));
      return;
    }
    UWORD r = 0, g = 0, b = 0;
    image_->GetPixel(x, y, &r, &g, &b);
    Vector under(r / 255.0, g / 255.0, b / 255.0);
    Vector mixed = under + (color - under) * opacity_;
    image_->SetPixel(x, y, Channel(mixed.x), Channel(mixed.y), Channel(mixed.z));
  }

  const BaseDraw& bd_;
  BaseBitmap* image_;
  Matrix toCamera_;
  Real opacity_ = 1.0;
};
} // namespace

Bool Rasterize(const BaseDraw& bd, BaseBitmap* bitmap, const Vector& background)
{
  if (!bitmap || bitmap->Init(bd.GetWidth(), bd.GetHeight(), 24) != IMAGERESULT_OK)
    return FALSE;
  bitmap->Clear(Channel(background.x), Channel(background.y), Channel(background.z));
  Painter painter(bd, bitmap);
  for (const DrawRecord& r : bd.GetDisplayList())
    painter.Record(r);
  return TRUE;
}
} // namespace draw
} // namespace host
