/*
 * Packs runs of equal bytes into three-byte items led by a mark byte, and unpacks them again. The
 * encoder gives up with -1 once its output reaches the limit it was given, the decoder raises on
 * input that is cut or too long, and RLEDecodeBytes wraps the decoder for byte arrays.
 */
#include "core/rle.h"

#include <cstring>

namespace {
constexpr uint8_t kMark = 'Z';
}

int32_t RLEEncode(const void* source, void* dest, int32_t len, int32_t limit) {
  if (len <= 0) return 0;
  const auto* src = static_cast<const uint8_t*>(source);
  auto* dst = static_cast<uint8_t*>(dest);
  // Checked after every item: an item is at most 3 bytes and the count stays
  // below limit - 3 before it, so dst never overflows.
  const int32_t stop = limit - 3;
  int32_t o = 0;
  auto triple = [&](int32_t count, uint8_t b) {
    dst[o] = kMark;
    dst[o + 1] = static_cast<uint8_t>(count);
    dst[o + 2] = b;
    o += 3;
    return o < stop;
  };
  int32_t i = 0;
  if (stop <= 0) return -1;
  while (i < len) {
    const uint8_t b = src[i];
    int32_t c = 1;
    while (i + c < len && src[i + c] == b) ++c;
    i += c;
    // A triple takes 3 bytes, so only runs of 4 or more gain from it. The mark byte goes into a
    // triple at any length, since the decoder would take a plain one for the start of a triple.
    if (c > 3 || b == kMark) {
      // The count must fit one byte: a run of 600 becomes 255, 255 and 90, and a run of 256
      // becomes 255 and 1.
      for (; c >= 256; c -= 255)
        if (!triple(255, b)) return -1;
      if (!triple(c, b)) return -1;
    } else {
      for (; c > 0; --c) {
        dst[o++] = b;
        if (o >= stop) return -1;
      }
    }
  }
  return o;
}

int32_t RLEDecode(const void* source, void* dest, int32_t len, int32_t capacity) {
  const auto* src = static_cast<const uint8_t*>(source);
  auto* dst = static_cast<uint8_t*>(dest);
  int32_t o = 0;
  for (int32_t i = 0; i < len;) {
    // Everything up to the next "Z" stands for itself.
    const void* mark = std::memchr(src + i, kMark, len - i);
    const int32_t plain = mark ? static_cast<int32_t>(static_cast<const uint8_t*>(mark) - src) - i : len - i;
    if (plain > capacity - o) RaiseTavikException("Corrupt compressed data");
    if (plain > 0) std::memcpy(dst + o, src + i, plain);
    o += plain;
    i += plain;
    if (i == len) break;
    // The length test comes first, so the count byte is read only when the whole triple is there.
    if (len - i < 3 || src[i + 1] > capacity - o) RaiseTavikException("Corrupt compressed data");
    if (src[i + 1] > 0) std::memset(dst + o, src[i + 2], src[i + 1]);
    o += src[i + 1];
    i += 3;
  }
  return o;
}

TByteArray RLEDecodeBytes(const TByteArray& data, int32_t size) {
  // A negative size counts as 0, and any decoded output then raises.
  TByteArray result(size > 0 ? size : 0);
  RLEDecode(data.data(), result.data(), static_cast<int32_t>(data.size()), static_cast<int32_t>(result.size()));
  return result;
}
