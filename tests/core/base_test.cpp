#include "core/base.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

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
// started); a terminal or a log file gets the bare text. Text written
// without a line end goes out with the rest of its line.
TEST(OutputLine, WithoutHookWritesLineToStdout) {
  struct Case {
    int32_t ProcessType;
    std::string Expected;
  };
  // The last flagged line follows a Write without a line end: it starts a
  // line of its own, so the IDE finds its flags at the line start.
  const Case cases[] = {{3, Nul2("000014x\nab\nc-d\ne\n") + Nul2("000008y\n")},
                        {2, "x\nab\nc-d\ne\ny\n"},
                        {1, "x\nab\nc-d\ne\ny\n"},
                        {0, "x\nab\nc-d\ne\ny\n"}};
  for (const Case& c : cases) {
    TavikProcessType = c.ProcessType;
    testing::internal::CaptureStdout();
    OutputLine(EOutputLineFlag::RED | EOutputLineFlag::FOCUS, "x");
    DebugWrite("a");
    DebugWrite("b\nc");
    OutputLine("-d");
    DebugWrite("e");
    OutputLine(EOutputLineFlag::GREEN, "y");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.Expected) << c.ProcessType;
  }
  TavikProcessType = 0;
}

// A line of the program's own never ends a script's line: after a Write
// without a line end it starts a line of its own, the script's text first;
// at a line start it is one line, with no empty line before it.
TEST(OutputLine, ProgramLinesStartALineOfTheirOwn) {
  testing::internal::CaptureStdout();
  DebugWrite("abc");
  OutputProgramLine("boom");
  OutputProgramLine("again");
  DebugWrite("x\ny");
  OutputProgramLine("done");
  DebugWrite("z");
  OutputLine("");
  // A thread that ended mid-line leaves the output there for every thread.
  std::thread([] { DebugWrite("tail"); }).join();
  OutputProgramLine("after");
  OutputProgramLine("last");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "abc\nboom\nagain\nx\ny\ndone\nz\ntail\nafter\nlast\n");
}

// Threads that build their lines piece by piece at the same time never tear
// each other's lines, and a thread that ends mid-line still writes its text.
TEST(OutputLine, EachThreadsLineIsWrittenWhole) {
  constexpr int THREADS = 16, LINES = 300;
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; t++)
    threads.emplace_back([t] {
      for (int i = 0; i < LINES; i++) {
        DebugWrite("thread ");
        DebugWrite(std::to_string(t));
        DebugWrite(" line ");
        OutputLine(std::to_string(i));
      }
    });
  for (std::thread& thread : threads) thread.join();
  std::thread([] { DebugWrite("no line end"); }).join();
  std::istringstream out(testing::internal::GetCapturedStdout());
  const std::regex whole(R"(thread \d+ line \d+)");
  int lines = 0, torn = 0;
  std::string line;
  for (; std::getline(out, line) && !out.eof(); lines++)
    if (!std::regex_match(line, whole)) torn++;
  EXPECT_EQ(lines, THREADS * LINES);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(line, "no line end");
}

