// A press in the view: the mode buttons, a handle drag with its undo group, the pivot drag, and picking.
#include "mouseinput.h"

#include <cstdio>
#include <cstring>
#include "api_viewportselect.h"
#include "editorbuttons.h"
#include "workingframe.h"
#include "kestrix.h"

namespace
{
const LONG kDragFlags = MOUSEDRAGFLAGS_DONTHIDEMOUSE | MOUSEDRAGFLAGS_NOMOVE;

// Reads the steps and whether SHIFT makes them apply, from the qualifier of this event.
void ReadStepSettings(DragContext& context, const BaseContainer& settings, LONG qualifier)
{
  context.steps.Enable((qualifier & QSHIFT) != 0);
  context.steps.ReadSteps(settings);
}

// The drag context of a press: no stepping yet, the steps, the document mode and a snapping service.
void FillDragContext(DragContext& context, BaseDocument* doc, BaseDraw* bd, BaseContainer& settings)
{
  ReadStepSettings(context, settings, 0);
  context.mode = doc->GetMode();
  context.doc = doc;
  context.view = bd;
  context.settings = &settings;
  context.snapping = SnapCore::Alloc();
}

void AppendVector(char* text, size_t size, const Vector& v)
{
  size_t used = std::strlen(text);
  std::snprintf(text + used, size - used, "(%.2f|%.2f|%.2f)", (double)(SReal)v.x, (double)(SReal)v.y,
                (double)(SReal)v.z);
}

// A second list holding the same records as list (shared, not copied).
Bool ShareRecords(const ObjInfoList& list, ObjInfoList& shared)
{
  for (LONG i = 0; i < list.GetCount(); ++i)
    if (!shared.Append(list[i]))
      return FALSE;
  return TRUE;
}
} // namespace

LONG FindNearestHandle(const Manipulator*, BaseDraw* bd, const HandleList& handles, Real x, Real y, Real radius)
{
  Real best = radius * radius;
  LONG result = -1;
  for (LONG i = 0; i < handles.count; ++i)
  {
    Vector s = bd->WS(handles.data[i].position);
    Real d = (s.x - x) * (s.x - x) + (s.y - y) * (s.y - y);
    if (d < best)
    {
      result = i;
      best = d;
    }
  }
  return result;
}

void CyclePickedObject(AtomArray*& pickList, LONG& pickIndex, BaseDocument* doc, BaseDraw* bd, const Vector& point,
                       Bool add)
{
  AtomArray* picked = AtomArray::Alloc();
  if (!picked)
    return;
  if (!ViewportSelect::PickObject(bd, doc, (LONG)point.x, (LONG)point.y, 0, picked))
  {
    AtomArray::Free(picked);
    return;
  }
  Bool same = pickList && pickList->GetCount() == picked->GetCount();
  for (LONG i = 0; same && i < picked->GetCount(); ++i)
    same = pickList->GetIndex(i) == picked->GetIndex(i);
  if (same && picked->GetCount() > 0)
  {
    pickIndex = (pickIndex + 1) % picked->GetCount();
    AtomArray::Free(picked);
  }
  else
  {
    pickIndex = picked->GetCount() > 0 ? 0 : -1;
    AtomArray::Free(pickList);
    pickList = picked;
  }
  if (pickIndex >= 0)
    doc->SetActiveObject(static_cast<BaseObject*>(pickList->GetIndex(pickIndex)), add ? SELECTION_ADD : SELECTION_NEW);
}

String WorkingFrameText(const Matrix& W)
{
  char text[256] = "\n { ";
  const Vector vectors[4] = {W.v1, W.v2, W.v3, W.off};
  for (int i = 0; i < 4; ++i)
  {
    if (i > 0)
      std::strncat(text, "\n   ", sizeof(text) - std::strlen(text) - 1);
    AppendVector(text, sizeof(text), vectors[i]);
  }
  std::strncat(text, " }", sizeof(text) - std::strlen(text) - 1);
  return String(text);
}

void PrintWorkingFrame(const Matrix& W)
{
  GeDebugOut(WorkingFrameText(W));
}

void BeginDrag(GlobOperation* op, DragContext& context, Manipulator* box, const BoxHandle& handle)
{
  BaseDraw* bd = context.view;
  BeginDragFrame(op, context, box, handle, bd->GetMg());
  // The frame is printed as it was chosen, before its offset moves to the anchor.
  Matrix axes = op->W;
  axes.off = Vector();
  PrintWorkingFrame(axes);
  if (context.snapping)
    context.snapping->Init(context.doc, bd, nullptr, op->W * Vector(op->start.x, op->start.y, 0.0));
  op->screen = bd->WS(handle.position);
}

void DragStep(GlobOperation* op, DragContext& context, Manipulator* box, const BoxHandle& handle, Real dx, Real dy)
{
  BaseDraw* bd = context.view;
  op->snapped = FALSE;
  op->screen.x += dx;
  op->screen.y += dy;
  Vector origin = bd->SW(Vector(op->screen.x, op->screen.y, kRayNearDepth));
  Vector direction = bd->SW(Vector(op->screen.x, op->screen.y, kRayFarDepth)) - origin;
  op->raw = op->current = DragPlanePoint(op, origin, direction);
  Vector q = op->W * Vector(op->raw.x, op->raw.y, 0.0);
  SnapResult snap;
  if (context.snapping && IsSnapEnabled(context.doc) && context.snapping->Snap(q, snap))
  {
    op->snapped = TRUE;
    op->current = op->Winv * (q + snap.delta);
  }
  op->Apply(context, box, handle);
}

void KestrixData::WaitForRelease(EditorWindow* win, Real x, Real y, Bool* moved)
{
  win->MouseDragStart(KEY_MLEFT, x, y, kDragFlags);
  Real dx = 0.0, dy = 0.0;
  BaseContainer channels;
  while (win->MouseDrag(&dx, &dy, &channels) == MOUSEDRAGRESULT_CONTINUE)
    if (dx != 0.0 || dy != 0.0)
      *moved = TRUE;
}

Bool KestrixData::MouseInput(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win,
                             const BaseContainer& msg)
{
  Real x = msg.GetReal(BFM_INPUT_X), y = msg.GetReal(BFM_INPUT_Y);
  if (msg.GetLong(BFM_INPUT_CHANNEL) != BFM_INPUT_MOUSELEFT)
    return TRUE;
  StopAllThreads();
  ToolLock hold(this);

  ButtonList buttons;
  if (LayoutEditorButtons(box, bd, gEditorIconSet, buttons))
  {
    LONG hit = PressedButton(buttons, x, y);
    if (hit >= 0)
    {
      SetToolMode(hit, data);
      Redraw();
      return TRUE;
    }
  }
  // An operation that could not be made when the mode changed is tried again; without one nothing is dragged.
  if (!operation)
    SetToolMode(mode, data);
  if (!operation)
    return TRUE;

  Bool moved = FALSE;
  ObjInfoList list;
  if (mode == KESTRIX_MODE_PIVOT)
  {
    PivotDrag(doc, data, bd, win, x, y, &moved);
  }
  else
  {
    BuildObjectList(doc, bd, &data, list, TRUE);
    RefreshToolState(doc, bd, data, &list);
    HandleList handles;
    LONG h = -1;
    if (box && operation->Handles(box, handles))
      h = FindNearestHandle(box, bd, handles, x, y, kHandleRadius);
    if (h < 0)
      WaitForRelease(win, x, y, &moved);
    else
      HandleDrag(doc, data, bd, win, msg, list, handles.data[h], x, y, &moved);
  }
  // A click that did not move picks the next object under the cursor.
  if (!moved && win->MouseDragEnd() != MOUSEDRAGRESULT_ESCAPE)
  {
    CyclePickedObject(pickList, pickIndex, doc, bd, Vector(x, y, 0.0),
                      (msg.GetLong(BFM_INPUT_QUALIFIER) & QSHIFT) != 0);
    EventAdd();
  }
  return TRUE;
}

void KestrixData::HandleDrag(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win,
                             const BaseContainer& msg, ObjInfoList& pressList, const BoxHandle& handle, Real x, Real y,
                             Bool* moved)
{
  // Every step starts from a copy of the box; without one there is no drag.
  Manipulator* saved = Retain(box->Copy());
  if (!saved)
  {
    WaitForRelease(win, x, y, moved);
    return;
  }
  GlobOperation* op = Retain(operation);
  ObjInfoList dragList;
  if (msg.GetLong(BFM_INPUT_QUALIFIER) & QCTRL)
    ShareRecords(pressList, dragList);
  else
    BuildObjectList(doc, bd, &data, dragList, TRUE);
  DragContext context;
  FillDragContext(context, doc, bd, data);
  BeginDrag(op, context, box, handle);

  doc->StartUndo();
  Bool changed = FALSE;
  for (LONG i = 0; i < dragList.GetCount(); ++i)
  {
    ObjInfo* record = dragList[i];
    if (!PrepareObjInfo(record, doc, bd, &data))
      continue;
    OpOperation* perObject = op->CreateOpOperation(context, record);
    if (!perObject)
      continue;
    record->SetOperation(perObject);
    // Moving an object rewrites its children's local matrices to keep them in place; the full step puts those
    // back too, also for children that get no step of their own.
    Bool fullStep = record->object->IsInstanceOf(Opoint) || record->object->GetDown();
    doc->AddUndo(fullStep ? UNDOTYPE_CHANGE : UNDOTYPE_CHANGE_SMALL, record->object);
    changed = TRUE;
  }
  Redraw();

  win->MouseDragStart(KEY_MLEFT, x, y, kDragFlags);
  Real dx = 0.0, dy = 0.0;
  BaseContainer channels;
  while (win->MouseDrag(&dx, &dy, &channels) == MOUSEDRAGRESULT_CONTINUE)
  {
    if (dx == 0.0 && dy == 0.0)
      continue;
    *moved = TRUE;
    ReadStepSettings(context, data, channels.GetLong(BFM_INPUT_QUALIFIER));
    x += dx;
    y += dy;
    box->AssignFrom(*saved);
    DragStep(op, context, box, handle, dx, dy);
    for (LONG i = 0; i < dragList.GetCount(); ++i)
    {
      ObjInfo* record = dragList[i];
      if (!record->operation)
        continue;
      record->operation->Apply(record, op, context);
      record->object->Message(MSG_UPDATE);
    }
    SpecialEventAdd(kDragStepEvent, 0, 0);
    RedrawDragStep();
  }
  doc->EndUndo();

  // A cancelled drag, and one that had no object to change (a model-mode Shear of parametric objects only), leave
  // the box as it was: with no object changed, no refresh would refit it.
  if (win->MouseDragEnd() == MOUSEDRAGRESULT_ESCAPE || !changed)
  {
    if (changed)
      doc->DoUndo(FALSE);
    Release(box);
    box = Retain(saved);
  }
  if (!data.GetBool(KESTRIX_REFIT_AFTER_DRAG, kRefitAfterDragReadDefault))
  {
    // The dragged box stays: the fingerprint of the changed selection is taken as already fitted.
    BuildObjectList(doc, bd, &data, pressList, TRUE);
    lastFingerprint = SelectionHash(doc, pressList);
  }
  Redraw();
  EventAdd();
  Release(saved);
  SnapCore::Free(context.snapping);
  Release(op);
}

void KestrixData::PivotDrag(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win, Real x, Real y,
                            Bool* moved)
{
  ObjInfoList list;
  BuildObjectList(doc, bd, &data, list, TRUE);
  RefreshToolState(doc, bd, data, &list);
  // Without a selection there is no pivot to place: a custom pivot set now would carry over to the next one.
  if (!box || !box->valid)
  {
    WaitForRelease(win, x, y, moved);
    return;
  }
  Manipulator* saved = Retain(box->Copy());
  if (!saved)
  {
    WaitForRelease(win, x, y, moved);
    return;
  }
  GlobOperation* op = Retain(operation);
  DragContext context;
  FillDragContext(context, doc, bd, data);
  // The drag runs in the box face plane through the current pivot that most faces the viewer, from the pressed
  // point: every step puts the pivot on that plane under the cursor, in any view. (A start off that plane, such
  // as the pressed point at the pivot's depth in an oblique view, would lose its distance from the plane.)
  // The handle sits on the anchor, so it names no direction: as a corner it takes the plane facing the viewer.
  BoxHandle handle;
  handle.kind = HANDLE_CORNER;
  handle.position = box->PivotPoint(handle);
  BeginDrag(op, context, box, handle);
  op->screen.x = x;
  op->screen.y = y;
  Redraw();

  win->MouseDragStart(KEY_MLEFT, x, y, kDragFlags);
  Real dx = 0.0, dy = 0.0;
  BaseContainer channels;
  while (win->MouseDrag(&dx, &dy, &channels) == MOUSEDRAGRESULT_CONTINUE)
  {
    if (dx == 0.0 && dy == 0.0)
      continue;
    *moved = TRUE;
    ReadStepSettings(context, data, channels.GetLong(BFM_INPUT_QUALIFIER));
    DragStep(op, context, box, handle, dx, dy);
    RedrawDragStep();
  }
  if (win->MouseDragEnd() == MOUSEDRAGRESULT_ESCAPE)
  {
    Release(box);
    box = Retain(saved);
  }
  else
  {
    SetToolMode(KESTRIX_MODE_LAST, data);
  }
  Redraw();
  Release(saved);
  SnapCore::Free(context.snapping);
  Release(op);
}
