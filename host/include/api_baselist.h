// The node classes every scene element derives from: atoms, list nodes and named nodes with a container.
#pragma once
#include <vector>
#include "ge_types.h"
#include "ge_hostalloc.h"
#include "api_basecontainer.h"

class NodeData;
class BaseDocument;
class GeListNode;
class GeListHead;
class AliasTrans;
class BaseShader;
class Description;

namespace host
{
// The host's ways to the nodes' own parts (host_nodes.h).
struct AliasTransAccess;
struct ObjectAccess;
struct TagAccess;
} // namespace host

// Messages.
enum
{
  MSG_POINTS_CHANGED = 1,
  MSG_POLYGONS_CHANGED = 2,
  MSG_UPDATE = 5,
  MSG_SMALLUPDATE = 6,
  MSG_CHANGE = 7,
  MSG_BASECONTAINER = 9,
  MSG_SEGMENTS_CHANGED = 10,
  MSG_DESCRIPTION_INITUNDO = 16,
  MSG_DESCRIPTION_CHECKUPDATE = 17,
  MSG_DESCRIPTION_COMMAND = 18,
  MSG_DESCRIPTION_VALIDATE = 20,
  MSG_EDIT = 21,
  MSG_MENUPREPARE = 22,
  MSG_DESCRIPTION_CHECKDRAGANDDROP = 26,
  MSG_DESCRIPTION_GETBITMAP = 27,
  MSG_DESCRIPTION_USERINTERACTION_END = 31,
  MSG_MOVE_FINISHED = 32,
  MSG_INITIALCHANNEL = 1001073,
  MSG_UPDATE_NGONS = 475000000,
};

// Object types.
enum
{
  Opolygon = 5100,
  Ospline = 5101,
  Olight = 5102,
  Ocamera = 5103,
  Oinstance = 5126,
  Oline = 5137,
  Onull = 5140,
  Obase = 5155,
  Opoint = 5156,
};

// Tag types. Tbase and Tvariable are the host's own numbers for the tag families.
enum
{
  Tpoint = 5600,
  Tpolygon = 5604,
  Tphong = 5612,
  Tbase = 5616,
  Ttangent = 5617,
  Tvariable = 5619,
  Tuvw = 5671,
  Tsegment = 5672,
  Tpolygonselection = 5673,
  Tpointselection = 5674,
  Tvertexmap = 5682,
  Tedgeselection = 5701,
  Tsds = 1007579,
  Ttexture = 5613,     // host number: puts a material on its object
  Trestriction = 5690, // host number: links vertex maps to the modifiers they restrict
};

// Other node families: shaders, materials, post effects and the document (host numbers where not fixed).
enum
{
  Mbase = 5703,
  Mmaterial = 5702, // host number: the host's standard material
  Xbase = 5707,
  VPbase = 5709,
  Tbasedocument = 110059,
};

// Node bits.
enum
{
  BIT_ACTIVE = 2,
  BIT_CONTROLOBJECT = 0x200,
};

// Dirty flags; GetDirty(flags) sums the counts of the flags given.
enum
{
  DIRTYFLAGS_0 = 0,
  DIRTYFLAGS_MATRIX = 2,
  DIRTYFLAGS_DATA = 4,
  DIRTYFLAGS_SELECT = 8,
  DIRTYFLAGS_CACHE = 16,
  DIRTYFLAGS_CHILDREN = 32,
  DIRTY_MATRIX = DIRTYFLAGS_MATRIX,
  DIRTY_DATA = DIRTYFLAGS_DATA,
  DIRTY_SELECT = DIRTYFLAGS_SELECT,
  DIRTY_CACHE = DIRTYFLAGS_CACHE,
  DIRTY_CHILDREN = DIRTYFLAGS_CHILDREN,
};

// Copy flags; the host honours only the no-hierarchy flag (the others are accepted and ignored).
enum
{
  COPYFLAGS_0 = 0,
  COPYFLAGS_NO_HIERARCHY = 4,
};

// Parameter access flags.
typedef LONG DESCFLAGS_GET;
typedef LONG DESCFLAGS_SET;
typedef LONG DESCFLAGS_ENABLE;
typedef LONG DESCFLAGS_DESC;
enum
{
  DESCFLAGS_GET_0 = 0,
  DESCFLAGS_GET_PARAM_GET = 2,
  DESCFLAGS_SET_0 = 0,
  DESCFLAGS_SET_PARAM_SET = 2,
  DESCFLAGS_SET_USERINTERACTION = 4,
  DESCFLAGS_ENABLE_0 = 0,
  DESCFLAGS_DESC_0 = 0,
  DESCFLAGS_DESC_LOADED = 2,
};

// One level of a parameter ID.
struct DescLevel
{
  LONG id = 0;
  LONG dtype = 0;
  LONG creator = 0;
  DescLevel() {}
  DescLevel(LONG i, LONG t = 0, LONG c = 0) : id(i), dtype(t), creator(c) {}
  friend bool operator==(const DescLevel& a, const DescLevel& b) { return a.id == b.id; }
};

// A parameter ID of one or more levels; the first level's ID is the container entry.
class DescID
{
public:
  DescID() {}
  DescID(LONG id) : levels_{DescLevel(id)} {}
  DescID(const DescLevel& a) : levels_{a} {}
  DescID(const DescLevel& a, const DescLevel& b) : levels_{a, b} {}
  DescID(const DescLevel& a, const DescLevel& b, const DescLevel& c) : levels_{a, b, c} {}
  LONG GetDepth() const { return (LONG)levels_.size(); }
  // Level i; a level past the depth reads as ID 0.
  const DescLevel& operator[](LONG i) const;
  void PushId(const DescLevel& level) { levels_.push_back(level); }
  friend bool operator==(const DescID& a, const DescID& b) { return a.levels_ == b.levels_; }
  friend bool operator!=(const DescID& a, const DescID& b) { return !(a == b); }

private:
  std::vector<DescLevel> levels_;
};

// Data of MSG_DESCRIPTION_CHECKDRAGANDDROP: whether element may be dropped onto parameter id. The host sets
// result to TRUE before asking; the node answers by setting it.
struct DescriptionCheckDragAndDrop
{
  DescID id;
  GeListNode* element = nullptr;
  Bool result = TRUE;
};

// Base of every node.
class Atom : public HostAllocated
{
public:
  virtual ~Atom();
  LONG GetType() const { return type_; }
  // TRUE for the node's own type and every type it derives from (a polygon object is a point object
  // and a base object; a plug-in node derives from its kind's base type).
  Bool IsInstanceOf(LONG type) const;
  // Sends a message to the node: the host's own handling first, then the plug-in's.
  Bool Message(LONG type, void* data = nullptr);
  // A new node of the same type with a copy of everything; null when memory runs out.
  Atom* GetClone(LONG flags = 0, AliasTrans* trans = nullptr) const;
  // Copies this node into dst, which must be of the same type.
  Bool CopyTo(Atom* dst, LONG flags = 0, AliasTrans* trans = nullptr) const;
  virtual Bool GetParameter(const DescID& id, GeData& t_data, DESCFLAGS_GET flags = 0);
  virtual Bool SetParameter(const DescID& id, const GeData& t_data, DESCFLAGS_SET flags = 0);

protected:
  explicit Atom(LONG type) : type_(type) {}
  // The host's part of Message; returns TRUE unless the message failed.
  virtual Bool HostMessage(LONG type, void* data);
  // Copies the class's own data; each class calls its base first.
  virtual Bool CopyDataTo(Atom* dst, LONG flags, AliasTrans* trans) const;
  // A fresh node of the same class and type, without data.
  virtual Atom* AllocEmpty() const = 0;

private:
  Atom(const Atom&) = delete;
  Atom& operator=(const Atom&) = delete;
  LONG type_;
};

// A node in a list: siblings, a parent, children; optionally owned by a plug-in's NodeData.
class GeListNode : public Atom
{
public:
  ~GeListNode() override;
  GeListNode* GetNext() const { return next_; }
  GeListNode* GetPred() const { return pred_; }
  GeListNode* GetUp() const { return up_; }
  GeListNode* GetDown() const { return down_; }
  GeListNode* GetDownLast() const;
  // Inserting first removes the node from where it was; inserting relative to itself does nothing.
  void InsertBefore(GeListNode* bl);
  void InsertAfter(GeListNode* bl);
  void InsertUnder(GeListNode* bl);
  void InsertUnderLast(GeListNode* bl);
  void Remove();
  // The document this node belongs to (through its list, its parents and, for tags, its object), or null.
  BaseDocument* GetDocument() const;
  // The list this node's top level lies in, or null.
  GeListHead* GetListHead() const;
  // The plug-in's instance for nodes made by a plug-in, else null.
  NodeData* GetNodeData() const { return nodeData_; }
  template <class T>
  T* GetNodeData() const
  {
    return static_cast<T*>(nodeData_);
  }

protected:
  explicit GeListNode(LONG type) : Atom(type) {}
  // Called when the node's children change.
  virtual void ChildrenChanged() {}

private:
  friend class GeListHead;
  friend struct NodeAccess;
  void Link(GeListNode* pred, GeListNode* next, GeListNode* up, GeListHead* head);
  GeListNode* next_ = nullptr;
  GeListNode* pred_ = nullptr;
  GeListNode* up_ = nullptr;
  GeListNode* down_ = nullptr;
  GeListHead* head_ = nullptr; // set on top-level nodes of a list only
  NodeData* nodeData_ = nullptr;
};

// The head of a list of nodes, owned by a document (objects) or an object (tags).
class GeListHead
{
public:
  explicit GeListHead(Atom* owner) : owner_(owner) {}
  ~GeListHead();
  GeListNode* GetFirst() const { return first_; }
  GeListNode* GetLast() const;
  Atom* GetOwner() const { return owner_; }
  void InsertFirst(GeListNode* node);
  void InsertLast(GeListNode* node);
  // Frees every node of the list with its children.
  void FlushAll();

private:
  friend class GeListNode;
  GeListHead(const GeListHead&) = delete;
  GeListHead& operator=(const GeListHead&) = delete;
  Atom* owner_;
  GeListNode* first_ = nullptr;
};

// A named node with a parameter container, bits, a marker and dirty counts.
class BaseList2D : public GeListNode
{
public:
  ~BaseList2D() override;
  String GetName() const { return name_; }
  void SetName(const String& name) { name_ = name; }
  BaseContainer* GetDataInstance() { return &data_; }
  const BaseContainer* GetDataInstance() const { return &data_; }
  BaseContainer GetData() const { return data_; }
  // Replaces the container, or with add merges bc's entries into it.
  void SetData(const BaseContainer& bc, Bool add = TRUE);

  void SetBit(LONG mask) { bits_ |= mask; }
  void DelBit(LONG mask) { bits_ &= ~mask; }
  void ToggleBit(LONG mask) { bits_ ^= mask; }
  Bool GetBit(LONG mask) const { return (bits_ & mask) ? TRUE : FALSE; }
  LONG GetAllBits() const { return bits_; }
  void SetAllBits(LONG bits) { bits_ = bits; }

  const GeMarker& GetMarker() const { return marker_; }
  // Sum of the change counts of the given dirty flags; every count only grows.
  virtual LONG GetDirty(LONG flags) const;
  // Counts one change for each given flag.
  void SetDirty(LONG flags);

  Bool GetParameter(const DescID& id, GeData& t_data, DESCFLAGS_GET flags = 0) override;
  Bool SetParameter(const DescID& id, const GeData& t_data, DESCFLAGS_SET flags = 0) override;

  // The live node with this marker, or null.
  static BaseList2D* FindByMarker(const GeMarker& marker);

  // Shaders owned by this node (a material's channel shaders, a shader's sub-shaders); they are freed and
  // cloned with it. InsertShader puts shader after pred (first when null), moving it from where it was.
  BaseShader* GetFirstShader() const;
  void InsertShader(BaseShader* shader, BaseShader* pred = nullptr);

  // The node's parameters: its type's description (the plug-in's GetDDescription, else the registered
  // resource) followed by its user data (group ID_USERDATA, one entry per element at (ID_USERDATA, index)).
  Bool GetDescription(Description* description, DESCFLAGS_DESC flags);

protected:
  explicit BaseList2D(LONG type);
  Bool HostMessage(LONG type, void* data) override;
  Bool CopyDataTo(Atom* dst, LONG flags, AliasTrans* trans) const override;
  void ChildrenChanged() override { SetDirty(DIRTYFLAGS_CHILDREN); }

private:
  friend struct NodeAccess;
  enum
  {
    kDirtyKinds = 5
  };
  static LONG DirtySlot(LONG flag);
  String name_;
  BaseContainer data_;
  LONG bits_ = 0;
  GeMarker marker_;
  GeListHead shaders_;
  LONG dirty_[kDirtyKinds] = {0, 0, 0, 0, 0};
};

// An array of nodes, as the document hands out selections.
class AtomArray
{
public:
  static AtomArray* Alloc();
  static void Free(AtomArray*& array);
  LONG GetCount() const { return (LONG)atoms_.size(); }
  // Element i, or null outside the array.
  Atom* GetIndex(LONG i) const { return i >= 0 && i < GetCount() ? atoms_[(size_t)i] : nullptr; }
  void Append(Atom* atom) { atoms_.push_back(atom); }
  void Flush() { atoms_.clear(); }
  LONG Find(Atom* atom) const;

private:
  std::vector<Atom*> atoms_;
};

// Remaps links inside copies: every node copied while the AliasTrans is passed is recorded with its source,
// and Translate points the copies' links that name a recorded source at that source's copy instead.
class AliasTrans : public HostAllocated
{
public:
  static AliasTrans* Alloc() { return new AliasTrans(); }
  static void Free(AliasTrans*& trans)
  {
    delete trans;
    trans = nullptr;
  }
  Bool Init(const BaseDocument* doc)
  {
    (void)doc;
    pairs_.clear();
    return TRUE;
  }
  // connectOldGoals is accepted for the interface; links to nodes outside the copies are kept as they are.
  void Translate(Bool connectOldGoals);

private:
  friend struct host::AliasTransAccess;
  // Records that copy was made from source.
  void Add(const BaseList2D* source, BaseList2D* copy);
  // Translate only links to shaders (GetClone without an AliasTrans does this for its own copy).
  void SetShadersOnly(Bool only) { shadersOnly_ = only; }

  std::vector<std::pair<GeMarker, GeMarker>> pairs_; // source, copy
  Bool shadersOnly_ = FALSE;
};
