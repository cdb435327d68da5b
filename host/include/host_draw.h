// The host side of views: the records of a view's display list, rasterising them, and drawing documents.
#pragma once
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
};
} // namespace draw

// A view's display list: what tests read and what the host rasterises.
struct DrawAccess
{
  static const std::vector<draw::DrawRecord>& GetDisplayList(const BaseDraw& bd) { return bd.GetDisplayList(); }
  static void ClearDisplayList(BaseDraw& bd) { bd.ClearDisplayList(); }
  // The handle of op under the cursor (-1 for none), which objects read to draw it highlighted.
  static void SetHighlightHandle(BaseDraw& bd, BaseObject* op, LONG index) { bd.SetHighlightHandle(op, index); }
};
} // namespace host

namespace host
{
namespace draw
{
// Sizes the bitmap to the view's frame (24 bits) and draws the display list over a background through the
// view's camera; FALSE when the bitmap cannot be sized.
Bool Rasterize(const BaseDraw& bd, BaseBitmap* bitmap, const Vector& background = Vector(0.24, 0.24, 0.24));

// Draws a document into the view as the editor shows it: each object's result (generated cache, else deform
// copy, else itself) as wire edges, grey or orange when active, then the object pass of every plug-in object,
// and the handle pass of the active ones. Objects a generator took as input are left out.
void DrawDocument(BaseDocument* doc, BaseDraw* bd);
// Sets a parallel camera looking along direction that frames the object (its result and its children's),
// or every object when op is null.
void FrameObjects(BaseDraw& bd, BaseDocument* doc, BaseObject* op, const Vector& direction);
} // namespace draw
} // namespace host
