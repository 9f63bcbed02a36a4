#include "core/internetsocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/cryptolibrary.h"
#include "core/netlibraries.h"
#include "core/ssl.h"
#include "core/threading.h"

namespace {

using TGuard = std::lock_guard<std::recursive_mutex>;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SetBlocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

std::string Dotted(const sockaddr_in& a) {
  char text[INET_ADDRSTRLEN] = "0.0.0.0";
  inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return text;
}

std::string Address(int fd, int (*get)(int, sockaddr*, socklen_t*)) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (fd < 0 || get(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return "";
  return Dotted(a);
}

std::string TLSError() {
  const unsigned long e = CryptoLibrary().ERR_get_error();
  return e ? CryptoLibrary().ERR_error_string(e, nullptr) : "connection closed";
}

// TLS writes go through write(2): a peer that has gone would raise SIGPIPE
// and end the process. The signal is held back for this thread and a pending
// one taken away.
class TNoSigPipe {
public:
  TNoSigPipe() {
    sigemptyset(&FSet);
    sigaddset(&FSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &FSet, &FOld);
  }
  ~TNoSigPipe() {
    const timespec zero{0, 0};
    while (sigtimedwait(&FSet, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
  }

private:
  sigset_t FSet, FOld;
};

}  // namespace

TInternetSocket::TInternetSocket(std::string AHost, uint16_t APort, bool AUseSSL)
    : Host(std::move(AHost)), Port(APort), UseSSL(AUseSSL) {}

TInternetSocket::TInternetSocket(int AcceptedSocket) : Port(0), UseSSL(false), FSocket(AcceptedSocket) {
  ApplyTimeouts();
}

TInternetSocket::~TInternetSocket() {
  Close();
  FreeConnection();
}

void TInternetSocket::FreeConnection() {
  TGuard lock(FLock);
  if (FSSL) SslLibrary().SSL_free(FSSL);
  if (FContext) SslLibrary().SSL_CTX_free(FContext);
  if (FSocket >= 0) close(FSocket);
  FSSL = nullptr;
  FContext = nullptr;
  FSocket = -1;
  FPending.clear();
}

void TInternetSocket::Close() {
  // A reader blocked in Read holds the lock: the descriptor stays open
  // while it does, and shutting it down is what wakes that reader.
  std::unique_lock<std::recursive_mutex> lock(FLock, std::try_to_lock);
  const int fd = FSocket;
  if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

void TInternetSocket::ApplyTimeouts() {
  if (FSocket < 0) return;
  const timeval tv{FReadWriteTimeout / 1000, (FReadWriteTimeout % 1000) * 1000};
  setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(FSocket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void TInternetSocket::SetReadWriteTimeout(int32_t ms) {
  TGuard lock(FLock);
  FReadWriteTimeout = ms > 0 ? ms : 0;
  ApplyTimeouts();
}

void TInternetSocket::Connect() {
  if (UseSSL) LoadSSL();
  TGuard lock(FLock);
  FreeConnection();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(Host.c_str(), std::to_string(Port).c_str(), &hints, &found) != 0 || !found)
    RaiseTavikException("Host name resolution for \"%s\" failed.", Host);
  const sockaddr_in target = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  freeaddrinfo(found);

  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) RaiseTavikException("Connect to %s:%d failed: %s", Host, Port, std::strerror(errno));
  auto fail = [&](const std::string& why) {
    FLastError = errno;
    close(fd);
    RaiseTavikException("Connect to %s:%d failed: %s", Host, Port, why);
  };
  if (FConnectTimeout > 0) {
    SetBlocking(fd, false);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
      if (errno != EINPROGRESS) fail(std::strerror(errno));
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, FConnectTimeout) <= 0) {
        errno = ETIMEDOUT;
        fail("timed out");
      }
      int error = 0;
      socklen_t len = sizeof error;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
      if (error) {
        errno = error;
        fail(std::strerror(error));
      }
    }
    SetBlocking(fd, true);
  } else if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    fail(std::strerror(errno));
  }
  FSocket = fd;
  ApplyTimeouts();
  if (!UseSSL) return;

  FContext = SslLibrary().SSL_CTX_new(SslLibrary().TLS_client_method());
  FSSL = FContext ? SslLibrary().SSL_new(FContext) : nullptr;
  if (!FSSL) {
    FreeConnection();
    RaiseTavikException("TLS set-up failed: %s", TLSError());
  }
  SslLibrary().SSL_set_fd(FSSL, fd);
  in_addr ip;
  const bool literal = inet_pton(AF_INET, Host.c_str(), &ip) == 1;
  if (!literal) SslLibrary().SSL_ctrl(FSSL, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(Host.c_str()));
  if (VerifyPeer) {
    const bool trusted = CAFile.empty() ? SslLibrary().SSL_CTX_set_default_verify_paths(FContext) == 1
                                        : SslLibrary().SSL_CTX_load_verify_locations(FContext, CAFile.c_str(), nullptr) == 1;
    if (!trusted) {
      FreeConnection();
      RaiseTavikException("TLS set-up failed: cannot read the trusted certificates %s", CAFile);
    }
    SslLibrary().SSL_set_verify(FSSL, SSL_VERIFY_PEER, nullptr);
    if (literal) CryptoLibrary().X509_VERIFY_PARAM_set1_ip_asc(SslLibrary().SSL_get0_param(FSSL), Host.c_str());
    else SslLibrary().SSL_set1_host(FSSL, Host.c_str());
  }
  TNoSigPipe quiet;
  if (SslLibrary().SSL_connect(FSSL) != 1) {
    const long verify = SslLibrary().SSL_get_verify_result(FSSL);
    const std::string why = verify != X509_V_OK ? CryptoLibrary().X509_verify_cert_error_string(verify) : TLSError();
    FreeConnection();
    RaiseTavikException("TLS handshake with %s:%d failed: %s", Host, Port, why);
  }
}

int32_t TInternetSocket::Receive(void* buffer, int32_t n) {
  if (!FSSL) {
    ssize_t got;
    do got = recv(FSocket, buffer, n, 0);
    while (got < 0 && errno == EINTR);
    return static_cast<int32_t>(got);
  }
  const int got = SslLibrary().SSL_read(FSSL, buffer, n);
  if (got > 0) return got;
  const int error = SslLibrary().SSL_get_error(FSSL, got);
  if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && errno == 0)) return 0;
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) errno = EAGAIN;
  return -1;
}

TByteArray TInternetSocket::Read(int32_t MaxLen) {
  TGuard lock(FLock);
  if (MaxLen <= 0) return {};
  if (!FPending.empty()) {
    const size_t n = std::min<size_t>(MaxLen, FPending.size());
    TByteArray out(FPending.begin(), FPending.begin() + n);
    FPending.erase(0, n);
    return out;
  }
  if (FSocket < 0) RaiseTavikException("Socket read failed: not connected");
  TByteArray buffer(MaxLen);
  const int32_t n = Receive(buffer.data(), MaxLen);
  if (n < 0) {
    FLastError = errno;
    if (errno == EAGAIN || errno == EWOULDBLOCK) RaiseTavikException("Socket read timed out");
    RaiseTavikException("Socket read failed: %s", std::strerror(errno));
  }
  buffer.resize(n);
  return buffer;
}

std::string TInternetSocket::ReadString(int32_t MaxLen) {
  const TByteArray b = Read(MaxLen);
  return std::string(b.begin(), b.end());
}

TInternetSocket::EWait TInternetSocket::WaitForData(int32_t timeoutMs) {
  const int64_t deadline = NowMs() + (timeoutMs > 0 ? timeoutMs : 0);
  for (;;) {
    int fd;
    {
      TGuard lock(FLock);
      if (!FPending.empty() || (FSSL && SslLibrary().SSL_pending(FSSL) > 0)) return EWait::DATA;
      if (FSocket < 0) return EWait::CLOSED;
      fd = FSocket;
    }
    const int64_t left = timeoutMs < 0 ? -1 : std::max<int64_t>(deadline - NowMs(), 0);
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return EWait::TIMEOUT;
    TGuard lock(FLock);
    if (FSocket != fd) return EWait::CLOSED;
    if (!FSSL) {
      char c;
      const ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n == 1) return EWait::DATA;
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n < 0) FLastError = errno;
      return EWait::CLOSED;
    }
    // TLS records may carry no application data (tickets, alerts), so the
    // data is decrypted here and kept for the next read.
    char buffer[8192];
    SetBlocking(fd, false);
    const int n = SslLibrary().SSL_read(FSSL, buffer, sizeof buffer);
    const int error = n > 0 ? SSL_ERROR_NONE : SslLibrary().SSL_get_error(FSSL, n);
    SetBlocking(fd, true);
    if (n > 0) {
      FPending.append(buffer, n);
      return EWait::DATA;
    }
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return EWait::CLOSED;
    if (timeoutMs >= 0 && NowMs() >= deadline) return EWait::TIMEOUT;
  }
}

bool TInternetSocket::HasData() { return WaitForData(0) == EWait::DATA; }

TByteArray TInternetSocket::ReadUntil(const TByteArray& Seq, int32_t Timeout) {
  TByteArray result;
  if (Seq.empty()) return result;
  const int64_t end = NowMs() + Timeout;
  int64_t lastByte = NowMs();
  for (;;) {
    const EWait state = WaitForData(static_cast<int32_t>(std::clamp<int64_t>(end - NowMs(), 0, 50)));
    if (state == EWait::CLOSED) return result;  // nothing more can come
    // The script is stopping: what came so far is all it gets.
    if (state != EWait::DATA && ScriptStopRequested()) return result;
    if (state == EWait::DATA) {
      const size_t searchFrom = result.size() >= Seq.size() ? result.size() - Seq.size() + 1 : 0;
      const TByteArray chunk = Read(8192);
      lastByte = NowMs();
      result.insert(result.end(), chunk.begin(), chunk.end());
      if (static_cast<int64_t>(result.size()) > MaxReadUntil + static_cast<int64_t>(Seq.size()))
        RaiseTavikException("ReadUntil: no sequence in %d bytes", MaxReadUntil);
      const auto match = std::search(result.begin() + searchFrom, result.end(), Seq.begin(), Seq.end());
      if (match != result.end()) {
        // Only up to the first match is handed out; the rest waits.
        const auto cut = match + Seq.size();
        TGuard lock(FLock);
        FPending.insert(0, std::string(cut, result.end()));
        result.erase(cut, result.end());
        return result;
      }
    }
    // A peer that has gone silent ends the wait as the time-out does.
    const int64_t now = NowMs();
    if (now > end || (FReadWriteTimeout > 0 && now - lastByte > FReadWriteTimeout)) return result;
  }
}

std::string TInternetSocket::ReadStringUntil(const std::string& Seq, int32_t Timeout) {
  const TByteArray b = ReadUntil(TByteArray(Seq.begin(), Seq.end()), Timeout);
  return std::string(b.begin(), b.end());
}

int32_t TInternetSocket::Write(const TByteArray& Data) {
  TGuard lock(FLock);
  if (Data.empty()) return 0;
  if (FSocket < 0) return -1;
  if (FSSL) {
    TNoSigPipe quiet;
    const int n = SslLibrary().SSL_write(FSSL, Data.data(), static_cast<int>(Data.size()));
    if (n <= 0) FLastError = errno;
    return n > 0 ? n : -1;
  }
  size_t sent = 0;
  while (sent < Data.size()) {
    const ssize_t n = send(FSocket, Data.data() + sent, Data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      FLastError = errno;
      return -1;
    }
    sent += n;
  }
  return static_cast<int32_t>(sent);
}

int32_t TInternetSocket::WriteString(const std::string& Str) { return Write(TByteArray(Str.begin(), Str.end())); }

std::string TInternetSocket::LocalAddress() const { return Address(FSocket, getsockname); }
std::string TInternetSocket::RemoteAddress() const { return Address(FSocket, getpeername); }

TInternetSocketASync::~TInternetSocketASync() {
  Close();
  if (!FReader.joinable()) return;
  if (FReader.get_id() == std::this_thread::get_id()) FReader.detach();  // freed by its own handler
  else FReader.join();
}

void TInternetSocketASync::Connect() {
  if (FRunning) return;
  if (!OnData) RaiseTavikException("OnData cannot be nil");
  if (FReader.joinable()) {
    if (FReader.get_id() == std::this_thread::get_id()) FReader.detach();
    else FReader.join();
  }
  TInternetSocket::Connect();
  FRunning = true;
  FReader = std::thread([this] { ReadLoop(); });
}

void TInternetSocketASync::ReadLoop() {
  try {
    while (WaitForData(-1) == EWait::DATA && OnData) OnData(this);
  } catch (const std::exception& e) {
    OutputLine(std::string("TInternetSocketASync: ") + e.what());
  }
  Close();
  FRunning = false;
  if (OnDisconnect) OnDisconnect(this);
}

// Serves one accepted connection on a thread of its own and frees itself.
class TInternetSocketServer::TClientThread final : public TThread {
public:
  TClientThread(TInternetSocketServer* server, TInternetSocket* sock)
      : TThread(CLIENT_STACK_SIZE), FServer(server), FSock(sock) {
    FreeOnTerminate = true;
    Start();
  }
  // The server's destructor closes the sockets still listed and then waits
  // for the count to reach 0: the socket leaves the list before it is freed,
  // and the count drops last, as the final touch of the server.
  ~TClientThread() override {
    {
      std::lock_guard lock(FServer->FClientsLock);
      FServer->FClients.erase(FSock);
    }
    delete FSock;  // closes the connection
    std::lock_guard lock(FServer->FClientsLock);
    --FServer->FConnectionCount;
    FServer->FClientsGone.notify_all();
  }

protected:
  void Execute() override {
    try {
      if (FServer->OnHandleClient) FServer->OnHandleClient(FServer, FSock);
    } catch (const std::exception& e) {
      OutputLine(std::string("TInternetSocketServer: ") + e.what());
    }
  }

private:
  TInternetSocketServer* FServer;
  TInternetSocket* FSock;
};

TInternetSocketServer::TInternetSocketServer(int32_t Port) : TInternetSocketServer("127.0.0.1", Port) {}

TInternetSocketServer::TInternetSocketServer(std::string AHost, int32_t APort) : FHost(std::move(AHost)), FPort(APort) {}

TInternetSocketServer::~TInternetSocketServer() {
  Stop();
  if (FAccepter.joinable()) FAccepter.join();
  std::unique_lock lock(FClientsLock);
  for (TInternetSocket* s : FClients) s->Close();
  FClientsGone.wait(lock, [&] { return FConnectionCount == 0; });
}

void TInternetSocketServer::Start() {
  if (FRunning) RaiseTavikException("Already running");
  if (FAccepter.joinable()) FAccepter.join();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(FPort));
  if (inet_pton(AF_INET, FHost.c_str(), &addr.sin_addr) != 1) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(FHost.c_str(), nullptr, &hints, &found) != 0 || !found)
      RaiseTavikException("Host name resolution for \"%s\" failed.", FHost);
    addr.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
  }
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, SOMAXCONN) != 0) {
    const std::string why = std::strerror(errno);
    if (fd >= 0) close(fd);
    RaiseTavikException("Could not bind to %s:%d: %s", FHost, FPort, why);
  }
  FListener = fd;
  FRunning = true;
  FAccepter = std::thread([this, fd] { AcceptLoop(fd); });
}

void TInternetSocketServer::Stop() {
  const int listener = FListener;
  if (FRunning && listener >= 0) shutdown(listener, SHUT_RDWR);  // wakes the blocked accept
}

// Hands one accepted connection to a thread of its own, or closes it.
void TInternetSocketServer::Serve(int fd, const std::string& peer) {
  bool allow = true;
  if (OnAllowClient) {
    try {
      OnAllowClient(this, peer, FConnectionCount, allow);
    } catch (const std::exception& e) {
      OutputLine(std::string("TInternetSocketServer: ") + e.what());
      allow = false;
    }
  }
  if (!allow) {
    close(fd);
    return;
  }
  if (FConnectionCount >= MaxClients) {
    OutputLine("TInternetSocketServer: connection from %s closed: %d clients are served already", peer,
               static_cast<int32_t>(MaxClients));
    close(fd);
    return;
  }
  auto* sock = new TInternetSocket(fd);
  {
    std::lock_guard lock(FClientsLock);
    FClients.insert(sock);
    ++FConnectionCount;
  }
  try {
    new TClientThread(this, sock);
  } catch (const std::exception& e) {
    // No thread for it (memory or a process limit): only this client goes.
    OutputLine("TInternetSocketServer: connection from %s closed: %s", peer, e.what());
    {
      std::lock_guard lock(FClientsLock);
      FClients.erase(sock);
    }
    delete sock;
    std::lock_guard lock(FClientsLock);
    --FConnectionCount;
    FClientsGone.notify_all();
  }
}

void TInternetSocketServer::AcceptLoop(int listener) {
  for (;;) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    const int fd = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        usleep(10000);
        continue;
      }
      break;  // shut down by Stop
    }
    Serve(fd, Dotted(peer));
  }
  FListener = -1;
  close(listener);
  FRunning = false;
}
