// A script process ended by SIGTERM or SIGINT: the stop is served as the
// stop code would be, the terminate procedures run, the key the script held
// goes up, and the exit code tells the signal.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/host/tavikprocess.h"
#include "tests/target/x11_fixture.h"

namespace {

const char* const HoldingShift = R"(
procedure Ended;
begin
  WriteLn('terminated');
end;

begin
  AddOnTerminate(@Ended);
  Target.KeyDown(EKeyCode.SHIFT);
  WriteLn('holding');
  while True do
    Sleep(600000);
end.
)";

TEST(StopSignal, FirstSignalStopsTheScriptAndReleasesHeldKeys) {
  TAVIK_REQUIRE_DISPLAY();
  const std::string file = "/tmp/tavik_signal_" + std::to_string(getpid()) + ".tavik";
  std::ofstream(file) << HoldingShift;
  for (int signal : {SIGTERM, SIGINT}) {
    pid_t child = 0;
    bool heldWhileRunning = false;
    TTavikRunOptions options;
    options.Started = [&child](pid_t pid) { child = pid; };
    options.FeedInput = [&](int, int out, std::string& soFar) {
      ASSERT_TRUE(WaitForOutput(out, soFar, "holding\n"));
      heldWhileRunning = NativeInterface().KeyPressed(EKeyCode::SHIFT);
      ::kill(child, signal);
    };
    const TTavikRun run = RunTavik({"--run", file}, options);
    EXPECT_EQ(run.ExitCode, 128 + signal) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("holding\nterminated\n"), std::string::npos) << run.Out;
    EXPECT_TRUE(heldWhileRunning);
    EXPECT_FALSE(NativeInterface().KeyPressed(EKeyCode::SHIFT)) << signal;
  }
  std::remove(file.c_str());
}

}  // namespace
