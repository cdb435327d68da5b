// Stored values outside their parameters' description ranges: brought within them on load, with a warning at
// their place, for any plug-in type from its description alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "api.h"
#include "host_loader.h"
#include "host_scene.h"
#include "temp_folder.h"

TEST(Ranges, StoredValuesOutsideTheRangeAreClampedWithAWarningAtTheirPlace)
{
  host::plugins::Loader loader;
  loader.StartFolder(PLUGHOST_TEST_PLUGIN_DIR, nullptr);
  struct Case
  {
    std::string value; // of the strength, whose range is 0 .. 1000 and default 100
    Real expected;
    bool warned;
  };
  const Case cases[] = {
    {"5000.0", 1000.0, true}, {"-100.0", 0.0, true}, {"1000.0", 1000.0, false},
    {"0.0", 0.0, false},      {"12.5", 12.5, false},
  };
  TempFolder folder;
  for (const Case& c : cases)
  {
    // The offset (no range) and the mode (a menu: a long without a range) are left alone.
    std::string path = folder.Write("s.json", R"({"format": "plughost-scene", "version": 1, "objects": [
      {"type": 1999001, "data": [{"id": 1002, "type": "vector", "value": [1e9, -1e9, 0]},
                                 {"id": 1000, "type": "real", "value": )" +
                                                c.value + R"(},
                                 {"id": 1001, "type": "long", "value": 2}]}]})");
    BaseDocument* doc = BaseDocument::Alloc();
    host::Error error;
    std::vector<host::Error> warnings;
    ASSERT_TRUE(host::scene::Load(path, doc, &error, &warnings)) << error;
    BaseContainer* data = doc->GetFirstObject()->GetDataInstance();
    EXPECT_EQ(data->GetReal(1000), c.expected) << c.value;
    EXPECT_EQ(data->GetVector(1002), Vector(1e9, -1e9, 0));
    EXPECT_EQ(data->GetLong(1001), 2);
    ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u) << c.value;
    if (c.warned)
    {
      EXPECT_EQ(warnings[0].file, path);
      EXPECT_EQ(warnings[0].place, "/objects/0/data/1/value");
      EXPECT_NE(warnings[0].reason.find("parameter 1000"), std::string::npos) << warnings[0];
    }
    BaseDocument::Free(doc);
  }
}
