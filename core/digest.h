// Checksums and cryptographic digests of memory, strings and files, as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// CRC values are upper-case hexadecimal of their full width, the other
// digests lower-case hexadecimal in digest byte order.
enum class EHashAlgo : uint8_t { CRC32, CRC64, MD4, MD5, SHA1, SHA256, SHA512 };

// Empty text when len <= 0 or the algorithm is unknown.
std::string HashData(EHashAlgo algo, const void* data, int64_t len);
std::string HashString(EHashAlgo algo, std::string_view s);
// Empty text when the file is empty or cannot be read.
std::string HashFile(EHashAlgo algo, const std::string& fileName);

// zlib's CRC-32 (reflected $EDB88320, all-ones start and end).
uint32_t CRC32(const void* data, int64_t len);
// CRC-64 with the reflected polynomial $95AC9329AC4BC9B5, all-ones start, no
// final inversion.
uint64_t CRC64(const void* data, int64_t len);
