/*
 * Compresses and decompresses memory with zlib, gzip, SynLZ or RLE into a malloc block that the
 * caller passes in and gets back, possibly moved. zlib and gzip run through a growing TOutStream,
 * while SynLZ and RLE reserve their space first and write straight into the block. The byte and
 * string helpers wrap this in a temporary block of their own. After a failure CompressData leaves
 * the block to the caller, whereas DecompressData frees it and sets it to nullptr.
 */
#include "core/compress.h"

#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "core/rle.h"
#include "core/synlz.h"

namespace {

[[noreturn]] void Corrupt() { RaiseTavikException("Corrupt compressed data"); }

// A null result counts as failure only for a positive size, because realloc may return null for
// size 0. When this throws, the old block is still allocated and the caller's pointer still names
// it.
void* Reallocate(void* block, int64_t size) {
  void* result = std::realloc(block, static_cast<size_t>(size));
  if (!result && size > 0) throw std::bad_alloc();
  return result;
}

// Makes sure the block holds need bytes before a branch writes directly; its
// earlier contents do not matter.
void Reserve(void*& block, int64_t need) {
  // Asking for at least one byte gives a real block even when need is 0.
  if (!block || static_cast<int64_t>(malloc_usable_size(block)) < need) block = Reallocate(block, std::max<int64_t>(need, 1));
}

// A negative size is no block at all; zlib would wait for it for ever.
void CheckSize(int64_t n) {
  if (n < 0) RaiseTavikException("Invalid size: %d bytes", n);
}

void Decompress(ECompressAlgo algo, const uint8_t* in, int64_t inSize, void*& outData, int64_t& outSize);

// SynLZ and RLE take 32-bit lengths, so 2147483647 bytes pass and one more raises before the casts
// could cut the number.
void CheckLength(int64_t n) {
  if (n > std::numeric_limits<int32_t>::max()) RaiseTavikException("Data too large to compress: %d bytes", n);
}

constexpr int kGzipWindowBits = 15 + 16;  // deflate's window, gzip wrapper
constexpr int64_t kChunk = 4096;

// Gives zlib the next piece of input once it has used the last (it takes at
// most 4 GiB per call) and a fresh output buffer.
void Feed(z_stream& z, const uint8_t*& in, int64_t& inSize, uint8_t* buffer, uInt size) {
  // in and inSize are references that describe what zlib has not yet been given. With pieces of at
  // most 1 << 30 bytes, 3 GiB goes in as three pieces, and the cast to uInt cannot overflow.
  if (z.avail_in == 0 && inSize > 0) {
    z.next_in = const_cast<uint8_t*>(in);
    z.avail_in = static_cast<uInt>(std::min<int64_t>(inSize, 1 << 30));
    in += z.avail_in;
    inSize -= z.avail_in;
  }
  z.next_out = buffer;
  z.avail_out = size;
}

void Deflate(bool gzip, const uint8_t* in, int64_t inSize, TOutStream& out) {
  z_stream z{};
  const int init = gzip ? deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY)
                        : deflateInit(&z, Z_DEFAULT_COMPRESSION);
  if (init != Z_OK) throw std::bad_alloc();
  uint8_t buffer[64 * 1024];
  int rc;
  do {
    Feed(z, in, inSize, buffer, sizeof buffer);
    // inSize reaches 0 once Feed has handed over the last piece, and it stays 0, so Z_FINISH is
    // repeated until the stream ends, as zlib requires. Empty input finishes on the first call and
    // still gives a valid stream.
    rc = deflate(&z, inSize == 0 ? Z_FINISH : Z_NO_FLUSH);
    out.Write(buffer, sizeof buffer - z.avail_out);
  } while (rc != Z_STREAM_END);
  deflateEnd(&z);
}

// Reads the first stream to its end; a stream that is cut or damaged raises.
void Inflate(bool gzip, const uint8_t* in, int64_t inSize, TOutStream& out) {
  z_stream z{};
  if ((gzip ? inflateInit2(&z, kGzipWindowBits) : inflateInit(&z)) != Z_OK) throw std::bad_alloc();
  uint8_t buffer[kChunk];
  int rc;
  do {
    Feed(z, in, inSize, buffer, sizeof buffer);
    rc = inflate(&z, Z_NO_FLUSH);
    // The output buffer is fresh each round, so no progress with all input used means the stream
    // was cut. Without this test the loop would never end; empty input also ends here.
    const bool stuck = rc == Z_BUF_ERROR && z.avail_in == 0 && inSize == 0;
    if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR || stuck) {
      inflateEnd(&z);
      Corrupt();
    }
    out.Write(buffer, sizeof buffer - z.avail_out);
  } while (rc != Z_STREAM_END);
  inflateEnd(&z);
}

// Runs a zlib or gzip pass into a stream over the caller's block; the block
// stays the caller's, grown, whatever happens.
void ThroughStream(void (*pass)(bool, const uint8_t*, int64_t, TOutStream&), ECompressAlgo algo, const uint8_t* in,
                   int64_t inSize, void*& outData, int64_t& outSize) {
  // Writing may move the block, which leaves outData stale until out.Memory is copied back. Both
  // exits do that, or the caller would later free a dead pointer.
  TOutStream out(outData);
  try {
    pass(algo == ECompressAlgo::GZ, in, inSize, out);
  } catch (...) {
    outData = out.Memory;
    throw;
  }
  outData = out.Memory;
  outSize = out.Position;
}

// The header is the decoded length, or 0 when the bytes after it are stored unencoded.
int32_t ReadRLEHeader(const uint8_t* in, int64_t inSize) {
  if (inSize < 4) Corrupt();
  int32_t h;
  std::memcpy(&h, in, 4);
  if (h < 0) Corrupt();
  return h;
}

// Without truncate the block may be larger than outSize. An empty result becomes nullptr
// explicitly instead of depending on what realloc does with size 0.
void Finish(void*& outData, int64_t outSize, bool truncate) {
  if (!truncate) return;
  if (outSize == 0) {
    std::free(outData);
    outData = nullptr;
  } else {
    outData = Reallocate(outData, outSize);
  }
}

// The result is copied into an array, so op need not trim the block. If DecompressData fails,
// block is already nullptr and the free below does nothing; after CompressData fails, it releases
// what was left.
TByteArray ThroughBlock(void (*op)(ECompressAlgo, const void*, int64_t, void*&, int64_t&, bool), ECompressAlgo algo,
                        const void* data, int64_t size) {
  void* block = nullptr;
  int64_t n = 0;
  try {
    op(algo, data, size, block, n, false);
  } catch (...) {
    std::free(block);
    throw;
  }
  const auto* bytes = static_cast<const uint8_t*>(block);
  TByteArray result(bytes, bytes + n);
  std::free(block);
  return result;
}

}  // namespace

// Capacity is read from the allocator, so memory must be null or come from malloc or realloc.
TOutStream::TOutStream(void* memory)
    : Memory(memory), Capacity(memory ? static_cast<int64_t>(malloc_usable_size(memory)) : 0) {}

int64_t TOutStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = Position + count;
  // Overwriting earlier bytes after a seek back leaves Size as it was.
  if (end > Size) Size = end;
  // With no memory yet, a 100-byte write allocates 4096. With 4096 bytes full, another 4096 gives
  // 2 * (4096 + 4096) = 16384.
  if (end > Capacity) {
    // Grows geometrically, and always far enough for this write even after a
    // seek past the end.
    Capacity = std::max({2 * (Capacity + count), int64_t{4096}, end});
    Memory = Reallocate(Memory, Capacity);
  }
  std::memcpy(static_cast<uint8_t*>(Memory) + Position, buffer, count);
  Position = end;
  return count;
}

int64_t TOutStream::Seek(int64_t offset, EOrigin origin) {
  switch (origin) {
    case EOrigin::BEGINNING: Position = offset; break;
    case EOrigin::CURRENT: Position += offset; break;
    // The offset is added, so a place before the end needs a negative one: Size 100 and offset -10
    // give 90.
    case EOrigin::END: Position = Size + offset; break;
  }
  return Position;
}

void CompressData(ECompressAlgo algo, const void* inData, int64_t inSize, void*& outData, int64_t& outSize,
                  bool truncate) {
  // Set first, so a call that raises reports no output.
  outSize = 0;
  CheckSize(inSize);
  const auto* in = static_cast<const uint8_t*>(inData);
  switch (algo) {
    case ECompressAlgo::ZLIB:
    case ECompressAlgo::GZ: ThroughStream(Deflate, algo, in, inSize, outData, outSize); break;
    case ECompressAlgo::SYNLZ:
      CheckLength(inSize);
      // SynLZCompress is given no capacity, so the block must hold the worst case beforehand.
      Reserve(outData, SynLZCompressBound(static_cast<uint32_t>(inSize)));
      outSize = SynLZCompress(in, static_cast<int32_t>(inSize), outData);
      break;
    case ECompressAlgo::RLE: {
      CheckLength(inSize);
      Reserve(outData, inSize + 4);
      auto* out = static_cast<uint8_t*>(outData);
      const int32_t n = static_cast<int32_t>(inSize);
      // A negative result selects raw storage. Ten bytes encoded to 6 give header 10 and outSize
      // 10; stored raw they give header 0 and outSize 14, which is exactly what was reserved.
      const int32_t encoded = RLEEncode(in, out + 4, n, n);
      const int32_t header = encoded < 0 ? 0 : n;
      std::memcpy(out, &header, 4);
      if (encoded < 0) {
        std::memcpy(out + 4, in, n);
        outSize = inSize + 4;
      } else {
        outSize = encoded + 4;
      }
      break;
    }
  }
  Finish(outData, outSize, truncate);
}

void DecompressData(ECompressAlgo algo, const void* inData, int64_t inSize, void*& outData, int64_t& outSize,
                    bool truncate) {
  outSize = 0;
  CheckSize(inSize);
  try {
    Decompress(algo, static_cast<const uint8_t*>(inData), inSize, outData, outSize);
  } catch (...) {
    // What was written so far is nobody's: a failed call leaves no block.
    std::free(outData);
    outData = nullptr;
    outSize = 0;
    throw;
  }
  Finish(outData, outSize, truncate);
}

namespace {

void Decompress(ECompressAlgo algo, const uint8_t* in, int64_t inSize, void*& outData, int64_t& outSize) {
  switch (algo) {
    case ECompressAlgo::ZLIB:
    case ECompressAlgo::GZ: ThroughStream(Inflate, algo, in, inSize, outData, outSize); break;
    case ECompressAlgo::SYNLZ:
      // The decoded size comes from the data itself and must be known first, as the block cannot
      // grow during decoding.
      Reserve(outData, SynLZDecompressedSize(in, inSize));
      outSize = SynLZDecompress(in, inSize, outData);
      break;
    case ECompressAlgo::RLE: {
      const int32_t h = ReadRLEHeader(in, inSize);
      if (h != 0) {
        Reserve(outData, h);
        outSize = RLEDecode(in + 4, outData, static_cast<int32_t>(std::min<int64_t>(inSize - 4, INT32_MAX)), h);
      } else {
        outSize = inSize - 4;
        Reserve(outData, outSize);
        std::memcpy(outData, in + 4, outSize);
      }
      break;
    }
  }
}

}  // namespace

TByteArray CompressBytes(ECompressAlgo algo, const TByteArray& bytes) {
  return ThroughBlock(CompressData, algo, bytes.data(), static_cast<int64_t>(bytes.size()));
}

TByteArray DecompressBytes(ECompressAlgo algo, const TByteArray& bytes) {
  return ThroughBlock(DecompressData, algo, bytes.data(), static_cast<int64_t>(bytes.size()));
}

// Compressed bytes are binary, so they are base-encoded last to give text; DecompressString undoes
// the two steps in reverse and needs the same algo and encoding.
std::string CompressString(ECompressAlgo algo, EBaseEncoding encoding, std::string_view str) {
  const TByteArray packed = ThroughBlock(CompressData, algo, str.data(), static_cast<int64_t>(str.size()));
  return BaseEncode(encoding, std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()));
}

std::string DecompressString(ECompressAlgo algo, EBaseEncoding encoding, std::string_view str) {
  const std::string packed = BaseDecode(encoding, str);
  const TByteArray bytes = ThroughBlock(DecompressData, algo, packed.data(), static_cast<int64_t>(packed.size()));
  return std::string(bytes.begin(), bytes.end());
}
