// The smoothing command, its dialog and the apply action.
#include "smoothcommand.h"

#include "smooth.h"
#include "smoothoperator.h"
#include "selectionrangeiterator.h"
#include "smoothsystem.h"

namespace
{
// Resource id of the command's name; when that string loads empty, RegisterSmoothCommand registers
// nothing and still returns TRUE.
const LONG kCommandNameString = 300000;
// The dialog's iterations gadget.
const LONG kDialogIterationsMin = 1;
const LONG kDialogIterationsMax = 20;

// A setting id paired with the value written for it when the container lacks that entry.
struct SettingDefault
{
  LONG id;
  GeData value;
};

// Only ids missing from the container are written, so stored choices survive. The values are the
// Init ones (strength 100, inverse-length scheme), not the read defaults, and both flags go in as
// LONG, which is how SmoothSettings reads squared.
void WriteMissingDefaults(BaseContainer& settings)
{
  const SettingDefault defaults[] = {{SMOOTH_STRENGTH, GeData(kSmoothStrengthInit)},
                                     {SMOOTH_SCHEME, GeData(kSmoothSchemeInit)},
                                     {SMOOTH_ITERATIONS, GeData(kSmoothIterationsDefault)},
                                     {SMOOTH_KEEPBORDER, GeData((LONG)kSmoothKeepBorderDefault)},
                                     {SMOOTH_SQUARED, GeData((LONG)kSmoothSquaredDefault)}};
  for (const SettingDefault& d : defaults)
    if (settings.FindIndex(d.id) == NOTOK)
      settings.SetData(d.id, d.value);
}

// The object's first vertex map tag with the active bit, or null.
VariableTag* ActiveVertexMap(PolygonObject* object)
{
  // Tags are walked from the first, so when several vertex maps are active, the earliest in the
  // tag list wins.
  for (BaseTag* tag = object->GetFirstTag(); tag; tag = tag->GetNext())
    if (tag->GetType() == Tvertexmap && (tag->GetAllBits() & BIT_ACTIVE))
      return static_cast<VariableTag*>(tag);
  return nullptr;
}

// The command grows the fixed region by a second ring only for the squared operator, which reaches two rings.
LONG CommandRings(Bool squared)
{
  return squared ? 2 : 1;
}

// The iterator is returned already initialised on the selection; callers step it with Next while
// valid holds.
SelectionRangeIterator Walk(const BaseSelect* selection)
{
  SelectionRangeIterator it;
  it.Init(selection);
  return it;
}

// Writes value at two corners of p. The corner number is masked with 3, so side 3 with side + 1 =
// 4 gives corners d and a. Point indices outside the weights are skipped.
void SetCorners(const CPolygon& p, LONG first, LONG second, ContainerArray<SReal>& weights, SReal value)
{
  const LONG corners[4] = {p.a, p.b, p.c, p.d};
  for (LONG corner : {first, second})
  {
    LONG index = corners[corner & 3];
    if (index >= 0 && index < weights.count)
      weights[index] = value;
  }
}
} // namespace

Bool CommandPointWeights(PolygonObject* object, LONG mode, ContainerArray<SReal>& weights)
{
  LONG pointCount = object->GetPointCount();
  LONG polygonCount = object->GetPolygonCount();
  if (!weights.Resize(pointCount) || !weights.IsValid())
    return FALSE;
  const CPolygon* polygons = object->GetPolygonR();
  switch (mode)
  {
    case Mpoints:
      // Selected indices beyond the points are ignored.
      for (SelectionRangeIterator it = Walk(object->GetPointS()); it.valid; it.Next())
        if (it.current >= 0 && it.current < pointCount)
          weights[it.current] = 1.0f;
      break;
    case Medges:
      for (SelectionRangeIterator it = Walk(object->GetEdgeS()); it.valid; it.Next())
      {
        // An edge index packs polygon and side as 4 * polygon + side: edge 13 is side 1 of polygon
        // 3, whose ends are corners b and c.
        LONG polygon = it.current / 4, side = it.current % 4;
        if (it.current >= 0 && polygon < polygonCount)
          SetCorners(polygons[polygon], side, side + 1, weights, 1.0f);
      }
      break;
    case Mpolygons:
    {
      // Every point starts at 1, then each corner of every unselected polygon is zeroed. A point
      // shared with an unselected polygon therefore ends at 0, while points of no polygon keep 1.
      BaseSelect* unselected = object->GetPolygonS()->GetClone();
      if (!unselected)
        return FALSE;
      unselected->ToggleAll(0, polygonCount - 1);
      if (pointCount > 0)
        weights.Fill(0, pointCount - 1, 1.0f);
      for (SelectionRangeIterator it = Walk(unselected); it.valid; it.Next())
        if (it.current >= 0 && it.current < polygonCount)
        {
          SetCorners(polygons[it.current], 0, 1, weights, 0.0f);
          SetCorners(polygons[it.current], 2, 3, weights, 0.0f);
        }
      BaseSelect::Free(unselected);
      break;
    }
    default:
      if (pointCount > 0)
        weights.Fill(0, pointCount - 1, 1.0f);
      break;
  }
  return TRUE;
}

SmoothDialog::~SmoothDialog() {}

Bool SmoothDialog::CreateLayout()
{
  return LoadDialogResource(ID_SMOOTH_DIALOG, nullptr, 0);
}

Bool SmoothDialog::InitValues()
{
  BaseDocument* doc = GetActiveDocument();
  // The settings persist in the document's container under the command id; without a document the
  // dialog starts from an empty container filled with the defaults.
  settings_ = doc ? doc->GetDataInstance()->GetContainer(ID_SMOOTH_COMMAND) : BaseContainer();
  WriteMissingDefaults(settings_);
  SetReal(SMOOTH_STRENGTH, &settings_, SMOOTH_STRENGTH, 0.0, 1e308, 1.0, FORMAT_REAL, 0.0, 0.0, FALSE, 0);
  SetLong(SMOOTH_SCHEME, &settings_, SMOOTH_SCHEME, -2147483647, 2147483647, 1);
  // A count stored beyond the gadget's range would run as stored while the dialog shows the clamped one.
  settings_.SetLong(SMOOTH_ITERATIONS,
                    ClampValue(settings_.GetLong(SMOOTH_ITERATIONS), kDialogIterationsMin, kDialogIterationsMax));
  SetLong(SMOOTH_ITERATIONS, &settings_, SMOOTH_ITERATIONS, kDialogIterationsMin, kDialogIterationsMax, 1);
  SetLong(SMOOTH_SCHEME, &settings_, SMOOTH_SCHEME, -2147483647, 2147483647, 1);
  SetBool(SMOOTH_KEEPBORDER, &settings_, SMOOTH_KEEPBORDER);
  SetBool(SMOOTH_SQUARED, &settings_, SMOOTH_SQUARED);
  return UpdateApplyButton();
}

Bool SmoothDialog::CoreMessage(LONG id, const BaseContainer&)
{
  if (id == EVMSG_CHANGE)
    UpdateApplyButton();
  return TRUE;
}

// Apply runs with settings_ as they stand. Any other gadget reads every gadget back and stores the
// container in the document, where the next InitValues finds it.
Bool SmoothDialog::Command(LONG id, const BaseContainer&)
{
  if (id == ID_SMOOTH_APPLY)
  {
    ApplySmoothing();
    return TRUE;
  }
  GetReal(&settings_, SMOOTH_STRENGTH);
  GetLong(&settings_, SMOOTH_SCHEME);
  GetLong(&settings_, SMOOTH_ITERATIONS);
  GetLong(&settings_, SMOOTH_SCHEME);
  GetBool(&settings_, SMOOTH_KEEPBORDER);
  GetBool(&settings_, SMOOTH_SQUARED);
  BaseDocument* doc = GetActiveDocument();
  if (doc && doc->GetDataInstance())
    doc->GetDataInstance()->SetContainer(ID_SMOOTH_COMMAND, settings_);
  UpdateApplyButton();
  return TRUE;
}

Bool SmoothDialog::UpdateApplyButton()
{
  BaseDocument* doc = GetActiveDocument();
  BaseObject* op = doc ? doc->GetActiveObject() : nullptr;
  // Only the active object is checked here, while ApplySmoothing works through all selected
  // objects and skips those that are not polygon objects.
  Enable(ID_SMOOTH_APPLY, op && op->IsInstanceOf(Opolygon));
  return TRUE;
}

void SmoothDialog::ApplySmoothing()
{
  BaseDocument* doc = GetActiveDocument();
  if (!doc)
    return;
  AtomArray* selection = AtomArray::Alloc();
  if (!selection)
    return;
  doc->GetActiveObjects(*selection, GETACTIVEOBJECTFLAGS_0);
  // The settings are read with the read defaults, and the strength is scaled by scheme and squared
  // flag once for all objects.
  const SmoothSettings read = ReadSmoothSettings(settings_);
  Real effective = SmoothingStrength(read.strength, read.scheme, read.squared);

  // One undo bracket surrounds the whole loop, so a single undo reverts the smoothing of every
  // object.
  doc->StartUndo();
  for (LONG i = 0; i < selection->GetCount(); ++i)
  {
    Atom* atom = selection->GetIndex(i);
    if (!atom || !atom->IsInstanceOf(Opolygon))
      continue;
    PolygonObject* object = static_cast<PolygonObject*>(atom);
    ContainerArray<SReal> weights;
    if (!CommandPointWeights(object, doc->GetMode(), weights))
      continue;
    // An active vertex map that does not hold one value per point cannot be smoothed in place.
    VariableTag* map = ActiveVertexMap(object);
    if (map && map->GetDataCount() != object->GetPointCount())
      continue;
    // With a vertex map, its values are smoothed as one coordinate and the points stay in place;
    // without one, the points themselves move.
    SReal* values = map ? static_cast<SReal*>(map->GetDataAddressW()) : nullptr;
    SmoothSystem system;
    // The weights buffer is detached from the array and handed to the system; ReleaseSmoothSystem
    // runs after every prepare attempt, successful or not.
    if (PrepareSmoothSystem(&system, object, DetachWeights(weights), SchemeNeedsTriangles(read.scheme), read.keepBorder,
                            CommandRings(read.squared)))
    {
      // The undo record is added before the iterations change the object, and only when
      // preparation succeeded.
      doc->AddUndo(UNDOTYPE_CHANGE_NOCHILDREN, object);
      RunSmoothingIterations(&system, values, effective, read.scheme, read.iterations, nullptr, read.squared);
      object->Message(MSG_UPDATE);
    }
    ReleaseSmoothSystem(&system);
  }
  doc->EndUndo();
  EventAdd(0);
  AtomArray::Free(selection);
}

SmoothCmdData::~SmoothCmdData() {}

Bool SmoothCmdData::Execute(BaseDocument*)
{
  // Opens non-modal under the command id, which RestoreLayout also uses, so a saved layout finds
  // the same dialog.
  return dialog_.Open(DLG_TYPE_ASYNC, ID_SMOOTH_COMMAND, -1, -1, 0, 0, 0);
}

LONG SmoothCmdData::GetState(BaseDocument*)
{
  return CMD_ENABLED;
}

Bool SmoothCmdData::RestoreLayout(void* secret)
{
  return dialog_.RestoreLayout(ID_SMOOTH_COMMAND, 0, secret);
}

Bool RegisterSmoothCommand()
{
  String name = GeLoadString(kCommandNameString);
  if (!name.Content())
    return TRUE;
  return RegisterCommandPlugin(ID_SMOOTH_COMMAND, name, 0, String(), name, gNew SmoothCmdData);
}
