// Copy and paste through the loaded library: the pasted polygons land where they were copied in world space
// with their selections, n-gons and the data of the six tag kinds (checked against the source element by
// element), unnamed tags meet unnamed tags, paste-selected selects exactly the pasted polygons, pasting twice
// appends twice, undo restores, a paste without active objects makes one new object, and the buffer's states.
#include <gtest/gtest.h>

#include "dravik_fixture.h"
#include "host_tools.h"
#include "host_undo.h"
#include "host_document.h"

using namespace draviktest;

namespace
{
const std::vector<LONG> kCopied = {1, 2, 4}; // the source's selected polygons
// The points those polygons use, in source order: the piece's points.
const std::vector<LONG> kCopiedPoints = {1, 2, 3, 5, 6, 7, 9, 10};

const SubdivisionWeightData* Creases(const BaseObject* op)
{
  return static_cast<SubdivisionWeightTag*>(NamedTag(op, Tsds, "Creases"))->GetWeightData();
}

// Everything the paste appended after (points, polygons) of the target, against the source.
void ExpectPastedAt(const PolygonObject* source, const PolygonObject* target, LONG P, LONG Q)
{
  for (size_t k = 0; k < kCopied.size(); ++k)
  {
    std::vector<Vector> want = WorldCorners(source, kCopied[k]), got = WorldCorners(target, Q + (LONG)k);
    for (size_t c = 0; c < 4; ++c)
      EXPECT_TRUE(Near(got[c], want[c], 1e-9)) << "polygon " << k << " corner " << c;
    const UVWTag* from = static_cast<UVWTag*>(NamedTag(source, Tuvw, "UV"));
    const UVWTag* to = static_cast<UVWTag*>(NamedTag(target, Tuvw, "UV"));
    EXPECT_EQ(to->GetSlow(Q + (LONG)k).d, from->GetSlow(kCopied[k]).d);
    EXPECT_EQ(Creases(target)->polygonWeights[Q + (LONG)k].ab, Creases(source)->polygonWeights[kCopied[k]].ab);
  }
  const VariableTag* map = static_cast<VariableTag*>(NamedTag(target, Tvertexmap, "Map"));
  ASSERT_EQ(map->GetDataCount(), target->GetPointCount());
  for (size_t j = 0; j < kCopiedPoints.size(); ++j)
  {
    EXPECT_EQ(static_cast<const SReal*>(map->GetDataAddressR())[P + (LONG)j], 0.05f * (SReal)kCopiedPoints[j]);
    EXPECT_EQ(Creases(target)->pointWeights[P + (LONG)j], 0.5f + (SReal)kCopiedPoints[j]);
  }
  // Selections move with their elements: source point 6 is piece point 4, polygon 2 is piece polygon 1, the
  // edge 4 * 2 + 2 is piece edge 4 * 1 + 2, the edge tag's 4 * 4 + 1 is piece edge 4 * 2 + 1.
  EXPECT_TRUE(target->GetPointS()->IsSelected(P + 4));
  EXPECT_TRUE(target->GetEdgeS()->IsSelected(4 * (Q + 1) + 2));
  const BaseSelect* points = TagSelection(target, Tpointselection, "Points");
  for (LONG j = 0; j < (LONG)kCopiedPoints.size(); ++j)
    EXPECT_EQ(points->IsSelected(P + j), j < 2) << j; // source points 1 and 2 are piece points 0 and 1
  EXPECT_TRUE(TagSelection(target, Tpolygonselection, "Polys")->IsSelected(Q + 1));
  EXPECT_TRUE(TagSelection(target, Tedgeselection, "Edges")->IsSelected(4 * (Q + 2) + 1));
}

// The target's last n-gon is the pasted one: its outline runs along the same world edges as the source's.
void ExpectPastedNgon(const PolygonObject* source, const PolygonObject* target, LONG n)
{
  ASSERT_NE(target->GetNgonBase(), nullptr);
  const Pgon& from = source->GetNgonBase()->GetNgons()[0];
  const Pgon& to = target->GetNgonBase()->GetNgons()[n];
  ASSERT_EQ(to.GetCount(), from.GetCount());
  for (LONG i = 0; i < from.GetCount(); ++i)
  {
    std::vector<Vector> a = WorldCorners(source, from.GetPolygon(i)), b = WorldCorners(target, to.GetPolygon(i));
    EXPECT_EQ(to.GetSide(i), from.GetSide(i));
    EXPECT_TRUE(Near(a[(size_t)from.GetSide(i)], b[(size_t)to.GetSide(i)])) << i;
    EXPECT_EQ(to.GetEdge(i) & PGONEDGE_FLAGMASK, from.GetEdge(i) & PGONEDGE_FLAGMASK);
  }
  // The edges inside the n-gon follow it.
  EXPECT_NE(target->GetNgonEdgesRead()[to.GetPolygon(0)], 0);
}
} // namespace

TEST(DravikPaste, CopyThenPasteIntoARotatedObjectLandsInWorldSpaceWithSelectionsNgonsAndTagData)
{
  LoadedDravik d;
  Scene s(d);
  ASSERT_TRUE(d.CopyThenActivate({s.source}, {s.target}));
  ASSERT_TRUE(d.Run(ID_PASTEPOLYGONS));
  ASSERT_EQ(s.target->GetPointCount(), 6 + 8);
  ASSERT_EQ(s.target->GetPolygonCount(), 2 + 3);
  ExpectPastedAt(s.source, s.target, 6, 2);
  ExpectPastedNgon(s.source, s.target, 0);
  // The target kept its own UV tag (same name) and got one new tag of every other kind, named as the source's.
  EXPECT_EQ(static_cast<UVWTag*>(s.target->GetTag(Tuvw))->GetSlow(0).a, Vector(7, 7, 7));
  EXPECT_EQ(s.target->GetTag(Tuvw, 1), nullptr);
  for (const char* name : {"Map", "Points", "Polys", "Edges", "Creases"})
    EXPECT_NE(NamedTag(s.target, Tbase, name), nullptr) << name;
  // Without select, the pasted polygons keep the piece's own polygon selection (all three were selected).
  EXPECT_EQ(Selected(s.target->GetPolygonS(), 5), (std::vector<LONG>{0, 2, 3, 4}));
  // The source is untouched.
  EXPECT_EQ(s.source->GetPolygonCount(), 6);
}

TEST(DravikPaste, PastingTwiceAppendsTwiceAfterTheCurrentElements)
{
  LoadedDravik d;
  Scene s(d);
  ASSERT_TRUE(d.CopyThenActivate({s.source}, {s.target}));
  ASSERT_TRUE(d.Run(ID_PASTEPOLYGONS));
  ASSERT_TRUE(d.Run(ID_PASTEPOLYGONS));
  ASSERT_EQ(s.target->GetPointCount(), 6 + 16);
  ASSERT_EQ(s.target->GetPolygonCount(), 2 + 6);
  ExpectPastedAt(s.source, s.target, 6, 2);
  ExpectPastedAt(s.source, s.target, 14, 5);
  ASSERT_EQ(s.target->GetNgonCount(), 2);
  ExpectPastedNgon(s.source, s.target, 1);
  // The second paste found the tags the first one made: no duplicates.
  EXPECT_EQ(s.target->GetTag(Tsds, 1), nullptr);
}

TEST(DravikPaste, UnnamedTagsGoIntoTheTargetsUnnamedTagOfTheirKind)
{
  // As an imported mesh's UVs are: no name on either side. Both pastes fill the target's own tag; none is added.
  LoadedDravik d;
  Scene s(d);
  NamedTag(s.source, Tuvw, "UV")->SetName(String());
  NamedTag(s.target, Tuvw, "UV")->SetName(String());
  ASSERT_TRUE(d.CopyThenActivate({s.source}, {s.target}));
  ASSERT_TRUE(d.Run(ID_PASTEPOLYGONS));
  ASSERT_TRUE(d.Run(ID_PASTEPOLYGONS));
  ASSERT_EQ(s.target->GetTag(Tuvw, 1), nullptr);
  const UVWTag* from = static_cast<UVWTag*>(s.source->GetTag(Tuvw));
  const UVWTag* to = static_cast<UVWTag*>(s.target->GetTag(Tuvw));
  ASSERT_EQ(to->GetDataCount(), 2 + 6);
  EXPECT_EQ(to->GetSlow(0).a, Vector(7, 7, 7));
  for (LONG paste = 0; paste < 2; ++paste)
    for (size_t k = 0; k < kCopied.size(); ++k)
    {
      EXPECT_EQ(to->GetSlow(2 + 3 * paste + (LONG)k).b, from->GetSlow(kCopied[k]).b) << paste << " " << k;
      EXPECT_EQ(to->GetSlow(2 + 3 * paste + (LONG)k).d, from->GetSlow(kCopied[k]).d) << paste << " " << k;
    }

  // A named tag of the kind does not take an unnamed one's data: the target gets an unnamed tag beside it.
  Scene named(d);
  NamedTag(named.source, Tuvw, "UV")->SetName(String());
  ASSERT_TRUE(d.CopyThenActivate({named.source}, {named.target}));
  ASSERT_TRUE(d.Run(ID_PASTEPOLYGONS));
  const UVWTag* unnamed = static_cast<UVWTag*>(NamedTag(named.target, Tuvw, ""));
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->GetSlow(2).d, from->GetSlow(kCopied[0]).d);
  EXPECT_EQ(static_cast<UVWTag*>(NamedTag(named.target, Tuvw, "UV"))->GetSlow(2).d, Vector());
}

// Two unnamed UVW tags on the source pair in order with the target's unnamed ones: the first with the target's own
// (when it has one), the second with a new tag after it; neither piece tag's UVs are lost.
TEST(DravikPaste, TwoUnnamedTagsOfOneKindPasteInOrderIntoTwoTags)
{
  for (bool targetHasUnnamed : {true, false})
  {
    SCOPED_TRACE(targetHasUnnamed ? "target with an unnamed tag" : "target with a named tag only");
    LoadedDravik d;
    Scene s(d);
    BaseTag* first = NamedTag(s.source, Tuvw, "UV");
    first->SetName(String());
    UVWTag* second = static_cast<UVWTag*>(s.source->MakeVariableTag(Tuvw, s.source->GetPolygonCount(), first));
    for (LONG i = 0; i < s.source->GetPolygonCount(); ++i)
      second->Set(i, UVWStruct(Vector(5, i, 0), Vector(6, i, 0), Vector(6, i + 1, 0), Vector(5, i + 1, 0)));
    if (targetHasUnnamed)
      NamedTag(s.target, Tuvw, "UV")->SetName(String());
    ASSERT_TRUE(d.CopyThenActivate({s.source}, {s.target}));
    ASSERT_TRUE(d.Run(ID_PASTEPOLYGONS));
    std::vector<const UVWTag*> unnamed;
    for (BaseTag* tag = s.target->GetFirstTag(); tag; tag = tag->GetNext())
      if (tag->IsInstanceOf(Tuvw) && !tag->GetName().Content())
        unnamed.push_back(static_cast<UVWTag*>(tag));
    ASSERT_EQ(unnamed.size(), 2u);
    const UVWTag* from[2] = {static_cast<UVWTag*>(first), second};
    for (size_t t = 0; t < 2; ++t)
      for (size_t k = 0; k < kCopied.size(); ++k)
      {
        EXPECT_EQ(unnamed[t]->GetSlow(2 + (LONG)k).b, from[t]->GetSlow(kCopied[k]).b) << t << " " << k;
        EXPECT_EQ(unnamed[t]->GetSlow(2 + (LONG)k).d, from[t]->GetSlow(kCopied[k]).d) << t << " " << k;
      }
    if (targetHasUnnamed)
    {
      EXPECT_EQ(unnamed[0]->GetSlow(0).a, Vector(7, 7, 7)) << "the target's own tag is the first";
    }
  }
}

TEST(DravikPaste, TwoPiecesLandOneAfterTheOther)
{
  LoadedDravik d;
  Scene s(d);
  PolygonObject* second = d.Insert(MakeSource(), "Second", Rotated(Vector(0, 9, 0), 2.5));
  second->GetPolygonS()->DeselectAll(); // all of it: 12 points, 6 polygons
  ASSERT_TRUE(d.CopyThenActivate({s.source, second}, {s.target}));
  ASSERT_TRUE(d.Run(ID_PASTESELECTEDPOLYGONS));
  ASSERT_EQ(s.target->GetPointCount(), 6 + 8 + 12);
  ASSERT_EQ(s.target->GetPolygonCount(), 2 + 3 + 6);
  ExpectPastedAt(s.source, s.target, 6, 2);
  for (LONG k = 0; k < 6; ++k)
  {
    std::vector<Vector> want = WorldCorners(second, k), got = WorldCorners(s.target, 5 + k);
    for (size_t c = 0; c < 4; ++c)
      EXPECT_TRUE(Near(got[c], want[c])) << k;
  }
  // The second piece's edge selection moved by 4 per polygon before it: 4 * 2 + 2 lands at 4 * (5 + 2) + 2.
  EXPECT_TRUE(s.target->GetEdgeS()->IsSelected(4 * (5 + 2) + 2));
  EXPECT_TRUE(s.target->GetPointS()->IsSelected(14 + 6));
  EXPECT_EQ(s.target->GetNgonCount(), 2);
  ExpectPastedNgon(second, s.target, 1);
}

TEST(DravikPaste, PasteSelectedAndCtrlSelectExactlyThePastedPolygonsAndKeepTheOldSelection)
{
  // The whole source is copied (nothing selected in it), so the piece has no polygon selection of its own.
  const struct
  {
    LONG command;
    LONG qualifier;
    std::vector<LONG> selected;
  } ways[] = {{ID_PASTESELECTEDPOLYGONS, 0, {0, 2, 3, 4, 5, 6, 7}},
              {ID_PASTEPOLYGONS, QCTRL, {0, 2, 3, 4, 5, 6, 7}},
              {ID_PASTEPOLYGONS, QSHIFT, {0}}};
  for (const auto& way : ways)
  {
    LoadedDravik d;
    Scene s(d);
    s.source->GetPolygonS()->DeselectAll();
    ASSERT_TRUE(d.CopyThenActivate({s.source}, {s.target}));
    host::input::SetQualifier(way.qualifier);
    ASSERT_TRUE(d.Run(way.command));
    host::input::SetQualifier(0);
    ASSERT_EQ(s.target->GetPolygonCount(), 8);
    EXPECT_EQ(Selected(s.target->GetPolygonS(), 8), way.selected) << way.command << " " << way.qualifier;
  }
}

TEST(DravikPaste, UndoRestoresTheTargetAsItWas)
{
  LoadedDravik d;
  Scene s(d);
  ASSERT_TRUE(d.CopyThenActivate({s.source}, {s.target}));
  std::vector<Vector> points = meshtest::PointsOf(s.target);
  LONG groups = host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(d.doc));
  ASSERT_TRUE(d.Run(ID_PASTESELECTEDPOLYGONS));
  EXPECT_EQ(host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(d.doc)), groups + 1);
  EXPECT_EQ(host::undo::LastGroupSize(*host::DocumentAccess::GetUndoStack(d.doc)), 1);
  EXPECT_EQ(host::undo::LastGroupStepKind(*host::DocumentAccess::GetUndoStack(d.doc), 0), UNDOTYPE_CHANGE);
  ASSERT_TRUE(d.doc->DoUndo());
  EXPECT_EQ(meshtest::PointsOf(s.target), points);
  EXPECT_EQ(s.target->GetPolygonCount(), 2);
  EXPECT_EQ(s.target->GetNgonBase() ? s.target->GetNgonCount() : 0, 0);
  EXPECT_EQ(Selected(s.target->GetPolygonS(), 2), std::vector<LONG>{0});
  EXPECT_EQ(NamedTag(s.target, Tsds, "Creases"), nullptr);
  EXPECT_EQ(static_cast<UVWTag*>(s.target->GetTag(Tuvw))->GetDataCount(), 2);
}

TEST(DravikPaste, WithoutActiveObjectsOneNewObjectHoldsEveryPieceAtItsPlace)
{
  LoadedDravik d;
  Scene s(d);
  PolygonObject* second = d.Insert(MakeSource(), "Second", Rotated(Vector(0, 9, 0), 2.5));
  ASSERT_TRUE(d.CopyThenActivate({s.source, second}, {}));
  ASSERT_TRUE(d.Run(ID_PASTEPOLYGONS));
  AtomArray active;
  d.doc->GetActiveObjects(active, GETACTIVEOBJECTFLAGS_CHILDREN);
  ASSERT_EQ(active.GetCount(), 1);
  PolygonObject* made = static_cast<PolygonObject*>(active.GetIndex(0));
  EXPECT_NE(made, s.source);
  EXPECT_NE(made, s.target);
  EXPECT_NE(made, second);
  ASSERT_EQ(made->GetPolygonCount(), 6);
  // Piece 0 is the object itself, at the source's place; piece 1 follows it.
  ExpectPastedAt(s.source, made, 0, 0);
  for (LONG k = 0; k < 3; ++k)
  {
    std::vector<Vector> want = WorldCorners(second, kCopied[(size_t)k]), got = WorldCorners(made, 3 + k);
    for (size_t c = 0; c < 4; ++c)
      EXPECT_TRUE(Near(got[c], want[c])) << k;
  }
  EXPECT_EQ(made->GetNgonCount(), 2);
  // Undo takes the second piece out, then the new object away.
  ASSERT_TRUE(d.doc->DoUndo());
  EXPECT_EQ(made->GetPolygonCount(), 3);
  ASSERT_TRUE(d.doc->DoUndo());
  LONG objects = 0;
  for (BaseObject* op = d.doc->GetFirstObject(); op; op = op->GetNext())
    ++objects;
  EXPECT_EQ(objects, 3);
}

TEST(DravikPaste, CopyWithNothingActiveEmptiesTheBufferAndDisablesPaste)
{
  LoadedDravik d;
  Scene s(d);
  d.Activate({});
  EXPECT_FALSE(d.Run(ID_COPYPOLYGONS));  // disabled without active objects
  EXPECT_FALSE(d.Run(ID_PASTEPOLYGONS)); // nothing copied yet
  d.Activate({s.source});
  ASSERT_TRUE(d.Run(ID_COPYPOLYGONS));
  CommandData* command = CommandOf(ID_PASTEPOLYGONS);
  EXPECT_EQ(command->GetState(d.doc), CMD_ENABLED);
  d.Activate({});
  ASSERT_TRUE(CommandOf(ID_COPYPOLYGONS)->Execute(d.doc)); // a menu would not offer it; the buffer empties
  EXPECT_EQ(s.source->GetPolygonCount(), 6);
  EXPECT_EQ(command->GetState(d.doc), 0);
  EXPECT_EQ(CommandOf(ID_PASTESELECTEDPOLYGONS)->GetState(d.doc), 0);
  EXPECT_EQ(CommandOf(ID_COPYPOLYGONS)->GetState(d.doc), 0);
}
