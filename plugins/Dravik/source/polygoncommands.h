// The copy, paste and paste-selected commands and their registration.
#pragma once
#include "api.h"

const LONG ID_COPYPOLYGONS = 1020242;
const LONG ID_PASTEPOLYGONS = 1020243;
const LONG ID_PASTESELECTEDPOLYGONS = 1020244;

// Strings of the resource: the three names, the three help texts, then the console text of a target that can hold
// nothing.
enum
{
  IDS_COPY = 0,
  IDS_PASTE = 1,
  IDS_PASTESELECTED = 2,
  IDS_COPY_HELP = 3,
  IDS_PASTE_HELP = 4,
  IDS_PASTESELECTED_HELP = 5,
  IDS_PASTE_TARGET_FLAT = 6,
};

class Copy : public CommandData
{
public:
  Bool Execute(BaseDocument* doc) override;
  LONG GetState(BaseDocument* doc) override;
};

class Paste : public CommandData
{
public:
  Bool Execute(BaseDocument* doc) override;
  LONG GetState(BaseDocument* doc) override;
};

class PasteSelected : public Paste
{
public:
  Bool Execute(BaseDocument* doc) override;
};

// Splits the active objects and keeps the pieces in the copy buffer, each with its source's global matrix.
// With nothing active the buffer is emptied. FALSE when the split fails; the buffer then keeps what it had.
Bool CopyPolygons(BaseDocument* doc);
// Pastes the buffer into every active object (stopping at the first failure), or with none active into a new
// object made from the first piece.
Bool PasteBuffer(BaseDocument* doc, Bool select);
Bool RegisterPolygonCommands();
