// Resource packs: one file of many named blobs, each compressed on its own,
// behind a compressed table of entries.
//
// File: a 20-byte header ("TRES", version 1, entry count, size T of the
// SynLZ-compressed entry table, data offset 20 + T), the table, then every
// entry's stored bytes in the order of adding. A table entry is a 33-byte
// record ("TREN", mode, uncompressed size, stored size, CRC-32, offset from
// the data offset, 8 reserved bytes, name length) followed by the name.
// Modes: 0 stored, 1 SynLZ, 2 run-length then SynLZ.
//
// An image entry is Int32 width, Int32 height and the B, G, R, A pixels row
// by row. The image methods are templates over the image class so that this
// library stays below the image library.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/baseclass.h"
#include "core/containers.h"

class TTavikResourceWriter : public TTavikBaseClass {
public:
  void Add(const std::string& Name, const void* Data, int32_t DataSize);
  void AddString(const std::string& Name, const std::string& Str);
  // Files matching Mask (";"-separated wildcards), each under its file name.
  void AddFiles(const std::string& Directory, const std::string& Mask, bool Recursive = false);
  void Save(const std::string& FileName);

  template <class TImage>
  void AddImage(const std::string& Name, const TImage& Image) {
    AddPixels(Name, Image.Width(), Image.Height(), Image.Data());
  }
  template <class TImage>
  void AddImages(const std::string& Directory, const std::string& Mask, bool Recursive = false) {
    TImage image;
    for (const std::string& file : ListFiles(Directory, Mask, Recursive)) {
      image.FromFile(file);
      AddImage(FileNameOf(file), image);
    }
  }

private:
  void AddPixels(const std::string& Name, int32_t Width, int32_t Height, const void* Pixels);
  static TStringArray ListFiles(const std::string& Directory, const std::string& Mask, bool Recursive);
  static std::string FileNameOf(const std::string& file);

  int32_t FCount = 0;
  TByteArray FTable;
  TByteArray FData;
};

class TTavikResourceReader : public TTavikBaseClass {
public:
  // Raises "Invalid resource file (invalid signature)", "Invalid entry
  // signature for index: %d", and for a table too short for its entries
  // "Invalid resource file (entry table too short)".
  explicit TTavikResourceReader(const std::string& FileName);

  int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }
  TStringArray Names() const;
  // Raise "Entry %d out of range %d..%d" for a bad index.
  std::string Name(int32_t Index) const;
  uint32_t Hash(int32_t Index) const;
  uint8_t CompressAlgo(int32_t Index) const;
  uint32_t CompressedSize(int32_t Index) const;
  uint32_t UncompressedSize(int32_t Index) const;

  // -1 for a missing name. With several entries of one name the last wins.
  int32_t Find(const std::string& Name) const;
  // Empty for a bad index or a missing name. A damaged entry raises: an
  // unknown mode "Invalid compresion mode: %d. Corrupt resource?", stored
  // bytes past the end of the file "Entry %d lies beyond the end of the
  // resource file".
  TByteArray Load(int32_t Index);
  TByteArray Load(const std::string& Name) { return Load(Find(Name)); }
  std::string LoadString(int32_t Index);
  std::string LoadString(const std::string& Name) { return LoadString(Find(Name)); }
  bool Save(int32_t Index, const std::string& FileName);
  bool Save(const std::string& Name, const std::string& FileName) { return Save(Find(Name), FileName); }
  // Drops every cached entry; later loads read the file again.
  void Unload();

  // A new image owned by the caller, or null when the load fails or the data
  // is too short for the size it gives.
  template <class TImage>
  std::unique_ptr<TImage> LoadImage(int32_t Index) {
    int32_t width, height;
    const TByteArray* data = LoadPixels(Index, width, height);
    if (!data) return nullptr;
    using TPixel = std::remove_cvref_t<decltype(*std::declval<TImage>().Data())>;
    return TImage::CreateFromData(width, height, reinterpret_cast<const TPixel*>(data->data() + 8), width);
  }
  template <class TImage>
  std::unique_ptr<TImage> LoadImage(const std::string& Name) {
    return LoadImage<TImage>(Find(Name));
  }

private:
  struct TEntry {
    uint8_t Record[33];
    std::string Name;
    TByteArray Data;
  };
  const TEntry& Entry(int32_t Index) const;
  uint32_t RecordField(int32_t Index, int offset) const;
  // The cached data of a loaded entry, or null when the load fails.
  const TByteArray* Loaded(int32_t Index);
  const TByteArray* LoadPixels(int32_t Index, int32_t& Width, int32_t& Height);

  std::ifstream FFile;
  int64_t FFileSize = 0;
  int64_t FDataOffset = 0;
  std::vector<TEntry> FEntries;
  TDictionary<std::string, int32_t> FIndex;
};
