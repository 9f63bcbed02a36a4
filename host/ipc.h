// The private channel between the IDE and a script process it started: two
// anonymous pipes, the request pipe (script to IDE) and the reply pipe (IDE
// to script). Every exchange is a request frame from the script answered by
// one reply frame of the same id; a frame is an 8-byte little-endian header
// (payload size, message id) and its payload.
//
// The IDE end (TTavikIPCServer) creates the pipes close-on-exec, so a child
// process gets the channel only when its starter hands it the two client
// descriptors on purpose (ClientDescriptors, InheritDescriptor).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base.h"
#include "core/threading.h"

// A buffer bigger than this is cut back at the start of the next message, so
// one large exchange does not pin its memory for the life of the channel.
constexpr size_t IPC_KEEP_BUFFER_SIZE = 262144;
// The largest payload, and the largest streamed image or matrix, a receiver
// accepts; anything bigger is a broken or hostile peer, not a script.
constexpr int64_t IPC_MAX_PAYLOAD_SIZE = int64_t(256) * 1024 * 1024;

struct TTavikIPCHeader {
  int32_t Size = 0;  // payload bytes after the header; 0 or less: none
  int32_t MessageID = 0;

  static constexpr size_t BYTES = 8;
  void Encode(uint8_t* out) const;
  static TTavikIPCHeader Decode(const uint8_t* in);
};

// The 32-digit channel id: the request pipe's write descriptor and the reply
// pipe's read descriptor, each as 16 upper-case hexadecimal digits.
std::string EncodeChannelID(int requestWrite, int replyRead);
// Raises ""%s" is an invalid integer" for a half that is empty or not
// hexadecimal; characters after the 32nd are ignored.
std::array<int, 2> DecodeChannelID(const std::string& id);

// The little-endian value encodings, shared by memory and pipe streams.
// Derived supplies Write(const void*, size_t) and Read(void*, size_t), the
// latter returning only with every byte or raising.
template <class Derived>
class TIPCValueStream {
public:
  void WriteInt32(int32_t v) { WriteLE(static_cast<uint32_t>(v), 4); }
  void WriteUInt64(uint64_t v) { WriteLE(v, 8); }
  void WriteBoolean(bool v) { WriteLE(v ? 1 : 0, 1); }
  void WriteSingle(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    WriteLE(bits, 4);
  }
  void WriteString(const std::string& s) {
    if (s.size() > static_cast<size_t>(INT32_MAX)) RaiseTavikException("String of %u bytes is too long for the channel", s.size());
    WriteInt32(static_cast<int32_t>(s.size()));
    if (!s.empty()) Self().Write(s.data(), s.size());
  }

  int32_t ReadInt32() { return static_cast<int32_t>(ReadLE(4)); }
  uint64_t ReadUInt64() { return ReadLE(8); }
  bool ReadBoolean() { return ReadLE(1) != 0; }
  float ReadSingle() {
    uint32_t bits = static_cast<uint32_t>(ReadLE(4));
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  std::string ReadString() {
    int32_t n = ReadInt32();
    if (n <= 0) return "";
    if (n > IPC_MAX_PAYLOAD_SIZE) RaiseTavikException("Channel string of %d bytes is too long", n);
    Self().CheckAvailable(static_cast<size_t>(n));
    std::string s(static_cast<size_t>(n), '\0');
    Self().Read(s.data(), s.size());
    return s;
  }

  // Memory streams know their size; pipes learn it only by reading.
  void CheckAvailable(size_t) {}

private:
  Derived& Self() { return static_cast<Derived&>(*this); }
  void WriteLE(uint64_t v, size_t n) {
    uint8_t b[8];
    for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>(v >> (8 * i));
    Self().Write(b, n);
  }
  uint64_t ReadLE(size_t n) {
    uint8_t b[8];
    Self().Read(b, n);
    uint64_t v = 0;
    for (size_t i = 0; i < n; i++) v |= uint64_t(b[i]) << (8 * i);
    return v;
  }
};

// A growable byte buffer with a position, reused for every message.
class TTavikMemoryStream : public TIPCValueStream<TTavikMemoryStream> {
public:
  void Write(const void* data, size_t count);
  // Raises "Stream read error" when fewer than count bytes remain.
  void Read(void* data, size_t count);
  void CheckAvailable(size_t count) const;

  size_t Position() const { return FPosition; }
  void SetPosition(size_t position) { FPosition = position; }
  size_t Size() const { return FData.size(); }
  size_t Capacity() const { return FData.capacity(); }
  const uint8_t* Data() const { return FData.data(); }
  // Makes room for count bytes at the position and moves past them, for
  // filling straight from a pipe.
  uint8_t* Reserve(size_t count);
  // Empty at position 0; the allocation is cut to IPC_KEEP_BUFFER_SIZE when
  // larger. Emptying (not only rewinding) keeps a handler from reading a
  // former message's bytes as its own.
  void Rewind();

private:
  std::vector<uint8_t> FData;
  size_t FPosition = 0;
};

// One end of a pipe, owned: the descriptor closes with the stream.
class TTavikIPCPipe {
public:
  explicit TTavikIPCPipe(int fd = -1) : FD(fd) {}
  ~TTavikIPCPipe() { Close(); }
  TTavikIPCPipe(const TTavikIPCPipe&) = delete;
  TTavikIPCPipe& operator=(const TTavikIPCPipe&) = delete;

  int Handle() const { return FD; }
  // Takes ownership of fd, closing the one held before.
  void Reset(int fd);
  void Close();

protected:
  int FD;
};

// Thrown by a read that a server's wake-up interrupted.
struct EIPCStopped {};
// The other end has closed its side of the pipe (or died).
class EIPCClosed : public ETavikException {
public:
  EIPCClosed() : ETavikException("Script channel closed") {}
};

// Reading a count of bytes returns only when all of them have arrived. The end
// of the pipe raises EIPCClosed and a failed read the system's error, so a
// peer that dies never leaves the reader waiting.
class TTavikIPCInputStream : public TTavikIPCPipe, public TIPCValueStream<TTavikIPCInputStream> {
public:
  using TTavikIPCPipe::TTavikIPCPipe;
  void Read(void* data, size_t count);
  // Reads into the memory stream at its position.
  void ReadInto(TTavikMemoryStream& stream, size_t count);
  // While set, a readable wake descriptor interrupts a read with EIPCStopped.
  void SetWakeDescriptor(int fd) { FWakeFD = fd; }

private:
  int FWakeFD = -1;
};

class TTavikIPCOutputStream : public TTavikIPCPipe, public TIPCValueStream<TTavikIPCOutputStream> {
public:
  using TTavikIPCPipe::TTavikIPCPipe;
  void Write(const void* data, size_t count);
  // A frame's header and payload in one system call where the pipe takes
  // them at once.
  void WriteFrame(const TTavikIPCHeader& header, const void* payload);
  void Read(void*, size_t) = delete;
};

// The IDE end. OnMessage runs on the reader thread, one request at a time.
// A subclass calls Stop at the top of its destructor, before anything its
// OnMessage uses is gone.
class TTavikIPCServer {
public:
  // Raises "Unable to create input pipe" / "Unable to create output pipe".
  TTavikIPCServer();
  virtual ~TTavikIPCServer();
  TTavikIPCServer(const TTavikIPCServer&) = delete;
  TTavikIPCServer& operator=(const TTavikIPCServer&) = delete;

  const std::string& ClientID() const { return FClientID; }
  // The request pipe's write end and the reply pipe's read end: the two
  // descriptors the script process must inherit.
  std::array<int, 2> ClientDescriptors() const { return {FRequestWrite.Handle(), FReplyRead.Handle()}; }
  // Once the script process has started with its copies, the IDE closes its
  // own, so that the script's end of the pipe ends the reader.
  void ReleaseClientDescriptors();
  // Clears close-on-exec on one descriptor; for the child between fork and
  // exec (async-signal-safe).
  static void InheritDescriptor(int fd);

  // Stops and frees the reader thread; the channel answers nothing after.
  void Stop();

protected:
  // Params is at position 0 holding the request payload; the handler writes
  // the reply payload into Result from position 0. A streamed message's
  // handler reads its data from RequestInput itself.
  virtual void OnMessage(int32_t messageID, TTavikMemoryStream& params, TTavikMemoryStream& result) = 0;
  TTavikIPCInputStream& RequestInput() { return FRequestRead; }

private:
  void ReaderLoop();
  void ServeOne(TTavikMemoryStream& request, TTavikMemoryStream& reply);

  TTavikIPCOutputStream FRequestWrite;
  TTavikIPCInputStream FRequestRead;
  TTavikIPCInputStream FReplyRead;
  TTavikIPCOutputStream FReplyWrite;
  TTavikIPCInputStream FWakeRead;
  TTavikIPCOutputStream FWakeWrite;
  std::string FClientID;
  std::atomic<bool> FStopping{false};
  TThreaded* FReader = nullptr;
};

// The script end. One re-entrant lock makes each request and its reply one
// exchange, whichever thread of the script process uses the channel. After a
// transport failure the channel is dead: the stream may stand mid-frame, so
// every later request fails at once instead of reading a stranger's reply.
class TTavikIPCClient {
public:
  // Opens the two descriptors the id names; raises the conversion error for
  // a malformed id and "Invalid channel descriptor %d" for one not open.
  explicit TTavikIPCClient(const std::string& clientID) : TTavikIPCClient(OpenChannel(clientID)) {}
  virtual ~TTavikIPCClient() = default;
  TTavikIPCClient(const TTavikIPCClient&) = delete;
  TTavikIPCClient& operator=(const TTavikIPCClient&) = delete;

  // Enters the lock, stores the id and rewinds both buffers.
  void BeginInvoke(int32_t messageID);
  // Sends Params up to its position and reads the reply into Result.
  void Invoke();
  // Sends a header of size 0; the caller then writes the data to Output and
  // calls ReadReply.
  void BeginStreamed();
  void ReadReply();
  void EndInvoke();

protected:
  // BeginInvoke ... EndInvoke as a scope, so the lock is left on every path.
  class TExchange {
  public:
    TExchange(TTavikIPCClient& client, int32_t messageID) : FClient(client) { client.BeginInvoke(messageID); }
    ~TExchange() { FClient.EndInvoke(); }
    TExchange(const TExchange&) = delete;
    TExchange& operator=(const TExchange&) = delete;

  private:
    TTavikIPCClient& FClient;
  };

  // Runs a transport step; a failure marks the channel dead and passes on.
  template <class F>
  void Transport(F&& step) {
    if (FBroken) RaiseTavikException("Script channel closed");
    try {
      step();
    } catch (...) {
      FBroken = true;
      throw;
    }
  }

  TTavikIPCInputStream Input;
  TTavikIPCOutputStream Output;
  TEnterableLock Lock;
  int32_t MessageID = 0;
  TTavikMemoryStream Params;
  TTavikMemoryStream Result;

private:
  explicit TTavikIPCClient(std::array<int, 2> descriptors);
  static std::array<int, 2> OpenChannel(const std::string& clientID);
  void SendParams();
  void ReceiveReply();

  bool FBroken = false;
};
