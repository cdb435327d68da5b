// The UV mapping generator as a scene node: parameters, old-scene conversion, messages, description, the ratio
// text, proportional sizes, handles, drawing and the plug-in's entry hooks.
#include "mapperlinks.h"
#include "morvane.h"
#include "recttransform.h"

namespace
{
const LONG kGeneratorNameString = 1000;
const LONG kTagNameString = 2000;
// Nine handles, indexed as in HandleDirection: 0 to 3 sit on the edge midpoints, 4 at the centre
// and 5 to 8 on the corners.
const LONG kHandleCount = 9;
// The override tag is visible and an expression.
const LONG kTagInfoFlags = 5;
// Scenes from before the current parameter IDs were written at level 0.
const LONG kGeneratorDiskLevel = 1;
const LONG kTagDiskLevel = 0;
// The ratio is shown in exponent form outside this range.
const Real kRatioPlainMin = 0.001;
const Real kRatioPlainMax = 1000.0;
const LONG kRatioDecimals = 4;
// View colours of the host that the generator draws with.
const LONG kViewColorObject = 3;
const LONG kViewColorHandlePass = 11;
const LONG kViewColorHandle = 12;
const LONG kViewColorHandleHighlight = 47;
// Depth bias of the object pass (over everything) and of the frame.
const LONG kLineZOffsetTop = 0x7FFFFFFF;
const LONG kLineZOffsetFrame = 2;

// IDs and values written by scenes at level 0, with the defaults read for them.
enum
{
  OLD_SIZE = 2000,
  OLD_LOCAL_HEIGHT = 4000,
  OLD_DRAW_MODE = 4096,
  OLD_SELECTION_NAME = 6000,
  OLD_PLACEMENT = 7000,
  OLD_PLACEMENT_RIGID = 7001,
  OLD_PLACEMENT_DEFAULT = 7002,
  OLD_HEIGHT = 8000,
  OLD_INCLUDE_CHILDREN = 11000,
  OLD_DRAW_MODE_DEFAULT = 4099,
};
// Read in place of absent old values: a scene without OLD_SIZE gets a 200 by 200 rectangle, and
// one without OLD_HEIGHT gets a height scale of 1 that is not negated.
const Real kOldSizeDefault = 200.0;
const Real kOldHeightDefault = 1.0;
// Old draw modes that drew the mesh, and those that dropped the inputs.
const std::initializer_list<LONG> kOldModesDrawingTheMesh = {4098, 4099, 4102, 4103};
const std::initializer_list<LONG> kOldModesDroppingInputs = {4097, 4099, 4103};

// Null-tolerant: a null node yields a null container, which each caller below checks before use.
BaseContainer* DataOf(GeListNode* node)
{
  return node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
}

Bool IsOneOf(LONG value, std::initializer_list<LONG> set)
{
  for (LONG v : set)
    if (v == value)
      return TRUE;
  return FALSE;
}

// Clears the layout box and both area sums, as FreeMapperLinks does after freeing the list.
void ResetTotals(AGenerator* gen)
{
  gen->uvBox = Box2D();
  gen->totalUVArea = 0.0;
  gen->total3DArea = 0.0;
}
} // namespace

NodeData* AGenerator::Alloc()
{
  return gNew AGenerator;
}

// The fingerprints start at all ones and forcedRebuild at 1, so the first ComputeInputChecksum
// reports a change and builds the mapper links whatever the inputs hash to.
AGenerator::AGenerator()
  : mappers(nullptr), lastInputFingerprint(0xFFFFFFFFu), lastChildFingerprint(0xFFFFFFFFu), forcedRebuild(1),
    lastDataDirty(0), totalUVArea(0.0), total3DArea(0.0), transformScale(1.0), areaRatio(0.0)
{
}

Bool AGenerator::Init(GeListNode* node)
{
  BaseContainer* bc = DataOf(node);
  if (!bc)
    return FALSE;
  bc->SetBool(AGEN_FIRSTCHILD_IS_TARGET, TRUE);
  bc->SetBool(AGEN_SECOND_CHILD_IS_TWIN, FALSE);
  bc->SetLink(AGEN_TARGET_LINK, nullptr);
  bc->SetLink(AGEN_TWIN_LINK, nullptr);
  bc->SetString(AGEN_SELECTION_NAME, String());
  bc->SetBool(AGEN_DRAW_MESH, TRUE);
  bc->SetVector(AGEN_DRAW_COLOR, GetViewColor(kViewColorObject));
  bc->SetBool(AGEN_KEEP_INPUTS, FALSE);
  bc->SetReal(AGEN_WIDTH, kRectSizeInit);
  bc->SetReal(AGEN_HEIGHT, kRectSizeInit);
  bc->SetBool(AGEN_KEEP_PROPORTION, TRUE);
  bc->SetReal(AGEN_CENTER_X, 0.0);
  bc->SetReal(AGEN_CENTER_Y, 0.0);
  bc->SetLong(AGEN_FIT, AGEN_FIT_NONE);
  bc->SetBool(AGEN_TILE, FALSE);
  bc->SetBool(AGEN_MIRROR, FALSE);
  bc->SetBool(AGEN_FLIP_X, FALSE);
  bc->SetBool(AGEN_FLIP_Y, FALSE);
  bc->SetLong(AGEN_ORIENTATION, kOrientationInit);
  bc->SetVector(AGEN_DIRECTION, kDirectionInit);
  bc->SetBool(AGEN_LOCAL_HEIGHT, FALSE);
  bc->SetBool(AGEN_NEGATE_HEIGHT, TRUE);
  bc->SetReal(AGEN_HEIGHT_SCALE, kHeightScaleInit);
  bc->SetLong(AGEN_PLACEMENT, AGEN_PLACEMENT_DEFORM);
  bc->SetBool(AGEN_INCLUDE_CHILDREN, TRUE);
  return TRUE;
}

// Releases the mapper link records and their arrays; the totals are cleared so nothing describes
// links that are gone.
void AGenerator::Free(GeListNode*)
{
  FreeMapperLinks(this);
  ResetTotals(this);
}

// Maps the IDs of scenes written at level 0 onto the current ones. A signed old height splits into
// magnitude and sign: -2.5 becomes a height scale of 2.5 with AGEN_NEGATE_HEIGHT set. Every old
// placement other than OLD_PLACEMENT_RIGID, the default included, becomes deforming placement, and
// after conversion inputs come from the first child.
void ConvertOldGeneratorSettings(BaseContainer* bc)
{
  Real size = bc->GetReal(OLD_SIZE, kOldSizeDefault);
  bc->SetReal(AGEN_WIDTH, size);
  bc->SetReal(AGEN_HEIGHT, size);
  bc->SetBool(AGEN_LOCAL_HEIGHT, bc->GetBool(OLD_LOCAL_HEIGHT, FALSE));
  Real height = bc->GetReal(OLD_HEIGHT, kOldHeightDefault);
  bc->SetReal(AGEN_HEIGHT_SCALE, Abs(height));
  bc->SetBool(AGEN_NEGATE_HEIGHT, height < 0.0);
  LONG drawMode = bc->GetLong(OLD_DRAW_MODE, OLD_DRAW_MODE_DEFAULT);
  bc->SetBool(AGEN_DRAW_MESH, IsOneOf(drawMode, kOldModesDrawingTheMesh));
  bc->SetBool(AGEN_KEEP_INPUTS, !IsOneOf(drawMode, kOldModesDroppingInputs));
  bc->SetString(AGEN_SELECTION_NAME, bc->GetString(OLD_SELECTION_NAME));
  bc->SetLong(AGEN_PLACEMENT, bc->GetLong(OLD_PLACEMENT, OLD_PLACEMENT_DEFAULT) == OLD_PLACEMENT_RIGID
                                ? AGEN_PLACEMENT_RIGID
                                : AGEN_PLACEMENT_DEFORM);
  bc->SetBool(AGEN_INCLUDE_CHILDREN, bc->GetBool(OLD_INCLUDE_CHILDREN, TRUE));
  bc->SetBool(AGEN_FIRSTCHILD_IS_TARGET, TRUE);
  bc->SetBool(AGEN_SECOND_CHILD_IS_TWIN, FALSE);
}

Bool AGenerator::Read(GeListNode* node, HyperFile* hf, LONG level)
{
  BaseContainer* bc = DataOf(node);
  // Only level 0 needs converting; newer scenes already hold current IDs and go straight to the
  // base reader.
  if (level == 0 && bc)
    ConvertOldGeneratorSettings(bc);
  return ObjectData::Read(node, hf, level);
}

Bool AGenerator::Message(GeListNode* node, LONG type, void* data)
{
  BaseContainer* bc = DataOf(node);
  switch (type)
  {
    // An object created from the menu starts with its deform mode on, the state in which
    // AddToExecution leaves it out of the priority list.
    case MSG_MENUPREPARE: static_cast<BaseObject*>(node)->SetDeformMode(TRUE); break;
    case MSG_DESCRIPTION_CHECKDRAGANDDROP:
    {
      DescriptionCheckDragAndDrop* dd = static_cast<DescriptionCheckDragAndDrop*>(data);
      if (!dd)
        break;
      LONG id = dd->id[0].id;
      // Only the target and twin link fields accept a drop, and only of objects; any other drop is
      // refused.
      dd->result = (id == AGEN_TARGET_LINK || id == AGEN_TWIN_LINK) && dd->element &&
                   static_cast<BaseList2D*>(dd->element)->IsInstanceOf(Obase);
      break;
    }
    case MSG_DESCRIPTION_VALIDATE:
      if (!bc)
        break;
      // Sizes entered below kMinRectSize are raised to it on each side, and a negative height
      // scale is clamped to 0.
      if (bc->GetReal(AGEN_WIDTH, kHandleSizeReadDefault) < kMinRectSize)
        bc->SetReal(AGEN_WIDTH, kMinRectSize);
      if (bc->GetReal(AGEN_HEIGHT, kHandleSizeReadDefault) < kMinRectSize)
        bc->SetReal(AGEN_HEIGHT, kMinRectSize);
      if (bc->GetReal(AGEN_HEIGHT_SCALE, kHeightScaleValidateDefault) < 0.0)
        bc->SetReal(AGEN_HEIGHT_SCALE, 0.0);
      break;
    default: break;
  }
  return TRUE;
}

Bool AGenerator::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
  BaseContainer* bc = DataOf(node);
  if (!bc || !description || !description->LoadDescription(ID_AGENERATOR))
    return FALSE;
  BaseContainer* group = description->GetParameterI(DescID(AGEN_RECT_GROUP), nullptr);
  // The rectangle settings are hidden whenever HasFlatTwin reports a flat twin; DrawHandles skips
  // its handles under the same test, so the panel and the view agree.
  if (group)
    group->SetBool(DESC_HIDE, HasFlatTwin(bc, node->GetDocument()));
  flags |= DESCFLAGS_DESC_LOADED;
  return ObjectData::GetDDescription(node, description, flags);
}

String AreaRatioText(Real ratio)
{
  // A ratio of exactly 0 is what RebuildMapperLinks stores when either area total is zero, so it
  // shows as a placeholder instead of a number.
  if (ratio == 0.0)
    return String("--");
  // E.g. 12.5 shows in plain form with kRatioDecimals places, while 0.0005 or 2500 switch to
  // exponent form.
  Bool exponent = ratio < kRatioPlainMin || ratio > kRatioPlainMax;
  return FloatToString(ratio, -1, kRatioDecimals, exponent, '0');
}

Bool AGenerator::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
  // The ratio text is not stored in the container; it is produced from areaRatio on each read, so
  // it follows the last rebuild without any write.
  if (id[0].id == AGEN_RATIO_TEXT)
  {
    t_data = GeData(AreaRatioText(areaRatio));
    flags |= DESCFLAGS_GET_PARAM_GET;
  }
  return ObjectData::GetDParameter(node, id, t_data, flags);
}

Bool AGenerator::GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                              const BaseContainer* itemdesc)
{
  BaseContainer* bc = DataOf(node);
  if (bc)
  {
    switch (id[0].id)
    {
      case AGEN_TARGET_LINK:
      // Link fields only matter when inputs are linked instead of taken from the children, and the
      // twin-child switch only when they are taken from the children (see FindMappingInputs).
      case AGEN_TWIN_LINK: return !bc->GetBool(AGEN_FIRSTCHILD_IS_TARGET);
      case AGEN_SECOND_CHILD_IS_TWIN: return bc->GetBool(AGEN_FIRSTCHILD_IS_TARGET);
      // Direction is only editable once the orientation differs from kOrientationInit.
      case AGEN_DIRECTION: return bc->GetLong(AGEN_ORIENTATION) != kOrientationInit;
      default: break;
    }
  }
  return ObjectData::GetDEnabling(node, id, t_data, flags, itemdesc);
}

// Sets the edited side and, when proportions are kept, scales the other by the same factor. E.g.
// width 200, height 100, new width 300: height becomes 300 * 100 / 200 = 150. If the old edited
// side was 0 the ratio is unknown and the other side takes the new value too.
void SetProportionalSize(const GeData& data, BaseContainer* bc, LONG editedId, LONG otherId)
{
  Real value = data.GetReal();
  if (bc->GetBool(AGEN_KEEP_PROPORTION))
  {
    Real oldEdited = bc->GetReal(editedId, kProportionalSizeReadDefault);
    Real oldOther = bc->GetReal(otherId, kProportionalSizeReadDefault);
    bc->SetReal(otherId, oldEdited == 0.0 ? value : value * oldOther / oldEdited);
  }
  bc->SetReal(editedId, value);
}

Bool AGenerator::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
  BaseContainer* bc = DataOf(node);
  switch (id[0].id)
  {
    case AGEN_WIDTH:
      if (bc)
      {
        // Marks the parameter as handled here, since the proportional update writes both sides
        // itself.
        flags |= DESCFLAGS_SET_PARAM_SET;
        SetProportionalSize(t_data, bc, AGEN_WIDTH, AGEN_HEIGHT);
      }
      break;
    case AGEN_HEIGHT:
      if (bc)
      {
        flags |= DESCFLAGS_SET_PARAM_SET;
        SetProportionalSize(t_data, bc, AGEN_HEIGHT, AGEN_WIDTH);
      }
      break;
    // The selection name is read only when links are set up, and the input fingerprint hashes the
    // inputs and the generator's matrix but not its data, so a rename has to force the rebuild
    // explicitly.
    case AGEN_SELECTION_NAME: forcedRebuild = 1; break;
    default: break;
  }
  return ObjectData::SetDParameter(node, id, t_data, flags);
}

// Unit offsets from the centre for each handle in the rectangle's plane; out-of-range indices get
// the zero vector, the same as centre handle 4.
Vector HandleDirection(LONG i)
{
  static const Vector kDirections[kHandleCount] = {
    Vector(-1, 0, 0),  Vector(0, 1, 0),  Vector(1, 0, 0), Vector(0, -1, 0), Vector(0, 0, 0),
    Vector(-1, -1, 0), Vector(1, -1, 0), Vector(1, 1, 0), Vector(-1, 1, 0),
  };
  return i >= 0 && i < kHandleCount ? kDirections[i] : Vector();
}

LONG AGenerator::GetHandleCount(BaseObject*)
{
  return kHandleCount;
}

void AGenerator::GetHandle(BaseObject* op, LONG i, HandleInfo& info)
{
  BaseContainer* bc = op->GetDataInstance();
  if (!bc)
    return;
  Real w = bc->GetReal(AGEN_WIDTH, kHandleSizeReadDefault);
  Real h = bc->GetReal(AGEN_HEIGHT, kHandleSizeReadDefault);
  Real ox = bc->GetReal(AGEN_CENTER_X), oy = bc->GetReal(AGEN_CENTER_Y);
  Vector dir = HandleDirection(i);
  // The handle sits half a size along its direction from the centre, and info.center is the
  // opposite edge or corner, which SetHandle keeps fixed. E.g. centre (0,0), width 200, handle 2:
  // position (100,0), center (-100,0).
  info.position = Vector(ox + w * 0.5 * dir.x, oy + h * 0.5 * dir.y, 0.0);
  info.center = Vector(ox - w * 0.5 * dir.x, oy - h * 0.5 * dir.y, 0.0);
  // Edge handles move along their own axis; the centre and corner handles move freely in the plane
  // whose normal is Z.
  if (i < 4)
    info.direction = Vector(dir.x, dir.y, 0.0);
  else
  {
    info.direction = Vector(0.0, 0.0, 1.0);
    info.type = HANDLECONSTRAINTTYPE_PLANAR;
  }
}

void AGenerator::SetHandle(BaseObject* op, LONG i, Vector p, const HandleInfo& info)
{
  BaseContainer* bc = op->GetDataInstance();
  if (!bc)
    return;
  // The centre handle only moves the rectangle, without resizing it.
  if (i == 4)
  {
    bc->SetReal(AGEN_CENTER_X, p.x);
    bc->SetReal(AGEN_CENTER_Y, p.y);
    return;
  }
  Vector dir = HandleDirection(i);
  const Vector& c = info.center;
  Real W = bc->GetReal(AGEN_WIDTH, kHandleSizeReadDefault);
  Real H = bc->GetReal(AGEN_HEIGHT, kHandleSizeReadDefault);
  // The new size on each axis is the distance from the fixed opposite side along the handle
  // direction, never below kMinRectSize; on an axis where the direction is 0 this is just the
  // minimum and is only written when proportions are kept.
  Real a = FMax(kMinRectSize, (p.x - c.x) * dir.x);
  Real b = FMax(kMinRectSize, (p.y - c.y) * dir.y);
  Bool keep = bc->GetBool(AGEN_KEEP_PROPORTION);
  // With proportions kept, an edge handle derives the other side from the old aspect ratio, and a
  // corner follows the larger dragged side. E.g. W 200, H 100, corner dragged to a 300, b 120: b
  // becomes 100 / 200 * 300 = 150.
  if (keep)
  {
    if (dir.x == 0.0)
    {
      if (H > 0.0)
        a = W / H * b;
    }
    else if (dir.y == 0.0)
    {
      if (W > 0.0)
        b = H / W * a;
    }
    else if (W > 0.0 && H > 0.0)
    {
      if (a > b)
        b = H / W * a;
      else
        a = W / H * b;
    }
  }
  if (dir.x != 0.0 || keep)
    bc->SetReal(AGEN_WIDTH, a);
  if (dir.y != 0.0 || keep)
    bc->SetReal(AGEN_HEIGHT, b);
  // The centre moves to half the new size from the fixed side, so that side stays put; on an axis
  // with direction 0 the centre keeps the fixed point's coordinate, which GetHandle sets to the
  // current centre.
  bc->SetReal(AGEN_CENTER_X, c.x + a * 0.5 * dir.x);
  bc->SetReal(AGEN_CENTER_Y, c.y + b * 0.5 * dir.y);
}

DRAWRESULT AGenerator::Draw(BaseObject* op, DRAWPASS drawpass, BaseDraw* bd, BaseDrawHelp* bh)
{
  BaseContainer* bc = op->GetDataInstance();
  if (!bc || !bd || !bh)
    return DRAWRESULT_OK;
  if (drawpass == DRAWPASS_OBJECT)
  {
    // With mesh drawing off, the object pass draws nothing and the frame appears only in the
    // handles pass.
    if (!bc->GetBool(AGEN_DRAW_MESH))
      return DRAWRESULT_OK;
    bd->SetPen(bc->GetVector(AGEN_DRAW_COLOR));
    // Pen and bias are set before DrawFrame, which then sets its own frame bias; DrawUVMesh draws
    // after it.
    bd->SetLineZOffset(kLineZOffsetTop);
    DrawFrame(op, bd, bh);
    DrawUVMesh(op, bd, bh);
  }
  else if (drawpass == DRAWPASS_HANDLES)
  {
    bd->SetPen(GetViewColor(kViewColorHandlePass));
    DrawFrame(op, bd, bh);
    DrawHandles(op, bd, bh);
  }
  return DRAWRESULT_OK;
}

void AGenerator::DrawFrame(BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh)
{
  BaseContainer* bc = op->GetDataInstance();
  bd->SetMatrix_Matrix(op, bh->GetMg());
  bd->SetLineZOffset(kLineZOffsetFrame);
  // displayRect is drawn from its midpoint and half extents, in the generator's own space.
  Real mx = (displayRect.minX + displayRect.maxX) * 0.5, my = (displayRect.minY + displayRect.maxY) * 0.5;
  Real hx = (displayRect.maxX - displayRect.minX) * 0.5, hy = (displayRect.maxY - displayRect.minY) * 0.5;
  // When tiling, each edge line extends one extra half extent past both corners: a rectangle from
  // 0 to 100 in X gets horizontal lines from -50 to 150.
  Real t = bc && bc->GetBool(AGEN_TILE) ? 2.0 : 1.0;
  bd->DrawLine(Vector(mx - t * hx, my - hy, 0.0), Vector(mx + t * hx, my - hy, 0.0));
  bd->DrawLine(Vector(mx - t * hx, my + hy, 0.0), Vector(mx + t * hx, my + hy, 0.0));
  bd->DrawLine(Vector(mx - hx, my - t * hy, 0.0), Vector(mx - hx, my + t * hy, 0.0));
  bd->DrawLine(Vector(mx + hx, my - t * hy, 0.0), Vector(mx + hx, my + t * hy, 0.0));
}

void AGenerator::DrawUVMesh(BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh)
{
  if (!mappers)
    return;
  // Builds the rectangle transform's 2D affine map as a 3D matrix: a UV point (u, v) lands at (c*u
  // + e*v + gx, d*u + f*v + gy), with Z passed through.
  Matrix uvToRect;
  uvToRect.v1 = Vector(transform.c, transform.d, 0.0);
  uvToRect.v2 = Vector(transform.e, transform.f, 0.0);
  uvToRect.v3 = Vector(0.0, 0.0, 1.0);
  uvToRect.off = Vector(transform.gx, transform.gy, 0.0);
  bd->SetMatrix_Matrix(op, bh->GetMg() * uvToRect);
  for (MapperLink* link = mappers; link; link = link->next)
  {
    // A link that no longer resolves is still drawn from the UV corners cached at setup; only a
    // debug message is written.
    if (!ResolveMapperLink(link, bh->GetDocument()))
      GeDebugOut("Morvane: Warning cached links don't point to a valid object during drawing");
    DrawMapperLinkUVs(link, bd);
  }
}

void AGenerator::DrawHandles(BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh)
{
  BaseContainer* bc = op->GetDataInstance();
  // Handles are hidden under the same flat-twin test that hides the rectangle group in
  // GetDDescription.
  if (!bc || HasFlatTwin(bc, bh->GetDocument()))
    return;
  bd->SetMatrix_Matrix(op, bh->GetMg());
  // Index of the handle under the cursor; the handle with this index gets the highlight colour.
  LONG highlighted = bd->GetHighlightHandle(op);
  for (LONG i = 0; i < kHandleCount; ++i)
  {
    HandleInfo info;
    GetHandle(op, i, info);
    bd->SetPen(GetViewColor(i == highlighted ? kViewColorHandleHighlight : kViewColorHandle));
    bd->DrawHandle(info.position, DRAWHANDLE_BIG);
  }
}

Bool AGenerator::AddToExecution(BaseObject* op, PriorityList* list)
{
  // While the deform mode is on, the generator is not scheduled; only in the other state does
  // Execute run at kGeneratorExecutionPriority.
  if (op->GetDeformMode())
    return FALSE;
  list->Add(op, kGeneratorExecutionPriority, 0);
  return TRUE;
}

EXECUTIONRESULT AGenerator::Execute(BaseObject* op, BaseDocument* doc, BaseThread* bt, LONG priority,
                                    EXECUTIONFLAGS flags)
{
  // In the scheduled state the mapper links are refreshed here, so the UV mesh and ratio stay
  // current for drawing.
  if (op->GetDeformMode())
    return ObjectData::Execute(op, doc, bt, priority, flags);
  RefreshDisabledGenerator(this, op, doc);
  return EXECUTIONRESULT_OK;
}

Bool RegisterAGenerator()
{
  // Without its name string the generator is not registered, yet TRUE is returned so PluginStart
  // still goes on to register the tag.
  String name = GeLoadString(kGeneratorNameString);
  if (!name.Content())
    return TRUE;
  return RegisterObjectPlugin(ID_AGENERATOR, name, OBJECT_GENERATOR | OBJECT_INPUT, &AGenerator::Alloc,
                              String("Oagenerator"), String("icon.tif"), kGeneratorDiskLevel);
}

Bool RegisterTuvmapData()
{
  // The tag's registration is not guarded by its name string the way the generator's is.
  return RegisterTagPlugin(ID_TUVMAPTAG, GeLoadString(kTagNameString), kTagInfoFlags, &TuvmapData::Alloc,
                           String("Tmorvane"), String("icon.tif"), kTagDiskLevel);
}

Bool PluginStart()
{
  // Registration stops at the first failure: if the generator fails, the tag is not attempted.
  if (RegisterAGenerator() && RegisterTuvmapData())
    return TRUE;
  GePrint(String("failed to register Morvane"));
  return FALSE;
}

void PluginEnd() {}

Bool PluginMessage(LONG id, void*)
{
  switch (id)
  {
    case 0: return TRUE;
    // Loads the plug-in's resources when the system init message arrives; their result becomes the
    // message's result.
    case PLUGIN_INIT_SYS_MESSAGE: return resource.Init();
    default: return FALSE;
  }
}
