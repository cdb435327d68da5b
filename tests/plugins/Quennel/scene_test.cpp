// The example scene through the loaded plug-in: the rebuild button makes the flat copy, the equalize command
// gives the cube's six islands one texel density, and the flat copy follows; the snapshots are written.
#include <gtest/gtest.h>

#include "host_actions.h"
#include "host_scene.h"
#include "quennel_fixture.h"
#include "temp_folder.h"
#include "uv_islands_oracle.h"
#include "host_output.h"
#include "host_evaluation.h"

using namespace quenneltest;

TEST(QuennelScene, TheExampleEqualizesTheCubesIslandsAndTheFlatCopyFollows)
{
  const std::string example = std::string(PLUGHOST_SOURCE_DIR) + "/examples/quennel.json";
  LoadedQuennel q;
  host::Error error;
  ASSERT_TRUE(host::scene::Load(example, q.doc, &error)) << error;
  ASSERT_TRUE(host::Evaluate(q.doc));
  PolygonObject* cube = static_cast<PolygonObject*>(q.doc->SearchObject(String("Cube")));
  PolygonObject* flat = static_cast<PolygonObject*>(q.doc->SearchObject(String("Flat")));
  ASSERT_NE(cube, nullptr);
  ASSERT_NE(flat, nullptr);
  BaseTag* tag = flat->GetTag(ID_UVCOPYTAG);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetDataInstance()->GetString(UVCOPYTAG_STATUS), String("Polygon count mismatch"));

  std::vector<host::actions::Action> actions;
  ASSERT_TRUE(host::actions::LoadActions(example, actions, &error)) << error;
  TempFolder out;
  std::vector<std::string> written;
  {
    host::output::Capture lines(host::output::Channel::Stdout);
    ASSERT_TRUE(host::actions::RunActions(example, actions, q.doc, out.path, &written, &error)) << error;
    EXPECT_EQ(lines.Lines().size(), 6u);
  }
  EXPECT_EQ(written, (std::vector<std::string>{"before.png", "after.png", "overview.png"}));
  EXPECT_EQ(tag->GetDataInstance()->GetString(UVCOPYTAG_STATUS), String("No Error"));

  // The cube's faces have one area, so every island now has one UV area; the flat copy has them too.
  std::vector<UVWStruct> uvs = UVsOf(UVWOf(cube));
  const double first = islandoracle::UVArea(cube->GetPolygonR()[0], uvs[0]);
  for (LONG i = 0; i < 6; ++i)
  {
    EXPECT_NEAR(islandoracle::UVArea(cube->GetPolygonR()[i], uvs[(size_t)i]), first, 1e-12) << i;
    std::vector<Vector> corners;
    for (int k = 0; k < 4; ++k)
      corners.push_back(flat->GetPointR()[islandoracle::Corner(flat->GetPolygonR()[i], k)]);
    // The 4 x 2 frame makes every UV area 8 times larger on the flat copy.
    EXPECT_NEAR(islandoracle::FanArea(corners), first * 8.0, 1e-9) << i;
  }
  EXPECT_EQ(flat->GetPointCount(), 24);
}
