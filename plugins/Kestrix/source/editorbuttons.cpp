// The mode buttons: loading the icon set, laying the row out above the box, hit tests and drawing a button.
#include "editorbuttons.h"

#include <algorithm>
#include <cmath>
#include "api_resource.h"
#include "globoperation.h"
#include "kestrix.h"
#include "tooldraw.h"

// Null until RegisterKestrixTool allocates it; FreeKestrixResources frees it and sets it back to
// null.
EditorIconSet* gEditorIconSet = nullptr;

namespace
{
const LONG kModeIcons = 4;
// The row's top edge lies this many icon heights above the reference corner.
const Real kRowLift = 1.4;
// Left to right the row reads Move, Rotate, Scale, Shear; it is laid out from the right.
const LONG kButtonOrder[kModeIcons] = {KESTRIX_MODE_SHEAR, KESTRIX_MODE_SCALE, KESTRIX_MODE_ROTATE, KESTRIX_MODE_MOVE};
// Indexed by mode, not by row position: Scale (0) gets ALT-3, Rotate (1) ALT-2, Shear (2) ALT-4
// and Move (3) ALT-1, matching the digit keys the tool reads.
const char* const kShortcuts[kModeIcons] = {" [ALT-3]", " [ALT-2]", " [ALT-4]", " [ALT-1]"}; // by mode

Filename ResourceFile(const char* name)
{
  return GeGetPluginPath() + Filename("res") + Filename(name);
}

// A new bitmap loaded from the res folder; the load's result is not looked at.
BaseBitmap* LoadOptionalImage(const char* name)
{
  BaseBitmap* image = BaseBitmap::Alloc();
  if (image)
    image->Init(ResourceFile(name));
  return image;
}

// Icon i of the strip: the h x h square at (i h, 0).
BaseBitmap* CutIcon(const BaseBitmap* strip, LONG i)
{
  LONG h = strip->GetBh();
  BaseBitmap* icon = BaseBitmap::Alloc();
  if (!icon)
    return nullptr;
  // Icons are 32-bit squares as high as the strip, so icon 2 of a 16-pixel-high strip is cut from
  // x = 32.
  if (icon->Init(h, h, 32) != IMAGERESULT_OK || !strip->CopyPartTo(icon, i * h, 0, h, h))
    BaseBitmap::Free(icon);
  return icon;
}

Bool Usable(const BaseBitmap* icon)
{
  return icon && icon->GetBw() > 0 && icon->GetBh() > 0;
}
} // namespace

Bool LoadEditorIconSet(EditorIconSet* set)
{
  BaseBitmap* strip = BaseBitmap::Alloc();
  if (!strip)
    return FALSE;
  if (strip->Init(ResourceFile("editoricons.png")) != IMAGERESULT_OK)
  {
    BaseBitmap::Free(strip);
    return FALSE;
  }
  for (LONG i = 0; i < kModeIcons; ++i)
  {
    set->icons[i] = CutIcon(strip, i);
    // Icons already cut stay in the set; only the strip is freed here, and FreeEditorIconSet
    // releases the rest.
    if (!set->icons[i])
    {
      BaseBitmap::Free(strip);
      return FALSE;
    }
  }
  BaseBitmap::Free(strip);
  set->icons[EDITOR_ICON_POPUP] = LoadOptionalImage("popupbtn.png");
  set->icons[EDITOR_ICON_PIVOT] = LoadOptionalImage("pivotbtn.png");
  if (!set->icons[EDITOR_ICON_POPUP] || !set->icons[EDITOR_ICON_PIVOT])
    return FALSE;
  for (LONG i = 0; i < kEditorIconSlots; ++i)
    set->help[i] = GeLoadString(KESTRIX_STRING_HELP_FIRST + i);
  // The suffix goes only on the four mode slots, so slot 0 (Scale) reads its help text followed by
  // " [ALT-3]".
  for (LONG i = 0; i < kModeIcons; ++i)
    set->help[i] += String(kShortcuts[i]);
  return TRUE;
}

void FreeEditorIconSet(EditorIconSet* set)
{
  if (!set)
    return;
  for (BaseBitmap*& icon : set->icons)
    BaseBitmap::Free(icon);
  delete set;
}

Vector ReferenceCorner(const Matrix& scaledBox, BaseDraw* bd)
{
  Vector corners[8];
  int n = 0;
  for (int i = -1; i <= 1; i += 2)
    for (int j = -1; j <= 1; j += 2)
      for (int k = -1; k <= 1; k += 2)
        corners[n++] = bd->WS(scaledBox * Vector((Real)k, (Real)j, (Real)i));
  // Corners are sorted by screen x, largest first; the stable sort keeps generation order among
  // equal x.
  std::stable_sort(corners, corners + 8, [](const Vector& a, const Vector& b) { return a.x > b.x; });
  // Among the three right-most corners the largest y comes first, and screen y grows downward, so
  // index 2 is the top-most of them.
  std::stable_sort(corners, corners + 3, [](const Vector& a, const Vector& b) { return a.y > b.y; });
  return corners[2];
}

Bool LayoutEditorButtons(const Manipulator* box, BaseDraw* bd, const EditorIconSet* set, ButtonList& list)
{
  list.Clear();
  if (!box || !box->valid || !set)
    return TRUE;
  for (LONG i = 0; i < kModeIcons; ++i)
    if (!Usable(set->icons[i]))
      return TRUE;
  Vector c = ReferenceCorner(box->ScaledMatrix(), bd);
  // The Move icon's height sets the lift for the whole row: a corner at y 100 with 20-pixel icons
  // gives y = ceil(100 - 28) = 72.
  Real height = set->icons[KESTRIX_MODE_MOVE]->GetBh();
  Real y = std::ceil(c.y - kRowLift * height);
  Real z = std::ceil(c.z);
  Real widthSum = 0.0;
  for (LONG id : kButtonOrder)
  {
    const BaseBitmap* icon = set->icons[id];
    widthSum += icon->GetBw();
    EditorButton button;
    button.id = id;
    // Widths accumulate right to left from the corner. With 20-pixel icons and c.x = 300.5, Shear
    // starts at 281, Scale at 261, Rotate at 241 and Move at 221.
    button.x = std::ceil(c.x - widthSum);
    button.y = y;
    button.z = z;
    button.width = icon->GetBw();
    button.height = icon->GetBh();
    if (list.Append(button) < 0)
      return FALSE;
  }
  return TRUE;
}

LONG PressedButton(const ButtonList& list, Real x, Real y)
{
  for (LONG i = 0; i < list.count; ++i)
  {
    const EditorButton& b = list.data[i];
    if (b.x < x && x < b.x + b.width && b.y < y && y < b.y + b.height)
      return b.id >= KESTRIX_MODE_SCALE && b.id <= KESTRIX_MODE_PIVOT ? b.id : -1;
  }
  return -1;
}

const EditorButton* ButtonUnderCursor(const ButtonList& list, Real x, Real y)
{
  const EditorButton* found = nullptr;
  for (LONG i = 0; i < list.count; ++i)
  {
    const EditorButton& b = list.data[i];
    if (b.x <= x && x <= b.x + b.width && b.y <= y && y <= b.y + b.height)
      found = &b;
  }
  return found;
}

void DrawEditorButton(BaseDraw* bd, const EditorIconSet* set, const EditorButton& button, Bool current)
{
  // The id indexes the six slots directly, so the pivot and pop-up ids draw those images.
  if (!set || button.id < 0 || button.id >= kEditorIconSlots || !Usable(set->icons[button.id]))
    return;
  Vector tint = current ? GetViewColor(VIEWCOLOR_SPLINESTART) : Vector(1.0, 1.0, 1.0);
  DrawScreenBitmap(bd, set->icons[button.id], Vector(button.x, button.y, button.z), tint, Vector(1.0, 1.0, 1.0));
}
