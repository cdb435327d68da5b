// The tool's drawing: the box, its handles, the mode buttons, and while a drag step redraws, the operation's
// extras and its value next to the box.
#include "tooldraw.h"

#include <cmath>
#include "api_clipmap.h"
#include "editorbuttons.h"
#include "kestrix.h"

namespace
{
// DrawTexture flags of screen bitmaps (taken as the host gives them).
const LONG kScreenTextureFlags = 0x100000;
// DrawHandle flags of the box handles (taken as the host gives them).
const LONG kHandleDrawFlags = 2;
// The cross of a custom pivot reaches this fraction of the box's summed half edges.
const Real kPivotCrossFraction = 0.033;
// Padding of the label's text: left and top, and the map's extra width and height.
const LONG kLabelTextX = 4;
const LONG kLabelTextY = 2;
const LONG kLabelExtraWidth = 8;
const LONG kLabelExtraHeight = 4;

Vector Normalised(const Vector& v)
{
  Real length = Len(v);
  return length > 0.0 ? v / length : Vector();
}

// A copy of bitmap with every pixel's red, green and blue multiplied by tint, or null.
BaseBitmap* TintedCopy(const BaseBitmap* bitmap, const Vector& tint)
{
  BaseBitmap* copy = bitmap->GetClone();
  if (!copy)
    return nullptr;
  for (LONG y = 0; y < copy->GetBh(); ++y)
    for (LONG x = 0; x < copy->GetBw(); ++x)
    {
      UWORD r, g, b;
      copy->GetPixel(x, y, &r, &g, &b);
      copy->SetPixel(x, y, (LONG)(r * tint.x), (LONG)(g * tint.y), (LONG)(b * tint.z));
    }
  return copy;
}
} // namespace

void DrawScreenBitmap(BaseDraw* bd, const BaseBitmap* bitmap, const Vector& position, const Vector& tint,
                      const Vector& scale)
{
  Real w = bitmap->GetBw(), h = bitmap->GetBh();
  BaseBitmap* tinted = tint != Vector(1.0, 1.0, 1.0) ? TintedCopy(bitmap, tint) : nullptr;
  const Vector uvs[4] = {Vector(0.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(1.0, 1.0, 0.0), Vector(0.0, 1.0, 0.0)};
  Vector points[4], colors[4], normals[4];
  for (int i = 0; i < 4; ++i)
  {
    points[i] = position + Vector(w * scale.x * uvs[i].x, h * scale.y * uvs[i].y, 0.0);
    colors[i] = Vector(1.0, 1.0, 1.0);
    normals[i] = Vector(0.0, 0.0, -1.0);
  }
  bd->DrawTexture(tinted ? tinted : bitmap, points, colors, normals, uvs, 4, DRAW_ALPHA_NORMAL, kScreenTextureFlags);
  BaseBitmap::Free(tinted);
}

void DrawManipulator(const Manipulator* box, BaseDraw* bd)
{
  if (!box || !box->valid)
    return;
  Matrix scaled = box->ScaledMatrix();
  bd->DrawBox(scaled, 1.0, kBoxColor, TRUE);
  if (box->pivotState != PIVOT_CUSTOM)
    return;
  bd->SetPen(kPivotColor);
  Vector c = box->BoxPoint(box->pivot);
  Real reach = kPivotCrossFraction * (Len(scaled.v1) + Len(scaled.v2) + Len(scaled.v3));
  bd->DrawHandle(c, DRAWHANDLE_BIG, 0);
  for (const Vector& axis : {box->matrix.v1, box->matrix.v2, box->matrix.v3})
  {
    Vector u = Normalised(axis);
    bd->DrawLine(c - u * reach, c + u * reach, 0);
  }
}

void DrawOperationExtras(GlobOperation* op, BaseDraw* bd, Manipulator* box)
{
  bd->SetMatrix_Matrix(nullptr, op->W);
  bd->SetPen(kFrameColor);
  op->ExtraDrawing(bd, box);
}

void DrawOverlayLabel(BaseDraw* bd, const String& text, const Vector& position)
{
  if (!text.Content())
    return;
  GeClipMap* map = GeClipMap::Alloc();
  if (!map)
    return;
  if (map->Init(1, 1, 32) == IMAGERESULT_OK)
  {
    LONG w = map->GetTextWidth(text), h = map->GetTextHeight();
    // A map that cannot be sized (or has no picture) shows no label.
    if (map->Init(w + kLabelExtraWidth, h + kLabelExtraHeight, 32) == IMAGERESULT_OK && map->GetBitmap())
    {
      map->BeginDraw();
      map->SetColor(0, 0, 0, kLabelBackgroundAlpha);
      map->FillRect(0, 0, w + kLabelExtraWidth - 1, h + kLabelExtraHeight - 1);
      map->SetColor(255, 255, 255, 255);
      map->TextAt(kLabelTextX, kLabelTextY, text);
      map->EndDraw();
      DrawScreenBitmap(bd, map->GetBitmap(), position, Vector(1.0, 1.0, 1.0), Vector(1.0, 1.0, 1.0));
    }
  }
  GeClipMap::Free(map);
}

TOOLDRAW KestrixData::Draw(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, BaseDrawHelp*, BaseThread*,
                           TOOLDRAWFLAGS flags)
{
  if (!doc || bd != doc->GetActiveBaseDraw())
    return TOOLDRAW_0;
  ToolLock hold(this);
  RefreshToolState(doc, bd, data, nullptr);
  LONG transparency = bd->GetTransparency();
  bd->SetMatrix_Matrix(nullptr, Matrix());
  if (flags & TOOLDRAWFLAGS_INVERSE_Z)
    bd->SetTransparency(kInverseZTransparency);
  DrawManipulator(box, bd);
  if (operation && box)
  {
    bd->SetPen(kHandleColor);
    HandleList handles;
    operation->Handles(box, handles);
    for (LONG i = 0; i < handles.count; ++i)
      bd->DrawHandle(handles.data[i].position, DRAWHANDLE_BIG, kHandleDrawFlags);
  }
  ButtonList buttons;
  LayoutEditorButtons(box, bd, gEditorIconSet, buttons);
  bd->SetMatrix_Screen();
  for (LONG i = 0; i < buttons.count; ++i)
    DrawEditorButton(bd, gEditorIconSet, buttons.data[i], buttons.data[i].id == mode);
  if (operation && box && inDrag)
  {
    DrawOperationExtras(operation, bd, box);
    bd->SetMatrix_Screen();
    Vector p = bd->WS(box->matrix.off);
    DrawOverlayLabel(bd, operation->OverlayText(), Vector(std::ceil(p.x), std::ceil(p.y), p.z));
  }
  bd->SetTransparency(transparency);
  return TOOLDRAW_0;
}
