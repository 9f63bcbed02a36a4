// Byte streams with 64-bit positions: the plain base stream, streams over a
// file descriptor or a named file, and memory and string streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/widgets/gui_object.h"

namespace gui {

enum class ESeekOrigin : int32_t { Beginning, Current, Ending };

class TStream : public TObject {
  GUI_CLASS(TStream, TObject)
public:
  // The base stream holds no bytes: reading and writing raise.
  virtual int64_t Read(void* buffer, int64_t count);
  virtual int64_t Write(const void* buffer, int64_t count);
  virtual int64_t Seek(int64_t offset, ESeekOrigin origin);
  virtual void SetSize(int64_t size);

  int64_t Position() { return Seek(0, ESeekOrigin::Current); }
  void SetPosition(int64_t position) { Seek(position, ESeekOrigin::Beginning); }
  int64_t Size();

  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Count 0 copies the whole source from its start.
  int64_t CopyFrom(TStream& source, int64_t count);
  uint8_t ReadByte();
  uint32_t ReadDWord();
  void WriteByte(uint8_t b);
  void WriteWord(uint16_t w);
  void WriteDWord(uint32_t d);
  // A 32-bit length, then the bytes.
  std::string ReadAnsiString();
  void WriteAnsiString(const std::string& s);
};

class THandleStream : public TStream {
  GUI_CLASS(THandleStream, TStream)
public:
  explicit THandleStream(int handle) : FHandle(handle) {}
  int Handle() const { return FHandle; }
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, ESeekOrigin origin) override;
  void SetSize(int64_t size) override;

protected:
  int FHandle;
};

class TFileStream : public THandleStream {
  GUI_CLASS(TFileStream, THandleStream)
public:
  // The open mode's low nibble; fmCreate makes or truncates the file.
  static constexpr uint16_t fmOpenRead = 0, fmOpenWrite = 1, fmOpenReadWrite = 2, fmCreate = 0xFF00;
  TFileStream(const std::string& fileName, uint16_t mode);
  ~TFileStream() override;
  const std::string& FileName() const { return FFileName; }

private:
  std::string FFileName;
};

class TCustomMemoryStream : public TStream {
  GUI_CLASS(TCustomMemoryStream, TStream)
public:
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, ESeekOrigin origin) override;
  void SetSize(int64_t size) override;
  void* Memory() { return FData.empty() ? nullptr : FData.data(); }
  void SaveToStream(TStream& stream);
  void SaveToFile(const std::string& fileName);

protected:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

class TMemoryStream : public TCustomMemoryStream {
  GUI_CLASS(TMemoryStream, TCustomMemoryStream)
public:
  void Clear();
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);
};

class TStringStream : public TCustomMemoryStream {
  GUI_CLASS(TStringStream, TCustomMemoryStream)
public:
  explicit TStringStream(const std::string& s);
  std::string DataString() const { return std::string(FData.begin(), FData.end()); }
  std::string ReadString(int32_t count);
  void WriteString(const std::string& s) { WriteBuffer(s.data(), static_cast<int64_t>(s.size())); }
};

}  // namespace gui
