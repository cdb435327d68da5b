// Nodes: hierarchy, global matrices, markers and links, dirty counts, type info, bits, names, tags, clones, parameters.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>
#include "api.h"
#include "host_memory.h"
#include "host_nodes.h"

namespace
{
// Direct children only: the first child, then its siblings through GetNext.
std::vector<BaseObject*> Children(BaseObject* op)
{
  std::vector<BaseObject*> out;
  for (BaseObject* c = op->GetDown(); c; c = c->GetNext())
    out.push_back(c);
  return out;
}

// Walks the sibling links both ways so a broken pred/next pair shows up.
void ExpectConsistent(BaseObject* first)
{
  // The first node of a level must have no predecessor.
  BaseObject* pred = nullptr;
  for (BaseObject* op = first; op; op = op->GetNext())
  {
    EXPECT_EQ(op->GetPred(), pred);
    if (op->GetDown())
    {
      // The first child must point back up to op; the recursion then checks the whole subtree.
      EXPECT_EQ(op->GetDown()->GetUp(), op);
      ExpectConsistent(op->GetDown());
    }
    pred = op;
  }
}
} // namespace

TEST(Nodes, HierarchyInsertionAndRemoval)
{
  host::memory::Watch watch;
  BaseObject* root = BaseObject::Alloc(Onull);
  BaseObject* a = BaseObject::Alloc(Onull);
  BaseObject* b = BaseObject::Alloc(Onull);
  BaseObject* c = BaseObject::Alloc(Onull);
  // InsertUnder puts a node first and InsertUnderLast puts it last, so the order goes a, then a b,
  // then c a b.
  a->InsertUnder(root);
  b->InsertUnderLast(root);
  c->InsertUnder(root);
  EXPECT_EQ(Children(root), (std::vector<BaseObject*>{c, a, b}));
  // InsertAfter moves c from the front to behind b, giving a b c. The next InsertBefore gives b a
  // c.
  c->InsertAfter(b);
  EXPECT_EQ(Children(root), (std::vector<BaseObject*>{a, b, c}));
  a->InsertBefore(c);
  EXPECT_EQ(Children(root), (std::vector<BaseObject*>{b, a, c}));
  EXPECT_EQ(root->GetDownLast(), c);
  ExpectConsistent(root);
  // Inserting a node under itself or its own descendant would make a cycle: refused.
  root->InsertUnder(a);
  a->InsertUnder(a);
  EXPECT_EQ(root->GetUp(), nullptr);
  EXPECT_EQ(a->GetUp(), root);
  // Remove relinks the remaining siblings and clears a's up and next links.
  a->Remove();
  EXPECT_EQ(Children(root), (std::vector<BaseObject*>{b, c}));
  EXPECT_EQ(a->GetUp(), nullptr);
  EXPECT_EQ(a->GetNext(), nullptr);
  BaseObject::Free(a);
  BaseObject::Free(root); // frees b and c with it
  // Free clears the pointer it is given.
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(Nodes, GlobalMatricesFollowTheParents)
{
  BaseObject* parent = BaseObject::Alloc(Onull);
  BaseObject* child = BaseObject::Alloc(Onull);
  child->InsertUnder(parent);
  // The Matrix arguments are offset, v1, v2, v3, as the later test's use of off, v1 and v3 shows.
  Matrix p(Vector(10, 0, 0), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 2));
  parent->SetMg(p);
  Matrix want(Vector(1, 2, 3), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
  // SetMg derives the child's local matrix so that its global one equals want. This is checked by
  // mapping three probe points within 1e-12.
  child->SetMg(want);
  Matrix got = child->GetMg();
  for (const Vector& probe : {Vector(0, 0, 0), Vector(1, 2, 3), Vector(-4, 5, 0.5)})
  {
    Vector d = got * probe - want * probe;
    EXPECT_LT(Len(d), 1e-12);
  }
  // The local matrix maps into the parent's space: parent * local = global.
  Vector q(3, -1, 2);
  EXPECT_LT(Len(parent->GetMg() * (child->GetMl() * q) - want * q), 1e-12);
  BaseObject::Free(parent);
}

// Under a parent flattened along y the child's global matrix reaches what the parent can hold, and its local parts
// along the lost axis stay (the inverse of a singular matrix, the identity, would put the world matrix into the
// local one and move the child by the parent twice).
TEST(Nodes, SetMgUnderAParentWithoutAnInverseKeepsTheLostAxis)
{
  BaseObject* parent = BaseObject::Alloc(Onull);
  BaseObject* child = BaseObject::Alloc(Onull);
  child->InsertUnder(parent);
  // v2 is zero, so the parent maps a local (x, y, z) to (100 + 2x, 0, z) and drops y.
  parent->SetMl(Matrix(Vector(100, 0, 0), Vector(2, 0, 0), Vector(0, 0, 0), Vector(0, 0, 1)));
  Matrix local(Vector(5, 7, 1), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
  child->SetMl(local);
  Matrix want = child->GetMg();
  want.off += Vector(30, 0, -4);
  // The old global offset is (110, 0, 1) and the wanted one is (140, 0, -3). 100 + 2x = 140 gives
  // local x = 20, 15 more than before. y cannot be reached, so 7 stays, and z goes to -3.
  child->SetMg(want);
  EXPECT_LT(Len(child->GetMg().off - want.off), 1e-12);
  // Only v1 and v3 are compared, since the parent drops every child axis's y part.
  EXPECT_TRUE(child->GetMg().v1 == want.v1 && child->GetMg().v3 == want.v3);
  EXPECT_LT(Len(child->GetMl().off - Vector(20, 7, -3)), 1e-12) << "local x +15, y kept, z -4";
  EXPECT_TRUE(child->GetMl().v2 == local.v2);
  BaseObject::Free(parent);
}

TEST(Nodes, MarkersAreUniqueAndLinksNeverReuseThem)
{
  // Markers seen so far: a repeat makes insert return false, even for a marker of a node already
  // freed.
  std::set<std::pair<ULONG, ULONG>> seen;
  for (int i = 0; i < 200; ++i)
  {
    // 200 nodes alternating between two types. Each marker must have content, be found while its
    // node lives and not be found once it is freed.
    BaseObject* op = BaseObject::Alloc(i % 2 ? Onull : Opolygon);
    const GeMarker& m = op->GetMarker();
    EXPECT_TRUE(m.Content());
    EXPECT_TRUE(seen.insert({m.first, m.second}).second) << "marker reused at " << i;
    EXPECT_EQ(BaseList2D::FindByMarker(m), op);
    GeMarker keep = m;
    BaseObject::Free(op);
    EXPECT_EQ(BaseList2D::FindByMarker(keep), nullptr);
  }
}

TEST(Nodes, DirtyCountsOnlyGrowAndFollowTheirFlags)
{
  PolygonObject* op = PolygonObject::Alloc(4, 1);
  // One change per step. Only the dirty counts of the flags in grows may rise; every other count
  // checked must stay the same.
  struct Step
  {
    const char* what;
    void (*change)(PolygonObject*);
    LONG grows; // the flags whose counts must grow
  } steps[] = {
    {"matrix",
     [](PolygonObject* o) { o->SetMl(Matrix(Vector(1, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1))); },
     DIRTYFLAGS_MATRIX},
    {"container", [](PolygonObject* o) { o->GetDataInstance()->SetLong(5, 1); }, DIRTYFLAGS_DATA},
    {"update", [](PolygonObject* o) { o->Message(MSG_UPDATE); }, DIRTYFLAGS_DATA},
    {"resize", [](PolygonObject* o) { o->ResizeObject(5, 1); }, DIRTYFLAGS_DATA},
    {"selection", [](PolygonObject* o) { o->GetPolygonS()->Select(0); }, DIRTYFLAGS_SELECT},
    {"point selection", [](PolygonObject* o) { o->GetPointS()->SelectAll(0, 2); }, DIRTYFLAGS_SELECT},
    {"cache", [](PolygonObject* o) { host::ObjectAccess::SetCache(o, BaseObject::Alloc(Onull)); }, DIRTYFLAGS_CACHE},
    {"child", [](PolygonObject* o) { BaseObject::Alloc(Onull)->InsertUnder(o); }, DIRTYFLAGS_CHILDREN},
    // A change announced on a tag is its object's; what a tag's plug-in writes into the tag on its own is not.
    {"tag parameter", [](PolygonObject* o) { o->GetTag(Tphong)->SetParameter(DescID(1002), GeData(0.3)); }, 0},
    {"tag container", [](PolygonObject* o) { o->GetTag(Tphong)->GetDataInstance()->SetReal(1002, 0.5); }, 0},
    {"change sent to a tag", [](PolygonObject* o) { o->GetTag(Tphong)->Message(MSG_CHANGE); }, DIRTYFLAGS_DATA},
    {"change sent to the object", [](PolygonObject* o) { o->Message(MSG_CHANGE); }, DIRTYFLAGS_DATA},
  };
  // Made before the loop, since the tag steps look up the Phong tag.
  ASSERT_NE(op->MakeTag(Tphong), nullptr);
  const LONG kinds[] = {DIRTYFLAGS_MATRIX, DIRTYFLAGS_DATA, DIRTYFLAGS_SELECT, DIRTYFLAGS_CACHE, DIRTYFLAGS_CHILDREN};
  for (const Step& s : steps)
  {
    std::vector<LONG> before;
    for (LONG k : kinds)
      before.push_back(op->GetDirty(k));
    LONG both = op->GetDirty(DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA);
    s.change(op);
    for (size_t i = 0; i < 5; ++i)
    {
      if (kinds[i] & s.grows)
      {
        EXPECT_GT(op->GetDirty(kinds[i]), before[i]) << s.what;
      }
      else
      {
        EXPECT_EQ(op->GetDirty(kinds[i]), before[i]) << s.what << " changed flag " << kinds[i];
      }
    }
    // Asking for two flags at once returns the sum of their separate counts.
    EXPECT_EQ(op->GetDirty(DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA),
              op->GetDirty(DIRTYFLAGS_MATRIX) + op->GetDirty(DIRTYFLAGS_DATA));
    if (s.grows & (DIRTYFLAGS_MATRIX | DIRTYFLAGS_DATA))
    {
      EXPECT_GT(op->GetDirty(6), both) << s.what;
    }
  }
  // Point writes count once the object is told with MSG_UPDATE, on the object and its point tag.
  BaseTag* points = op->GetTag(Tpoint);
  ASSERT_NE(points, nullptr);
  LONG tagBefore = points->GetDirty(DIRTYFLAGS_DATA);
  op->GetPointW()[0] = Vector(5, 5, 5);
  op->Message(MSG_UPDATE);
  EXPECT_GT(points->GetDirty(DIRTYFLAGS_DATA), tagBefore);
  // Converted in two steps because Free takes a BaseObject pointer by reference.
  PolygonObject* p = op;
  BaseObject* base = p;
  BaseObject::Free(base);
}

TEST(Nodes, TypeHierarchyAndInfo)
{
  // One type per case: the types it must and must not be an instance of, and its exact info flags.
  struct Case
  {
    LONG type;
    std::vector<LONG> is;
    std::vector<LONG> isNot;
    LONG info;
  } cases[] = {
    {Opolygon, {Opolygon, Opoint, Obase}, {Ospline, Oline, Onull}, OBJECT_POINTOBJECT | OBJECT_POLYGONOBJECT},
    {Ospline, {Ospline, Opoint, Obase}, {Opolygon, Oline}, OBJECT_POINTOBJECT | OBJECT_ISSPLINE},
    {Oline, {Oline, Opoint, Obase}, {Ospline, Opolygon}, OBJECT_POINTOBJECT},
    {Onull, {Onull, Obase}, {Opoint, Oinstance}, 0},
    {Oinstance, {Oinstance, Obase}, {Opoint, Onull}, 0},
  };
  for (const Case& c : cases)
  {
    BaseObject* op = BaseObject::Alloc(c.type);
    ASSERT_NE(op, nullptr) << c.type;
    EXPECT_EQ(op->GetType(), c.type);
    for (LONG t : c.is)
      EXPECT_TRUE(op->IsInstanceOf(t)) << c.type << " is " << t;
    for (LONG t : c.isNot)
      EXPECT_FALSE(op->IsInstanceOf(t)) << c.type << " is not " << t;
    // No object counts as an instance of the tag base.
    EXPECT_FALSE(op->IsInstanceOf(Tbase));
    EXPECT_EQ(op->GetInfo(), c.info);
    BaseObject::Free(op);
  }
  // An abstract type and an unknown id both give null.
  EXPECT_EQ(BaseObject::Alloc(Opoint), nullptr) << "the abstract point object cannot be made";
  EXPECT_EQ(BaseObject::Alloc(123), nullptr);
  BaseTag* uvw = BaseTag::Alloc(Tuvw);
  // A UVW tag is a variable tag and a tag, but not an object.
  EXPECT_TRUE(uvw->IsInstanceOf(Tvariable));
  EXPECT_TRUE(uvw->IsInstanceOf(Tbase));
  EXPECT_FALSE(uvw->IsInstanceOf(Obase));
  BaseTag::Free(uvw);
}

TEST(Nodes, BitsAndNames)
{
  BaseObject* op = BaseObject::Alloc(Onull);
  op->SetBit(BIT_ACTIVE);
  op->SetBit(BIT_CONTROLOBJECT);
  // Exactly the two bits set, nothing else.
  EXPECT_EQ(op->GetAllBits(), BIT_ACTIVE | BIT_CONTROLOBJECT);
  op->DelBit(BIT_ACTIVE);
  EXPECT_FALSE(op->GetBit(BIT_ACTIVE));
  EXPECT_TRUE(op->GetBit(0x200));
  op->SetName("n");
  EXPECT_EQ(op->GetName(), String("n"));
  BaseObject::Free(op);
}

TEST(Nodes, TagsInOrderByTypeAndIndex)
{
  host::memory::Watch watch;
  BaseObject* op = BaseObject::Alloc(Onull);
  BaseTag* phong = op->MakeTag(Tphong);
  // MakeTag's second argument is the tag to insert after. The order comes to first, phong, sel1,
  // sel2.
  BaseTag* sel1 = op->MakeTag(Tpolygonselection, phong);
  BaseTag* sel2 = op->MakeTag(Tpolygonselection, sel1);
  BaseTag* first = op->MakeTag(Tpointselection); // no predecessor: first
  EXPECT_EQ(op->GetFirstTag(), first);
  EXPECT_EQ(first->GetNext(), phong);
  // The index counts only tags of the given type. For Tbase it counts every tag, so index 1 is
  // phong.
  EXPECT_EQ(op->GetTag(Tpolygonselection, 0), sel1);
  EXPECT_EQ(op->GetTag(Tpolygonselection, 1), sel2);
  EXPECT_EQ(op->GetTag(Tpolygonselection, 2), nullptr);
  EXPECT_EQ(op->GetTag(Tbase, 1), phong);
  EXPECT_EQ(sel1->GetObject(), op);
  EXPECT_EQ(op->GetLastTag(), sel2);
  // Removing the first polygon selection makes sel2 index 0 and links it right after phong.
  op->KillTag(Tpolygonselection, 0);
  EXPECT_EQ(op->GetTag(Tpolygonselection, 0), sel2);
  EXPECT_EQ(phong->GetNext(), sel2);
  // A new Phong tag's angle defaults to 80 degrees, stored in radians.
  EXPECT_EQ(phong->GetDataInstance()->GetReal(PHONGTAG_PHONG_ANGLE), Rad(80.0));
  // An unknown tag type gives null.
  EXPECT_EQ(op->MakeTag(424242), nullptr);
  BaseObject::Free(op);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(Nodes, ClonesAreDeepAndIndependent)
{
  host::memory::Watch watch;
  PolygonObject* op = PolygonObject::Alloc(3, 1);
  op->SetName("orig");
  op->GetPointW()[2] = Vector(1, 2, 3);
  op->GetPolygonW()[0] = CPolygon(0, 1, 2);
  op->GetPolygonS()->Select(0);
  op->GetDataInstance()->SetLong(10, 4);
  op->MakeTag(Tphong);
  BaseObject* child = BaseObject::Alloc(Onull);
  child->InsertUnder(op);
  BaseObject* grandchild = BaseObject::Alloc(Onull);
  grandchild->InsertUnder(child);

  PolygonObject* copy = static_cast<PolygonObject*>(op->GetClone());
  ASSERT_NE(copy, nullptr);
  // A clone gets its own marker but keeps the name, the data, the selection, the tags and the
  // children.
  EXPECT_NE(copy->GetMarker(), op->GetMarker());
  EXPECT_EQ(copy->GetName(), String("orig"));
  EXPECT_EQ(copy->GetPointCount(), 3);
  EXPECT_EQ(copy->GetPointR()[2], Vector(1, 2, 3));
  EXPECT_EQ(copy->GetPolygonR()[0], CPolygon(0, 1, 2));
  EXPECT_TRUE(copy->GetPolygonS()->IsSelected(0));
  EXPECT_EQ(copy->GetDataInstance()->GetLong(10), 4);
  ASSERT_NE(copy->GetTag(Tphong), nullptr);
  ASSERT_NE(copy->GetDown(), nullptr);
  // The child is copied, not shared.
  EXPECT_NE(copy->GetDown(), child);
  EXPECT_NE(copy->GetDown()->GetDown(), nullptr);
  copy->GetPointW()[2] = Vector();
  EXPECT_EQ(op->GetPointR()[2], Vector(1, 2, 3));

  // COPYFLAGS_NO_HIERARCHY copies the object without its children.
  BaseObject* flat = static_cast<BaseObject*>(op->GetClone(COPYFLAGS_NO_HIERARCHY));
  EXPECT_EQ(flat->GetDown(), nullptr);
  BaseObject::Free(flat);
  BaseObject* copyBase = copy;
  BaseObject::Free(copyBase);

  // Every allocation of a clone may fail: the clone is then null and nothing leaks.
  for (VLONG n = 1; n < 200; ++n)
  {
    host::memory::Watch attempt;
    host::memory::FailNthAllocation(n);
    Atom* c = op->GetClone();
    host::memory::ClearFailures();
    if (c)
    {
      BaseObject* o = static_cast<BaseObject*>(c);
      BaseObject::Free(o);
      // The first success comes only past n = 5, so a clone of this object makes at least five
      // allocations.
      EXPECT_GT(n, 5);
      break;
    }
    EXPECT_EQ(attempt.LeakedBlocks(), 0) << "failing allocation " << n;
  }
  BaseObject* opBase = op;
  BaseObject::Free(opBase);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(Nodes, ParametersGoThroughTheContainer)
{
  BaseObject* op = BaseObject::Alloc(Onull);
  GeData d;
  // An id never set reads as false.
  EXPECT_FALSE(op->GetParameter(DescID(5), d));
  EXPECT_TRUE(op->SetParameter(DescID(5), GeData(Vector(1, 2, 3))));
  EXPECT_TRUE(op->GetParameter(DescID(5), d));
  EXPECT_EQ(d.GetVector(), Vector(1, 2, 3));
  // A two-level DescID reaches inside vector 5. The check below shows that sub-level 1001 writes
  // its y component, giving (1, 9, 3).
  EXPECT_TRUE(op->SetParameter(DescID(DescLevel(5), DescLevel(1001)), GeData(9.0)));
  EXPECT_TRUE(op->GetParameter(DescID(DescLevel(5), DescLevel(1001)), d));
  EXPECT_EQ(d.GetReal(), 9.0);
  EXPECT_EQ(op->GetDataInstance()->GetVector(5), Vector(1, 9, 3));
  BaseObject::Free(op);
}
