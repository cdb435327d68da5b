// The smoothing command: a non-modal dialog whose apply button smooths the selected polygon objects of the
// active document in place, weighted by the current point, edge or polygon selection, with undo.
#pragma once
#include "api.h"
#include "mycontainersarray.h"

const LONG ID_SMOOTH_DIALOG = 100000;
const LONG ID_SMOOTH_APPLY = 200000;

class SmoothDialog : public GeDialog
{
public:
  ~SmoothDialog() override;
  Bool CreateLayout() override;
  Bool InitValues() override;
  Bool CoreMessage(LONG id, const BaseContainer& msg) override;
  Bool Command(LONG id, const BaseContainer& msg) override;
  virtual Bool UpdateApplyButton();

private:
  void ApplySmoothing();
  BaseContainer settings_;
};

class SmoothCmdData : public CommandData
{
public:
  ~SmoothCmdData() override;
  Bool Execute(BaseDocument* doc) override;
  LONG GetState(BaseDocument* doc) override;
  Bool RestoreLayout(void* secret) override;

private:
  SmoothDialog dialog_;
};

// One weight per point from the document mode's selection: selected points (points mode), the ends of the
// selected edges (edges mode), the points of selected polygons only (polygons mode), else every point.
// FALSE when the weights or the selection copy cannot be made.
Bool CommandPointWeights(PolygonObject* object, LONG mode, ContainerArray<SReal>& weights);

Bool RegisterSmoothCommand();
