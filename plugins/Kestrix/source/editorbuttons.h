// The row of mode buttons above the box: the icon set with its help texts, the layout and the hit tests.
#pragma once
#include "api.h"
#include "dynamicArray.h"
#include "manipulator.h"

const LONG kEditorIconSlots = 6;
// Slots of the icon set: 0 to 3 are the modes' icons (slot = mode); 4 and 5 the pivot and pop-up images.
enum
{
  EDITOR_ICON_PIVOT = 4,
  EDITOR_ICON_POPUP = 5,
};

struct EditorIconSet : public HostAllocated
{
  BaseBitmap* icons[kEditorIconSlots] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  String help[kEditorIconSlots];
};

// The plug-in's icon set: loaded at registration, released at the end of activity.
extern EditorIconSet* gEditorIconSet;

struct EditorButton
{
  LONG id = -1; // the mode the button selects
  Real x = 0.0; // top-left corner in screen pixels
  Real y = 0.0;
  Real z = 0.0;     // screen depth of the reference corner
  Real width = 0.0; // the icon's size
  Real height = 0.0;
  Real reserved = 0.0;
};

typedef DynamicArray<EditorButton> ButtonList;

// Loads "editoricons.png" (the four mode icons side by side, each as wide as the strip is high), the pivot and
// pop-up images and the six help texts from the calling plug-in's res folder. FALSE when the strip cannot be
// read or a bitmap cannot be made; what was loaded stays in the set for FreeEditorIconSet.
Bool LoadEditorIconSet(EditorIconSet* set);
// Frees the bitmaps, the texts and the block; nothing for null.
void FreeEditorIconSet(EditorIconSet* set);

// The screen position of the corner that anchors the row: the top-most of the three right-most corners of the
// box whose axes are scaled by their half sizes.
Vector ReferenceCorner(const Matrix& scaledBox, BaseDraw* bd);
// Fills list with the four mode buttons ending at the reference corner, Move, Rotate, Scale, Shear from the
// left; empty without a valid box or an icon set. FALSE when the list cannot grow.
Bool LayoutEditorButtons(const Manipulator* box, BaseDraw* bd, const EditorIconSet* set, ButtonList& list);
// The mode of the first button strictly containing (x, y) (a press), or -1.
LONG PressedButton(const ButtonList& list, Real x, Real y);
// The last button containing (x, y) with its edges (a cursor query), or null.
const EditorButton* ButtonUnderCursor(const ButtonList& list, Real x, Real y);
// Draws the button's icon in screen space, tinted with the view colour of spline starts when current; nothing
// when the icon is missing.
void DrawEditorButton(BaseDraw* bd, const EditorIconSet* set, const EditorButton& button, Bool current);
