// Views: camera projection and the recording of drawing calls.
#include <cmath>
#include "c4d_basedraw.h"
#include "c4d_baseobject.h"
#include "draw/draw_colors.h"

using host::draw::DrawRecord;
using host::draw::RecordKind;
using host::draw::Space;

namespace
{
// Depths nearer than this are treated as this, so a perspective projection never divides by zero.
const Real kMinDepth = 1e-9;

Real SafeDepth(Real z)
{
  if (std::fabs(z) >= kMinDepth)
    return z;
  return z < 0.0 ? -kMinDepth : kMinDepth;
}
} // namespace

BaseDraw::BaseDraw()
{
  camera_.off = Vector(0.0, 0.0, -10.0);
}

void BaseDraw::SetCamera(const Matrix& mg, LONG projection, Real zoom)
{
  camera_ = mg;
  projection_ = projection;
  zoom_ = zoom > 0.0 ? zoom : 1.0;
}

void BaseDraw::SetFrame(LONG width, LONG height)
{
  width_ = width > 0 ? width : 1;
  height_ = height > 0 ? height : 1;
}

void BaseDraw::GetFrame(LONG* left, LONG* top, LONG* right, LONG* bottom) const
{
  if (left) *left = 0;
  if (top) *top = 0;
  if (right) *right = width_ - 1;
  if (bottom) *bottom = height_ - 1;
}

Vector BaseDraw::WS(const Vector& p) const
{
  Vector c = !camera_ * p;
  Real scale = zoom_;
  if (projection_ == CAMERA_PERSPECTIVE)
    scale = zoom_ / SafeDepth(c.z);
  return Vector(width_ * 0.5 + c.x * scale, height_ * 0.5 - c.y * scale, c.z);
}

Vector BaseDraw::SW(const Vector& p) const
{
  Real scale = zoom_;
  if (projection_ == CAMERA_PERSPECTIVE)
    scale = zoom_ / SafeDepth(p.z);
  Vector c((p.x - width_ * 0.5) / scale, (height_ * 0.5 - p.y) / scale, p.z);
  return camera_ * c;
}

void BaseDraw::SetMatrix_Matrix(BaseObject*, const Matrix& mg)
{
  matrix_ = mg;
  space_ = Space::Matrix;
}

void BaseDraw::SetMatrix_Screen()
{
  matrix_ = Matrix();
  space_ = Space::Screen;
}

void BaseDraw::SetPen(const Vector& color, LONG)
{
  pen_ = color;
}

DrawRecord& BaseDraw::Begin(RecordKind kind)
{
  records_.emplace_back();
  DrawRecord& r = records_.back();
  r.kind = kind;
  r.space = space_;
  r.matrix = matrix_;
  r.color = pen_;
  r.pass = pass_;
  r.lineZOffset = lineZOffset_;
  return r;
}

void BaseDraw::DrawLine(const Vector& p1, const Vector& p2, LONG flags)
{
  DrawRecord& r = Begin(RecordKind::Line);
  r.points = {p1, p2};
  r.flags = flags;
}

void BaseDraw::Circle3D(const Matrix& m)
{
  Begin(RecordKind::Circle).shape = m;
}

void BaseDraw::LineStripBegin()
{
  Begin(RecordKind::LineStrip);
  inStrip_ = true;
}

void BaseDraw::LineStrip(const Vector& p, const Vector& color, LONG flags)
{
  // A strip point without LineStripBegin starts a strip of its own.
  if (!inStrip_)
    LineStripBegin();
  DrawRecord& r = records_.back();
  r.points.push_back(p);
  r.colors.push_back(color);
  r.flags = flags;
}

void BaseDraw::LineStripEnd()
{
  inStrip_ = false;
}

void BaseDraw::Handle3D(const Vector& p, LONG type)
{
  DrawHandle(p, type, 0);
}

void BaseDraw::DrawHandle(const Vector& p, LONG type, LONG flags)
{
  DrawRecord& r = Begin(RecordKind::Handle);
  r.points = {p};
  r.handleType = type;
  r.flags = flags;
}

void BaseDraw::DrawBox(const Matrix& m, Real size, const Vector& color, Bool wire)
{
  DrawRecord& r = Begin(RecordKind::Box);
  r.shape = m;
  r.size = size;
  r.color = color;
  r.flags = wire ? 1 : 0;
}

Vector BaseDraw::GetObjectColor(const BaseDrawHelp*, BaseObject* op) const
{
  return op && op->GetBit(BIT_ACTIVE) ? host::draw::kActiveWireColor : host::draw::kWireColor;
}

void BaseDraw::DrawPoint(const Vector& p)
{
  Begin(RecordKind::Point).points = {p};
}

Vector GetViewColor(LONG colid)
{
  static const Vector kColors[] = {
    Vector(1.0, 0.6, 0.1),   // active point
    Vector(0.2, 0.2, 1.0),   // inactive point
    Vector(1.0, 0.6, 0.1),   // active polygon
    Vector(0.75, 0.75, 0.75), // inactive polygon
    Vector(0.1, 0.5, 1.0),   // tangent
    Vector(1.0, 1.0, 1.0),   // active box
    Vector(0.3, 0.3, 0.3),   // camera
    Vector(0.0, 0.6, 0.0),   // particle
    Vector(0.0, 0.6, 0.6),   // particle modifier
    Vector(0.9, 0.9, 0.3),   // bone
    Vector(0.5, 0.4, 1.0),   // modifier
    Vector(0.9, 0.9, 0.9),   // active child box
    Vector(1.0, 1.0, 1.0),   // spline start
    Vector(0.1, 0.4, 1.0),   // spline end
  };
  // Highlighted elements (a handle under the cursor) lie past the table.
  const LONG kHighlightColor = 47;
  if (colid == kHighlightColor)
    return Vector(0.3, 1.0, 1.0);
  const LONG count = (LONG)(sizeof(kColors) / sizeof(kColors[0]));
  return colid >= 0 && colid < count ? kColors[colid] : Vector();
}
