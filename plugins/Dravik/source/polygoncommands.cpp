// The copy, paste and paste-selected commands: the split into the copy buffer, pasting into the active objects
// or a new one, their states and registration.
#include "polygoncommands.h"

#include "api_gui.h"
#include "copybuffer.h"
#include "pastepolygons.h"

namespace
{
// The split's pieces take the global matrices of the objects they came from.
void PlacePieces(BaseDocument* doc, AtomArray& results)
{
  // The result array from the split is paired with this list by index, so a piece takes the global
  // matrix of the active object at the same position; the loop stops at the shorter of the two
  // lists and leaves any further pieces as they are.
  AtomArray* active = AtomArray::Alloc();
  if (!active)
    return;
  // This is the same flag CopyPolygons uses to gather the objects it splits, which keeps the order
  // of this list in step with the split's results.
  doc->GetActiveObjects(*active, GETACTIVEOBJECTFLAGS_CHILDREN);
  for (LONG i = 0; i < results.GetCount() && i < active->GetCount(); ++i)
  {
    Atom* piece = results.GetIndex(i);
    if (piece && piece->IsInstanceOf(Obase))
      static_cast<BaseObject*>(piece)->SetMl(static_cast<BaseObject*>(active->GetIndex(i))->GetMg());
  }
  AtomArray::Free(active);
}

Bool SplitIntoBuffer(BaseDocument* doc, AtomArray& objects, CopyBuffer* buffer)
{
  ModelingCommandData data;
  data.doc = doc;
  data.mode = MODELINGCOMMANDMODE_ALL;
  data.flags = 0;
  data.arr = &objects;
  // The buffer is only filled after a successful split, so when the command fails or gives no
  // result array the buffer keeps its old pieces.
  if (!SendModelingCommand(MCOMMAND_SPLIT, data) || !data.result)
  {
    AtomArray::Free(data.result);
    return FALSE;
  }
  // Placement comes before FillCopyBuffer so the buffer receives the pieces already set to their
  // sources' global matrices.
  PlacePieces(doc, *data.result);
  FillCopyBuffer(buffer, *data.result);
  AtomArray::Free(data.result);
  return TRUE;
}

Bool PasteIntoActive(const PieceArray& pieces, const AtomArray& active, BaseDocument* doc, Bool select)
{
  // Each active object gets the whole buffer in its own PasteInto call; the first FALSE stops the
  // loop and leaves the later objects untouched.
  for (LONG i = 0; i < active.GetCount(); ++i)
    if (!PasteInto(pieces, static_cast<BaseObject*>(active.GetIndex(i)), doc, select))
      return FALSE;
  return TRUE;
}

// A copy of the first piece becomes a new active object, and the other pieces are pasted into it.
Bool PasteIntoNewObject(const PieceArray& pieces, BaseDocument* doc, Bool select)
{
  // pieces[0] exists here because PasteBuffer only calls this with a non-empty buffer.
  Atom* clone = pieces[0]->GetClone(COPYFLAGS_0);
  if (!clone)
    return FALSE;
  BaseObject* op = static_cast<BaseObject*>(clone);
  doc->AddUndo(UNDOTYPE_NEW, op);
  doc->InsertObject(op, nullptr, nullptr);
  doc->SetActiveObject(op, SELECTION_NEW);
  PieceArray rest; // borrows the buffer's slots after the first (capacity 0: never freed here)
  // With a single piece, rest has count 0 and null data, and PasteInto then returns TRUE without
  // changing op.
  rest.data = pieces.count > 1 ? pieces.data + 1 : nullptr;
  rest.count = pieces.count - 1;
  Bool ok = PasteInto(rest, op, doc, select);
  // Reset so rest no longer points into the buffer's slots once it goes out of scope.
  rest.data = nullptr;
  rest.count = 0;
  return ok;
}

Bool HasPieces()
{
  CopyBuffer* buffer = GetCopyBuffer();
  return buffer && buffer->pieces.count > 0;
}
} // namespace

Bool CopyPolygons(BaseDocument* doc)
{
  CopyBuffer* buffer = GetCopyBuffer();
  // Without a buffer or a document nothing is done and the command still reports success.
  if (!buffer || !doc)
    return TRUE;
  AtomArray* objects = AtomArray::Alloc();
  if (!objects)
    return FALSE;
  doc->GetActiveObjects(*objects, GETACTIVEOBJECTFLAGS_CHILDREN);
  Bool ok = TRUE;
  // Copying with nothing active empties the buffer, which also disables Paste through HasPieces.
  if (objects->GetCount() == 0)
    ClearCopyBuffer(buffer);
  else
    ok = SplitIntoBuffer(doc, *objects, buffer);
  AtomArray::Free(objects);
  return ok;
}

Bool PasteBuffer(BaseDocument* doc, Bool select)
{
  CopyBuffer* buffer = GetCopyBuffer();
  if (!buffer || buffer->pieces.count == 0 || !doc)
    return TRUE;
  AtomArray* active = AtomArray::Alloc();
  if (!active)
    return FALSE;
  doc->GetActiveObjects(*active, GETACTIVEOBJECTFLAGS_CHILDREN);
  // For example, with two objects active both receive the pieces; with none, the first piece
  // becomes a new object and takes the rest.
  Bool ok = active->GetCount() > 0 ? PasteIntoActive(buffer->pieces, *active, doc, select)
                                   : PasteIntoNewObject(buffer->pieces, doc, select);
  // The update is sent after either branch, whether or not the paste succeeded.
  EventAdd();
  AtomArray::Free(active);
  return ok;
}

Bool Copy::Execute(BaseDocument* doc)
{
  return CopyPolygons(doc);
}

LONG Copy::GetState(BaseDocument* doc)
{
  if (!doc)
    return 0;
  AtomArray* active = AtomArray::Alloc();
  if (!active)
    return 0;
  // Only whether anything is active matters here, so children are not gathered.
  doc->GetActiveObjects(*active, GETACTIVEOBJECTFLAGS_0);
  LONG state = active->GetCount() > 0 ? CMD_ENABLED : 0;
  AtomArray::Free(active);
  return state;
}

Bool Paste::Execute(BaseDocument* doc)
{
  BaseContainer state;
  // Holding Ctrl while the command runs makes it behave like PasteSelected.
  Bool select = GetInputState(BFM_INPUT_KEYBOARD, KEY_CONTROL, state) && state.GetLong(BFM_INPUT_VALUE) == 1;
  return PasteBuffer(doc, select);
}

LONG Paste::GetState(BaseDocument*)
{
  return HasPieces() ? CMD_ENABLED : 0;
}

Bool PasteSelected::Execute(BaseDocument* doc)
{
  return PasteBuffer(doc, TRUE);
}

Bool RegisterPolygonCommands()
{
  String copyName = GeLoadString(IDS_COPY), pasteName = GeLoadString(IDS_PASTE),
         pasteSelectedName = GeLoadString(IDS_PASTESELECTED);
  // A missing name string skips registration but still lets the plug-in start.
  if (!copyName.Content() || !pasteName.Content() || !pasteSelectedName.Content())
    return TRUE;
  // The && chain stops at the first registration that fails, and the later commands are not
  // registered.
  return RegisterCommandPlugin(ID_COPYPOLYGONS, copyName, 0, String("copy.tif"), GeLoadString(IDS_COPY_HELP),
                               gNew Copy) &&
         RegisterCommandPlugin(ID_PASTEPOLYGONS, pasteName, 0, String("paste.tif"), GeLoadString(IDS_PASTE_HELP),
                               gNew Paste) &&
         RegisterCommandPlugin(ID_PASTESELECTEDPOLYGONS, pasteSelectedName, 0, String("paste.tif"),
                               GeLoadString(IDS_PASTESELECTED_HELP), gNew PasteSelected);
}
