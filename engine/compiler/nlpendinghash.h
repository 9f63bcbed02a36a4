// The hash pending declarations are kept by. Letters of either case (and a
// few other characters) hash alike, without a branch per character. A
// constant expression, so that a table of declarations can carry the
// hashes of its names.
#pragma once

#include <cstdint>
#include <string_view>

constexpr uint32_t NoltPendingNameHash(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : name) hash = (hash ^ (static_cast<uint8_t>(c) | 0x20u)) * 1099511628211ull;
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}
