// Snapshots of nested duplicate generators (scenes/nested_copies.json, clones and instances of a sphere): every
// copy draws through one shared wire of the sphere, with the pixels of its polygon sides drawn one by one.
#include <gtest/gtest.h>

#include <string>

#include "api.h"
#include "host_draw.h"
#include "host_evaluation.h"
#include "host_scene.h"
#include "loaded_fennick.h"
#include "wire_drawing.h"

namespace
{
const size_t kCopies = 2 * 6 * 5; // two grids of six rows of five

// The scene of scenes/nested_copies.json, evaluated.
bool LoadNestedCopies(fennick_test::LoadedFennick& plugin)
{
  host::Error error;
  const std::string scene = std::string(PLUGHOST_SOURCE_DIR) + "/tests/plugins/Fennick/scenes/nested_copies.json";
  const bool loaded = host::scene::Load(scene, plugin.doc, &error);
  EXPECT_TRUE(loaded) << error.place << ": " << error.reason;
  return loaded && host::Evaluate(plugin.doc);
}

void FrameAll(BaseDraw& bd, BaseDocument* doc)
{
  bd.SetFrame(320, 200);
  host::draw::FrameObjects(bd, doc, nullptr, Vector(0, 0, 1));
}
} // namespace

TEST(FennickSnapshot, EveryCopyAndInstanceDrawsThroughOneWireOfTheSphere)
{
  fennick_test::LoadedFennick s;
  ASSERT_TRUE(LoadNestedCopies(s));
  BaseDraw shared;
  FrameAll(shared, s.doc);
  host::draw::DrawDocument(s.doc, &shared);
  size_t records = 0;
  const std::set<const host::draw::Wire*> wires = WiresOf(shared, &records);
  EXPECT_EQ(records, kCopies);
  ASSERT_EQ(wires.size(), 1u);
  const host::draw::Wire& wire = **wires.begin();
  EXPECT_EQ(HeldValues(shared), wire.points.size() + wire.edges.size()) << "the display list holds one sphere";

  BaseDraw oneByOne;
  FrameAll(oneByOne, s.doc);
  DrawEdgesOneByOne(s.doc, oneByOne);
  EXPECT_EQ(host::DrawAccess::GetDisplayList(oneByOne).size(), kCopies * wire.edges.size());
  WirePicture expected(oneByOne), got(shared);
  EXPECT_GT(expected.Drawn(), 2000);
  EXPECT_EQ(got.Differences(expected), 0);
}
