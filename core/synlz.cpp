#include "core/synlz.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kSlots = 4096;

[[noreturn]] void Corrupt() { RaiseTavikException("Corrupt compressed data"); }

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Only the low three bytes of v reach the slot, so the decoder can hash a
// position as soon as its three bytes exist.
inline uint32_t Slot(uint32_t v) { return (v ^ (v >> 12)) & (kSlots - 1); }
inline uint32_t Slot3(const uint8_t* p) { return Slot(p[0] | p[1] << 8 | p[2] << 16); }

// Hands out control bits; each group's control word is written in place once
// its 32 tokens are known. Next follows the token's bytes, so that a new
// group's word lands right after the 32nd token.
class TControlWriter {
public:
  explicit TControlWriter(uint8_t*& out) : Out(out) { Start(); }
  void MarkMatch() { Word |= Bit; }
  void Next() {
    Bit <<= 1;
    if (Bit == 0) {
      Finish();
      Start();
    }
  }
  void Finish() { Store32(At, Word); }

private:
  void Start() {
    At = Out;
    Out += 4;
    Word = 0;
    Bit = 1;
  }
  uint8_t*& Out;
  uint8_t* At;
  uint32_t Word;
  uint32_t Bit;
};

// The t of a match found at p from cand: one more than the count of equal
// bytes from the fourth on, at most tmax. Words of 8 bytes are compared
// while they stay inside the input (tmax leaves 3 bytes to its end).
inline int32_t MatchExtent(const uint8_t* src, int32_t cand, int32_t p, int32_t tmax) {
  const uint8_t* a = src + cand + 3;
  const uint8_t* b = src + p + 3;
  int32_t equal = 0;
  const int32_t most = tmax - 1;
  while (equal + 8 <= most) {
    uint64_t x, y;
    std::memcpy(&x, a + equal, 8);
    std::memcpy(&y, b + equal, 8);
    if (x != y) return 1 + equal + (__builtin_ctzll(x ^ y) >> 3);
    equal += 8;
  }
  while (equal < most && a[equal] == b[equal]) ++equal;
  return 1 + equal;
}

}  // namespace

int32_t SynLZCompress(const void* source, int32_t n, void* dest) {
  if (n < 0) RaiseTavikException("SynLZCompress: invalid length %d", n);
  const auto* src = static_cast<const uint8_t*>(source);
  auto* out = static_cast<uint8_t*>(dest);
  if (n < 0x8000) {
    Store16(out, static_cast<uint16_t>(n));
    out += 2;
  } else {
    Store16(out, static_cast<uint16_t>(0x8000 | (n & 0x7fff)));
    Store16(out + 2, static_cast<uint16_t>(n >> 15));
    out += 4;
  }
  if (n == 0) return 2;

  // A stored word is only read through a slot that is set, so only the slots
  // need clearing.
  int32_t slots[kSlots];
  uint32_t words[kSlots];
  std::fill_n(slots, kSlots, -1);

  TControlWriter control(out);
  int32_t p = 0;
  while (p <= n - 11) {
    const uint32_t v = Load32(src + p);
    const uint32_t s = Slot(v);
    const int32_t cand = slots[s];
    const uint32_t w = words[s];
    slots[s] = p;
    words[s] = v;
    if (cand >= 0 && ((w ^ v) & 0xffffff) == 0 && p - cand >= 3) {
      control.MarkMatch();
      const int32_t tmax = std::min(n - p - 3, 271);
      const int32_t t = MatchExtent(src, cand, p, tmax);
      if (t <= 15) {
        Store16(out, static_cast<uint16_t>(s << 4 | t));
        out += 2;
      } else {
        Store16(out, static_cast<uint16_t>(s << 4));
        out[2] = static_cast<uint8_t>(t - 16);
        out += 3;
      }
      p += t + 2;
    } else {
      *out++ = src[p++];
    }
    control.Next();
  }
  for (; p < n; ++p) {
    *out++ = src[p];
    control.Next();
  }
  control.Finish();
  return static_cast<int32_t>(out - static_cast<uint8_t*>(dest));
}

int32_t SynLZDecompressedSize(const void* source, int64_t size) {
  const auto* src = static_cast<const uint8_t*>(source);
  if (size < 2) Corrupt();
  const uint16_t w = Load16(src);
  if (!(w & 0x8000)) return w;
  if (size < 4) Corrupt();
  const int64_t len = (w & 0x7fff) | static_cast<int64_t>(Load16(src + 2)) << 15;
  // No token yields more than 91 bytes per stored byte: a larger claim is a
  // damaged header, refused before anyone allocates for it.
  if (len > size * 91) Corrupt();
  return static_cast<int32_t>(len);
}

int32_t SynLZDecompress(const void* source, int64_t size, void* dest) {
  const int32_t len = SynLZDecompressedSize(source, size);
  if (len == 0) return 0;
  const auto* in = static_cast<const uint8_t*>(source) + (len < 0x8000 ? 2 : 4);
  const auto* end = static_cast<const uint8_t*>(source) + size;
  auto* out = static_cast<uint8_t*>(dest);

  // The table holds only positions already entered, all below o, so a match
  // can name an empty slot but never one ahead of the output.
  int32_t slots[kSlots];
  std::fill_n(slots, kSlots, -1);
  int32_t o = 0;
  int32_t e = -1;  // the last position entered in the table
  while (in != end) {
    if (end - in < 4) Corrupt();
    uint32_t ctrl = Load32(in);
    in += 4;
    for (int k = 0; k < 32 && in != end; ++k, ctrl >>= 1) {
      if (!(ctrl & 1)) {
        if (o >= len) Corrupt();
        out[o] = *in++;
        if (e < o - 2) {
          ++e;
          slots[Slot3(out + e)] = e;
        }
        ++o;
        continue;
      }
      if (end - in < 2) Corrupt();
      const uint16_t w = Load16(in);
      in += 2;
      int32_t L = w & 15;
      if (L == 0) {
        if (in == end) Corrupt();
        L = *in++ + 18;
      } else {
        L += 2;
      }
      const int32_t from = slots[w >> 4];
      if (from < 0 || L > len - o) Corrupt();
      if (o - from >= L) {
        std::memcpy(out + o, out + from, L);
      } else {
        for (int32_t i = 0; i < L; ++i) out[o + i] = out[from + i];
      }
      for (int32_t x = e + 1; x <= o; ++x) slots[Slot3(out + x)] = x;
      o += L;
      e = o - 1;
    }
  }
  if (o < len) std::memset(out + o, 0, len - o);
  return len;
}

TByteArray SynLZCompressBytes(const void* src, int32_t n) {
  TByteArray result(SynLZCompressBound(static_cast<uint32_t>(std::max(n, 0))));
  result.resize(SynLZCompress(src, n, result.data()));
  return result;
}

TByteArray SynLZDecompressBytes(const void* src, int64_t size) {
  TByteArray result(SynLZDecompressedSize(src, size));
  SynLZDecompress(src, size, result.data());
  return result;
}

TByteArray SynLZDecompressFromStream(std::istream& stream, int64_t n) {
  TByteArray buffer(n > 0 ? n : 0);
  stream.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
  if (stream.gcount() < static_cast<std::streamsize>(buffer.size())) return {};
  return SynLZDecompressBytes(buffer.data(), n);
}
