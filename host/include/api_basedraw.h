// Views: a camera, a frame in pixels and a recorded display list of everything drawn into it.
// Nothing is drawn on screen; the display list is what tests read and what the host rasterises.
#pragma once
#include <memory>
#include <vector>
#include "ge_math.h"
#include "api_gedata.h"
#include "api_basecontainer.h"
#include "api_handle.h"

class BaseObject;
class BaseDocument;
class BaseDrawHelp;
class BaseBitmap;

// Passes of one view redraw, in the order the host runs them.
enum
{
  DRAWPASS_OBJECT = 0,
  DRAWPASS_BOX = 1,
  DRAWPASS_HANDLES = 2,
  DRAWPASS_HIGHLIGHTS = 3,
};

// What a Draw routine returns.
enum
{
  DRAWRESULT_ERROR = 0,
  DRAWRESULT_OK = 1,
  DRAWRESULT_SKIP = 2,
};

// The editor's colours (GetViewColor).
enum
{
  VIEWCOLOR_ACTIVEPOINT = 0,
  VIEWCOLOR_INACTIVEPOINT = 1,
  VIEWCOLOR_ACTIVEPOLYGON = 2,
  VIEWCOLOR_INACTIVEPOLYGON = 3,
  VIEWCOLOR_TANGENT = 4,
  VIEWCOLOR_ACTIVEBOX = 5,
  VIEWCOLOR_CAMERA = 6,
  VIEWCOLOR_PARTICLE = 7,
  VIEWCOLOR_PMODIFIER = 8,
  VIEWCOLOR_BONE = 9,
  VIEWCOLOR_MODIFIER = 10,
  VIEWCOLOR_ACTIVECHILDBOX = 11,
  VIEWCOLOR_SPLINESTART = 12,
  VIEWCOLOR_SPLINEEND = 13,
};
// The colour of a VIEWCOLOR_ entry or of 47, highlighted elements (components 0..1); black for an unknown one.
Vector GetViewColor(LONG colid);

// Handle sizes of DrawHandle / Handle3D.
enum
{
  DRAWHANDLE_MINI = 0,
  DRAWHANDLE_SMALL = 1,
  DRAWHANDLE_MIDDLE = 2,
  DRAWHANDLE_BIG = 3,
};

enum
{
  CAMERA_PERSPECTIVE = 0,
  CAMERA_PARALLEL = 1,
};

// What a view shows of generated and deformed objects (GetEditState).
enum
{
  DISPLAYEDITSTATE_SDS = 1,    // generated versions
  DISPLAYEDITSTATE_DEFORM = 2, // deformed versions
};

// How DrawTexture treats the bitmap's alpha (host numbers): not at all, or blending by it.
enum
{
  DRAW_ALPHA_NONE = 0,
  DRAW_ALPHA_NORMAL = 12,
};

// Draw parameters of SetDrawParam; the host records them and draws lines one pixel wide whatever the width.
enum
{
  DRAW_PARAMETER_USE_Z = 2,        // Bool
  DRAW_PARAMETER_LINEWIDTH = 1000, // Real, 1
  DRAW_PARAMETER_SETZ = 1002,      // Long
};

namespace host
{
namespace draw
{
// The display list's records (host_draw.h).
enum class Space;
enum class RecordKind;
struct DrawRecord;
} // namespace draw
// The host's way to a view's display list (host_draw.h).
struct DrawAccess;
} // namespace host

// A view. The camera looks along its matrix's third axis, x to the right, y up.
// The camera in use is the linked scene camera while it lives, else the view's own editor camera; a camera
// object keeps its projection and zoom in CAMERA_PROJECTION and CAMERA_ZOOM (api_baseobject.h).
class BaseDraw
{
public:
  BaseDraw();
  ~BaseDraw();
  BaseDraw(const BaseDraw&) = delete;
  BaseDraw& operator=(const BaseDraw&) = delete;

  // Camera and frame. SetCamera moves the editor camera.
  void SetCamera(const Matrix& mg, LONG projection, Real zoom);
  Matrix GetMg() const;
  LONG GetProjection() const;
  Real GetZoom() const;
  BaseObject* GetEditorCamera() const { return editorCamera_; }
  // The linked scene camera, or null when none is linked or it no longer lives (or lies in another document).
  BaseObject* GetSceneCamera(const BaseDocument* doc) const;
  // Links a camera object (null unlinks); FALSE for an object that is not a camera.
  Bool SetSceneCamera(BaseObject* op);
  void SetFrame(LONG width, LONG height);
  void GetFrame(LONG* left, LONG* top, LONG* right, LONG* bottom) const;
  LONG GetWidth() const { return width_; }
  LONG GetHeight() const { return height_; }

  // World to screen: x, y in pixels (y down), z the depth along the viewing axis.
  Vector WS(const Vector& p) const;
  // Screen (x, y, depth) to world; the exact inverse of WS.
  Vector SW(const Vector& p) const;

  // The view's identity and change count (DIRTYFLAGS_DATA: frame, camera link, editor camera, edit state).
  const GeMarker& GetMarker() const { return marker_; }
  LONG GetDirty(LONG flags) const;
  // DISPLAYEDITSTATE_* bits; both by default.
  LONG GetEditState() const { return editState_; }
  void SetEditState(LONG state);

  // Drawing state.
  GeData GetDrawParam(LONG id) const;
  void SetDrawParam(LONG id, const GeData& data);
  // 0 (opaque) to 255 (invisible) for the calls that follow.
  void SetTransparency(LONG trans);
  LONG GetTransparency() const { return transparency_; }
  void SetMatrix_Matrix(BaseObject* op, const Matrix& mg);
  void SetMatrix_Screen();
  void SetPen(const Vector& color, LONG flags = 0);
  Vector GetPen() const { return pen_; }
  // The colour the editor draws the object's wire in: orange while it is active, grey otherwise.
  Vector GetObjectColor(const BaseDrawHelp* bh, BaseObject* op) const;
  void SetDrawPass(LONG pass) { pass_ = pass; }
  LONG GetDrawPass() const { return pass_; }
  // Depth bias given to the lines drawn from now on (recorded with each record).
  void SetLineZOffset(LONG offset) { lineZOffset_ = offset; }
  void LineZOffset(LONG offset) { SetLineZOffset(offset); }
  LONG GetLineZOffset() const { return lineZOffset_; }
  // The handle of op under the cursor, -1 for none; the host (or a scene) sets it, objects read it to draw it.
  LONG GetHighlightHandle(BaseObject* op) const { return op && op == highlightObject_ ? highlightHandle_ : -1; }

  // Drawing calls, each one record of the display list.
  void DrawLine(const Vector& p1, const Vector& p2, LONG flags = 0);
  void Circle3D(const Matrix& m);
  void DrawCircle(const Matrix& m) { Circle3D(m); }
  void LineStripBegin();
  void LineStrip(const Vector& p, const Vector& color, LONG flags = 0);
  void LineStripEnd();
  void Handle3D(const Vector& p, LONG type);
  void DrawHandle(const Vector& p, LONG type, LONG flags = 0);
  void DrawBox(const Matrix& m, Real size, const Vector& color, Bool wire);
  void DrawPoint(const Vector& p);
  // A polygon of pntcnt (3 or 4) points filled with bitmap: per point a colour (cadr, multiplying the texels;
  // white when null) and texture coordinates (uvadr: u right, v down, 0..1 across the bitmap); normals are not
  // used. The bitmap is copied. With an alpha mode other than DRAW_ALPHA_NONE a 32-bit bitmap blends by its alpha.
  void DrawTexture(const BaseBitmap* bmp, const Vector* padr4, const Vector* cadr, const Vector* vnadr,
                   const Vector* uvadr, LONG pntcnt, LONG alphamode, LONG flags);

private:
  friend struct host::DrawAccess;
  void SetHighlightHandle(BaseObject* op, LONG index)
  {
    highlightObject_ = op;
    highlightHandle_ = index;
  }
  const std::vector<host::draw::DrawRecord>& GetDisplayList() const { return records_; }
  void ClearDisplayList();
  host::draw::DrawRecord& Begin(host::draw::RecordKind kind);
  const BaseObject* Camera() const;

  BaseObject* editorCamera_ = nullptr;
  GeMarker sceneCamera_;
  GeMarker marker_;
  LONG dirty_ = 0;
  LONG editState_ = DISPLAYEDITSTATE_SDS | DISPLAYEDITSTATE_DEFORM;
  // Used only when the editor camera could not be made.
  Matrix camera_;
  LONG projection_ = CAMERA_PARALLEL;
  Real zoom_ = 100.0; // pixels per unit (parallel) or focal length in pixels (perspective)
  LONG width_ = 640;
  LONG height_ = 480;
  BaseContainer params_;
  LONG transparency_ = 0;

  Matrix matrix_;
  host::draw::Space space_{}; // Space::Matrix
  Vector pen_;
  LONG pass_ = DRAWPASS_OBJECT;
  LONG lineZOffset_ = 0;
  BaseObject* highlightObject_ = nullptr;
  LONG highlightHandle_ = -1;
  std::vector<host::draw::DrawRecord> records_;
  bool inStrip_ = false;
};

// What a drawing object is given besides the view: its global matrix and the document.
class BaseDrawHelp
{
public:
  BaseDrawHelp(BaseDraw* bd, BaseDocument* doc) : bd_(bd), doc_(doc) {}
  Matrix GetMg() const { return mg_; }
  void SetMg(const Matrix& mg) { mg_ = mg; }
  BaseDocument* GetDocument() const { return doc_; }
  BaseDraw* GetBaseDraw() const { return bd_; }

private:
  BaseDraw* bd_;
  BaseDocument* doc_;
  Matrix mg_;
};

class BaseBitmap;
