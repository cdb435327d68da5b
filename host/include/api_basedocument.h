// BaseDocument: the object tree, active objects, mode, time and the document's own container.
#pragma once
#include "api_baselist.h"
#include <memory>
#include "api_baseobject.h"
#include "api_undo.h"

// Document modes.
enum
{
  Mpoints = 5,
  Medges = 6,
  Mpolygons = 7,
  Mmodel = 11,
};

// SetActiveObject modes.
enum
{
  SELECTION_NEW = 0,
  SELECTION_ADD = 1,
  SELECTION_SUB = 2,
};

namespace host
{
namespace ui
{
// What the user interface keeps per document: views, the active tool, tool settings (host/src/tools).
struct DocumentUi;
} // namespace ui
// The host's way to the document's own parts (host_document.h).
struct DocumentAccess;
} // namespace host

class BaseDraw;

// GetActiveObjects flags: with CHILDREN every active object, else only those without an active ancestor.
enum
{
  GETACTIVEOBJECTFLAGS_0 = 0,
  GETACTIVEOBJECTFLAGS_CHILDREN = 1,
};

class BaseMaterial;

class BaseDocument : public BaseList2D
{
public:
  static BaseDocument* Alloc();
  // Frees the document with every object in it.
  static void Free(BaseDocument*& doc);

  BaseObject* GetFirstObject() const { return static_cast<BaseObject*>(objects_.GetFirst()); }
  // Inserts op under parent after pred; with no parent at the top level, after pred or first without one.
  void InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred);
  // The first object of that name in tree order, or null.
  BaseObject* SearchObject(const String& name) const;

  // The material list: materials are freed with the document.
  BaseMaterial* GetFirstMaterial() const;
  // Inserts mat after pred (first when null or when pred is not in this document's list).
  void InsertMaterial(BaseMaterial* mat, BaseMaterial* pred = nullptr);
  // The first material of that name, or null.
  BaseMaterial* SearchMaterial(const String& name) const;

  // The most recently activated object that is still active, else the first active one in tree order.
  BaseObject* GetActiveObject() const;
  void GetActiveObjects(AtomArray& selection, LONG flags) const;
  // GetActiveObjects (children as GETACTIVEOBJECTFLAGS_CHILDREN), keeping only objects of type (any for NOTOK)
  // that are instances of instanceOf (any for NOTOK).
  void GetActiveObjectsFilter(AtomArray& selection, Bool children, LONG type, LONG instanceOf) const;
  void SetActiveObject(BaseObject* op, LONG mode = SELECTION_NEW);

  LONG GetMode() const { return mode_; }
  void SetMode(LONG mode) { mode_ = mode; }
  BaseTime GetTime() const { return time_; }
  void SetTime(const BaseTime& t) { time_ = t; }
  LONG GetFps() const { return fps_; }
  void SetFps(LONG fps) { fps_ = fps > 0 ? fps : 1; }
  BaseTime GetMinTime() const { return minTime_; }
  BaseTime GetMaxTime() const { return maxTime_; }
  void SetMinTime(const BaseTime& t) { minTime_ = t; }
  void SetMaxTime(const BaseTime& t) { maxTime_ = t; }

  // Undo groups (api_undo.h): AddUndo snapshots what it names before the change; DoUndo restores the last group.
  Bool StartUndo();
  Bool AddUndo(LONG type, BaseList2D* data);
  Bool EndUndo();
  Bool DoUndo(Bool multiple = FALSE);

  // The active view (made on first use) and view num (null outside the host's views); host_tools.h has more.
  BaseDraw* GetActiveBaseDraw();
  BaseDraw* GetBaseDraw(LONG num);
  // The ID of the active tool, 0 when none is active.
  LONG GetAction();

  ~BaseDocument() override;

protected:
  BaseDocument();
  Atom* AllocEmpty() const override;
  Bool CopyDataTo(Atom* dst, LONG flags, AliasTrans* trans) const override;
  friend struct NodeAccess;

private:
  friend struct host::DocumentAccess;
  // The document's undo stack, made on first use.
  host::undo::UndoStack* GetUndoStack();
  // The document's user-interface state, made on first use (null when memory runs out).
  host::ui::DocumentUi* GetUi();

  std::unique_ptr<host::undo::UndoStack, void (*)(host::undo::UndoStack*)> undo_; // freed by host::undo::FreeStack
  std::unique_ptr<host::ui::DocumentUi, void (*)(host::ui::DocumentUi*)> ui_;     // freed by host::ui::FreeDocumentUi
  GeListHead objects_;
  GeListHead materials_;
  LONG mode_ = Mmodel;
  BaseTime time_;
  LONG fps_ = 30;
  BaseTime minTime_;
  BaseTime maxTime_ = BaseTime(90.0, 30.0);
  GeMarker lastActivated_;
};

// The document the user works in (null until the host sets one).
BaseDocument* GetActiveDocument();

// Asks the host to redraw; the host counts the requests.
void EventAdd(LONG flags = 0);
