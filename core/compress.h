// Compression of memory blocks, byte arrays and strings with one of four
// algorithms. ZLIB and GZ are the published zlib (RFC 1950) and gzip (RFC
// 1952) formats; SYNLZ is a SynLZ stream; RLE is a 4-byte length header (0:
// the input follows unchanged) and a run-length payload.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base.h"
#include "core/encoding.h"

enum class ECompressAlgo : uint8_t { ZLIB, SYNLZ, GZ, RLE };

// A write-only stream into a malloc'd block the caller owns: it reallocates
// the block as it grows and never frees it.
class TOutStream {
public:
  enum class EOrigin { BEGINNING, CURRENT, END };

  // Capacity starts as the usable size of memory (0 for null).
  explicit TOutStream(void* memory);
  int64_t Write(const void* buffer, int64_t count);
  int64_t Seek(int64_t offset, EOrigin origin);

  void* Memory;
  int64_t Capacity;
  int64_t Position = 0;
  int64_t Size = 0;
};

// Compress or decompress inSize bytes at inData into outData: null or a
// malloc'd block of the caller's, grown or replaced as needed; the caller
// frees it. With truncate the block is cut to outSize bytes (0 frees it and
// leaves null). An unknown algorithm writes nothing. A negative inSize
// raises "Invalid size: %d bytes"; damaged input raises "Corrupt compressed
// data" after freeing the block (outData is then null).
void CompressData(ECompressAlgo algo, const void* inData, int64_t inSize, void*& outData, int64_t& outSize,
                  bool truncate = true);
void DecompressData(ECompressAlgo algo, const void* inData, int64_t inSize, void*& outData, int64_t& outSize,
                    bool truncate = true);

TByteArray CompressBytes(ECompressAlgo algo, const TByteArray& bytes);
TByteArray DecompressBytes(ECompressAlgo algo, const TByteArray& bytes);

// The compressed bytes of str in the given text encoding, and back.
std::string CompressString(ECompressAlgo algo, EBaseEncoding encoding, std::string_view str);
std::string DecompressString(ECompressAlgo algo, EBaseEncoding encoding, std::string_view str);
