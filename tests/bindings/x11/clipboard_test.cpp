// The clipboard is the display's: text one script process sets, another one
// reads through the X selection while the first still owns it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/fs.h"
#include "tests/host/tavikprocess.h"
#include "tests/temp_dir.h"

namespace {

TEST(ScriptClipboard, AnotherProcessReadsWhatAScriptSet) {
  const TTempDir dir("tavik_clip");
  const std::string owner = (dir.Path / "owner.tavik").string(), reader = (dir.Path / "reader.tavik").string();
  const std::string done = (dir.Path / "done").string();
  // The owner keeps the selection until the reader has run.
  TTavikFile::FileWrite(owner, "begin\n  SetClipBoard('shared ünïcode text');\n  WriteLn('set');\n"
                               "  while not FileExists('" + done + "') do\n    Sleep(10);\nend.\n");
  TTavikFile::FileWrite(reader, "begin\n  WriteLn('[', GetClipBoard(), ']');\nend.\n");

  TTavikRun read;
  TTavikRunOptions options;
  options.FeedInput = [&](int, int out, std::string& soFar) {
    const bool set = WaitForOutput(out, soFar, "set\n");
    if (set) read = RunTavik({"--run", reader});
    TTavikFile::FileWrite(done, "x");
    ASSERT_TRUE(set);
  };
  const TTavikRun own = RunTavik({"--run", owner}, options);
  EXPECT_EQ(own.ExitCode, 0) << own.Out << own.Err;
  EXPECT_EQ(read.ExitCode, 0) << read.Out << read.Err;
  EXPECT_NE(read.Out.find("[shared ünïcode text]\n"), std::string::npos) << read.Out << read.Err;
}

}  // namespace
