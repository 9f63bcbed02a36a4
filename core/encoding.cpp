/*
 * Converts bytes to and from base-N text through a bit buffer, driven by alphabet tables built at
 * compile time, and derives one-time codes. The encoding value selects an alphabet with its bits
 * per character and padding. TOTPCalculateToken passes the clock sentinel to HOTPCalculateToken,
 * which decodes the secret with BaseDecode and takes an HMAC-SHA1 through CryptoLibrary.
 */
#include "core/encoding.h"

#include <array>
#include <ctime>

#include "core/cryptolibrary.h"

namespace {

struct TAlphabet {
  std::string_view Chars;
  int Bits;
  int PadMultiple;  // 0: no padding
  std::array<int8_t, 256> Index;  // -1 outside the alphabet
};

// Builds the reverse index as well, so that decoding a character is a single lookup.
constexpr TAlphabet MakeAlphabet(std::string_view chars, int bits, int padMultiple) {
  TAlphabet a{chars, bits, padMultiple, {}};
  for (auto& i : a.Index) i = -1;
  for (size_t i = 0; i < chars.size(); ++i) a.Index[static_cast<unsigned char>(chars[i])] = static_cast<int8_t>(i);
  return a;
}

// Indexed by EBaseEncoding.
constexpr std::array<TAlphabet, 5> ALPHABETS = {
    MakeAlphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 6, 4),
    MakeAlphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", 6, 4),
    MakeAlphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", 5, 8),
    MakeAlphabet("0123456789ABCDEFGHIJKLMNOPQRSTUV", 5, 8),
    MakeAlphabet("0123456789ABCDEF", 4, 0),
};

const TAlphabet* AlphabetOf(EBaseEncoding e) {
  const auto i = static_cast<size_t>(e);
  return i < ALPHABETS.size() ? &ALPHABETS[i] : nullptr;
}

bool IsSkippedWhitespace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

}  // namespace

std::string BaseEncode(EBaseEncoding encoding, std::string_view s) {
  const TAlphabet* a = AlphabetOf(encoding);
  std::string out;
  if (a == nullptr || s.empty()) return out;
  const uint32_t mask = (1u << a->Bits) - 1;
  uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char byte : s) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    // Fewer than Bits bits are pending before each byte is added; older bits stay in the buffer
    // until shifted out, and the mask hides them.
    while (bits >= a->Bits) {
      bits -= a->Bits;
      out += a->Chars[(buffer >> bits) & mask];
    }
  }
  // Leftover bits are filled with zeros on the right: "f" in base64 gives 25 (Z), then the bits 10
  // become 100000, or 32 (g), and padding makes "Zg==".
  if (bits > 0) out += a->Chars[(buffer << (a->Bits - bits)) & mask];
  if (a->PadMultiple > 0)
    while (out.size() % a->PadMultiple != 0) out += '=';
  return out;
}

std::string BaseDecode(EBaseEncoding encoding, std::string_view s) {
  const TAlphabet* a = AlphabetOf(encoding);
  std::string out;
  if (a == nullptr) return out;
  while (!s.empty() && s.back() == '=') s.remove_suffix(1);
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : s) {
    if (IsSkippedWhitespace(c)) continue;
    const int8_t v = a->Index[static_cast<unsigned char>(c)];
    if (v < 0) break;
    buffer = (buffer << a->Bits) | static_cast<uint32_t>(v);
    bits += a->Bits;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  // Fewer than eight leftover bits are dropped: "Zg" carries 12 bits and yields one byte.
  return out;
}

int32_t HOTPCalculateToken(std::string_view secret, int32_t counter) {
  if (counter == -1) counter = static_cast<int32_t>(time(nullptr) / 30);
  // Authenticator apps show secrets in either case; base32 itself is upper case.
  std::string upper(secret);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  const std::string key = BaseDecode(EBaseEncoding::b32, upper);

  const uint64_t message = static_cast<uint64_t>(static_cast<int64_t>(counter));
  unsigned char bytes[8];
  // The counter is hashed as eight bytes, highest first, so 1 becomes seven zero bytes and a 1.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(message >> (56 - 8 * i));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const TCryptoLibrary& crypto = CryptoLibrary();
  crypto.HMAC(crypto.EVP_sha1(), key.data(), static_cast<int>(key.size()), bytes, sizeof(bytes), digest, &length);

  // The low four bits of the last SHA-1 byte give an offset of 0 to 15, so the four bytes read end
  // at index 18 or earlier. Masking the first with 0x7F keeps the code within 31 bits.
  const int offset = digest[19] & 15;
  const uint32_t code = (uint32_t(digest[offset] & 0x7F) << 24) | (uint32_t(digest[offset + 1]) << 16) |
                        (uint32_t(digest[offset + 2]) << 8) | uint32_t(digest[offset + 3]);
  // Leading zeros are lost in the number: the code 001234 returns as 1234.
  return static_cast<int32_t>(code % 1000000);
}

int32_t TOTPCalculateToken(std::string_view secret) { return HOTPCalculateToken(secret, -1); }
