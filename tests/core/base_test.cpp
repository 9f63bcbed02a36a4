#include "core/base.h"

#include <gtest/gtest.h>

namespace {
// A line that starts with the two NULs of the flag prefix.
std::string Nul2(const std::string& rest) { return std::string(2, '\0') + rest; }
}  // namespace

TEST(Format, Placeholders) {
  struct Case { std::string got, want; };
  const Case cases[] = {
      {Format("%d items", 3), "3 items"},
      {Format("%s.GetItem: Index %d out of bounds", "TList", -1), "TList.GetItem: Index -1 out of bounds"},
      {Format("%.2f", 1.005e3), "1005.00"},
      {Format("%5d|%-5d|", 42, 42), "   42|42   |"},
      {Format("%x %X %.4x", 255, 255u, 10), "ff FF 000a"},
      {Format("%n", 1234567.5), "1,234,567.50"},
      {Format("100%%"), "100%"},
      {Format("%s", std::string("abc")), "abc"},
      {Format("%.3d", 7), "007"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, BadArgumentsRaise) {
  EXPECT_THROW(Format("%d"), ETavikException);
  EXPECT_THROW(Format("%d", "text"), ETavikException);
  EXPECT_THROW(Format("%s", 1), ETavikException);
  EXPECT_THROW(Format("%"), ETavikException);
}

TEST(RaiseTavikException, CarriesFormattedMessage) {
  try {
    RaiseTavikException("TPointArray.CreateFromAxes: X and Y lengths differ (%d,%d)", 2, 3);
    FAIL();
  } catch (const ETavikException& e) {
    EXPECT_STREQ(e.what(), "TPointArray.CreateFromAxes: X and Y lengths differ (2,3)");
  }
}

TEST(OutputLineFlags, Encode) {
  EXPECT_EQ(EncodeOutputLineFlags(EOutputLineFlag::RED | EOutputLineFlag::FOCUS), Nul2("000014"));
  EXPECT_EQ(EncodeOutputLineFlags(EOutputLineFlag::GREEN | EOutputLineFlag::CLEAR).size(), 8u);
}

TEST(OutputLineFlags, Decode) {
  struct Case { std::string line; EOutputLineFlags flags; std::string rest; };
  const Case cases[] = {
      {Nul2("00001Zmore"), 0, "more"},
      {Nul2("00000a"), 10, ""},
      {Nul2("000014x"), 20, "x"},
      {"short", 0, "short"},
      {std::string("x\0" "000014abc", 11), 0, std::string("x\0" "000014abc", 11)},
  };
  for (auto c : cases) {
    std::string line = c.line;
    EXPECT_EQ(DecodeOutputLineFlags(line), c.flags);
    EXPECT_EQ(line, c.rest);
  }
}

TEST(OutputLine, HookReceivesLineAndFlagsPrefix) {
  std::vector<std::string> got;
  OutputLineHook = [&](const std::string& s) { got.push_back(s); };
  OutputLine("plain");
  OutputLine(EOutputLineFlag::RED | EOutputLineFlag::FOCUS, "x");
  OutputLine(EOutputLineFlag::YELLOW, "");
  OutputLine("%d-%s", 5, "five");
  OutputLine(EOutputLineFlag::GREEN, "%s!", "go");
  OutputLineHook = nullptr;
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[4], Nul2("000008go!"));
  EXPECT_EQ(got[0], "plain");
  EXPECT_EQ(got[1], Nul2("000014x"));
  EXPECT_EQ(got[2], Nul2("000002"));
  EXPECT_EQ(got[3], "5-five");
}

// Standard output carries the prefix only to the IDE (the script process it
// started); a terminal or a log file gets the bare text.
TEST(OutputLine, WithoutHookWritesLineToStdout) {
  struct Case {
    int32_t ProcessType;
    std::string Expected;
  };
  const Case cases[] = {{3, Nul2("000014x\nab")}, {2, "x\nab"}, {1, "x\nab"}, {0, "x\nab"}};
  for (const Case& c : cases) {
    TavikProcessType = c.ProcessType;
    testing::internal::CaptureStdout();
    OutputLine(EOutputLineFlag::RED | EOutputLineFlag::FOCUS, "x");
    DebugWrite("ab");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.Expected) << c.ProcessType;
  }
  TavikProcessType = 0;
}

