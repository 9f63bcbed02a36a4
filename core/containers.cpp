/*
 * Turns a type_info into a readable class name and computes the program's 32-bit hash. The pointer
 * form of Hash32 does the hashing with the file-local helpers, and the text form passes non-empty
 * text on to it. Neither keeps state between calls.
 */
#include "core/containers.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free as the deleter. On failure the
  // raw name serves instead.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string result = status == 0 && name ? std::string(name.get()) : std::string(type.name());
  // File-local classes are shown by their own name.
  static constexpr std::string_view ANONYMOUS = "(anonymous namespace)::";
  for (size_t at; (at = result.find(ANONYMOUS)) != std::string::npos;) result.erase(at, ANONYMOUS.size());
  return result;
}

namespace {

constexpr uint32_t PRIME1 = 2654435761u;
constexpr uint32_t PRIME2 = 2246822519u;
constexpr uint32_t PRIME3 = 3266489917u;
constexpr uint32_t PRIME4 = 668265263u;
constexpr uint32_t PRIME5 = 374761393u;

constexpr uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

// Builds the word byte by byte, so the hash is the same for either byte order and p needs no
// alignment.
inline uint32_t ReadLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline uint32_t Round(uint32_t acc, uint32_t input) { return Rotl(acc + input * PRIME2, 13) * PRIME1; }

}  // namespace

uint32_t Hash32(const void* data, int32_t len, uint32_t seed) {
  const auto* p = static_cast<const uint8_t*>(data);
  const size_t size = len > 0 ? static_cast<size_t>(len) : 0;
  const uint8_t* end = p + size;
  uint32_t h;
  if (size >= 16) {
    uint32_t v1 = seed + PRIME1 + PRIME2, v2 = seed + PRIME2, v3 = seed, v4 = seed - PRIME1;
    // The last start that still has 16 bytes: 40 bytes take two rounds and leave 8 for the word
    // loop below.
    const uint8_t* limit = end - 16;
    do {
      v1 = Round(v1, ReadLE32(p));
      v2 = Round(v2, ReadLE32(p + 4));
      v3 = Round(v3, ReadLE32(p + 8));
      v4 = Round(v4, ReadLE32(p + 12));
      p += 16;
    } while (p <= limit);
    h = Rotl(v1, 1) + Rotl(v2, 7) + Rotl(v3, 12) + Rotl(v4, 18);
  } else {
    h = seed + PRIME5;
  }
  h += static_cast<uint32_t>(size);
  for (; p + 4 <= end; p += 4) h = Rotl(h + ReadLE32(p) * PRIME3, 17) * PRIME4;
  for (; p < end; ++p) h = Rotl(h + *p * PRIME5, 11) * PRIME1;
  h ^= h >> 15;
  h *= PRIME2;
  h ^= h >> 13;
  h *= PRIME3;
  h ^= h >> 16;
  return h;
}

uint32_t Hash32(std::string_view text, uint32_t seed) {
  // Differs from the pointer form, which mixes the seed even for zero bytes.
  if (text.empty()) return seed;
  return Hash32(text.data(), static_cast<int32_t>(text.size()), seed);
}
