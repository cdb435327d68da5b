// The UV copy tag through the loaded plug-in: registrations and parameters, status texts, the rebuild with
// and without undo, both directions of geometry, the frame winning, conflicts, selections and hidden states,
// and failed copies retried without leaks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "host_panel.h"
#include "quennel_fixture.h"
#include "temp_folder.h"
#include "host_memory.h"
#include "host_registry.h"
#include "host_evaluation.h"
#include "host_document.h"
#include "host_undo.h"

using namespace quenneltest;
using host::plugins::Kind;

namespace
{
// ASSERT_TRUE inside a void helper returns only from this helper on failure, so the calling test
// keeps running and still reports its later checks.
void Evaluate(LoadedQuennel& q)
{
  ASSERT_TRUE(host::Evaluate(q.doc));
}

Vector Corner(const UVWStruct& s, int k)
{
  return k == 0 ? s.a : (k == 1 ? s.b : (k == 2 ? s.c : s.d));
}

LONG Corner(const CPolygon& p, int k)
{
  return k == 0 ? p.a : (k == 1 ? p.b : (k == 2 ? p.c : p.d));
}

// Number of distinct (point, UV) pairs of the source: what the host's point count must be.
LONG DistinctUVs(const PolygonObject* source, const UVWTag* uvw)
{
  // Keys are (point, u, v) with u and v rounded to millionths, so UVs equal within about 1e-6
  // count once. All four corners are walked, so a triangle's d corner adds nothing new when its UV
  // matches c. Example: the untouched cube gives 24 keys, four per face, because no two faces
  // share a UV.
  std::set<std::tuple<LONG, double, double>> seen;
  for (LONG i = 0; i < source->GetPolygonCount(); ++i)
  {
    UVWStruct s;
    uvw->Get(i, s);
    for (int k = 0; k < 4; ++k)
    {
      Vector uv = Corner(s, k);
      seen.insert({Corner(source->GetPolygonR()[i], k), std::round(uv.x * 1e6), std::round(uv.y * 1e6)});
    }
  }
  return (LONG)seen.size();
}

// Every corner of the host lies at its UV placed in the frame.
void ExpectHostAtUVs(const SyncedScene& s, Real width = 4.0, Real height = 2.0, const Vector& offset = Vector())
{
  // Host polygon i is compared with source polygon i, so the counts must match before the loop
  // indexes both arrays.
  ASSERT_EQ(s.host->GetPolygonCount(), s.source->GetPolygonCount());
  for (LONG i = 0; i < s.host->GetPolygonCount(); ++i)
  {
    UVWStruct uv;
    s.UVW()->Get(i, uv);
    for (int k = 0; k < 4; ++k)
    {
      Vector p = s.host->GetPointR()[Corner(s.host->GetPolygonR()[i], k)];
      // The expected point is the source UV placed in the frame with w forced to 0, so any w the
      // UVs carry is ignored; example: UV (0.25, 0.5) in the default 4 x 2 frame lands at (-2 + 1,
      // 1 - 1, 0) = (-1, 0, 0).
      Vector expected = FramePoint(Vector(Corner(uv, k).x, Corner(uv, k).y, 0.0), width, height, offset);
      EXPECT_NEAR(Len(p - expected), 0.0, 1e-12) << "polygon " << i << " corner " << k;
    }
  }
}

// A scene whose host was rebuilt and synced once.
struct Synced
{
  // q is declared before s, so the plug-in and document exist when SyncedScene inserts its
  // objects, and s is destroyed before the document is freed.
  LoadedQuennel q;
  SyncedScene s{q};
  Synced()
  {
    // The rebuild goes through the container message, so no undo step is recorded. The single
    // evaluation after it writes the UVs back from the rebuilt host, so each test starts from 24
    // host points. The result of that evaluation is not checked here.
    s.Rebuild();
    host::Evaluate(q.doc);
  }
};

void MoveIsland(UVWTag* uvw, LONG polygon, const Vector& by)
{
  // All four UVs of one polygon shift by the same vector; because the cube's faces are islands
  // apart, this moves that whole island.
  UVWStruct u;
  uvw->Get(polygon, u);
  uvw->Set(polygon, UVWStruct(u.a + by, u.b + by, u.c + by, u.d + by));
}
} // namespace

TEST(QuennelRegistration, CommandFirstThenTagWithTheirIdsFlagsAndResources)
{
  // Registrations are listed in the order the library made them, so the vector also checks that
  // the command comes before the tag; the flag words and resource names below are compared as
  // literal values.
  LoadedQuennel q;
  std::vector<LONG> ids;
  for (const host::plugins::Registration& r : host::plugins::All())
    if (r.library == "Quennel")
      ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<LONG>{kEqualize, kUVCopyTag}));

  const host::plugins::Registration* tag = host::plugins::Find(kUVCopyTag);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->kind, Kind::Tag);
  EXPECT_EQ(tag->name, String("UV Copy"));
  EXPECT_EQ(tag->info, 0x20000009);
  EXPECT_EQ(tag->description, String("tuvcopytag"));
  EXPECT_EQ(tag->icon, String("quennel.png"));
  EXPECT_EQ(tag->diskLevel, 0);

  const host::plugins::Registration* command = host::plugins::Find(kEqualize);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->kind, Kind::Command);
  EXPECT_EQ(command->name, String("Equalize UV Areas"));
  EXPECT_TRUE(command->help.Content());
  EXPECT_EQ(command->info, 0);
  EXPECT_EQ(command->icon, String("equalizearea.png"));
  EXPECT_NE(command->instance, nullptr);
}

TEST(QuennelRegistration, TheTagIsRegisteredOnlyAfterTheCommand)
{
  // When the command's registration fails, the tag must stay unregistered too. Only EXPECT is used
  // inside the block, so ClearFailures is always reached and later tests register normally.
  host::plugins::FailRegistrationOf(kEqualize);
  {
    LoadedQuennel q;
    EXPECT_EQ(host::plugins::Find(kUVCopyTag), nullptr);
  }
  host::plugins::ClearFailures();
}

TEST(QuennelRegistration, AStringsFileWithoutNamesStillRegistersBoth)
{
  TempFolder folder;
  // A private copy of the plug-in folder whose strings file is an empty object: both plug-ins must
  // still register, each with an empty name.
  ASSERT_EQ(std::system(("cp -r '" + std::string(PLUGHOST_PLUGIN_DIR) + "/Quennel' '" + folder.path + "'").c_str()), 0);
  folder.Write("Quennel/res/strings.json", "{}");
  host::plugins::Loader loader;
  loader.StartLibraries({folder.path + "/Quennel/Quennel.so"});
  std::vector<LONG> ids;
  for (const host::plugins::Registration& r : host::plugins::All())
    if (r.library == "Quennel")
    {
      ids.push_back(r.id);
      EXPECT_FALSE(r.name.Content()) << r.id;
    }
  EXPECT_EQ(ids, (std::vector<LONG>{kEqualize, kUVCopyTag}));
  // No LoadedQuennel owns this loader, so it is ended by hand.
  loader.End();
}

TEST(QuennelRegistration, ParameterTableOfANewTag)
{
  LoadedQuennel q;
  PolygonObject* op = q.Insert(PolygonObject::Alloc(0, 0), "Flat");
  BaseTag* tag = op->MakeTag(kUVCopyTag);
  ASSERT_NE(tag, nullptr);
  std::vector<host::resources::PanelItem> items;
  // BuildPanel lists the tag's description rows in order. The table fixes each row's id, data type
  // and whether it is editable; the source link and status are shown but disabled.
  ASSERT_TRUE(host::resources::BuildPanel(tag, items));
  struct Row
  {
    LONG id;
    LONG dtype;
    bool enabled;
  };
  const Row expected[] = {{UVCOPYTAG_UVWTAG, DA_ALIASLINK, true},
                          {UVCOPYTAG_FRAME, DA_ALIASLINK, true},
                          {UVCOPYTAG_SOURCE, DA_ALIASLINK, false},
                          {UVCOPYTAG_STATUS, DA_STRING, false},
                          {UVCOPYTAG_REBUILD, DTYPE_BUTTON, true}};
  ASSERT_EQ(items.size(), std::size(expected));
  for (size_t i = 0; i < items.size(); ++i)
  {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(items[i].id[0].id, expected[i].id);
    EXPECT_EQ(items[i].dtype, expected[i].dtype);
    EXPECT_EQ(items[i].enabled, expected[i].enabled);
    EXPECT_FALSE(items[i].hidden);
  }
  // No defaults: empty links and an empty status.
  EXPECT_EQ(tag->GetDataInstance()->GetEntryCount(), 0);
  EXPECT_EQ(items[0].value.GetLink(nullptr), nullptr);
  EXPECT_EQ(items[2].value.GetLink(nullptr), nullptr);
  EXPECT_FALSE(items[3].value.GetString().Content());
  // The UVW link accepts only UVW tags.
  const BaseContainer* accept = items[0].description.GetContainerInstance(DESC_ACCEPT);
  // The UVW link's accept list holds exactly one entry, and its id is Tuvw.
  ASSERT_NE(accept, nullptr);
  EXPECT_EQ(accept->GetIndexId(0), Tuvw);
  EXPECT_EQ(accept->GetEntryCount(), 1);
}

TEST(UVCopyTagStatus, EachBrokenLinkOrMismatchShowsItsText)
{
  struct Case
  {
    const char* what;
    std::function<void(LoadedQuennel&, SyncedScene&)> setup;
    const char* status;
    bool sourceShown;
  };
  // A case is rebuilt only if its setup asks for it, so the untouched scene keeps an empty host
  // and reports "Polygon count mismatch". sourceShown tells whether the read-only source link
  // resolves to the cube. It does once the links are valid, even when geometry, frame or matrix
  // then fail, and it is empty for every link error.
  const Case cases[] = {
    {"valid links, host rebuilt", [](LoadedQuennel&, SyncedScene& s) { s.Rebuild(); }, "No Error", true},
    {"no links", [](LoadedQuennel&, SyncedScene& s) { s.tag->GetDataInstance()->FlushAll(); },
     "Missing or invalid UVWTag link", false},
    {"no frame link", [](LoadedQuennel&, SyncedScene& s) { s.tag->GetDataInstance()->RemoveData(UVCOPYTAG_FRAME); },
     "Missing UV frame (rectangle spline)", false},
    {"tag on a null object",
     [](LoadedQuennel& q, SyncedScene& s) {
       BaseObject* null = q.Insert(BaseObject::Alloc(Onull), "Null");
       null->InsertTag(s.tag);
     },
     "This tag is not on a polygon object", false},
    {"UVW tag on a null object",
     [](LoadedQuennel& q, SyncedScene& s) {
       BaseObject* null = q.Insert(BaseObject::Alloc(Onull), "Null");
       s.tag->GetDataInstance()->SetLink(UVCOPYTAG_UVWTAG, null->MakeVariableTag(Tuvw, 0));
     },
     "Invalid object on uvw tag", false},
    {"empty host", [](LoadedQuennel&, SyncedScene&) {}, "Polygon count mismatch", true},
    {"triangle opposite a quad",
     [](LoadedQuennel&, SyncedScene& s) {
       s.Rebuild();
       CPolygon& p = s.host->GetPolygonW()[4];
       // Setting d to c turns host polygon 4 into a triangle while source face 4 stays a quad; the
       // polygon counts still match, so only the topology check fails.
       p.d = p.c;
       s.host->Message(MSG_UPDATE);
     },
     "Topology mismatch", true},
    {"frame of width 0",
     [](LoadedQuennel&, SyncedScene& s) { s.frame->GetDataInstance()->SetReal(UVCOPYTAG_FRAME_WIDTH, 0.0); },
     "The UV frame has no width or height", true},
    {"host scaled to nothing",
     [](LoadedQuennel&, SyncedScene& s) {
       // The second axis is zero, so the matrix has determinant 0 and no inverse.
       s.host->SetMl(Matrix(Vector(), Vector(1, 0, 0), Vector(0, 0, 0), Vector(0, 0, 1)));
     },
     "The host object's matrix has no inverse", true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh library and document, so no case sees another's edits.
    LoadedQuennel q;
    SyncedScene s(q);
    c.setup(q, s);
    Evaluate(q);
    EXPECT_EQ(Text(s.Status()), c.status);
    GeData shown;
    ASSERT_TRUE(s.tag->GetParameter(DescID(UVCOPYTAG_SOURCE), shown, DESCFLAGS_GET_0));
    EXPECT_EQ(shown.GetLink(q.doc), c.sourceShown ? static_cast<BaseList2D*>(s.source) : nullptr);
  }
}

TEST(UVCopyTagStatus, ABrokenLinkOrZeroSizeFrameChangesNothing)
{
  // A frame without width would map every host point to one line; its inverse does not exist.
  for (bool pressButton : {false, true})
  {
    // A copy is triggered in two ways after the frame loses its height: by pressing the button, or
    // by editing a host point and evaluating. In the second way the points are captured after the
    // edit. The check is that the failing pass neither maps the UVs onto the host nor writes the
    // edited host into the UVs.
    Synced sc;
    std::vector<UVWStruct> uvs = UVsOf(sc.s.UVW());
    std::vector<Vector> points = PointsOf(sc.s.host);
    sc.s.frame->GetDataInstance()->SetReal(UVCOPYTAG_FRAME_HEIGHT, 0.0);
    if (pressButton)
      EXPECT_TRUE(host::resources::PressButton(sc.s.tag, UVCOPYTAG_REBUILD));
    else
    {
      sc.s.host->GetPointW()[0] += Vector(0.5, 0.5, 0.0);
      sc.s.host->Message(MSG_UPDATE);
      points = PointsOf(sc.s.host);
      host::Evaluate(sc.q.doc);
    }
    EXPECT_EQ(Text(sc.s.Status()), "The UV frame has no width or height");
    EXPECT_EQ(PointsOf(sc.s.host), points);
    std::vector<UVWStruct> after = UVsOf(sc.s.UVW());
    for (size_t i = 0; i < uvs.size(); ++i)
      EXPECT_TRUE(after[i].a == uvs[i].a && after[i].b == uvs[i].b && after[i].c == uvs[i].c) << i;
  }
}

TEST(UVCopyTagStatus, ATagLinkedToItsOwnObjectsUVsChangesNothing)
{
  // The UVs to copy sit on another object: a cube laid out flat from its own UVs would lose its shape and its UVs.
  for (bool pressButton : {false, true})
  {
    LoadedQuennel q;
    SyncedScene s(q);
    // A second UV copy tag sits on the cube itself, linking the cube's own UVW tag and the frame.
    BaseTag* self = s.source->MakeTag(kUVCopyTag);
    self->GetDataInstance()->SetLink(UVCOPYTAG_UVWTAG, s.UVW());
    self->GetDataInstance()->SetLink(UVCOPYTAG_FRAME, s.frame);
    std::vector<UVWStruct> uvs = UVsOf(s.UVW());
    std::vector<Vector> points = PointsOf(s.source);
    if (pressButton)
    {
      EXPECT_TRUE(host::resources::PressButton(self, UVCOPYTAG_REBUILD));
    }
    host::Evaluate(q.doc);
    GeData status, shown;
    self->GetParameter(DescID(UVCOPYTAG_STATUS), status, DESCFLAGS_GET_0);
    // Linking an object's own UVs is reported with the same text as a UVW tag on a non-polygon
    // object. The source link stays empty, and neither the cube's points nor any of its four UVs
    // per face change, with or without the button.
    EXPECT_EQ(Text(status.GetString()), "Invalid object on uvw tag");
    ASSERT_TRUE(self->GetParameter(DescID(UVCOPYTAG_SOURCE), shown, DESCFLAGS_GET_0));
    EXPECT_EQ(shown.GetLink(q.doc), nullptr);
    EXPECT_EQ(PointsOf(s.source), points);
    std::vector<UVWStruct> after = UVsOf(s.UVW());
    ASSERT_EQ(after.size(), uvs.size());
    for (size_t i = 0; i < uvs.size(); ++i)
      EXPECT_TRUE(after[i].a == uvs[i].a && after[i].b == uvs[i].b && after[i].c == uvs[i].c && after[i].d == uvs[i].d)
        << i;
  }
}

TEST(UVCopyTagRebuild, OnePointPerDistinctUVPlacedInTheFrame)
{
  LoadedQuennel q;
  SyncedScene s(q);
  s.Rebuild();
  EXPECT_EQ(s.host->GetPolygonCount(), 6);
  // Six faces of four corners give 24 points; no two corners share both point and UV, so nothing
  // merges.
  EXPECT_EQ(s.host->GetPointCount(), 24);
  ExpectHostAtUVs(s);
  // The first evaluation writes the UVs back from the rebuilt host: the same UVs with w = 0.
  s.UVW()->Set(0, [&] {
    // A nonzero w on one corner, set after the rebuild, makes the write-back visible: the
    // evaluation replaces it with 0, while u and v stay within 1e-12.
    UVWStruct u = s.UVW()->GetSlow(0);
    u.a.z = 0.7;
    return u;
  }());
  std::vector<UVWStruct> before = UVsOf(s.UVW());
  Evaluate(q);
  EXPECT_EQ(Text(s.Status()), "No Error");
  std::vector<UVWStruct> after = UVsOf(s.UVW());
  for (size_t i = 0; i < before.size(); ++i)
    for (int k = 0; k < 4; ++k)
    {
      EXPECT_NEAR(Corner(after[i], k).x, Corner(before[i], k).x, 1e-12);
      EXPECT_NEAR(Corner(after[i], k).y, Corner(before[i], k).y, 1e-12);
      EXPECT_EQ(Corner(after[i], k).z, 0.0);
    }
}

TEST(UVCopyTagRebuild, ARectangleSplineFrameTakesTheUnitUVSquareOntoItsCorners)
{
  LoadedQuennel q;
  SyncedScene s(q);
  // Polygon 0 gets the whole unit UV square, so its host copy must lie on the frame's four
  // corners.
  s.UVW()->Set(0, UVWStruct(Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)));
  BaseObject* rectangle = q.Insert(BaseObject::Alloc(Orectanglespline), "Rectangle");
  ASSERT_NE(rectangle, nullptr);
  // A 4 x 2 rectangle centred at (3, -1, 0.5): UV (0, 0) maps to (3 - 2, -1 + 1, 0.5) = (1, 0,
  // 0.5) and UV (1, 1) maps to (3 + 2, -1 - 1, 0.5) = (5, -2, 0.5), the values checked at the end.
  rectangle->SetParameter(DescID(PRIMITIVE_RECTANGLE_WIDTH), GeData(4.0));
  rectangle->SetParameter(DescID(PRIMITIVE_RECTANGLE_HEIGHT), GeData(2.0));
  Matrix placed;
  placed.off = Vector(3, -1, 0.5);
  rectangle->SetMl(placed);
  s.tag->GetDataInstance()->SetLink(UVCOPYTAG_FRAME, rectangle);
  // The scene is evaluated once before the rebuild and once after it; the status is read after the
  // second evaluation.
  Evaluate(q);
  s.Rebuild();
  Evaluate(q);
  EXPECT_EQ(Text(s.Status()), "No Error");

  // The rectangle's own line, as the user sees it, against the host's copy of UV polygon 0.
  const LineObject* line = nullptr;
  Matrix lineMg;
  // The callback keeps the last result the rectangle reports, together with its matrix, so the
  // corners are compared in global space.
  host::VisitObjectResults(rectangle, rectangle->GetMg(), [&](const host::Result& r) {
    line = static_cast<const LineObject*>(r.object);
    lineMg = r.mg;
  });
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->GetPointCount(), 4);
  const CPolygon& square = s.host->GetPolygonR()[0];
  for (int k = 0; k < 4; ++k)
  {
    // Line point k must coincide with host corner k of the square. The spline's points therefore
    // run through UV (0,0), (1,0), (1,1), (0,1), which are its top left, top right, bottom right
    // and bottom left corners.
    Vector corner = lineMg * line->GetPointR()[k];
    EXPECT_NEAR(Len(s.host->GetPointR()[Corner(square, k)] - corner), 0.0, 1e-12) << "UV corner " << k;
  }
  EXPECT_EQ(lineMg * line->GetPointR()[0], Vector(1, 0, 0.5)) << "UV (0, 0): the top left corner";
  EXPECT_EQ(lineMg * line->GetPointR()[2], Vector(5, -2, 0.5)) << "UV (1, 1): the bottom right corner";
}

TEST(UVCopyTagRebuild, TheButtonIsOneUndoStepAndTheContainerMessageNone)
{
  LoadedQuennel q;
  SyncedScene s(q);
  host::undo::UndoStack* stack = host::DocumentAccess::GetUndoStack(q.doc);
  LONG events = host::document::EventCount();

  // The container-message rebuild adds no undo group and no document event.
  s.Rebuild();
  EXPECT_EQ(host::undo::GroupCount(*stack), 0);
  EXPECT_EQ(host::document::EventCount(), events);
  EXPECT_EQ(s.host->GetPointCount(), 24);

  // Emptying the host directly records no undo, so undoing the button press afterwards must return
  // to this empty state.
  s.host->ResizeObject(0, 0, 0);
  ASSERT_TRUE(host::resources::PressButton(s.tag, UVCOPYTAG_REBUILD));
  EXPECT_EQ(host::undo::GroupCount(*stack), 1);
  // The button adds exactly one undo group, which holds one entry, and exactly one document event.
  EXPECT_EQ(host::undo::LastGroupSize(*stack), 1);
  EXPECT_EQ(host::document::EventCount(), events + 1);
  EXPECT_EQ(s.host->GetPointCount(), 24);
  ExpectHostAtUVs(s);

  // Undo restores the emptied host, not the earlier 24-point one.
  ASSERT_TRUE(q.doc->DoUndo());
  EXPECT_EQ(s.host->GetPointCount(), 0);
  EXPECT_EQ(s.host->GetPolygonCount(), 0);
}

TEST(UVCopyTagRebuild, TheButtonMessageWithoutADocumentIsRefused)
{
  LoadedQuennel q;
  PolygonObject* loose = PolygonObject::Alloc(0, 0);
  BaseTag* tag = loose->MakeTag(kUVCopyTag);
  ASSERT_NE(tag, nullptr);
  DescriptionCommand command;
  command.id = DescID(UVCOPYTAG_REBUILD);
  // The tag's object is in no document, so the rebuild command is refused and returns false.
  EXPECT_FALSE(tag->Message(MSG_DESCRIPTION_COMMAND, &command));
  BaseObject* op = loose;
  // The loose object never joined the document, so the test frees it itself.
  BaseObject::Free(op);
}

TEST(UVCopyTagSync, EditedUVsRebuildTheHostWithOnePointPerDistinctUV)
{
  Synced sc;
  // Face 2 shares the edge of points 0 and 1 with face 0: give it the same UVs there.
  UVWStruct face0 = sc.s.UVW()->GetSlow(0), face2 = sc.s.UVW()->GetSlow(2);
  face2.a = face0.a; // point 0
  face2.d = face0.b; // point 1
  // Points 4 and 5, corners b and c of face 2, sit 0.04 below, so face 2 joins face 0 along the
  // shared edge.
  face2.b = face0.a + Vector(0.0, -0.04, 0.0);
  face2.c = face0.b + Vector(0.0, -0.04, 0.0);
  sc.s.UVW()->Set(2, face2);
  MoveIsland(sc.s.UVW(), 5, Vector(-0.02, 0.01, 0.0));
  Evaluate(sc.q);
  EXPECT_EQ(Text(sc.s.Status()), "No Error");
  EXPECT_EQ(sc.s.host->GetPointCount(), DistinctUVs(sc.s.source, sc.s.UVW()));
  // Two corners of face 2 now repeat face 0's (point, UV) pairs, so the host has 24 - 2 = 22
  // points; moving island 5 changes positions but not the count.
  EXPECT_EQ(sc.s.host->GetPointCount(), 22);
  ExpectHostAtUVs(sc.s);
}

TEST(UVCopyTagSync, AMovedHostPointMovesTheUVsOfEveryCornerThatUsesIt)
{
  Synced sc;
  std::vector<UVWStruct> before = UVsOf(sc.s.UVW());
  // With the islands apart, each host point is used by one corner, here corner c of host polygon
  // 3.
  const LONG moved = sc.s.host->GetPolygonR()[3].c;
  sc.s.host->GetPointW()[moved] += Vector(0.4, -0.2, 0.3);
  sc.s.host->Message(MSG_UPDATE);
  Evaluate(sc.q);
  EXPECT_EQ(Text(sc.s.Status()), "No Error");
  std::vector<UVWStruct> after = UVsOf(sc.s.UVW());
  for (LONG i = 0; i < 6; ++i)
    for (int k = 0; k < 4; ++k)
    {
      Vector uv = Corner(after[(size_t)i], k), old = Corner(before[(size_t)i], k);
      bool usesMoved = Corner(sc.s.host->GetPolygonR()[i], k) == moved;
      // The frame-space move (0.4, -0.2, 0.3) in the 4 x 2 frame raises u by 0.4 / 4 = 0.1. It
      // also raises v by 0.2 / 2 = 0.1, because frame y falls as v grows. z is dropped, so w stays
      // 0.
      Vector expected = usesMoved ? old + Vector(0.1, 0.1, 0.0) : old;
      EXPECT_NEAR(uv.x, expected.x, 1e-12) << i << "/" << k;
      EXPECT_NEAR(uv.y, expected.y, 1e-12) << i << "/" << k;
      EXPECT_EQ(uv.z, 0.0);
    }
}

TEST(UVCopyTagSync, AFrameChangeWinsOverEditedUVs)
{
  Synced sc;
  std::vector<Vector> hostPoints = PointsOf(sc.s.host);
  MoveIsland(sc.s.UVW(), 1, Vector(0.05, 0.0, 0.0));
  Matrix m;
  m.off = Vector(1.0, 0.5, 0.0);
  sc.s.frame->SetMl(m);
  Evaluate(sc.q);
  // The host stays; the UVs are its points seen from the moved frame.
  EXPECT_EQ(PointsOf(sc.s.host), hostPoints);
  // Island 1's UV edit and the frame move fall in one evaluation. The host points stay as they
  // were, and the UVs are recomputed from them in the frame moved by (1, 0.5), so the island edit
  // is lost.
  ExpectHostAtUVs(sc.s, 4.0, 2.0, m.off);
}

TEST(UVCopyTagSync, ChangesOnBothSidesCopyNothingUntilOneSideChangesAlone)
{
  Synced sc;
  // Host point 0 and island 4 both change before one evaluation: neither side is copied, and the
  // status still reads No Error.
  sc.s.host->GetPointW()[0] += Vector(0.2, 0.0, 0.0);
  sc.s.host->Message(MSG_UPDATE);
  MoveIsland(sc.s.UVW(), 4, Vector(0.0, 0.03, 0.0));
  std::vector<Vector> hostPoints = PointsOf(sc.s.host);
  std::vector<UVWStruct> uvs = UVsOf(sc.s.UVW());
  Evaluate(sc.q);
  EXPECT_EQ(Text(sc.s.Status()), "No Error");
  EXPECT_EQ(PointsOf(sc.s.host), hostPoints);
  std::vector<UVWStruct> after = UVsOf(sc.s.UVW());
  for (size_t i = 0; i < uvs.size(); ++i)
    EXPECT_TRUE(after[i].a == uvs[i].a && after[i].c == uvs[i].c) << i;

  // Only the host changes now: its state, first edit included, becomes the UVs.
  sc.s.host->GetPointW()[1] += Vector(0.0, 0.1, 0.0);
  sc.s.host->Message(MSG_UPDATE);
  Evaluate(sc.q);
  // Only the host changed this time, so its whole state, point 0's earlier move included, becomes
  // the UVs, and island 4's edit is overwritten.
  ExpectHostAtUVs(sc.s);
}

TEST(UVCopyTagSync, NothingChangedWritesNothing)
{
  Synced sc;
  // Dirty counters are taken after the sync. Two more evaluations with nothing edited must leave
  // each counter as it was, showing that no data or selection was written.
  LONG sourceDirty = sc.s.source->GetDirty(DIRTYFLAGS_DATA);
  LONG hostDirty = sc.s.host->GetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_SELECT);
  LONG uvwDirty = sc.s.UVW()->GetDirty(DIRTYFLAGS_DATA);
  Evaluate(sc.q);
  Evaluate(sc.q);
  EXPECT_EQ(Text(sc.s.Status()), "No Error");
  EXPECT_EQ(sc.s.source->GetDirty(DIRTYFLAGS_DATA), sourceDirty);
  EXPECT_EQ(sc.s.host->GetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_SELECT), hostDirty);
  EXPECT_EQ(sc.s.UVW()->GetDirty(DIRTYFLAGS_DATA), uvwDirty);
}

TEST(UVCopyTagSync, PolygonAndEdgeSelectionsCopyByIndexBothWays)
{
  Synced sc;
  sc.s.host->GetPolygonS()->Select(3);
  sc.s.host->GetPolygonS()->Select(5);
  // Edge index 9 is written as 4 * 2 + 1; it is selected on the source and expected on the host.
  sc.s.source->GetEdgeS()->Select(4 * 2 + 1);
  Evaluate(sc.q);
  // The host's polygon selection reaches the source and the source's edge selection reaches the
  // host in the same evaluation: each kind goes from the side that changed it.
  EXPECT_TRUE(*sc.s.source->GetPolygonS() == *sc.s.host->GetPolygonS());
  EXPECT_EQ(sc.s.source->GetPolygonS()->GetCount(), 2);
  EXPECT_TRUE(*sc.s.host->GetEdgeS() == *sc.s.source->GetEdgeS());
  EXPECT_TRUE(sc.s.host->GetEdgeS()->IsSelected(9));

  // The hidden-polygon state follows the same rule, here from source to host.
  sc.s.source->GetPolygonH()->Select(1);
  Evaluate(sc.q);
  EXPECT_TRUE(sc.s.host->GetPolygonH()->IsSelected(1));
  EXPECT_EQ(sc.s.host->GetPolygonH()->GetCount(), 1);
}

TEST(UVCopyTagSync, PointStatesTravelThroughPolygonCorners)
{
  Synced sc;
  const CPolygon* hp = sc.s.host->GetPolygonR();
  const CPolygon* sp = sc.s.source->GetPolygonR();
  // A host point is one corner of one face (the islands are apart): that corner's source point.
  const LONG hostPoint = hp[2].b;
  // The host point at corner b of host polygon 2 is selected. The source must then select the
  // point at corner b of its face 2 and no other point.
  sc.s.host->GetPointS()->Select(hostPoint);
  Evaluate(sc.q);
  EXPECT_EQ(sc.s.source->GetPointS()->GetCount(), 1);
  EXPECT_TRUE(sc.s.source->GetPointS()->IsSelected(sp[2].b));

  // Hiding a source point hides every host point at its corners: one per face around it (three).
  sc.s.source->GetPointH()->Select(0);
  Evaluate(sc.q);
  std::set<LONG> expected;
  for (LONG i = 0; i < 6; ++i)
    for (int k = 0; k < 4; ++k)
      if (Corner(sp[i], k) == 0)
        expected.insert(Corner(hp[i], k));
  EXPECT_EQ(expected.size(), 3u);
  EXPECT_EQ(sc.s.host->GetPointH()->GetCount(), 3);
  for (LONG p : expected)
    EXPECT_TRUE(sc.s.host->GetPointH()->IsSelected(p)) << p;
}

TEST(UVCopyTagSync, AKindChangedOnBothSidesIsNotCopiedTheOthersAre)
{
  Synced sc;
  // Polygon selections change on both sides and the edge selection only on the host. Each side
  // keeps its own polygon selection, and the edge selection reaches the source.
  sc.s.host->GetPolygonS()->Select(0);
  sc.s.source->GetPolygonS()->Select(4);
  sc.s.host->GetEdgeS()->Select(7);
  Evaluate(sc.q);
  EXPECT_TRUE(sc.s.host->GetPolygonS()->IsSelected(0));
  EXPECT_FALSE(sc.s.host->GetPolygonS()->IsSelected(4));
  EXPECT_TRUE(sc.s.source->GetPolygonS()->IsSelected(4));
  EXPECT_FALSE(sc.s.source->GetPolygonS()->IsSelected(0));
  EXPECT_TRUE(sc.s.source->GetEdgeS()->IsSelected(7));
}

TEST(UVCopyTagSync, AHostCopyCarriesTheHostsSelectionsOverTheSources)
{
  // The moved host point is written to the UVs, and with it every selection goes from host to source: the
  // source's own new polygon selection of the same evaluation is replaced.
  Synced sc;
  sc.s.host->GetPolygonS()->Select(2);
  // This evaluation copies host polygon selection 2 to the source, so the later check shows the
  // source's new selection of polygon 4 being replaced rather than merged.
  Evaluate(sc.q);
  sc.s.host->GetPointW()[0] += Vector(0.2, 0.0, 0.0);
  sc.s.host->Message(MSG_UPDATE);
  sc.s.source->GetPolygonS()->Select(4);
  Evaluate(sc.q);
  ExpectHostAtUVs(sc.s);
  EXPECT_TRUE(*sc.s.source->GetPolygonS() == *sc.s.host->GetPolygonS());
  EXPECT_TRUE(sc.s.source->GetPolygonS()->IsSelected(2));
  EXPECT_FALSE(sc.s.host->GetPolygonS()->IsSelected(4));
}

TEST(UVCopyTagFailures, AFailedRebuildIsRetriedAndLeaksNothing)
{
  Synced sc;
  MoveIsland(sc.s.UVW(), 0, Vector(0.01, 0.02, 0.0));
  std::vector<Vector> stale = PointsOf(sc.s.host);
  // Allocations tagged uvcomponentsmesh fail for this one evaluation only. The status shows the
  // error text, the host keeps its stale points, and no block with that tag stays alive.
  host::memory::FailTag("uvcomponentsmesh");
  Evaluate(sc.q);
  host::memory::ClearFailures();
  EXPECT_EQ(Text(sc.s.Status()), "Unkown error");
  EXPECT_EQ(PointsOf(sc.s.host), stale);
  EXPECT_EQ(host::memory::LiveBlocks("uvcomponentsmesh"), 0);

  // The UV change is still pending, so the next clean evaluation redoes the rebuild.
  Evaluate(sc.q);
  EXPECT_EQ(Text(sc.s.Status()), "No Error");
  ExpectHostAtUVs(sc.s);
}

TEST(UVCopyTagFailures, EveryFailingAllocationOfARebuildingPassIsRetried)
{
  // Allocation n of one evaluation fails, for n = 1, 2, and so on. Each round must leak nothing,
  // and the next evaluation must still reach 22 points and No Error. The loop stops at the first n
  // the evaluation never reaches.
  for (VLONG n = 1;; ++n)
  {
    SCOPED_TRACE(n);
    Synced sc;
    // A second island moves onto the first's edge, so the host changes size.
    UVWStruct face0 = sc.s.UVW()->GetSlow(0);
    // Face 2's a and d corners take face 0's UVs at points 0 and 1, so two host points merge,
    // giving 22 instead of 24.
    sc.s.UVW()->Set(2, UVWStruct(face0.a, face0.a - Vector(0, 0.1, 0), face0.b - Vector(0, 0.1, 0), face0.b));
    VLONG before = host::memory::AllocationCount();
    host::memory::Watch watch;
    host::memory::FailNthAllocation(n);
    host::Evaluate(sc.q.doc);
    host::memory::FailNthAllocation(0);
    // If fewer than n allocations happened, the nth one was never failed, so this round ran
    // without a failure and is the last.
    bool failureHit = host::memory::AllocationCount() - before >= n;
    EXPECT_EQ(host::memory::LiveBlocks("uvcomponentsmesh"), 0);
    EXPECT_LE(watch.LeakedBlocks(), 0);
    host::Evaluate(sc.q.doc);
    EXPECT_EQ(Text(sc.s.Status()), "No Error");
    EXPECT_EQ(sc.s.host->GetPointCount(), 22);
    ExpectHostAtUVs(sc.s);
    if (!failureHit)
      break;
  }
}
