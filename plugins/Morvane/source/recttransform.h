// The transform from UV space to the generator's rectangle, its scale and the display rectangle.
#pragma once
#include "morvane.h"

// With 2100 on, the value of 2200; with 2100 off, whether link 2400 resolves to an object in the document.
Bool HasFlatTwin(const BaseContainer* bc, const BaseDocument* doc);

// Recomputes the generator's transform, scale and display rectangle from its settings and UV bounding box.
void ComputeUVRectTransform(AGenerator* gen, BaseObject* op, BaseDocument* doc);
