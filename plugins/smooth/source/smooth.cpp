// The smoothing deformer object and the plug-in's entry hooks.
#include "smooth.h"

#include "randomfalloff.h"
#include "smoothcommand.h"
#include "smoothoperator.h"
#include "smoothsystem.h"

namespace
{
const LONG kDeformerNameString = 400000;
// Passed to PrepareSmoothSystem as its ring count.
const LONG kDeformerRings = 2;

// Sizes the array to count and sets every weight to 1, so multiplying by falloff values starts
// from a neutral weight.
Bool FillWeights(ContainerArray<SReal>& weights, LONG count)
{
  if (!weights.Resize(count) || !weights.IsValid())
    return FALSE;
  if (count > 0)
    weights.Fill(0, count - 1, 1.0f);
  return TRUE;
}

// The falloff that an object owns, when it answers the question for it.
HostFalloff* FalloffOf(BaseObject* obj)
{
  HostFalloff* answer = nullptr;
  if (!obj->Message(MSG_GETFALLOFF, &answer))
    return nullptr;
  return answer;
}

InExcludeData* FalloffLinks(BaseContainer* bc)
{
  return bc ? static_cast<InExcludeData*>(bc->GetCustomDataType(SMOOTH_FALLOFF_LINKS, CUSTOMDATATYPE_INEXCLUDE_LIST))
            : nullptr;
}

// Only list entries that are objects are used; anything else counts as empty.
BaseObject* LinkedObject(InExcludeData* list, BaseDocument* doc, LONG index)
{
  BaseList2D* node = list->ObjectFromIndex(doc, index);
  return node && node->IsInstanceOf(Obase) ? static_cast<BaseObject*>(node) : nullptr;
}
} // namespace

SmoothSettings ReadSmoothSettings(const BaseContainer& bc)
{
  SmoothSettings settings;
  settings.strength = bc.GetReal(SMOOTH_STRENGTH, kSmoothStrengthReadDefault);
  settings.iterations = bc.GetLong(SMOOTH_ITERATIONS, kSmoothIterationsDefault);
  settings.scheme = bc.GetLong(SMOOTH_SCHEME, kSmoothSchemeReadDefault);
  settings.keepBorder = bc.GetBool(SMOOTH_KEEPBORDER, kSmoothKeepBorderDefault);
  settings.squared = bc.GetLong(SMOOTH_SQUARED, kSmoothSquaredDefault) != 0;
  return settings;
}

// The array is left empty, so the buffer belongs to the caller afterwards.
SReal* DetachWeights(ContainerArray<SReal>& weights)
{
  SReal* buffer = weights.data;
  weights.data = nullptr;
  weights.count = 0;
  return buffer;
}

NodeData* SmoothDeformer::Alloc()
{
  return gNew SmoothDeformer;
}

// falloff_ can be null when allocation fails; every use checks it.
SmoothDeformer::SmoothDeformer() : falloff_(HostFalloff::Alloc()), lastDirtySum_(0) {}

SmoothDeformer::~SmoothDeformer()
{
  HostFalloff::Free(falloff_);
}

// Writes the initial parameters, overwriting any present, and resets the dirty sum. Init fails
// without a falloff.
Bool SmoothDeformer::Init(GeListNode* node)
{
  BaseObject* op = static_cast<BaseObject*>(node);
  BaseContainer* bc = op->GetDataInstance();
  bc->SetReal(SMOOTH_STRENGTH, kSmoothStrengthInit);
  bc->SetLong(SMOOTH_ITERATIONS, kSmoothIterationsDefault);
  bc->SetLong(SMOOTH_SCHEME, kSmoothSchemeInit);
  bc->SetBool(SMOOTH_KEEPBORDER, kSmoothKeepBorderDefault);
  bc->SetBool(SMOOTH_SQUARED, kSmoothSquaredDefault);
  lastDirtySum_ = 0;
  return falloff_ && falloff_->InitFalloff(bc, nullptr, op);
}

// Every message reaches the falloff first, with the object's container.
Bool SmoothDeformer::Message(GeListNode* node, LONG type, void* data)
{
  if (falloff_)
    falloff_->Message(type, static_cast<BaseList2D*>(node)->GetDataInstance(), data);
  return ObjectData::Message(node, type, data);
}

Bool SmoothDeformer::CopyTo(NodeData* dest, GeListNode* snode, GeListNode* dnode, COPYFLAGS flags, AliasTrans* trn)
{
  SmoothDeformer* target = static_cast<SmoothDeformer*>(dest);
  if (falloff_ && target && target->falloff_)
    falloff_->CopyTo(target->falloff_);
  return ObjectData::CopyTo(dest, snode, dnode, flags, trn);
}

// FALLOFF_MODE selects the falloff shape, infinite when the entry is absent, before its parameters
// are added to the loaded description.
Bool SmoothDeformer::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
  if (!node || !description)
    return FALSE;
  BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  if (!bc || !description->LoadDescription(node->GetType()))
    return FALSE;
  if (falloff_)
  {
    if (!falloff_->SetMode(bc->GetLong(FALLOFF_MODE, FALLOFF_SHAPE_INFINITE), bc))
      return FALSE;
    if (!falloff_->AddFalloffToDescription(description, bc))
      return FALSE;
  }
  flags |= DESCFLAGS_DESC_LOADED;
  return TRUE;
}

DRAWRESULT SmoothDeformer::Draw(BaseObject* op, DRAWPASS drawpass, BaseDraw* bd, BaseDrawHelp* bh)
{
  if (!op->GetDeformMode())
    return DRAWRESULT_OK;
  BaseContainer* bc = op->GetDataInstance();
  if (!bc)
    return DRAWRESULT_ERROR;
  if (falloff_)
  {
    falloff_->SetMg(bh->GetMg());
    falloff_->Draw(bd, bh, drawpass, bc);
  }
  return ObjectData::Draw(op, drawpass, bd, bh);
}

Bool SmoothDeformer::AddToExecution(BaseObject* op, PriorityList* list)
{
  list->Add(op, kSmoothExecutionPriority, 0);
  return TRUE;
}

// The falloff is re-initialised on each pass, so that sampling sees the current parameters.
EXECUTIONRESULT SmoothDeformer::Execute(BaseObject* op, BaseDocument* doc, BaseThread*, LONG, EXECUTIONFLAGS)
{
  BaseContainer* bc = op->GetDataInstance();
  if (!bc)
    return EXECUTIONRESULT_OUTOFMEMORY;
  if (falloff_ && !falloff_->InitFalloff(bc, doc, op))
    return EXECUTIONRESULT_OUTOFMEMORY;
  return EXECUTIONRESULT_OK;
}

// Each weight is multiplied by the falloff value at the point's global position. Without a
// restriction map, the weights are first filled with 1. A restriction weight of 0.8 with falloff
// 0.5 gives 0.4.
Bool SmoothDeformer::ApplyOwnFalloff(BaseObject* mod, BaseDocument* doc, PolygonObject* op, const Matrix& op_mg,
                                     ContainerArray<SReal>& weights)
{
  LONG pointCount = op->GetPointCount();
  if (weights.count != pointCount && !FillWeights(weights, pointCount))
    return FALSE;
  falloff_->InitFalloff(mod->GetDataInstance(), doc, mod);
  const Vector* points = op->GetPointR();
  for (LONG i = 0; i < pointCount; ++i)
  {
    Real r = 1.0;
    falloff_->Sample(op_mg * points[i], &r, TRUE, 0.0);
    weights[i] = (SReal)(weights[i] * r);
  }
  return TRUE;
}

// Each weight is multiplied by the sum of the linked falloffs' values, so two values of 0.3 and
// 0.5 give 0.8. The sum can exceed 1. An empty link list leaves the weights untouched.
Bool ApplyLinkedFalloffs(BaseObject* mod, BaseDocument* doc, PointObject* op, const Matrix& op_mg,
                         ContainerArray<SReal>& weights)
{
  InExcludeData* list = FalloffLinks(mod->GetDataInstance());
  if (!list || list->GetObjectCount() == 0)
    return TRUE;
  LONG pointCount = op->GetPointCount();
  if (weights.count != pointCount && !FillWeights(weights, pointCount))
    return FALSE;

  HostFalloff* kept[kMaxLinkedFalloffs];
  LONG keptCount = 0;
  // At most kMaxLinkedFalloffs entries are read, which bounds keptCount by the size of kept.
  LONG entries = LMin(list->GetObjectCount(), kMaxLinkedFalloffs);
  for (LONG j = 0; j < entries; ++j)
  {
    BaseObject* obj = LinkedObject(list, doc, j);
    if (!obj)
      continue;
    HostFalloff* f = FalloffOf(obj);
    BaseContainer* obc = obj->GetDataInstance();
    // Links without a falloff, or whose falloff fails to initialise, are skipped instead of
    // failing the whole pass.
    if (!f || !obc || !f->InitFalloff(obc, doc, obj))
      continue;
    f->SetMg(obj->GetMg());
    kept[keptCount++] = f;
  }

  const Vector* points = op->GetPointR();
  for (LONG i = 0; i < pointCount; ++i)
  {
    Vector q = op_mg * points[i];
    Real sum = 0.0;
    for (LONG k = 0; k < keptCount; ++k)
    {
      Real r = 0.0;
      kept[k]->Sample(q, &r, TRUE, 0.0);
      sum += r;
    }
    weights[i] = (SReal)(weights[i] * sum);
  }
  return TRUE;
}

// Only polygon objects are smoothed. Weights come from the restriction map, then the deformer's
// own falloff (unless infinite), then the linked falloffs. They stay empty when none of these
// applies.
Bool SmoothDeformer::ModifyObject(BaseObject* mod, BaseDocument* doc, BaseObject* op, const Matrix& op_mg,
                                  const Matrix&, Real, LONG, BaseThread* thread)
{
  if (!op || !op->IsInstanceOf(Opolygon))
    return TRUE;
  PolygonObject* poly = static_cast<PolygonObject*>(op);
  const SmoothSettings settings = ReadSmoothSettings(*mod->GetDataInstance());
  Real effective = SmoothingStrength(settings.strength, settings.scheme, settings.squared);

  ContainerArray<SReal> weights;
  // The restriction buffer is adopted into the weights array, to be multiplied in place.
  SReal* restriction = poly->CalcVertexMap(mod);
  if (restriction)
  {
    weights.data = restriction;
    weights.count = poly->GetPointCount();
  }
  // Weights that cannot be made leave the object as it is: smoothing without them would move the whole
  // mesh instead of the restricted region.
  if (falloff_ && falloff_->GetMode() != FALLOFF_SHAPE_INFINITE && !ApplyOwnFalloff(mod, doc, poly, op_mg, weights))
    return TRUE;
  if (!ApplyLinkedFalloffs(mod, doc, poly, op_mg, weights))
    return TRUE;

  SmoothSystem system;
  if (PrepareSmoothSystem(&system, poly, DetachWeights(weights), SchemeNeedsTriangles(settings.scheme),
                          settings.keepBorder, kDeformerRings))
    RunSmoothingIterations(&system, nullptr, effective, settings.scheme, settings.iterations, thread, settings.squared);
  // The system is released whether or not it was prepared.
  ReleaseSmoothSystem(&system);
  return TRUE;
}

// Sums the falloff's dirty count, each linked falloff object's matrix and data counts, and its
// ancestors' matrix counts. Any change to the sum marks the deformer's data dirty, so it runs
// again.
void SmoothDeformer::CheckDirty(BaseObject* op, BaseDocument* doc)
{
  BaseContainer* bc = op->GetDataInstance();
  LONG sum = 0;
  if (falloff_)
  {
    // With a falloff but no container, the stored sum is left as it is.
    if (!bc)
      return;
    sum = falloff_->GetDirty(bc);
  }
  InExcludeData* list = FalloffLinks(bc);
  LONG entries = list ? list->GetObjectCount() : 0;
  for (LONG j = 0; j < entries; ++j)
  {
    BaseObject* obj = LinkedObject(list, doc, j);
    if (!obj || !FalloffOf(obj))
      continue;
    sum += obj->GetDirty(DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA);
    for (BaseObject* up = obj->GetUp(); up; up = up->GetUp())
      sum += up->GetDirty(DIRTYFLAGS_MATRIX);
  }
  if (sum != lastDirtySum_)
  {
    op->SetDirty(DIRTYFLAGS_DATA);
    lastDirtySum_ = sum;
  }
}

LONG SmoothDeformer::GetHandleCount(BaseObject* op)
{
  BaseContainer* bc = op->GetDataInstance();
  return bc && falloff_ ? falloff_->GetHandleCount(bc) : 0;
}

void SmoothDeformer::GetHandle(BaseObject* op, LONG i, HandleInfo& info)
{
  BaseContainer* bc = op->GetDataInstance();
  if (bc && falloff_)
    falloff_->GetHandle(bc, i, info);
}

void SmoothDeformer::SetHandle(BaseObject* op, LONG i, Vector p, const HandleInfo& info)
{
  BaseContainer* bc = op->GetDataInstance();
  if (bc && falloff_)
    falloff_->SetHandle(bc, i, p, info);
}

Bool RegisterSmoothDeformer()
{
  String name = GeLoadString(kDeformerNameString);
  if (!name.Content())
    return TRUE;
  return RegisterObjectPlugin(ID_SMOOTH_DEFORMER, name, OBJECT_MODIFIER, &SmoothDeformer::Alloc,
                              String("Osmoothdeformer"), String("icon.tif"), 0);
}

Bool PluginStart()
{
  // The three registrations run in order and stop at the first failure.
  return RegisterSmoothCommand() && RegisterSmoothDeformer() && RegisterRandomFalloff();
}

void PluginEnd() {}

Bool PluginMessage(LONG id, void*)
{
  switch (id)
  {
    // Message id 0 is answered with TRUE.
    case 0: return TRUE;
    case PLUGIN_INIT_SYS_MESSAGE: return resource.Init();
    default: return FALSE;
  }
}
