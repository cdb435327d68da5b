// The UV copy tag: keeps a flat polygon object (the host, which carries the tag) and the UV layout of another
// object's UVW tag (the source) in two-way sync, placed in 3D by a rectangle frame.
#pragma once
#include "api.h"

const LONG ID_UVCOPYTAG = 1023530;

// Parameters of the tag.
enum
{
  UVCOPYTAG_SOURCE = 1001,  // link, computed when read
  UVCOPYTAG_UVWTAG = 1002,  // link to a UVW tag
  UVCOPYTAG_STATUS = 1003,  // status text
  UVCOPYTAG_FRAME = 1004,   // link to the frame object
  UVCOPYTAG_REBUILD = 1005, // button
};

// The frame's rectangle size, read from any object through its parameters.
enum
{
  UVCOPYTAG_FRAME_WIDTH = 2060,
  UVCOPYTAG_FRAME_HEIGHT = 2061,
};

// Status codes; the status text says which.
enum UVCopyTagError
{
  UVCOPYTAG_OK = 0,
  UVCOPYTAG_ERROR_SOURCE_OBJECT = 1,
  UVCOPYTAG_ERROR_UVWTAG = 2,
  UVCOPYTAG_ERROR_NOT_POLYGON = 3,
  // A copy ran out of memory; the next evaluation tries again.
  UVCOPYTAG_ERROR_TRANSFER = 4,
  UVCOPYTAG_ERROR_POLYGON_COUNT = 5,
  UVCOPYTAG_ERROR_TOPOLOGY = 6,
  // The frame link is missing.
  UVCOPYTAG_ERROR_FRAME = 8,
  // The frame has no width or height, or the host object is scaled to nothing: their matrices have no inverse,
  // which would put world coordinates into the UVs.
  UVCOPYTAG_ERROR_FRAME_SIZE = 9,
  UVCOPYTAG_ERROR_HOST_MATRIX = 10,
};

// One kind of selection as the last evaluation saw it on both objects. The selections are only compared
// by address, never read through these pointers.
struct SelectionStateSlot
{
  const BaseSelect* hostSelection = nullptr;
  LONG hostDirty = -1;
  const BaseSelect* sourceSelection = nullptr;
  LONG sourceDirty = -1;
  const char* name = "";
};

// Slot order: polygon, point and edge selections, then the hidden polygons, points and edges.
enum
{
  SLOT_POLY,
  SLOT_VERT,
  SLOT_EDGE,
  SLOT_POLY_HIDE,
  SLOT_VERT_HIDE,
  SLOT_EDGE_HIDE,
  SLOT_COUNT,
};

class UVCopyTag : public TagData
{
public:
  static NodeData* Alloc();
  UVCopyTag();

  Bool Message(GeListNode* node, LONG type, void* data) override;
  Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
  Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override;
  Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                    const BaseContainer* itemdesc) override;
  EXECUTIONRESULT Execute(BaseTag* tag, BaseDocument* doc, BaseObject* op, BaseThread* bt, LONG priority,
                          EXECUTIONFLAGS flags) override;

  SelectionStateSlot slots[SLOT_COUNT];
  // Change fingerprints of the last evaluation that ran to its end; -1 before the first.
  ULONG hostFingerprint;
  ULONG uvwFingerprint;
  ULONG frameFingerprint;
};

// The objects a tag links, as ReadUVCopyTagLinks finds them.
struct UVCopyTagLinks
{
  PolygonObject* host = nullptr;
  PolygonObject* source = nullptr;
  UVWTag* uvwTag = nullptr;
  BaseObject* frame = nullptr;
};

// 0 with every link set, else the code of the first broken one (3 host, 2 UVW tag, 1 source, 8 frame).
LONG ReadUVCopyTagLinks(BaseTag* tag, UVCopyTagLinks* links);
// ReadUVCopyTagLinks, then the UV-to-host matrix; the matrix is left as it was on a code other than 0.
// A frame or host whose matrix has no inverse gives 8 as well.
LONG ResolveUVCopyTag(BaseTag* tag, UVCopyTagLinks* links, Matrix* uvToHost);

// The unit UV square placed on the frame's rectangle: u = 0 left, v = 0 top, w along the frame's z.
Matrix GetFrameMatrix(BaseObject* frame);
Matrix GetUVToHostMatrix(BaseTag* tag, BaseObject* frame);
Matrix GetHostToUVMatrix(BaseTag* tag, BaseObject* frame);
// UVCOPYTAG_OK when both matrices can be inverted; UVCOPYTAG_ERROR_FRAME_SIZE for a frame of width or height 0,
// UVCOPYTAG_ERROR_HOST_MATRIX for a host scaled to nothing.
LONG CheckUVCopyTagMatrices(BaseTag* tag, BaseObject* frame);

// Rebuilds the host object from the linked UVW tag. A broken link only sets the status (TRUE, nothing
// changed); FALSE when the rebuild itself failed.
Bool RunRebuildButton(BaseTag* tag, Bool withUndo);

String UVCopyTagStatusText(LONG code);
void SetUVCopyTagStatus(BaseTag* tag, LONG code);
void WriteStatusParameter(BaseTag* tag, const String& text);

Bool RegisterUVCopyTag();
