// The readable JSON text that scene files are written in: every number as the JSON library's own dump writes it,
// flat lists and short flat objects on one line, the rest one entry a line, packed rows as the lists they stand for,
// written to a file in blocks formatted on several threads.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "files/json_file.h"
#include "host_threads.h"
#include "read_file.h"
#include "temp_folder.h"

TEST(ReadableText, NumbersKeepTheTextTheLibraryGivesThem)
{
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // The second number is one whose shortest text (7.770953799882812e+10) the library does not give.
  for (double v : {0.0, -0.0, 1.0, 0.1, 77709537998.82813, 0.7500000000000001, 1e21, 1e-7, 5e-324, DBL_MAX, -DBL_MIN,
                   1e15, 123456789012345678.0})
    list.push_back(v);
  std::mt19937_64 random(7);
  while (list.size() < 20000)
  {
    std::uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof(v));
    if (std::isfinite(v))
      list.push_back(list.size() % 2 ? v : (double)(std::int64_t)(bits >> 20) / (double)(1ull << (bits % 40)));
  }
  for (std::int64_t i : {INT64_MIN, std::int64_t(-1), std::int64_t(0), INT64_MAX})
    list.push_back(i);
  list.push_back(UINT64_MAX);
  std::string expected = "[";
  for (size_t i = 0; i < list.size(); ++i)
    expected += (i ? ", " : "") + list[i].dump();
  EXPECT_EQ(host::files::ReadableText(list), expected + "]\n");
}

TEST(ReadableText, FlatObjectsWithinALineStayOnItOthersTakeALineAnEntry)
{
  nlohmann::ordered_json document = {
    {"short", {{"id", 1}, {"type", "real"}, {"value", 0.5}}},
    {"long", {{"name", std::string(90, 'x')}, {"value", 2}}},
    {"points", {{0.0, 1.5, -2.0}, {3.0, 4.0, 5.0}}},
    {"empty", nlohmann::ordered_json::object()},
    {"flag", true},
  };
  EXPECT_EQ(host::files::ReadableText(document), "{\n"
                                                 "  \"short\": {\"id\": 1, \"type\": \"real\", \"value\": 0.5},\n"
                                                 "  \"long\": {\n"
                                                 "    \"name\": \"" +
                                                   std::string(90, 'x') +
                                                   "\",\n"
                                                   "    \"value\": 2\n"
                                                   "  },\n"
                                                   "  \"points\": [\n"
                                                   "    [0.0, 1.5, -2.0],\n"
                                                   "    [3.0, 4.0, 5.0]\n"
                                                   "  ],\n"
                                                   "  \"empty\": {},\n"
                                                   "  \"flag\": true\n"
                                                   "}\n");
}

// Packed rows are written as the lists of numbers they stand for, so a scene's text does not depend on which
// form the writer used.
TEST(ReadableText, NumberRowsAreWrittenAsTheListsTheyStandFor)
{
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<double>> reals = {{0.0, 1.0, -2.5}, {0.1, 1e300, 5e-324}, {NAN, inf, -inf}};
  const std::vector<std::vector<long long>> integers = {{0, 1, 2}, {3, 4, 5, 6}, {-7, 2147483647, 8}};
  host::files::NumberRows packedReals(host::files::NumberRows::kReals),
    packedIntegers(host::files::NumberRows::kIntegers), none(host::files::NumberRows::kReals);
  nlohmann::ordered_json listedReals = nlohmann::ordered_json::array(), listedIntegers = listedReals;
  for (const auto& row : reals)
  {
    packedReals.AddRow({row[0], row[1], row[2]});
    nlohmann::ordered_json listed = nlohmann::ordered_json::array();
    for (double v : row)
      listed.push_back(std::isnan(v)   ? nlohmann::ordered_json("nan")
                       : std::isinf(v) ? nlohmann::ordered_json(v > 0 ? "inf" : "-inf")
                                       : nlohmann::ordered_json(v));
    listedReals.push_back(listed);
  }
  for (const auto& row : integers)
  {
    if (row.size() == 3)
      packedIntegers.AddRow({row[0], row[1], row[2]});
    else
      packedIntegers.AddRow({row[0], row[1], row[2], row[3]});
    listedIntegers.push_back(row);
  }
  nlohmann::ordered_json packed = {
    {"object", {{"points", packedReals.Take()}, {"polygons", packedIntegers.Take()}, {"none", none.Take()}}}};
  nlohmann::ordered_json listed = {
    {"object", {{"points", listedReals}, {"polygons", listedIntegers}, {"none", nlohmann::ordered_json::array()}}}};
  EXPECT_EQ(host::files::ReadableText(packed), host::files::ReadableText(listed));
  EXPECT_NE(host::files::ReadableText(packed).find("[\"nan\", \"inf\", \"-inf\"]"), std::string::npos);
}

// A large document written to a file, its rows formatted in blocks on several threads and the text written in
// blocks as it is made, is the text of the same lists made as JSON values on one thread.
TEST(ReadableText, AFileWrittenInParallelBlocksHoldsTheSameText)
{
  host::files::NumberRows reals(host::files::NumberRows::kReals), integers(host::files::NumberRows::kIntegers);
  nlohmann::ordered_json listedReals = nlohmann::ordered_json::array(), listedIntegers = listedReals;
  std::mt19937_64 random(9);
  std::uniform_real_distribution<double> any(-1e6, 1e6);
  for (long long i = 0; i < 100000; ++i)
  {
    double x = any(random), y = any(random), z = any(random);
    reals.AddRow({x, y, z});
    listedReals.push_back({x, y, z});
    if (i % 3)
      integers.AddRow({i, i + 1, i + 2, i + 3});
    else
      integers.AddRow({i, i + 1, i + 2});
    listedIntegers.push_back(i % 3 ? nlohmann::ordered_json{i, i + 1, i + 2, i + 3}
                                   : nlohmann::ordered_json{i, i + 1, i + 2});
  }
  nlohmann::ordered_json packed = {{"objects", {{{"points", reals.Take()}, {"polygons", integers.Take()}}}}};
  nlohmann::ordered_json listed = {{"objects", {{{"points", listedReals}, {"polygons", listedIntegers}}}}};
  TempFolder folder;
  host::Error error;
  ASSERT_TRUE(host::files::WriteReadableText(folder.path + "/scene.json", packed, &error, host::threads::RunOnWorkers))
    << error;
  EXPECT_TRUE(ReadFile(folder.path + "/scene.json") == host::files::ReadableText(listed)) << "the texts differ";
}
