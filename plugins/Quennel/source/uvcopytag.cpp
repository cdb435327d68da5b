// The UV copy tag as a host node: registration, links, computed source, status texts, the frame matrices and
// the rebuild button.
#include "uvcopytag.h"

#include "uvcopysync.h"

namespace
{
const LONG kTagNameString = 100001;
const LONG kTagInfoFlags = 0x20000009;

// Indexed by the SLOT_ enum, so this order must match SLOT_POLY through SLOT_EDGE_HIDE; the
// constructor copies each pointer into the name of its slot.
const char* const kSlotNames[SLOT_COUNT] = {"poly", "vert", "edge", "poly hide", "vert hide", "edge hide"};

// A parameter that cannot be read counts as 0, so a linked object without the width or height
// parameters yields a frame of size 0, which CheckUVCopyTagMatrices reports as
// UVCOPYTAG_ERROR_FRAME_SIZE.
Real ReadRealParameter(BaseObject* op, LONG id)
{
  GeData value;
  if (!op->GetParameter(DescID(id), value, DESCFLAGS_GET_0))
    return 0.0;
  return value.GetReal();
}

// Only whether InvertMatrix succeeds matters; the inverse itself is thrown away.
Bool Invertible(const Matrix& m)
{
  Matrix inverse;
  return InvertMatrix(m, &inverse);
}
} // namespace

NodeData* UVCopyTag::Alloc()
{
  return gNew UVCopyTag;
}

// All three start at 0xFFFFFFFF, the same value ChangeFingerprints starts from.
UVCopyTag::UVCopyTag() : hostFingerprint(0xFFFFFFFFu), uvwFingerprint(0xFFFFFFFFu), frameFingerprint(0xFFFFFFFFu)
{
  for (LONG i = 0; i < SLOT_COUNT; ++i)
    slots[i].name = kSlotNames[i];
}

Bool UVCopyTag::Message(GeListNode* node, LONG type, void* data)
{
  // The rebuild button arrives in two ways. A description command from the attribute manager is
  // wrapped in an undo group and followed by EventAdd. A container message with the button's id
  // rebuilds without undo. Both then fall through to TagData::Message, except for a command on a
  // tag with no document, which returns FALSE first.
  if (type == MSG_DESCRIPTION_COMMAND && data && static_cast<DescriptionCommand*>(data)->id[0].id == UVCOPYTAG_REBUILD)
  {
    BaseTag* tag = static_cast<BaseTag*>(node);
    BaseDocument* doc = tag->GetDocument();
    if (!doc)
      return FALSE;
    doc->StartUndo();
    RunRebuildButton(tag, TRUE);
    doc->EndUndo();
    EventAdd();
  }
  else if (type == MSG_BASECONTAINER && data && static_cast<BaseContainer*>(data)->GetId() == UVCOPYTAG_REBUILD)
    RunRebuildButton(static_cast<BaseTag*>(node), FALSE);
  return TagData::Message(node, type, data);
}

Bool UVCopyTag::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
  if (!description || !description->LoadDescription(ID_UVCOPYTAG))
    return FALSE;
  // DESCFLAGS_DESC_LOADED tells the base class that the description is already loaded under the
  // tag's plugin id.
  flags |= DESCFLAGS_DESC_LOADED;
  return TagData::GetDDescription(node, description, flags);
}

Bool UVCopyTag::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
  if (id[0].id != UVCOPYTAG_SOURCE)
    return TagData::GetDParameter(node, id, t_data, flags);
  // The source is never stored. Each read resolves the links again and shows the UVW tag's object,
  // or an empty link when any link is broken, for example when the UVW tag sits on the host
  // itself.
  UVCopyTagLinks links;
  LONG code = ReadUVCopyTagLinks(static_cast<BaseTag*>(node), &links);
  t_data.SetBaseList2D(code == UVCOPYTAG_OK ? links.source : nullptr);
  flags |= DESCFLAGS_GET_PARAM_GET;
  return TRUE;
}

Bool UVCopyTag::GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                             const BaseContainer* itemdesc)
{
  // The status text and the computed source are shown but cannot be edited.
  if (id[0].id == UVCOPYTAG_STATUS || id[0].id == UVCOPYTAG_SOURCE)
    return FALSE;
  return TagData::GetDEnabling(node, id, t_data, flags, itemdesc);
}

EXECUTIONRESULT UVCopyTag::Execute(BaseTag* tag, BaseDocument* doc, BaseObject* op, BaseThread*, LONG, EXECUTIONFLAGS)
{
  // Every evaluation writes its code as status text and returns EXECUTIONRESULT_OK, so a sync
  // error shows only in the status parameter.
  SetUVCopyTagStatus(tag, SyncUVCopyTag(this, tag, doc, op));
  return EXECUTIONRESULT_OK;
}

LONG ReadUVCopyTagLinks(BaseTag* tag, UVCopyTagLinks* links)
{
  *links = UVCopyTagLinks();
  BaseObject* host = tag ? tag->GetObject() : nullptr;
  if (!host || !host->IsInstanceOf(Opolygon))
    return UVCOPYTAG_ERROR_NOT_POLYGON;
  BaseDocument* doc = tag->GetDocument();
  const BaseContainer* bc = tag->GetDataInstance();
  // The Tuvw filter makes a link to any other kind of node read as missing.
  UVWTag* uvwTag = static_cast<UVWTag*>(bc->GetLink(UVCOPYTAG_UVWTAG, doc, Tuvw));
  if (!uvwTag)
    return UVCOPYTAG_ERROR_UVWTAG;
  BaseObject* source = uvwTag->GetObject();
  // The UVs come from another object: a host laid out from its own UVs would lose both its shape and its UVs.
  if (!source || source == host || !source->IsInstanceOf(Opolygon))
    return UVCOPYTAG_ERROR_SOURCE_OBJECT;
  BaseList2D* frame = bc->GetLink(UVCOPYTAG_FRAME, doc, Obase);
  if (!frame)
    return UVCOPYTAG_ERROR_FRAME;
  links->host = static_cast<PolygonObject*>(host);
  links->source = static_cast<PolygonObject*>(source);
  links->uvwTag = uvwTag;
  links->frame = static_cast<BaseObject*>(frame);
  return UVCOPYTAG_OK;
}

LONG ResolveUVCopyTag(BaseTag* tag, UVCopyTagLinks* links, Matrix* uvToHost)
{
  LONG code = ReadUVCopyTagLinks(tag, links);
  if (code != UVCOPYTAG_OK)
    return code;
  code = CheckUVCopyTagMatrices(tag, links->frame);
  if (code != UVCOPYTAG_OK)
    return code;
  *uvToHost = GetUVToHostMatrix(tag, links->frame);
  return UVCOPYTAG_OK;
}

Matrix GetFrameMatrix(BaseObject* frame)
{
  Real w = ReadRealParameter(frame, UVCOPYTAG_FRAME_WIDTH);
  Real h = ReadRealParameter(frame, UVCOPYTAG_FRAME_HEIGHT);
  // For a frame 200 wide and 100 high, UV (0, 0) maps to (-100, 50, 0), UV (1, 1) to (100, -50, 0)
  // and UV (0.5, 0.5) to the frame's origin. w passes through unscaled along z.
  Matrix local(Vector(-w / 2.0, h / 2.0, 0.0), Vector(w, 0.0, 0.0), Vector(0.0, -h, 0.0), Vector(0.0, 0.0, 1.0));
  return frame->GetMg() * local;
}

Matrix GetUVToHostMatrix(BaseTag* tag, BaseObject* frame)
{
  // UV to world through the frame, then the inverse of the host's global matrix brings the result
  // into the host's local space, where its point array lives.
  return !tag->GetObject()->GetMg() * GetFrameMatrix(frame);
}

Matrix GetHostToUVMatrix(BaseTag* tag, BaseObject* frame)
{
  // The exact inverse chain of GetUVToHostMatrix: host local to world, then world into UV space.
  return !GetFrameMatrix(frame) * tag->GetObject()->GetMg();
}

LONG CheckUVCopyTagMatrices(BaseTag* tag, BaseObject* frame)
{
  // The frame is checked first, so when both fail the frame's code is reported.
  if (!Invertible(GetFrameMatrix(frame)))
    return UVCOPYTAG_ERROR_FRAME_SIZE;
  if (!Invertible(tag->GetObject()->GetMg()))
    return UVCOPYTAG_ERROR_HOST_MATRIX;
  return UVCOPYTAG_OK;
}

Bool RunRebuildButton(BaseTag* tag, Bool withUndo)
{
  BaseDocument* doc = tag->GetDocument();
  UVCopyTagLinks links;
  Matrix uvToHost;
  LONG code = ResolveUVCopyTag(tag, &links, &uvToHost);
  // A resolve error only updates the status and returns TRUE; the host is left untouched and no
  // undo is recorded.
  if (code != UVCOPYTAG_OK)
  {
    SetUVCopyTagStatus(tag, code);
    return TRUE;
  }
  if (withUndo && doc)
    doc->AddUndo(UNDOTYPE_CHANGE_NOCHILDREN, links.host);
  Bool result = RebuildObjectFromUVs(links.host, links.uvwTag, uvToHost);
  // Sent whatever the rebuild returned.
  links.host->Message(MSG_UPDATE);
  return result;
}

String UVCopyTagStatusText(LONG code)
{
  switch (code)
  {
    case UVCOPYTAG_OK: return String("No Error");
    case UVCOPYTAG_ERROR_SOURCE_OBJECT: return String("Invalid object on uvw tag");
    case UVCOPYTAG_ERROR_UVWTAG: return String("Missing or invalid UVWTag link");
    case UVCOPYTAG_ERROR_NOT_POLYGON: return String("This tag is not on a polygon object");
    case UVCOPYTAG_ERROR_POLYGON_COUNT: return String("Polygon count mismatch");
    case UVCOPYTAG_ERROR_TOPOLOGY: return String("Topology mismatch");
    case UVCOPYTAG_ERROR_FRAME: return String("Missing UV frame (rectangle spline)");
    case UVCOPYTAG_ERROR_FRAME_SIZE: return String("The UV frame has no width or height");
    case UVCOPYTAG_ERROR_HOST_MATRIX: return String("The host object's matrix has no inverse");
    // Also covers codes that have no text of their own here, such as UVCOPYTAG_ERROR_TRANSFER.
    default: return String("Unkown error");
  }
}

void SetUVCopyTagStatus(BaseTag* tag, LONG code)
{
  WriteStatusParameter(tag, UVCopyTagStatusText(code));
}

void WriteStatusParameter(BaseTag* tag, const String& text)
{
  tag->SetParameter(DescID(UVCOPYTAG_STATUS), GeData(text), DESCFLAGS_SET_0);
}

Bool RegisterUVCopyTag()
{
  return RegisterTagPlugin(ID_UVCOPYTAG, GeLoadString(kTagNameString), kTagInfoFlags, &UVCopyTag::Alloc,
                           String("tuvcopytag"), String("quennel.png"), 0);
}
