#include "core/digest.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <memory>

#include "core/base.h"
#include "core/cryptolibrary.h"
#include "core/fs.h"

namespace {

std::string LowerHex(const unsigned char* bytes, size_t n) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = DIGITS[bytes[i] >> 4];
    out[2 * i + 1] = DIGITS[bytes[i] & 15];
  }
  return out;
}

constexpr std::array<uint64_t, 256> MakeCRC64Table() {
  std::array<uint64_t, 256> t{};
  for (uint64_t i = 0; i < 256; ++i) {
    uint64_t r = i;
    for (int b = 0; b < 8; ++b) r = (r & 1) ? (r >> 1) ^ 0x95AC9329AC4BC9B5ULL : r >> 1;
    t[i] = r;
  }
  return t;
}
constexpr std::array<uint64_t, 256> CRC64_TABLE = MakeCRC64Table();

// MD4 (RFC 1320): no longer offered by default builds of the crypto
// library, and still needed by files that carry MD4 checksums.
class TMD4 {
public:
  void Update(const unsigned char* data, size_t len) {
    FLength += len;
    while (len > 0) {
      if (FFill == 0 && len >= 64) {
        Block(FH, data);
        data += 64;
        len -= 64;
        continue;
      }
      const size_t take = std::min(len, 64 - FFill);
      std::memcpy(FPart + FFill, data, take);
      FFill += take;
      data += take;
      len -= take;
      if (FFill == 64) {
        Block(FH, FPart);
        FFill = 0;
      }
    }
  }

  std::array<unsigned char, 16> Final() {
    unsigned char tail[128] = {};
    std::memcpy(tail, FPart, FFill);
    tail[FFill] = 0x80;
    const size_t tailLen = FFill < 56 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(FLength) * 8;
    for (int i = 0; i < 8; ++i) tail[tailLen - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    for (size_t i = 0; i < tailLen; i += 64) Block(FH, tail + i);
    std::array<unsigned char, 16> out{};
    for (int i = 0; i < 16; ++i) out[i] = static_cast<unsigned char>(FH[i / 4] >> (8 * (i % 4)));
    return out;
  }

private:
  static uint32_t Rol(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

  static void Block(uint32_t h[4], const unsigned char* p) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
      x[i] = uint32_t(p[4 * i]) | uint32_t(p[4 * i + 1]) << 8 | uint32_t(p[4 * i + 2]) << 16 | uint32_t(p[4 * i + 3]) << 24;
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    auto F = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); };
    auto G = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); };
    auto H = [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; };
    static constexpr int S1[4] = {3, 7, 11, 19}, S2[4] = {3, 5, 9, 13}, S3[4] = {3, 9, 11, 15};
    static constexpr int ORDER2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    static constexpr int ORDER3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    // Each step updates one of a, b, c, d in turn; rotating the names keeps one step form.
    uint32_t* r[4] = {&a, &d, &c, &b};
    for (int i = 0; i < 16; ++i) {
      uint32_t& v = *r[i % 4];
      v = Rol(v + F(*r[(i + 3) % 4], *r[(i + 2) % 4], *r[(i + 1) % 4]) + x[i], S1[i % 4]);
    }
    for (int i = 0; i < 16; ++i) {
      uint32_t& v = *r[i % 4];
      v = Rol(v + G(*r[(i + 3) % 4], *r[(i + 2) % 4], *r[(i + 1) % 4]) + x[ORDER2[i]] + 0x5a827999, S2[i % 4]);
    }
    for (int i = 0; i < 16; ++i) {
      uint32_t& v = *r[i % 4];
      v = Rol(v + H(*r[(i + 3) % 4], *r[(i + 2) % 4], *r[(i + 1) % 4]) + x[ORDER3[i]] + 0x6ed9eba1, S3[i % 4]);
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
  }

  uint32_t FH[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  unsigned char FPart[64] = {};
  size_t FFill = 0;
  uint64_t FLength = 0;
};

const EVP_MD* OpenSSLDigestOf(EHashAlgo algo) {
  switch (algo) {
    case EHashAlgo::MD5: return CryptoLibrary().EVP_md5();
    case EHashAlgo::SHA1: return CryptoLibrary().EVP_sha1();
    case EHashAlgo::SHA256: return CryptoLibrary().EVP_sha256();
    case EHashAlgo::SHA512: return CryptoLibrary().EVP_sha512();
    default: return nullptr;
  }
}

// One digest fed block by block, so that a file never has to be in memory
// whole.
class TDigestStream {
public:
  explicit TDigestStream(EHashAlgo algo) : FAlgo(algo) {
    if (algo == EHashAlgo::CRC32 || algo == EHashAlgo::CRC64 || algo == EHashAlgo::MD4) {
      FValid = true;
      return;
    }
    const EVP_MD* md = OpenSSLDigestOf(algo);
    if (md == nullptr) return;
    FContext = CryptoLibrary().EVP_MD_CTX_new();
    FValid = FContext != nullptr && CryptoLibrary().EVP_DigestInit_ex(FContext, md, nullptr) == 1;
  }
  ~TDigestStream() {
    if (FContext != nullptr) CryptoLibrary().EVP_MD_CTX_free(FContext);
  }
  TDigestStream(const TDigestStream&) = delete;
  TDigestStream& operator=(const TDigestStream&) = delete;

  bool Valid() const { return FValid; }

  void Update(const void* data, size_t len) {
    if (!FValid || len == 0) return;
    const auto* p = static_cast<const unsigned char*>(data);
    switch (FAlgo) {
      case EHashAlgo::CRC32: FCRC32 = crc32_z(FCRC32, p, static_cast<z_size_t>(len)); break;
      case EHashAlgo::CRC64:
        for (size_t i = 0; i < len; ++i) FCRC64 = CRC64_TABLE[(FCRC64 ^ p[i]) & 0xFF] ^ (FCRC64 >> 8);
        break;
      case EHashAlgo::MD4: FMD4.Update(p, len); break;
      default: FValid = CryptoLibrary().EVP_DigestUpdate(FContext, p, len) == 1;
    }
  }

  // Empty text when the digest failed.
  std::string Final() {
    if (!FValid) return {};
    switch (FAlgo) {
      case EHashAlgo::CRC32: return Format("%.8X", static_cast<uint32_t>(FCRC32));
      case EHashAlgo::CRC64: return Format("%.16X", FCRC64);
      case EHashAlgo::MD4: {
        const auto d = FMD4.Final();
        return LowerHex(d.data(), d.size());
      }
      default: break;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (CryptoLibrary().EVP_DigestFinal_ex(FContext, digest, &size) != 1) return {};
    return LowerHex(digest, size);
  }

private:
  EHashAlgo FAlgo;
  bool FValid = false;
  EVP_MD_CTX* FContext = nullptr;
  uLong FCRC32 = crc32_z(0L, Z_NULL, 0);
  uint64_t FCRC64 = ~0ULL;
  TMD4 FMD4;
};

constexpr int64_t HASH_FILE_BLOCK = int64_t(1) << 20;

}  // namespace

uint32_t CRC32(const void* data, int64_t len) {
  uLong crc = crc32_z(0L, Z_NULL, 0);
  if (len > 0) crc = crc32_z(crc, static_cast<const Bytef*>(data), static_cast<z_size_t>(len));
  return static_cast<uint32_t>(crc);
}

uint64_t CRC64(const void* data, int64_t len) {
  uint64_t crc = ~0ULL;
  const auto* p = static_cast<const unsigned char*>(data);
  for (int64_t i = 0; i < len; ++i) crc = CRC64_TABLE[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::string HashData(EHashAlgo algo, const void* data, int64_t len) {
  if (len <= 0 || data == nullptr) return {};
  TDigestStream stream(algo);
  stream.Update(data, static_cast<size_t>(len));
  return stream.Final();
}

std::string HashString(EHashAlgo algo, std::string_view s) {
  return HashData(algo, s.data(), static_cast<int64_t>(s.size()));
}

std::string HashFile(EHashAlgo algo, const std::string& fileName) {
  TDigestStream stream(algo);
  if (!stream.Valid()) return {};
  int64_t at = 0;
  for (std::string block; !(block = TTavikFile::FileReadEx(fileName, at, at + HASH_FILE_BLOCK - 1)).empty();) {
    stream.Update(block.data(), block.size());
    at += int64_t(block.size());
  }
  return at > 0 ? stream.Final() : std::string();
}
