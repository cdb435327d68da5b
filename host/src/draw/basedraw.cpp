// Views: camera projection and the recording of drawing calls.
#include <cmath>
#include "api_basebitmap.h"
#include "api_basedocument.h"
#include "api_basedraw.h"
#include "api_basematerial.h"
#include "api_baseobject.h"
#include "draw/draw_colors.h"
#include "host_draw.h"
#include "host_nodes.h"

using host::draw::DrawRecord;
using host::draw::RecordKind;
using host::draw::Space;

namespace
{
// Depths nearer than this are treated as this, so a perspective projection never divides by zero.
const Real kMinDepth = host::draw::Projector::kMinDepth;

// Keeps the sign of the depth. E.g. z = 0 gives +kMinDepth, and a tiny negative z gives
// -kMinDepth.
Real SafeDepth(Real z)
{
  if (std::fabs(z) >= kMinDepth)
    return z;
  return z < 0.0 ? -kMinDepth : kMinDepth;
}
} // namespace

BaseDraw::BaseDraw() : marker_(host::nodes::IssueMarker())
{
  // The editor camera starts 10 units back along -z, with the default projection and zoom copied
  // into its container, so it matches the plain fields.
  camera_.off = Vector(0.0, 0.0, -10.0);
  editorCamera_ = BaseObject::Alloc(Ocamera);
  if (editorCamera_)
  {
    editorCamera_->SetName(String("Editor camera"));
    editorCamera_->SetMl(camera_);
    editorCamera_->GetDataInstance()->SetLong(CAMERA_PROJECTION, projection_);
    editorCamera_->GetDataInstance()->SetReal(CAMERA_ZOOM, zoom_);
  }
}

void BaseDraw::ClearDisplayList()
{
  records_.clear();
}

BaseDraw::~BaseDraw()
{
  BaseObject::Free(editorCamera_);
}

void BaseDraw::SetCamera(const Matrix& mg, LONG projection, Real zoom)
{
  camera_ = mg;
  projection_ = projection;
  // A zoom of 0 or below becomes 1. The editor camera is updated to match, and the dirty counter
  // is bumped.
  zoom_ = zoom > 0.0 ? zoom : 1.0;
  if (editorCamera_)
  {
    editorCamera_->SetMl(camera_);
    editorCamera_->GetDataInstance()->SetLong(CAMERA_PROJECTION, projection_);
    editorCamera_->GetDataInstance()->SetReal(CAMERA_ZOOM, zoom_);
    editorCamera_->SetDirty(DIRTYFLAGS_DATA);
  }
  ++dirty_;
}

const BaseObject* BaseDraw::Camera() const
{
  // Falls back to the editor camera whenever the marker no longer finds a camera. Unlike
  // GetSceneCamera, no document check is made.
  BaseList2D* scene = sceneCamera_.Content() ? BaseList2D::FindByMarker(sceneCamera_) : nullptr;
  if (scene && scene->IsInstanceOf(Ocamera))
    return static_cast<const BaseObject*>(scene);
  return editorCamera_;
}

Matrix BaseDraw::GetMg() const
{
  const BaseObject* camera = Camera();
  // camera_ is read only when no camera object exists, e.g. when the editor camera could not be
  // allocated.
  return camera ? camera->GetMg() : camera_;
}

LONG BaseDraw::GetProjection() const
{
  const BaseObject* camera = Camera();
  if (!camera)
    return projection_;
  return host::draw::LensOf(camera).parallel ? CAMERA_PARALLEL : CAMERA_PERSPECTIVE;
}

Real BaseDraw::GetZoom() const
{
  const BaseObject* camera = Camera();
  // When the lens gives a field of view instead of a zoom, the zoom depends on the current frame
  // width.
  return camera ? host::draw::LensOf(camera).Zoom(width_) : zoom_;
}

BaseObject* BaseDraw::GetSceneCamera(const BaseDocument* doc) const
{
  BaseList2D* scene = sceneCamera_.Content() ? BaseList2D::FindByMarker(sceneCamera_) : nullptr;
  if (!scene || !scene->IsInstanceOf(Ocamera) || (doc && scene->GetDocument() != doc))
    return nullptr;
  return static_cast<BaseObject*>(scene);
}

Bool BaseDraw::SetSceneCamera(BaseObject* op)
{
  if (op && !op->IsInstanceOf(Ocamera))
    return FALSE;
  sceneCamera_ = op ? op->GetMarker() : GeMarker();
  ++dirty_;
  return TRUE;
}

LONG BaseDraw::GetDirty(LONG flags) const
{
  // The counter is reported only for DIRTYFLAGS_DATA; other flags give 0.
  return (flags & DIRTYFLAGS_DATA) ? dirty_ : 0;
}

void BaseDraw::SetEditState(LONG state)
{
  if (state == editState_)
    return;
  editState_ = state;
  ++dirty_;
}

GeData BaseDraw::GetDrawParam(LONG id) const
{
  // The line width reads as 1.0 until it has been set.
  if (id == DRAW_PARAMETER_LINEWIDTH && !params_.HasEntry(id))
    return GeData(1.0);
  return params_.GetData(id);
}

void BaseDraw::SetDrawParam(LONG id, const GeData& data)
{
  params_.SetData(id, data);
}

void BaseDraw::SetTransparency(LONG trans)
{
  transparency_ = ClampValue<LONG>(trans, 0, 255);
}

void BaseDraw::SetFrame(LONG width, LONG height)
{
  // Sizes of 0 or below become 1. An unchanged size returns without bumping the dirty counter.
  LONG w = width > 0 ? width : 1, h = height > 0 ? height : 1;
  if (w == width_ && h == height_)
    return;
  width_ = w;
  height_ = h;
  ++dirty_;
}

void BaseDraw::GetFrame(LONG* left, LONG* top, LONG* right, LONG* bottom) const
{
  if (left)
    *left = 0;
  if (top)
    *top = 0;
  // The bounds are inclusive, e.g. a width of 640 gives a right edge of 639.
  if (right)
    *right = width_ - 1;
  if (bottom)
    *bottom = height_ - 1;
}

Vector BaseDraw::WS(const Vector& p) const
{
  return host::draw::Projector(*this).Project(p);
}

Vector BaseDraw::SW(const Vector& p) const
{
  // Undoes the projection. The pixel is taken relative to the frame centre with y flipped, divided
  // by the zoom, and for perspective also by the depth, then mapped to world space by the camera
  // matrix. E.g. 640x480, zoom 320, p = (480, 240, 5): parallel gives camera x 0.5, while
  // perspective gives scale 64 and x 2.5.
  Real scale = GetZoom();
  if (GetProjection() == CAMERA_PERSPECTIVE)
    scale = scale / SafeDepth(p.z);
  Vector c((p.x - width_ * 0.5) / scale, (height_ * 0.5 - p.y) / scale, p.z);
  return GetMg() * c;
}

host::draw::Projector::Projector(const BaseDraw& bd)
  : toCamera_(!bd.GetMg()), zoom_(bd.GetZoom()), parallel_(bd.GetProjection() != CAMERA_PERSPECTIVE),
    width_(bd.GetWidth()), height_(bd.GetHeight())
{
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
  // Each record copies the current space, matrix, pen, pass, z offset, transparency and
  // parameters, so later state changes do not alter records already made.
  records_.emplace_back();
  DrawRecord& r = records_.back();
  r.kind = kind;
  r.space = space_;
  r.matrix = matrix_;
  r.color = pen_;
  r.pass = pass_;
  r.lineZOffset = lineZOffset_;
  r.transparency = transparency_;
  r.params = params_;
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
  // Points are appended to the most recent record, which is the strip opened by LineStripBegin.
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
  // The given colour replaces the pen colour, and wire is stored as flags 1 or 0.
  r.color = color;
  r.flags = wire ? 1 : 0;
}

Vector BaseDraw::GetObjectColor(const BaseDrawHelp*, BaseObject* op) const
{
  return op && op->GetBit(BIT_ACTIVE) ? host::draw::kActiveWireColor : host::draw::kWireColor;
}

void BaseDraw::DrawTexture(const BaseBitmap* bmp, const Vector* padr4, const Vector* cadr, const Vector*,
                           const Vector* uvadr, LONG pntcnt, LONG alphamode, LONG flags)
{
  // Only 3 or 4 points are drawn. The bitmap is cloned, so the caller may free its own, and the
  // deleter frees the clone with BaseBitmap::Free. Points without colours are white.
  if (!bmp || !padr4 || !uvadr || pntcnt < 3 || pntcnt > 4)
    return;
  BaseBitmap* copy = bmp->GetClone();
  if (!copy)
    return;
  DrawRecord& r = Begin(RecordKind::Texture);
  r.texture = std::shared_ptr<const BaseBitmap>(copy, [](const BaseBitmap* b) {
    BaseBitmap* owned = const_cast<BaseBitmap*>(b);
    BaseBitmap::Free(owned);
  });
  for (LONG i = 0; i < pntcnt; ++i)
  {
    r.points.push_back(padr4[i]);
    r.colors.push_back(cadr ? cadr[i] : Vector(1.0, 1.0, 1.0));
    r.uvs.push_back(uvadr[i]);
  }
  r.alphaMode = alphamode;
  r.flags = flags;
}

void BaseDraw::DrawPoint(const Vector& p)
{
  Begin(RecordKind::Point).points = {p};
}

Vector GetViewColor(LONG colid)
{
  // Distinct colours, so that an element drawn in one can be told from its neighbours in another.
  static const Vector kColors[] = {
    Vector(1.0, 0.6, 0.1),    // active point
    Vector(0.2, 0.2, 1.0),    // inactive point
    Vector(1.0, 0.45, 0.0),   // active polygon
    Vector(0.75, 0.75, 0.75), // inactive polygon
    Vector(0.1, 0.5, 1.0),    // tangent
    Vector(1.0, 1.0, 1.0),    // active box
    Vector(0.3, 0.3, 0.3),    // camera
    Vector(0.0, 0.6, 0.0),    // particle
    Vector(0.0, 0.6, 0.6),    // particle modifier
    Vector(0.9, 0.9, 0.3),    // bone
    Vector(0.5, 0.4, 1.0),    // modifier
    Vector(0.9, 0.9, 0.9),    // active child box
    Vector(1.0, 0.85, 0.0),   // spline start, also the tint of a current choice: it must not be white
    Vector(0.1, 0.4, 1.0),    // spline end
  };
  // Highlighted elements (a handle under the cursor) lie past the table.
  const LONG kHighlightColor = 47;
  if (colid == kHighlightColor)
    return Vector(0.3, 1.0, 1.0);
  const LONG count = (LONG)(sizeof(kColors) / sizeof(kColors[0]));
  // Ids outside the table, other than the highlight id, give a zero vector.
  return colid >= 0 && colid < count ? kColors[colid] : Vector();
}
