// Wire records: one shared wire per distinct mesh however many copies and instances show it, drawn with the
// pixels of its edges drawn one line call at a time.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "api.h"
#include "api_basebitmap.h"
#include "api_basedraw.h"
#include "api_primitives.h"
#include "wire_drawing.h"
#include "host_draw.h"
#include "host_evaluation.h"

using host::draw::Wire;

namespace
{
// A 4 x 3 grid of quads in the xy plane, 2 units a side, with its sides in drawing order (inner sides twice).
Wire GridWire()
{
  const LONG columns = 4, rows = 3;
  Wire wire;
  for (LONG j = 0; j <= rows; ++j)
    for (LONG i = 0; i <= columns; ++i)
      wire.points.push_back(Vector(2.0 * i - 4.0, 2.0 * j - 3.0, 3.0 * i));
  for (LONG j = 0; j < rows; ++j)
    for (LONG i = 0; i < columns; ++i)
    {
      LONG a = j * (columns + 1) + i, b = a + 1, c = b + columns + 1, d = a + columns + 1;
      for (std::array<LONG, 2> e : {std::array<LONG, 2>{a, b}, {b, c}, {c, d}, {d, a}})
        wire.edges.push_back(e);
    }
  return wire;
}

// The state both views draw with.
struct WireCase
{
  const char* what;
  LONG projection;
  Matrix camera;
  Matrix objectMg;
  LONG transparency;
  bool screen;
};

void PrepareView(BaseDraw& bd, const WireCase& c)
{
  bd.SetFrame(120, 90);
  bd.SetCamera(c.camera, c.projection, c.projection == CAMERA_PARALLEL ? 9.0 : 60.0);
  if (c.screen)
    bd.SetMatrix_Screen();
  else
    bd.SetMatrix_Matrix(nullptr, c.objectMg);
  bd.SetPen(Vector(0.9, 0.6, 0.2));
  bd.SetTransparency(c.transparency);
}

struct Document
{
  BaseDocument* doc = BaseDocument::Alloc();
  ~Document() { BaseDocument::Free(doc); }
  BaseObject* Add(BaseObject* op, const Vector& at)
  {
    op->SetMl(Matrix(at, Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
    doc->InsertObject(op, nullptr, nullptr);
    return op;
  }
  BaseObject* Sphere(Real radius, const Vector& at)
  {
    BaseObject* sphere = Add(BaseObject::Alloc(Osphere), at);
    sphere->GetDataInstance()->SetReal(PRIMITIVE_SPHERE_RADIUS, radius);
    return sphere;
  }
  // A sphere, copies of it and instances of it, each kind count times in a row, and a sphere of another radius.
  void Copies(LONG count)
  {
    BaseObject* original = Sphere(40.0, Vector(0, 0, 0));
    for (LONG i = 1; i <= count; ++i)
    {
      Add(static_cast<BaseObject*>(original->GetClone(0, nullptr)), Vector(30.0 * i, 20, 0));
      BaseObject* instance = Add(BaseObject::Alloc(Oinstance), Vector(-30.0 * i, -20, 0));
      instance->GetDataInstance()->SetLink(INSTANCEOBJECT_LINK, original);
    }
    Sphere(25.0, Vector(0, 60, 0))->SetBit(BIT_ACTIVE);
    ASSERT_TRUE(host::Evaluate(doc));
  }
};

void FrontView(BaseDraw& bd)
{
  bd.SetFrame(200, 150);
  bd.SetCamera(Matrix(Vector(0, 0, -500), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)), CAMERA_PARALLEL, 0.6);
}

} // namespace

// Parallel and perspective views (with a corner behind the camera, so edges are cut), a see-through pen (an edge
// listed twice blends twice) and screen space.
TEST(SharedWire, AWireDrawsThePixelsOfItsEdgesDrawnOneLineCallAtATime)
{
  const Matrix turned(Vector(0.5, -0.25, 1.0), Vector(0.8, 0.6, 0), Vector(-0.6, 0.8, 0), Vector(0, 0, 1));
  const Matrix front(Vector(0, 0, -10), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
  const Matrix close(Vector(0, 0, 1.5), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));
  const Matrix pixels(Vector(20, 15, 0), Vector(9, 0, 0), Vector(0, 7, 0), Vector(0, 0, 1));
  const WireCase cases[] = {
    {"parallel", CAMERA_PARALLEL, front, turned, 0, false},
    {"perspective, a corner behind the camera", CAMERA_PERSPECTIVE, close, turned, 0, false},
    {"see-through", CAMERA_PARALLEL, front, turned, 128, false},
    {"screen space", CAMERA_PARALLEL, front, pixels, 0, true},
  };
  for (const WireCase& c : cases)
  {
    Wire wire = GridWire();
    if (c.screen)
      for (Vector& p : wire.points)
        p = c.objectMg * p;
    BaseDraw oneByOne, shared;
    PrepareView(oneByOne, c);
    PrepareView(shared, c);
    for (const std::array<LONG, 2>& e : wire.edges)
      oneByOne.DrawLine(wire.points[e[0]], wire.points[e[1]]);
    host::DrawAccess::DrawWire(shared, std::make_shared<const Wire>(wire));
    ASSERT_EQ(host::DrawAccess::GetDisplayList(shared).size(), 1u);
    WirePicture expected(oneByOne), got(shared);
    EXPECT_GT(expected.Drawn(), 100) << c.what;
    EXPECT_EQ(got.Differences(expected), 0) << c.what;
  }
}

// A sphere with copies and instances of it: one wire of one sphere's points, and a record per copy; the display
// list holds as much geometry for forty copies as for one. A sphere of another size has a wire of its own.
TEST(SharedWire, CopiesAndInstancesOfAMeshShareOneWire)
{
  size_t heldByOneCopy = 0;
  for (LONG count : {1, 20})
  {
    Document d;
    d.Copies(count);
    BaseDraw bd;
    FrontView(bd);
    host::draw::DrawDocument(d.doc, &bd);
    size_t records = 0;
    const std::set<const Wire*> wires = WiresOf(bd, &records);
    EXPECT_EQ(records, (size_t)(2 * count + 2)) << count;
    EXPECT_EQ(wires.size(), 2u) << count;
    const PolygonObject* mesh = static_cast<const PolygonObject*>(d.doc->GetFirstObject()->GetCache());
    ASSERT_NE(mesh, nullptr);
    const Wire* first = host::DrawAccess::GetDisplayList(bd)[0].wire.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->points.size(), (size_t)mesh->GetPointCount());
    if (count == 1)
      heldByOneCopy = HeldValues(bd);
    else
      EXPECT_EQ(HeldValues(bd), heldByOneCopy);
  }
}

// The whole document drawn through shared wires against each result's edges drawn one line call at a time, in
// tree order with their colours: overlapping copies, instances and an active sphere give the same picture.
TEST(SharedWire, ADocumentDrawsAsItsResultsEdgesDrawnOneByOne)
{
  Document d;
  d.Copies(3);
  BaseDraw shared, oneByOne;
  FrontView(shared);
  FrontView(oneByOne);
  host::draw::DrawDocument(d.doc, &shared);
  DrawEdgesOneByOne(d.doc, oneByOne);
  WirePicture expected(oneByOne), got(shared);
  EXPECT_GT(expected.Drawn(), 1000);
  EXPECT_EQ(got.Differences(expected), 0);
}
