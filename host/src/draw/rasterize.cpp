// Rasterising a view's display list into an RGB picture: lines one pixel wide, handles as squares.
#include <algorithm>
#include <cmath>
#include <array>
#include <vector>
#include "api_basebitmap.h"
#include "api_basedraw.h"
#include "host_draw.h"
#include "host_polygons.h"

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
  Painter(const BaseDraw& bd, BaseBitmap* image)
    : image_(image), cameraMg_(bd.GetMg()), toCamera_(!cameraMg_), view_(bd), perspective_(!view_.Parallel())
  {
  }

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
      case RecordKind::Circle: Circle(r); break;
      case RecordKind::Box: Box(r); break;
      case RecordKind::Handle: Square(r, r.points[0], HandleHalfSize(r.handleType)); break;
      case RecordKind::Point: Square(r, r.points[0], 1); break;
      case RecordKind::Texture: Texture(r); break;
      case RecordKind::Wire: WireEdges(r); break;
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

  // Back to world space and through the view's projection, as the pictures have always been drawn: projecting
  // camera points directly would round some ends differently.
  Vector Project(const Vector& c) const { return view_.Project(cameraMg_ * c); }

  void Segment(const DrawRecord& r, const Vector& a, const Vector& b, const Vector& color)
  {
    if (r.space == Space::Screen)
    {
      Pixels(a, b, color);
      return;
    }
    CameraSegment(ToCamera(r, a), ToCamera(r, b), color);
  }

  // A segment between points in camera space, cut at the near depth in perspective.
  void CameraSegment(Vector ca, Vector cb, const Vector& color)
  {
    if (perspective_)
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

  // Each point is taken into camera space once, with the value each of its edges would compute as a Line record.
  void WireEdges(const DrawRecord& r)
  {
    if (!r.wire)
      return;
    const Wire& wire = *r.wire;
    if (r.space == Space::Screen)
    {
      for (const std::array<LONG, 2>& e : wire.edges)
        Pixels(wire.points[e[0]], wire.points[e[1]], r.color);
      return;
    }
    cameraPoints_.clear();
    for (const Vector& p : wire.points)
      cameraPoints_.push_back(ToCamera(r, p));
    for (const std::array<LONG, 2>& e : wire.edges)
      CameraSegment(cameraPoints_[e[0]], cameraPoints_[e[1]], r.color);
  }

  void Square(const DrawRecord& r, const Vector& p, LONG half)
  {
    Vector s = p;
    if (r.space != Space::Screen)
    {
      Vector c = ToCamera(r, p);
      if (perspective_ && c.z < kNearDepth)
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
    // dx * i / steps, not dx * (i / steps): with ends on pixel corners the longer axis then moves by exactly one
    // pixel a step, where the rounded fraction could fall short of a whole pixel and skip the next.
    for (LONG i = 0; i <= steps; ++i)
      Put((LONG)std::floor(a.x + dx * i / steps), (LONG)std::floor(a.y + dy * i / steps), color);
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

  void Put(LONG x, LONG y, const Vector& color) { Blend(x, y, color, opacity_); }

  void Blend(LONG x, LONG y, const Vector& color, Real opacity)
  {
    if (opacity >= 1.0)
    {
      image_->SetPixel(x, y, Channel(color.x), Channel(color.y), Channel(color.z));
      return;
    }
    if (opacity <= 0.0)
      return;
    UWORD r = 0, g = 0, b = 0;
    image_->GetPixel(x, y, &r, &g, &b);
    Vector under(r / 255.0, g / 255.0, b / 255.0);
    Vector mixed = under + (color - under) * opacity;
    image_->SetPixel(x, y, Channel(mixed.x), Channel(mixed.y), Channel(mixed.z));
  }

  static Real EdgeSide(const Vector& a, const Vector& b, Real x, Real y)
  {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
  }

  // A textured polygon, split into triangles inside it (host::nodes::TriangulatePolygon on its own points: the fan
  // from its first point unless it is concave): every pixel whose centre lies in one of them is drawn once, with the texel under its interpolated texture coordinate (nearest) times the
  // interpolated colour, blended by the texel's alpha (with an alpha mode) and the transparency.
  void Texture(const DrawRecord& r)
  {
    const BaseBitmap* bm = r.texture.get();
    if (!bm || bm->GetBw() < 1 || bm->GetBh() < 1 || r.points.size() < 3)
      return;
    std::vector<Vector> s;
    for (const Vector& p : r.points)
    {
      if (r.space == Space::Screen)
      {
        s.push_back(p);
        continue;
      }
      Vector c = ToCamera(r, p);
      if (perspective_ && c.z < kNearDepth)
        return;
      s.push_back(Project(c));
    }
    Real minX = s[0].x, maxX = s[0].x, minY = s[0].y, maxY = s[0].y;
    for (const Vector& p : s)
    {
      if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return;
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    LONG x0 = std::max<LONG>(0, (LONG)std::floor(minX)),
         x1 = std::min<LONG>(image_->GetBw() - 1, (LONG)std::ceil(maxX));
    LONG y0 = std::max<LONG>(0, (LONG)std::floor(minY)),
         y1 = std::min<LONG>(image_->GetBh() - 1, (LONG)std::ceil(maxY));
    const std::vector<std::array<LONG, 3>> triangles = host::nodes::TriangulatePolygon(r.points);
    for (LONG y = y0; y <= y1; ++y)
      for (LONG x = x0; x <= x1; ++x)
        for (const std::array<LONG, 3>& t : triangles)
          if (TexturePixel(r, *bm, s, t, x, y))
            break;
  }

  bool TexturePixel(const DrawRecord& r, const BaseBitmap& bm, const std::vector<Vector>& s,
                    const std::array<LONG, 3>& k, LONG x, LONG y)
  {
    Real area = EdgeSide(s[k[0]], s[k[1]], s[k[2]].x, s[k[2]].y);
    if (area == 0.0)
      return false;
    Real cx = x + 0.5, cy = y + 0.5;
    Real w[3] = {EdgeSide(s[k[1]], s[k[2]], cx, cy) / area, EdgeSide(s[k[2]], s[k[0]], cx, cy) / area,
                 EdgeSide(s[k[0]], s[k[1]], cx, cy) / area};
    if (w[0] < 0.0 || w[1] < 0.0 || w[2] < 0.0)
      return false;
    Vector uv, tint;
    for (int i = 0; i < 3; ++i)
    {
      uv = uv + r.uvs[k[i]] * w[i];
      tint = tint + r.colors[k[i]] * w[i];
    }
    LONG tx = ClampValue<LONG>((LONG)std::floor(uv.x * bm.GetBw()), 0, bm.GetBw() - 1);
    LONG ty = ClampValue<LONG>((LONG)std::floor(uv.y * bm.GetBh()), 0, bm.GetBh() - 1);
    UWORD red = 0, green = 0, blue = 0;
    bm.GetPixel(tx, ty, &red, &green, &blue);
    Vector texel(red / 255.0 * tint.x, green / 255.0 * tint.y, blue / 255.0 * tint.z);
    Real alpha = r.alphaMode != DRAW_ALPHA_NONE && bm.HasAlpha() ? bm.GetAlphaPixel(tx, ty) / 255.0 : 1.0;
    Blend(x, y, texel, alpha * opacity_);
    return true;
  }

  BaseBitmap* image_;
  Matrix cameraMg_;
  Matrix toCamera_;
  Projector view_;
  bool perspective_;
  Real opacity_ = 1.0;
  std::vector<Vector> cameraPoints_; // of the wire being drawn
};
} // namespace

Bool Rasterize(const BaseDraw& bd, BaseBitmap* bitmap, const Vector& background)
{
  if (!bitmap || bitmap->Init(bd.GetWidth(), bd.GetHeight(), 24) != IMAGERESULT_OK)
    return FALSE;
  bitmap->Clear(Channel(background.x), Channel(background.y), Channel(background.z));
  Painter painter(bd, bitmap);
  for (const DrawRecord& r : host::DrawAccess::GetDisplayList(bd))
    painter.Record(r);
  return TRUE;
}
} // namespace draw
} // namespace host
