// The error record of host files: its text in each form, and the helper that fills it.
#include <gtest/gtest.h>

#include "host_error.h"

TEST(Error, TextNamesTheFileThePlaceAndTheReason)
{
  struct Case
  {
    host::Error error;
    std::string text;
  };
  const Case cases[] = {
    {{"a.json", "/objects/0/name", "expected a text"}, "a.json: at /objects/0/name: expected a text"},
    {{"a.json", "/", "expected an object"}, "a.json: at /: expected an object"},
    {{"a.json", "line 2, column 7", "syntax error"}, "a.json: line 2, column 7: syntax error"},
    {{"m.obj", "", "cannot be read"}, "m.obj: cannot be read"},
    {{"", "", "the evaluation was stopped"}, "the evaluation was stopped"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.error.Text(), c.text);
}

TEST(Error, FailFillsTheRecordWhenGivenAndAlwaysGivesFalse)
{
  host::Error error;
  EXPECT_FALSE(host::Fail(&error, "f.json", "/x", "why"));
  EXPECT_EQ(error.file, "f.json");
  EXPECT_EQ(error.place, "/x");
  EXPECT_EQ(error.reason, "why");
  EXPECT_FALSE(host::Fail(nullptr, "f.json", "/x", "why"));
}

// "Did you mean": a near miss finds its name, swapped letters count once, case not at all, and a word unlike every name
// gets no guess.
TEST(Error, NearestNameFindsANearMissAndGuessesNothingForAStrangeWord)
{
  const std::vector<std::string> keys = {"type", "name", "children", "tags", "points", "polygons"};
  const std::vector<std::string> commands = {"plugins", "describe", "run"};
  struct Case
  {
    std::string typed;
    const std::vector<std::string>& names;
    std::string nearest;
  };
  const Case cases[] = {
    {"childs", keys, "children"},
    {"poitns", keys, "points"},
    {"polygon", keys, "polygons"},
    {"rn", commands, "run"},
    {"plugin", commands, "plugins"},
    {"descibe", commands, "describe"},
    {"RUN", commands, "run"},
    {"Poitns", keys, "points"},
    {"frobnicate", commands, ""},
    {"x", keys, ""},
    {"matrix", keys, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::NearestName(c.typed, c.names), c.nearest) << c.typed;
  EXPECT_EQ(host::DidYouMean("childs", keys), " (did you mean \"children\"?)");
  EXPECT_EQ(host::DidYouMean("frobnicate", commands), "");
}
