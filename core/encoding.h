// Base-N text encodings of RFC 4648 and the one-time codes of RFC 4226
// (HOTP) and RFC 6238 (TOTP).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class EBaseEncoding : uint8_t { b64URL, b64, b32, b32Hex, b16 };

// Padded with "=" (base64url too); empty for an empty input or an unknown encoding.
std::string BaseEncode(EBaseEncoding encoding, std::string_view s);
// Trailing "=" and whitespace are ignored; the first character outside the
// alphabet (matched exactly, so case matters) ends decoding without an error.
std::string BaseDecode(EBaseEncoding encoding, std::string_view s);

// The six-digit code for the base32 secret; a counter of -1 stands for the
// current 30-second step. Lower-case secrets are read as upper case.
int32_t HOTPCalculateToken(std::string_view secret, int32_t counter);
int32_t TOTPCalculateToken(std::string_view secret);
