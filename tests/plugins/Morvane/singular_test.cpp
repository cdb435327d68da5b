// Generators and placed objects whose matrix has no inverse, from the scenes in scenes/: what is placed lands where
// the flattened matrix can hold it (it was placed twice, world positions taken as local ones), and under a matrix
// that keeps no axis the clones keep their local matrices and the console says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api.h"
#include "cache_search.h"
#include "host_error.h"
#include "host_evaluation.h"
#include "host_loader.h"
#include "host_output.h"
#include "host_scene.h"

namespace
{
struct SceneRun
{
  host::plugins::Loader loader;
  BaseDocument* doc = BaseDocument::Alloc();
  bool loaded = false;
  std::string message;

  explicit SceneRun(const std::string& name)
  {
    loader.StartLibraries({std::string(PLUGHOST_PLUGIN_DIR) + "/Morvane/Morvane.so"});
    host::Error error;
    loaded =
      host::scene::Load(std::string(PLUGHOST_SOURCE_DIR) + "/tests/plugins/Morvane/scenes/" + name, doc, &error) &&
      host::Evaluate(doc);
    message = error.Text();
  }
  ~SceneRun()
  {
    BaseDocument::Free(doc);
    loader.End();
  }

  BaseObject* Generator(const char* name) const { return doc->SearchObject(String(name)); }
  // The clone with this name in the generator's cache, at any depth.
  BaseObject* Clone(const BaseObject* generator, const char* name) const
  {
    return generator && generator->GetCache() ? FindByName(generator->GetCache()->GetDown(), name) : nullptr;
  }
  // The clone's points in world space, through the cache's local matrices and the generator's own.
  std::vector<Vector> WorldPoints(const BaseObject* generator, const char* name) const
  {
    const BaseObject* clone = Clone(generator, name);
    std::vector<Vector> out;
    if (!clone)
      return out;
    Matrix m = clone->GetMl();
    for (const BaseObject* up = clone->GetUp(); up; up = up->GetUp())
      m = up->GetMl() * m;
    m = generator->GetMg() * m;
    const PointObject* po = static_cast<const PointObject*>(clone);
    for (LONG i = 0; i < po->GetPointCount(); ++i)
      out.push_back(m * po->GetPointR()[i]);
    return out;
  }
};

void ExpectSamePoints(const std::vector<Vector>& got, const std::vector<Vector>& want, const std::string& what)
{
  ASSERT_FALSE(want.empty()) << what;
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_LT(Len(got[i] - want[i]), 1e-9)
      << what << " point " << i << " (" << got[i].x << ", " << got[i].y << ", " << got[i].z << ") want (" << want[i].x
      << ", " << want[i].y << ", " << want[i].z << ")";
}
} // namespace

TEST(MorvaneSingular, AFlattenedObjectLandsWhereItsTwinWithAnInverseLands)
{
  // Each scene's Twin has the object's global matrix and points, or the same world points through an invertible
  // matrix, so the two must be placed alike.
  struct Case
  {
    const char* scene;
    const char* object;
  } cases[] = {
    // Rigid, with children: Leaf under Flat, whose y axis is zero.
    {"flat_parent.json", "Leaf"},
    // Point by point: Flat's y axis is zero, Twin's is not and the points have no y.
    {"flat_deform.json", "Flat"},
  };
  for (const Case& c : cases)
  {
    SceneRun run(c.scene);
    ASSERT_TRUE(run.loaded) << c.scene << ": " << run.message;
    BaseObject* wrap = run.Generator("Wrap");
    ExpectSamePoints(run.WorldPoints(wrap, c.object), run.WorldPoints(wrap, "Twin"), c.scene);
  }
}

TEST(MorvaneSingular, AFlattenedGeneratorPlacesOnTheTargetAsNearAsItsAxesAllow)
{
  // The same child under a generator that lacks one axis and under one that has it, at the same place over the
  // same target: the flat one's world points are the round one's with that coordinate 0 (the flat generator's
  // plane goes through the origin).
  struct Case
  {
    const char* scene;
    Vector kept; // 1 along the axes the flat generator keeps
  } cases[] = {
    // At (0, 0, 30) without a y axis, over a sheet in the XZ plane.
    {"flat_generator.json", Vector(1, 0, 1)},
    // At (20, 0, 0) without a z axis, over a sheet in the XY plane whose UVs come from a flat twin.
    {"flat_twin.json", Vector(1, 1, 0)},
  };
  for (const Case& c : cases)
  {
    SceneRun run(c.scene);
    ASSERT_TRUE(run.loaded) << c.scene << ": " << run.message;
    std::vector<Vector> want = run.WorldPoints(run.Generator("Round wrap"), "Round tile");
    for (Vector& p : want)
      p = Vector(p.x * c.kept.x, p.y * c.kept.y, p.z * c.kept.z);
    ExpectSamePoints(run.WorldPoints(run.Generator("Flat wrap"), "Flat tile"), want, c.scene);
  }
}

TEST(MorvaneSingular, UnderAPlacedMatrixThatKeepsNoAxisPointsAndChildrenStay)
{
  // Placed point by point: Zero's axes are all zero, Leaf is its child.
  host::output::Capture console(host::output::Channel::Console);
  SceneRun run("zero_parent.json");
  ASSERT_TRUE(run.loaded) << run.message;
  BaseObject* wrap = run.Generator("Wrap");
  for (const char* name : {"Zero", "Leaf"})
  {
    const PointObject* clone = static_cast<const PointObject*>(run.Clone(wrap, name));
    const PointObject* original = static_cast<const PointObject*>(run.doc->SearchObject(String(name)));
    ASSERT_NE(clone, nullptr) << name;
    ASSERT_NE(original, nullptr) << name;
    ASSERT_EQ(clone->GetPointCount(), original->GetPointCount()) << name;
    for (LONG i = 0; i < clone->GetPointCount(); ++i)
      EXPECT_EQ(clone->GetPointR()[i], original->GetPointR()[i]) << name << " point " << i;
  }
  Matrix got = run.Clone(wrap, "Leaf")->GetMl(), want = run.doc->SearchObject(String("Leaf"))->GetMl();
  EXPECT_EQ(got.off, want.off);
  EXPECT_EQ(got.v1, want.v1);
  EXPECT_EQ(got.v2, want.v2);
  EXPECT_EQ(got.v3, want.v3);
  // Leaf's own global matrix, under Zero's, keeps no axis either.
  EXPECT_EQ(console.Text(),
            "Zero: its placed matrix keeps no axis, so its points and children were left as they are\n"
            "Leaf: its placed matrix keeps no axis, so its points and children were left as they are\n");
}
