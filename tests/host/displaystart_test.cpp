// GUI scripts and the IDE started on an X server the way automation starts
// one: a bare Xvfb, without -noreset and with no other client, which resets
// whenever its last client leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/tavikprocess.h"
#include "tests/temp_dir.h"
#include "tests/target/bare_xserver.h"

namespace {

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
// just before it, so the server never resets under it. Each server sees one
// run after the other, as a terminal runs them; the servers' runs go in
// parallel, so that the machine is busy. (Runs overlapping on one server
// could meet a reset that the previous run's end starts while the next
// one's connection is being set up: no client can avoid that one.)
TEST(DisplayStart, FormScriptsRunOnABareServer) {
  if (!HaveXvfb()) GTEST_SKIP() << "no Xvfb";
  TTempDir dir("tavik_display");
  const std::string script = (dir.Path / "form.tavik").string();
  std::ofstream(script) << FormScript;
  ::unsetenv("QT_QPA_PLATFORM");
  constexpr int servers = 4, runsEach = 8;
  std::vector<std::unique_ptr<TBareXServer>> started;
  for (int i = 0; i < servers; ++i) {
    started.push_back(std::make_unique<TBareXServer>());
    ASSERT_FALSE(started.back()->Display.empty()) << "Xvfb did not start";
  }
  std::vector<std::vector<TTavikRun>> runs(servers);
  std::vector<std::thread> workers;
  for (int i = 0; i < servers; ++i)
    workers.emplace_back([&, i] {
      TTavikRunOptions options;
      options.Env = {"DISPLAY=" + started[i]->Display};
      for (int n = 0; n < runsEach; ++n) runs[i].push_back(RunTavik({"--run", script}, options));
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
  TTempDir dir("tavik_display");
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
