// The point collapse tool: its ID, settings and the tool class with its hover and drag state.
#pragma once
#include "api.h"
#include "api_viewportselect.h"

const LONG ID_TESSANE_TOOL = 1005985;
const LONG kTessaneToolInfo = 32;
const LONG kTessaneNameString = 10000;

// Tool settings.
enum
{
  TOOLTESSANE_ONLYVISIBLE = 1000, // Bool: pick only visible points
  TOOLTESSANE_RADIUS = 1001,      // Long: pick radius in pixels
};
const Bool kOnlyVisibleDefault = TRUE;
const LONG kRadiusDefault = 10;

// A point under the cursor: the host's nearest-point record (object, index and the fields copied along).
struct PointHit
{
  ViewportPixel record;

  BaseObject* Object() const { return record.op; }
  LONG Index() const { return record.i; }
  Bool IsSet() const { return record.op != nullptr && record.i >= 0; }
  void Clear() { record = ViewportPixel(); }
  friend bool operator==(const PointHit& a, const PointHit& b)
  {
    return a.record.i == b.record.i && a.record.op == b.record.op;
  }
  friend bool operator!=(const PointHit& a, const PointHit& b) { return !(a == b); }
};

class PointPicker;

class TessaneToolData : public DescriptionToolData
{
public:
  TessaneToolData() = default;
  ~TessaneToolData() override;

  Bool InitTool(BaseDocument* doc, BaseContainer& data, BaseThread* bt) override;
  void FreeTool(BaseDocument* doc, BaseContainer& data) override;
  void InitDefaultSettings(BaseDocument* doc, BaseContainer& data) override;
  const String GetResourceSymbol() override { return String("tooltessane"); }
  LONG GetToolPluginId() override { return ID_TESSANE_TOOL; }
  LONG GetState(BaseDocument* doc) override;
  Bool GetCursorInfo(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, Real x, Real y, BaseContainer& bc) override;
  Bool MouseInput(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win,
                  const BaseContainer& msg) override;
  TOOLDRAW Draw(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt,
                TOOLDRAWFLAGS flags) override;

  // For tests: the hover (start) and target hits.
  const PointHit& StartHit() const { return start_; }
  const PointHit& TargetHit() const { return target_; }

private:
  // Follows the drag until release or escape, keeping the target hit on the start hit's object.
  LONG FollowDrag(EditorWindow* win, Real x, Real y, BaseContainer* channels);
  void DrawHits(BaseDraw* bd, const PointObject* mesh);

  BaseLink* hover_ = nullptr;
  PointPicker* picker_ = nullptr;
  PointHit start_;
  PointHit target_;
};

// Welds start onto target in op: the UVs of every UVW tag are prepared first, the kernel's steps run, the undo
// step of op with its tags is recorded in doc, the UVs are written and the commit applies the weld with update.
// With midpoint the welded point lands halfway. FALSE, with op, its tags and their records as they were, when a
// step fails.
Bool CollapsePoint(BaseDocument* doc, BaseObject* op, LONG start, LONG target, Bool midpoint);

// PluginStart's registration: nothing (TRUE) without the name string.
Bool RegisterTessaneTool();
