// Evaluating a document and visiting what its views show: the host side of scene evaluation.
#pragma once
#include <functional>
#include <string>
#include "api_evaluation.h"

class BaseDocument;
class BaseObject;
class BaseThread;

namespace host
{
// The executions a pass gathered, by priority; equal priorities keep the order they were added in.
struct PriorityListAccess
{
  static std::vector<PriorityList::Entry> Sorted(const PriorityList& list) { return list.Sorted(); }
};

// One evaluation pass over the document:
// 1. clear the control bits of every object;
// 2. gather executions (every object, enabled or not, through AddToExecution; tags through AddToExecution or
//    at expression priority when they decline) and run them by priority;
// 3. objects depth first, each after its children: a spline's line object is brought up to date; an enabled
//    generator (info flag 4) is called through GetVirtualObjects and what it returns becomes its cache (the
//    same pointer keeps it, null clears it; a disabled generator loses its cache); the objects in a new cache
//    are evaluated the same way; then the object's enabled modifier children (CheckDirty first) deform a copy
//    of its geometry (a spline's line object; a generator's cached point objects), rebuilt only when the
//    object, its modifiers or their dirty counts changed. Objects without enabled modifiers lose their deform
//    cache.
// FALSE when the thread asked to stop (what was done stays).
Bool Evaluate(BaseDocument* doc, BaseThread* thread = nullptr);
// Steps done and the pass's total, after each execution and each object of the document (with everything under
// it) is done.
typedef std::function<void(LONG done, LONG total)> EvaluationProgress;
Bool Evaluate(BaseDocument* doc, BaseThread* thread, const EvaluationProgress& progress);
// Number of deform caches built so far (tests see whether a pass rebuilt).
LONG DeformCacheBuilds();
// Number of GetVirtualObjects calls and of cache replacements so far.
LONG GeneratorCalls();
LONG CacheBuilds();

// What is shown, for every kind of object alike: an object shows itself (its geometry, its cache, its reference,
// its light) in views, renders and written meshes only while it is enabled; a disabled object's children are
// shown as they would be without it. Objects taken by a generator are not shown either (VisitResults).
bool ShowsItself(const BaseObject* op);

// One object on the way out from a result: the object shown, its parents in its tree, the instance or generator
// that shows that tree, their parents, and so on to the top of the document. Lives during the visit only.
struct ShownPath
{
  BaseObject* object;
  const ShownPath* up; // null at the top
};

// One thing a user sees of the scene: a polygon object or a line object with its global matrix.
struct Result
{
  BaseObject* object; // the polygon or line object to show (a cache, deform cache or line object, or the object)
  Matrix mg;
  std::string name;  // the scene object's name, cache objects prefixed with their generator's and "_"
  BaseObject* owner; // the scene object it stands for
  // The object of the tree (scene, reference or cache) that object shows (the object itself, or the object whose
  // deform cache or line object it is), and the generator whose cache holds that object (null outside caches).
  BaseObject* shown = nullptr;
  BaseObject* generator = nullptr;
  const ShownPath* path = nullptr; // starting at shown
};
// The results of the object list from first on, in tree order: generators by their caches, deformed objects by
// their deform caches, splines by their line objects, instances by their reference's results at the instance's
// matrix; objects taken by a generator (control bit) and disabled objects (ShowsItself) are left out, their
// children are visited.
void VisitResults(BaseObject* first, const Matrix& parentMg, const std::function<void(const Result&)>& visit);
// The light objects the scene shows, found as VisitResults finds meshes: copies in generators' caches and the
// references of instances at their global matrices; disabled lights and generators' inputs are left out, the
// lights under a disabled object are not. Result::object is the light (a copy, or an instance's reference).
void VisitLights(BaseObject* first, const Matrix& parentMg, const std::function<void(const Result&)>& visit);
// The results of op (at its global matrix mg) and its children, without its siblings.
void VisitObjectResults(BaseObject* op, const Matrix& mg, const std::function<void(const Result&)>& visit);
} // namespace host
