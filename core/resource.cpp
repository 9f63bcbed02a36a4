#include "core/resource.h"

#include <cmath>
#include <cstring>

#include "core/digest.h"
#include "core/fs.h"
#include "core/rle.h"
#include "core/synlz.h"

namespace {

constexpr int kHeaderSize = 20;
constexpr int kRecordSize = 33;
enum : uint8_t { MODE_STORED = 0, MODE_SYNLZ = 1, MODE_RLE_SYNLZ = 2 };
// Offsets in an entry record.
enum { R_MODE = 4, R_SIZE = 5, R_STORED = 9, R_HASH = 13, R_OFFSET = 17, R_NAMELEN = 29 };

void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void Append(TByteArray& to, const void* data, size_t n) {
  const auto* b = static_cast<const uint8_t*>(data);
  to.insert(to.end(), b, b + n);
}

[[noreturn]] void InvalidFile(const char* why) { RaiseTavikException("Invalid resource file (%s)", why); }

}  // namespace

void TTavikResourceWriter::Add(const std::string& Name, const void* Data, int32_t DataSize) {
  const int32_t size = std::max(DataSize, 0);
  const auto* data = static_cast<const uint8_t*>(Data);
  ++FCount;
  // Run-length first when it takes off an eighth; else SynLZ when it saves
  // 5%; else the bytes as they are.
  const int32_t limit = size - size / 8;
  TByteArray rle(std::max(limit, 1));
  const int32_t rleSize = RLEEncode(data, rle.data(), size, limit);
  uint8_t mode;
  TByteArray packed;
  const uint8_t* stored;
  uint32_t storedSize;
  if (rleSize >= 0) {
    mode = MODE_RLE_SYNLZ;
    packed = SynLZCompressBytes(rle.data(), rleSize);
  } else {
    packed = SynLZCompressBytes(data, size);
    mode = static_cast<double>(packed.size()) < std::nearbyint(size * 0.95) ? MODE_SYNLZ : MODE_STORED;
  }
  if (mode == MODE_STORED) {
    stored = data;
    storedSize = size;
  } else {
    stored = packed.data();
    storedSize = static_cast<uint32_t>(packed.size());
  }
  uint8_t record[kRecordSize] = {'T', 'R', 'E', 'N'};
  record[R_MODE] = mode;
  Put32(record + R_SIZE, size);
  Put32(record + R_STORED, storedSize);
  Put32(record + R_HASH, size > 0 ? CRC32(data, size) : 0);
  Put32(record + R_OFFSET, static_cast<uint32_t>(FData.size()));
  Put32(record + R_NAMELEN, static_cast<uint32_t>(Name.size()));
  Append(FTable, record, kRecordSize);
  Append(FTable, Name.data(), Name.size());
  Append(FData, stored, storedSize);
}

void TTavikResourceWriter::AddString(const std::string& Name, const std::string& Str) {
  Add(Name, Str.data(), static_cast<int32_t>(Str.size()));
}

void TTavikResourceWriter::AddPixels(const std::string& Name, int32_t Width, int32_t Height, const void* Pixels) {
  TByteArray buffer(8);
  Put32(buffer.data(), Width);
  Put32(buffer.data() + 4, Height);
  Append(buffer, Pixels, static_cast<size_t>(Width) * Height * 4);
  Add(Name, buffer.data(), static_cast<int32_t>(buffer.size()));
}

TStringArray TTavikResourceWriter::ListFiles(const std::string& Directory, const std::string& Mask, bool Recursive) {
  return TTavikDir::DirSearch(Directory, Mask, Recursive);
}

std::string TTavikResourceWriter::FileNameOf(const std::string& file) { return TTavikPath::PathExtractName(file); }

void TTavikResourceWriter::AddFiles(const std::string& Directory, const std::string& Mask, bool Recursive) {
  for (const std::string& file : ListFiles(Directory, Mask, Recursive)) {
    const TByteArray bytes = TTavikFile::FileReadBytes(file);
    Add(FileNameOf(file), bytes.data(), static_cast<int32_t>(bytes.size()));
  }
}

void TTavikResourceWriter::Save(const std::string& FileName) {
  std::ofstream file(CheckedPath(FileName), std::ios::binary | std::ios::trunc);
  if (!file) RaiseTavikException("TTavikResourceWriter.Save: Unable to create file \"%s\"", FileName);
  const TByteArray table = SynLZCompressBytes(FTable.data(), static_cast<int32_t>(FTable.size()));
  uint8_t header[kHeaderSize] = {'T', 'R', 'E', 'S'};
  Put32(header + 4, 1);
  Put32(header + 8, FCount);
  Put32(header + 12, static_cast<uint32_t>(table.size()));
  Put32(header + 16, static_cast<uint32_t>(kHeaderSize + table.size()));
  file.write(reinterpret_cast<const char*>(header), kHeaderSize);
  file.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
  file.write(reinterpret_cast<const char*>(FData.data()), static_cast<std::streamsize>(FData.size()));
  if (!file.flush()) RaiseTavikException("TTavikResourceWriter.Save: Unable to write file \"%s\"", FileName);
}

TTavikResourceReader::TTavikResourceReader(const std::string& FileName)
    : FFile(FileName, std::ios::binary | std::ios::ate) {
  if (!FFile) RaiseTavikException("Unable to open file \"%s\"", FileName);
  FFileSize = FFile.tellg();
  FFile.seekg(0);
  uint8_t header[kHeaderSize];
  if (!FFile.read(reinterpret_cast<char*>(header), kHeaderSize) || std::memcmp(header, "TRES", 4) != 0)
    InvalidFile("invalid signature");
  const int32_t count = static_cast<int32_t>(Get32(header + 8));
  const int32_t tableSize = static_cast<int32_t>(Get32(header + 12));
  FDataOffset = static_cast<int32_t>(Get32(header + 16));
  if (count < 0 || tableSize < 0) InvalidFile("entry table too short");
  TByteArray packed(tableSize);
  FFile.read(reinterpret_cast<char*>(packed.data()), tableSize);
  const TByteArray table = FFile.gcount() == tableSize ? SynLZDecompressBytes(packed.data(), tableSize) : TByteArray{};
  FFile.clear();
  if (int64_t{count} * kRecordSize > static_cast<int64_t>(table.size())) InvalidFile("entry table too short");

  FEntries.resize(count);
  size_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    TEntry& entry = FEntries[i];
    if (table.size() - at < kRecordSize) InvalidFile("entry table too short");
    std::memcpy(entry.Record, table.data() + at, kRecordSize);
    at += kRecordSize;
    if (std::memcmp(entry.Record, "TREN", 4) != 0) RaiseTavikException("Invalid entry signature for index: %d", i);
    const uint32_t nameLength = Get32(entry.Record + R_NAMELEN);
    if (table.size() - at < nameLength) InvalidFile("entry table too short");
    entry.Name.assign(reinterpret_cast<const char*>(table.data() + at), nameLength);
    at += nameLength;
  }
  for (int32_t i = 0; i < count; ++i) FIndex.AddOrSet(FEntries[i].Name, i);
}

const TTavikResourceReader::TEntry& TTavikResourceReader::Entry(int32_t Index) const {
  if (Index < 0 || Index >= Count()) RaiseTavikException("Entry %d out of range %d..%d", Index, 0, Count() - 1);
  return FEntries[Index];
}

uint32_t TTavikResourceReader::RecordField(int32_t Index, int offset) const { return Get32(Entry(Index).Record + offset); }

TStringArray TTavikResourceReader::Names() const {
  TStringArray names;
  names.reserve(FEntries.size());
  for (const TEntry& e : FEntries) names.push_back(e.Name);
  return names;
}

std::string TTavikResourceReader::Name(int32_t Index) const { return Entry(Index).Name; }
uint32_t TTavikResourceReader::Hash(int32_t Index) const { return RecordField(Index, R_HASH); }
uint8_t TTavikResourceReader::CompressAlgo(int32_t Index) const { return Entry(Index).Record[R_MODE]; }
uint32_t TTavikResourceReader::CompressedSize(int32_t Index) const { return RecordField(Index, R_STORED); }
uint32_t TTavikResourceReader::UncompressedSize(int32_t Index) const { return RecordField(Index, R_SIZE); }

int32_t TTavikResourceReader::Find(const std::string& Name) const { return FIndex.GetDef(Name, -1); }

const TByteArray* TTavikResourceReader::Loaded(int32_t Index) {
  if (Index < 0 || Index >= Count()) return nullptr;
  TEntry& entry = FEntries[Index];
  if (!entry.Data.empty()) return &entry.Data;
  const uint8_t mode = entry.Record[R_MODE];
  if (mode > MODE_RLE_SYNLZ) RaiseTavikException("Invalid compression mode: %d. Corrupt resource?", mode);
  const int64_t start = FDataOffset + Get32(entry.Record + R_OFFSET);
  const uint32_t storedSize = Get32(entry.Record + R_STORED);
  if (start < 0 || start + storedSize > FFileSize)
    RaiseTavikException("Entry %d lies beyond the end of the resource file", Index);
  TByteArray stored(storedSize);
  FFile.seekg(start);
  if (!FFile.read(reinterpret_cast<char*>(stored.data()), storedSize)) {
    FFile.clear();
    RaiseTavikException("Entry %d lies beyond the end of the resource file", Index);
  }
  switch (mode) {
    case MODE_STORED: entry.Data = std::move(stored); break;
    case MODE_SYNLZ: entry.Data = SynLZDecompressBytes(stored.data(), storedSize); break;
    case MODE_RLE_SYNLZ:
      entry.Data = RLEDecodeBytes(SynLZDecompressBytes(stored.data(), storedSize), Get32(entry.Record + R_SIZE));
      break;
  }
  return &entry.Data;
}

TByteArray TTavikResourceReader::Load(int32_t Index) {
  const TByteArray* data = Loaded(Index);
  return data ? *data : TByteArray{};
}

std::string TTavikResourceReader::LoadString(int32_t Index) {
  const TByteArray* data = Loaded(Index);
  return data ? std::string(data->begin(), data->end()) : std::string();
}

bool TTavikResourceReader::Save(int32_t Index, const std::string& FileName) {
  const TByteArray* data = Loaded(Index);
  if (!data) return false;
  std::ofstream file(CheckedPath(FileName), std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
  return static_cast<bool>(file.flush());
}

void TTavikResourceReader::Unload() {
  for (TEntry& e : FEntries) TByteArray().swap(e.Data);
}

const TByteArray* TTavikResourceReader::LoadPixels(int32_t Index, int32_t& Width, int32_t& Height) {
  const TByteArray* data = Loaded(Index);
  if (!data || data->size() < 8) return nullptr;
  Width = static_cast<int32_t>(Get32(data->data()));
  Height = static_cast<int32_t>(Get32(data->data() + 4));
  // Width and height come from the data itself: any eight bytes (a text entry)
  // can claim a size whose byte count would overflow, so compare in pixels.
  if (Width < 0 || Height < 0 || static_cast<int64_t>(data->size() - 8) / 4 < int64_t{Width} * Height) return nullptr;
  return data;
}
