/*
 * Pins down the compressed byte formats and the error handling of the four algorithms. Handwritten
 * hex streams fix the exact SynLZ and RLE layouts, and seeded mixed data goes through compression
 * and back at many sizes. Damaged streams and bad sizes must raise a fixed message. The remaining
 * checks cover the malloc blocks that callers pass by reference: who frees them, and what they
 * hold after an empty result or a failure.
 */
#include "core/compress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "core/rle.h"
#include "core/synlz.h"

namespace {

TByteArray Bytes(std::string_view s) { return TByteArray(s.begin(), s.end()); }

std::string Hex(const TByteArray& b) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (uint8_t c : b) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

// Takes digits in pairs; a last digit without a partner is dropped.
TByteArray FromHex(std::string_view hex) {
  TByteArray b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return b;
}

// Text with repeats at many distances and lengths, long runs and noise: every
// kind of SynLZ token and overlapping copies.
TByteArray Mixed(size_t n, unsigned seed) {
  // The generator is seeded by the caller, so a failing input can be produced again.
  std::mt19937 rng(seed);
  TByteArray b;
  const std::string words[] = {"alpha ", "beta ", "gamma delta ", "Z", "ZZZZZZ", "epsilon\n"};
  while (b.size() < n) {
    switch (rng() % 5) {
      case 0: b.insert(b.end(), rng() % 300 + 1, static_cast<uint8_t>(rng())); break;
      case 1: b.push_back(static_cast<uint8_t>(rng())); break;
      case 2:
        if (b.size() > 10) {
          // The length is cut to what lies between the start and the current end, so the copy
          // reads bytes that were there before it began. With 100 bytes and a start at 90, at most
          // 10 are repeated.
          const size_t from = rng() % b.size(), len = std::min<size_t>(rng() % 400, b.size() - from);
          for (size_t i = 0; i < len; ++i) b.push_back(b[from + i]);
        }
        break;
      default: {
        const std::string& w = words[rng() % 6];
        b.insert(b.end(), w.begin(), w.end());
      }
    }
  }
  // The last piece may overshoot, so the surplus is cut to give exactly n bytes.
  b.resize(n);
  return b;
}

}  // namespace

TEST(SynLZ, ExactStreams) {
  std::string abc;
  for (int i = 0; i < 10; ++i) abc += "abc";
  std::string distinct;  // no three bytes repeat: 32 literals fill one group
  for (int i = 0; i < 32; ++i) distinct += static_cast<char>('A' + i);
  struct Case { std::string in; std::string hex; };
  // A stream is a little-endian length, then groups of a 32-bit control word and up to 32 tokens,
  // where a set bit marks a match. For the repeated abc, 08000000 sets bit 3: three literals, then
  // a match. The low four bits of its word 4570 are zero, so the length is in the next byte, 8 +
  // 18 = 26. With the last literal that makes 3 + 26 + 1 = 30 bytes, the 1E in the header.
  const Case cases[] = {
      {"", "0000"},
      {"0123456789", "0A00" "00000000" "30313233343536373839"},
      {abc, "1E00" "08000000" "616263" "7045" "08" "63"},
      // A fresh control word of 0 follows the 32nd token at once.
      {distinct, "2000" "00000000" + Hex(Bytes(distinct)) + "00000000"},
  };
  for (const Case& c : cases) {
    const TByteArray packed = SynLZCompressBytes(c.in.data(), static_cast<int32_t>(c.in.size()));
    EXPECT_EQ(Hex(packed), c.hex) << c.in;
    EXPECT_EQ(SynLZDecompressBytes(packed.data(), packed.size()), Bytes(c.in)) << c.in;
  }
  const TByteArray big = Mixed(32768, 1);
  const TByteArray packed = SynLZCompressBytes(big.data(), 32768);
  // From 32768 on, the length takes four bytes: the low 15 bits with the top bit set (0x8000),
  // then the rest, 32768 >> 15 = 1. Both halves are little-endian, giving 0080 and 0100.
  EXPECT_EQ(Hex(TByteArray(packed.begin(), packed.begin() + 4)), "00800100");
  EXPECT_EQ(SynLZDecompressedSize(packed.data(), packed.size()), 32768);
}

// The decoder rebuilds the encoder's slot table from its own output; any
// drift shows as a wrong byte somewhere in a long mixed input.
TEST(Compress, RoundTripsEveryAlgorithm) {
  // The two largest sizes need the four-byte SynLZ length, and 0 checks that empty input survives
  // each format.
  const size_t sizes[] = {0, 1, 10, 11, 12, 33, 1000, 70000, 300000};
  for (ECompressAlgo algo : {ECompressAlgo::ZLIB, ECompressAlgo::SYNLZ, ECompressAlgo::GZ, ECompressAlgo::RLE})
    for (size_t n : sizes) {
      const TByteArray data = Mixed(n, static_cast<unsigned>(n));
      EXPECT_EQ(DecompressBytes(algo, CompressBytes(algo, data)), data) << int(algo) << " " << n;
    }
  const std::string text = "The quick brown fox jumps over the lazy dog, the quick brown fox again.";
  for (ECompressAlgo algo : {ECompressAlgo::ZLIB, ECompressAlgo::SYNLZ, ECompressAlgo::GZ, ECompressAlgo::RLE})
    for (EBaseEncoding enc : {EBaseEncoding::b64, EBaseEncoding::b32, EBaseEncoding::b16})
      EXPECT_EQ(DecompressString(algo, enc, CompressString(algo, enc, text)), text);
  // The published formats carry their own headers.
  EXPECT_EQ(Hex(CompressBytes(ECompressAlgo::ZLIB, Bytes(text))).substr(0, 4), "789C");
  EXPECT_EQ(Hex(CompressBytes(ECompressAlgo::GZ, Bytes(text))).substr(0, 6), "1F8B08");
}

TEST(RLE, Payloads) {
  struct Case { std::string in; std::string hex; };
  // The first four bytes are the unpacked length, and 5A (the letter Z) opens a triple of marker,
  // count and byte. A count stops at 255, so 1000 = 3 * 255 + 235 takes four triples, the last
  // with EB. A literal Z must itself be a triple, or it would read as a marker. A run of three
  // stays as it is, since a triple would save nothing. A zero length means that the bytes after it
  // are stored unpacked.
  const Case cases[] = {
      {"", "00000000"},
      {std::string(1000, 'a'), "E8030000" "5AFF61" "5AFF61" "5AFF61" "5AEB61"},
      {"Z" + std::string(10, 'b'), "0B000000" "5A015A" "5A0A62"},
      {"aaa" + std::string(10, 'b') + "cc", "0F000000" "616161" "5A0A62" "6363"},
      {"wxyz", "00000000" "7778797A"},  // not shorter than 4 - 3 bytes: stored
  };
  for (const Case& c : cases) {
    const TByteArray packed = CompressBytes(ECompressAlgo::RLE, Bytes(c.in));
    EXPECT_EQ(Hex(packed), c.hex) << c.in;
    EXPECT_EQ(DecompressBytes(ECompressAlgo::RLE, packed), Bytes(c.in)) << c.in;
  }
  uint8_t out[8];
  // Called directly, the encoder writes no length header and does not fall back to storing, so one
  // Z grows to three bytes.
  EXPECT_EQ(RLEEncode("Z", out, 1, 8), 3);
  EXPECT_EQ(Hex(TByteArray(out, out + 3)), "5A015A");
  EXPECT_EQ(RLEEncode("abc", out, 3, 8), 3);
}

TEST(Compress, DamagedStreamsRaise) {
  const TByteArray abc = SynLZCompressBytes("abcabcabcabcabcabcabcabcabcabc", 30);
  TByteArray shortHeader = abc;
  shortHeader[0] = 20;  // the 26-byte match would run past the stored length
  TByteArray zlib = CompressBytes(ECompressAlgo::ZLIB, Mixed(5000, 7));
  TByteArray gz = CompressBytes(ECompressAlgo::GZ, Mixed(5000, 7));
  TByteArray badGz = gz;
  // Flipping all the bits changes the byte whatever its value was.
  badGz[20] ^= 0xff;
  struct Case { ECompressAlgo algo; TByteArray data; const char* what; };
  // Each stream breaks one rule of its format. In the SynLZ rows, 1000 reads as 0x0010, whose zero
  // low bits call for a length byte that is not there, while 1100 is a complete match on a slot
  // that nothing has filled. FFFF FFFF decodes to a length of 2147483647 with a single literal
  // behind it.
  const Case cases[] = {
      {ECompressAlgo::SYNLZ, FromHex(""), "no header"},
      {ECompressAlgo::SYNLZ, FromHex("0080"), "cut long header"},
      {ECompressAlgo::SYNLZ, FromHex("0500" "000000"), "cut control word"},
      {ECompressAlgo::SYNLZ, FromHex("0500" "01000000" "10"), "cut match"},
      {ECompressAlgo::SYNLZ, FromHex("1500" "01000000" "1000"), "cut match length"},
      {ECompressAlgo::SYNLZ, FromHex("0500" "01000000" "1100"), "empty slot"},
      {ECompressAlgo::SYNLZ, FromHex("0200" "00000000" "616263"), "literal past the end"},
      {ECompressAlgo::SYNLZ, FromHex("FFFF" "FFFF" "00000000" "61"), "absurd length"},
      {ECompressAlgo::SYNLZ, shortHeader, "match past the end"},
      {ECompressAlgo::RLE, FromHex("0500"), "no header"},
      {ECompressAlgo::RLE, FromHex("FFFFFFFF" "61"), "negative length"},
      {ECompressAlgo::RLE, FromHex("05000000" "5A03"), "cut triple"},
      {ECompressAlgo::RLE, FromHex("02000000" "616263"), "byte past the end"},
      {ECompressAlgo::RLE, FromHex("02000000" "5A0561"), "run past the end"},
      {ECompressAlgo::ZLIB, FromHex(""), "empty"},
      {ECompressAlgo::ZLIB, TByteArray(zlib.begin(), zlib.end() - 10), "cut"},
      {ECompressAlgo::ZLIB, Bytes("not a zlib stream"), "garbage"},
      {ECompressAlgo::GZ, TByteArray(gz.begin(), gz.begin() + gz.size() / 2), "cut"},
      {ECompressAlgo::GZ, badGz, "damaged"},
  };
  for (const Case& c : cases) {
    // ADD_FAILURE records the failure and goes on, so one stream that is wrongly accepted does not
    // hide the others.
    try {
      DecompressBytes(c.algo, c.data);
      ADD_FAILURE() << int(c.algo) << " " << c.what << ": no error";
    } catch (const ETavikException& e) {
      EXPECT_STREQ(e.what(), "Corrupt compressed data") << c.what;
    }
  }
}

TEST(Compress, CallerBlocks) {
  // A block the caller already has is reused or replaced; Truncate cuts it to
  // the result, and an empty result frees it.
  void* block = std::malloc(3);
  int64_t size = -1;
  CompressData(ECompressAlgo::SYNLZ, "0123456789", 10, block, size);
  // Two bytes of length, four of control word and ten literals. That is more than the 3 bytes
  // allocated, so the pointer may have changed and the old one must not be used.
  ASSERT_EQ(size, 16);
  int64_t back = 0;
  void* plain = nullptr;
  DecompressData(ECompressAlgo::SYNLZ, block, size, plain, back);
  EXPECT_EQ(std::string(static_cast<char*>(plain), back), "0123456789");
  // An unknown algorithm does not raise: it gives an empty result, which frees the block and sets
  // the pointer to null.
  CompressData(static_cast<ECompressAlgo>(9), "x", 1, block, size);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(block, nullptr);
  std::free(plain);

  // The stream grows far enough for a write after a seek past its end.
  TOutStream out(nullptr);
  EXPECT_EQ(out.Seek(10000, TOutStream::EOrigin::BEGINNING), 10000);
  EXPECT_EQ(out.Write("ab", 2), 2);
  EXPECT_GE(out.Capacity, 10002);
  EXPECT_EQ(out.Size, 10002);
  // The offset counts from the size, 10002 - 1 = 10001, which is the index of the last byte
  // written.
  EXPECT_EQ(out.Seek(-1, TOutStream::EOrigin::END), 10001);
  EXPECT_EQ(static_cast<char*>(out.Memory)[10001], 'b');
  // The caller has to free the stream's memory.
  std::free(out.Memory);
}

// A negative size raises at once (zlib would wait for the input for ever),
// and a failed decompression leaves the caller no block to free: the part
// written so far would be lost otherwise.
TEST(Compress, BadCallsLeaveNothingBehind) {
  const TByteArray zlib = CompressBytes(ECompressAlgo::ZLIB, Mixed(50000, 3));
  for (ECompressAlgo algo : {ECompressAlgo::ZLIB, ECompressAlgo::GZ, ECompressAlgo::SYNLZ, ECompressAlgo::RLE}) {
    void* block = nullptr;
    int64_t size = 7;
    // Both functions share one signature. A call through a pointer cannot use default arguments,
    // so the last one is spelled out.
    for (auto* op : {&CompressData, &DecompressData}) {
      try {
        op(algo, "abc", -1, block, size, true);
        ADD_FAILURE() << int(algo) << ": no error";
      } catch (const ETavikException& e) {
        EXPECT_STREQ(e.what(), "Invalid size: -1 bytes");
      }
      EXPECT_EQ(block, nullptr);
    }
  }
  void* block = std::malloc(16);
  int64_t size = 7;
  // Cutting the last ten bytes lets much of the output be written before the error shows. The
  // block passed in is given up as well, so a caller must not keep a second copy of its pointer.
  EXPECT_THROW(DecompressData(ECompressAlgo::ZLIB, zlib.data(), static_cast<int64_t>(zlib.size()) - 10, block, size),
               ETavikException);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(size, 0);
}
