// Scripts appending to one file at once, as two runs of a logging script
// do: every line each one appended is in the file, whole and once.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>

#include "tests/host/tavikprocess.h"
#include "tests/temp_dir.h"

namespace {

class FileAppendScripts : public TempFolderTest {};

TEST_F(FileAppendScripts, TwoRunsAtOnceKeepEachOthersLines) {
  constexpr int LINES = 500;
  const std::string log = Root + "log.txt";
  for (const char* writer : {"first", "second"})
    std::ofstream(Root + writer + ".tavik")
        << "var i: Int32;\nbegin\n  for i := 1 to " << LINES << " do\n    FileAppend('" << log << "', '" << writer
        << " ' + IntToStr(i) + ' ' + StringOfChar('x', 200) + #10);\nend.\n";
  auto first = std::async(std::launch::async, [&] { return RunTavik({"--run", Root + "first.tavik"}); });
  const TTavikRun second = RunTavik({"--run", Root + "second.tavik"});
  const TTavikRun one = first.get();
  ASSERT_EQ(one.ExitCode, 0) << one.Out << one.Err;
  ASSERT_EQ(second.ExitCode, 0) << second.Out << second.Err;

  std::map<std::string, int> seen;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) seen[line]++;
  int whole = 0;
  for (const char* writer : {"first", "second"})
    for (int i = 1; i <= LINES; i++)
      whole += seen[std::string(writer) + " " + std::to_string(i) + " " + std::string(200, 'x')] == 1;
  EXPECT_EQ(whole, 2 * LINES);
  EXPECT_EQ(seen.size(), size_t(2 * LINES));
}

}  // namespace
