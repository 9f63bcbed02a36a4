#include "host/ipc.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using THandler = std::function<void(int32_t, TTavikMemoryStream&, TTavikMemoryStream&)>;

class TFunctionServer final : public TTavikIPCServer {
public:
  explicit TFunctionServer(THandler handler) : FHandler(std::move(handler)) {}
  ~TFunctionServer() override { Stop(); }

protected:
  void OnMessage(int32_t id, TTavikMemoryStream& params, TTavikMemoryStream& result) override {
    FHandler(id, params, result);
  }

private:
  THandler FHandler;
};

class TTestClient : public TTavikIPCClient {
public:
  using TTavikIPCClient::TTavikIPCClient;
  using TTavikIPCClient::Params;
  using TTavikIPCClient::Result;

  // One exchange: the payload given, the reply's bytes back.
  std::string Call(int32_t id, const std::string& payload) {
    TExchange exchange(*this, id);
    Params.Write(payload.data(), payload.size());
    Invoke();
    std::string reply(Result.Size(), '\0');
    Result.Read(reply.data(), reply.size());
    return reply;
  }
};

struct TRawPipe {
  int Read = -1, Write = -1;
  TRawPipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    Read = fds[0];
    Write = fds[1];
  }
  ~TRawPipe() {
    if (Read >= 0) ::close(Read);
    if (Write >= 0) ::close(Write);
  }
};

std::string ReadExactly(int fd, size_t count) {
  std::string bytes(count, '\0');
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::read(fd, bytes.data() + done, count - done);
    if (n <= 0) return bytes.substr(0, done);
    done += static_cast<size_t>(n);
  }
  return bytes;
}

void WriteAll(int fd, const std::string& bytes) { ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

std::string Header(int32_t size, int32_t id) {
  uint8_t bytes[8];
  TTavikIPCHeader{size, id}.Encode(bytes);
  return std::string(reinterpret_cast<char*>(bytes), 8);
}

// A client in this process owns its descriptors like a script process owns
// its inherited copies, so it gets duplicates of the server's.
std::string LocalClientID(const TTavikIPCServer& server) {
  return EncodeChannelID(::dup(server.ClientDescriptors()[0]), ::dup(server.ClientDescriptors()[1]));
}

// Lines the code under test printed while the capture lived.
struct TOutputCapture {
  TStringArray Lines;
  std::mutex Lock;
  TOutputCapture() {
    OutputLineHook = [this](const std::string& line) {
      std::lock_guard<std::mutex> guard(Lock);
      Lines.push_back(line);
    };
  }
  ~TOutputCapture() { OutputLineHook = nullptr; }
};

}  // namespace

TEST(ChannelID, EncodesAndDecodesBothDescriptors) {
  EXPECT_EQ(EncodeChannelID(7, 10), "0000000000000007000000000000000A");
  EXPECT_EQ(DecodeChannelID("0000000000000007000000000000000A"), (std::array<int, 2>{7, 10}));
  // Lower case, a short second half and trailing characters are accepted.
  EXPECT_EQ(DecodeChannelID("000000000000001f00a"), (std::array<int, 2>{31, 10}));
  EXPECT_EQ(DecodeChannelID("00000000000000070000000000000009XYZ"), (std::array<int, 2>{7, 9}));

  const std::pair<const char*, const char*> bad[] = {
      {"", "\"\" is an invalid integer"},
      {"0000000000000007", "\"\" is an invalid integer"},
      {"000000000000000G0000000000000009", "\"000000000000000G\" is an invalid integer"},
      {"0000000000000007 000000000000009", "\" 000000000000009\" is an invalid integer"},
      {"FFFFFFFFFFFFFFFF0000000000000009", "\"FFFFFFFFFFFFFFFF\" is an invalid integer"},
  };
  for (const auto& [id, message] : bad) {
    try {
      DecodeChannelID(id);
      ADD_FAILURE() << id;
    } catch (const ETavikException& e) {
      EXPECT_EQ(e.Message, message);
    }
  }
}

TEST(ChannelID, ClientRefusesDescriptorsThatAreNotOpen) {
  try {
    TTavikIPCClient client("00000000000F424000000000000F4241");
    FAIL();
  } catch (const ETavikException& e) {
    EXPECT_EQ(e.Message, "Invalid channel descriptor 1000000");
  }
}

TEST(MemoryStream, ValuesRoundTripLittleEndian) {
  TTavikMemoryStream s;
  s.WriteInt32(-2);
  s.WriteBoolean(true);
  s.WriteUInt64(0x0102030405060708ull);
  s.WriteSingle(1.5f);
  s.WriteString("");
  s.WriteString("h\xC3\xA9");
  const uint8_t expected[] = {0xFE, 0xFF, 0xFF, 0xFF, 1, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0xC0, 0x3F,
                              0,    0,    0,    0,    3, 0, 0, 0, 'h', 0xC3, 0xA9};
  ASSERT_EQ(s.Size(), sizeof expected);
  EXPECT_EQ(std::memcmp(s.Data(), expected, sizeof expected), 0);

  s.SetPosition(0);
  EXPECT_EQ(s.ReadInt32(), -2);
  EXPECT_TRUE(s.ReadBoolean());
  EXPECT_EQ(s.ReadUInt64(), 0x0102030405060708ull);
  EXPECT_EQ(s.ReadSingle(), 1.5f);
  EXPECT_EQ(s.ReadString(), "");
  EXPECT_EQ(s.ReadString(), "h\xC3\xA9");
  EXPECT_THROW(s.ReadInt32(), ETavikException);
}

TEST(MemoryStream, StringLengthsAreCheckedBeforeAllocating) {
  TTavikMemoryStream s;
  s.WriteInt32(-5);      // treated as empty
  s.WriteInt32(1000);    // more than follows
  s.WriteString("abc");
  s.SetPosition(0);
  EXPECT_EQ(s.ReadString(), "");
  try {
    s.ReadString();
    FAIL();
  } catch (const ETavikException& e) {
    EXPECT_EQ(e.Message, "Stream read error");
  }
}

TEST(MemoryStream, RewindEmptiesAndCutsOnlyLargeBuffers) {
  for (size_t size : {size_t(300000), IPC_KEEP_BUFFER_SIZE, size_t(1000)}) {
    TTavikMemoryStream s;
    s.Reserve(size);
    size_t before = s.Capacity();
    s.Rewind();
    EXPECT_EQ(s.Size(), 0u);
    EXPECT_EQ(s.Position(), 0u);
    EXPECT_EQ(s.Capacity(), before > IPC_KEEP_BUFFER_SIZE ? IPC_KEEP_BUFFER_SIZE : before) << size;
  }
}

// The script end's framing, seen on raw pipes.
TEST(IPCClient, FramesRequestsAndReadsRepliesOfTheirOwnSize) {
  TRawPipe request, reply;
  TTestClient client(EncodeChannelID(request.Write, reply.Read));

  std::thread ide([&] {
    // A message without payload is exactly its header.
    EXPECT_EQ(ReadExactly(request.Read, 8), Header(0, 3));
    WriteAll(reply.Write, Header(0, 3));
    EXPECT_EQ(ReadExactly(request.Read, 11), Header(3, 4) + "abc");
    WriteAll(reply.Write, Header(100, 4) + std::string(100, 'x'));
    EXPECT_EQ(ReadExactly(request.Read, 8), Header(0, 5));
    // A negative size carries no payload.
    WriteAll(reply.Write, Header(-7, 5) + Header(2, 6) + "ok");
  });
  EXPECT_EQ(client.Call(3, ""), "");
  EXPECT_EQ(client.Call(4, "abc"), std::string(100, 'x'));
  EXPECT_EQ(client.Call(5, ""), "");
  ide.join();
  // The reply after the negative one was not swallowed as its payload.
  std::string next(8, '\0');
  ASSERT_EQ(::read(reply.Read, next.data(), 8), 8);
  EXPECT_EQ(next, Header(2, 6));
}

TEST(IPCClient, ClosedOrOversizedReplyFailsTheCallAndKillsTheChannel) {
  {
    TRawPipe request, reply;
    TTestClient client(EncodeChannelID(request.Write, reply.Read));
    ::close(reply.Write);
    reply.Write = -1;
    try {
      client.Call(1, "");
      FAIL();
    } catch (const ETavikException& e) {
      EXPECT_EQ(e.Message, "Script channel closed");
    }
  }
  {
    TRawPipe request, reply;
    TTestClient client(EncodeChannelID(request.Write, reply.Read));
    WriteAll(reply.Write, Header(INT32_MAX, 1) + Header(0, 2));
    EXPECT_THROW(client.Call(1, ""), ETavikException);
    // The stream stands mid-frame: the next call must not take the
    // leftover header for its reply.
    try {
      client.Call(2, "");
      FAIL();
    } catch (const ETavikException& e) {
      EXPECT_EQ(e.Message, "Script channel closed");
    }
  }
}

TEST(IPCServer, RepliesWithTheBytesWrittenForThisRequest) {
  TFunctionServer server([](int32_t id, TTavikMemoryStream& params, TTavikMemoryStream& result) {
    std::string text = params.ReadString();
    // 100 bytes for the first request, then 4: the reply size follows the
    // handler's writes, not the buffer's former size.
    if (id == 1) result.Write(std::string(100, 'y').data(), 100);
    else result.WriteInt32(static_cast<int32_t>(text.size()));
    // A handler that reads past its payload fails rather than reading a
    // former request's bytes.
    if (id == 3) params.ReadInt32();
  });
  auto [requestWrite, replyRead] = server.ClientDescriptors();
  TTavikMemoryStream first;
  first.WriteString(std::string(300000, 'a'));
  WriteAll(requestWrite, Header(static_cast<int32_t>(first.Size()), 1) +
                             std::string(reinterpret_cast<const char*>(first.Data()), first.Size()));
  EXPECT_EQ(ReadExactly(replyRead, 108), Header(100, 1) + std::string(100, 'y'));

  TTavikMemoryStream second;
  second.WriteString("abcd");
  WriteAll(requestWrite, Header(8, 2) + std::string(reinterpret_cast<const char*>(second.Data()), 8));
  EXPECT_EQ(ReadExactly(replyRead, 12), Header(4, 2) + std::string("\x04\0\0\0", 4));

  TOutputCapture output;
  WriteAll(requestWrite, Header(8, 3) + std::string(reinterpret_cast<const char*>(second.Data()), 8));
  // The failed handler ends the reader, which closes the reply pipe: the
  // script sees the end instead of waiting for ever.
  EXPECT_EQ(ReadExactly(replyRead, 8), "");
  server.Stop();
  ASSERT_EQ(output.Lines.size(), 1u);
  EXPECT_EQ(output.Lines[0], "TTavikIPCServer.Execute Stream read error");
}

// A broken frame closes the channel both ways: the script's next request
// fails at once, also one larger than the pipe holds, which would otherwise
// wait for a reader that never comes.
TEST(IPCServer, RefusesOversizedFrameBeforeAllocatingAndClosesTheChannel) {
  TOutputCapture output;
  TFunctionServer server([](int32_t, TTavikMemoryStream&, TTavikMemoryStream&) { ADD_FAILURE() << "served"; });
  auto [requestWrite, replyRead] = server.ClientDescriptors();
  WriteAll(requestWrite, Header(INT32_MAX, 0));
  EXPECT_EQ(ReadExactly(replyRead, 8), "");
  TTavikIPCOutputStream nextRequest(::dup(requestWrite));
  EXPECT_THROW(nextRequest.Write("x", 1), EIPCClosed);
  server.Stop();
  ASSERT_EQ(output.Lines.size(), 1u);
  EXPECT_EQ(output.Lines[0], "TTavikIPCServer.Execute Channel frame of 2147483647 bytes is too large");
}

TEST(IPCServer, ConcurrentCallersEachGetTheirOwnReply) {
  TFunctionServer server([](int32_t id, TTavikMemoryStream& params, TTavikMemoryStream& result) {
    int32_t v = params.ReadInt32();
    result.WriteInt32(v * 2 + id);
  });
  TTestClient client(LocalClientID(server));
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; t++)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; i++) {
        int32_t v = t * 1000 + i;
        std::string payload(reinterpret_cast<const char*>(&v), 4);
        std::string reply = client.Call(t, payload);
        int32_t got;
        std::memcpy(&got, reply.data(), 4);
        if (reply.size() != 4 || got != v * 2 + t) wrong++;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, 0);
}

TEST(IPCServer, EndsWhenTheScriptClosesItsEndsOrOnStop) {
  std::atomic<int> served{0};
  TFunctionServer server([&](int32_t, TTavikMemoryStream&, TTavikMemoryStream&) { served++; });
  {
    // Once the script holds its copies, the IDE drops its own.
    TTestClient script(LocalClientID(server));
    server.ReleaseClientDescriptors();
    script.Call(9, "");
  }
  // Both copies are closed now; the reader ends on its own, and Stop on an
  // idle or ended reader returns.
  server.Stop();
  EXPECT_EQ(served, 1);

  TFunctionServer idle([](int32_t, TTavikMemoryStream&, TTavikMemoryStream&) {});
  idle.Stop();
}
