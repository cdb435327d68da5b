// Scene evaluation: executions by priority and deformers on the deform copies of their parents.
#pragma once
#include <vector>
#include "c4d_baselist.h"

class BaseDocument;
class BaseThread;

// Priorities of executions; lower runs first.
enum
{
  EXECUTIONPRIORITY_INITIAL = 1000,
  EXECUTIONPRIORITY_ANIMATION = 2000,
  EXECUTIONPRIORITY_EXPRESSION = 3000,
  EXECUTIONPRIORITY_GENERATOR = 4000,
  EXECUTIONPRIORITY_DYNAMICS = 5000,
};

// Collects the nodes that want to be executed in this pass, with their priorities.
class PriorityList
{
public:
  struct Entry
  {
    GeListNode* node;
    LONG priority;
    LONG flags;
  };
  void Add(GeListNode* node, LONG priority, LONG flags);
  // Entries by priority; equal priorities keep the order they were added in.
  std::vector<Entry> Sorted() const;
  LONG GetCount() const { return (LONG)entries_.size(); }

private:
  std::vector<Entry> entries_;
};

namespace host
{
// One evaluation pass over the document:
// 1. clear the control bits of every object;
// 2. gather executions (objects through AddToExecution, tags through AddToExecution or at expression
//    priority when they decline) and run them by priority;
// 3. for every point object in tree order, ask its enabled modifier children CheckDirty; when the object,
//    its modifiers or their dirty counts changed since the deform cache was built (or there is none), build a
//    new deform cache: a copy of the object that each modifier changes in turn through ModifyObject (with
//    the object's and the modifier's global matrices and the thread). Objects without enabled modifiers lose
//    their deform cache.
// FALSE when the thread asked to stop (what was done stays).
Bool Evaluate(BaseDocument* doc, BaseThread* thread = nullptr);
// Number of deform caches built so far (tests see whether a pass rebuilt).
LONG DeformCacheBuilds();
} // namespace host
