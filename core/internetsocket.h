// TCP connections (IPv4), optionally TLS, and a small threaded TCP server.
//
// TLS is verified by default: the server's certificate against the system's
// trust store (or CAFile) and the host name, which also goes out as SNI.
// Bytes read past what ReadUntil returns stay buffered for the next read and
// for HasData.
#pragma once

#include <openssl/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "core/baseclass.h"
#include "core/threading.h"

// Defaults of every connection: a connect that takes longer, or a read or
// write that moves no byte for longer, fails; a ReadUntil that has gathered
// more than the limit without the sequence fails. Each can be changed per
// socket (0 time-outs: none).
constexpr int32_t SOCKET_DEFAULT_CONNECT_TIMEOUT = 30000;     // milliseconds
constexpr int32_t SOCKET_DEFAULT_READ_WRITE_TIMEOUT = 60000;  // milliseconds
constexpr int64_t SOCKET_DEFAULT_MAX_READ_UNTIL = int64_t{256} << 20;  // 256 MiB
// A server serves at most this many clients at once unless told otherwise;
// each has a thread with a stack of CLIENT_STACK_SIZE bytes.
constexpr int32_t SOCKET_SERVER_DEFAULT_MAX_CLIENTS = 100;

class TInternetSocket : public TTavikBaseClass {
public:
  TInternetSocket(std::string AHost, uint16_t APort, bool UseSSL = false);
  // Over an accepted connection; host, port and TLS flag stay empty.
  explicit TInternetSocket(int AcceptedSocket);
  ~TInternetSocket() override;

  // Resolution, connection and TLS failures raise ETavikException.
  virtual void Connect();
  // Ends the OS connection; a blocked reader wakes up and sees it closed.
  void Close();

  bool HasData();
  // Blocks until a byte arrives, the peer closes (empty result) or the
  // read/write time-out passes; failures and time-outs raise.
  TByteArray Read(int32_t MaxLen = 8192);
  std::string ReadString(int32_t MaxLen = 8192);
  // Reads until the data ends with Seq and returns up to the first match,
  // Seq included; after Timeout ms, or once no byte has come for the
  // read/write time-out, everything received so far. More than MaxReadUntil
  // bytes without Seq raise "ReadUntil: no sequence in %d bytes".
  TByteArray ReadUntil(const TByteArray& Seq, int32_t Timeout);
  std::string ReadStringUntil(const std::string& Seq, int32_t Timeout);
  // Bytes written; 0 for empty data, negative on failure.
  int32_t Write(const TByteArray& Data);
  int32_t WriteString(const std::string& Str);

  std::string LocalAddress() const;
  std::string RemoteAddress() const;
  int32_t LastError() const { return FLastError; }
  // Kept by the socket and applied to every connection it makes; 0 is none.
  int32_t ConnectTimeout() const { return FConnectTimeout; }
  void SetConnectTimeout(int32_t ms) { FConnectTimeout = ms; }
  int32_t ReadWriteTimeout() const { return FReadWriteTimeout; }
  void SetReadWriteTimeout(int32_t ms);

  const std::string Host;
  const uint16_t Port;
  const bool UseSSL;
  bool VerifyPeer = true;
  std::string CAFile;
  int64_t MaxReadUntil = SOCKET_DEFAULT_MAX_READ_UNTIL;

protected:
  enum class EWait { DATA, CLOSED, TIMEOUT };
  // Waits for readable data outside the connection's lock, so writers on
  // other threads are never held up by a waiting reader.
  EWait WaitForData(int32_t timeoutMs);
  int Handle() const { return FSocket; }

private:
  int32_t Receive(void* buffer, int32_t n);
  void FreeConnection();
  void ApplyTimeouts();

  std::atomic<int> FSocket{-1};  // read without the lock by Close
  SSL_CTX* FContext = nullptr;
  SSL* FSSL = nullptr;
  std::string FPending;  // read from the connection, not yet handed out
  std::recursive_mutex FLock;
  std::atomic<int32_t> FLastError{0};
  int32_t FConnectTimeout = SOCKET_DEFAULT_CONNECT_TIMEOUT;
  int32_t FReadWriteTimeout = SOCKET_DEFAULT_READ_WRITE_TIMEOUT;
};

// Calls OnData from a reader thread whenever data waits; when the peer
// closes, closes the socket and calls OnDisconnect.
class TInternetSocketASync : public TInternetSocket {
public:
  using TEvent = std::function<void(TInternetSocketASync* Socket)>;
  using TInternetSocket::TInternetSocket;
  // Closes the connection and waits for the reader thread.
  ~TInternetSocketASync() override;

  // Ignored while the reader runs; raises "OnData cannot be nil".
  void Connect() override;
  bool Running() const { return FRunning; }

  TEvent OnData;
  TEvent OnDisconnect;

private:
  void ReadLoop();
  std::atomic<bool> FRunning{false};
  std::thread FReader;
};

// Accepts connections on a thread of its own and serves each on a thread of
// its own. Destroying the server stops it, closes the connections still
// served and waits for their threads.
class TInternetSocketServer : public TTavikBaseClass {
public:
  using THandleClientEvent = std::function<void(TInternetSocketServer* Sender, TInternetSocket* Sock)>;
  using TAllowClientEvent = std::function<void(TInternetSocketServer* Sender, const std::string& Address,
                                               int32_t ConnectionCount, bool& Allow)>;

  explicit TInternetSocketServer(int32_t Port);  // on 127.0.0.1
  TInternetSocketServer(std::string AHost, int32_t APort);
  ~TInternetSocketServer() override;

  // Raises "Already running", or when the address cannot be bound.
  void Start();
  void Stop();
  bool Running() const { return FRunning; }
  int32_t ConnectionCount() const { return FConnectionCount; }

  // A client beyond MaxClients, or one no thread can be made for, is closed
  // at once with an output line; the server goes on.
  std::atomic<int32_t> MaxClients{SOCKET_SERVER_DEFAULT_MAX_CLIENTS};
  // Script handlers run on it; sanitizer builds need several times the
  // stack of a normal build for the same work.
#if defined(__SANITIZE_ADDRESS__)
  static constexpr size_t CLIENT_STACK_SIZE = 4 * 262144;
#else
  static constexpr size_t CLIENT_STACK_SIZE = 262144;
#endif

  THandleClientEvent OnHandleClient;
  TAllowClientEvent OnAllowClient;

private:
  class TClientThread;
  void AcceptLoop(int listener);
  void Serve(int fd, const std::string& peer);

  const std::string FHost;
  const int32_t FPort;
  std::atomic<bool> FRunning{false};
  std::atomic<int> FListener{-1};
  std::thread FAccepter;
  std::atomic<int32_t> FConnectionCount{0};
  std::mutex FClientsLock;
  std::condition_variable FClientsGone;
  std::set<TInternetSocket*> FClients;
};
