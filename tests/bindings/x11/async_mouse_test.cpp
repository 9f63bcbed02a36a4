// The mouse mover of a script moves the display's pointer on a thread of its
// own: the script waits for it, redirects or stops it, and the mover keeps
// its target alive after the script let go of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/host/tavikprocess.h"

namespace {

TEST(ASyncMouseScript, WaitsRedirectsStopsAndKeepsItsTarget) {
  const std::string file = "/tmp/tavik_asyncmouse_" + std::to_string(getpid()) + ".tavik";
  std::ofstream(file) << R"(
procedure Main;
var
  Mouse: TASyncMouse;
  T: TTarget;
begin
  T := new TTarget;
  Mouse := new TASyncMouse(T);
  T := nil;
  WriteLn('idle: ', not Mouse.IsMoving, ' ', Mouse.Wait());
  Mouse.Destination := [7, 8];
  WriteLn('destination: ', Mouse.Destination);
  Mouse.Move([40, 50]);
  WriteLn('arrived: ', Mouse.Wait(), ' ', not Mouse.IsMoving, ' ', Target.MouseXY);
  Mouse.Move([300, 300], 0.1);
  Mouse.Destination := [60, 70];
  Mouse.Stop();
  WriteLn('stopped: ', not Mouse.IsMoving, ' ', Mouse.Destination);
end;

begin
  Main;
end.
)";
  const TTavikRun run = RunTavik({"--run", file});
  std::remove(file.c_str());
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_NE(run.Out.find("idle: True True\n"
                         "destination: {X = 7, Y = 8}\n"
                         "arrived: True True {X = 40, Y = 50}\n"
                         "stopped: True {X = 60, Y = 70}\n"),
            std::string::npos)
      << run.Out << run.Err;
}

}  // namespace
