// A small HTTP/1.1 responder on a loopback port of the system's choosing,
// for client tests: each connection is one request, answered by the
// handler and closed. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct TTestRequest {
  std::string Method, Path, Body;
  std::map<std::string, std::string> Headers;  // names in lower case
};

struct TTestResponse {
  int Status = 200;
  std::string Body;
  std::vector<std::string> Headers;  // "Name: value"
  bool NoContentLength = false;      // the body then ends with the connection
  // For hostile servers: sent as it is instead of a response made of the
  // fields above, then the connection is held open (silent) for HoldMs.
  std::string Raw = {};
  int HoldMs = 0;
  // For slow and endless bodies: after the response above (or Raw), called
  // every TrickleMs for the next bytes to send until it returns false, the
  // client goes or the server stops.
  std::function<bool(std::string& Chunk)> Trickle = {};
  int TrickleMs = 0;
};

// One accepted connection's bytes; a TLS layer wraps it (https_test_server.h).
class TTestConnection {
public:
  explicit TTestConnection(int fd) : Fd(fd) {}
  virtual ~TTestConnection() = default;
  virtual bool Open() { return true; }
  virtual ssize_t Read(char* buf, size_t n) { return recv(Fd, buf, n, 0); }
  virtual ssize_t Write(const char* buf, size_t n) { return send(Fd, buf, n, MSG_NOSIGNAL); }
  const int Fd;
};

inline TTestResponse RawResponse(std::string raw, int holdMs = 0) {
  TTestResponse r;
  r.Raw = std::move(raw);
  r.HoldMs = holdMs;
  return r;
}

class TTestHTTPServer {
public:
  using THandler = std::function<TTestResponse(const TTestRequest&)>;
  using TConnect = std::function<std::unique_ptr<TTestConnection>(int fd)>;

  explicit TTestHTTPServer(THandler handler, TConnect connect = nullptr)
      : FHandler(std::move(handler)), FConnect(std::move(connect)) {
    FListen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(FListen, 16);
    socklen_t len = sizeof addr;
    getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len);
    FPort = ntohs(addr.sin_port);
    FThread = std::thread([this] { Serve(); });
  }
  ~TTestHTTPServer() {
    FStop = true;
    FThread.join();
    close(FListen);
  }
  int Port() const { return FPort; }
  std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(FPort) + path; }

  // A port nothing listens on.
  static int ClosedPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    close(s);
    return ntohs(addr.sin_port);
  }

private:
  void Serve() {
    // A client that hangs up on a body still coming is no reason to die.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!FStop) {
      pollfd p{FListen, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int c = accept(FListen, nullptr, nullptr);
      if (c < 0) continue;
      timeval tv{5, 0};
      setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      {
        std::unique_ptr<TTestConnection> conn = FConnect ? FConnect(c) : std::make_unique<TTestConnection>(c);
        if (conn->Open()) Answer(*conn);
      }
      close(c);
    }
  }

  void Answer(TTestConnection& c) {
    std::string in;
    char buf[4096];
    size_t end;
    while ((end = in.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = c.Read(buf, sizeof buf);
      if (n <= 0) return;
      in.append(buf, n);
    }
    TTestRequest req;
    const size_t sp1 = in.find(' '), sp2 = in.find(' ', sp1 + 1);
    req.Method = in.substr(0, sp1);
    req.Path = in.substr(sp1 + 1, sp2 - sp1 - 1);
    for (size_t at = in.find("\r\n") + 2; at < end;) {
      const size_t eol = in.find("\r\n", at);
      const std::string line = in.substr(at, eol - at);
      const size_t colon = line.find(':');
      std::string name = line.substr(0, colon);
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      const size_t value = colon == std::string::npos ? std::string::npos : line.find_first_not_of(' ', colon + 1);
      req.Headers[name] = value == std::string::npos ? "" : line.substr(value);
      at = eol + 2;
    }
    req.Body = in.substr(end + 4);
    const size_t want = req.Headers.count("content-length") ? std::stoul(req.Headers["content-length"]) : 0;
    while (req.Body.size() < want) {
      const ssize_t n = c.Read(buf, sizeof buf);
      if (n <= 0) return;
      req.Body.append(buf, n);
    }
    const TTestResponse res = FHandler(req);
    if (!res.Raw.empty() || res.HoldMs > 0) {
      Send(c, res.Raw);
      for (int held = 0; held < res.HoldMs && !FStop; held += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return TrickleBody(c, res);
    }
    std::string out = "HTTP/1.1 " + std::to_string(res.Status) + " Status\r\nConnection: close\r\n";
    for (const std::string& h : res.Headers) out += h + "\r\n";
    if (!res.NoContentLength) out += "Content-Length: " + std::to_string(res.Body.size()) + "\r\n";
    out += "\r\n";
    if (req.Method != "HEAD") out += res.Body;
    if (Send(c, out)) TrickleBody(c, res);
  }

  void TrickleBody(TTestConnection& c, const TTestResponse& res) {
    if (!res.Trickle) return;
    for (std::string chunk; !FStop && res.Trickle(chunk) && Send(c, chunk); chunk.clear())
      std::this_thread::sleep_for(std::chrono::milliseconds(res.TrickleMs));
  }

  static bool Send(TTestConnection& c, const std::string& out) {
    for (size_t sent = 0; sent < out.size();) {
      const ssize_t n = c.Write(out.data() + sent, out.size() - sent);
      if (n <= 0) return false;
      sent += n;
    }
    return true;
  }

  THandler FHandler;
  TConnect FConnect;
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};
