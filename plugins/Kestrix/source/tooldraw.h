// What the transform tool draws into the active view: the box, the custom pivot, the drag's extras and label,
// and screen bitmaps.
#pragma once
#include "api.h"
#include "globoperation.h"
#include "manipulator.h"

// Colours of the tool's drawing.
const Vector kBoxColor(0.9, 0.9, 0.9);
const Vector kHandleColor(0.9, 0.9, 0.9);
const Vector kPivotColor(0.9, 0.1, 0.1);
const Vector kFrameColor(0.9, 0.1, 0.1);
const LONG kLabelBackgroundAlpha = 180;
// The one-integer view setting for the pass that draws hidden parts (draw flag bit 0): half transparent.
const LONG kInverseZTransparency = 128;

// The box as a wire cube and, with a custom pivot, a red handle with a cross along the box axes.
void DrawManipulator(const Manipulator* box, BaseDraw* bd);
// The operation's drawing in its working frame (the ring of Rotate) in red.
void DrawOperationExtras(GlobOperation* op, BaseDraw* bd, Manipulator* box);
// The operation's value as white text on a translucent black box with its top-left corner at position (screen
// pixels); nothing when the text is empty or the clip map cannot be made.
void DrawOverlayLabel(BaseDraw* bd, const String& text, const Vector& position);
// Draws bitmap in screen space with its top-left corner at position, each pixel's colour multiplied by tint
// (on a copy) and its size by scale.
void DrawScreenBitmap(BaseDraw* bd, const BaseBitmap* bitmap, const Vector& position, const Vector& tint,
                      const Vector& scale);
