// Atoms, list nodes, list heads and named nodes: identity, hierarchy, messages, copies and parameters.
#include "api_baselist.h"

#include <map>
#include <mutex>
#include <unordered_map>
#include "api_basedocument.h"
#include "api_baseobject.h"
#include "api_basetag.h"
#include "api_nodedata.h"
#include "api_description.h"
#include "api_shader.h"
#include "node_access.h"
#include "host_nodes.h"

namespace
{
// Live nodes by marker, so links resolve only to nodes that still exist.
struct NodeTable
{
  // Guards live and issued; every function below that reads or changes the table takes it first.
  std::mutex lock;
  // Key(marker) to node: entries are added by the BaseList2D constructor, removed by its
  // destructor and moved by TakeOverMarker.
  std::unordered_map<LULONG, BaseList2D*> live;
  // The last id handed out, shared by node construction and IssueMarker, so an issued marker and a
  // node's marker never get the same id.
  LULONG issued = 0;
};

NodeTable& Nodes()
{
  // Allocated once and never deleted, so the table stays usable by node destructors that run
  // during program shutdown.
  static NodeTable* table = new NodeTable();
  return *table;
}

// A change announced on a tag is a change of its object: generators fingerprint their inputs by the objects'
// dirty counts, and a user who edits a tag expects what depends on the object to follow.
void CountChangeOnTagObject(const BaseList2D* node)
{
  // Only tags pass on a change to their object; any other node returns here.
  if (!node->IsInstanceOf(Tbase))
    return;
  // A tag that is not on an object has no object, and then nothing is marked.
  BaseObject* op = static_cast<const BaseTag*>(node)->GetObject();
  if (op)
    op->SetDirty(DIRTYFLAGS_DATA);
}

LULONG Key(const GeMarker& m)
{
  // Packs the two halves into one map key, first in the high 32 bits; for example first 1 and
  // second 5 give 0x100000005.
  return ((LULONG)m.first << 32) | m.second;
}

struct TypeTable
{
  std::mutex lock;
  // Type to its direct base; DerivesFrom walks this map upward.
  std::map<LONG, LONG> parent;
  TypeTable()
  {
    // The built-in chains, for example Opolygon to Opoint to Obase and Tpoint to Tvariable to
    // Tbase.
    const LONG builtIn[][2] = {
      {Opolygon, Opoint},       {Ospline, Opoint},       {Oline, Opoint},
      {Opoint, Obase},          {Onull, Obase},          {Oinstance, Obase},
      {Tpoint, Tvariable},      {Tpolygon, Tvariable},   {Tuvw, Tvariable},
      {Tsegment, Tvariable},    {Ttangent, Tvariable},   {Tvertexmap, Tvariable},
      {Tvariable, Tbase},       {Tphong, Tbase},         {Tpolygonselection, Tbase},
      {Tpointselection, Tbase}, {Tedgeselection, Tbase}, {Trestriction, Tbase},
      {Ttexture, Tbase},        {Tsds, Tbase},           {Ocamera, Obase},
      {Olight, Obase},          {Mmaterial, Mbase},
    };
    // RegisterBaseType may later overwrite any of these entries.
    for (const auto& pair : builtIn)
      parent[pair[0]] = pair[1];
  }
};

TypeTable& Types()
{
  // Never deleted, like the node table, so type checks still work during shutdown.
  static TypeTable* table = new TypeTable();
  return *table;
}

// Sub-IDs 1000, 1001 and 1002 select x, y and z in GetParameter and SetParameter.
const LONG kVectorX = 1000; // sub-IDs of a vector parameter's components
} // namespace

namespace host
{
namespace nodes
{
void RegisterBaseType(LONG type, LONG base)
{
  TypeTable& t = Types();
  std::lock_guard<std::mutex> guard(t.lock);
  // A type given as its own base is not stored, so no entry points at itself; DerivesFrom already
  // matches a type with itself by equality.
  if (type != base)
    t.parent[type] = base;
}

Bool DerivesFrom(LONG type, LONG base)
{
  TypeTable& t = Types();
  std::lock_guard<std::mutex> guard(t.lock);
  // At most 32 steps: a longer chain or a cycle in the map answers FALSE. For example,
  // DerivesFrom(Opolygon, Obase) steps Opolygon to Opoint to Obase and returns TRUE on the third
  // test.
  for (int depth = 0; depth < 32; ++depth)
  {
    if (type == base)
      return TRUE;
    auto it = t.parent.find(type);
    // A type with no recorded base ends the chain without a match.
    if (it == t.parent.end())
      return FALSE;
    type = it->second;
  }
  return FALSE;
}

LONG LiveNodeCount()
{
  NodeTable& n = Nodes();
  std::lock_guard<std::mutex> guard(n.lock);
  // Counts the nodes now registered, which are the constructed BaseList2D nodes not yet destroyed.
  return (LONG)n.live.size();
}
} // namespace nodes
} // namespace host

const DescLevel& DescID::operator[](LONG i) const
{
  static const DescLevel none;
  // An index out of range yields a default level, so callers may read id[0] or id[1] without
  // checking the depth first.
  return i >= 0 && i < GetDepth() ? levels_[(size_t)i] : none;
}

// ---- Atom

Atom::~Atom() {}

Bool Atom::IsInstanceOf(LONG type) const
{
  // Goes through the type table, so a polygon object is also an instance of Opoint and Obase.
  return host::nodes::DerivesFrom(type_, type);
}

Bool Atom::HostMessage(LONG, void*)
{
  return TRUE;
}

Bool Atom::Message(LONG type, void* data)
{
  // The host's handling always runs first; when node data exists, its answer replaces the host's
  // result.
  Bool result = HostMessage(type, data);
  const GeListNode* node = dynamic_cast<const GeListNode*>(this);
  if (node && node->GetNodeData())
    return node->GetNodeData()->Message(const_cast<GeListNode*>(node), type, data);
  return result;
}

Bool Atom::CopyDataTo(Atom*, LONG, AliasTrans*) const
{
  return TRUE;
}

Bool Atom::CopyTo(Atom* dst, LONG flags, AliasTrans* trans) const
{
  // Refuses a null target, a copy onto itself and a target of another type; later casts of dst
  // rely on the type check.
  if (!dst || dst == this || dst->GetType() != GetType())
    return FALSE;
  if (!CopyDataTo(dst, flags, trans))
    return FALSE;
  // Once the host data is copied, node data copies its own state, but only when both sides have
  // node data.
  const GeListNode* src = dynamic_cast<const GeListNode*>(this);
  GeListNode* dnode = dynamic_cast<GeListNode*>(dst);
  if (src && dnode && src->GetNodeData() && dnode->GetNodeData())
    return src->GetNodeData()->CopyTo(dnode->GetNodeData(), const_cast<GeListNode*>(src), dnode, flags, trans);
  return TRUE;
}

Atom* Atom::GetClone(LONG flags, AliasTrans* trans) const
{
  // Without the caller's AliasTrans the copy's links to its own shaders still reach the copied shaders.
  AliasTrans own;
  // A local AliasTrans is made shaders-only, so Translate below moves only links whose targets are
  // shaders.
  if (!trans)
  {
    host::AliasTransAccess::SetShadersOnly(&own, TRUE);
    trans = &own;
  }
  Atom* copy = AllocEmpty();
  if (!copy)
    return nullptr;
  bool copied = CopyTo(copy, flags, trans);
  // Only the local AliasTrans is translated here; a caller who passes one translates it after the
  // whole copy.
  if (copied && trans == &own)
    own.Translate(FALSE);
  if (!copied)
  {
    // A failed list node goes through Destroy, so children and node data already copied into it
    // are freed too.
    GeListNode* node = dynamic_cast<GeListNode*>(copy);
    if (node)
      NodeAccess::Destroy(node);
    else
      delete copy;
    return nullptr;
  }
  return copy;
}

Bool Atom::GetParameter(const DescID&, GeData& t_data, DESCFLAGS_GET)
{
  // The output is reset even though the call fails.
  t_data = GeData();
  return FALSE;
}

Bool Atom::SetParameter(const DescID&, const GeData&, DESCFLAGS_SET)
{
  return FALSE;
}

// ---- GeListNode

void NodeAccess::Destroy(GeListNode* node)
{
  if (!node)
    return;
  // Unlinking first keeps the node's old neighbours and its parent consistent before any freeing
  // starts.
  node->Remove();
  // Each Destroy unlinks the child, which moves down_ to its next sibling, so the loop ends once
  // no children are left.
  while (node->down_)
    Destroy(node->down_);
  if (node->nodeData_)
  {
    // Free runs while the node is still whole, before its node data and the node itself are
    // deleted.
    node->nodeData_->Free(node);
    delete node->nodeData_;
    node->nodeData_ = nullptr;
  }
  // An object's tags and caches are released while the node is still a full BaseObject, before
  // delete.
  if (BaseObject* op = dynamic_cast<BaseObject*>(node))
    ReleaseObjectContents(op);
  delete node;
}

GeListNode::~GeListNode()
{
  // Nodes are normally freed through NodeAccess::Destroy; this keeps a direct delete safe.
  Remove();
  // Covers a direct delete: children go through Destroy here too, but node data is only deleted,
  // without Free.
  while (down_)
    NodeAccess::Destroy(down_);
  if (nodeData_)
  {
    delete nodeData_;
    nodeData_ = nullptr;
  }
}

GeListNode* GeListNode::GetDownLast() const
{
  // Null when there are no children.
  GeListNode* n = down_;
  while (n && n->next_)
    n = n->next_;
  return n;
}

// Expects an unlinked node. pred and next must be neighbours in one list, the one under up or in
// head; only top-level nodes keep head_, while children keep up_.
void GeListNode::Link(GeListNode* pred, GeListNode* next, GeListNode* up, GeListHead* head)
{
  pred_ = pred;
  next_ = next;
  up_ = up;
  head_ = up ? nullptr : head;
  // Whoever pointed at the old first node (its predecessor, the parent's down_ or the head's
  // first_) now points here.
  if (pred)
    pred->next_ = this;
  else if (up)
    up->down_ = this;
  else if (head)
    head->first_ = this;
  if (next)
    next->pred_ = this;
  // The parent hears of every new child.
  if (up)
    up->ChildrenChanged();
}

namespace
{
// Whether node lies in the subtree of root (root included).
bool InSubtree(const GeListNode* node, const GeListNode* root)
{
  for (const GeListNode* n = node; n; n = n->GetUp())
    if (n == root)
      return true;
  return false;
}
} // namespace

void GeListNode::InsertBefore(GeListNode* bl)
{
  // Inserting relative to a node inside this node's own subtree, this node included, would make a
  // cycle, so such a call does nothing.
  if (!bl || InSubtree(bl, this))
    return;
  Remove();
  // bl's links are read after Remove, because removing this node can change them when it was bl's
  // neighbour.
  Link(bl->pred_, bl, bl->up_, bl->head_);
}

void GeListNode::InsertAfter(GeListNode* bl)
{
  if (!bl || InSubtree(bl, this))
    return;
  Remove();
  Link(bl, bl->next_, bl->up_, bl->head_);
}

void GeListNode::InsertUnder(GeListNode* bl)
{
  if (!bl || InSubtree(bl, this))
    return;
  Remove();
  // The node becomes the first child of bl.
  Link(nullptr, bl->down_, bl, nullptr);
}

void GeListNode::InsertUnderLast(GeListNode* bl)
{
  if (!bl || InSubtree(bl, this))
    return;
  Remove();
  // The last child is found after Remove, so it is never this node itself.
  Link(bl->GetDownLast(), nullptr, bl, nullptr);
}

void GeListNode::Remove()
{
  // Kept because up_ is cleared below but the old parent still has to be notified.
  GeListNode* up = up_;
  if (pred_)
    pred_->next_ = next_;
  else if (up_)
    up_->down_ = next_;
  else if (head_)
    head_->first_ = next_;
  if (next_)
    next_->pred_ = pred_;
  bool wasLinked = pred_ || next_ || up_ || head_;
  pred_ = next_ = up_ = nullptr;
  head_ = nullptr;
  // Only a node that had a parent sends ChildrenChanged; calling Remove on an unlinked node
  // changes nothing.
  if (up && wasLinked)
    up->ChildrenChanged();
}

GeListHead* GeListNode::GetListHead() const
{
  // Climbs to the top-level ancestor, then to the first node of its list; that node's head_ is the
  // list head.
  const GeListNode* n = this;
  while (n->up_)
    n = n->up_;
  while (n->pred_)
    n = n->pred_;
  return n->head_;
}

BaseDocument* GeListNode::GetDocument() const
{
  const GeListNode* node = this;
  // At most 64 owner steps, each from a node's list up to the node that owns the list; a deeper
  // chain answers null.
  for (int depth = 0; node && depth < 64; ++depth)
  {
    GeListHead* head = node->GetListHead();
    // A list without a head or without an owner is in no document.
    if (!head || !head->GetOwner())
      return nullptr;
    Atom* owner = head->GetOwner();
    // By type, so that the node code needs nothing of the document's.
    if (owner->GetType() == Tbasedocument)
      return static_cast<BaseDocument*>(owner);
    // An owner that is not a list node gives null here, and the loop ends with null.
    node = dynamic_cast<GeListNode*>(owner);
  }
  return nullptr;
}

// ---- GeListHead

GeListHead::~GeListHead()
{
  // Destroying a head destroys every node still in its list.
  FlushAll();
}

GeListNode* GeListHead::GetLast() const
{
  GeListNode* n = first_;
  while (n && n->next_)
    n = n->next_;
  return n;
}

void GeListHead::InsertFirst(GeListNode* node)
{
  if (!node)
    return;
  node->Remove();
  // Remove runs before Link, because Link expects an unlinked node.
  node->Link(nullptr, first_, nullptr, this);
}

void GeListHead::InsertLast(GeListNode* node)
{
  if (!node)
    return;
  node->Remove();
  // The last node is found after Remove, so it is never the node being inserted.
  node->Link(GetLast(), nullptr, nullptr, this);
}

void GeListHead::FlushAll()
{
  // Each Destroy unlinks first_ and moves it on to the next node.
  while (first_)
    NodeAccess::Destroy(first_);
}

// ---- BaseList2D

BaseList2D::BaseList2D(LONG type) : GeListNode(type), shaders_(this)
{
  NodeTable& n = Nodes();
  std::lock_guard<std::mutex> guard(n.lock);
  LULONG id = ++n.issued;
  // The high half plus one is never zero; for example id 1 gives first 1 and second 1.
  marker_.first = (ULONG)(id >> 32) + 1; // never all zero
  marker_.second = (ULONG)id;
  // Registered at construction, so FindByMarker can resolve the node until its destructor erases
  // it.
  n.live[Key(marker_)] = this;
}

BaseList2D::~BaseList2D()
{
  NodeTable& n = Nodes();
  std::lock_guard<std::mutex> guard(n.lock);
  n.live.erase(Key(marker_));
}

GeMarker host::nodes::IssueMarker()
{
  NodeTable& n = Nodes();
  std::lock_guard<std::mutex> guard(n.lock);
  LULONG id = ++n.issued;
  GeMarker marker;
  // The same id scheme as the constructor, but the marker is not registered for any node.
  marker.first = (ULONG)(id >> 32) + 1;
  marker.second = (ULONG)id;
  return marker;
}

bool NodeAccess::TakeOverMarker(BaseList2D* node, const GeMarker& marker)
{
  NodeTable& n = Nodes();
  std::lock_guard<std::mutex> guard(n.lock);
  // Refuses a null node, a marker whose Content() is false and a marker that a live node already
  // holds.
  if (!node || !marker.Content() || n.live.count(Key(marker)))
    return false;
  // The old key is dropped, so FindByMarker on the node's former marker now returns null.
  n.live.erase(Key(node->marker_));
  node->marker_ = marker;
  n.live[Key(marker)] = node;
  return true;
}

BaseList2D* BaseList2D::FindByMarker(const GeMarker& marker)
{
  NodeTable& n = Nodes();
  std::lock_guard<std::mutex> guard(n.lock);
  auto it = n.live.find(Key(marker));
  return it == n.live.end() ? nullptr : it->second;
}

void BaseList2D::SetData(const BaseContainer& bc, Bool add)
{
  // add merges into the existing container; otherwise the container is replaced whole.
  if (add)
    data_.MergeContainer(bc);
  else
    data_ = bc;
}

LONG BaseList2D::DirtySlot(LONG flag)
{
  // Only single flags have a slot; a combination or an unknown flag gives -1 and is skipped by the
  // callers.
  switch (flag)
  {
    case DIRTYFLAGS_MATRIX: return 0;
    case DIRTYFLAGS_DATA: return 1;
    case DIRTYFLAGS_SELECT: return 2;
    case DIRTYFLAGS_CACHE: return 3;
    case DIRTYFLAGS_CHILDREN: return 4;
    default: return -1;
  }
}

LONG BaseList2D::GetDirty(LONG flags) const
{
  ULONG sum = 0; // unsigned: wrapping is defined, and callers only compare counts for change
  // Visits each single bit from 1 to DIRTYFLAGS_CHILDREN. For example, with MATRIX|DATA, counters
  // 3 and 5 and a container count of 2, the sum is 10.
  for (LONG flag = 1; flag <= DIRTYFLAGS_CHILDREN; flag <<= 1)
  {
    LONG slot = DirtySlot(flag);
    if ((flags & flag) && slot >= 0)
      sum += (ULONG)dirty_[slot];
  }
  // DATA also includes the container's own dirty count, so a change made through the container
  // shows as well.
  if (flags & DIRTYFLAGS_DATA)
    sum += (ULONG)data_.GetDirty();
  return (LONG)sum;
}

void BaseList2D::SetDirty(LONG flags)
{
  for (LONG flag = 1; flag <= DIRTYFLAGS_CHILDREN; flag <<= 1)
  {
    LONG slot = DirtySlot(flag);
    if ((flags & flag) && slot >= 0)
      dirty_[slot] = (LONG)((ULONG)dirty_[slot] + 1);
  }
}

Bool BaseList2D::HostMessage(LONG type, void* data)
{
  // Both messages advance the data counter; a change also advances the object of a tag.
  if (type == MSG_UPDATE || type == MSG_CHANGE)
    SetDirty(DIRTYFLAGS_DATA);
  if (type == MSG_CHANGE)
    CountChangeOnTagObject(this);
  return GeListNode::HostMessage(type, data);
}

Bool BaseList2D::CopyDataTo(Atom* dst, LONG flags, AliasTrans* trans) const
{
  if (!GeListNode::CopyDataTo(dst, flags, trans))
    return FALSE;
  // CopyTo has already checked that dst has this node's type.
  BaseList2D* d = static_cast<BaseList2D*>(dst);
  d->name_ = name_;
  d->data_ = data_;
  d->bits_ = bits_;
  // The copy's data counter moves on, so whatever fingerprints it sees new data.
  d->SetDirty(DIRTYFLAGS_DATA);
  if (trans)
    host::AliasTransAccess::Add(trans, this, d);
  // Shaders already on the destination are destroyed before the clones are appended in order.
  d->shaders_.FlushAll();
  for (BaseShader* sh = GetFirstShader(); sh; sh = sh->GetNext())
  {
    // Shaders are cloned with their own hierarchy even under COPYFLAGS_NO_HIERARCHY; that flag
    // only drops this node's children.
    BaseShader* copy = static_cast<BaseShader*>(sh->GetClone(flags & ~COPYFLAGS_NO_HIERARCHY, trans));
    if (!copy)
      return FALSE;
    d->shaders_.InsertLast(copy);
  }
  if (flags & COPYFLAGS_NO_HIERARCHY)
    return TRUE;
  // Existing children of the destination are destroyed first; the clones are then appended under
  // it in source order.
  while (d->GetDown())
    NodeAccess::Destroy(d->GetDown());
  for (GeListNode* child = GetDown(); child; child = child->GetNext())
  {
    GeListNode* copy = static_cast<GeListNode*>(child->GetClone(flags, trans));
    if (!copy)
      return FALSE;
    copy->InsertUnderLast(d);
  }
  return TRUE;
}

Bool BaseList2D::GetParameter(const DescID& id, GeData& t_data, DESCFLAGS_GET flags)
{
  NodeData* nd = GetNodeData();
  if (nd)
  {
    DESCFLAGS_GET f = flags;
    // Node data can refuse the read (FALSE) or answer it itself by setting DESCFLAGS_GET_PARAM_GET
    // in f.
    if (!nd->GetDParameter(this, id, t_data, f))
      return FALSE;
    if (f & DESCFLAGS_GET_PARAM_GET)
      return TRUE;
  }
  // A user-data id needs a second level, and that level names the entry.
  if (id[0].id == ID_USERDATA && id.GetDepth() >= 2)
  {
    String name;
    return host::nodes::GetUserData(this, id[1].id, name, t_data);
  }
  const GeData* stored = data_.GetDataPointer(id[0].id);
  if (!stored)
  {
    t_data = GeData();
    return FALSE;
  }
  // A vector component read: for example, sub-ID 1001 on a stored vector yields its y as a real.
  if (id.GetDepth() >= 2 && stored->GetType() == DA_VECTOR && id[1].id >= kVectorX && id[1].id <= kVectorX + 2)
    t_data = GeData(stored->GetVector()[id[1].id - kVectorX]);
  else
    t_data = *stored;
  return TRUE;
}

Bool BaseList2D::SetParameter(const DescID& id, const GeData& t_data, DESCFLAGS_SET flags)
{
  NodeData* nd = GetNodeData();
  DESCFLAGS_SET f = flags;
  // Node data can refuse the write; when it sets DESCFLAGS_SET_PARAM_SET, it has stored the value
  // and the container is left alone.
  if (nd && !nd->SetDParameter(this, id, t_data, f))
    return FALSE;
  if (id[0].id == ID_USERDATA && id.GetDepth() >= 2 && !(f & DESCFLAGS_SET_PARAM_SET))
  {
    if (!host::nodes::SetUserDataValue(this, id[1].id, t_data))
      return FALSE;
  }
  else if (!(f & DESCFLAGS_SET_PARAM_SET))
  {
    const GeData* stored = data_.GetDataPointer(id[0].id);
    // A component write reads the vector, replaces one axis with t_data's real and writes it back;
    // without a stored vector, t_data goes whole under id[0].
    if (id.GetDepth() >= 2 && stored && stored->GetType() == DA_VECTOR && id[1].id >= kVectorX &&
        id[1].id <= kVectorX + 2)
    {
      Vector v = stored->GetVector();
      v[id[1].id - kVectorX] = t_data.GetReal();
      data_.SetVector(id[0].id, v);
    }
    else
    {
      data_.SetData(id[0].id, t_data);
    }
  }
  // Sent after every accepted set, including sets that node data handled itself.
  Message(MSG_DESCRIPTION_VALIDATE, nullptr);
  return TRUE;
}

BaseShader* BaseList2D::GetFirstShader() const
{
  return static_cast<BaseShader*>(shaders_.GetFirst());
}

namespace
{
// The node that holds n: its parent, else the owner of its list (a document, an object, a shader's owner).
const GeListNode* HolderOf(const GeListNode* n)
{
  // Used by InsertShader to walk outward from a node through parents and the owners of lists.
  if (n->GetUp())
    return n->GetUp();
  GeListHead* head = n->GetListHead();
  return head ? dynamic_cast<const GeListNode*>(head->GetOwner()) : nullptr;
}
} // namespace

void BaseList2D::InsertShader(BaseShader* shader, BaseShader* pred)
{
  if (!shader || shader == pred)
    return;
  // A shader cannot come to hold the node that holds it.
  for (const GeListNode* n = this; n; n = HolderOf(n))
    if (n == shader)
      return;
  // pred counts only when it is in this node's shader list; otherwise the shader goes first.
  if (pred && pred->GetListHead() == &shaders_)
    shader->InsertAfter(pred);
  else
    shaders_.InsertFirst(shader);
}

// ---- AliasTrans

void AliasTrans::Add(const BaseList2D* source, BaseList2D* copy)
{
  // Markers are stored instead of pointers, so Translate resolves only nodes that still exist.
  if (source && copy)
    pairs_.emplace_back(source->GetMarker(), copy->GetMarker());
}

namespace
{
// Points the links of bc (and of its sub-containers) that name a source at its copy.
void TranslateLinks(BaseContainer& bc, const std::map<LULONG, GeMarker>& copyOf, Bool shadersOnly)
{
  // Index ids run until GetIndexId returns NOTOK.
  for (LONG i = 0; bc.GetIndexId(i) != NOTOK; ++i)
  {
    GeData* value = bc.GetIndexData(i);
    if (BaseContainer* sub = value->GetContainer())
    {
      // A sub-container is translated on a copy and written back only when something in it
      // changed.
      BaseContainer translated = *sub;
      TranslateLinks(translated, copyOf, shadersOnly);
      if (translated != *sub)
        bc.SetData(bc.GetIndexId(i), GeData(translated));
      continue;
    }
    BaseLink* link = value->GetBaseLink();
    if (!link)
      continue;
    // Links whose target is not a recorded source stay as they are.
    auto it = copyOf.find(Key(link->GetTarget()));
    if (it == copyOf.end())
      continue;
    // In shaders-only mode only links to existing nodes that are Xbase instances are moved.
    if (shadersOnly)
    {
      BaseList2D* target = BaseList2D::FindByMarker(link->GetTarget());
      if (!target || !target->IsInstanceOf(Xbase))
        continue;
    }
    BaseLink moved;
    moved.SetTarget(it->second);
    bc.SetData(bc.GetIndexId(i), GeData(moved));
  }
}
} // namespace

void AliasTrans::Translate(Bool)
{
  // Keyed by source marker; a source recorded twice maps to its last copy.
  std::map<LULONG, GeMarker> copyOf;
  for (const auto& pair : pairs_)
    copyOf[Key(pair.first)] = pair.second;
  // Only copies that still exist get their containers translated.
  for (const auto& pair : pairs_)
    if (BaseList2D* copy = BaseList2D::FindByMarker(pair.second))
      TranslateLinks(*copy->GetDataInstance(), copyOf, shadersOnly_);
  // Cleared, so a second Translate does nothing until new pairs are added.
  pairs_.clear();
}

// ---- AtomArray

AtomArray* AtomArray::Alloc()
{
  return new AtomArray();
}

void AtomArray::Free(AtomArray*& array)
{
  delete array;
  // The caller's pointer is set to null.
  array = nullptr;
}

LONG AtomArray::Find(Atom* atom) const
{
  // Linear search that returns the first match, or NOTOK when the atom is absent.
  for (size_t i = 0; i < atoms_.size(); ++i)
    if (atoms_[i] == atom)
      return (LONG)i;
  return NOTOK;
}
