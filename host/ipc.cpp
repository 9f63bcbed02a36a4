#include "host/ipc.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <thread>

namespace {

[[noreturn]] void RaiseSystemError(int error) { RaiseTavikException("Script channel error: %s", std::strerror(error)); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int ParseDescriptor(const std::string& half) {
  int64_t value = 0;
  bool valid = !half.empty();
  for (char c : half) {
    int digit = HexDigit(c);
    if (digit < 0 || value > (INT32_MAX >> 4)) {
      valid = false;
      break;
    }
    value = value * 16 + digit;
  }
  if (!valid) RaiseTavikException("\"%s\" is an invalid integer", half);
  return static_cast<int>(value);
}

// Writing to a pipe whose reader is gone raises SIGPIPE, which would end the
// whole process; the channel reports EPIPE as a closed channel instead. The
// signal is blocked on this thread only for the write and a pending one
// consumed, so the process's own handling of SIGPIPE stays as it was.
ssize_t WriteWithoutSigPipe(int fd, const iovec* parts, int count) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  ssize_t n = ::writev(fd, parts, count);
  int error = errno;
  if (n < 0 && error == EPIPE && !sigismember(&old, SIGPIPE)) {
    timespec zero{};
    sigtimedwait(&pipeSet, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return n;
}

void CheckPayloadSize(int64_t size) {
  if (size > IPC_MAX_PAYLOAD_SIZE) RaiseTavikException("Channel frame of %d bytes is too large", size);
}

}  // namespace

void TTavikIPCHeader::Encode(uint8_t* out) const {
  const uint32_t fields[2] = {static_cast<uint32_t>(Size), static_cast<uint32_t>(MessageID)};
  for (int f = 0; f < 2; f++)
    for (int i = 0; i < 4; i++) out[f * 4 + i] = static_cast<uint8_t>(fields[f] >> (8 * i));
}

TTavikIPCHeader TTavikIPCHeader::Decode(const uint8_t* in) {
  uint32_t fields[2] = {0, 0};
  for (int f = 0; f < 2; f++)
    for (int i = 0; i < 4; i++) fields[f] |= uint32_t(in[f * 4 + i]) << (8 * i);
  return {static_cast<int32_t>(fields[0]), static_cast<int32_t>(fields[1])};
}

std::string EncodeChannelID(int requestWrite, int replyRead) {
  char id[33];
  std::snprintf(id, sizeof id, "%016llX%016llX", static_cast<unsigned long long>(requestWrite),
                static_cast<unsigned long long>(replyRead));
  return id;
}

std::array<int, 2> DecodeChannelID(const std::string& id) {
  std::string first = id.substr(0, 16);
  std::string second = id.size() > 16 ? id.substr(16, 16) : "";
  return {ParseDescriptor(first), ParseDescriptor(second)};
}

// --- memory stream

void TTavikMemoryStream::Write(const void* data, size_t count) {
  if (count == 0) return;
  std::memcpy(Reserve(count), data, count);
}

void TTavikMemoryStream::Read(void* data, size_t count) {
  CheckAvailable(count);
  if (count == 0) return;
  std::memcpy(data, FData.data() + FPosition, count);
  FPosition += count;
}

void TTavikMemoryStream::CheckAvailable(size_t count) const {
  if (FPosition > FData.size() || FData.size() - FPosition < count) RaiseTavikException("Stream read error");
}

uint8_t* TTavikMemoryStream::Reserve(size_t count) {
  if (FPosition + count > FData.size()) FData.resize(FPosition + count);
  uint8_t* at = FData.data() + FPosition;
  FPosition += count;
  return at;
}

void TTavikMemoryStream::Rewind() {
  FPosition = 0;
  FData.clear();
  if (FData.capacity() > IPC_KEEP_BUFFER_SIZE) {
    std::vector<uint8_t>().swap(FData);
    FData.reserve(IPC_KEEP_BUFFER_SIZE);
  }
}

// --- pipe streams

void TTavikIPCPipe::Reset(int fd) {
  Close();
  FD = fd;
}

void TTavikIPCPipe::Close() {
  if (FD >= 0) ::close(FD);
  FD = -1;
}

void TTavikIPCInputStream::Read(void* data, size_t count) {
  auto* at = static_cast<uint8_t*>(data);
  while (count > 0) {
    if (FWakeFD >= 0) {
      pollfd fds[2] = {{FD, POLLIN, 0}, {FWakeFD, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        RaiseSystemError(errno);
      }
      if (fds[1].revents != 0) throw EIPCStopped{};
    }
    ssize_t n = ::read(FD, at, count);
    if (n > 0) {
      at += n;
      count -= static_cast<size_t>(n);
    } else if (n == 0) {
      throw EIPCClosed();
    } else if (errno != EINTR) {
      RaiseSystemError(errno);
    }
  }
}

void TTavikIPCInputStream::ReadInto(TTavikMemoryStream& stream, size_t count) {
  Read(stream.Reserve(count), count);
}

void TTavikIPCOutputStream::Write(const void* data, size_t count) {
  auto* at = static_cast<const uint8_t*>(data);
  while (count > 0) {
    iovec part{const_cast<uint8_t*>(at), count};
    ssize_t n = WriteWithoutSigPipe(FD, &part, 1);
    if (n >= 0) {
      at += n;
      count -= static_cast<size_t>(n);
    } else if (errno == EPIPE) {
      throw EIPCClosed();
    } else if (errno != EINTR) {
      RaiseSystemError(errno);
    }
  }
}

void TTavikIPCOutputStream::WriteFrame(const TTavikIPCHeader& header, const void* payload) {
  uint8_t bytes[TTavikIPCHeader::BYTES];
  header.Encode(bytes);
  const size_t size = header.Size > 0 ? static_cast<size_t>(header.Size) : 0;
  iovec parts[2] = {{bytes, sizeof bytes}, {const_cast<void*>(payload), size}};
  ssize_t n;
  do {
    n = WriteWithoutSigPipe(FD, parts, size > 0 ? 2 : 1);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (errno == EPIPE) throw EIPCClosed();
    RaiseSystemError(errno);
  }
  // A short write leaves the rest for the plain loop.
  size_t done = static_cast<size_t>(n);
  if (done < sizeof bytes) {
    Write(bytes + done, sizeof bytes - done);
    done = sizeof bytes;
  }
  const size_t payloadDone = done - sizeof bytes;
  if (payloadDone < size) Write(static_cast<const uint8_t*>(payload) + payloadDone, size - payloadDone);
}

// --- server

TTavikIPCServer::TTavikIPCServer() {
  int request[2], reply[2], wake[2];
  if (::pipe2(request, O_CLOEXEC) != 0) RaiseTavikException("Unable to create input pipe");
  FRequestRead.Reset(request[0]);
  FRequestWrite.Reset(request[1]);
  if (::pipe2(reply, O_CLOEXEC) != 0) RaiseTavikException("Unable to create output pipe");
  FReplyRead.Reset(reply[0]);
  FReplyWrite.Reset(reply[1]);
  // Wakes the reader for Stop without writing into the request stream, which
  // a live script may be in the middle of.
  if (::pipe2(wake, O_CLOEXEC) != 0) RaiseTavikException("Unable to create input pipe");
  FWakeRead.Reset(wake[0]);
  FWakeWrite.Reset(wake[1]);
  FRequestRead.SetWakeDescriptor(FWakeRead.Handle());

  FClientID = EncodeChannelID(FRequestWrite.Handle(), FReplyRead.Handle());
  FReader = RunInThread([this] { ReaderLoop(); }, false);
}

TTavikIPCServer::~TTavikIPCServer() { Stop(); }

void TTavikIPCServer::ReleaseClientDescriptors() {
  FRequestWrite.Close();
  FReplyRead.Close();
}

void TTavikIPCServer::InheritDescriptor(int fd) {
  int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0) ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
}

void TTavikIPCServer::Stop() {
  if (FReader == nullptr) return;
  FStopping = true;
  const uint8_t wake = 0;
  (void)!::write(FWakeWrite.Handle(), &wake, 1);
  // A handler may be waiting for the main thread; serving its queue here
  // lets that handler finish instead of waiting on each other for ever.
  while (!FReader->Finished()) {
    if (IsMainThread()) DrainMainThreadQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  delete FReader;
  FReader = nullptr;
}

void TTavikIPCServer::ReaderLoop() {
  TTavikMemoryStream request, reply;
  try {
    while (!FStopping) ServeOne(request, reply);
  } catch (const EIPCStopped&) {
  } catch (const EIPCClosed&) {
    // The script closed its end or died: the channel's normal end.
  } catch (const std::exception& e) {
    OutputLine("TTavikIPCServer.Execute " + std::string(e.what()));
  }
  // Nothing is read or answered any more. Closing both pipes makes a script
  // that waits for a reply, or writes a request larger than the pipe holds,
  // fail at once instead of hanging. The request pipe goes first: once the
  // script sees its replies end, its requests fail too.
  FRequestRead.Close();
  FReplyWrite.Close();
}

void TTavikIPCServer::ServeOne(TTavikMemoryStream& request, TTavikMemoryStream& reply) {
  uint8_t bytes[TTavikIPCHeader::BYTES];
  FRequestRead.Read(bytes, sizeof bytes);
  if (FStopping) return;
  TTavikIPCHeader header = TTavikIPCHeader::Decode(bytes);
  request.Rewind();
  reply.Rewind();
  CheckPayloadSize(header.Size);
  if (header.Size > 0) FRequestRead.ReadInto(request, static_cast<size_t>(header.Size));
  request.SetPosition(0);

  OnMessage(header.MessageID, request, reply);

  CheckPayloadSize(static_cast<int64_t>(reply.Position()));
  FReplyWrite.WriteFrame({static_cast<int32_t>(reply.Position()), header.MessageID}, reply.Data());
}

// --- client

std::array<int, 2> TTavikIPCClient::OpenChannel(const std::string& clientID) {
  std::array<int, 2> fds = DecodeChannelID(clientID);
  for (int fd : fds) {
    int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) RaiseTavikException("Invalid channel descriptor %d", fd);
    // The channel is this process's alone: processes a script starts do not
    // inherit it.
    ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
  return fds;
}

TTavikIPCClient::TTavikIPCClient(std::array<int, 2> descriptors) : Input(descriptors[1]), Output(descriptors[0]) {}

void TTavikIPCClient::BeginInvoke(int32_t messageID) {
  Lock.Enter();
  MessageID = messageID;
  Params.Rewind();
  Result.Rewind();
}

void TTavikIPCClient::Invoke() {
  Lock.Enter();
  try {
    Transport([this] {
      SendParams();
      ReceiveReply();
    });
  } catch (...) {
    Lock.Leave();
    throw;
  }
  Lock.Leave();
}

void TTavikIPCClient::BeginStreamed() {
  Transport([this] { Output.WriteFrame({0, MessageID}, nullptr); });
}

void TTavikIPCClient::ReadReply() {
  Transport([this] { ReceiveReply(); });
}

void TTavikIPCClient::EndInvoke() { Lock.Leave(); }

void TTavikIPCClient::SendParams() {
  int64_t size = static_cast<int64_t>(Params.Position());
  CheckPayloadSize(size);
  Output.WriteFrame({static_cast<int32_t>(size), MessageID}, Params.Data());
}

void TTavikIPCClient::ReceiveReply() {
  uint8_t bytes[TTavikIPCHeader::BYTES];
  Input.Read(bytes, sizeof bytes);
  TTavikIPCHeader header = TTavikIPCHeader::Decode(bytes);
  CheckPayloadSize(header.Size);
  if (header.Size > 0) {
    Input.ReadInto(Result, static_cast<size_t>(header.Size));
    Result.SetPosition(0);
  }
}
