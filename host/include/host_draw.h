// The host side of views: the records of a view's display list, rasterising them, and drawing documents.
#pragma once
#include <array>
#include <cmath>
#include <memory>
#include <vector>
#include "api_basedraw.h"

class BaseBitmap;
class BaseDocument;
class BaseObject;

namespace host
{
namespace draw
{
// The space that coordinates of a record are given in.
enum class Space
{
  Matrix, // through the record's matrix into world space
  Screen, // pixels of the view's frame, z ignored
};

enum class RecordKind
{
  Line,      // points[0] to points[1]
  LineStrip, // points with one colour per point
  Circle,    // the circle of the record's circle matrix (centre off, radii along v1 and v2)
  Handle,    // points[0], size in handleType
  Box,       // the wire cube of the circle matrix scaled by size
  Point,     // points[0]
  Texture,   // a polygon of points with colors and uvs, filled with texture
  Wire,      // the edges of wire, each drawn as a Line record of the same state would be
};

// The wire of one mesh as the views draw it: its points and the point pairs of its edges in drawing order (an edge
// that two polygons share is listed twice, as it is drawn twice). Every copy and instance showing an equal mesh
// shares one, so a display list grows with the meshes drawn, not with their copies.
struct Wire
{
  std::vector<Vector> points;
  std::vector<std::array<LONG, 2>> edges; // indices into points, the two ends distinct
};

// One drawing call as the view recorded it, with the state in force at the call.
struct DrawRecord
{
  RecordKind kind = RecordKind::Line;
  Space space = Space::Matrix;
  Matrix matrix; // object to world, from SetMatrix_Matrix
  Vector color;  // pen colour (or the strip's colours below)
  std::vector<Vector> points;
  std::vector<Vector> colors; // per point of a line strip
  Matrix shape;               // circle or box matrix, in the record's space
  Real size = 0.0;            // box size
  LONG handleType = 0;
  LONG flags = 0;
  LONG pass = DRAWPASS_OBJECT;
  LONG lineZOffset = 0;                      // depth bias of lines: higher values draw over lower ones at equal depth
  LONG transparency = 0;                     // 0 opaque .. 255 invisible
  BaseContainer params;                      // the draw parameters in force
  std::vector<Vector> uvs;                   // texture: u right, v down, 0..1 across the bitmap
  std::shared_ptr<const BaseBitmap> texture; // texture: the host's copy of the bitmap
  LONG alphaMode = 0;                        // texture: DRAW_ALPHA_*
  std::shared_ptr<const Wire> wire;          // wire: shared with the records of equal meshes
};
} // namespace draw

// A view's display list: what tests read and what the host rasterises.
struct DrawAccess
{
  static const std::vector<draw::DrawRecord>& GetDisplayList(const BaseDraw& bd) { return bd.GetDisplayList(); }
  static void ClearDisplayList(BaseDraw& bd) { bd.ClearDisplayList(); }
  // The handle of op under the cursor (-1 for none), which objects read to draw it highlighted.
  static void SetHighlightHandle(BaseDraw& bd, BaseObject* op, LONG index) { bd.SetHighlightHandle(op, index); }
  // Records a wire through the matrix and in the pen colour in force.
  static void DrawWire(BaseDraw& bd, std::shared_ptr<const draw::Wire> wire)
  {
    bd.Begin(draw::RecordKind::Wire).wire = std::move(wire);
  }
};
} // namespace host

namespace host
{
namespace draw
{
// A view's projection with the camera read once, for many points: BaseDraw::WS is made of it. Screen x, y in
// pixels and the camera depth; perspective views scale by zoom / depth, depths nearer than 1e-9 counting as 1e-9.
class Projector
{
public:
  explicit Projector(const BaseDraw& bd);
  Vector Project(const Vector& world) const
  {
    Vector c = toCamera_ * world;
    Real scale = zoom_;
    if (!parallel_)
      scale = zoom_ / (std::fabs(c.z) >= kMinDepth ? c.z : (c.z < 0.0 ? -kMinDepth : kMinDepth));
    return Vector(width_ * 0.5 + c.x * scale, height_ * 0.5 - c.y * scale, c.z);
  }
  // Whether a camera-space depth can be projected (in front of a perspective camera).
  bool InFront(Real depth) const { return parallel_ || depth > kNear; }
  bool Parallel() const { return parallel_; }
  LONG Width() const { return width_; }
  LONG Height() const { return height_; }

  static constexpr Real kNear = 1e-3;
  static constexpr Real kMinDepth = 1e-9;

private:
  Matrix toCamera_;
  Real zoom_;
  bool parallel_;
  LONG width_, height_;
};

// Sizes the bitmap to the view's frame (24 bits) and draws the display list over a background through the
// view's camera; FALSE when the bitmap cannot be sized.
Bool Rasterize(const BaseDraw& bd, BaseBitmap* bitmap, const Vector& background = Vector(0.24, 0.24, 0.24));

// Draws a document into the view as the editor shows it: each object's result (generated cache, else deform
// copy, else itself) as wire edges, grey or orange when active, then the object pass of every plug-in object,
// and the handle pass of the active ones. Objects a generator took as input are left out. Each result with edges is
// one Wire record; results with equal meshes (copies, instances) share one Wire.
void DrawDocument(BaseDocument* doc, BaseDraw* bd);
// Sets a parallel camera looking along direction that frames the object (its result and its children's),
// or every object when op is null.
void FrameObjects(BaseDraw& bd, BaseDocument* doc, BaseObject* op, const Vector& direction);

// How a camera object frames a picture, for views and renders alike (one model, so a camera's render shows what its
// view shows). The camera looks along its Z axis with Y up.
struct CameraLens
{
  bool parallel = false; // CAMERA_PROJECTION is CAMERA_PARALLEL; else perspective
  bool hasZoom = false;  // CAMERA_ZOOM is set: it decides the framing
  Real zoom = 0.0;
  bool hasFov = false; // CAMERAOBJECT_FOV is set: without a zoom it decides
  Real fov = 0.0;      // within 0.001 of 0 and pi; 0.8 when not finite

  // Pixels per unit (parallel) or per unit at distance 1 (perspective) in a picture width pixels wide: the zoom
  // (1 when not above 0), else the field of view across the width, else the width itself (about 53 degrees).
  Real Zoom(LONG width) const;
};
CameraLens LensOf(const BaseObject* camera);
} // namespace draw
} // namespace host
