// The generator's evaluation: reuse of the cache, clones of the children under a Null, and their placement
// onto the target meshes, rigidly or point by point, as the generator or an override tag says.
#pragma once
#include "dynamicArray.h"
#include "placement.h"

// One clone to place, in depth-first pre-order.
struct HierarchyRecord
{
  BaseObject* object;
  HierarchyRecord* parent;
  BaseTag* governingTag;
  Matrix globalMatrix;  // in generator space at collection
  Matrix inversePlaced; // inverse (pseudo-inverse when singular) of the global matrix last set by a mapper
  LONG placed;
  Matrix placedGlobal; // the global matrix that placed it, for its local matrix once every mapper ran
  LONG placedRank = 3; // axes the global matrix last set keeps: with none the record holds nothing
};

typedef DynamicArray<HierarchyRecord*> HierarchyRecords;

// Clone modes: as evaluated, or as polygons and lines.
const LONG kCloneAsIs = HIERARCHYCLONEFLAGS_ASIS;
const LONG kCloneAsPolygons = HIERARCHYCLONEFLAGS_ASPOLY | HIERARCHYCLONEFLAGS_ASLINE;

// The container whose settings govern a record: its tag's, else the generator's.
const BaseContainer* GoverningContainer(const HierarchyRecord* record, const BaseContainer* generatorData);

BaseObject* BuildGeneratedHierarchy(AGenerator* gen, BaseObject* op, HierarchyHelp* hh, BaseObject* target,
                                    BaseObject* twin, Bool twinFlag, LONG cloneMode, Bool& childDirty,
                                    Bool& inputChanged, Bool& dirty);
// Checking form when dirty is given (returns null), else the clone of child with its subtree.
BaseObject* CloneSubtree(BaseObject* op, HierarchyHelp* hh, BaseObject* child, LONG cloneMode, Bool* dirty);
Bool CollectHierarchyRecords(MemoryPool* pool, HierarchyRecords& records, BaseObject* first, HierarchyRecord* parent,
                             const BaseContainer* generatorData);
Bool ApplyMapperLinks(AGenerator* gen, BaseObject* op, HierarchyHelp* hh, HierarchyRecords& records);
Bool PlaceHierarchyRecords(PlacementContext& ctx, const Matrix& m, HierarchyRecords& records,
                           const BaseContainer* generatorData);
