// The script channel's two main roads: small request/reply exchanges (a
// script setting its title in a loop, state reports) and streamed debug
// images. Each is measured against the bare pipes doing the same transfer
// with no framing, buffers or locking.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <thread>

#include "host/scriptcommunication.h"

namespace {

class TEchoServer final : public TTavikIPCServer {
public:
  ~TEchoServer() override { Stop(); }
  std::string LocalClientID() const {
    return EncodeChannelID(::dup(ClientDescriptors()[0]), ::dup(ClientDescriptors()[1]));
  }

protected:
  void OnMessage(int32_t id, TTavikMemoryStream& params, TTavikMemoryStream& result) override {
    if (id == static_cast<int32_t>(ETavikScriptMessage::DEBUG_IMAGE_DRAW)) {
      benchmark::DoNotOptimize(ReadDebugImage(RequestInput()).Pixels.data());
      return;
    }
    result.WriteInt32(static_cast<int32_t>(params.Size()));
  }
};

void BM_ChannelSmallExchange(benchmark::State& state) {
  TEchoServer server;
  TTavikScriptCommunication channel(server.LocalClientID());
  for (auto _ : state) channel.ScriptStateChanged(2);
}
BENCHMARK(BM_ChannelSmallExchange);

// Reference: 12 bytes out and 8 back through two bare pipes and a thread.
void BM_BarePipeRoundTrip(benchmark::State& state) {
  int request[2], reply[2];
  if (::pipe(request) != 0 || ::pipe(reply) != 0) return state.SkipWithError("pipe");
  std::thread echo([&] {
    char buf[12];
    while (::read(request[0], buf, sizeof buf) == 12)
      if (::write(reply[1], buf, 8) != 8) break;
  });
  char buf[12] = {};
  for (auto _ : state) {
    if (::write(request[1], buf, 12) != 12 || ::read(reply[0], buf, 8) != 8) state.SkipWithError("io");
  }
  ::close(request[1]);
  echo.join();
  for (int fd : {request[0], reply[0], reply[1]}) ::close(fd);
}
BENCHMARK(BM_BarePipeRoundTrip);

void BM_ChannelDebugImage(benchmark::State& state) {
  TEchoServer server;
  TTavikScriptCommunication channel(server.LocalClientID());
  TTavikImage image(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(0)));
  for (auto _ : state) channel.DebugImageDraw(&image, false, false);
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * state.range(0) * 4);
}
BENCHMARK(BM_ChannelDebugImage)->Arg(256)->Arg(1024);

// Reference: the same pixel bytes through a bare pipe into a buffer.
void BM_BarePipeImage(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0)) * size_t(state.range(0)) * 4;
  int fds[2];
  if (::pipe(fds) != 0) return state.SkipWithError("pipe");
  std::thread sink([&] {
    std::vector<char> buf(bytes);
    for (;;) {
      size_t got = 0;
      while (got < bytes) {
        ssize_t n = ::read(fds[0], buf.data() + got, bytes - got);
        if (n <= 0) return;
        got += size_t(n);
      }
    }
  });
  std::vector<char> pixels(bytes);
  for (auto _ : state) {
    size_t done = 0;
    while (done < bytes) done += size_t(::write(fds[1], pixels.data() + done, bytes - done));
  }
  ::close(fds[1]);
  sink.join();
  ::close(fds[0]);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_BarePipeImage)->Arg(256)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
