// Subdivision weights in scene files: saved and loaded bit for bit with their own counts, and malformed weight
// lists refused with their place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api.h"
#include "host_scene.h"
#include "temp_folder.h"
#include "host_memory.h"

namespace
{
// Builds a scene with one three-point, one-polygon object whose tags array holds only the given
// JSON text, so every error place in the malformed cases begins at /objects/0/tags/0.
std::string SceneWithTag(const std::string& tag)
{
  return R"({"format": "plughost-scene", "version": 1, "objects": [{"type": "polygon", "name": "P",
    "points": [[0,0,0], [1,0,0], [0,1,0]], "polygons": [[0, 1, 2]], "tags": [)" +
         tag + "]}]}";
}
} // namespace

TEST(SubdivisionWeightsFile, SavedWeightsLoadBitForBitWithTheirOwnCounts)
{
  // The watch is started before anything is allocated and read after the last document is freed,
  // so its leak count covers both saving and loading.
  host::memory::Watch watch;
  TempFolder folder;
  {
    BaseDocument* doc = BaseDocument::Alloc();
    PolygonObject* op = PolygonObject::Alloc(3, 1);
    doc->InsertObject(op, nullptr, nullptr);
    SubdivisionWeightTag* tag = static_cast<SubdivisionWeightTag*>(op->MakeTag(Tsds));
    tag->SetName(String("Creases"));
    // Counts of the tag's own (four points on a three-point object) survive as they are.
    const SReal points[4] = {0.1f, 1.0f / 3.0f, -0.0f, 3.4e38f};
    const PolygonWeight polygons[1] = {{0.7f, 1e-30f, 0.0f, 2.5f}};
    ASSERT_TRUE(tag->SetWeights(points, 4, polygons, 1));
    // A tag with no weights set must come back as null weights with zero counts; after loading it
    // is reached as the object following the first one.
    PolygonObject* bare = PolygonObject::Alloc(0, 0);
    doc->InsertObject(bare, nullptr, op);
    bare->MakeTag(Tsds);
    host::Error error;
    ASSERT_TRUE(host::scene::Save(doc, folder.path + "/s.json", &error)) << error;
    BaseDocument::Free(doc);
  }
  BaseDocument* doc = BaseDocument::Alloc();
  host::Error error;
  ASSERT_TRUE(host::scene::Load(folder.path + "/s.json", doc, &error)) << error;
  BaseObject* op = doc->GetFirstObject();
  const SubdivisionWeightTag* tag = static_cast<const SubdivisionWeightTag*>(op->GetTag(Tsds));
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetName(), String("Creases"));
  const SubdivisionWeightData* d = tag->GetWeightData();
  ASSERT_EQ(d->pointCount, 4);
  ASSERT_EQ(d->polygonCount, 1);
  const SReal points[4] = {0.1f, 1.0f / 3.0f, -0.0f, 3.4e38f};
  // memcmp compares bytes rather than values so that a -0.0 loaded as +0.0 fails, which == would
  // let pass.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(std::memcmp(&d->pointWeights[i], &points[i], sizeof(SReal)), 0) << i;
  EXPECT_EQ(d->polygonWeights[0].ab, 0.7f);
  EXPECT_EQ(d->polygonWeights[0].bc, 1e-30f);
  EXPECT_EQ(d->polygonWeights[0].da, 2.5f);
  const SubdivisionWeightData* empty =
    static_cast<const SubdivisionWeightTag*>(op->GetNext()->GetTag(Tsds))->GetWeightData();
  EXPECT_EQ(empty->pointWeights, nullptr);
  EXPECT_EQ(empty->polygonCount, 0);
  BaseDocument::Free(doc);
  EXPECT_EQ(watch.LeakedBlocks(), 0);
}

TEST(SubdivisionWeightsFile, MalformedWeightsAreRefusedWithTheirPlace)
{
  struct Case
  {
    std::string tag, expected;
  };
  // Each expected text is a fragment found inside the error: a JSON path to the offending value,
  // then the rule it broke; 1e39 is a valid JSON number but overflows a 32-bit float, so index 1
  // is named.
  const Case cases[] = {
    {R"({"type": "subdivisionweights", "polygonweights": [[1, 2, 3]]})",
     "at /objects/0/tags/0/polygonweights/0: a polygon's weights are [ab, bc, cd, da]"},
    {R"({"type": "subdivisionweights", "pointweights": [0.5, 1e39]})",
     "at /objects/0/tags/0/pointweights/1: a weight is a finite 32-bit number"},
    {R"({"type": "subdivisionweights", "pointweights": ["nan"]})",
     "at /objects/0/tags/0/pointweights/0: a weight is a finite 32-bit number"},
    {R"({"type": "subdivisionweights", "pointweights": 1})", "at /objects/0/tags/0/pointweights: expected one weight"},
    {R"({"type": "uvw", "pointweights": [1]})", "at /objects/0/tags/0: only a subdivision-weights tag holds weights"},
  };
  for (const Case& c : cases)
  {
    // Tags the failures of this iteration with the case's tag JSON.
    SCOPED_TRACE(c.tag);
    host::memory::Watch watch;
    TempFolder folder;
    std::string path = folder.Write("s.json", SceneWithTag(c.tag));
    BaseDocument* doc = BaseDocument::Alloc();
    host::Error error;
    EXPECT_FALSE(host::scene::Load(path, doc, &error));
    EXPECT_NE(error.Text().find(c.expected), std::string::npos) << error;
    // A refused load must leave the document without objects rather than half-built.
    EXPECT_EQ(doc->GetFirstObject(), nullptr);
    BaseDocument::Free(doc);
    EXPECT_EQ(watch.LeakedBlocks(), 0);
  }
}
