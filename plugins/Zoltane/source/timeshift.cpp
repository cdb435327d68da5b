// The time shift shader: the user-data scan of the render's texture tags, the clones and the shifted samples.
#include "timeshift.h"

#include "api_basematerial.h"
#include "api_description.h"

namespace
{
const LONG kReservePerEntry = 3;
const LONG kInitialReserve = 4;

// The tag's value of a user-data entry as a time, when it is a time or a real.
Bool TimeValue(const GeData& value, BaseTime& time)
{
  if (value.GetType() == DA_TIME)
  {
    time = value.GetTime();
    return TRUE;
  }
  if (value.GetType() == DA_REAL)
  {
    // A real entry is taken as seconds through BaseTime(Real); any other value type makes the
    // entry skipped.
    time = BaseTime(value.GetReal());
    return TRUE;
  }
  return FALSE;
}
} // namespace

LONG ReadUserDataTime(BaseTag* tag, UserDataScan& scan)
{
  // A texture without a tag adds nothing and is not a failure.
  if (!tag)
    return INITRENDERRESULT_OK;
  Description* description = Description::Alloc();
  if (!description)
    return INITRENDERRESULT_OUTOFMEMORY;
  LONG result = INITRENDERRESULT_OK;
  // A tag whose description cannot be had contributes nothing, and the result stays OK.
  if (tag->GetDescription(description, DESCFLAGS_DESC_0))
  {
    void* handle = description->BrowseInit();
    const BaseContainer* bc = nullptr;
    DescID id, group;
    while (description->GetNext(handle, &bc, id, group))
    {
      // Only user-data entries pass: depth of at least two with ID_USERDATA at the first level and
      // a description container.
      if (id.GetDepth() < 2 || id[0].id != ID_USERDATA || !bc)
        continue;
      GeData value;
      BaseTime time;
      // The name must equal the scan's name exactly, so several matching entries on one tag each
      // append their own {tag, time}.
      if (bc->GetString(DESC_NAME) != scan.name || !tag->GetParameter(id, value) || !TimeValue(value, time))
        continue;
      // A negative Append result stops the browse, but the break still reaches BrowseFree and
      // Description::Free.
      if (scan.found.Append(TaggedTime{tag, time}) < 0)
      {
        result = INITRENDERRESULT_OUTOFMEMORY;
        break;
      }
    }
    description->BrowseFree(handle);
  }
  Description::Free(description);
  return result;
}

BaseTime ShiftedTime(const BaseTime& time, const BaseTime& shift)
{
  // A zero denominator leaves the time unchanged, which agrees with shiftSeconds being 0 in that
  // case.
  if (shift.GetDenominator() == 0.0)
    return time;
  // a/b - c/d = (ad - cb)/(bd); for a render time of 3/1 and a shift of 1/2 this gives (3*2 -
  // 1*1)/(1*2) = 5/2, which is 2.5 s.
  return BaseTime(time.GetNumerator() * shift.GetDenominator() - time.GetDenominator() * shift.GetNumerator(),
                  time.GetDenominator() * shift.GetDenominator());
}

NodeData* ThingsData::Alloc()
{
  return gNew ThingsData;
}

ThingsData::ThingsData() : shifts_(kInitialReserve) {}

ThingsData::~ThingsData()
{
  clones_.Free();
  shifts_.Destroy();
}

Bool ThingsData::Init(GeListNode*)
{
  // With no input, Output returns a zero vector until InitRender finds the link.
  input_ = nullptr;
  return TRUE;
}

Bool ThingsData::Message(GeListNode* node, LONG type, void* data)
{
  HandleInitialChannel(node, TIMESHIFT_INPUT, type, data);
  return TRUE;
}

LONG ThingsData::GetRenderInfo(BaseShader*)
{
  return SHADERINFO_BUMP_SUPPORT | SHADERINFO_ALPHA_SUPPORT;
}

const ShiftCloneEntry* ThingsData::EntryOf(BaseTag* tag)
{
  ProbingHashMap<BaseTag*, ShiftCloneEntry>::Entry* entry = shifts_.Find(tag);
  return entry ? &entry->value : nullptr;
}

INITRENDERRESULT ThingsData::StartClone(BaseShader* sh, ShiftCloneEntry& entry, const InitRenderStruct& irs)
{
  // On failure this clone is not in clones_, so it is freed here; on success FreeRender frees it.
  BaseShader* clone = static_cast<BaseShader*>(input_->GetClone(COPYFLAGS_0, nullptr));
  if (!clone)
    return INITRENDERRESULT_OUTOFMEMORY;
  // Among this shader's own shaders the clone belongs to the render's document, so the links of the clone's
  // tree (to its own copied sub-shaders) resolve there; freeing the clone takes it out again.
  sh->InsertShader(clone);
  InitRenderStruct shifted = irs;
  shifted.time = ShiftedTime(irs.time, entry.shift);
  INITRENDERRESULT result = clone->InitRender(shifted);
  // A clone goes into clones_ only after its InitRender succeeded, so FreeRender calls FreeRender
  // only on started clones.
  if (result == INITRENDERRESULT_OK && clones_.Append(clone) < 0)
    result = INITRENDERRESULT_OUTOFMEMORY;
  if (result != INITRENDERRESULT_OK)
  {
    // Its InitRender ran, so its FreeRender follows before it goes.
    clone->FreeRender();
    BaseShader::Free(clone);
    return result;
  }
  // entry.clone stays null on failure, so Output would fall back to the unshifted input for that
  // tag.
  entry.clone = clone;
  return INITRENDERRESULT_OK;
}

INITRENDERRESULT ThingsData::BuildShiftClones(BaseShader* sh, const InitRenderStruct& irs)
{
  VolumeData* vd = irs.vd;
  if (!vd)
    return INITRENDERRESULT_OK;
  UserDataScan scan;
  scan.name = sh->GetDataInstance()->GetString(TIMESHIFT_USERDATA_NAME, String(kTimeShiftNameDefault));
  for (LONG i = 0; i < vd->GetObjCount(); ++i)
  {
    const RayObject* op = vd->GetObj(i);
    // The tex array of a render object may be null; a null entry inside it is skipped on the next
    // line.
    for (LONG j = 0; op->tex && j < op->texcnt; ++j)
    {
      LONG result = op->tex[j] ? ReadUserDataTime(op->tex[j]->tag, scan) : INITRENDERRESULT_OK;
      if (result != INITRENDERRESULT_OK)
        return result;
    }
  }
  // The reservation is made once before any insertion, three slots per found entry; two entries
  // found give 6.
  if (scan.found.count > 0 && !shifts_.Reserve(kReservePerEntry * scan.found.count))
    return INITRENDERRESULT_OUTOFMEMORY;
  for (LONG i = 0; i < scan.found.count; ++i)
  {
    const TaggedTime& found = scan.found[i];
    ProbingHashMap<BaseTag*, ShiftCloneEntry>::Entry* entry = shifts_.FindOrInsert(found.tag);
    if (!entry)
      return INITRENDERRESULT_OUTOFMEMORY;
    // A tag found twice keeps one entry with the later values; its earlier clone stays in the clone array.
    ShiftCloneEntry& shift = entry->value;
    shift.shift = found.time;
    // Seconds are cached for Output, which runs per sample; a zero denominator gives 0, so that
    // tag samples its clone at the render time.
    shift.shiftSeconds = found.time.GetDenominator() != 0.0 ? found.time.Get() : 0.0;
    shift.clone = nullptr;
    INITRENDERRESULT result = StartClone(sh, shift, irs);
    if (result != INITRENDERRESULT_OK)
      return result;
  }
  return INITRENDERRESULT_OK;
}

INITRENDERRESULT ThingsData::InitRender(BaseShader* sh, const InitRenderStruct& irs)
{
  const BaseContainer* bc = sh->GetDataInstance();
  if (!bc)
    return INITRENDERRESULT_UNKNOWNERROR;
  input_ = static_cast<BaseShader*>(bc->GetLink(TIMESHIFT_INPUT, irs.doc, Xbase));
  // inputStarted_ stays FALSE until the clones are built, so a failed build never leads FreeRender
  // to free an input whose InitRender did not run.
  inputStarted_ = FALSE;
  if (!input_)
    return INITRENDERRESULT_OK;
  INITRENDERRESULT result = BuildShiftClones(sh, irs);
  if (result != INITRENDERRESULT_OK)
    return result;
  inputStarted_ = TRUE;
  // The input itself starts at the unshifted time and serves every tag without a clone.
  return input_->InitRender(irs);
}

void ThingsData::FreeRender(BaseShader*)
{
  if (input_ && inputStarted_)
    input_->FreeRender();
  input_ = nullptr;
  inputStarted_ = FALSE;
  // The map is emptied before the clones are freed, so no entry keeps a pointer to a freed clone.
  shifts_.Clear();
  for (LONG i = 0; i < clones_.count; ++i)
  {
    clones_[i]->FreeRender();
    BaseShader::Free(clones_[i]);
  }
  clones_.Free();
}

Vector ThingsData::Output(BaseShader*, ChannelData* cd)
{
  if (!input_)
    return Vector();
  BaseShader* shader = input_;
  Real shift = 0.0;
  VolumeData* vd = cd->vd;
  // Without volume data, texture or tag, or for a tag without a clone, the input is sampled with
  // no shift.
  if (vd && vd->tex && vd->tex->tag)
  {
    ProbingHashMap<BaseTag*, ShiftCloneEntry>::Entry* entry = shifts_.Find(vd->tex->tag);
    if (entry && entry->value.clone)
    {
      shader = entry->value.clone;
      shift = entry->value.shiftSeconds;
    }
  }
  const Real t = cd->t;
  // Both cd->t and vd->time are lowered by the shift and restored after sampling; with t = 2 and a
  // shift of 0.5 the clone sees 1.5.
  cd->t = t - shift;
  Real volumeTime = 0.0;
  if (vd)
  {
    volumeTime = vd->time;
    vd->time = volumeTime - shift;
  }
  Vector result = shader->Sample(cd);
  cd->t = t;
  if (vd)
    vd->time = volumeTime;
  return result;
}
