// The UV mapping generator and its override tag: plug-in IDs, parameter IDs and the two node classes.
#pragma once
#include "api.h"

const LONG ID_AGENERATOR = 1012265;
const LONG ID_TUVMAPTAG = 1018800;

// Parameters of the generator; 4001-5002 are also the override tag's, 6000 is the tag's copy button.
enum
{
  AGEN_FIRSTCHILD_IS_TARGET = 2100,
  AGEN_SECOND_CHILD_IS_TWIN = 2200,
  AGEN_TARGET_LINK = 2300,
  AGEN_TWIN_LINK = 2400,
  AGEN_SELECTION_NAME = 2500,
  AGEN_DRAW_MESH = 2600,
  AGEN_DRAW_COLOR = 2700,
  AGEN_KEEP_INPUTS = 2800,
  AGEN_RECT_GROUP = 3000,
  AGEN_WIDTH = 3100,
  AGEN_FLIP_Y = 3110,
  AGEN_KEEP_PROPORTION = 3120,
  AGEN_RATIO_TEXT = 3130,
  AGEN_HEIGHT = 3200,
  AGEN_CENTER_X = 3300,
  AGEN_CENTER_Y = 3400,
  AGEN_FIT = 3500,
  AGEN_TILE = 3600,
  AGEN_MIRROR = 3700,
  AGEN_FLIP_X = 3900,
  AGEN_ORIENTATION = 4001,
  AGEN_DIRECTION = 4002,
  AGEN_LOCAL_HEIGHT = 4003,
  AGEN_NEGATE_HEIGHT = 4004,
  AGEN_HEIGHT_SCALE = 4005,
  AGEN_PLACEMENT = 5001,
  AGEN_INCLUDE_CHILDREN = 5002,
  TUVMAP_COPY_BUTTON = 6000,
};

// Fit of the UV layout into the rectangle.
enum
{
  AGEN_FIT_NONE = 1,
  AGEN_FIT_UNIFORM = 2,
  AGEN_FIT_STRETCH = 3,
};

// Placement of each object.
enum
{
  AGEN_PLACEMENT_RIGID = 1,
  AGEN_PLACEMENT_DEFORM = 2,
};

// Links held in a mapper link's container.
enum
{
  MAPPER_SELECTION_TAG = 9000,
  MAPPER_UV_SOURCE = 9001,
  MAPPER_TARGET = 9002,
};

// Init values and read defaults that differ between the places that read them.
const Real kRectSizeInit = 200.0;        // also the transform's read default
const Real kHandleSizeReadDefault = 1.0; // sizes read by the handles and by validation
const Real kProportionalSizeReadDefault = 100.0;
const Real kHeightScaleInit = 1.0;
const Real kHeightScaleValidateDefault = 0.0; // validation reads a missing height scale as 0
const LONG kOrientationInit = 1;              // surface normals
const Vector kDirectionInit = Vector(0.0, 1.0, 0.0);

// Start values of a UV bounding box and of the display rectangle: 9e18 as a single-precision value, widened.
const Real kEmptyBoxMin = (Real)9e18f;
const Real kEmptyBoxMax = -(Real)9e18f;
// Sizes below this are raised to it when validated or dragged.
const Real kMinRectSize = 1e-5;
// Host's generator priority, at which a disabled generator refreshes its links.
const LONG kGeneratorExecutionPriority = 5000;

struct MapperLink;

// The UV-to-rectangle transform: (x, y) = (c u + e v + gx, d u + f v + gy).
struct UVRectTransform
{
  Real c = 1.0, d = 0.0;
  Real e = 0.0, f = 1.0;
  Real gx = 0.0, gy = 0.0;
};

// A box in UV or in the generator's plane.
struct Box2D
{
  Real minX = kEmptyBoxMin, minY = kEmptyBoxMin;
  Real maxX = kEmptyBoxMax, maxY = kEmptyBoxMax;
};

class AGenerator : public ObjectData
{
public:
  static NodeData* Alloc();
  AGenerator();

  Bool Init(GeListNode* node) override;
  void Free(GeListNode* node) override;
  Bool Read(GeListNode* node, HyperFile* hf, LONG level) override;
  Bool Message(GeListNode* node, LONG type, void* data) override;
  Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
  Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override;
  Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                    const BaseContainer* itemdesc) override;
  Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) override;
  DRAWRESULT Draw(BaseObject* op, DRAWPASS drawpass, BaseDraw* bd, BaseDrawHelp* bh) override;
  Bool AddToExecution(BaseObject* op, PriorityList* list) override;
  EXECUTIONRESULT Execute(BaseObject* op, BaseDocument* doc, BaseThread* bt, LONG priority,
                          EXECUTIONFLAGS flags) override;
  LONG GetHandleCount(BaseObject* op) override;
  void GetHandle(BaseObject* op, LONG i, HandleInfo& info) override;
  void SetHandle(BaseObject* op, LONG i, Vector p, const HandleInfo& info) override;
  BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override;

  // State, in the order the generator keeps it.
  MapperLink* mappers;
  ULONG lastInputFingerprint;
  ULONG lastChildFingerprint;
  LONG forcedRebuild;
  LONG lastDataDirty;
  Box2D uvBox;
  Real totalUVArea;
  Real total3DArea;
  UVRectTransform transform;
  Real transformScale;
  Box2D displayRect;
  Real areaRatio;

private:
  void DrawFrame(BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh);
  void DrawUVMesh(BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh);
  void DrawHandles(BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh);
};

class TuvmapData : public TagData
{
public:
  static NodeData* Alloc();

  Bool Init(GeListNode* node) override;
  Bool Message(GeListNode* node, LONG type, void* data) override;
  Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
  Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                    const BaseContainer* itemdesc) override;
};

// Level-0 scenes kept their settings under older IDs; this writes the current ones from them.
void ConvertOldGeneratorSettings(BaseContainer* bc);

// Sets the edited size, and with proportional editing on the other size in the same proportion.
void SetProportionalSize(const GeData& data, BaseContainer* bc, LONG editedId, LONG otherId);

// The direction of handle index i (0-3 sides, 4 centre, 5-8 corners).
Vector HandleDirection(LONG i);

// The text of the area ratio: "--" for 0, else four decimals, in exponent form below 0.001 or above 1000.
String AreaRatioText(Real ratio);

Bool RegisterAGenerator();
Bool RegisterTuvmapData();
