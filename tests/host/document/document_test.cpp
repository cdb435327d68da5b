// Documents: inserting and finding objects, the active objects and their filters, mode, time, container and events.
#include <gtest/gtest.h>

#include <vector>
#include "api.h"
#include "host_memory.h"
#include "host_document.h"
#include "host_nodes.h"

namespace
{
// Copies the array into a vector in index order, so a whole selection, order included, can be
// compared with one EXPECT_EQ.
std::vector<Atom*> Atoms(const AtomArray& array)
{
  std::vector<Atom*> out;
  for (LONG i = 0; i < array.GetCount(); ++i)
    out.push_back(array.GetIndex(i));
  return out;
}
} // namespace

TEST(Document, InsertObjectPlacesAndFindsObjects)
{
  // The watch counts blocks allocated from here on. The final check needs every object made below
  // to be freed, either by the document or by hand, before the test ends.
  host::memory::Watch watch;
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* a = BaseObject::Alloc(Onull);
  BaseObject* b = BaseObject::Alloc(Onull);
  BaseObject* c = BaseObject::Alloc(Onull);
  BaseObject* d = PolygonObject::Alloc(0, 0);
  a->SetName("a");
  b->SetName("b");
  c->SetName("c");
  d->SetName("d");
  // With no parent and no predecessor an object goes first at the top level. The order builds as
  // a; then b, a; then b, c, a once c follows b; and d becomes a's first child.
  doc->InsertObject(a, nullptr, nullptr);
  doc->InsertObject(b, nullptr, nullptr); // first
  doc->InsertObject(c, nullptr, b);       // after b
  doc->InsertObject(d, a, nullptr);       // under a
  EXPECT_EQ(doc->GetFirstObject(), b);
  EXPECT_EQ(b->GetNext(), c);
  EXPECT_EQ(c->GetNext(), a);
  EXPECT_EQ(a->GetDown(), d);
  for (BaseObject* op : {a, b, c, d})
    EXPECT_EQ(op->GetDocument(), doc);
  EXPECT_EQ(doc->SearchObject("d"), d);
  EXPECT_EQ(doc->SearchObject("zz"), nullptr);
  BaseTag* tag = d->MakeTag(Tphong);
  EXPECT_EQ(tag->GetDocument(), doc);
  BaseObject* cache = BaseObject::Alloc(Onull);
  // The cache is attached through the host accessor, not inserted, yet it is expected to report
  // the document of the object that holds it.
  host::ObjectAccess::SetCache(a, cache);
  EXPECT_EQ(a->GetCache(), cache);
  EXPECT_EQ(cache->GetDocument(), doc) << "generated objects belong to their generator's document";
  // Removing detaches c from the document, so the document's free no longer reaches it and it must
  // be freed by itself.
  c->Remove();
  EXPECT_EQ(c->GetDocument(), nullptr);
  BaseObject::Free(c);
  BaseDocument::Free(doc); // frees everything still in it
  // Free is expected to null the caller's pointer as well as release the document and its objects.
  EXPECT_EQ(doc, nullptr);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(Document, ActiveObjects)
{
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* a = BaseObject::Alloc(Onull);
  BaseObject* a1 = BaseObject::Alloc(Onull);
  BaseObject* b = BaseObject::Alloc(Onull);
  doc->InsertObject(b, nullptr, nullptr);
  doc->InsertObject(a, nullptr, nullptr);
  doc->InsertObject(a1, a, nullptr);
  EXPECT_EQ(doc->GetActiveObject(), nullptr);
  // b is activated alone first and the next two calls add to the selection, so the activation
  // order is b, a1, a.
  doc->SetActiveObject(b);
  doc->SetActiveObject(a1, SELECTION_ADD);
  doc->SetActiveObject(a, SELECTION_ADD);
  EXPECT_EQ(doc->GetActiveObject(), a) << "the last activated";
  EXPECT_TRUE(a->GetBit(BIT_ACTIVE));
  AtomArray arr;
  doc->GetActiveObjects(arr, GETACTIVEOBJECTFLAGS_CHILDREN);
  // The list comes in tree order, not activation order: a is first at the top level because it was
  // inserted last, a1 follows as its child, then b.
  EXPECT_EQ(Atoms(arr), (std::vector<Atom*>{a, a1, b}));
  doc->GetActiveObjects(arr, GETACTIVEOBJECTFLAGS_0);
  // Without the children flag a1 is dropped because its parent a is itself active.
  EXPECT_EQ(Atoms(arr), (std::vector<Atom*>{a, b})) << "children of active objects left out";
  doc->SetActiveObject(a, SELECTION_SUB);
  // Taking a out leaves a1 as the most recently activated of the rest, so it becomes the active
  // object.
  EXPECT_EQ(doc->GetActiveObject(), a1);
  doc->SetActiveObject(b, SELECTION_NEW);
  doc->GetActiveObjects(arr, GETACTIVEOBJECTFLAGS_CHILDREN);
  EXPECT_EQ(Atoms(arr), (std::vector<Atom*>{b}));
  // Reading past the end of the array gives null rather than failing.
  EXPECT_EQ(arr.GetIndex(5), nullptr);
  BaseDocument::Free(doc);
}

TEST(Document, ActiveObjectsFilteredByTypeAndFamily)
{
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* null = BaseObject::Alloc(Onull);
  BaseObject* under = PolygonObject::Alloc(0, 0);
  BaseObject* spline = SplineObject::Alloc(0, SPLINETYPE_LINEAR);
  BaseObject* mesh = PolygonObject::Alloc(0, 0);
  doc->InsertObject(mesh, nullptr, nullptr);
  doc->InsertObject(spline, nullptr, nullptr);
  doc->InsertObject(null, nullptr, nullptr);
  doc->InsertObject(under, null, nullptr);
  // Each top-level insert goes first, so the tree reads null, under (its child), spline, mesh, and
  // all four become active.
  for (BaseObject* op : {null, under, spline, mesh})
    doc->SetActiveObject(op, SELECTION_ADD);
  AtomArray arr;
  // The second argument keeps children of active objects. The third is matched as an exact type
  // and the fourth by inheritance, with NOTOK meaning no filter. Here only the polygon objects
  // under and mesh pass.
  doc->GetActiveObjectsFilter(arr, TRUE, NOTOK, Opolygon);
  EXPECT_EQ(Atoms(arr), (std::vector<Atom*>{under, mesh}));
  doc->GetActiveObjectsFilter(arr, FALSE, NOTOK, Opolygon);
  EXPECT_EQ(Atoms(arr), (std::vector<Atom*>{mesh})) << "under an active object";
  doc->GetActiveObjectsFilter(arr, TRUE, NOTOK, Opoint);
  // A spline is a point object too, so filtering on Opoint adds it beside the two polygon objects.
  EXPECT_EQ(Atoms(arr), (std::vector<Atom*>{under, spline, mesh}));
  doc->GetActiveObjectsFilter(arr, TRUE, Ospline, NOTOK);
  EXPECT_EQ(Atoms(arr), (std::vector<Atom*>{spline}));
  doc->GetActiveObjectsFilter(arr, FALSE, NOTOK, NOTOK);
  // With no filters and no children, under is dropped only because it lies under the active null.
  EXPECT_EQ(Atoms(arr), (std::vector<Atom*>{null, spline, mesh}));
  BaseDocument::Free(doc);
}

TEST(Document, ModeTimeContainerAndEvents)
{
  BaseDocument* doc = BaseDocument::Alloc();
  EXPECT_EQ(doc->GetMode(), Mmodel);
  doc->SetMode(Mpolygons);
  EXPECT_EQ(doc->GetMode(), 7);
  doc->SetTime(BaseTime(12.0, 30.0));
  // BaseTime(12, 30) is 12/30 of a second, so frame 12 is expected when the document runs at 30
  // frames per second.
  EXPECT_EQ(doc->GetTime().GetFrame(doc->GetFps()), 12);
  BaseContainer settings;
  settings.SetReal(1, 0.5);
  // The settings go in as a sub-container of the document's data and are read back under the same
  // id.
  doc->GetDataInstance()->SetContainer(1016317, settings);
  EXPECT_EQ(doc->GetDataInstance()->GetContainer(1016317).GetReal(1), 0.5);
  // The event counter is a running total, so only its growth is checked: each EventAdd, with or
  // without an argument, is expected to add one.
  LONG events = host::document::EventCount();
  EventAdd();
  EventAdd(1);
  EXPECT_EQ(host::document::EventCount(), events + 2);
  host::document::SetActiveDocument(doc);
  EXPECT_EQ(GetActiveDocument(), doc);
  BaseDocument::Free(doc);
  // Freeing the document that is active also clears the active document.
  EXPECT_EQ(GetActiveDocument(), nullptr) << "a freed document is no longer active";
}
