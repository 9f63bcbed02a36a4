#include "core/internetsocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bounded_wait.h"
#include "http_test_server.h"
#include "tests/temp_dir.h"
#include "tests/raised_by.h"
#include "tls_test_server.h"

namespace {

// Polls a condition for at most 10 s.
bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

}  // namespace

// The own server sends two lines in one write and waits for "bye".
TEST(Socket, ReadsAgainstTheOwnServer) {
  std::promise<std::string> heard;  // outlives the server's threads
  const int port = TTestHTTPServer::ClosedPort();
  TInternetSocketServer server(port);
  server.OnHandleClient = [&](TInternetSocketServer*, TInternetSocket* sock) {
    sock->WriteString("one\ntwo\nrest");
    heard.set_value(sock->ReadStringUntil("bye", 10000));
  };
  EXPECT_EQ(RaisedBy([&] { server.Stop(); }), "");  // idle: nothing happens
  server.Start();
  EXPECT_TRUE(server.Running());
  EXPECT_EQ(RaisedBy([&] { server.Start(); }), "Already running");

  TInternetSocket client("127.0.0.1", static_cast<uint16_t>(port));
  client.Connect();
  EXPECT_EQ(client.LocalAddress(), "127.0.0.1");
  EXPECT_EQ(client.RemoteAddress(), "127.0.0.1");
  EXPECT_EQ(client.ReadStringUntil("\n", 10000), "one\n");  // the first line, though more came with it
  EXPECT_TRUE(client.HasData());
  EXPECT_EQ(client.ReadStringUntil("\n", 10000), "two\n");
  EXPECT_TRUE(client.ReadUntil({}, 10000).empty());
  EXPECT_EQ(client.ReadStringUntil("never", 100), "rest");  // all there is once the time is up
  EXPECT_FALSE(client.HasData());
  client.SetReadWriteTimeout(100);
  EXPECT_EQ(RaisedBy([&] { client.Read(); }), "Socket read timed out");
  EXPECT_NE(client.LastError(), 0);
  client.SetReadWriteTimeout(0);
  EXPECT_EQ(client.Write({}), 0);
  EXPECT_EQ(client.WriteString("goodbye"), 7);
  EXPECT_EQ(WaitFor(heard.get_future()), "goodbye");
  // The handler has returned: its connection is closed and no longer counted.
  EXPECT_TRUE(client.Read().empty());
  EXPECT_TRUE(Eventually([&] { return server.ConnectionCount() == 0; }));

  server.Stop();
  EXPECT_TRUE(Eventually([&] { return !server.Running(); }));
  TInternetSocket refused("127.0.0.1", static_cast<uint16_t>(port));
  EXPECT_NE(RaisedBy([&] { refused.Connect(); }), "");
  EXPECT_NE(refused.LastError(), 0);
}

TEST(Socket, AllowAndAsyncReader) {
  const int port = TTestHTTPServer::ClosedPort();
  TInternetSocketServer server(port);
  std::atomic<int> allowed{0};
  server.OnAllowClient = [&](TInternetSocketServer*, const std::string& address, int32_t, bool& allow) {
    EXPECT_EQ(address, "127.0.0.1");
    allow = allowed++ > 0;  // the first caller is turned away
  };
  server.OnHandleClient = [](TInternetSocketServer*, TInternetSocket* sock) {
    sock->WriteString("hello");
    sock->ReadStringUntil("x", 200);
    sock->WriteString(" world");
  };
  server.Start();

  TInternetSocket denied("127.0.0.1", static_cast<uint16_t>(port));
  denied.Connect();
  EXPECT_TRUE(denied.Read().empty());

  std::string received;  // both outlive the reader thread
  std::promise<void> gone;
  TInternetSocketASync async("127.0.0.1", static_cast<uint16_t>(port));
  EXPECT_EQ(RaisedBy([&] { async.Connect(); }), "OnData cannot be nil");
  async.OnData = [&](TInternetSocketASync* s) { received += s->ReadString(); };
  async.OnDisconnect = [&](TInternetSocketASync* s) {
    EXPECT_FALSE(s->Running());
    gone.set_value();
  };
  async.Connect();
  async.Connect();  // ignored while the reader runs
  WaitFor(gone.get_future());
  EXPECT_EQ(received, "hello world");
}

// A socket being destroyed while its reader waits closes and joins it.
TEST(Socket, AsyncDestroyedWhileWaiting) {
  std::promise<void> release;  // outlives the server's threads
  std::shared_future<void> released = release.get_future().share();
  const int port = TTestHTTPServer::ClosedPort();
  TInternetSocketServer server(port);
  server.OnHandleClient = [&](TInternetSocketServer*, TInternetSocket*) { released.wait_for(std::chrono::seconds(30)); };
  server.Start();
  bool disconnected = false;
  {
    TInternetSocketASync async("127.0.0.1", static_cast<uint16_t>(port));
    async.OnData = [](TInternetSocketASync* s) { s->Read(); };
    async.OnDisconnect = [&](TInternetSocketASync*) { disconnected = true; };
    async.Connect();
    EXPECT_TRUE(async.Running());
  }
  EXPECT_TRUE(disconnected);
  release.set_value();
}

using SocketTLSTest = TempFolderTest;

TEST_F(SocketTLSTest, VerifiedConnections) {
  TTLSTestServer tls(Root);
  ASSERT_TRUE(tls.Ready);
  struct Case { const char* host; bool useCA; bool verify; bool works; };
  const Case cases[] = {
      {"localhost", false, true, false},
      {"localhost", true, true, true},
      {"127.0.0.1", true, true, false},
      {"127.0.0.1", false, false, true},
  };
  for (const Case& c : cases) {
    TInternetSocket sock(c.host, static_cast<uint16_t>(tls.Port), true);
    sock.VerifyPeer = c.verify;
    if (c.useCA) sock.CAFile = tls.Cert;
    const std::string error = RaisedBy([&] { sock.Connect(); });
    EXPECT_EQ(error.empty(), c.works) << c.host << ": " << error;
    if (!c.works) continue;
    EXPECT_GT(sock.WriteString("GET / HTTP/1.0\r\n\r\n"), 0);
    EXPECT_EQ(sock.ReadStringUntil("\r\n", 10000), "HTTP/1.0 200 ok\r\n");
  }
}

// A line with no delimiter cannot grow without end.
TEST(Socket, ReadUntilHasALimit) {
  const int port = TTestHTTPServer::ClosedPort();
  TInternetSocketServer server(port);
  server.OnHandleClient = [&](TInternetSocketServer*, TInternetSocket* sock) {
    sock->WriteString(std::string(3 << 20, 'x'));
    sock->ReadStringUntil("bye", 10000);
  };
  server.Start();
  TInternetSocket client("127.0.0.1", static_cast<uint16_t>(port));
  EXPECT_EQ(client.ConnectTimeout(), 30000);
  EXPECT_EQ(client.ReadWriteTimeout(), 60000);
  client.Connect();
  client.MaxReadUntil = 1 << 20;
  EXPECT_EQ(RaisedBy([&] { client.ReadStringUntil("\n", 10000); }), "ReadUntil: no sequence in 1048576 bytes");
  client.WriteString("bye");
}

#if !defined(__SANITIZE_ADDRESS__)
// A client no thread can be made for (here: no address space left for its
// stack) is closed; the server and the process go on. In a child process,
// which the limit would starve.
TEST(Socket, ServerSurvivesThreadsThatCannotStart) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int port = TTestHTTPServer::ClosedPort();
    TInternetSocketServer server(port);
    server.MaxClients = 1000;
    std::atomic<bool> release{false};
    server.OnHandleClient = [&](TInternetSocketServer*, TInternetSocket*) {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    server.Start();
    std::vector<std::unique_ptr<TInternetSocket>> clients;
    auto connect = [&] {
      clients.push_back(std::make_unique<TInternetSocket>("127.0.0.1", static_cast<uint16_t>(port)));
      clients.back()->Connect();
    };
    connect();  // the first thread made before the limit
    if (!Eventually([&] { return server.ConnectionCount() == 1; })) _exit(2);
    rlimit limit{};
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    limit.rlim_cur = limit.rlim_max = pages * 4096 + (4u << 20);
    setrlimit(RLIMIT_AS, &limit);
    // A served client hears nothing (its read times out); a refused one is
    // closed.
    bool refused = false;
    for (int i = 0; i < 200 && !refused; ++i) {
      connect();
      clients.back()->SetReadWriteTimeout(200);
      try {
        refused = clients.back()->Read().empty();
      } catch (const ETavikException&) {
      }
    }
    release = true;
    _exit(refused && server.Running() ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

// A peer that goes silent holds a ReadUntil no longer than the read/write
// time-out, whatever time-out the call itself was given.
TEST(Socket, SilentPeerEndsReadUntil) {
  const int port = TTestHTTPServer::ClosedPort();
  TInternetSocketServer server(port);
  server.OnHandleClient = [&](TInternetSocketServer*, TInternetSocket* sock) {
    sock->WriteString("partial");
    sock->ReadStringUntil("bye", 20000);
  };
  server.Start();
  TInternetSocket client("127.0.0.1", static_cast<uint16_t>(port));
  client.Connect();
  client.SetReadWriteTimeout(200);
  std::future<std::string> line = std::async(std::launch::async, [&] { return client.ReadStringUntil("\n", 40000); });
  EXPECT_EQ(WaitFor(std::move(line)), "partial");
  client.WriteString("bye");
}
