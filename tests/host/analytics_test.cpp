/*
 * Sends usage reports to a real loopback socket and judges them by the connections that arrive and
 * the first bytes each one carries. A listener thread collects those bytes while the test thread
 * sends, and stopping the listener joins the thread before the results are read. The listener
 * never answers a handshake, so the https case also exercises a failing report, which must print
 * nothing.
 */
#include "host/analytics.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A loopback listener that takes every connection made while it lives and
// keeps the first bytes of each, then closes it.
class TListener {
public:
  TListener() {
    FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(FSocket, 8);
    // The bind left the port at 0, so the kernel picked a free one; reading it back lets parallel
    // runs coexist.
    socklen_t length = sizeof address;
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
    Port = ntohs(address.sin_port);
    FServer = std::thread([this] { Serve(); });
  }
  ~TListener() {
    // Joining first keeps Serve from polling a closed descriptor.
    Stop();
    ::close(FSocket);
  }
  // Joined: every connection made so far has been taken.
  std::vector<std::string> Stop() {
    FStop = true;
    // The destructor calls Stop again after a test has done so; joinable makes that second call
    // harmless.
    if (FServer.joinable()) FServer.join();
    return FFirstBytes;
  }

  int Port = 0;

private:
  void Serve() {
    // Polls until stopped, then once more for a connection already queued.
    for (bool last = false; !last;) {
      // Read before the poll, so a connection queued before the stop is still found by the final,
      // non-waiting poll.
      last = FStop;
      pollfd p{FSocket, POLLIN, 0};
      if (::poll(&p, 1, last ? 0 : 20) <= 0) continue;
      const int peer = ::accept(FSocket, nullptr, nullptr);
      char bytes[16] = {};
      pollfd q{peer, POLLIN, 0};
      const ssize_t n = ::poll(&q, 1, 2000) > 0 ? ::recv(peer, bytes, sizeof bytes, 0) : 0;
      // A peer that sends nothing within two seconds is stored as an empty string and still counts
      // as a connection.
      FFirstBytes.emplace_back(bytes, n > 0 ? static_cast<size_t>(n) : 0);
      ::close(peer);
      // Keeps draining after a stop until a poll finds the queue empty.
      last = false;
    }
  }
  int FSocket;
  std::atomic<bool> FStop{false};
  std::thread FServer;
  std::vector<std::string> FFirstBytes;
};

TEST(UsageReport, UserAgentNamesVersionPlatformAndCommit) {
  EXPECT_TRUE(std::regex_match(UsageReportUserAgent(), std::regex(R"(Mozilla/5\.0 \(compatible; Tavik/2000; )"
                                                                   R"(Target/Linux-x86_64; Commit/[0-9a-f]{7}\))")));
}

TEST(UsageReport, OnlyAnHttpsEndpointIsContactedAndFailuresAreSilent) {
  struct TCase {
    const char* Scheme;  // nullptr: no endpoint at all
    size_t Connections;
  };
  for (const TCase& c : {TCase{nullptr, 0}, TCase{"http://", 0}, TCase{"https://", 1}}) {
    SCOPED_TRACE(c.Scheme ? c.Scheme : "(empty)");
    TListener listener;
    const std::string url =
        c.Scheme ? std::string(c.Scheme) + "127.0.0.1:" + std::to_string(listener.Port) + "/" : "";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    SendUsageReport(url);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::vector<std::string> seen = listener.Stop();
    ASSERT_EQ(seen.size(), c.Connections);
    // A TLS handshake record carrying a ClientHello.
    if (c.Connections == 1) {
      // The record header takes five bytes, so the handshake type is the sixth.
      ASSERT_GE(seen[0].size(), 6u);
      EXPECT_EQ(seen[0][0], '\x16');
      EXPECT_EQ(seen[0][5], '\x01');
    }
  }
}

}  // namespace
