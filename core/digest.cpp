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
  std::array<unsigned char, 16> Digest(const unsigned char* data, size_t len) {
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const size_t full = len / 64;
    for (size_t i = 0; i < full; ++i) Block(h, data + 64 * i);
    unsigned char tail[128] = {};
    const size_t rest = len - full * 64;
    std::memcpy(tail, data + full * 64, rest);
    tail[rest] = 0x80;
    const size_t tailLen = rest < 56 ? 64 : 128;
    const uint64_t bits = static_cast<uint64_t>(len) * 8;
    for (int i = 0; i < 8; ++i) tail[tailLen - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    for (size_t i = 0; i < tailLen; i += 64) Block(h, tail + i);
    std::array<unsigned char, 16> out{};
    for (int i = 0; i < 16; ++i) out[i] = static_cast<unsigned char>(h[i / 4] >> (8 * (i % 4)));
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
  const auto* bytes = static_cast<const unsigned char*>(data);
  switch (algo) {
    case EHashAlgo::CRC32: return Format("%.8X", CRC32(data, len));
    case EHashAlgo::CRC64: return Format("%.16X", CRC64(data, len));
    case EHashAlgo::MD4: {
      const auto d = TMD4().Digest(bytes, static_cast<size_t>(len));
      return LowerHex(d.data(), d.size());
    }
    default: break;
  }
  const EVP_MD* md = OpenSSLDigestOf(algo);
  if (md == nullptr) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (CryptoLibrary().EVP_Digest(data, static_cast<size_t>(len), digest, &size, md, nullptr) != 1) return {};
  return LowerHex(digest, size);
}

std::string HashString(EHashAlgo algo, std::string_view s) {
  return HashData(algo, s.data(), static_cast<int64_t>(s.size()));
}

std::string HashFile(EHashAlgo algo, const std::string& fileName) {
  return HashString(algo, TTavikFile::FileRead(fileName));
}
