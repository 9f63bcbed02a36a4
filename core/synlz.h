// SynLZ: a fast LZ77 format with a single-probe 4096-slot hash table. Stored
// data (resource packs, DTM strings) depends on every byte, so the encoder's
// choices are fixed: both sides rebuild the same table from the output.
//
// Stream: a length header (one 16-bit word for n < 32768, else 0x8000 | low
// 15 bits and n >> 15), then groups of a 32-bit control word and up to 32
// tokens; bit k set marks the k-th token a match, else a literal byte. A match
// is a 16-bit word (slot << 4 | m) with length m + 2, or when m is 0 one more
// byte b with length b + 18.
#pragma once

#include <cstdint>
#include <istream>

#include "core/base.h"

// Bytes the destination of SynLZCompress must hold for n input bytes.
constexpr uint32_t SynLZCompressBound(uint32_t n) { return n + n / 8 + 16; }

// Writes the stream of n bytes (n < 2^31) and returns its length.
int32_t SynLZCompress(const void* src, int32_t n, void* dst);
// The length held in the header of a stream of size bytes; raises
// "Corrupt compressed data" when size cannot hold the header.
int32_t SynLZDecompressedSize(const void* src, int64_t size);
// Decodes into dst, which holds SynLZDecompressedSize bytes, and returns that
// length. Every token is checked: a match from an empty or later slot, output
// past the stored length or a cut token raise "Corrupt compressed data". Bytes
// the tokens leave unwritten are zero.
int32_t SynLZDecompress(const void* src, int64_t size, void* dst);

TByteArray SynLZCompressBytes(const void* src, int32_t n);
TByteArray SynLZDecompressBytes(const void* src, int64_t size);
// Reads n bytes and decodes them; empty when the stream delivers fewer.
TByteArray SynLZDecompressFromStream(std::istream& stream, int64_t n);
