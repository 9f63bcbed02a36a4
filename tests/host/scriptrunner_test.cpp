// The headless runner end to end: the real executable compiles and runs
// small scripts as a terminal user or the IDE starts it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "core/processes.h"
#include "tests/host/recordingserver.h"
#include "tests/host/runnerharness.h"
#include "tests/host/tavikprocess.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const char* GoodScript = "begin\n  WriteLn('one');\n  WriteLn(1 + 1);\nend.\n";
const char* CompileErrorScript = "begin\n  WriteLn(1 +);\nend.\n";
const char* HintedScript = "procedure Old; deprecated 'use New';\nbegin\nend;\n\nbegin\n  Old;\n  WriteLn('done');\nend.\n";
const char* HeadlessScript = "begin\n  {$IFDEF TAVIKHEADLESS}WriteLn('headless');{$ELSE}WriteLn('ide');{$ENDIF}\nend.\n";
const char* RunErrorScript = "var a: Int32;\nbegin\n  WriteLn('before');\n  a := 0;\n  WriteLn(10 div a);\nend.\n";

// Timing lines with their times made comparable: "%.2f" with a point.
std::string MaskTimes(const std::string& out) {
  static const std::regex time(R"(in [0-9]+\.[0-9]{2} milliseconds\.)");
  return std::regex_replace(out, time, "in T milliseconds.");
}

std::string ErrorAt(const std::string& what, int line, int column, const std::string& file) {
  return Format("%s at line %d, column %d in file \"%s\"", what, line, column, file);
}

}  // namespace

TEST(ScriptRunner, RunsCompilesAndFailsWithTheirLines) {
  TScriptDir dir;
  const std::string good = dir.Add("good.tavik", GoodScript);
  const std::string bad = dir.Add("bad.tavik", CompileErrorScript);
  const std::string failing = dir.Add("failing.tavik", RunErrorScript);
  const std::string hinted = dir.Add("hinted.tavik", HintedScript);
  const std::string headless = dir.Add("headless.tavik", HeadlessScript);
  dir.Add("part.inc", "procedure Part;\nbegin\n  WriteLn('part');\nend;\n");
  const std::string including = dir.Add("including.tavik", "{$I part.inc}\nbegin\n  Part;\nend.\n");
  const std::string hint = "Method \"Old\" is deprecated \"use New\" at line 6, column 3 in file \"" + hinted + "\"\n";
  const std::string compiled = "Succesfully compiled in T milliseconds.\n";
  const std::string executed = "Succesfully executed in T milliseconds.\n";
  struct Case {
    std::vector<std::string> Args;
    std::string Out;
    int ExitCode;
  };
  const Case cases[] = {
      {{"--run", good}, compiled + "one\n2\n" + executed, 0},
      // Compile only: the script's own lines never appear.
      {{"--compile", good}, compiled, 0},
      {{"--run", "--compile", good}, compiled, 0},
      // A compile error: no timing line, no leak report.
      {{"--run", bad}, ErrorAt("Invalid evaluation", 2, 13, bad) + "\n", 1},
      // A run error keeps what the script printed, and no run-time line.
      {{"--run", failing},
       compiled + "before\n" + ErrorAt("Runtime error: \"Division by zero\"", 5, 14, failing) +
           "\nStack Trace:\n  0) Line 5 in \"main\" in file \"" + failing + "\"\n",
       1},
      // Silent drops the green lines only; errors still print.
      {{"--run", "--silent", good}, "one\n2\n", 0},
      {{"--run", "--silent", bad}, ErrorAt("Invalid evaluation", 2, 13, bad) + "\n", 1},
      // Without an IDE the script sees TAVIKHEADLESS; includes are found
      // beside the script.
      {{"--run", headless}, compiled + "headless\n" + executed, 0},
      {{"--run", including}, compiled + "part\n" + executed, 0},
      // Hints only when asked for, plain on a terminal, and silent drops them.
      {{"--run", "--hints", hinted}, hint + compiled + "done\n" + executed, 0},
      {{"--run", hinted}, compiled + "done\n" + executed, 0},
      {{"--run", "--silent", "--hints", hinted}, "done\n", 0},
  };
  for (const Case& c : cases) {
    TTavikRun run = RunTavik(c.Args);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Args.back();
    EXPECT_EQ(MaskTimes(run.Out), c.Out) << c.Args.back();
    EXPECT_EQ(run.Err, "");
  }
}

// An included file named by its absolute path keeps that name in compile
// and run-time errors when the script runs from the root folder, where the
// relative form would be the path without its "/"; below the working folder
// the name is relative to it.
TEST(ScriptRunner, AnIncludedFileIsNamedSoThatItCanBeFound) {
  TScriptDir dir;
  fs::create_directory(dir.Path / "inc");
  const std::string broken = dir.Add("inc/broken.inc", "procedure Broken;\nbegin\n  WriteLn(1 +);\nend;\n");
  const std::string fails =
      dir.Add("inc/fails.inc", "procedure Fails;\nvar a: Int32;\nbegin\n  a := 0;\n  WriteLn(10 div a);\nend;\n");
  const std::string compiling = dir.Add("compiling.tavik", "{$I " + broken + "}\nbegin\nend.\n");
  const std::string running = dir.Add("running.tavik", "{$I " + fails + "}\nbegin\n  Fails;\nend.\n");
  const std::string folders[] = {"/", dir.Path.string()};
  for (const std::string& folder : folders) {
    const bool fromRoot = folder == "/";
    const std::string brokenName = fromRoot ? broken : "inc/broken.inc";
    const std::string failsName = fromRoot ? fails : "inc/fails.inc";
    TTavikRunOptions options;
    options.WorkingFolder = folder;
    TTavikRun run = RunTavik({"--run", compiling}, options);
    EXPECT_EQ(run.ExitCode, 1) << folder;
    EXPECT_EQ(run.Out, ErrorAt("Invalid evaluation", 3, 13, brokenName) + "\n") << folder;
    run = RunTavik({"--run", running}, options);
    EXPECT_EQ(run.ExitCode, 1) << folder;
    EXPECT_EQ(MaskTimes(run.Out), "Succesfully compiled in T milliseconds.\n" +
                                      ErrorAt("Runtime error: \"Division by zero\"", 5, 14, failsName) +
                                      "\nStack Trace:\n  0) Line 5 in function \"Fails\" in file \"" + failsName +
                                      "\"\n  1) Line 3 in \"main\" in file \"" + running + "\"\n")
        << folder;
  }
}

TEST(ScriptRunner, TimesUseAPointUnderACommaLocale) {
  TScriptDir dir;
  const std::string good = dir.Add("good.tavik", GoodScript);
  const fs::path locales = dir.Path / "locales";
  fs::create_directory(locales);
  std::string command = "localedef -i de_DE -f UTF-8 " + (locales / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 && !fs::exists(locales / "de_DE.UTF-8"))
    GTEST_SKIP() << "cannot build a de_DE locale";
  // The C library keeps a LOCPATH locale's search path until the process
  // ends, which a leak checker reports as the child's own leak.
  TTavikRunOptions options;
  options.Env = {"LOCPATH=" + locales.string(), "LC_ALL=de_DE.UTF-8", "ASAN_OPTIONS=detect_leaks=0"};
  TTavikRun run = RunTavik({"--run", good}, options);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(MaskTimes(run.Out), "Succesfully compiled in T milliseconds.\none\n2\nSuccesfully executed in T milliseconds.\n")
      << run.Out;
}

// Input that ends, after a whole code or in the middle of one, neither stops
// the script nor fails the run. (Whether a stop written at the start lands
// before or after the code runner exists is the reader thread's timing; the
// script's own test shows that codes before a runner are dropped.)
TEST(ScriptRunner, StandardInputThatEndsEarlyLeavesTheRunAlone) {
  TScriptDir dir;
  const std::string good = dir.Add("good.tavik", GoodScript);
  for (const std::string& input : {std::string("\x02\x00\x00\x00", 4), std::string("\x01\x00", 2), std::string()}) {
    TTavikRunOptions options;
    options.FeedInput = [&input](int in, int, std::string&) {
      EXPECT_EQ(::write(in, input.data(), input.size()), ssize_t(input.size()));
    };
    TTavikRun run = RunTavik({"--run", good}, options);
    EXPECT_EQ(run.ExitCode, 0) << input.size();
    EXPECT_EQ(MaskTimes(run.Out), "Succesfully compiled in T milliseconds.\none\n2\nSuccesfully executed in T milliseconds.\n");
  }
}

// The IDE's way: no file, the text comes over the channel, errors go back as
// SCRIPT_ERROR, every state code is reported back, and every line the runner
// prints carries its flag prefix.
TEST(ScriptRunner, ScriptFromTheIDEReportsOverTheChannel) {
  const std::string red = EncodeOutputLineFlags(EOutputLineFlag::RED | EOutputLineFlag::FOCUS);
  const std::string green = EncodeOutputLineFlags(static_cast<EOutputLineFlags>(EOutputLineFlag::GREEN));
  const std::string compiled = green + "Succesfully compiled in T milliseconds.\n";
  const std::string executed = green + "Succesfully executed in T milliseconds.\n";
  const TRecord getScript{int32_t(ETavikScriptMessage::GET_SCRIPT), ""};
  auto stateChanged = [](int32_t state) {
    return TRecord{int32_t(ETavikScriptMessage::SCRIPT_STATE_CHANGED), Int32Bytes(state)};
  };
  auto scriptError = [](const std::string& message, int32_t line, int32_t column) {
    // The message as the output shows it, then file, line and column.
    return TRecord{int32_t(ETavikScriptMessage::SCRIPT_ERROR),
                   StringBytes(message) + StringBytes("Tab 1") + Int32Bytes(line) + Int32Bytes(column)};
  };
  const std::string sleepy = "begin\n  WriteLn('started');\n  Sleep(300);\n  WriteLn('finished');\nend.\n";
  struct Case {
    std::string Text;
    std::vector<std::string> Flags;
    // State codes written once the script has printed its first line.
    std::vector<int32_t> Codes;
    std::string Out;
    int ExitCode;
    std::vector<TRecord> Messages;
  };
  const Case cases[] = {
      {GoodScript, {}, {}, compiled + "one\n2\n" + executed, 0, {getScript}},
      // Silent does not drop the green lines of a process with a channel.
      {GoodScript, {"--silent"}, {}, compiled + "one\n2\n" + executed, 0, {getScript}},
      // A script started by the IDE does not see TAVIKHEADLESS.
      {HeadlessScript, {}, {}, compiled + "ide\n" + executed, 0, {getScript}},
      {CompileErrorScript, {}, {}, red + ErrorAt("Invalid evaluation", 2, 13, "Tab 1") + "\n", 1,
       {getScript, scriptError(ErrorAt("Invalid evaluation", 2, 13, "Tab 1"), 2, 13)}},
      {RunErrorScript, {}, {},
       compiled + "before\n" + red + ErrorAt("Runtime error: \"Division by zero\"", 5, 14, "Tab 1") + "\n" + red +
           "Stack Trace:\n" + red + "  0) Line 5 in \"main\" in file \"Tab 1\"\n",
       1, {getScript, scriptError(ErrorAt("Runtime error: \"Division by zero\"", 5, 14, "Tab 1"), 5, 14)}},
      {HintedScript, {"--hints"}, {},
       EncodeOutputLineFlags(static_cast<EOutputLineFlags>(EOutputLineFlag::YELLOW)) +
           "Method \"Old\" is deprecated \"use New\" at line 6, column 3 in file \"Tab 1\"\n" + compiled + "done\n" +
           executed,
       0, {getScript}},
      // Every code is reported, also one that changes nothing.
      {sleepy, {}, {0, 7, 2}, compiled + "started\nfinished\n" + executed, 0,
       {getScript, stateChanged(0), stateChanged(7), stateChanged(2)}},
  };
  for (const Case& c : cases) {
    TRecordingServer server;
    server.ScriptName = "Tab 1";
    server.ScriptText = c.Text;
    auto client = server.ClientDescriptors();
    std::vector<std::string> args = {"--tavikcommunication=" + server.ClientID()};
    args.insert(args.end(), c.Flags.begin(), c.Flags.end());
    args.push_back("--run");
    TTavikRunOptions options;
    options.Inherit = {client[0], client[1]};
    options.FeedInput = [&server, &c](int in, int out, std::string& soFar) {
      // Released once the child holds its copies, so that its exit ends the
      // channel's reader.
      server.ReleaseClientDescriptors();
      if (c.Codes.empty()) return;
      ASSERT_TRUE(WaitForOutput(out, soFar, "started\n"));
      for (int32_t code : c.Codes) ASSERT_EQ(::write(in, Int32Bytes(code).data(), 4), 4);
    };
    TTavikRun run = RunTavik(args, options);
    server.Stop();
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_EQ(MaskTimes(run.Out), c.Out);

    std::vector<TRecord> records = server.Records();
    ASSERT_EQ(records.size(), c.Messages.size()) << c.Text;
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].ID, c.Messages[i].ID) << i;
      EXPECT_EQ(records[i].Payload, c.Messages[i].Payload) << i;
    }
  }
}

// The IDE's state codes on standard input while the script sleeps or loops:
// stop ends the run early (normally, with its timing line), pause holds it
// until a resume, and a stop also ends a paused run.
TEST(ScriptRunner, StateCodesOnStandardInputPauseResumeAndStop) {
  TScriptDir dir;
  const std::string sleepy =
      dir.Add("sleepy.tavik", "begin\n  WriteLn('started');\n  Sleep(400);\n  WriteLn('finished');\nend.\n");
  // Never ends by itself.
  const std::string looping = dir.Add(
      "looping.tavik", "var n: Int64;\nbegin\n  WriteLn('started');\n  while True do\n    n := n + 1;\nend.\n");
  const int32_t pause = 0, stop = 1, resume = 2;
  struct Case {
    std::string Script;
    std::vector<int32_t> Codes;
    bool Finishes;
  };
  const Case cases[] = {
      {sleepy, {stop}, false},
      {sleepy, {pause, resume}, true},
      {sleepy, {pause, stop}, false},
      // A code that means nothing changes nothing.
      {sleepy, {7}, true},
      {looping, {stop}, false},
      {looping, {pause, resume, stop}, false},
  };
  for (const Case& c : cases) {
    TTavikRunOptions options;
    options.FeedInput = [&c](int in, int out, std::string& soFar) {
      ASSERT_TRUE(WaitForOutput(out, soFar, "started\n"));
      for (int32_t code : c.Codes) ASSERT_EQ(::write(in, Int32Bytes(code).data(), 4), 4);
    };
    TTavikRun run = RunTavik({"--run", c.Script}, options);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(MaskTimes(run.Out), "Succesfully compiled in T milliseconds.\nstarted\n" +
                                      std::string(c.Finishes ? "finished\n" : "") +
                                      "Succesfully executed in T milliseconds.\n")
        << c.Script << " " << c.Codes.size();
  }
}

// A stop reaches a script that waits in a native routine: the wait returns
// and the stop is served, instead of after ten minutes.
TEST(ScriptRunner, StopCodeWakesTheScriptsWaits) {
  TScriptDir dir;
  // A server that takes connections (the system does) and never answers.
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(silent, 8), 0);
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));
  const std::string waits[] = {
      "Sleep(600000);",
      "SleepUntil(False, 100, 600000);",
      "T := TThread.Create(@Forever);\n  T.WaitForTerminate();",
      "T := TThread.Create(@Forever);\n  T.WaitForTerminate(600000);",
      "C := new THTTPClient;\n  C.Get('http://127.0.0.1:" + port + "/');",
      "S := TInternetSocket.Create('127.0.0.1', " + port + ");\n  S.Connect();\n  S.ReadStringUntil('x', 600000);",
      // A lock a thread holds for ever.
      "L := TLock.Create();\n  T := TThread.Create(@Holder);\n"
      "  while L.TryEnter() do begin L.Leave(); Sleep(1); end;\n  L.Enter();",
  };
  for (const std::string& wait : waits) {
    const std::string script = dir.Add(
        "waiting.tavik", std::string("var L: TLock;\n"
                                     "procedure Forever; begin while True do Sleep(600000); end;\n"
                                     "procedure Holder; begin L.Enter(); Forever(); end;\n"
                                     "procedure Stopped; begin WriteLn('user terminated'); end;\n"
                                     "var T: TThread; C: THTTPClient; S: TInternetSocket;\nbegin\n"
                                     "  AddOnUserTerminate(@Stopped);\n  WriteLn('started');\n  ") +
                             wait + "\n  WriteLn('finished');\nend.\n");
    TTavikRunOptions options;
    options.FeedInput = [](int in, int out, std::string& soFar) {
      ASSERT_TRUE(WaitForOutput(out, soFar, "started\n"));
      ASSERT_EQ(::write(in, Int32Bytes(1).data(), 4), 4);
    };
    TTavikRun run = RunTavik({"--run", script}, options);
    EXPECT_EQ(run.ExitCode, 0) << wait;
    EXPECT_NE(run.Out.find("started\nuser terminated\n"), std::string::npos) << wait << run.Out;
    EXPECT_EQ(run.Out.find("finished"), std::string::npos) << wait << run.Out;
  }
  ::close(silent);
}

// A stop of the main code is no stop of a script thread: its Sleep sleeps
// on (and it does not go on early) until the end of the run stops it.
TEST(ScriptRunner, AStopOfTheMainCodeLeavesAScriptThreadsSleepAlone) {
  TScriptDir dir;
  const std::string script = dir.Add(
      "threads.tavik",
      "var T: TThread;\n"
      "procedure Sleeper; begin WriteLn('thread sleeps'); Sleep(5000); WriteLn('thread woke'); end;\n"
      "procedure Stopped; begin Sleep(1500); WriteLn('user terminated'); end;\n"
      "begin\n  AddOnUserTerminate(@Stopped);\n  T := TThread.Create(@Sleeper);\n"
      "  T.WaitForTerminate();\n  WriteLn('finished');\nend.\n");
  TTavikRunOptions options;
  options.FeedInput = [](int in, int out, std::string& soFar) {
    ASSERT_TRUE(WaitForOutput(out, soFar, "thread sleeps\n"));
    ASSERT_EQ(::write(in, Int32Bytes(1).data(), 4), 4);
  };
  TTavikRun run = RunTavik({"--run", script}, options);
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_NE(run.Out.find("user terminated\n"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find("thread woke"), std::string::npos) << run.Out;
  EXPECT_EQ(run.Out.find("finished"), std::string::npos) << run.Out;
}

std::string Repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// Source nested just below the compiler's limit of 1000 levels compiles on
// the runner's thread, whose stack must hold the compiler's recursion for
// it in every build.
TEST(ScriptRunner, NestingUpToTheLimitFitsTheRunnersStack) {
  TScriptDir dir;
  constexpr int n = 990;
  const std::string begin =
      "var i: Int32; a: array of Int32; b: Boolean;\nfunction F(x: Int32): Int32; begin Result := x; end;\nbegin\n";
  const std::string sources[] = {
      begin + "i := " + Repeat("-(", n) + "i" + Repeat(")", n) + ";\nend.",
      begin + "i := " + Repeat("(i + ", n) + "1" + Repeat(")", n) + ";\nend.",
      begin + "i := " + Repeat("F(", n) + "1" + Repeat(")", n) + ";\nend.",
      begin + "i := " + Repeat("a[", n) + "0" + Repeat("]", n) + ";\nend.",
      begin + "i := Length(" + Repeat("[", n) + "1" + Repeat("]", n) + ");\nend.",
      begin + Repeat("begin ", n) + Repeat("end; ", n) + "\nend.",
      begin + Repeat("if b then ", n) + "i := 1;\nend.",
      "type T = " + Repeat("record a: ", n) + "Int32;" + Repeat(" end;", n) + "\nbegin\nend.",
      Repeat("procedure P;\n", n) + Repeat("begin end;\n", n) + "begin\nend.",
  };
  for (const std::string& source : sources) {
    const TTavikRun run = RunTavik({"--compile", dir.Add("deep.tavik", source)});
    EXPECT_EQ(run.ExitCode, 0) << source.substr(0, 120) << "\n" << run.Out << run.Err;
  }
}

// A second signal does not wait for the first one's stop: a terminate
// procedure that hangs ends with the process at once.
TEST(ScriptRunner, SecondStopSignalEndsAtOnce) {
  TScriptDir dir;
  const std::string script = dir.Add(
      "hanging.tavik",
      "procedure Ended; begin WriteLn('terminated'); while True do Sleep(600000); end;\n"
      "begin\n  AddOnTerminate(@Ended);\n  WriteLn('started');\n  Sleep(600000);\nend.\n");
  pid_t child = 0;
  TTavikRunOptions options;
  options.Started = [&child](pid_t pid) { child = pid; };
  options.FeedInput = [&child](int, int out, std::string& soFar) {
    ASSERT_TRUE(WaitForOutput(out, soFar, "started\n"));
    ::kill(child, SIGINT);
    ASSERT_TRUE(WaitForOutput(out, soFar, "terminated\n"));
    ::kill(child, SIGTERM);
  };
  TTavikRun run = RunTavik({"--run", script}, options);
  EXPECT_EQ(run.ExitCode, 128 + SIGTERM) << run.Out;
}

// Procedures a script registers for its end run after every run: on a normal
// end, after a run error (which still fails the process), and after a stop,
// where the user-terminate ones come first. Pause and resume procedures run
// when those codes arrive; an error in a terminate procedure replaces the
// run's own.
TEST(ScriptRunner, EventProceduresRunOnEndErrorStopPauseAndResume) {
  TScriptDir dir;
  const std::string handlers =
      "procedure Ended; begin WriteLn('terminated'); end;\n"
      "procedure Stopped; begin WriteLn('user terminated'); end;\n"
      "procedure Paused; begin WriteLn('paused'); end;\n"
      "procedure Resumed; begin WriteLn('resumed'); end;\n"
      "procedure Failing; var z: Int32; begin WriteLn(1 div z); end;\n";
  const std::string registering =
      "  AddOnTerminate(@Ended);\n  AddOnUserTerminate(@Stopped);\n  AddOnPause(@Paused);\n  AddOnResume(@Resumed);\n"
      "  WriteLn('started');\n";
  const std::string normal = dir.Add("normal.tavik", handlers + "begin\n" + registering + "end.\n");
  const std::string failing = dir.Add("failing.tavik", handlers + "var z: Int32;\nbegin\n" + registering +
                                                           "  WriteLn(1 div z);\nend.\n");
  const std::string sleepy =
      dir.Add("sleepy.tavik", handlers + "begin\n" + registering + "  Sleep(400);\n  WriteLn('finished');\nend.\n");
  const std::string endFails = dir.Add("endfails.tavik", handlers + "begin\n  AddOnTerminate(@Failing);\nend.\n");
  const std::string resumeFails = dir.Add(
      "resumefails.tavik", handlers + "begin\n  AddOnResume(@Failing);\n  AddOnPause(@Paused);\n  WriteLn('started');\n"
                                      "  Sleep(400);\n  WriteLn('finished');\nend.\n");
  const std::string compiled = "Succesfully compiled in T milliseconds.\n";
  const std::string executed = "Succesfully executed in T milliseconds.\n";
  const std::string divError = "Runtime error: \"Division by zero\"";
  struct Case {
    std::string Script;
    std::vector<int32_t> Codes;
    std::string Out;
    int ExitCode;
  };
  const Case cases[] = {
      {normal, {}, compiled + "started\nterminated\n" + executed, 0},
      {failing, {}, compiled + "started\nterminated\n" + ErrorAt(divError, 13, 13, failing) +
                        "\nStack Trace:\n  0) Line 13 in \"main\" in file \"" + failing + "\"\n", 1},
      {sleepy, {1}, compiled + "started\nuser terminated\nterminated\n" + executed, 0},
      {sleepy, {0, 2}, compiled + "started\npaused\nresumed\nfinished\nterminated\n" + executed, 0},
      // Only the message: how the trace names a procedure reached through a
      // procedure variable is the engine's matter.
      {endFails, {}, compiled + ErrorAt(divError, 5, 50, endFails) + "\nStack Trace:\n", 1},
      // A failing resume procedure is reported, and the script still resumes.
      {resumeFails, {0, 2}, compiled + "started\npaused\n" + ErrorAt(divError, 5, 50, resumeFails) + "\nfinished\n" + executed, 0},
  };
  for (const Case& c : cases) {
    TTavikRunOptions options;
    options.FeedInput = [&c](int in, int out, std::string& soFar) {
      if (c.Codes.empty()) return;
      ASSERT_TRUE(WaitForOutput(out, soFar, "started\n"));
      for (int32_t code : c.Codes) {
        ASSERT_EQ(::write(in, Int32Bytes(code).data(), 4), 4);
        // Each code's own lines come before the next code is sent.
        if (code == 0) {
          ASSERT_TRUE(WaitForOutput(out, soFar, "paused\n"));
        }
      }
    };
    TTavikRun run = RunTavik({"--run", c.Script}, options);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Script;
    EXPECT_EQ(MaskTimes(run.Out).substr(0, c.Script == endFails ? c.Out.size() : std::string::npos), c.Out)
        << c.Script;
  }
}

namespace {

// Waits until a process other than its leader is in the group: the program
// a script started. A stop or a kill sent before that would find the script
// still on its way to the call, with nothing started to wait for.
bool WaitForAnotherInGroup(pid_t group) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    // A process may end between the listing and the read of its stat:
    // core's reader says so instead of throwing from the stream.
    bool found = false;
    ForEachProcess([&found, group](pid_t pid) {
      TProcessStat stat;
      if (pid != group && ReadProcessStat(pid, stat) && stat.Group == group) found = true;
    });
    if (found) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

// Waits until the program a script runs has started a process of its own
// (the script process, the program's keeper, the program, that process),
// and gives its id (0 when none came).
pid_t WaitForProgramsChild(pid_t script) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    pid_t found = 0;
    ForEachProcess([&found, script](pid_t pid) {
      TProcessStat stat, program, keeper;
      if (ReadProcessStat(pid, stat) && ReadProcessStat(stat.Parent, program) &&
          ReadProcessStat(program.Parent, keeper) && keeper.Parent == script)
        found = pid;
    });
    if (found > 0) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return 0;
}

// Whether a process of the group has not ended yet.
bool GroupRuns(pid_t group) {
  bool runs = false;
  ForEachProcess([&runs, group](pid_t pid) {
    TProcessStat stat;
    if (ReadProcessStat(pid, stat) && stat.Group == group && !ProcessGone(pid)) runs = true;
  });
  return runs;
}

// Waits for the end of that process, which is no child of this one: false
// when it is still there after a minute, and then it is killed.
bool EndsWithTheScript(pid_t process) {
  const int held = static_cast<int>(::syscall(SYS_pidfd_open, process, 0));
  if (held < 0) return ProcessGone(process);
  pollfd ended{held, POLLIN, 0};
  const bool ends = ::poll(&ended, 1, 60000) == 1;
  if (!ends) ::syscall(SYS_pidfd_send_signal, held, SIGKILL, nullptr, 0);
  ::close(held);
  return ends;
}

const char* ForeverScript =
    "procedure Stopped; begin WriteLn('user terminated'); end;\n"
    "begin\n  AddOnUserTerminate(@Stopped);\n  WriteLn('looping');\n  while True do Sleep(1);\nend.\n";

// A script process with a channel, standard input and merged output as
// pipes, started either by this process or, to be killed as a user kills the
// IDE, by a starter process in between that then waits for ever. With
// ownGroup it leads a process group of its own, as the IDE starts it.
struct TStartedScript {
  pid_t Starter = -1, Script = -1;
  int In = -1, Out = -1;
};

TStartedScript StartScript(TRecordingServer& server, const std::string& script, bool viaStarter, bool ownGroup) {
  const auto client = server.ClientDescriptors();
  int in[2], out[2], pids[2];
  if ((::pipe2(in, O_CLOEXEC) | ::pipe2(out, O_CLOEXEC) | ::pipe2(pids, O_CLOEXEC)) != 0) return {};
  std::vector<std::string> args = {TAVIK_EXECUTABLE, "--tavikcommunication=" + server.ClientID(), "--run", script};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  auto startScript = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      if (ownGroup) ::setpgid(0, 0);
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      for (int fd : client) ::fcntl(fd, F_SETFD, 0);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return child;
  };
  TStartedScript started;
  if (viaStarter) {
    started.Starter = ::fork();
    if (started.Starter == 0) {
      const pid_t child = startScript();
      (void)!::write(pids[1], &child, sizeof child);
      for (;;) ::pause();
    }
    if (::read(pids[0], &started.Script, sizeof started.Script) != ssize_t(sizeof started.Script)) started.Script = -1;
  } else {
    started.Script = startScript();
  }
  for (int fd : {in[0], out[1], pids[0], pids[1]}) ::close(fd);
  started.In = in[1];
  started.Out = out[0];
  server.ReleaseClientDescriptors();
  return started;
}

}  // namespace

// A script the IDE started does not outlive the IDE: the end of its standard
// input stops it as the IDE's stop does, and so does the death of the process
// that started it while its input stays open elsewhere.
TEST(ScriptRunner, AScriptWithAChannelStopsWhenTheIDEGoes) {
  TScriptDir dir;
  const std::string script = dir.Add("forever.tavik", ForeverScript);
  // The input ends while the script runs, or at once, before its run has
  // started (which of its lines come then is a matter of timing).
  for (const bool whileRunning : {true, false}) {
    TRecordingServer server;
    auto client = server.ClientDescriptors();
    TTavikRunOptions options;
    options.Inherit = {client[0], client[1]};
    options.EndInputAfterFeed = true;
    std::unique_ptr<THangGuard> guard;
    options.Started = [&guard](pid_t pid) { guard = std::make_unique<THangGuard>(pid); };
    options.FeedInput = [&server, whileRunning](int, int out, std::string& soFar) {
      server.ReleaseClientDescriptors();
      if (whileRunning) {
        ASSERT_TRUE(WaitForOutput(out, soFar, "looping\n"));
      }
    };
    TTavikRun run = RunTavik({"--tavikcommunication=" + server.ClientID(), "--run", script}, options);
    guard.reset();
    EXPECT_EQ(run.ExitCode, 0) << run.Out;
    if (whileRunning) {
      EXPECT_NE(run.Out.find("looping\nuser terminated\n"), std::string::npos) << run.Out;
    }
  }
  {
    // Orphans come back to this process, so it can read the script's end.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    TRecordingServer server;
    const TStartedScript started = StartScript(server, script, true, false);
    ASSERT_GT(started.Script, 0);
    THangGuard guard(started.Script);
    std::string soFar;
    EXPECT_TRUE(WaitForOutput(started.Out, soFar, "looping\n"));
    ::kill(started.Starter, SIGKILL);
    ::waitpid(started.Starter, nullptr, 0);
    soFar += ReadToEnd(started.Out);
    int status = 0;
    EXPECT_EQ(::waitpid(started.Script, &status, 0), started.Script);
    ::close(started.In);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGHUP) << status;
    EXPECT_NE(soFar.find("looping\nuser terminated\n"), std::string::npos) << soFar;
  }
}

// With its IDE gone, a script ends with the programs it started, whichever
// way it ends: at its own end when the stop wakes the wait it is in, a few
// seconds after the death when it does not serve the stop (a terminate
// procedure that loops), at once on a second stop signal, or by a fatal
// fault or signal.
TEST(ScriptRunner, AScriptWhoseIDEDiedEndsWithWhatItStarted) {
  TScriptDir dir;
  const std::string stopped = "procedure Stopped; begin WriteLn('user terminated'); end;\n";
  const std::string loops =
      "var N: Int64; P: TRunningProcess;\n"
      "procedure Stopped; begin WriteLn('user terminated'); while True do Inc(N); end;\n"
      "begin\n  AddOnUserTerminate(@Stopped);\n  P := StartProcess('/bin/sleep', ['600']);\n"
      "  WriteLn('waiting');\n  Sleep(600000);\nend.\n";
  struct Case {
    std::string Script;
    bool SecondStop;
  };
  const Case cases[] = {
      {dir.Add("waits.tavik", stopped + "begin\n  AddOnUserTerminate(@Stopped);\n  WriteLn('waiting');\n"
                                        "  RunProcess('/bin/sleep', ['600']);\n  WriteLn('finished');\nend.\n"),
       false},
      {dir.Add("loops.tavik", loops), false},
      {dir.Add("loops.tavik", loops), true},
      {dir.Add("faults.tavik",
               "var P: TRunningProcess;\n"
               "procedure Stopped; begin WriteLn('user terminated'); Hash32(Pointer(PtrUInt(1) shl 47), 16); end;\n"
               "begin\n  AddOnUserTerminate(@Stopped);\n  P := StartProcess('/bin/sleep', ['600']);\n"
               "  WriteLn('waiting');\n  Sleep(600000);\nend.\n"),
       false},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Fatal signals of the process's own: abort (std::terminate's way out), an
  // arithmetic fault, an invalid instruction.
  for (const char* end : {"CAbort()", "RaiseSignal(8)", "RaiseSignal(4)"}) {
    all.push_back({dir.Add("signals" + std::to_string(all.size()) + ".tavik",
                           "procedure CAbort; external 'abort@libc.so.6';\n"
                           "function RaiseSignal(Number: Int32): Int32; external 'raise@libc.so.6';\n"
                           "var P: TRunningProcess;\n"
                           "procedure Stopped; begin WriteLn('user terminated'); " + std::string(end) + "; end;\n"
                           "begin\n  AddOnUserTerminate(@Stopped);\n  P := StartProcess('/bin/sleep', ['600']);\n"
                           "  WriteLn('waiting');\n  Sleep(600000);\nend.\n"),
                   false});
  }
  // Orphans come back to this process: it sees the script and its sleep end.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (const Case& c : all) {
    const std::string name = c.Script + (c.SecondStop ? " stopped twice" : "");
    TRecordingServer server;
    const TStartedScript started = StartScript(server, c.Script, true, true);
    ASSERT_GT(started.Script, 0);
    std::string soFar;
    {
      // Ends the group when something of it outlives the script's end.
      THangGuard guard(-started.Script);
      EXPECT_TRUE(WaitForOutput(started.Out, soFar, "waiting\n")) << soFar;
      EXPECT_TRUE(WaitForAnotherInGroup(started.Script)) << name;
      ::kill(started.Starter, SIGKILL);
      ::waitpid(started.Starter, nullptr, 0);
      if (c.SecondStop) {
        EXPECT_TRUE(WaitForOutput(started.Out, soFar, "user terminated\n")) << soFar;
        ::kill(started.Script, SIGTERM);
      }
      // The output ends when the last of the group that holds it has gone.
      soFar += ReadToEnd(started.Out);
      while (::waitpid(-started.Script, nullptr, 0) > 0) {
      }
      EXPECT_FALSE(guard.Fired) << name;
    }
    ::close(started.In);
    EXPECT_TRUE(::kill(-started.Script, 0) == -1 && errno == ESRCH) << name;
    EXPECT_NE(soFar.find("waiting\nuser terminated\n"), std::string::npos) << soFar;
    EXPECT_EQ(soFar.find("finished"), std::string::npos) << soFar;
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// The IDE's Stop ends a wait in RunProcess as Ctrl+C ends a program in a
// terminal: the program is asked to end (and killed when it does not within
// two seconds), the stop is served and the run ends with nothing left of
// it. A script thread waiting so is stopped with the script, and never goes
// on with what the cut wait gave.
TEST(ScriptRunner, AStopEndsAWaitInRunProcessAndItsProgram) {
  TScriptDir dir;
  const std::string stopped = "procedure Stopped; begin WriteLn('user terminated'); end;\n";
  const std::string waiting = "begin\n  AddOnUserTerminate(@Stopped);\n  WriteLn('waiting');\n  ";
  const std::string bodies[] = {
      stopped + waiting + "RunProcess('/bin/sleep', ['600']);\n  WriteLn('finished');\nend.\n",
      // What the program started ends with it.
      stopped + waiting + "RunProcess('/bin/sh', ['-c', 'sleep 619; echo x']);\n  WriteLn('finished');\nend.\n",
      stopped + "var Output: String;\n" + waiting +
          "RunProcess('/bin/sleep', ['600'], Output);\n  WriteLn('finished');\nend.\n",
      // A program that does not end when asked is killed.
      stopped + waiting + "RunProcess('/bin/sh', ['-c', 'trap \"\" TERM; exec /bin/sleep 600']);\n"
                          "  WriteLn('finished');\nend.\n",
      stopped + "var T: TThread; Code: Int32;\n"
                "procedure Waits;\nbegin\n  Code := RunProcess('/bin/sleep', ['600']);\n  WriteLn('thread got ', Code);\n"
                "end;\n" +
          waiting + "T := TThread.Create(@Waits);\n  T.WaitForTerminate();\n  WriteLn('finished');\nend.\n",
  };
  for (const std::string& body : bodies) {
    const std::string script = dir.Add("waits.tavik", body);
    TRecordingServer server;
    const TStartedScript started = StartScript(server, script, false, true);
    ASSERT_GT(started.Script, 0);
    THangGuard guard(-started.Script);
    std::string soFar;
    EXPECT_TRUE(WaitForOutput(started.Out, soFar, "waiting\n")) << soFar;
    EXPECT_TRUE(WaitForAnotherInGroup(started.Script)) << body;
    if (body.find("sleep 619") != std::string::npos) {
      EXPECT_GT(WaitForProgramsChild(started.Script), 0) << body;
    }
    ASSERT_EQ(::write(started.In, Int32Bytes(1).data(), 4), 4);
    EXPECT_TRUE(WaitForOutput(started.Out, soFar, "Succesfully executed")) << soFar;
    int status = 0;
    EXPECT_EQ(::waitpid(started.Script, &status, 0), started.Script);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << body << " " << status;
    EXPECT_NE(soFar.find("waiting\nuser terminated\n"), std::string::npos) << body << soFar;
    EXPECT_EQ(soFar.find("finished"), std::string::npos) << body << soFar;
    EXPECT_EQ(soFar.find("thread got"), std::string::npos) << body << soFar;
    EXPECT_FALSE(guard.Fired) << body;
    // Nothing of the script's group is left (what ended may wait a moment
    // for the system to reap it).
    EXPECT_FALSE(GroupRuns(started.Script)) << body;
    ::kill(-started.Script, SIGKILL);
    ::close(started.In);
    ::close(started.Out);
  }
}

// A stop signal (Ctrl+C where only the script gets it, kill, a service's
// stop) ends a wait in RunProcess with the program and what the program
// started, as the terminal's Ctrl+C ends them all.
TEST(ScriptRunner, AStopSignalEndsRunProcessesProgramAndWhatItStarted) {
  TScriptDir dir;
  const std::string script = dir.Add(
      "waits.tavik", "procedure Stopped; begin WriteLn('user terminated'); end;\n"
                     "begin\n  AddOnUserTerminate(@Stopped);\n  WriteLn('waiting');\n"
                     "  RunProcess('/bin/sh', ['-c', 'sleep 619; echo x']);\n  WriteLn('finished');\nend.\n");
  for (const int signal : {SIGINT, SIGTERM}) {
    pid_t child = 0;
    std::unique_ptr<THangGuard> guard;
    TTavikRunOptions options;
    options.Started = [&](pid_t pid) {
      child = pid;
      guard = std::make_unique<THangGuard>(pid);
    };
    options.FeedInput = [&](int, int out, std::string& soFar) {
      ASSERT_TRUE(WaitForOutput(out, soFar, "waiting\n"));
      const pid_t sleep = WaitForProgramsChild(child);
      ASSERT_GT(sleep, 0);
      ::kill(child, signal);
      // It holds the script's output open while it runs.
      EXPECT_TRUE(EndsWithTheScript(sleep)) << signal;
    };
    TTavikRun run = RunTavik({"--run", script}, options);
    guard.reset();
    EXPECT_EQ(run.ExitCode, 128 + signal) << run.Out;
    EXPECT_NE(run.Out.find("waiting\nuser terminated\n"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("finished"), std::string::npos) << run.Out;
  }
}

// From a terminal, a program the script runs reads what the user types
// there, and the terminal's Ctrl+C ends the script with everything it runs.
TEST(ScriptRunner, AProgramRunFromAScriptInATerminalReadsIt) {
  TScriptDir dir;
  const std::string script = dir.Add(
      "reads.tavik", "begin\n  WriteLn('reading');\n"
                     "  RunProcess('/bin/sh', ['-c', 'read line; echo \"got $line\"; sleep 619']);\nend.\n");
  int master = -1;
  const pid_t child = StartInTerminal({"--run", script}, master);
  ASSERT_GT(child, 0);
  std::string soFar;
  {
    THangGuard guard(child);
    EXPECT_TRUE(WaitForTerminalOutput(master, soFar, "reading")) << soFar;
    ASSERT_EQ(::write(master, "hello\n", 6), 6);
    EXPECT_TRUE(WaitForTerminalOutput(master, soFar, "got hello")) << soFar;
    const pid_t sleep = WaitForProgramsChild(child);
    EXPECT_GT(sleep, 0);
    ASSERT_EQ(::write(master, "\x03", 1), 1);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGINT) << status << soFar;
    EXPECT_TRUE(sleep <= 0 || EndsWithTheScript(sleep));
    EXPECT_TRUE(WaitForTerminalOutput(master, soFar)) << soFar;
    EXPECT_FALSE(guard.Fired);
  }
  ::close(master);
}

namespace {

// Whether a signal sent to the process as a whole waits there, taken by none
// of its threads yet.
bool SignalPending(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("ShdPnd:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
  return false;
}
}  // namespace

// A stop ends a program that starts processes all the while, also one that
// ignores SIGTERM, with everything it started until its end: none is left
// behind with its parent gone. By a stop signal, by the stop code and by a
// terminal's Ctrl+C.
TEST(ScriptRunner, AStopEndsWhatTheProgramStartsDuringTheStop) {
  TScriptDir dir;
  // SIGHUP ignored: in the terminal below the script process leads the
  // session, and the hang-up its end sends to the foreground group would
  // end what a stop left, as a shell the user typed in would not.
  const std::string forks = "trap '' HUP; while :; do sleep 94 </dev/null >/dev/null 2>&1 & sleep 0.002; done";
  const std::string programs[] = {forks, "trap '' TERM; " + forks};
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (const std::string& program : programs) {
    const std::string script = dir.Add("forks.tavik", WaitsFor(program));
    for (const bool byCode : {false, true}) {
      pid_t child = 0;
      std::unique_ptr<THangGuard> guard;
      std::chrono::steady_clock::time_point stopped;
      TTavikRunOptions options;
      options.Started = [&](pid_t pid) {
        child = pid;
        guard = std::make_unique<THangGuard>(pid);
      };
      options.FeedInput = [&](int in, int out, std::string& soFar) {
        ASSERT_TRUE(WaitForOutput(out, soFar, "waiting\n"));
        // The shell has started its first sleeps.
        ASSERT_GT(WaitForProgramsChild(child), 0);
        stopped = std::chrono::steady_clock::now();
        if (byCode)
          ASSERT_EQ(::write(in, Int32Bytes(1).data(), 4), 4);
        else
          ::kill(child, SIGTERM);
      };
      TTavikRun run = RunTavik({"--run", script}, options);
      const auto took = std::chrono::steady_clock::now() - stopped;
      guard.reset();
      const std::string name = program + (byCode ? " by the stop code" : " by SIGTERM");
      EXPECT_EQ(run.ExitCode, byCode ? 0 : 128 + SIGTERM) << name << run.Out;
      EXPECT_NE(run.Out.find("waiting\nuser terminated\n"), std::string::npos) << run.Out;
      EXPECT_EQ(run.Out.find("finished"), std::string::npos) << run.Out;
      EXPECT_EQ(OrphansLeft(), 0u) << name;
      std::printf("%s: stopped in %lld ms\n", name.c_str(),
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    }
    // A terminal's Ctrl+C reaches the shell too, which ends of it at once,
    // before the script has taken it: its background jobs ignore SIGINT and
    // lose their parent.
    int master = -1;
    const pid_t child = StartInTerminal({"--run", script}, master);
    ASSERT_GT(child, 0);
    {
      THangGuard guard(child);
      std::string soFar;
      EXPECT_TRUE(WaitForTerminalOutput(master, soFar, "waiting")) << soFar;
      EXPECT_GT(WaitForProgramsChild(child), 0);
      const auto stopped = std::chrono::steady_clock::now();
      EXPECT_EQ(::write(master, "\x03", 1), 1);
      int status = 0;
      EXPECT_EQ(::waitpid(child, &status, 0), child);
      const auto took = std::chrono::steady_clock::now() - stopped;
      EXPECT_TRUE(WaitForTerminalOutput(master, soFar)) << soFar;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGINT) << program << " " << status;
      EXPECT_EQ(soFar.find("finished"), std::string::npos) << soFar;
      EXPECT_FALSE(guard.Fired);
      EXPECT_EQ(OrphansLeft(), 0u) << program << " by Ctrl+C";
      std::printf("%s by Ctrl+C: stopped in %lld ms\n", program.c_str(),
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    }
    ::close(master);
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// A stop reaches every process of a tree larger than the files the script
// process may open (a descriptor per process would run out).
TEST(ScriptRunner, AStopEndsATreeOfMoreProcessesThanOpenFiles) {
  TScriptDir dir;
  const std::string script = dir.Add(
      "many.tavik", WaitsFor("i=0; while [ $i -lt 1500 ]; do sleep 94 </dev/null >/dev/null 2>&1 & i=$((i+1)); "
                             "done; echo started; wait"));
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  pid_t child = 0;
  std::unique_ptr<THangGuard> guard;
  std::chrono::steady_clock::time_point stopped;
  TTavikRunOptions options;
  options.Executable = "/bin/sh";
  options.Started = [&](pid_t pid) {
    child = pid;
    guard = std::make_unique<THangGuard>(pid);
  };
  options.FeedInput = [&](int, int out, std::string& soFar) {
    ASSERT_TRUE(WaitForOutput(out, soFar, "started\n"));
    stopped = std::chrono::steady_clock::now();
    ::kill(child, SIGTERM);
  };
  TTavikRun run = RunTavik({"-c", "ulimit -n 1024 && exec \"$0\" \"$@\"", TAVIK_EXECUTABLE, "--run", script}, options);
  const auto took = std::chrono::steady_clock::now() - stopped;
  guard.reset();
  EXPECT_EQ(run.ExitCode, 128 + SIGTERM) << run.Out << run.Err;
  EXPECT_EQ(run.Out.find("finished"), std::string::npos) << run.Out;
  EXPECT_EQ(OrphansLeft(), 0u);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  std::printf("1,500 children stopped in %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

// A stop signal sent to the whole group, a terminal's Ctrl+C or a kill of
// the group, ends the program the script waits for and the script: the
// script is stopped there, whichever of the two takes the signal first. Made
// so that the program has ended before the script process runs again: the
// script process is held stopped while the signal reaches both. On one
// processor its threads take turns, and the one that reaps the program
// tends to run before the one that hands the stop on (without the check
// for a stop signal on its way, most rounds went on to 'finished').
TEST(ScriptRunner, AStopSignalToTheGroupStopsTheScriptThatWaitsForItsProgram) {
  TScriptDir dir;
  const std::string script = dir.Add("waits.tavik", WaitsFor("exec sleep 619"));
  for (const int signal : {SIGINT, SIGTERM}) {
    for (int round = 0; round < 8; ++round) {
      int master = -1;
      // Below a shell, as a user runs it: its group is never orphaned while
      // it is held stopped.
      pid_t child = -1;
      const pid_t shell = StartInTerminal({"--run", script}, master, true, &child);
      ASSERT_GT(shell, 0);
      ASSERT_GT(child, 0);
      THangGuard guard(child);
      std::string soFar;
      EXPECT_TRUE(WaitForTerminalOutput(master, soFar, "waiting")) << soFar;
      // The program is the child of the script's only child, its keeper.
      pid_t program = 0;
      EXPECT_TRUE(WaitFor([&] {
        const std::vector<pid_t> keepers = LiveChildren(child);
        const std::vector<pid_t> children = keepers.empty() ? keepers : LiveChildren(keepers.front());
        program = children.empty() ? 0 : children.front();
        return program > 0 && StateOf(program) == 'S';
      }));
      ::kill(child, SIGSTOP);
      EXPECT_TRUE(WaitFor([&] { return StateOf(child) == 'T'; }));
      if (signal == SIGINT)
        EXPECT_EQ(::write(master, "\x03", 1), 1);
      else
        ::kill(-child, signal);
      // The keeper reaps it, unlike the stopped script process.
      EXPECT_TRUE(WaitFor([&] { return ProcessGone(program) && SignalPending(child, signal); }))
          << StateOf(program);
      ::kill(child, SIGCONT);
      int status = 0;
      EXPECT_EQ(::waitpid(shell, &status, 0), shell);
      EXPECT_TRUE(WaitForTerminalOutput(master, soFar)) << soFar;
      ::close(master);
      const std::string name = std::string(signal == SIGINT ? "Ctrl+C" : "SIGTERM") + " round " +
                               std::to_string(round);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << name << " " << status;
      EXPECT_NE(soFar.find("user terminated"), std::string::npos) << name << soFar;
      EXPECT_EQ(soFar.find("finished"), std::string::npos) << name << soFar;
      EXPECT_FALSE(guard.Fired) << name;
    }
  }
}

// Garbage on the channel closes it: the script's later requests fail with a
// run-time error instead of waiting for ever, also one larger than a pipe
// holds.
TEST(ScriptRunner, GarbageOnTheChannelFailsTheScriptsLaterRequests) {
  TScriptDir dir;
  const std::string go = (dir.Path / "go").string();
  const std::string script = dir.Add(
      "talks.tavik", "begin\n  WriteLn('ready');\n  while not FileExists('" + go +
                         "') do Sleep(1);\n  try\n    SetTavikTitle(StringOfChar('T', 1 shl 20));\n  except\n"
                         "    WriteLn('title: ', GetExceptionMessage());\n  end;\n  WriteLn(GetTavikPID());\nend.\n");
  TRecordingServer server;
  auto client = server.ClientDescriptors();
  const int garbage = ::dup(client[0]), replies = ::dup(client[1]);
  TTavikRunOptions options;
  options.Inherit = {client[0], client[1]};
  std::unique_ptr<THangGuard> guard;
  options.Started = [&guard](pid_t pid) { guard = std::make_unique<THangGuard>(pid); };
  options.FeedInput = [&](int, int out, std::string& soFar) {
    server.ReleaseClientDescriptors();
    ASSERT_TRUE(WaitForOutput(out, soFar, "ready\n"));
    // Read as a header, the letters give a frame of over a gigabyte.
    ASSERT_EQ(::write(garbage, "#GARBAGE", 8), 8);
    char byte;
    EXPECT_EQ(::read(replies, &byte, 1), 0) << "the IDE's end stays open";
    std::ofstream(go) << "go";
  };
  TTavikRun run = RunTavik({"--tavikcommunication=" + server.ClientID(), "--run", script}, options);
  guard.reset();
  ::close(garbage);
  ::close(replies);
  EXPECT_EQ(run.ExitCode, 1) << run.Out;
  EXPECT_NE(run.Out.find("title: Script channel closed\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("Script channel closed\" at line 9"), std::string::npos) << run.Out;
}

// A picture larger than the channel's limit is refused by the script itself,
// which can catch that: the IDE never sees it, and the channel stays open for
// the next one. Just past the limit in both kinds: 8193 x 8193 values of 4
// bytes.
TEST(ScriptRunner, APictureOverTheChannelsLimitFailsAndTheChannelStaysOpen) {
  TScriptDir dir;
  const std::string script = dir.Add(
      "big.tavik",
      "var Image: TImage; M: TSingleMatrix;\nbegin\n"
      "  try\n    Image := new TImage(8193, 8193);\n    Image.Show();\n  except\n"
      "    WriteLn(GetExceptionMessage());\n  end;\n"
      "  Image := nil;\n"
      "  try\n    SetLength(M, 8193, 8193);\n    Show(M);\n  except\n    WriteLn(GetExceptionMessage());\n  end;\n"
      "  M := [];\n  Image := new TImage(2, 3);\n  Image.Show();\n  Show([[1.5, 2.5]]);\n  WriteLn('shown');\nend.\n");
  TRecordingServer server;
  auto client = server.ClientDescriptors();
  TTavikRunOptions options;
  options.Inherit = {client[0], client[1]};
  options.FeedInput = [&server](int, int, std::string&) { server.ReleaseClientDescriptors(); };
  TTavikRun run = RunTavik({"--tavikcommunication=" + server.ClientID(), "--run", script}, options);
  server.Stop();
  EXPECT_EQ(run.ExitCode, 0) << run.Out;
  EXPECT_NE(run.Out.find("The debug image of 8193 x 8193 pixels is larger than the limit of 256 MiB\n"
                         "The debug matrix of 8193 x 8193 values is larger than the limit of 256 MiB\nshown\n"),
            std::string::npos)
      << run.Out;
  ASSERT_EQ(server.Images.size(), 1u);
  EXPECT_EQ(server.Images[0].Width, 2);
  EXPECT_EQ(server.Images[0].Height, 3);
  ASSERT_EQ(server.Matrices.size(), 1u);
  EXPECT_EQ(server.Matrices[0].Width, 2);
}
