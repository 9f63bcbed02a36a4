// GUI scripts and the IDE started on an X server the way automation starts
// one: a bare Xvfb, without -noreset and with no other client, which resets
// whenever its last client leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/tavikprocess.h"
#include "tests/target/bare_xserver.h"

namespace {

struct TTempDir {
  std::filesystem::path Path;
  TTempDir() {
    char name[] = "/tmp/tavik_display_XXXXXX";
    Path = ::mkdtemp(name);
  }
  ~TTempDir() { std::filesystem::remove_all(Path); }
};

constexpr const char* FormScript =
    "var Form: TLazForm;\n"
    "begin\n"
    "  Form := TLazForm.Create();\n"
    "  Form.Caption := 'Hello';\n"
    "  Form.Show();\n"
    "  WriteLn('caption ', Form.Caption);\n"
    "  Form.Free();\n"
    "end.\n";

}  // namespace

// Qt's connection is the first and only one: nothing closes a connection
// just before it, so the server never resets under it. Runs in parallel, so
// that the machine is busy and the runs overlap and follow each other.
TEST(DisplayStart, FormScriptsRunOnABareServer) {
  if (!HaveXvfb()) GTEST_SKIP() << "no Xvfb";
  TBareXServer server;
  ASSERT_FALSE(server.Display.empty()) << "Xvfb did not start";
  TTempDir dir;
  const std::string script = (dir.Path / "form.tavik").string();
  std::ofstream(script) << FormScript;
  ::unsetenv("QT_QPA_PLATFORM");
  TTavikRunOptions options;
  options.Env = {"DISPLAY=" + server.Display};
  constexpr int threads = 6, runsEach = 6;
  std::vector<std::vector<TTavikRun>> runs(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < runsEach; ++i) runs[t].push_back(RunTavik({"--run", script}, options));
    });
  for (std::thread& w : workers) w.join();
  for (const auto& list : runs)
    for (const TTavikRun& run : list) {
      EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
      EXPECT_NE(run.Out.find("caption Hello\n"), std::string::npos) << run.Out << run.Err;
    }
}

// A display that refuses the connection ends a GUI script with a run-time
// error and the IDE with its one line, both with exit code 1 instead of
// Qt's abort.
TEST(DisplayStart, ADisplayThatRefusesIsAnErrorNotAnAbort) {
  if (!HaveXvfb()) GTEST_SKIP() << "no Xvfb";
  TBareXServer server(true);
  ASSERT_FALSE(server.Display.empty()) << "Xvfb did not start";
  TTempDir dir;
  const std::string script = (dir.Path / "form.tavik").string();
  std::ofstream(script) << FormScript;
  ::unsetenv("QT_QPA_PLATFORM");
  TTavikRunOptions options;
  options.Env = {"DISPLAY=" + server.Display, "XAUTHORITY=/nonexistent"};

  const TTavikRun run = RunTavik({"--run", script}, options);
  EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
  EXPECT_NE(run.Out.find("Runtime error: \"Unable to open display \"" + server.Display + "\"\" at line 3"),
            std::string::npos)
      << run.Out;
  EXPECT_EQ(run.Out.find("caption"), std::string::npos) << run.Out;

  const TTavikRun ide = RunTavik({}, options);
  EXPECT_EQ(ide.ExitCode, 1) << ide.Err;
  // After the client library's own line on why the server refused.
  EXPECT_TRUE(ide.Err.ends_with("\ntavik: the IDE needs an X display (DISPLAY is unset or cannot be opened)\n"))
      << ide.Err;
}
