// A stop request (SIGINT, SIGTERM in plughost) ends the reading of an OBJ file part way, with the line it reached.
// In its own program, since the request cannot be taken back.
#include <gtest/gtest.h>

#include <string>

#include "api.h"
#include "host_scene.h"
#include "host_stop.h"
#include "temp_folder.h"

TEST(ObjStop, AStopRequestEndsTheReadingAtALine)
{
  // Far more lines than the reader reads between two looks at the request.
  const int kPoints = 200000;
  std::string text;
  for (int i = 0; i < kPoints; ++i)
    text += "v 1 2 3\n";
  TempFolder folder;
  std::string path = folder.Write("big.obj", text);
  host::Error error;
  PolygonObject* whole = host::scene::ReadObj(path, &error);
  ASSERT_NE(whole, nullptr) << error;
  EXPECT_EQ(whole->GetPointCount(), kPoints);
  BaseObject* o = whole;
  BaseObject::Free(o);

  host::RequestStop();
  EXPECT_EQ(host::scene::ReadObj(path, &error), nullptr);
  EXPECT_EQ(error.reason, "the reading was stopped");
  ASSERT_EQ(error.place.rfind("line ", 0), 0u) << error;
  EXPECT_LT(std::stol(error.place.substr(5)), kPoints) << "stopped before the end";
}
