// The data classes plug-ins derive from; the host calls their virtual operations.
#pragma once
#include "api_baselist.h"
#include "api_baseobject.h"
#include "api_basetag.h"

class BaseDraw;
class BaseDrawHelp;
class BaseThread;
class HierarchyHelp;
class PriorityList;
class HyperFile;
class Description;
struct HandleInfo;

typedef LONG DRAWRESULT;
typedef LONG DRAWPASS;
typedef LONG EXECUTIONRESULT;
typedef LONG EXECUTIONFLAGS;
typedef LONG COPYFLAGS;

enum
{
  EXECUTIONRESULT_OK = 0,
  EXECUTIONRESULT_USERBREAK = 1,
  EXECUTIONRESULT_OUTOFMEMORY = 2,
};

// Base of every plug-in data class (commands, tools, shaders, ...); lives in host memory.
class BaseData : public HostAllocated
{
public:
  virtual ~BaseData() {}
};

// The plug-in side of a scene node. The host makes one per node through the registered allocation function.
class NodeData : public BaseData
{
public:
  // The node this instance belongs to (null until the host attaches it).
  GeListNode* Get() const { return node_; }

  virtual Bool Init(GeListNode* node);
  virtual void Free(GeListNode* node);
  // Called after the host loaded the node's container from a scene written at level.
  virtual Bool Read(GeListNode* node, HyperFile* hf, LONG level);
  virtual Bool Write(GeListNode* node, HyperFile* hf);
  virtual Bool Message(GeListNode* node, LONG type, void* data);
  virtual Bool CopyTo(NodeData* dest, GeListNode* snode, GeListNode* dnode, COPYFLAGS flags, AliasTrans* trn);
  virtual Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags);
  // Setting DESCFLAGS_GET_PARAM_GET in flags tells the host the value is given.
  virtual Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags);
  // Setting DESCFLAGS_SET_PARAM_SET in flags tells the host the value is stored.
  virtual Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags);
  virtual Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                            const BaseContainer* itemdesc);

private:
  friend struct NodeAccess;
  GeListNode* node_ = nullptr;
};

// Signature of a registered allocation function.
typedef NodeData* DataAllocator();

class ObjectData : public NodeData
{
public:
  // Default: draws the handles in the handle pass; DRAWRESULT_SKIP in the other passes.
  virtual DRAWRESULT Draw(BaseObject* op, DRAWPASS drawpass, BaseDraw* bd, BaseDrawHelp* bh);
  // FALSE: the host schedules Execute by itself (not at all for objects).
  virtual Bool AddToExecution(BaseObject* op, PriorityList* list);
  virtual EXECUTIONRESULT Execute(BaseObject* op, BaseDocument* doc, BaseThread* bt, LONG priority,
                                  EXECUTIONFLAGS flags);
  virtual Bool ModifyObject(BaseObject* mod, BaseDocument* doc, BaseObject* op, const Matrix& op_mg,
                            const Matrix& mod_mg, Real lod, LONG flags, BaseThread* thread);
  virtual void CheckDirty(BaseObject* op, BaseDocument* doc);
  virtual BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh);
  virtual LONG GetHandleCount(BaseObject* op);
  virtual void GetHandle(BaseObject* op, LONG i, HandleInfo& info);
  virtual void SetHandle(BaseObject* op, LONG i, Vector p, const HandleInfo& info);
  // Default: a zero-size box at the origin.
  virtual void GetDimension(BaseObject* op, Vector* mp, Vector* rad);
};

class TagData : public NodeData
{
public:
  virtual Bool Draw(BaseTag* tag, BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh);
  virtual Bool AddToExecution(BaseTag* tag, PriorityList* list);
  virtual EXECUTIONRESULT Execute(BaseTag* tag, BaseDocument* doc, BaseObject* op, BaseThread* bt, LONG priority,
                                  EXECUTIONFLAGS flags);
};
