/*
 * Moves bytes between callers and a file descriptor, a named file or a memory buffer. The concrete
 * streams supply Read, Write, Seek and SetSize, and the helpers of the base stream, such as
 * CopyFrom and the string and integer transfers, are built on those. Read and Write may report a
 * short count, while ReadBuffer and WriteBuffer turn one into an exception. Reading and writing
 * share a single position, so the order of calls decides which bytes are touched.
 */
#include "ide/widgets/gui_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/base.h"

namespace gui {

int64_t TStream::Read(void*, int64_t) { RaiseTavikException("%s.Read not implemented", ClassName()); }
int64_t TStream::Write(const void*, int64_t) { RaiseTavikException("%s.Write not implemented", ClassName()); }
int64_t TStream::Seek(int64_t, ESeekOrigin) { RaiseTavikException("%s.Seek not implemented", ClassName()); }
void TStream::SetSize(int64_t) { RaiseTavikException("%s.SetSize not implemented", ClassName()); }

// Measured by seeking to the end and back to the saved position, so it needs a stream that can
// seek.
int64_t TStream::Size() {
  const int64_t here = Position();
  const int64_t size = Seek(0, ESeekOrigin::Ending);
  Seek(here, ESeekOrigin::Beginning);
  return size;
}

// A count of zero or less returns without calling Read, so an empty transfer also works on the
// base stream, whose Read raises.
void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count > 0 && Read(buffer, count) != count) RaiseTavikException("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) RaiseTavikException("Stream write error");
}

// Only count 0 rewinds the source; any other count copies from where the source stands. Chunks
// hold at most 65536 bytes, so 150000 bytes go as 65536, 65536 and 18928.
int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(count, 1 << 16)));
  int64_t done = 0;
  while (done < count) {
    const int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(chunk.size()));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    done += n;
  }
  return done;
}

uint8_t TStream::ReadByte() {
  uint8_t b;
  ReadBuffer(&b, 1);
  return b;
}

// The four bytes are taken in the machine's own byte order, as WriteDWord leaves them.
uint32_t TStream::ReadDWord() {
  uint32_t d;
  ReadBuffer(&d, 4);
  return d;
}

void TStream::WriteByte(uint8_t b) { WriteBuffer(&b, 1); }
void TStream::WriteWord(uint16_t w) { WriteBuffer(&w, 2); }
void TStream::WriteDWord(uint32_t d) { WriteBuffer(&d, 4); }

std::string TStream::ReadAnsiString() {
  // The length is read as signed, so 0xFFFFFFFF becomes -1 and yields an empty string.
  const int32_t length = static_cast<int32_t>(ReadDWord());
  std::string s(static_cast<size_t>(std::max(0, length)), '\0');
  ReadBuffer(s.data(), static_cast<int64_t>(s.size()));
  return s;
}

void TStream::WriteAnsiString(const std::string& s) {
  WriteDWord(static_cast<uint32_t>(s.size()));
  WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

// --- Handle and file streams

int64_t THandleStream::Read(void* buffer, int64_t count) {
  const ssize_t n = ::read(FHandle, buffer, static_cast<size_t>(std::max<int64_t>(0, count)));
  // A failed read looks like the end of the file here; ReadBuffer raises for both.
  return n < 0 ? 0 : n;
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
  const ssize_t n = ::write(FHandle, buffer, static_cast<size_t>(std::max<int64_t>(0, count)));
  return n < 0 ? 0 : n;
}

int64_t THandleStream::Seek(int64_t offset, ESeekOrigin origin) {
  // Indexed by ESeekOrigin, so the entries must stay in the order of that enum.
  static constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  const off_t at = ::lseek(FHandle, offset, whence[static_cast<int>(origin)]);
  // A descriptor that cannot seek, such as a pipe, gives -1, which Position then returns too.
  return at < 0 ? -1 : at;
}

void THandleStream::SetSize(int64_t size) {
  if (::ftruncate(FHandle, size) != 0) RaiseTavikException("Stream size error: %s", std::strerror(errno));
}

// The base starts with -1 because the descriptor exists only once open succeeds. When the
// constructor raises, the destructor does not run, and there is no descriptor to close.
TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : THandleStream(-1), FFileName(fileName) {
  // With fmCreate the low access bits are ignored: the file is opened for reading and writing, and
  // existing content is dropped.
  if ((mode & fmCreate) == fmCreate) {
    FHandle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (FHandle < 0) RaiseTavikException("Unable to create file \"%s\": %s", fileName, std::strerror(errno));
    return;
  }
  static constexpr int access[] = {O_RDONLY, O_WRONLY, O_RDWR};
  // The two lowest bits choose the access; the value 3 is taken as 2, which keeps the index inside
  // the table.
  FHandle = ::open(fileName.c_str(), access[std::min(mode & 3, 2)] | O_CLOEXEC);
  if (FHandle < 0) RaiseTavikException("Unable to open file \"%s\": %s", fileName, std::strerror(errno));
}

// Closing happens at this level because this class opened the descriptor; a plain THandleStream
// leaves its own open.
TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

// --- Memory streams

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
  // With 10 bytes stored and the position at 8, asking for 5 gives 2. Past the end the remainder
  // is negative and is clamped to 0.
  const int64_t n = std::clamp<int64_t>(static_cast<int64_t>(FData.size()) - FPosition, 0, std::max<int64_t>(0, count));
  if (n > 0) std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TCustomMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0 || FPosition < 0) return 0;
  // Writing past the end fills the gap with zeros: size 4, position 6 and count 2 give 8 bytes,
  // with bytes 4 and 5 zero.
  if (FPosition + count > static_cast<int64_t>(FData.size())) FData.resize(static_cast<size_t>(FPosition + count));
  std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition += count;
  return count;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, ESeekOrigin origin) {
  const int64_t base[] = {0, FPosition, static_cast<int64_t>(FData.size())};
  // The position is not held to the data, so it may lie past the end until Write or SetSize
  // settles it.
  FPosition = base[static_cast<int>(origin)] + offset;
  return FPosition;
}

void TCustomMemoryStream::SetSize(int64_t size) {
  FData.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
  FPosition = std::min(FPosition, static_cast<int64_t>(FData.size()));
}

void TCustomMemoryStream::SaveToStream(TStream& stream) {
  // Saves all the data wherever the position is, and leaves the position alone.
  stream.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, TFileStream::fmCreate);
  SaveToStream(file);
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  // Sizing first gives ReadBuffer its target. The old content is overwritten whole, and a source
  // that delivers less than its size raises.
  SetSize(stream.Size());
  stream.ReadBuffer(FData.data(), static_cast<int64_t>(FData.size()));
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, TFileStream::fmOpenRead);
  LoadFromStream(file);
}

// The position stays 0, so writing overwrites the initial text instead of appending to it.
TStringStream::TStringStream(const std::string& s) : TCustomMemoryStream() { FData.assign(s.begin(), s.end()); }

std::string TStringStream::ReadString(int32_t count) {
  std::string s(static_cast<size_t>(std::max(0, count)), '\0');
  // Cuts the string to the bytes that were really left.
  s.resize(static_cast<size_t>(Read(s.data(), static_cast<int64_t>(s.size()))));
  return s;
}

}  // namespace gui
