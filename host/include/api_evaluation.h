// Scene evaluation: executions by priority, generators building their caches, deformers on the deform
// copies of their parents.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "api_baselist.h"
#include "ge_math.h"

namespace host
{
// The host's way to the executions a pass gathered (host_evaluation.h).
struct PriorityListAccess;
} // namespace host

class BaseDocument;
class BaseObject;
class BaseThread;

// What a generator's GetVirtualObjects is given: the document, the generator's global matrix, the thread.
class HierarchyHelp
{
public:
  HierarchyHelp(BaseDocument* doc, const Matrix& mg, BaseThread* thread);
  BaseDocument* GetDocument() const { return doc_; }
  const Matrix& GetMg() const { return mg_; }
  BaseThread* GetThread() const { return thread_; }
  Real GetLOD() const { return 1.0; }

private:
  BaseDocument* doc_;
  Matrix mg_;
  BaseThread* thread_;
};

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
  LONG GetCount() const { return (LONG)entries_.size(); }

private:
  friend struct host::PriorityListAccess;
  // Entries by priority; equal priorities keep the order they were added in.
  std::vector<Entry> Sorted() const;

  std::vector<Entry> entries_;
};
