// Run-length encoding: the byte "Z" introduces a triple "Z", count, value for
// count (1..255) copies of value; every other byte stands for itself, and a
// literal "Z" is always the triple "Z", 1, "Z".
#pragma once

#include <cstdint>

#include "core/base.h"

// Encodes len bytes into dst (limit bytes) and returns the encoded length, or
// -1 when the encoding is not shorter than limit - 3.
int32_t RLEEncode(const void* src, void* dst, int32_t len, int32_t limit);
// Decodes len payload bytes into dst, which holds capacity bytes, and returns
// the count written. A cut triple or output past capacity raise
// "Corrupt compressed data".
int32_t RLEDecode(const void* src, void* dst, int32_t len, int32_t capacity);
// A byte array of size bytes decoded from the whole of data.
TByteArray RLEDecodeBytes(const TByteArray& data, int32_t size);
