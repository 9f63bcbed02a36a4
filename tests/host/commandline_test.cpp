/*
 * Runs argument lists through the command line parser and compares presence, value and last
 * argument. A double-dash option carries its value after the equals sign, while a single-dash one
 * takes the next argument.
 */
#include "host/commandline.h"

#include <gtest/gtest.h>

TEST(CommandLine, OptionForms) {
  struct Case {
    TStringArray Args;
    const char* Name;
    bool Has;
    // Empty for an absent option as well as for one without a value; only Has tells them apart.
    const char* Value;
  };
  // A following argument that starts with a dash is not taken as a value, and only the first
  // equals sign splits: "--target=12=3" yields "12=3".
  const Case cases[] = {
      {{"--run", "a.tavik"}, "run", true, ""},
      {{"-run", "a.tavik"}, "run", true, "a.tavik"},
      {{"-target", "-run"}, "target", true, ""},
      {{"-target"}, "target", true, ""},
      {{"--target=12=3"}, "target", true, "12=3"},
      {{"--target="}, "target", true, ""},
      {{"--Run"}, "run", false, ""},
      {{"--runner"}, "run", false, ""},
      {{"---run"}, "run", false, ""},
      {{"run"}, "run", false, ""},
      {{"-run=1"}, "run", false, ""},
      // The last occurrence counts.
      {{"--target=123", "--target=456", "--run"}, "target", true, "456"},
      {{"--target=123", "-target", "789"}, "target", true, "789"},
      {{}, "run", false, ""},
  };
  for (const Case& c : cases) {
    TCommandLine line(c.Args);
    std::string args;
    for (const std::string& a : c.Args) args += a + " ";
    EXPECT_EQ(line.Has(c.Name), c.Has) << args << c.Name;
    EXPECT_EQ(line.Value(c.Name), c.Value) << args << c.Name;
  }
}

TEST(CommandLine, LastArgumentIsPositional) {
  EXPECT_EQ(TCommandLine({"--run", "--hints"}).LastArgument(), "--hints");
  EXPECT_EQ(TCommandLine({"--run", "a.tavik"}).LastArgument(), "a.tavik");
  EXPECT_EQ(TCommandLine().LastArgument(), "");
}
