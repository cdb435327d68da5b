// The smoothing command through the loaded plug-in: its dialog and settings, the selection weights of each
// mode on several objects, vertex maps, one undo group restored exactly, selections out of range, and a stored
// iteration count beyond the dialog's range.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "plugin_fixture.h"
#include "oracle.h"
#include "host_registry.h"
#include "host_ui.h"
#include "host_document.h"
#include "host_undo.h"

using namespace smoothtest;

namespace
{
// The settings the tests type into the dialog, with the dialog's own defaults where the defaults
// test bears them out (strength kept, border on, squared off); Effective() turns them into the
// strength the oracle expects.
struct Settings
{
  Real strength = 0.4;
  LONG iterations = 2;
  LONG scheme = 3001;
  bool keepBorder = true;
  bool squared = false;
  Real Effective() const
  {
    // Scheme 3002 scales the typed strength by 100 and 3003 by 20; any other scheme, such as 3001,
    // keeps it. For example, 0.003 under 3002 gives 0.3, and squaring that gives 0.09.
    Real s = strength * (scheme == 3002 ? 100.0 : scheme == 3003 ? 20.0 : 1.0);
    return squared ? s * s : s;
  }
};

// Runs the command on the document and hands back the dialog it opened, or nullptr when the
// command refuses to run.
GeDialog* OpenDialog(BaseDocument* doc)
{
  if (!host::commands::Run(kCommand, doc))
    return nullptr;
  return host::ui::FindOpenDialog(kCommand);
}

// Sets each gadget as a user would (1000 strength, 2000 iterations, 3000 scheme, 4000 border, 6000
// squared, the two flags as LONG) and then presses 200000. That press is what smooths, so every
// value must be set before it.
void Apply(GeDialog* dlg, const Settings& s)
{
  host::DialogAccess::UserSet(*dlg, 1000, GeData(s.strength));
  host::DialogAccess::UserSet(*dlg, 2000, GeData(s.iterations));
  host::DialogAccess::UserSet(*dlg, 3000, GeData(s.scheme));
  host::DialogAccess::UserSet(*dlg, 4000, GeData((LONG)s.keepBorder));
  host::DialogAccess::UserSet(*dlg, 6000, GeData((LONG)s.squared));
  ASSERT_TRUE(host::DialogAccess::UserPress(*dlg, 200000));
}

// The selection weights of a mode, from the selections as the test made them.
std::vector<float> ModeWeights(const meshtest::Mesh& m, LONG mode, const std::vector<LONG>& points,
                               const std::vector<LONG>& edges, const std::vector<LONG>& polygons)
{
  // Points and edges modes start every weight at 0 and mark only what is selected; polygons and
  // model modes start at 1, so model mode weighs every point fully.
  std::vector<float> w(m.points.size(), mode == Mpoints || mode == Medges ? 0.0f : 1.0f);
  if (mode == Mpoints)
    for (LONG i : points)
      w[i] = 1.0f;
  if (mode == Medges)
    for (LONG e : edges)
    {
      // Edge e is side e % 4 of polygon e / 4. For example, 4 * 12 + 2 = 50 is side 2 of polygon
      // 12, joining its corners 2 and 3.
      w[oracle::Corner(m.polygons[e / 4], e % 4)] = 1.0f;
      w[oracle::Corner(m.polygons[e / 4], e % 4 + 1)] = 1.0f;
    }
  // Each unselected polygon zeroes all of its corners, so a point shared with a selected polygon
  // still ends up at 0.
  if (mode == Mpolygons)
    for (size_t p = 0; p < m.polygons.size(); ++p)
      if (std::find(polygons.begin(), polygons.end(), (LONG)p) == polygons.end())
        for (int k = 0; k < 4; ++k)
          w[oracle::Corner(m.polygons[p], k)] = 0.0f;
  // The weights come only from the lists the test built, so any out-of-range index selected later
  // never reaches them.
  return w;
}

// A seeded 6 x 5 grid put into the document with fixed point, edge and polygon selections, so that
// every mode has something to smooth.
struct Patch
{
  meshtest::Mesh mesh;
  PolygonObject* op;
  std::vector<LONG> points = {7, 8, 9, 14, 15, 16, 0};
  // Sides 0 and 1 of polygon 6 and side 2 of polygon 12.
  std::vector<LONG> edges = {4 * 6 + 0, 4 * 6 + 1, 4 * 12 + 2};
  std::vector<LONG> polygons = {6, 7, 8, 12, 13, 14};

  Patch(LoadedSmooth& plugin, unsigned seed, const char* name)
    : mesh(meshtest::Grid(6, 5, false, 0.2, seed)), op(plugin.Insert(mesh, name))
  {
    for (LONG i : points)
      op->GetPointS()->Select(i);
    for (LONG e : edges)
      op->GetEdgeS()->Select(e);
    for (LONG p : polygons)
      op->GetPolygonS()->Select(p);
    // SELECTION_ADD keeps earlier objects active, so two patches are both smoothed by a single
    // press.
    plugin.doc->SetActiveObject(op, SELECTION_ADD);
  }
};
} // namespace

TEST(SmoothCommand, SmoothsTheSelectionOfEachModeOnEveryActiveObjectInOneUndoGroup)
{
  const LONG modes[] = {Mpoints, Medges, Mpolygons, Mmodel};
  for (LONG mode : modes)
  {
    LoadedSmooth plugin;
    Patch a(plugin, 21u, "A"), b(plugin, 22u, "B");
    BaseObject* null = BaseObject::Alloc(Onull); // active but no polygon object: skipped
    plugin.doc->InsertObject(null, nullptr, nullptr);
    plugin.doc->SetActiveObject(null, SELECTION_ADD);
    plugin.doc->SetActiveObject(a.op, SELECTION_ADD);
    plugin.doc->SetMode(mode);
    GeDialog* dlg = OpenDialog(plugin.doc);
    ASSERT_NE(dlg, nullptr);
    Settings s;
    // The undo group count and event count are read just before the press, so the checks after it
    // measure only what the press added.
    LONG groups = host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(plugin.doc));
    LONG events = host::document::EventCount();
    Apply(dlg, s);

    for (Patch* p : {&a, &b})
    {
      std::vector<float> w = ModeWeights(p->mesh, mode, p->points, p->edges, p->polygons);
      std::vector<Vector> expected =
        oracle::SmoothPoints(p->mesh, &w, s.keepBorder, 1, (int)s.scheme, s.Effective(), (int)s.iterations, false);
      EXPECT_LT(MaxDistance(PointsOf(p->op), expected), 1e-8) << "mode " << mode;
      EXPECT_NE(PointsOf(p->op), p->mesh.points) << "mode " << mode;
    }
    EXPECT_EQ(host::undo::GroupCount(*host::DocumentAccess::GetUndoStack(plugin.doc)), groups + 1);
    // One new group holding one step per polygon object: two steps, because the null object adds
    // none.
    EXPECT_EQ(host::undo::LastGroupSize(*host::DocumentAccess::GetUndoStack(plugin.doc)), 2);
    EXPECT_GT(host::document::EventCount(), events);
    // A single undo must restore both objects exactly.
    ASSERT_TRUE(plugin.doc->DoUndo());
    EXPECT_EQ(PointsOf(a.op), a.mesh.points);
    EXPECT_EQ(PointsOf(b.op), b.mesh.points);
  }
}

TEST(SmoothCommand, SmoothsAnActiveVertexMapInsteadOfThePoints)
{
  LoadedSmooth plugin;
  Patch a(plugin, 31u, "Mapped");
  VariableTag* inactive = a.op->MakeVariableTag(Tvertexmap, a.op->GetPointCount());
  // A second vertex map placed after the first; only this one is marked active, so the command
  // must pick the map by its flag and not by its order.
  VariableTag* map = a.op->MakeVariableTag(Tvertexmap, a.op->GetPointCount(), inactive);
  map->SetBit(BIT_ACTIVE);
  SReal* values = static_cast<SReal*>(map->GetDataAddressW());
  std::vector<double> before;
  for (LONG i = 0; i < a.op->GetPointCount(); ++i)
  {
    // A fixed spread of values between 0 and 1. For example, i = 1 gives 37 % 11 = 4, which is
    // 0.4.
    values[i] = (SReal)((i * 37) % 11) / 10.0f;
    before.push_back(values[i]);
  }
  std::vector<SReal> original(values, values + a.op->GetPointCount());
  plugin.doc->SetMode(Mmodel);
  Settings s;
  s.scheme = 3002;
  // Under 3002 this is an effective strength of 0.5.
  s.strength = 0.005;
  Apply(OpenDialog(plugin.doc), s);

  // With an active map the points stay where they were, and only the map's values move.
  EXPECT_EQ(PointsOf(a.op), a.mesh.points);
  std::vector<float> w(a.mesh.points.size(), 1.0f);
  meshtest::Mesh m = a.mesh;
  std::vector<double> expected = before;
  oracle::Smooth(m, expected, 1, &w, s.keepBorder, 1, 3002, s.Effective(), (int)s.iterations, false);
  // The address is read again after the command rather than reusing the one held from before it.
  values = static_cast<SReal*>(map->GetDataAddressW());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(values[i], expected[i], 1e-6) << i;
  EXPECT_NE(std::vector<SReal>(values, values + original.size()), original);
  // The inactive map keeps the entry the test reads.
  EXPECT_EQ(static_cast<SReal*>(inactive->GetDataAddressW())[3], 0.0f);
  ASSERT_TRUE(plugin.doc->DoUndo());
  // Undo puts back copies of the tags, so the map is looked up again.
  map = static_cast<VariableTag*>(a.op->GetTag(Tvertexmap, 1));
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->GetBit(BIT_ACTIVE));
  values = static_cast<SReal*>(map->GetDataAddressW());
  EXPECT_EQ(std::vector<SReal>(values, values + original.size()), original);
}

TEST(SmoothCommand, SelectedIndicesBeyondTheGeometryAreIgnored)
{
  const LONG modes[] = {Mpoints, Medges, Mpolygons};
  for (LONG mode : modes)
  {
    LoadedSmooth plugin;
    Patch a(plugin, 41u, "A");
    // Out-of-range indices are added on top of the patch's own selections: a point 3 past the end,
    // side 1 of a polygon that does not exist, and a polygon 2 past the end. The result must still
    // match the weights built from the in-range selections alone.
    a.op->GetPointS()->Select(a.op->GetPointCount() + 3);
    a.op->GetEdgeS()->Select(4 * a.op->GetPolygonCount() + 1);
    a.op->GetPolygonS()->Select(a.op->GetPolygonCount() + 2);
    plugin.doc->SetMode(mode);
    Settings s;
    Apply(OpenDialog(plugin.doc), s);
    std::vector<float> w = ModeWeights(a.mesh, mode, a.points, a.edges, a.polygons);
    std::vector<Vector> expected =
      oracle::SmoothPoints(a.mesh, &w, s.keepBorder, 1, (int)s.scheme, s.Effective(), (int)s.iterations, false);
    EXPECT_LT(MaxDistance(PointsOf(a.op), expected), 1e-8) << "mode " << mode;
  }
}

TEST(SmoothCommand, TheDialogKeepsItsSettingsInTheDocumentAndGuardsItsButton)
{
  LoadedSmooth plugin;
  BaseContainer stored;
  stored.SetReal(1000, 42.0);
  stored.SetLong(2000, 99); // beyond the gadget's range
  plugin.doc->GetDataInstance()->SetContainer(kCommand, stored);
  Patch a(plugin, 51u, "A");
  GeDialog* dlg = OpenDialog(plugin.doc);
  ASSERT_NE(dlg, nullptr);
  // Stored values and the defaults of the missing ones.
  EXPECT_EQ(host::DialogAccess::FindGadget(*dlg, 1000)->value.GetReal(), 42.0);
  // The stored 99 is shown as 20, while scheme, border and squared fall back to their defaults.
  EXPECT_EQ(host::DialogAccess::FindGadget(*dlg, 2000)->value.GetLong(), 20);
  EXPECT_EQ(host::DialogAccess::FindGadget(*dlg, 3000)->value.GetLong(), 3002);
  EXPECT_TRUE(host::DialogAccess::FindGadget(*dlg, 4000)->value.GetBool());
  EXPECT_FALSE(host::DialogAccess::FindGadget(*dlg, 6000)->value.GetBool());
  EXPECT_TRUE(host::DialogAccess::FindGadget(*dlg, 200000)->enabled);

  // Changing one gadget writes the whole settings container back into the document. It keeps the
  // stored strength and the iteration count as shown (20), not the 99 that was stored.
  ASSERT_TRUE(host::DialogAccess::UserSet(*dlg, 3000, GeData((LONG)3004)));
  BaseContainer saved = plugin.doc->GetDataInstance()->GetContainer(kCommand);
  EXPECT_EQ(saved.GetLong(3000), 3004);
  EXPECT_EQ(saved.GetReal(1000), 42.0);
  EXPECT_EQ(saved.GetLong(2000), 20);

  // The button follows the active object on every document change.
  BaseObject* null = BaseObject::Alloc(Onull);
  plugin.doc->InsertObject(null, nullptr, nullptr);
  // With only the null object active, the button is disabled after the change message and a press
  // is refused.
  plugin.doc->SetActiveObject(null, SELECTION_NEW);
  host::ui::SendCoreMessage(EVMSG_CHANGE);
  EXPECT_FALSE(host::DialogAccess::FindGadget(*dlg, 200000)->enabled);
  EXPECT_FALSE(host::DialogAccess::UserPress(*dlg, 200000));
  plugin.doc->SetActiveObject(a.op, SELECTION_NEW);
  host::ui::SendCoreMessage(EVMSG_CHANGE);
  EXPECT_TRUE(host::DialogAccess::FindGadget(*dlg, 200000)->enabled);
  EXPECT_EQ(host::plugins::Find(kCommand)->instance != nullptr, true);
  // The command's own GetState agrees with the button once a polygon object is active again.
  EXPECT_EQ(static_cast<CommandData*>(host::plugins::Find(kCommand)->instance)->GetState(plugin.doc), CMD_ENABLED);
}

TEST(SmoothCommand, AStoredIterationCountBeyondTheDialogsRangeAppliesTheCountShown)
{
  // A scene may store any number: the dialog shows 20 at most, and 20 iterations run, not the stored count.
  LoadedSmooth plugin;
  BaseContainer stored;
  stored.SetReal(1000, 0.4);
  stored.SetLong(2000, 99);
  stored.SetLong(3000, 3001);
  plugin.doc->GetDataInstance()->SetContainer(kCommand, stored);
  Patch a(plugin, 61u, "A");
  plugin.doc->SetMode(Mmodel);
  GeDialog* dlg = OpenDialog(plugin.doc);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(host::DialogAccess::UserPress(*dlg, 200000));
  std::vector<float> w(a.mesh.points.size(), 1.0f);
  // The stored strength and scheme, with border on and squared off, but 20 iterations.
  std::vector<Vector> expected = oracle::SmoothPoints(a.mesh, &w, true, 1, 3001, 0.4, 20, false);
  EXPECT_LT(MaxDistance(PointsOf(a.op), expected), 1e-8);
}

TEST(SmoothCommand, TheSquaredOperatorGrowsTwoRingsSquaresTheStrengthAndRecordsADataChange)
{
  // Points mode on a block in the middle of a grid: the selected points move, the others are outside until
  // the rings make the nearest of them fixed. One ring without the squared operator, two with it.
  for (bool squared : {false, true})
    for (LONG scheme : {3001, 3002})
    {
      LoadedSmooth plugin;
      meshtest::Mesh mesh = meshtest::Grid(9, 9, false, 0.2, 71u);
      PolygonObject* op = plugin.Insert(mesh, "Block");
      std::vector<float> weights(mesh.points.size(), 0.0f);
      // Row y starts at y * 10, so the 9-cell grid has 10 points to a row; this selects the 4 x 4
      // block from (3, 3) to (6, 6).
      for (LONG y = 3; y <= 6; ++y)
        for (LONG x = 3; x <= 6; ++x)
        {
          op->GetPointS()->Select(y * 10 + x);
          weights[y * 10 + x] = 1.0f;
        }
      plugin.doc->SetActiveObject(op, SELECTION_NEW);
      plugin.doc->SetMode(Mpoints);
      GeDialog* dlg = OpenDialog(plugin.doc);
      ASSERT_NE(dlg, nullptr);
      Settings s;
      s.scheme = scheme;
      // 0.003 under 3002 and 0.3 under 3001 both give an effective strength of 0.3 before
      // squaring.
      s.strength = scheme == 3002 ? 0.003 : 0.3; // the same effective strength, squared or not
      s.iterations = 1;
      s.squared = squared;
      Apply(dlg, s);
      // The plain operator grows one ring around the selection and the squared one grows two.
      const int rings = squared ? 2 : 1;
      std::vector<Vector> expected =
        oracle::SmoothPoints(mesh, &weights, true, rings, (int)scheme, s.Effective(), 1, squared);
      // 3 - rings gives the other ring count: 2 for plain, 1 for squared.
      std::vector<Vector> otherRings =
        oracle::SmoothPoints(mesh, &weights, true, 3 - rings, (int)scheme, s.Effective(), 1, squared);
      std::vector<Vector> unsquaredStrength =
        oracle::SmoothPoints(mesh, &weights, true, rings, (int)scheme, std::sqrt(s.Effective()), 1, squared);
      const std::string what = std::string(squared ? "squared" : "plain") + " scheme " + std::to_string(scheme);
      EXPECT_LT(MaxDistance(PointsOf(op), expected), 1e-8) << what;
      // Only for squared: the expected points must differ both from the other ring count and from
      // the unsquared strength. Otherwise the match checked above could not tell these cases
      // apart.
      if (squared)
      {
        ASSERT_GT(MaxDistance(expected, otherRings), 1e-6) << what; // the fixture tells the rings apart
        ASSERT_GT(MaxDistance(expected, unsquaredStrength), 1e-6) << what;
      }
      // The step is a data change of the object without its children (kind 41).
      EXPECT_EQ(host::undo::LastGroupStepKind(*host::DocumentAccess::GetUndoStack(plugin.doc), 0), 41) << what;
    }
}
