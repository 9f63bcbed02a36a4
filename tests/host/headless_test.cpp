#include "host/headless.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

#include "core/base.h"
#include "host/commandline.h"
#include "host/entry.h"
#include "host/scriptcommunication.h"
#include "engine/foundation/nlmessages.h"

namespace {

struct TCodes {
  std::mutex Lock;
  std::vector<int32_t> Values;
  void Add(int32_t v) {
    std::lock_guard<std::mutex> guard(Lock);
    Values.push_back(v);
  }
  std::vector<int32_t> Get() {
    std::lock_guard<std::mutex> guard(Lock);
    return Values;
  }
};

void WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 5000 && !done(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void WriteAll(int fd, const void* data, size_t n) { ASSERT_EQ(::write(fd, data, n), ssize_t(n)); }

}  // namespace

TEST(StateCodeReader, ReadsCodesThatArriveInPiecesUntilInputEnds) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  TCodes codes;
  TStateCodeReader reader(fds[0], [&](int32_t code) { codes.Add(code); });

  const uint8_t pause[4] = {0, 0, 0, 0};
  const uint8_t stopAndRun[8] = {1, 0, 0, 0, 2, 0, 0, 0};
  const uint8_t minusTwo[4] = {0xFE, 0xFF, 0xFF, 0xFF};
  WriteAll(fds[1], pause, 4);
  WriteAll(fds[1], stopAndRun, 8);
  // One code split in two writes with a pause between: still one code.
  WriteAll(fds[1], minusTwo, 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WriteAll(fds[1], minusTwo + 2, 2);
  WaitUntil([&] { return codes.Get().size() == 4; });
  EXPECT_EQ(codes.Get(), (std::vector<int32_t>{0, 1, 2, -2}));
  EXPECT_FALSE(reader.Ended());

  // Half a code, then the end of input: nothing more is applied.
  WriteAll(fds[1], pause, 2);
  ::close(fds[1]);
  WaitUntil([&] { return reader.Ended(); });
  EXPECT_TRUE(reader.Ended());
  EXPECT_EQ(codes.Get().size(), 4u);
  ::close(fds[0]);
}

TEST(StateCodeReader, InputThatCanGiveNothingHasEndedAtOnce) {
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(null, 0);
  int closed = ::dup(null);
  ::close(closed);
  for (int fd : {null, closed}) {
    TStateCodeReader reader(fd, [](int32_t) { FAIL(); });
    EXPECT_TRUE(reader.Ended()) << fd;
  }
  ::close(null);
}

// At a terminal a person types lines for the programs the script runs, which
// read the same terminal: the reader takes none of them.
TEST(StateCodeReader, LeavesATerminalToTheScriptsPrograms) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  {
    TStateCodeReader reader(terminal, [](int32_t) { ADD_FAILURE() << "a code was read"; });
    EXPECT_FALSE(reader.Ended());
    WriteAll(master, "typed\n", 6);
    pollfd line{terminal, POLLIN, 0};
    ASSERT_EQ(::poll(&line, 1, 10000), 1);
    char text[16];
    EXPECT_EQ(std::string(text, size_t(std::max<ssize_t>(::read(terminal, text, sizeof text), 0))), "typed\n");
  }
  ::close(terminal);
  ::close(master);
}

TEST(StateCodeReader, HandsNothingOverOnceDestroyedAndSurvivesAFailingHandler) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  TCodes codes;
  const uint8_t seven[4] = {7, 0, 0, 0};
  {
    TStateCodeReader reader(fds[0], [&](int32_t code) {
      codes.Add(code);
      if (code == 7) throw ETavikException("cannot apply");
    });
    OutputLineHook = [](const std::string&) {};
    WriteAll(fds[1], seven, 4);
    WriteAll(fds[1], seven, 4);
    WaitUntil([&] { return codes.Get().size() == 2; });
    OutputLineHook = nullptr;
  }
  WriteAll(fds[1], seven, 4);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(codes.Get().size(), 2u);
  ::close(fds[1]);
}

TEST(HeadlessLoop, ServesMainThreadCallsUntilTheWorkEnds) {
  std::vector<std::string> order;
  RunHeadless([&] {
    EXPECT_FALSE(IsMainThread());
    RunOnMainThread([&] {
      EXPECT_TRUE(IsMainThread());
      order.push_back("sync");
    });
    // Posted as the work's last act: it still runs before the loop returns.
    QueueOnMainThread([&] { order.push_back("queued"); });
  });
  EXPECT_EQ(order, (std::vector<std::string>{"sync", "queued"}));
}

TEST(HeadlessLoop, AnEscapingErrorIsPrintedAndFailsTheProcess) {
  TStringArray lines;
  OutputLineHook = [&](const std::string& line) { lines.push_back(line); };
  SetHeadlessExitCode(0);
  RunHeadless([] { RaiseTavikException("runner failed"); });
  OutputLineHook = nullptr;
  EXPECT_EQ(HeadlessExitCode(), 1);
  EXPECT_EQ(lines, TStringArray{"runner failed"});
  SetHeadlessExitCode(0);
}

TEST(RunnerOutput, TimingLines) {
  const std::pair<double, const char*> runs[] = {
      {3.5, "Succesfully executed in 3.50 milliseconds."},
      {9999.994, "Succesfully executed in 9999.99 milliseconds."},
      {10000, "Succesfully executed in [00:00:10]."},
      {65000.4, "Succesfully executed in [00:01:05]."},
      {3725000, "Succesfully executed in [01:02:05]."},
      {std::nan(""), "Succesfully executed in [00:00:00]."},
  };
  for (const auto& [ms, line] : runs) EXPECT_EQ(RunTimeLine(ms), line) << ms;
  EXPECT_EQ(CompileTimeLine(3.456), "Succesfully compiled in 3.46 milliseconds.");
}

TEST(RunnerOutput, FlagsOnlyWithAChannelAndSilentDropsYellowAndGreen) {
  const EOutputLineFlags green = static_cast<EOutputLineFlags>(EOutputLineFlag::GREEN);
  const EOutputLineFlags hint = EOutputLineFlag::YELLOW | EOutputLineFlag::FOCUS;
  const EOutputLineFlags error = EOutputLineFlag::RED | EOutputLineFlag::FOCUS;
  struct Case {
    EProcessKind Kind;
    bool Silent;
    EOutputLineFlags Flags;
    std::string Printed;  // empty: dropped
  };
  const Case cases[] = {
      {EProcessKind::SCRIPT, false, green, "line"},
      {EProcessKind::SCRIPT, false, error, "line"},
      {EProcessKind::SCRIPT, true, green, ""},
      {EProcessKind::SCRIPT, true, hint, ""},
      {EProcessKind::SCRIPT, true, error, "line"},
      {EProcessKind::SCRIPT_WITH_IDE, false, green, EncodeOutputLineFlags(green) + "line"},
      {EProcessKind::SCRIPT_WITH_IDE, true, hint, EncodeOutputLineFlags(hint) + "line"},
  };
  for (const Case& c : cases) {
    SetProcessKind(c.Kind);
    SetProgramCommandLine(TCommandLine(c.Silent ? TStringArray{"--silent", "--run"} : TStringArray{"--run"}));
    TStringArray lines;
    OutputLineHook = [&](const std::string& line) { lines.push_back(line); };
    RunnerOutput(c.Flags, "line");
    OutputLineHook = nullptr;
    EXPECT_EQ(lines, c.Printed.empty() ? TStringArray{} : TStringArray{c.Printed})
        << int(c.Kind) << c.Silent << c.Flags;
  }
  SetProgramCommandLine(TCommandLine());
  TavikProcessType = 0;
}

namespace {

class TErrorServer final : public TTavikIPCServer {
public:
  ~TErrorServer() override { Stop(); }
  std::vector<std::pair<int32_t, std::string>> Requests;

protected:
  void OnMessage(int32_t id, TTavikMemoryStream& params, TTavikMemoryStream&) override {
    Requests.emplace_back(id, std::string(reinterpret_cast<const char*>(params.Data()), params.Size()));
  }
};

}  // namespace

TEST(HandleScriptError, EngineErrorsPrintTraceAndHintAndReachTheIDE) {
  const EOutputLineFlags red = EOutputLineFlag::RED | EOutputLineFlag::FOCUS;
  const EOutputLineFlags yellow = EOutputLineFlag::YELLOW | EOutputLineFlag::FOCUS;
  SetProcessKind(EProcessKind::SCRIPT_WITH_IDE);
  TErrorServer server;
  TTavikScriptCommunication channel(
      EncodeChannelID(::dup(server.ClientDescriptors()[0]), ::dup(server.ClientDescriptors()[1])));
  TStringArray lines;
  OutputLineHook = [&](const std::string& line) { lines.push_back(line); };

  nlException engineError("Runtime error: \"Boom\"", TDocPos{3, 5, "a.tavik"}, "\n  at Foo\n\n  at Main\n",
                          "Did you mean\nBar?");
  HandleScriptError(engineError, &channel);
  EXPECT_EQ(HeadlessExitCode(), 1);
  const std::string message = engineError.Message();
  EXPECT_EQ(lines, (TStringArray{EncodeOutputLineFlags(red) + message, EncodeOutputLineFlags(red) + "  at Foo",
                                 EncodeOutputLineFlags(red) + "  at Main",
                                 EncodeOutputLineFlags(yellow) + "Did you mean", EncodeOutputLineFlags(yellow) + "Bar?"}));

  // Other errors: the message only, and nothing for the IDE.
  lines.clear();
  HandleScriptError(ETavikException("disk full"), &channel);
  EXPECT_EQ(lines, TStringArray{EncodeOutputLineFlags(red) + "disk full"});
  OutputLineHook = nullptr;
  server.Stop();

  ASSERT_EQ(server.Requests.size(), 1u);
  EXPECT_EQ(server.Requests[0].first, static_cast<int32_t>(ETavikScriptMessage::SCRIPT_ERROR));
  TTavikMemoryStream expected;
  expected.WriteString(message);
  expected.WriteString("a.tavik");
  expected.WriteInt32(3);
  expected.WriteInt32(5);
  EXPECT_EQ(server.Requests[0].second, std::string(reinterpret_cast<const char*>(expected.Data()), expected.Size()));
  SetHeadlessExitCode(0);
  TavikProcessType = 0;
}
