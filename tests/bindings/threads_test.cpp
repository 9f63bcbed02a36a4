// What a script leaves running when it ends: its threads and schedules end
// with the run and are reported once, and an error of a callback that a
// background thread called is reported like a script thread's error.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/temp_dir.h"
#include "tests/host/tavikprocess.h"

namespace {

class ThreadsLeftRunning : public TempFolderTest {};

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(ThreadsLeftRunning, EndWithTheRunAndAreListedOnce) {
  std::ofstream(Root + "left.tavik") << R"(
procedure Forever; begin while True do Sleep(5); end;
procedure Tick; begin end;
procedure Done(constref Result: TASyncUnzipResult); begin raise 'handler failed'; end;
var
  T: TThread;
begin
  ASync.FileUnZip('missing.zip', 'out', @Done);
  Sleep(300);
  ASync.ScheduleEvery('left', @Tick, 10);
  T := TThread.Create(@Forever);
  T.Name := 'forever';
  RunInThread(@Forever);
  Sleep(50);
end.
)";
  const TTavikRun run = RunTavik({"--run", Root + "left.tavik"});
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_NE(run.Out.find("Runtime error: \"handler failed\" at line 4"), std::string::npos) << run.Out;
  EXPECT_EQ(Occurrences(run.Out, "The following threads were still running:"), 1u) << run.Out;
  EXPECT_EQ(Occurrences(run.Out, "TTavikThreadSchedule ("), 1u) << run.Out;
  EXPECT_EQ(Occurrences(run.Out, "\"forever\""), 1u) << run.Out;
  EXPECT_EQ(Occurrences(run.Out, "TTavikThread ("), 2u) << run.Out;
  EXPECT_EQ(run.Out.find("were not freed"), std::string::npos) << run.Out;
}

// A server's handler waiting on a client that never writes must not keep
// the process alive once the script is over.
TEST_F(ThreadsLeftRunning, AHandlerBlockedOnItsClientEndsWithTheRun) {
  std::ofstream(Root + "blocked.tavik") << R"(
var
  Entered: Boolean;

procedure Handle(Sender: TInternetSocketServer; Sock: TInternetSocket);
begin
  Entered := True;
  Sock.ReadString();
end;

var
  Server: TInternetSocketServer;
  Client: TInternetSocket;
  Port, I: Integer;
begin
  repeat
    Port := 40000 + Random(20000);
    Server := TInternetSocketServer.Create(Port);
    Server.OnHandleClient := @Handle;
    try
      Server.Start();
      Break;
    except
      Server.Free();
    end;
  until False;
  Client := TInternetSocket.Create('127.0.0.1', Port);
  Client.Connect();
  for I := 1 to 500 do
  begin
    if Entered then Break;
    Sleep(10);
  end;
  WriteLn('entered: ', Entered);
end.
)";
  const TTavikRun run = RunTavik({"--run", Root + "blocked.tavik"});
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  EXPECT_NE(run.Out.find("entered: True\n"), std::string::npos) << run.Out;
}

}  // namespace

// A terminal or a log file reads the report lines as plain text: the flag
// prefix meant for the IDE's output box stays out of them.
TEST_F(ThreadsLeftRunning, ReportLinesReachATerminalWithoutFlagPrefixes) {
  std::ofstream(Root + "report.tavik") << R"(
procedure Fails; begin raise 'worker gave up'; end;
procedure Quick; begin end;
var
  T, Done: TThread;
  Z: Integer;
begin
  T := TThread.Create(@Fails);
  T.WaitForTerminate();
  Done := TThread.Create(@Quick);
  Done.WaitForTerminate();
  WriteLn(1 div Z);
end.
)";
  const TTavikRun run = RunTavik({"--run", Root + "report.tavik"});
  EXPECT_EQ(run.ExitCode, 1) << run.Out;
  for (const char* line : {"\nThread \"\" ended with an error: worker gave up at line 2, column 24",
                           "\nRuntime error: \"Division by zero\" at line 12", "\nThe following threads were not freed:\n"})
    EXPECT_NE(run.Out.find(line), std::string::npos) << line << "\n" << run.Out;
  EXPECT_EQ(run.Out.find('\0'), std::string::npos) << run.Out;
}
