// The equalize-UV-areas command: rescales the UV islands of the selected polygon objects so that every
// island has the selection's ratio of UV area to surface area, each about its own centre, with undo.
#pragma once
#include "api.h"

const LONG ID_UVEQUALIZEAREA = 1034411;

class UVEqualizeArea : public CommandData
{
public:
  Bool Execute(BaseDocument* doc) override;
};

// The object's first UVW tag with the active bit, else its first UVW tag, else null.
UVWTag* FindUVWTag(const BaseObject* op);

Bool RegisterUVEqualizeArea();
