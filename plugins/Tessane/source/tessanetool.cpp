// The point collapse tool: hover highlighting, the drag from a start point to a target point of the same
// object, and the weld (with the UVs kept on each side of a seam) when the drag is released on the target.
#include "tessanetool.h"

#include "api_modelingkernel.h"
#include "dynamicArray.h"
#include "pointpicker.h"
#include "uvcollapse.h"

namespace
{
const LONG kDrawPressFlags = DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD | DRAWFLAGS_NO_ANIMATION;
const LONG kDrawTargetFlags = kDrawPressFlags | DRAWFLAGS_ONLY_HIGHLIGHT;
const LONG kDragPauseMilliseconds = 50;
// The tool records the object's undo step itself, before the UVs change: one snapshot holds the points, polygons
// and every tag as they were.
const LONG kCommitFlags = MODELING_COMMIT_UPDATE;
const LONG kHighlightColor = 47;
const LONG kHighlightZOffset = 4;
const LONG kSecondPassTransparency = 128;
const LONG kSavedDrawParameters[] = {DRAW_PARAMETER_LINEWIDTH, DRAW_PARAMETER_SETZ, DRAW_PARAMETER_USE_Z};

// The UV rewrite of one UVW tag, prepared before anything changes.
struct TagEdits : public HostAllocated
{
  UVWTag* tag = nullptr;
  DynamicArray<UVRecordEdit> records;
};

// The UV rewrites of every UVW tag of op, in tag order. FALSE when memory runs out.
Bool PrepareTagEdits(const PolygonObject* op, LONG start, LONG target, DynamicArray<TagEdits*>& all)
{
  for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
  {
    if (!tag->IsInstanceOf(Tuvw))
      continue;
    TagEdits* edits = gNew TagEdits;
    if (!edits)
      return FALSE;
    edits->tag = static_cast<UVWTag*>(tag);
    if (all.Append(edits) < 0)
    {
      gDelete(edits);
      return FALSE;
    }
    if (!PrepareUVCollapse(op, edits->tag, start, target, edits->records))
      return FALSE;
  }
  return TRUE;
}

void FreeTagEdits(DynamicArray<TagEdits*>& all)
{
  for (LONG i = 0; i < all.count; ++i)
    gDelete(all[i]);
  all.Free();
}

// Records the undo step of the object with its tags; FALSE when it cannot be recorded.
Bool RecordObjectUndo(BaseDocument* doc, BaseObject* op)
{
  return !doc || doc->AddUndo(UNDOTYPE_CHANGE, op);
}

void WriteTagEdits(const DynamicArray<TagEdits*>& all, Bool restore)
{
  for (LONG i = 0; i < all.count; ++i)
  {
    WriteUVEdits(all[i]->tag, all[i]->records, restore);
    all[i]->tag->Message(MSG_UPDATE);
  }
}

// The kernel's steps before the commit: read both points, weld, and with midpoint move the target halfway.
Bool GatherWeld(Modeling* kernel, BaseObject* op, LONG start, LONG target, Bool midpoint)
{
  Vector startPosition, targetPosition;
  if (!kernel || !kernel->InitObject(op, 0) || !kernel->GetPoint(op, start, &startPosition) ||
      !kernel->GetPoint(op, target, &targetPosition) || !kernel->WeldPoints(op, start, target))
    return FALSE;
  return !midpoint || kernel->SetPoint(op, target, (startPosition + targetPosition) * 0.5, 0);
}

// The mesh whose points the view shows for op: its deform cache when the view shows deformed objects and the
// cache has the same point and polygon counts, else op.
const PointObject* DisplayedMesh(BaseDraw* bd, const PolygonObject* op)
{
  const BaseObject* cache = op->GetDeformCache();
  if (!(bd->GetEditState() & DISPLAYEDITSTATE_DEFORM) || !cache || !cache->IsInstanceOf(Opolygon))
    return op;
  const PolygonObject* deformed = static_cast<const PolygonObject*>(cache);
  if (deformed->GetPointCount() != op->GetPointCount() || deformed->GetPolygonCount() != op->GetPolygonCount())
    return op;
  return deformed;
}
} // namespace

Bool CollapsePoint(BaseDocument* doc, BaseObject* op, LONG start, LONG target, Bool midpoint)
{
  DynamicArray<TagEdits*> edits;
  Modeling* kernel = nullptr;
  Bool ok = TRUE;
  if (op->IsInstanceOf(Opolygon))
    ok = PrepareTagEdits(static_cast<PolygonObject*>(op), start, target, edits);
  if (ok)
  {
    kernel = Modeling::Alloc();
    ok = GatherWeld(kernel, op, start, target, midpoint) && RecordObjectUndo(doc, op);
  }
  if (ok)
  {
    WriteTagEdits(edits, FALSE);
    ok = kernel->Commit(op, kCommitFlags);
    if (!ok)
      WriteTagEdits(edits, TRUE);
  }
  Modeling::Free(kernel);
  FreeTagEdits(edits);
  return ok;
}

TessaneToolData::~TessaneToolData()
{
  BaseLink::Free(hover_);
  gDelete(picker_);
}

Bool TessaneToolData::InitTool(BaseDocument*, BaseContainer&, BaseThread*)
{
  if (!hover_)
    hover_ = BaseLink::Alloc();
  if (!picker_)
    picker_ = gNew PointPicker;
  start_.Clear();
  target_.Clear();
  return TRUE;
}

void TessaneToolData::FreeTool(BaseDocument*, BaseContainer&)
{
  BaseLink::Free(hover_);
  gDelete(picker_);
}

void TessaneToolData::InitDefaultSettings(BaseDocument* doc, BaseContainer& data)
{
  data.SetId(ID_TESSANE_TOOL);
  data.SetBool(TOOLTESSANE_ONLYVISIBLE, kOnlyVisibleDefault);
  data.SetLong(TOOLTESSANE_RADIUS, kRadiusDefault);
  DescriptionToolData::InitDefaultSettings(doc, data);
}

LONG TessaneToolData::GetState(BaseDocument* doc)
{
  if (!doc)
    return 0;
  LONG mode = doc->GetMode();
  if (mode != Mpoints && mode != Medges && mode != Mpolygons)
    return 0;
  AtomArray* active = AtomArray::Alloc();
  if (!active)
    return 0;
  doc->GetActiveObjects(*active, GETACTIVEOBJECTFLAGS_CHILDREN);
  LONG count = active->GetCount();
  AtomArray::Free(active);
  return count > 0 ? CMD_ENABLED : 0;
}

Bool TessaneToolData::GetCursorInfo(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, Real x, Real y,
                                    BaseContainer& bc)
{
  if (bc.GetId() == BFM_CURSORINFO_REMOVE || !picker_)
    return TRUE;
  Bool rebuilt = FALSE;
  picker_->Prepare(doc, bd, data, &rebuilt);
  PointHit pick;
  picker_->Pick(nullptr, x, y, &pick);
  Bool changed = pick != start_;
  start_ = pick;
  if (hover_)
    hover_->SetLink(pick.Object());
  target_.Clear();
  if (changed || rebuilt)
    SpecialEventAdd(EVMSG_TOOLHIGHLIGHT);
  return TRUE;
}

LONG TessaneToolData::FollowDrag(EditorWindow* win, Real x, Real y, BaseContainer* channels)
{
  win->MouseDragStart(KEY_MLEFT, x, y, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
  Real dx = 0.0, dy = 0.0;
  while (win->MouseDrag(&dx, &dy, channels) == MOUSEDRAGRESULT_CONTINUE)
  {
    if (dx == 0.0 && dy == 0.0)
    {
      GeSleep(kDragPauseMilliseconds);
      continue;
    }
    x += dx;
    y += dy;
    PointHit pick;
    picker_->Pick(start_.Object(), x, y, &pick);
    if (pick.Object() != start_.Object())
      pick.Clear();
    if (pick != target_)
    {
      target_ = pick;
      DrawViews(kDrawTargetFlags);
    }
  }
  return win->MouseDragEnd();
}

Bool TessaneToolData::MouseInput(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win,
                                 const BaseContainer& msg)
{
  if (!picker_)
    return TRUE;
  Real x = msg.GetReal(BFM_INPUT_X), y = msg.GetReal(BFM_INPUT_Y);
  if (msg.GetLong(BFM_INPUT_CHANNEL) != BFM_INPUT_MOUSELEFT)
    return TRUE;
  if (!picker_->Prepare(doc, bd, data, nullptr))
    return FALSE;
  picker_->Pick(nullptr, x, y, &start_);
  // A press starts with no target: one left by an escaped drag would be welded onto by a release without a move.
  target_.Clear();
  if (!start_.IsSet())
    return TRUE;
  DrawViews(kDrawPressFlags);
  BaseContainer channels;
  LONG end = FollowDrag(win, x, y, &channels);
  if (end == MOUSEDRAGRESULT_ESCAPE || target_.Object() != start_.Object() || !target_.IsSet())
    return TRUE;
  // Released on the point it started from: there is nothing to weld.
  if (target_.Index() == start_.Index())
    return TRUE;
  Bool midpoint = (channels.GetLong(BFM_INPUT_QUALIFIER) & QCTRL) != 0;
  if (!CollapsePoint(doc, start_.Object(), start_.Index(), target_.Index(), midpoint))
    return FALSE;
  start_.Clear();
  target_.Clear();
  EventAdd();
  return TRUE;
}

void TessaneToolData::DrawHits(BaseDraw* bd, const PointObject* mesh)
{
  const Vector* points = mesh->GetPointR();
  LONG count = mesh->GetPointCount();
  Bool startValid = start_.Index() >= 0 && start_.Index() < count;
  Bool targetValid = target_.Index() >= 0 && target_.Index() < count;
  if (startValid)
    bd->DrawHandle(points[start_.Index()], DRAWHANDLE_MIDDLE, 0);
  if (targetValid)
    bd->DrawHandle(points[target_.Index()], DRAWHANDLE_MIDDLE, 0);
  if (startValid && targetValid)
    bd->DrawLine(points[start_.Index()], points[target_.Index()], 0);
}

TOOLDRAW TessaneToolData::Draw(BaseDocument* doc, BaseContainer&, BaseDraw* bd, BaseDrawHelp*, BaseThread*,
                               TOOLDRAWFLAGS flags)
{
  if (!(flags & TOOLDRAWFLAGS_HIGHLIGHT) || !picker_ || !hover_)
    return TOOLDRAW_0;
  BaseList2D* linked = hover_->GetLink(doc, Opolygon);
  if (!linked || linked != start_.Object())
    return TOOLDRAW_0;
  PolygonObject* op = static_cast<PolygonObject*>(linked);
  if (start_.Index() < 0 || start_.Index() >= op->GetPointCount())
    return TOOLDRAW_0;
  GeData saved[3];
  for (LONG i = 0; i < 3; ++i)
    saved[i] = bd->GetDrawParam(kSavedDrawParameters[i]);
  LONG savedTransparency = bd->GetTransparency();
  bd->SetPen(GetViewColor(kHighlightColor));
  bd->LineZOffset(kHighlightZOffset);
  bd->SetMatrix_Matrix(op, op->GetMg());
  const PointObject* mesh = DisplayedMesh(bd, op);
  DrawHits(bd, mesh);
  bd->SetDrawParam(DRAW_PARAMETER_USE_Z, GeData(LONG(1)));
  bd->SetTransparency(kSecondPassTransparency);
  DrawHits(bd, mesh);
  for (LONG i = 0; i < 3; ++i)
    bd->SetDrawParam(kSavedDrawParameters[i], saved[i]);
  bd->SetTransparency(savedTransparency);
  return TOOLDRAW_HIGHLIGHTS;
}

Bool RegisterTessaneTool()
{
  String name = GeLoadString(kTessaneNameString);
  if (!name.Content())
    return TRUE;
  BaseBitmap* icon = BaseBitmap::Alloc();
  if (icon && icon->Init(GeGetPluginPath() + Filename("res") + Filename("tessane.tif")) != IMAGERESULT_OK)
    BaseBitmap::Free(icon);
  return RegisterToolPlugin(ID_TESSANE_TOOL, name, kTessaneToolInfo, icon, name, gNew TessaneToolData);
}
