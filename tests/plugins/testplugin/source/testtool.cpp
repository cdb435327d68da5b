// The test plug-in's tool: a press picks the nearest point of the active polygon objects (the host's
// ViewportSelect), the drag moves it in the view plane (snapping to shown vertices when the document snaps),
// escape undoes the drag; while dragging it draws a line, a handle and a label of the offset (a GeClipMap).
// Every call is reported on the debug output as "<name> tool: <call> ..." with positions and qualifiers, so
// tests see what the host handed over.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "api.h"
#include "api_clipmap.h"
#include "api_snapping.h"
#include "api_viewportselect.h"
#include "testtool.h"

namespace
{
// ID of the tool's name in the string resource. When that string is empty, RegisterTestTool
// registers nothing and still returns TRUE, so plug-in start does not fail.
const LONG kStringName = 1100;

// The format attribute lets the compiler check each Report call's arguments against its printf
// format.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...)
{
  // vsnprintf truncates longer messages to 511 characters, so a report cannot overflow this
  // buffer.
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  GeDebugOut("%s tool: %s", TESTPLUGIN_NAME, text);
}

class TestTool : public DescriptionToolData
{
public:
  LONG GetToolPluginId() override { return TESTTOOL_ID; }
  const String GetResourceSymbol() override { return String("tooltest"); }

  // The tool is enabled in every document mode except edge mode. Without a document it is
  // disabled.
  LONG GetState(BaseDocument* doc) override { return doc && doc->GetMode() != Medges ? CMD_ENABLED : 0; }

  Bool InitTool(BaseDocument*, BaseContainer& data, BaseThread*) override
  {
    Report("init scale=%.2f radius=%d", data.GetReal(TESTTOOL_SCALE), (int)data.GetLong(TESTTOOL_RADIUS));
    // A Draw call that comes before any press must draw nothing.
    dragging_ = false;
    return TRUE;
  }

  void FreeTool(BaseDocument*, BaseContainer&) override { Report("free"); }

  Bool GetCursorInfo(BaseDocument*, BaseContainer&, BaseDraw*, Real x, Real y, BaseContainer& bc) override
  {
    // The host sends a removal notice when the cursor leaves the view. The tool clears the status
    // text instead of reporting a position.
    if (bc.GetId() == BFM_CURSORINFO_REMOVE)
    {
      Report("cursor removed");
      StatusClear();
      return TRUE;
    }
    Report("cursor %.1f %.1f", x, y);
    char text[64];
    snprintf(text, sizeof(text), "cursor at %.0f, %.0f", x, y);
    StatusSetText(String(text));
    return TRUE;
  }

  Bool KeyboardInput(BaseDocument*, BaseContainer& data, BaseDraw*, EditorWindow*, const BaseContainer& msg) override
  {
    // Returning FALSE for non-keyboard input leaves that event to the host. Each keyboard event
    // adds one to TESTTOOL_KEYS, so tests can count the key presses.
    if (msg.GetLong(BFM_INPUT_DEVICE) != BFM_INPUT_KEYBOARD)
      return FALSE;
    Report("key %d q=%d", (int)msg.GetLong(BFM_INPUT_CHANNEL), (int)msg.GetLong(BFM_INPUT_QUALIFIER));
    data.SetLong(TESTTOOL_KEYS, data.GetLong(TESTTOOL_KEYS) + 1);
    return TRUE;
  }

  Bool MouseInput(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win,
                  const BaseContainer& msg) override
  {
    Real x = msg.GetReal(BFM_INPUT_X), y = msg.GetReal(BFM_INPUT_Y);
    Report("press %.1f %.1f q=%d channel=%d", x, y, (int)msg.GetLong(BFM_INPUT_QUALIFIER),
           (int)msg.GetLong(BFM_INPUT_CHANNEL));
    // Only the left button picks and drags. Other buttons are reported and then consumed by
    // returning TRUE.
    if (msg.GetLong(BFM_INPUT_CHANNEL) != BFM_INPUT_MOUSELEFT)
      return TRUE;
    StopAllThreads();
    PolygonObject* op = nullptr;
    // The pick radius defaults to 10 pixels. Pick returns -1 when no point of an active polygon
    // object is that close.
    LONG index = Pick(doc, bd, x, y, data.GetLong(TESTTOOL_RADIUS, 10), &op);
    if (index < 0)
    {
      Report("nothing picked");
      return TRUE;
    }
    Report("picked %s %d", op->GetName().Std().c_str(), (int)index);
    // The undo step is recorded before any point moves. That lets DoUndo after an escape restore
    // the points as they were at the press.
    doc->StartUndo();
    doc->AddUndo(UNDOTYPE_CHANGE, op);
    doc->EndUndo();
    // Either allocation may fail. A null SnapCore skips snapping, and the drag still runs.
    SnapCore* snap = SnapCore::Alloc();
    AtomArray* dragged = AtomArray::Alloc();
    if (dragged)
      dragged->Append(op);
    if (snap)
      snap->Init(doc, bd, dragged);
    Matrix mg = op->GetMg();
    // The picked point's screen position. Its z is kept, so the point moves in the view plane at
    // its own depth.
    Vector start = bd->WS(mg * op->GetPointR()[index]);
    Real scale = data.GetReal(TESTTOOL_SCALE, 1.0);
    // The target comes from the total travel since the press, scaled. Example: with scale 2, a
    // cursor 5 pixels right of the press puts the point 10 pixels right of its start.
    Real sx = x, sy = y;
    dragging_ = true;
    pressX_ = curX_ = x;
    pressY_ = curY_ = y;
    offset_ = Vector();
    win->MouseDragStart(KEY_MLEFT, x, y, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
    Real dx = 0.0, dy = 0.0;
    BaseContainer channels;
    while (win->MouseDrag(&dx, &dy, &channels) == MOUSEDRAGRESULT_CONTINUE)
    {
      // Polls that report no movement sleep 50 ms and poll again without redrawing.
      if (dx == 0.0 && dy == 0.0)
      {
        GeSleep(50);
        continue;
      }
      x += dx;
      y += dy;
      Report("drag %.1f %.1f q=%d", dx, dy, (int)channels.GetLong(BFM_INPUT_QUALIFIER));
      curX_ = x;
      curY_ = y;
      Vector target = bd->SW(Vector(start.x + (x - sx) * scale, start.y + (y - sy) * scale, start.z));
      SnapResult snapped;
      if (snap && snap->Snap(target, snapped))
      {
        target = target + snapped.delta;
        Report("snapped to %s %d", snapped.target->GetName().Std().c_str(), (int)snapped.component);
      }
      // !mg inverts the global matrix, so the world target becomes a position in the object's own
      // coordinates.
      op->GetPointW()[index] = !mg * target;
      // offset_ is measured in world space from the start point and includes any snap. DrawLabel
      // shows it.
      offset_ = target - bd->SW(start);
      op->Message(MSG_UPDATE);
      // A redraw of only the highlight pass in the active view. This is the pass that makes Draw
      // draw the drag.
      DrawViews(DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD | DRAWFLAGS_NO_ANIMATION | DRAWFLAGS_ONLY_HIGHLIGHT);
    }
    SnapCore::Free(snap);
    AtomArray::Free(dragged);
    LONG end = win->MouseDragEnd();
    Report("end %d q=%d", (int)end, (int)channels.GetLong(BFM_INPUT_QUALIFIER));
    dragging_ = false;
    // Escape reverts the single undo step recorded at the press.
    if (end == MOUSEDRAGRESULT_ESCAPE)
      doc->DoUndo(FALSE);
    EventAdd();
    return TRUE;
  }

  // The line from the press to the cursor, the offset's label beside the cursor and a handle at the cursor
  // while dragging, in screen space.
  TOOLDRAW Draw(BaseDocument*, BaseContainer&, BaseDraw* bd, BaseDrawHelp*, BaseThread*, TOOLDRAWFLAGS flags) override
  {
    // Draws only in the highlight pass and only between a press and the end of its drag.
    if (!(flags & TOOLDRAWFLAGS_HIGHLIGHT) || !dragging_)
      return TOOLDRAW_0;
    bd->SetMatrix_Screen();
    bd->SetPen(Vector(1.0, 1.0, 0.0));
    bd->DrawLine(Vector(pressX_, pressY_, 0.0), Vector(curX_, curY_, 0.0), 0);
    DrawLabel(bd);
    bd->DrawHandle(Vector(curX_, curY_, 0.0), DRAWHANDLE_BIG, 0);
    return TOOLDRAW_HIGHLIGHTS;
  }

private:
  // The offset dragged so far, as the transform tool shows its values: white text on a translucent box.
  void DrawLabel(BaseDraw* bd) const
  {
    char text[96];
    snprintf(text, sizeof(text), "x: %0.2f y: %0.2f", offset_.x, offset_.y);
    GeClipMap* map = GeClipMap::Alloc();
    if (!map)
      return;
    // A first 1×1 map is made so the text can be measured. The map is then sized to the text plus
    // 4 pixels of margin left and right and 2 above and below.
    map->Init(1, 1, 32);
    LONG w = map->GetTextWidth(String(text)), h = map->GetTextHeight();
    if (map->Init(w + 8, h + 4, 32) == IMAGERESULT_OK)
    {
      map->BeginDraw();
      map->SetColor(0, 0, 0, 180);
      // w + 7 and h + 3 are the map's last column and row, so the box fills the whole map.
      map->FillRect(0, 0, w + 7, h + 3);
      map->SetColor(255, 255, 255, 255);
      map->TextAt(4, 2, String(text));
      map->EndDraw();
      // The label sits 12 pixels right of and below the cursor, at whole pixels.
      Real left = std::ceil(curX_) + 12.0, top = std::ceil(curY_) + 12.0;
      // The corners and uvs map the whole bitmap onto a screen rectangle of the map's own size.
      Vector corners[4] = {Vector(left, top, 0.0), Vector(left + w + 8, top, 0.0),
                           Vector(left + w + 8, top + h + 4, 0.0), Vector(left, top + h + 4, 0.0)};
      Vector uvs[4] = {Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(1.0, 1.0, 0.0), Vector(0.0, 1.0, 0.0)};
      bd->DrawTexture(map->GetBitmap(), corners, nullptr, nullptr, uvs, 4, DRAW_ALPHA_NORMAL, 0);
    }
    GeClipMap::Free(map);
  }

  // The nearest point within radius pixels of the active polygon objects, by the host's picking.
  static LONG Pick(BaseDocument* doc, BaseDraw* bd, Real x, Real y, LONG radius, PolygonObject** found)
  {
    AtomArray* active = AtomArray::Alloc();
    ViewportSelect* vs = ViewportSelect::Alloc();
    LONG best = -1;
    if (active && vs)
    {
      // Only polygon objects among the active objects, with their children included, can be
      // picked.
      doc->GetActiveObjectsFilter(*active, TRUE, NOTOK, Opolygon);
      LONG px = (LONG)x, py = (LONG)y;
      ViewportPixel* hit = nullptr;
      // Picking covers the whole view in point mode. If Init fails, no hit is found and the result
      // stays -1.
      if (vs->Init(bd->GetWidth(), bd->GetHeight(), bd, active, VIEWPORTSELECT_POINTS, FALSE, bd->GetEditState()))
        hit = vs->GetNearestPoint(nullptr, px, py, radius);
      if (hit)
      {
        // The point's index within the object that was hit.
        best = hit->i;
        *found = static_cast<PolygonObject*>(hit->op);
      }
    }
    ViewportSelect::Free(vs);
    AtomArray::Free(active);
    return best;
  }

  // MouseInput writes these during the drag, and Draw reads them on each highlight redraw.
  bool dragging_ = false;
  Real pressX_ = 0.0, pressY_ = 0.0, curX_ = 0.0, curY_ = 0.0;
  Vector offset_;
};
} // namespace

Bool RegisterTestTool()
{
  String name = GeLoadString(kStringName);
  if (!name.Content())
    return TRUE;
  BaseBitmap* icon = BaseBitmap::Alloc();
  // The icon is read from res/tooltest.png in the plug-in's directory.
  if (icon && icon->Init(GeGetPluginPath() + Filename("res") + Filename("tooltest.png")) != IMAGERESULT_OK)
    BaseBitmap::Free(icon);
  return RegisterToolPlugin(TESTTOOL_ID, name, 0, icon, name, gNew TestTool);
}
